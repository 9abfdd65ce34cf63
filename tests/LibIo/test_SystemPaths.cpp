// Paths and variables of the system are bytes: they decode without failing and reach the file
// system again as the bytes they were.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "rvkFile.h"
#include "rvkString.h"

using rvk::String;

namespace {

// One byte text with the UTF-16 units it decodes to. A byte outside any valid UTF-8 sequence
// becomes the single unit 0xDC00 plus the byte, so 0x80 gives DC80 and 0xE9 gives DCE9. Valid
// UTF-8 cannot produce such a lone low surrogate, which keeps the way back unambiguous.
struct SystemText
{
    const char* what;
    std::string bytes;
    std::u16string units;
};

const SystemText TEXTS[] = {
    {"ASCII", "/tmp/a", u"/tmp/a"},
    {"UTF-8", "/tmp/\xC3\xA9\xF0\x9F\x98\x80", u"/tmp/\u00E9\U0001F600"},
    {"a lone continuation byte", "/tmp/\x80x", u"/tmp/\xDC80x"},
    {"a cut sequence", "a\xE2\x82", u"a\xDCE2\xDC82"},
    {"an overlong NUL", "\xC0\x80", u"\xDCC0\xDC80"},
    {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
    {"Latin-1", "caf\xE9", u"caf\xDCE9"},
};

TEST(SystemPaths, DecodeWithoutFailingAndEncodeBackToTheSameBytes)
{
    for (const SystemText& t : TEXTS)
    {
        SCOPED_TRACE(t.what);
        const String decoded = String::fromSystemBytes(t.bytes.data(), t.bytes.size());
        EXPECT_EQ(decoded.toStdWString(), t.units);
        EXPECT_EQ(decoded.toSystemBytes(), t.bytes);
        // The terminated form agrees with the sized one because no entry holds a zero byte: the
        // overlong NUL is C0 80.
        EXPECT_EQ(String::fromSystemBytes(t.bytes.c_str()).toSystemBytes(), t.bytes);
    }
}

class TempVariable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"TMP", "TEMP", "USERPROFILE", "WINDIR", "TMPDIR"})
        {
            const char* value = std::getenv(name);
            // The value is copied because getenv's pointer may not survive a change of the
            // environment; the flag tells an empty variable from an unset one.
            m_saved.push_back({name, value ? std::string(value) : std::string(), value != nullptr});
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const Saved& s : m_saved)
        {
            if (s.set) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
    }
    struct Saved
    {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> m_saved;
};

TEST_F(TempVariable, AFolderThatIsNotUtf8IsUsedAsItsBytes)
{
    // mkdtemp overwrites the six X in place, so this must be a writable array that ends in them.
    char folder[] = "/tmp/sys-\x80-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("TMP", folder, 1);
    const String temp = rvk::File::tempDirectory();
    EXPECT_EQ(temp.toSystemBytes(), std::string(folder));

    const String file = temp + String("/f.txt");
    std::FILE* written = rvk::File::fopen(file, "w");
    ASSERT_NE(written, nullptr);
    std::fclose(written);
    // Asking with the raw bytes shows that the name was not re-encoded on its way to the disk.
    EXPECT_EQ(access((std::string(folder) + "/f.txt").c_str(), F_OK), 0);
    EXPECT_TRUE(rvk::File::remove(file));
    rmdir(folder);
}

}  // namespace
