// The legacy WQF reader over arbitrary bytes: parse the file, read every block, describe, verify,
// free and read it again, write every read block into a new file of the same form and take that
// file apart the same way.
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

// Writes the blocks into a new file of the parsed file's form (the writer writes this machine's
// byte order), through a writer that holds them all so that they find the blocks they refer to.
// False when the copy grew beyond kMaxCopyBytes, its last blocks unwritten; *pbAllWritten tells
// whether the writer took every block.
bool WriteBack(WQFParser* pSource, const std::vector<WQFBlock*>& apBlocks, const std::string& sPath,
               bool* pbAllWritten)
{
    bool bWhole = true;
    *pbAllWritten = false;
    {
        WQFParser writer(Name(""));
        writer.SetOutputFileName(Name(sPath));
        if (guarded([&] { return writer.CreateOutputFile(!pSource->IsAsciiFile(), pSource->IsCompressed()); }))
        {
            bool bAll = true;
            for (WQFBlock* pBlock : apBlocks) bAll = writer.AddBlock(pBlock) && bAll;
            for (int i = 0; bWhole && i < writer.GetTotalNumBlocks(); ++i)
            {
                bAll = guarded([&] { return writer.GetBlock(i)->WriteBlock(); }) && bAll;
                bWhole = FileBytes(sPath) <= kMaxCopyBytes;
            }
            *pbAllWritten = guarded([&] { return writer.CloseOutputFile(); }) && bAll;
        }
    }
    for (WQFBlock* pBlock : apBlocks) pBlock->SetParser(pSource);
    return bWhole && FileBytes(sPath) <= kMaxCopyBytes;
}

void TakeApart(const std::string& sPath, const std::string& sCopyPath)
{
    std::vector<WQFBlock*> apRead;
    std::unique_ptr<WQFParser> pParser = ParseAndRead(sPath, &apRead);
    if (apRead.empty()) return;
    // A file whose every block read was copied whole: the copy holds the same blocks, each
    // finding what it refers to, so it must read back.
    const bool bAllRead = static_cast<int>(apRead.size()) == pParser->GetTotalNumBlocks();
    bool bAllWritten = false;
    const bool bWhole = WriteBack(pParser.get(), apRead, sCopyPath, &bAllWritten);
    // A small file may decompress to 256 MiB and hold a million records, which FreeData keeps:
    // the copy is taken apart once the original's blocks are gone, so that the run holds one of
    // them at a time.
    apRead.clear();
    guarded([&] { pParser.reset(); return true; });
    if (!bWhole) return;
    std::vector<WQFBlock*> apCopy;
    bool bCopyParsed = false;
    std::unique_ptr<WQFParser> pCopy = ParseAndRead(sCopyPath, &apCopy, &bCopyParsed);
    if (bAllRead && bAllWritten && (!bCopyParsed || static_cast<int>(apCopy.size()) != pCopy->GetTotalNumBlocks()))
    {
        std::fprintf(stderr, "fuzz: the legacy writer wrote blocks its reader refuses\nErrors of the input:\n");
        for (const std::string& sError : Errors()->errors) std::fprintf(stderr, "%s\n---\n", sError.c_str());
        std::abort();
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
    static const std::string sCopyPath = fuzz::scratchPath("legacy-copy.wqf");
    fuzz::writeBytes(sPath, data, size);
    Errors()->errors.clear();
    TakeApart(sPath, sCopyPath);
    return 0;
}
