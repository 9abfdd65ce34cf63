/*
 * Exercises the temporary-directory lookup and the opening, sharing and removal of files against
 * the real environment and file system of a POSIX host. One fixture blanks the environment
 * variables so that a test sees only what it sets itself. The other gives each test a scratch
 * folder, and tests build names inside it through path(). Both undo their changes in TearDown,
 * since the environment and the disk are shared with later tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkFile.h"
#include "rvkString.h"

using rvk::File;
using rvk::String;

namespace {

// A variable that the lookup reads but this list omits would let the host's value leak into the
// fallback test.
const char* const TEMP_VARIABLES[] = {"TMP", "TEMP", "USERPROFILE", "WINDIR", "TMPDIR"};

// Clears the temporary-directory variables for a test and puts them back afterwards.
class TempEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : TEMP_VARIABLES)
        {
            const char* value = std::getenv(name);
            // The value is copied before unsetenv, which may invalidate the pointer from getenv.
            // The flag keeps an unset variable apart from one set to an empty string.
            m_saved.push_back({name, value != nullptr, value ? value : ""});
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const Saved& s : m_saved)
        {
            if (s.wasSet) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
    }

private:
    struct Saved
    {
        const char* name;
        bool wasSet;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

// A scratch folder whose name holds characters outside ASCII, removed afterwards.
class FileHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_dir = std::filesystem::temp_directory_path() / ("rvkFile-\xc3\xa9\xe4\xb8\xad-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the teardown.
        std::filesystem::remove_all(m_dir, ec);
    }

    String path(const char* utf8Name) const { return String::fromUtf8((m_dir / utf8Name).string().c_str()); }

    std::filesystem::path m_dir;
};

}  // namespace

TEST_F(TempEnvironment, FirstSetVariableWins)
{
    setenv("TMP", "/t/tmp", 1);
    setenv("TEMP", "/t/temp", 1);
    // Set from the start but returned only by the last check, which shows that the four other
    // variables go first.
    setenv("TMPDIR", "/t/tmpdir", 1);
    EXPECT_TRUE(File::tempDirectory() == String("/t/tmp"));

    unsetenv("TMP");
    EXPECT_TRUE(File::tempDirectory() == String("/t/temp"));

    unsetenv("TEMP");
    setenv("USERPROFILE", "C:\\Users\\me", 1);
    setenv("WINDIR", "C:\\Windows", 1);
    EXPECT_TRUE(File::tempDirectory() == String("C:\\Users\\me"));

    unsetenv("USERPROFILE");
    EXPECT_TRUE(File::tempDirectory() == String("C:\\Windows"));

    unsetenv("WINDIR");
    EXPECT_TRUE(File::tempDirectory() == String("/t/tmpdir"));
}

TEST_F(TempEnvironment, ValuesAreReturnedUnchanged)
{
    // Presence decides, not content: an empty TMP still hides TEMP.
    setenv("TMP", "", 1);
    setenv("TEMP", "/t/temp", 1);
    EXPECT_TRUE(File::tempDirectory().isEmpty());

    setenv("TMP", "/no/such dir/\xc3\xa9/", 1);
    EXPECT_TRUE(File::tempDirectory() == String(u"/no/such dir/\u00e9/"));
}

TEST_F(TempEnvironment, FallsBackToSlashTmp)
{
    EXPECT_TRUE(File::tempDirectory() == String("/tmp"));
}

// Every file opened is closed on exec: a program the process starts gets no copy of it.
static bool ClosesOnExec(FILE* f)
{
    const int flags = ::fcntl(fileno(f), F_GETFD);
    // fcntl returns -1 on failure, which has every bit set, so the sign test must come before the
    // mask.
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

TEST_F(FileHelpers, OpenWriteReadRemove)
{
    const String name = path("\xe6\x95\xb0\xe6\x8d\xae.bin");
    EXPECT_EQ(nullptr, File::fopen(name, "rb"));

    FILE* f = File::fopen(name, "w");
    ASSERT_NE(nullptr, f);
    EXPECT_TRUE(ClosesOnExec(f));
    std::fputs("abc", f);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "\xe6\x95\xb0\xe6\x8d\xae.bin"));

    f = File::fopen(name, "a");
    ASSERT_NE(nullptr, f);
    EXPECT_TRUE(ClosesOnExec(f));
    std::fputs("de", f);
    std::fclose(f);

    for (int mode : {File::DENY_WRITE, File::DENY_READ, File::DENY_NONE})
    {
        f = File::fopenShared(name, "rb", mode);
        ASSERT_NE(nullptr, f) << mode;
        EXPECT_TRUE(ClosesOnExec(f));
        // Eight zeroed bytes leave a terminator after the five read ("abc" plus the appended
        // "de"), as EXPECT_STREQ needs.
        char buf[8] = {};
        EXPECT_EQ(5u, std::fread(buf, 1, sizeof(buf), f));
        EXPECT_STREQ("abcde", buf);
        std::fclose(f);
    }

    EXPECT_TRUE(File::remove(name));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "\xe6\x95\xb0\xe6\x8d\xae.bin"));
    EXPECT_EQ(nullptr, File::fopen(name, "rb"));
    EXPECT_EQ(nullptr, File::fopenShared(name, "rb", File::DENY_NONE));
    EXPECT_FALSE(File::remove(name));
}

TEST_F(FileHelpers, UnknownShareModeFailsBeforeOpening)
{
    const String name = path("created.txt");
    for (int mode : {0, 4, -1})
    {
        // Mode "w" would create the file, so its absence below shows that the share mode is
        // checked first.
        EXPECT_NE(std::string::npos, failureText([&] { File::fopenShared(name, "w", mode); }).find("Expression: ")) << mode;
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "created.txt"));
}
