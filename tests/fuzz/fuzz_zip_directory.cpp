// The archive kit's reader of an existing archive over arbitrary bytes, in memory: what a read
// session lists and reads, an append session lists and reads alike, and what its commit writes a
// read session then lists and reads again, with the added entry last. Refusals are the kit's
// exceptions; a model that differs between the sessions is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "WQOZipArchive.h"

namespace {

const size_t MAX_ENTRY = 16 * 1024 * 1024;

// Name, size and bytes (or that it was refused) of every entry; the open's refusal, else empty.
std::string Model(WQZipMemFile& memory, WQZipArchive::OpenMode eMode, std::vector<std::string>* paModel,
                  WQZipArchive* pKeepOpen = nullptr)
{
    WQZipArchive own;
    WQZipArchive& zip = pKeepOpen ? *pKeepOpen : own;
    try
    {
        zip.Open(memory, eMode);
    }
    catch (const WQZipException& e)
    {
        return e.what()[0] ? e.what() : "refused";
    }
    for (int i = 0; i < zip.GetCount(); ++i)
    {
        WQZipEntryInfo info;
        if (!zip.GetFileInfo(i, info)) std::abort();
        std::string sItem = info.GetFileName() + "|" + std::to_string(info.GetUncompressedSize()) + "|";
        if (info.GetUncompressedSize() <= MAX_ENTRY)
        {
            try
            {
                WQZipMemFile target;
                zip.ExtractFile(i, target);
                sItem.append(static_cast<const char*>(target.GetData()), target.GetLength());
            }
            catch (const WQZipException&)
            {
                sItem += "refused";
            }
        }
        paModel->push_back(sItem);
    }
    if (!pKeepOpen) zip.CloseAfterException();
    return std::string();
}

[[noreturn]] void Differs(const char* szWhat)
{
    std::fprintf(stderr, "fuzz: %s\n", szWhat);
    std::abort();
}

}  // namespace

// With TOV_FUZZ_SEED_DIR set, archives the kit writes are put there first to start the corpus from.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* szDir = std::getenv("TOV_FUZZ_SEED_DIR");
    if (!szDir) return 0;
    for (int iSeed = 0; iSeed < 2; ++iSeed)
    {
        WQZipMemFile memory;
        WQZipArchive zip;
        if (iSeed == 1)
        {
            zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256);
            zip.SetPassword("seed");
        }
        zip.Open(memory, WQZipArchive::OPEN_CREATE);
        const std::string aTexts[] = {"<WQF/>", std::string(3000, 'x'), ""};
        for (int i = 0; i < 3; ++i)
        {
            WQZipMemFile entry;
            entry.Write(aTexts[i].data(), aTexts[i].size());
            zip.AddNewFile(entry, "Database001\\entry" + std::to_string(i) + ".xml", i == 0 ? 0 : 6);
        }
        zip.Close();
        const std::string sPath = std::string(szDir) + "/seed-" + std::to_string(iSeed) + ".zip";
        if (FILE* pFile = std::fopen(sPath.c_str(), "wb"))
        {
            std::fwrite(memory.GetData(), 1, memory.GetLength(), pFile);
            std::fclose(pFile);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WQZipMemFile memory;
    memory.Write(data, size);
    std::vector<std::string> aRead;
    const std::string sRead = Model(memory, WQZipArchive::OPEN_READ_ONLY, &aRead);

    WQZipArchive appending;
    std::vector<std::string> aAppend;
    const std::string sAppend = Model(memory, WQZipArchive::OPEN_READ_WRITE, &aAppend, &appending);
    // An empty archive is a new one to a writer only; an append refuses what it could not write
    // again, naming the entry.
    if (sRead.empty() && !sAppend.empty() && sAppend.find("cannot be kept") == std::string::npos)
        Differs("an append session refused an archive a read session opened");
    if (!sRead.empty() && sAppend.empty() && size > 0) Differs("an append session opened an archive a read session refused");
    if (!sAppend.empty()) return 0;
    if (sRead.empty() && aRead != aAppend) Differs("a read and an append session read different models");
    try
    {
        const std::string sAdded = "added";
        WQZipMemFile added;
        added.Write(sAdded.data(), sAdded.size());
        if (!appending.AddNewFile(added, "fuzz\\added.txt", 6)) Differs("the append refused an entry");
        appending.Close();
    }
    catch (const WQZipException&)
    {
        appending.CloseAfterException();
        return 0;
    }
    std::vector<std::string> aAfter;
    if (!Model(memory, WQZipArchive::OPEN_READ_ONLY, &aAfter).empty()) Differs("an append wrote what a reader refuses");
    // The added entry replaced one of its name, if any, and came last.
    std::vector<std::string> aKept;
    for (const std::string& sItem : aAppend)
        if (sItem.rfind("fuzz\\added.txt|", 0) != 0) aKept.push_back(sItem);
    aKept.push_back("fuzz\\added.txt|5|added");
    if (aAfter != aKept) Differs("an append did not keep the model whole");
    return 0;
}
