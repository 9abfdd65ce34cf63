// The legacy WQF reader over arbitrary bytes: parse the file, read every block, describe, verify,
// free and read it again, write every read block into a new file of each form (ASCII, binary,
// compressed), take each copy apart the same way and check that it reads back as written.
//
// The copy may be far larger than the input: a range of IDs that names only blocks of the file
// costs the reader nothing of its range budget, and the writer writes every ID of it out (a
// 64 KB file of 3,000 such lists, 11 million IDs, made a 63 MB copy that took 8 s to read
// optimised and well over the limit per input here). So the write-back stops at the first block
// that leaves the copy above kMaxCopyBytes, and such a copy is not taken apart; the original, as
// read, has been. A 64 KB file of 2,500 such lists (6.25 million IDs) then takes 40 s here.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <clocale>

#include "FuzzSupport.h"
#include "WQFSampleBlocks.h"
#include "rvkConsole.h"
#include "rvkLog.h"

namespace {

// The errors the legacy reader logged, for the check that each refusal says why.
class ErrorRecorder : public rvk::LogDestination
{
public:
    void log(const rvk::LogEvent& event) override
    {
        if (event.level() == rvk::Logger::LEVEL_ERROR) errors.push_back(event.message().toStdString());
    }
    rvk::String targetName() override { return rvk::String("fuzz errors"); }

    std::vector<std::string> errors;
};

ErrorRecorder* Errors()
{
    static rvk::ref<ErrorRecorder> s_recorder;
    if (s_recorder.isNull())
    {
        s_recorder = new ErrorRecorder;
        rvk::Logger* pLogger = rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct.wqf"));
        pLogger->setLevel(rvk::Logger::LEVEL_ERROR);
        pLogger->setDestination(s_recorder.p());
    }
    return s_recorder.p();
}

// A refusal says why: a read the reader refused logged an error naming the block, a parse it
// refused logged an error at all. A silent refusal is a finding.
void RequireReason(bool bRefused, size_t iErrorsBefore, const WQFBlock* pBlock)
{
    if (!bRefused) return;
    const std::vector<std::string>& errors = Errors()->errors;
    const std::string sLine = pBlock ? std::string("\nBlock Type: ") + pBlock->GetKeyword().AsMultiByte() + ". ID: " +
                                           std::to_string(pBlock->GetID())
                                     : std::string();
    for (size_t i = iErrorsBefore; i < errors.size(); ++i)
        if (errors[i].find(sLine) != std::string::npos) return;
    std::fprintf(stderr, "fuzz: the legacy reader refused %s without a reason%s\nErrors of the input before:\n",
                 pBlock ? "a block" : "the file", sLine.c_str());
    for (const std::string& sError : errors) std::fprintf(stderr, "%s\n---\n", sError.c_str());
    std::abort();
}

// The legacy reader refuses bad content by answering false: no exception, a failed assertion
// included, may leave it for any input, so every one is a finding.
template <typename F>
bool guarded(F&& call)
{
    return fuzz::underOracle("the legacy reader", std::forward<F>(call), false);
}

WQString Name(const std::string& s) { return WQString(s.c_str()); }

// 4 MiB: the copies of the seeds, and of a small file whose ranges the reader charges to its
// budget (250,000 IDs), fit many times over.
constexpr std::uintmax_t kMaxCopyBytes = 4u << 20;

std::uintmax_t FileBytes(const std::string& sPath)
{
    std::error_code error;
    const std::uintmax_t iSize = std::filesystem::file_size(sPath, error);
    return error ? 0 : iSize;
}

// Parses the file and reads every block twice (describe, verify and free in between); the blocks
// read, in store order, and whether the parse took the file.
std::unique_ptr<WQFParser> ParseAndRead(const std::string& sPath, std::vector<WQFBlock*>* papRead,
                                        bool* pbParsed = nullptr)
{
    std::unique_ptr<WQFParser> pParser(new WQFParser(Name(sPath)));
    pParser->SetSkipBlockVerification(true);
    size_t iErrors = Errors()->errors.size();
    const bool bParsed = guarded([&] { return pParser->ParseFile(nullptr); });
    RequireReason(!bParsed, iErrors, nullptr);
    if (pbParsed) *pbParsed = bParsed;
    if (!bParsed) return pParser;
    for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
    {
        WQFBlock* pBlock = pParser->GetBlock(i);
        if (!pBlock) continue;
        iErrors = Errors()->errors.size();
        const bool bRead = guarded([&] {
            if (!pBlock->ReadBlock()) return false;
            pBlock->GetDescription();
            pBlock->GetNumItems();
            pBlock->VerifyBlock();
            pBlock->FreeData();
            return pBlock->ReadBlock();
        });
        RequireReason(!bRead, iErrors, pBlock);
        if (bRead) papRead->push_back(pBlock);
    }
    return pParser;
}

// The three forms a copy is written in.
struct Form
{
    const char* szName;
    bool bBinary;
    bool bCompressed;
};
constexpr Form kForms[] = {{"binary", true, false}, {"compressed", true, true}, {"ascii", false, false}};

// Writes the blocks into a new file of the form (the writer writes this machine's byte order),
// through a writer that holds them all so that they find the blocks they refer to. False when the
// copy grew beyond kMaxCopyBytes, its last blocks unwritten; *pbAllWritten tells whether the
// writer took every block.
bool WriteBack(WQFParser* pSource, const std::vector<WQFBlock*>& apBlocks, const std::string& sPath, const Form& form,
               bool* pbAllWritten)
{
    bool bWhole = true;
    *pbAllWritten = false;
    {
        WQFParser writer(Name(""));
        writer.SetOutputFileName(Name(sPath));
        if (guarded([&] { return writer.CreateOutputFile(form.bBinary, form.bCompressed); }))
        {
            bool bAll = true;
            for (WQFBlock* pBlock : apBlocks) bAll = writer.AddBlock(pBlock) && bAll;
            for (int i = 0; bWhole && i < writer.GetTotalNumBlocks(); ++i)
            {
                WQFBlock* pBlock = writer.GetBlock(i);
                const size_t iErrors = Errors()->errors.size();
                const bool bWritten = guarded([&] { return pBlock->WriteBlock(); });
                // A refused block says why and which.
                RequireReason(!bWritten, iErrors, pBlock);
                bAll = bWritten && bAll;
                bWhole = FileBytes(sPath) <= kMaxCopyBytes;
            }
            *pbAllWritten = guarded([&] { return writer.CloseOutputFile(); }) && bAll;
        }
    }
    for (WQFBlock* pBlock : apBlocks) pBlock->SetParser(pSource);
    return bWhole && FileBytes(sPath) <= kMaxCopyBytes;
}

[[noreturn]] void Finding(const std::string& sWhat)
{
    std::fprintf(stderr, "fuzz: %s\nErrors of the input:\n", sWhat.c_str());
    for (const std::string& sError : Errors()->errors) std::fprintf(stderr, "%s\n---\n", sError.c_str());
    std::abort();
}

// The original is copied into every form. A copy whose every block was written must read back
// whole, and a copy read whole must be what was written: written again (an ASCII copy as ASCII,
// the binary ones as the binary copy was), it gives the same bytes.
void TakeApart(const std::string& sPath, const std::string& sCopyPrefix)
{
    std::vector<WQFBlock*> apRead;
    std::unique_ptr<WQFParser> pParser = ParseAndRead(sPath, &apRead);
    if (apRead.empty()) return;
    const bool bAllRead = static_cast<int>(apRead.size()) == pParser->GetTotalNumBlocks();
    const size_t iNumForms = sizeof(kForms) / sizeof(kForms[0]);
    bool abWhole[iNumForms];
    bool abAllWritten[iNumForms];
    std::string asCopies[iNumForms];
    for (size_t f = 0; f < iNumForms; ++f)
    {
        asCopies[f] = sCopyPrefix + kForms[f].szName + ".wqf";
        // A block's text is a few times its binary bytes, and the copy stops only between blocks:
        // an ASCII copy is written only of blocks whose binary copy stayed within the bound.
        abWhole[f] = abAllWritten[f] = false;
        if (!kForms[f].bBinary && !abWhole[0]) continue;
        abWhole[f] = WriteBack(pParser.get(), apRead, asCopies[f], kForms[f], &abAllWritten[f]);
    }
    // A small file may decompress to 256 MiB and hold a million records, which FreeData keeps:
    // the copies are taken apart once the original's blocks are gone, so that the run holds one
    // file's blocks at a time.
    apRead.clear();
    guarded([&] { pParser.reset(); return true; });
    const std::string sAgain = sCopyPrefix + "again.wqf";
    const std::string sBinaryCopy = abWhole[0] ? fuzz::readBytes(asCopies[0]) : std::string();
    for (size_t f = 0; f < iNumForms; ++f)
    {
        if (!abWhole[f]) continue;
        const std::string sForm = kForms[f].szName;
        std::vector<WQFBlock*> apCopy;
        bool bCopyParsed = false;
        std::unique_ptr<WQFParser> pCopy = ParseAndRead(asCopies[f], &apCopy, &bCopyParsed);
        const bool bCopyRead = bCopyParsed && static_cast<int>(apCopy.size()) == pCopy->GetTotalNumBlocks();
        if (bAllRead && abAllWritten[f] && !bCopyRead) Finding("the legacy writer wrote blocks its reader refuses (" + sForm + ")");
        // Blocks that refer to a refused one may not read; a copy read whole must be as written.
        if (!bCopyRead) continue;
        const bool bAscii = !kForms[f].bBinary;
        if (!bAscii && sBinaryCopy.empty()) continue;
        bool bAllAgain = false;
        if (!WriteBack(pCopy.get(), apCopy, sAgain, bAscii ? kForms[2] : kForms[0], &bAllAgain)) continue;
        if (!bAllAgain) Finding("the legacy writer refuses blocks read from its own " + sForm + " copy");
        const std::string sWritten = bAscii ? fuzz::readBytes(asCopies[f]) : sBinaryCopy;
        const std::string sRead = fuzz::readBytes(sAgain);
        if (sWritten != sRead)
        {
            size_t i = 0;
            while (i < sWritten.size() && i < sRead.size() && sWritten[i] == sRead[i]) ++i;
            Finding("the " + sForm + " copy does not read back as written: written again it differs at byte " +
                    std::to_string(i) + " of " + std::to_string(sWritten.size()));
        }
    }
}

// ---- seeds: valid files of many block kinds in every form ----

// Every kind the writers write from memory; textures and property groups only in binary files.
// bWholeWords leaves out the internal string, whose text is not a whole number of 4-byte words,
// and the property group, whose string and raw bytes are not either.
void AddModel(WQFParser* p, bool bBinary, bool bWholeWords)
{
    for (const wqfsample::BlockKind& kind : wqfsample::WrittenKinds())
    {
        if (bWholeWords && std::string(kind.szHeader).rfind("*INTERNALSTRING", 0) == 0) continue;
        kind.add(p);
    }
    if (!bBinary) return;
    for (const wqfsample::BlockKind& kind : wqfsample::BinaryOnlyKinds())
    {
        if (bWholeWords && std::string(kind.szHeader).rfind("*PROPERTIES", 0) == 0) continue;
        kind.add(p);
    }
}

std::string WriteModel(const std::string& sPath, bool bBinary, bool bCompress, bool bWholeWords = false)
{
    std::remove(sPath.c_str());
    {
        WQFParser writer(Name(""));
        writer.SetOutputFileName(Name(sPath));
        if (!writer.CreateOutputFile(bBinary, bCompress)) return std::string();
        AddModel(&writer, bBinary, bWholeWords);
        for (int i = 0; i < writer.GetTotalNumBlocks(); ++i) writer.GetBlock(i)->WriteBlock();
        writer.CloseOutputFile();
    }
    return fuzz::readBytes(sPath);
}

// A binary file without compression in the other byte order: every value is a 4-byte word and
// names are 80 bytes, so swapping each word gives the same file with names scrambled in place.
std::string SwapWords(std::string s)
{
    for (size_t i = 0; i + 4 <= s.size(); i += 4)
    {
        std::swap(s[i], s[i + 3]);
        std::swap(s[i + 1], s[i + 2]);
    }
    return s;
}

void WriteSeeds(const std::string& sDir)
{
    const std::string sScratch = fuzz::scratchPath("seed.wqf");
    const std::string sAscii = WriteModel(sScratch, false, false) + wqfsample::kParsedOnlyKinds;
    fuzz::writeBytes(sDir + "/seed-ascii-lf.wqf", sAscii.data(), sAscii.size());
    const std::string sCrLf = wqfsample::ToCrLf(sAscii);
    fuzz::writeBytes(sDir + "/seed-ascii-crlf.wqf", sCrLf.data(), sCrLf.size());
    const std::string sBinary = WriteModel(sScratch, true, false);
    fuzz::writeBytes(sDir + "/seed-binary-native.wqf", sBinary.data(), sBinary.size());
    const std::string sCompressed = WriteModel(sScratch, true, true);
    fuzz::writeBytes(sDir + "/seed-binary-compressed.wqf", sCompressed.data(), sCompressed.size());
    // The texture's 12 pixel bytes are whole words too.
    const std::string sSwapped = SwapWords(WriteModel(sScratch, true, false, true));
    fuzz::writeBytes(sDir + "/seed-binary-swapped.wqf", sSwapped.data(), sSwapped.size());
    std::remove(sScratch.c_str());
}

}  // namespace

// With TOV_FUZZ_SEED_DIR set, valid files are written there first to start the corpus from.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    rvk::Console::setWriter([](const char*, size_t) {});
    Errors();
    if (const char* szDir = std::getenv("TOV_FUZZ_SEED_DIR")) WriteSeeds(szDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string sPath = fuzz::scratchPath("legacy.wqf");
    static const std::string sCopyPrefix = fuzz::scratchPath("legacy-copy-");
    fuzz::writeBytes(sPath, data, size);
    Errors()->errors.clear();
    TakeApart(sPath, sCopyPrefix);
    return 0;
}
