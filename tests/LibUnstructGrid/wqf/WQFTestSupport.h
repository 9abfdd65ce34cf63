/*
 * Gives the tests a scratch directory, a record of what the format's logger reports and a writer
 * for small binary files. A test derives from the fixture, whose set-up swaps the destination and
 * level of the shared logger and whose tear-down puts both back and deletes the directory, so one
 * test's messages and files don't reach the next. The byte writer stands apart from the fixture:
 * it gathers values in memory in the chosen byte order and touches the disk only when saved.
 */
#pragma once

// Shared helpers of the legacy result-file tests: temporary files, captured log messages and
// hand-built binary fixtures in either byte order.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "WQOWQFParser.h"
#include "rvkLog.h"

namespace wqftest {

class RecordingDestination : public rvk::LogDestination
{
public:
    void log(const rvk::LogEvent& logEvent) override { messages.push_back(logEvent.message().toStdString()); }
    rvk::String targetName() override { return rvk::String("Recorder"); }

    std::vector<std::string> messages;
};

// Routes the legacy-format logger into a recorder for the lifetime of the fixture.
class WQFTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Texts are compared character by character, so the locale must keep the point as decimal
        // separator and treat char strings as UTF-8.
        std::setlocale(LC_ALL, "C.UTF-8");
        m_recorder = new RecordingDestination;
        rvk::Logger* pLogger = rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct.wqf"));
        m_oldLevel = pLogger->level();
        // Both old settings must be fetched before the setters below overwrite them, or TearDown
        // would restore the recorder itself.
        m_oldDestination = pLogger->destination();
        pLogger->setLevel(rvk::Logger::LEVEL_WARNING);
        pLogger->setDestination(m_recorder.p());
        // Process ID plus test name keeps test processes that run at the same time apart, as in
        // wqf_test_4711_WriterForms.
        m_dir = std::filesystem::temp_directory_path() /
                ("wqf_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override
    {
        rvk::Logger* pLogger = rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct.wqf"));
        pLogger->setDestination(m_oldDestination.p());
        pLogger->setLevel(m_oldLevel);
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, and ec is
        // ignored, so a directory that can't be removed doesn't fail the test.
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string Path(const std::string& sName) const { return (m_dir / sName).string(); }
    static WQString W(const std::string& s) { return WQString(s.c_str()); }

    const std::vector<std::string>& Messages() const { return m_recorder->messages; }
    void ClearMessages() { m_recorder->messages.clear(); }
    bool Logged(const std::string& sText) const
    {
        for (const std::string& s : m_recorder->messages)
            if (s.find(sText) != std::string::npos) return true;
        return false;
    }
    std::string AllMessages() const
    {
        std::string s;
        for (const std::string& m : m_recorder->messages) s += m + "\n---\n";
        return s;
    }

    static void WriteText(const std::string& sPath, const std::string& sText)
    {
        std::ofstream out(sPath, std::ios::binary);
        out << sText;
    }
    static std::string ReadText(const std::string& sPath)
    {
        std::ifstream in(sPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    rvk::ref<RecordingDestination> m_recorder;
    rvk::ref<rvk::LogDestination> m_oldDestination;
    int m_oldLevel = 2;
    std::filesystem::path m_dir;
};

// Builds binary files value by value, in native or reversed byte order.
class BinaryWriter
{
public:
    // Bytes are swapped only when the wanted order differs from the machine's: on a little-endian
    // one, true makes Int(1) come out as 00 00 00 01.
    explicit BinaryWriter(bool bBigEndian) : m_bSwap(bBigEndian != NativeIsBigEndian()) {}

    static bool NativeIsBigEndian()
    {
        const int i = 1;
        return *reinterpret_cast<const char*>(&i) == 0;
    }
    BinaryWriter& Int(int v) { return Raw4(&v); }
    BinaryWriter& Float(float f) { return Raw4(&f); }
    // A text field is always 80 bytes: shorter text is padded with zeros, longer text is cut and
    // then has no terminating zero.
    BinaryWriter& C80(const std::string& s)
    {
        char sz[80] = {0};
        std::memcpy(sz, s.data(), std::min<size_t>(s.size(), 80));
        m_bytes.insert(m_bytes.end(), sz, sz + 80);
        return *this;
    }
    // Copied as they are; the byte order setting has no effect here.
    BinaryWriter& Bytes(const void* p, size_t n)
    {
        const unsigned char* pb = static_cast<const unsigned char*>(p);
        m_bytes.insert(m_bytes.end(), pb, pb + n);
        return *this;
    }
    // Magic numbers and version 1, or version 2 with the compression extension.
    BinaryWriter& FileHeader(bool bCompressed = false)
    {
        Int(231272).Int(-160871).Int(251271);
        if (bCompressed) return Int(2).Int(4).Int(1);
        return Int(1);
    }
    size_t Size() const { return m_bytes.size(); }
    void Save(const std::string& sPath) const
    {
        std::ofstream out(sPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
    }
    std::vector<unsigned char> m_bytes;

private:
    BinaryWriter& Raw4(const void* p)
    {
        unsigned char b[4];
        std::memcpy(b, p, 4);
        if (m_bSwap)
        {
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
        }
        m_bytes.insert(m_bytes.end(), b, b + 4);
        return *this;
    }
    bool m_bSwap;
};

}  // namespace wqftest
