#pragma once

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zip.h>

#include "WQOZipArchive.h"
#include "ZipWriting.h"

// A fresh folder per test, also used as the temporary directory of the archive's spool.
class ZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/wqzip-test-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        const char* pSaved = std::getenv("TMP");
        m_bHadTmp = pSaved != nullptr;
        if (pSaved) m_sSavedTmp = pSaved;
        m_spoolDir = m_dir / "spool";
        std::filesystem::create_directory(m_spoolDir);
        setenv("TMP", m_spoolDir.c_str(), 1);
    }

    void TearDown() override
    {
        if (m_bHadTmp) setenv("TMP", m_sSavedTmp.c_str(), 1);
        else unsetenv("TMP");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string Path(const std::string& sName) const { return (m_dir / sName).string(); }

    // Files now in the spool directory.
    std::vector<std::filesystem::path> SpoolFiles() const
    {
        std::vector<std::filesystem::path> aFiles;
        for (const auto& entry : std::filesystem::directory_iterator(m_spoolDir)) aFiles.push_back(entry.path());
        return aFiles;
    }

    // Sizes of the files this process holds open in the spool directory without a name.
    std::vector<uint64_t> UnnamedSpoolSizes() const
    {
        std::vector<uint64_t> aSizes;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        {
            std::error_code ec;
            const std::string sTarget = std::filesystem::read_symlink(entry.path(), ec).string();
            if (ec || sTarget.rfind(m_spoolDir.string() + "/", 0) != 0 ||
                sTarget.find(" (deleted)") == std::string::npos)
                continue;
            struct stat st;
            if (::stat(entry.path().c_str(), &st) == 0) aSizes.push_back(static_cast<uint64_t>(st.st_size));
        }
        return aSizes;
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_spoolDir;

private:
    bool m_bHadTmp = false;
    std::string m_sSavedTmp;
};

struct CommandResult
{
    int iStatus;
    std::string sOutput;
};

// Runs a shell command, collecting stdout and stderr.
inline CommandResult RunCommand(const std::string& sCommand)
{
    CommandResult result{-1, std::string()};
    FILE* pPipe = popen((sCommand + " 2>&1").c_str(), "r");
    if (!pPipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pPipe)) > 0) result.sOutput.append(buffer, n);
    int iStatus = pclose(pPipe);
    result.iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return result;
}

inline std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// The entry's bytes, extracted the way the callers do: into a memory file, then detached and freed.
inline std::string ReadText(WQZipArchive& zip, int iIndex)
{
    WQZipMemFile target;
    EXPECT_TRUE(zip.ExtractFile(iIndex, target));
    size_t uiLength = target.GetLength();
    void* pData = target.Detach();
    EXPECT_EQ(pData == nullptr, uiLength == 0);
    std::string s(static_cast<const char*>(pData), uiLength);
    std::free(pData);
    return s;
}

inline std::string ReadText(WQZipArchive& zip, const std::string& sName)
{
    int iIndex = zip.FindFile(sName);
    EXPECT_GE(iIndex, 0) << sName;
    return iIndex >= 0 ? ReadText(zip, iIndex) : std::string();
}

inline std::vector<std::string> Names(const WQZipArchive& zip)
{
    std::vector<std::string> aNames;
    for (int i = 0; i < zip.GetCount(); ++i)
    {
        WQZipEntryInfo info;
        EXPECT_TRUE(zip.GetFileInfo(i, info));
        aNames.push_back(info.GetFileName());
    }
    return aNames;
}

// Smooth, compressible text of about the given size.
inline std::string Compressible(size_t uiSize, int iSeed = 0)
{
    std::string s;
    s.reserve(uiSize + 32);
    for (int i = 0; s.size() < uiSize; ++i) s += "value " + std::to_string(i / 7 + iSeed) + "\n";
    s.resize(uiSize);
    return s;
}

// Bytes deflate cannot shrink.
inline std::string Incompressible(size_t uiSize, unsigned uiSeed = 1)
{
    std::string s(uiSize, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull * (uiSeed + 1);
    for (size_t i = 0; i < uiSize; ++i)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        s[i] = static_cast<char>(x >> 56);
    }
    return s;
}

inline std::string ReadFileBytes(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(sBytes.data(), static_cast<std::streamsize>(sBytes.size()));
}

// The refusal's text; empty when f went through.
template <typename F>
std::string RefusalOf(F f)
{
    try
    {
        f();
    }
    catch (const WQZipException& e)
    {
        return e.GetErrorDescription().empty() ? "refused" : e.GetErrorDescription();
    }
    return std::string();
}

// The message of the exception the call raises; fails the test when it raises none.
template <typename F>
std::string ThrownText(F f)
{
    try
    {
        f();
    }
    catch (const WQZipException& e)
    {
        return e.GetErrorDescription();
    }
    ADD_FAILURE() << "no WQZipException";
    return std::string();
}

// Reads one entry through libzip's own reader, which decrypts with the archive's password and
// inflates it itself, into *psData; its reason when it refuses, else empty. An AE-2 entry carries
// CRC 0, the authentication code vouching for it, but this libzip compares the CRC of any such
// entry of 20 bytes or more at its end: those are read to their size and no further.
inline std::string LibzipReadEntry(zip_t* pZip, zip_uint64_t uiIndex, std::string* psData)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(pZip, uiIndex, 0, &st) < 0) return zip_strerror(pZip);
    const bool bNoCrc = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
                        (st.valid & ZIP_STAT_CRC) && st.crc == 0;
    zip_file_t* pFile = zip_fopen_index(pZip, uiIndex, 0);
    if (!pFile) return zip_strerror(pZip);
    std::string sError;
    char buffer[65536];
    for (;;)
    {
        const zip_uint64_t uiWanted =
            bNoCrc ? std::min<zip_uint64_t>(sizeof buffer, st.size - psData->size()) : sizeof buffer;
        if (uiWanted == 0) break;
        const zip_int64_t iRead = zip_fread(pFile, buffer, uiWanted);
        if (iRead < 0) sError = zip_file_strerror(pFile);
        if (iRead <= 0) break;
        psData->append(buffer, static_cast<size_t>(iRead));
    }
    zip_fclose(pFile);
    return sError;
}

// Reads every entry of the archive through libzip's own reader (LibzipReadEntry); the names of
// those it refuses, with its reason, empty when none.
inline std::string LibzipReadFailures(const std::string& sPath, const char* szPassword)
{
    int iError = 0;
    zip_t* pZip = zip_open(sPath.c_str(), ZIP_RDONLY, &iError);
    if (!pZip) return "the archive does not open";
    zip_set_default_password(pZip, szPassword);
    std::string sFailures;
    const zip_int64_t iCount = zip_get_num_entries(pZip, 0);
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(iCount > 0 ? iCount : 0); ++i)
    {
        const char* szName = zip_get_name(pZip, i, ZIP_FL_ENC_RAW);
        std::string sData;
        const std::string sError = LibzipReadEntry(pZip, i, &sData);
        if (!sError.empty()) sFailures += std::string(szName ? szName : "?") + ": " + sError + "\n";
    }
    zip_discard(pZip);
    return sFailures;
}
