/*
 * Tests the file layer and the path-string helpers. The file tests share a fixture that owns a
 * temporary directory. They write through WQFile or WQBinaryFile, let the object close, then read
 * the bytes back through a plain standard stream, so a check never relies on the code it tests.
 * Other tests hand a raw FILE* to the detection and 64-bit position functions. The path tests at
 * the end need no fixture, since they compare strings built from Windows-style names. Byte-order
 * results are written for a little-endian host.
 */
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "rvkString.h"
#include "WQOFile.h"
#include "WQOString.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory per test, removed afterwards.
class WQFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two random values make a name clash between parallel runs unlikely. If the directory
        // exists all the same, create_directory returns false and the assertion stops the test
        // instead of sharing files with another run.
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("wqfile_test_" + std::to_string(rd()) + std::to_string(rd()));
        ASSERT_TRUE(fs::create_directory(m_dir));
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of the teardown. Files
        // opened as locals in a test body are closed by then, because the body has returned.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // The narrow path is taken as UTF-8, so names with non-ASCII characters have to be written as
    // UTF-8 bytes.
    WQString WQPath(const std::string& name) const { return WQString(rvk::String::fromUtf8(Path(name).c_str())); }

    static void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        // Binary mode keeps newline bytes unchanged. The stream closes when the function returns,
        // so the content is complete before the caller opens the file again.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadAll(const std::string& path)
    {
        // A file that cannot be opened gives an empty string, so a wrong name or a failed write
        // shows up as a mismatch in the caller's comparison.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_dir;
};

// Reaches the open-mode builder.
class ModeProbe : public WQFile
{
public:
    // The builder is called without an object, so mode strings can be checked without creating or
    // opening a file.
    static std::string Mode(unsigned int uiMode, bool* pbRetry)
    {
        return rvk::String(BuildOpenMode(uiMode, pbRetry).AsWideChar()).toStdString();
    }
};

std::vector<unsigned char> ToBytes(const void* p, size_t n)
{
    const unsigned char* pub = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(pub, pub + n);
}

std::string Str(const WQString& s)
{
    return rvk::String(s.AsWideChar()).toStdString();
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Access modes and opening
//--------------------------------------------------------------------------------------------------

TEST_F(WQFileTest, AccessModeValidity)
{
    // A mode is valid when it has at least one of the bits 1, 2 and 4 and nothing above 64. That
    // is why 127 passes, while 8|16|32|64 fails for lack of a base bit and 129 fails because of
    // bit 128 although bit 1 is set.
    for (unsigned int m : {1u, 2u, 4u, 3u, 5u, 1u | 8u | 64u, 3u | 16u | 32u, 127u}) EXPECT_TRUE(WQFile::IsValidAccessMode(m)) << m;
    for (unsigned int m : {0u, 8u, 16u, 32u, 64u, 8u | 16u | 32u | 64u, 128u, 129u}) EXPECT_FALSE(WQFile::IsValidAccessMode(m)) << m;

    // Bad modes are caught in the constructor already, before any attempt to open. The static
    // OpenFile also asserts on a name made only of blanks.
    EXPECT_RVK_ASSERT(WQFile(WQString(u"x"), 8), "IsValidAccessMode(uiMode)");
    EXPECT_RVK_ASSERT(WQFile::OpenFile(WQString(u"x"), 128), "IsValidAccessMode(uiMode)");
    EXPECT_RVK_ASSERT(WQFile::OpenFile(WQString(u"  "), 1), "!sFileName.IsBlank()");
}

TEST_F(WQFileTest, OpenModeFromBits)
{
    struct Case
    {
        unsigned int mode;
        const char* expected;
        bool retry;
    };
    // Bit 4 wins over the other access bits, so 7|16|32 still gives "a+b". With bit 2, 16 alone
    // truncates ("wb" or "w+b"), while 32 keeps the content through "r+b". Since "r+b" fails on a
    // missing file, the retry flag marks the modes that must still create one: 2|32 and 3|16|32,
    // but not 3|32. Bit 64 adds the ccs suffix even without text bit 8.
    const Case cases[] = {
        {1, "rb", false},
        {1 | 16 | 32, "rb", false},
        {2, "wb", false},
        {2 | 16, "wb", false},
        {2 | 32, "r+b", true},
        {3, "r+b", false},
        {3 | 32, "r+b", false},
        {3 | 16, "w+b", false},
        {3 | 16 | 32, "r+b", true},
        {4, "ab", false},
        {5, "a+b", false},
        {7 | 16 | 32, "a+b", false},
        {1 | 8, "rt", false},
        {1 | 8 | 64, "rt,ccs=UNICODE", false},
        {2 | 32 | 64, "r+b,ccs=UNICODE", true},
    };
    for (const Case& c : cases)
    {
        // Starts with the opposite of the expected flag, so a builder that leaves the output
        // untouched fails the check.
        bool bRetry = !c.retry;
        EXPECT_EQ(c.expected, ModeProbe::Mode(c.mode, &bRetry)) << c.mode;
        EXPECT_EQ(c.retry, bRetry) << c.mode;
    }
}

TEST_F(WQFileTest, OpenExistingCreateOrTruncate)
{
    const char data[] = "0123456789";

    // 3: open existing only.
    EXPECT_EQ(nullptr, WQFile::OpenFile(WQPath("missing.bin"), 3));
    // The failed open must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(Path("missing.bin")));

    // 3|16|32 creates a missing file and keeps an existing one.
    {
        // The inner block ends the object's life and closes the file, which puts buffered bytes on
        // disk before ReadAll looks at them. The same pattern repeats below.
        WQFile f(WQPath("update.bin"), 3 | 16 | 32);
        ASSERT_TRUE(f.Open());
        // Write returns the number of items, here ten of one byte. The array's terminating zero is
        // the eleventh byte and stays out of the file.
        EXPECT_EQ(10, f.Write(data, 1, 10));
    }
    EXPECT_EQ("0123456789", ReadAll(Path("update.bin")));
    {
        WQFile f(WQPath("update.bin"), 3 | 16 | 32);
        ASSERT_TRUE(f.Open());
        char buf[3] = {};
        EXPECT_EQ(3, f.Read(buf, 1, 3));
        EXPECT_EQ(0, std::memcmp(buf, "012", 3));
        // An update stream must be positioned between reading and writing.
        ASSERT_TRUE(f.Seek(0));
        // Seek counts from the current position, so Seek(0) stays at offset 3 after the three
        // bytes read. "ab" then replaces "34" and gives 012ab56789.
        EXPECT_EQ(2, f.Write("ab", 1, 2));
    }
    EXPECT_EQ("012ab56789", ReadAll(Path("update.bin")));

    // 2|32: the same for write only.
    {
        WQFile f(WQPath("update.bin"), 2 | 32);
        ASSERT_TRUE(f.Open());
        // One byte changes and nine survive, which shows that the write-only mode did not
        // truncate.
        EXPECT_EQ(1, f.Write("Z", 1, 1));
    }
    EXPECT_EQ("Z12ab56789", ReadAll(Path("update.bin")));
    {
        WQFile f(WQPath("new.bin"), 2 | 32);
        ASSERT_TRUE(f.Open());
    }
    EXPECT_TRUE(fs::exists(Path("new.bin")));

    // 3|16 truncates.
    {
        WQFile f(WQPath("update.bin"), 3 | 16);
        ASSERT_TRUE(f.Open());
        EXPECT_EQ(1, f.Write("x", 1, 1));
    }
    EXPECT_EQ("x", ReadAll(Path("update.bin")));

    // 5 appends.
    {
        WQFile f(WQPath("update.bin"), 5);
        ASSERT_TRUE(f.Open());
        EXPECT_EQ(2, f.Write("yz", 1, 2));
    }
    EXPECT_EQ("xyz", ReadAll(Path("update.bin")));

    // Unicode text mode opens, and its bytes can be read.
    WriteBytes(Path("u16.txt"), {'h', 0, 'i', 0});
    WQFile text(WQPath("u16.txt"), 1 | 8 | 64);
    ASSERT_TRUE(text.Open());
    // The third unit stays zero and ends the string for the comparison below, as Read fills just
    // two units and adds no terminator.
    char16_t units[3] = {};
    EXPECT_EQ(2, text.Read(units, 2, 2));
    EXPECT_EQ(std::u16string(u"hi"), std::u16string(units));
}

TEST_F(WQFileTest, OpenReopensAndRefusesEmptyName)
{
    WriteBytes(Path("a.bin"), {1, 2, 3, 4});
    WQFile f(WQPath("a.bin"), 1);
    ASSERT_TRUE(f.Open());
    unsigned char buf[2] = {};
    EXPECT_EQ(2, f.Read(buf, 1, 2));
    EXPECT_EQ(3, buf[0] + buf[1]);
    // Opening an open file starts again at its beginning: the next read gives 1 and 2 once more,
    // not 3 and 4.
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(2, f.Read(buf, 1, 2));
    EXPECT_EQ(1, buf[0]);
    f.Close();
    // A second Close on a closed file has to be accepted.
    f.Close();

    // A null name and an empty one both get past the constructor, and Open then reports failure by
    // its return value. This differs from the static OpenFile, which asserts on a blank name.
    WQFile none(WQString(), 1);
    EXPECT_FALSE(none.Open());
    WQFile empty(WQString(u""), 1);
    EXPECT_FALSE(empty.Open());
    WQFile missing(WQPath("nope.bin"), 1);
    EXPECT_FALSE(missing.Open());
}

TEST_F(WQFileTest, ClosedFileAndBadArgumentsAssert)
{
    WQFile f(WQPath("a.bin"), 3);
    char buf[4];
    // The four Read calls fix the order of the checks: buffer, item count, item size, open file.
    // The first call breaks all four conditions and must report the buffer; each later call
    // repairs one more argument.
    EXPECT_RVK_ASSERT(f.Read(nullptr, 0, 0), "pBuf");
    EXPECT_RVK_ASSERT(f.Read(buf, 0, 0), "iNum > 0");
    EXPECT_RVK_ASSERT(f.Read(buf, 0, 1), "iSize > 0");
    EXPECT_RVK_ASSERT(f.Read(buf, 1, 1), "m_pFile");
    EXPECT_RVK_ASSERT(f.Write(buf, 1, 1), "m_pFile");
    EXPECT_RVK_ASSERT(f.Flush(), "m_pFile");
    EXPECT_RVK_ASSERT(f.Seek(1), "m_pFile");
    EXPECT_RVK_ASSERT(f.SeekToEnd(), "m_pFile");
    EXPECT_RVK_ASSERT(f.IsEndOfFile(), "m_pFile");

    WQBinaryFile b(WQPath("a.bin"), 3, true);
    int i = 0;
    float x = 0;
    // The output pointer is checked before the open state, so a null pointer is reported even on a
    // closed file.
    EXPECT_RVK_ASSERT(b.ReadInt(nullptr), "piVal");
    EXPECT_RVK_ASSERT(b.ReadInt(&i), "m_pFile");
    EXPECT_RVK_ASSERT(b.ReadFloat(nullptr), "pfVal");
    EXPECT_RVK_ASSERT(b.ReadFloat(&x), "m_pFile");
    EXPECT_RVK_ASSERT(b.WriteInt(1), "m_pFile");
    EXPECT_RVK_ASSERT(b.Read(buf, 4, 1), "m_pFile");
}

TEST_F(WQFileTest, WideFileNameReachesFileSystemAsUtf8)
{
    // ReadAll opens the same UTF-8 bytes without conversion. Had WQFile encoded the name
    // differently, the data would sit under another name and the comparison would see an empty
    // string.
    const std::string utf8Name = "d\xC3\xA4t\xE2\x82\xAC.bin";  // "dät€.bin"
    WQFile f(WQPath(utf8Name), 2);
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(1, f.Write("q", 1, 1));
    f.Close();
    EXPECT_EQ("q", ReadAll(Path(utf8Name)));
}

//--------------------------------------------------------------------------------------------------
// Byte order
//--------------------------------------------------------------------------------------------------

TEST_F(WQFileTest, SwapBytesReversesEachItemOfHandledSizes)
{
    for (int iSize : {2, 3, 4, 8, 32})
    {
        std::vector<unsigned char> data(static_cast<size_t>(iSize) * 2);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i);
        std::vector<unsigned char> expected(data.size());
        // Each item is reversed in its own place and the items keep their order. For size 3, the
        // bytes 0 1 2 3 4 5 become 2 1 0 5 4 3.
        for (int item = 0; item < 2; ++item)
            for (int k = 0; k < iSize; ++k) expected[item * iSize + k] = data[item * iSize + iSize - 1 - k];
        WQBinaryFile::SwapBytes(data.data(), iSize, 2);
        EXPECT_EQ(expected, data) << iSize;
    }
    // Sizes below 2 or above 32 leave the data alone. The buffer holds 66 bytes, enough for two
    // items of 33, so an unwanted swap would stay inside it and be noticed.
    for (int iSize : {1, 33, 0, -4})
    {
        std::vector<unsigned char> data(66);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i);
        const std::vector<unsigned char> original = data;
        WQBinaryFile::SwapBytes(data.data(), iSize, 2);
        EXPECT_EQ(original, data) << iSize;
    }
    // A null buffer must simply return; the test passes by not crashing.
    WQBinaryFile::SwapBytes(nullptr, 4, 3);
}

TEST_F(WQFileTest, BinaryFileReadsOtherByteOrder)
{
    // Big-endian 0x01020304, 1.5f (0x3FC00000), 0x0A0B0C0D, then two stray bytes.
    WriteBytes(Path("be.bin"),
               {0x01, 0x02, 0x03, 0x04, 0x3F, 0xC0, 0x00, 0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0xEE, 0xFF});
    WQBinaryFile f(WQPath("be.bin"), 1, true);
    EXPECT_TRUE(f.GetSwapBytes());
    ASSERT_TRUE(f.Open());
    int i = 0;
    ASSERT_TRUE(f.ReadInt(&i));
    EXPECT_EQ(0x01020304, i);
    float x = 0;
    ASSERT_TRUE(f.ReadFloat(&x));
    EXPECT_EQ(1.5f, x);

    // A short read at the end swaps exactly the whole items that arrived.
    ASSERT_TRUE(f.SeekToStart());
    std::uint32_t items[4] = {0, 0, 0, 0x55555555u};
    // The 14 bytes hold three whole items and half of a fourth, so the count is 3. The fourth
    // element is not checked, because fread leaves a partly read item undefined.
    EXPECT_EQ(3, f.Read(items, 4, 4));
    EXPECT_EQ(0x01020304u, items[0]);
    EXPECT_EQ(0x3FC00000u, items[1]);
    EXPECT_EQ(0x0A0B0C0Du, items[2]);
    EXPECT_TRUE(f.IsEndOfFile());
    EXPECT_FALSE(f.ReadInt(&i));
    // A failed ReadInt leaves the caller's variable at its former value.
    EXPECT_EQ(0x01020304, i);

    // Without swapping the bytes come as stored.
    f.SetSwapBytes(false);
    // Going back to the start must also clear the end-of-file state left by the failed read, or
    // the next ReadInt could not succeed.
    ASSERT_TRUE(f.SeekToStart());
    ASSERT_TRUE(f.ReadInt(&i));
    EXPECT_EQ(0x04030201, i);
}

TEST_F(WQFileTest, BinaryFileWritesSingleNumbersSwapped)
{
    {
        WQBinaryFile f(WQPath("out.bin"), 2, true);
        ASSERT_TRUE(f.Open());
        EXPECT_TRUE(f.WriteInt(0x01020304));
        EXPECT_TRUE(f.WriteFloat(1.5f));
        // Write never swaps.
        const std::uint16_t u = 0x0102;
        // Only the single-number writers swap, although Read does swap. The value 0x0102 therefore
        // lands as 02 01, and a caller with an array to store in the other order has to swap it
        // first.
        EXPECT_EQ(1, f.Write(&u, 2, 1));
        EXPECT_TRUE(f.Flush());
    }
    const std::string bytes = ReadAll(Path("out.bin"));
    EXPECT_EQ((std::vector<unsigned char>{0x01, 0x02, 0x03, 0x04, 0x3F, 0xC0, 0x00, 0x00, 0x02, 0x01}),
              ToBytes(bytes.data(), bytes.size()));
}

TEST_F(WQFileTest, DetectByteSwapFromFirstInt)
{
    const int iMagic = 0x12345678;
    // A first int that could be read leaves the stream rewound.
    auto detect = [&](const std::vector<unsigned char>& bytes, int iMin, int iMax) {
        WriteBytes(Path("m.bin"), bytes);
        FILE* p = std::fopen(Path("m.bin").c_str(), "rb");
        // Starts at the end of the data, so detection works only if it goes to the beginning by
        // itself.
        std::fseek(p, static_cast<long>(bytes.size()), SEEK_SET);
        const bool b = WQBinaryFile::DetectByteSwap(p, iMin, iMax);
        // With fewer than four bytes no int can be read, and the position afterwards is left
        // unspecified.
        if (bytes.size() >= 4) { EXPECT_EQ(0, ftello(p)); }
        std::fclose(p);
        return b;
    };
    const std::vector<unsigned char> stored = {0x78, 0x56, 0x34, 0x12, 0xAA};
    const std::vector<unsigned char> reversed = {0x12, 0x34, 0x56, 0x78, 0xAA};
    // The stored bytes read directly as 0x12345678, which is in range, so no swap is needed. The
    // reversed bytes read as 0x78563412, which is out of range until swapped.
    EXPECT_FALSE(detect(stored, iMagic, iMagic));
    EXPECT_TRUE(detect(reversed, iMagic, iMagic));
    // When both forms fit, the swapped one wins. A caller therefore needs a range narrow enough to
    // exclude the swapped value, or native files are reported as foreign.
    EXPECT_TRUE(detect(stored, 0, 0x7FFFFFFF));  // both forms lie in the range
    // If neither form fits, the answer is false, so false does not prove that the file has the
    // expected format.
    EXPECT_FALSE(detect(stored, 1, 2));
    EXPECT_FALSE(detect({}, iMagic, iMagic));
    EXPECT_FALSE(detect({0x78, 0x56}, iMagic, iMagic));
    EXPECT_FALSE(WQBinaryFile::DetectByteSwap(nullptr, 0, 1));
}

TEST_F(WQFileTest, IsBinaryFileLooksAtFirstKilobyte)
{
    auto isBinary = [&](const std::vector<unsigned char>& bytes) {
        WriteBytes(Path("t.bin"), bytes);
        FILE* p = std::fopen(Path("t.bin").c_str(), "rb");
        // Moves off the start first, so the check must rewind before it looks, and must leave the
        // stream rewound for the next reader.
        std::fseek(p, 1, SEEK_SET);
        const bool b = WQBinaryFile::IsBinaryFile(p);
        EXPECT_EQ(0, ftello(p));
        std::fclose(p);
        return b;
    };
    // UTF-16 text with a byte order mark counts as binary. Tab, carriage return, line feed and
    // high bytes such as 0x80 are accepted as text, while a single 0x01 is enough for binary. An
    // empty file is text.
    EXPECT_TRUE(isBinary({0xFF, 0xFE, 'a', 0}));
    EXPECT_FALSE(isBinary({'a', '\t', '\r', '\n', 0x80, 0xFE}));
    EXPECT_TRUE(isBinary({'a', 0x01}));
    EXPECT_FALSE(isBinary({}));
    // The zero at index 1024 is the first byte beyond the inspected range and is ignored; at index
    // 1023 it is the last one inspected and decides the result.
    std::vector<unsigned char> late(1024, 'a');
    late.push_back(0);
    EXPECT_FALSE(isBinary(late));
    late[1023] = 0;
    EXPECT_TRUE(isBinary(late));
    EXPECT_FALSE(WQBinaryFile::IsBinaryFile(nullptr));
}

//--------------------------------------------------------------------------------------------------
// Stream positions
//--------------------------------------------------------------------------------------------------

TEST_F(WQFileTest, PositionHelpersOnNullStream)
{
    // The 7 is a marker: a failed query must not overwrite the caller's position.
    std::int64_t iPos = 7;
    EXPECT_EQ(0, WQGetFileLength(nullptr));
    EXPECT_FALSE(WQGetFilePosition(nullptr, &iPos));
    EXPECT_EQ(7, iPos);
    EXPECT_FALSE(WQSetFilePosition(nullptr, 0));
    EXPECT_FALSE(WQSeekFile(nullptr, 1));
    EXPECT_FALSE(WQRewindFile(nullptr));
    EXPECT_FALSE(WQSeekFileEnd(nullptr));
    // A missing output pointer is a programming error and asserts, whereas a null stream only
    // gives false.
    EXPECT_RVK_ASSERT(WQGetFilePosition(nullptr, nullptr), "pPosition");
}

TEST_F(WQFileTest, PositionsAndLengthAreSixtyFourBit)
{
    const std::int64_t iSize = (std::int64_t(5) << 30) + 3;  // beyond 4 GiB, sparse
    {
        std::ofstream create(Path("big.bin"), std::ios::binary);
    }
    // Extends the file without writing its content, so the test stays quick and, where the file
    // system supports sparse files, takes hardly any disk space.
    fs::resize_file(Path("big.bin"), static_cast<std::uintmax_t>(iSize));

    FILE* p = std::fopen(Path("big.bin").c_str(), "rb");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(iSize, WQGetFileLength(p));
    ASSERT_TRUE(WQSeekFileEnd(p));
    std::int64_t iPos = 0;
    ASSERT_TRUE(WQGetFilePosition(p, &iPos));
    EXPECT_EQ(iSize, iPos);
    // The low 32 bits of this offset are all zero. If it were cut to 32 bits, the seek would not
    // move and the next comparison would fail.
    ASSERT_TRUE(WQSeekFile(p, -(std::int64_t(1) << 32)));
    ASSERT_TRUE(WQGetFilePosition(p, &iPos));
    EXPECT_EQ(iSize - (std::int64_t(1) << 32), iPos);
    // This is 2^32 + 1, which would turn into position 1 if cut to 32 bits.
    ASSERT_TRUE(WQSetFilePosition(p, (std::int64_t(4) << 30) + 1));
    ASSERT_TRUE(WQGetFilePosition(p, &iPos));
    EXPECT_EQ((std::int64_t(4) << 30) + 1, iPos);
    ASSERT_TRUE(WQRewindFile(p));
    ASSERT_TRUE(WQGetFilePosition(p, &iPos));
    EXPECT_EQ(0, iPos);
    // At position 0 a step backwards would land before the file, so it is refused.
    EXPECT_FALSE(WQSeekFile(p, -1));
    std::fclose(p);
}

TEST_F(WQFileTest, LengthCountsBufferedWrites)
{
    WQFile f(WQPath("w.bin"), 3 | 16);
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(4, f.Write("abcd", 1, 4));
    // Not flushed yet: seeking to the end must not land before the pending bytes.
    ASSERT_TRUE(f.SeekToEnd());
    // If the end were taken from the size on disk, still 0 at this point, "ef" would overwrite the
    // start and give "efcd".
    EXPECT_EQ(2, f.Write("ef", 1, 2));
    f.Close();
    EXPECT_EQ("abcdef", ReadAll(Path("w.bin")));
}

//--------------------------------------------------------------------------------------------------
// Access tests
//--------------------------------------------------------------------------------------------------

TEST_F(WQFileTest, AccessTests)
{
    WriteBytes(Path("here.txt"), {'x'});
    const rvk::String here = rvk::String::fromUtf8(Path("here.txt").c_str());
    const rvk::String missing = rvk::String::fromUtf8(Path("missing.txt").c_str());
    const rvk::String inMissingFolder = rvk::String::fromUtf8(Path("nodir/missing.txt").c_str());

    for (int iMode : {0, 1, 2, 3}) EXPECT_TRUE(WQCheckFileAccess(here.c_str(), iMode)) << iMode;
    // A mode outside 0 to 3 gives false, even for a file that exists.
    EXPECT_FALSE(WQCheckFileAccess(here.c_str(), 4));
    EXPECT_FALSE(WQCheckFileAccess(missing.c_str(), 3));

    EXPECT_TRUE(WQCanAccessFile(here.c_str(), 3));
    EXPECT_TRUE(WQCanAccessFile(here.c_str(), 2));
    // Mode 1 accepts a missing file as long as its folder exists; the path inside the missing
    // folder fails below. Modes 0 and 3 need the file itself.
    EXPECT_TRUE(WQCanAccessFile(missing.c_str(), 1));
    EXPECT_FALSE(WQCanAccessFile(missing.c_str(), 0));
    EXPECT_FALSE(WQCanAccessFile(missing.c_str(), 3));
    EXPECT_FALSE(WQCanAccessFile(inMissingFolder.c_str(), 1));

    EXPECT_RVK_ASSERT(WQCheckFileAccess(nullptr, 3), "szFileName");
    EXPECT_RVK_ASSERT(WQCanAccessFile(nullptr, 3), "szFileName");
}

//--------------------------------------------------------------------------------------------------
// Path strings (Windows-style input)
//--------------------------------------------------------------------------------------------------

TEST(WQPathTest, FolderFileNameAndExtension)
{
    struct Case
    {
        const char16_t* path;
        const char* folderWith;
        const char* folderWithout;
        const char* nameWith;
        const char* nameWithout;
        const char* extension;
    };
    // Only a backslash ends a folder here, so "a/b/c.txt" is one file name. A bare "\\host" yields
    // no parts at all, quotes are dropped, and the root keeps its backslash even when none is
    // asked for. A dot inside a folder name starts no extension. For ".profile" the whole name is
    // the extension, yet the name without extension keeps it rather than becoming empty.
    const Case cases[] = {
        {uR"(C:\dir\file.txt)", R"(C:\dir\)", R"(C:\dir)", "file.txt", "file", ".txt"},
        {uR"(\\host)", "", "", "", "", ""},
        {uR"(\\host\share\a.b.c)", R"(\\host\share\)", R"(\\host\share)", "a.b.c", "a.b", ".c"},
        {u".profile", "", "", ".profile", ".profile", ".profile"},
        {u"a/b/c.txt", "", "", "a/b/c.txt", "a/b/c", ".txt"},
        {uR"(\file)", R"(\)", R"(\)", "file", "file", ""},
        {uR"("C:\my dir"\f.txt)", R"(C:\my dir\)", R"(C:\my dir)", "f.txt", "f", ".txt"},
        {uR"(C:\d.ir\file)", R"(C:\d.ir\)", R"(C:\d.ir)", "file", "file", ""},
        {u"", "", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        const WQString path(c.path);
        const std::string p = Str(path);
        EXPECT_EQ(c.folderWith, Str(WQGetFolder(path, true))) << p;
        EXPECT_EQ(c.folderWithout, Str(WQGetFolder(path, false))) << p;
        EXPECT_EQ(c.nameWith, Str(WQGetFileName(path, true))) << p;
        EXPECT_EQ(c.nameWithout, Str(WQGetFileName(path, false))) << p;
        EXPECT_EQ(c.extension, Str(WQGetFileExtension(path))) << p;
    }
    // Without a folder the result is an empty string but not a null one, a difference the text
    // comparisons above do not check.
    EXPECT_FALSE(WQGetFolder(WQString(u"x"), true).IsNull());
}

TEST(WQPathTest, SettingReplacingAndRemovingExtensions)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* extension;
        bool replace;
        const char* expected;
    };
    // The leading dot of the extension is optional. An equal extension is matched without regard
    // to case and takes the new spelling, so "model.DAT" becomes "model.dat". A different one is
    // kept and extended unless replace is set, and a blank extension changes nothing.
    const Case cases[] = {
        {u"model", u"dat", false, "model.dat"},
        {u"model.DAT", u".dat", false, "model.dat"},
        {u"model.txt", u"dat", false, "model.txt.dat"},
        {u"model.txt", u".dat", true, "model.dat"},
        {u"model.txt", u"  ", true, "model.txt"},
        {uR"(C:\d.x\model)", u"dat", false, R"(C:\d.x\model.dat)"},
    };
    for (const Case& c : cases)
    {
        WQString s(c.name);
        WQSetFileExtension(&s, WQString(c.extension), c.replace);
        EXPECT_EQ(c.expected, Str(s)) << Str(WQString(c.name));
    }

    WQString s(u"a.txt");
    WQReplaceFileExtension(&s, WQString(u"dat"));
    EXPECT_EQ("a.dat", Str(s));
    s = WQString(u"a");
    // Replacing acts only on a name that already has an extension, so "a" gains none.
    WQReplaceFileExtension(&s, WQString(u"dat"));
    EXPECT_EQ("a", Str(s));

    struct RemoveCase
    {
        const char16_t* name;
        bool removed;
        const char* expected;
    };
    // The result tells whether something was cut. A leading dot is kept, since removing ".profile"
    // would leave no name. Forward slashes count as separators here, so the dot in "d.x/file"
    // belongs to the folder.
    const RemoveCase removeCases[] = {
        {u"a.txt", true, "a"},
        {u".profile", false, ".profile"},
        {uR"(C:\d.x\file)", false, R"(C:\d.x\file)"},
        {u"d.x/file", false, "d.x/file"},
        {u"a/b.c", true, "a/b"},
        {u"", false, ""},
    };
    for (const RemoveCase& c : removeCases)
    {
        WQString r(c.name);
        EXPECT_EQ(c.removed, WQRemoveFileExtension(&r)) << c.expected;
        EXPECT_EQ(c.expected, Str(r));
    }

    EXPECT_RVK_ASSERT(WQSetFileExtension(nullptr, WQString(u"x"), false), "psFileName");
    EXPECT_RVK_ASSERT(WQReplaceFileExtension(nullptr, WQString(u"x")), "psFileName");
    EXPECT_RVK_ASSERT(WQRemoveFileExtension(nullptr), "psFileName");
}

TEST(WQPathTest, RelativeAndAbsolutePaths)
{
    // An absolute path needs a leading backslash, or a letter, a colon and a backslash. "C:" and
    // "C:/x" therefore count as relative, as does "1:\x" with its digit.
    for (const char16_t* p : {u"", u"C:", u"x\\y", u"/x", u"1:\\x", u"C:/x"}) EXPECT_TRUE(WQIsRelativePath(WQString(p))) << Str(WQString(p));
    for (const char16_t* p : {u"C:\\x", u"\\x", u"c:\\", u"\\\\host\\s"}) EXPECT_FALSE(WQIsRelativePath(WQString(p))) << Str(WQString(p));

    struct Case
    {
        const char16_t* path;
        const char16_t* base;
        const char* expected;
    };
    // The base is a file, so its last part is ignored. In the fourth row the shared folder is
    // "c:\A", matched without regard to case; leaving c\d takes two steps up, then b\x.txt
    // follows. Different drives, or a relative path on either side, return the path unchanged.
    const Case relative[] = {
        {uR"(C:\a\b\x.txt)", uR"(C:\a\y.txt)", R"(b\x.txt)"},
        {uR"(C:\a\x.txt)", uR"(C:\a\b\y.txt)", R"(..\x.txt)"},
        {uR"(C:\a\x.txt)", uR"(C:\a\y.txt)", R"(x.txt)"},
        {uR"(c:\A\b\x.txt)", uR"(C:\a\c\d\y.txt)", R"(..\..\b\x.txt)"},
        {uR"(C:\a\x.txt)", uR"(D:\a\y.txt)", R"(C:\a\x.txt)"},
        {uR"(x.txt)", uR"(C:\a\y.txt)", R"(x.txt)"},
        {uR"(C:\a\x.txt)", uR"(y.txt)", R"(C:\a\x.txt)"},
        // Paths that part inside a folder name keep that whole folder.
        {uR"(C:\ab\x.txt)", uR"(C:\ac\y.txt)", R"(..\ab\x.txt)"},
        {uR"(C:\a\x.txt)", uR"(C:\ab\y.txt)", R"(..\a\x.txt)"},
        {uR"(C:\ab\x.txt)", uR"(C:\a\y.txt)", R"(..\ab\x.txt)"},
    };
    for (const Case& c : relative)
    {
        EXPECT_EQ(c.expected, Str(WQGetRelativePath(WQString(c.path), WQString(c.base)))) << Str(WQString(c.path));
    }

    // Each leading ".." removes one folder from the base: from C:\a\b two steps reach C:\, giving
    // C:\x.txt. Forward slashes work too. An absolute path, or a relative base, leaves the input
    // as it is.
    const Case absolute[] = {
        {uR"(..\x.txt)", uR"(C:\a\b\y.txt)", R"(C:\a\x.txt)"},
        {u"../x.txt", uR"(C:\a\b\y.txt)", R"(C:\a\x.txt)"},
        {uR"(..\..\x.txt)", uR"(C:\a\b\y.txt)", R"(C:\x.txt)"},
        {uR"(sub\x.txt)", uR"(C:\a\b\y.txt)", R"(C:\a\b\sub\x.txt)"},
        {uR"(C:\q\x.txt)", uR"(C:\a\b\y.txt)", R"(C:\q\x.txt)"},
        {uR"(..\x.txt)", uR"(b\y.txt)", R"(..\x.txt)"},
    };
    for (const Case& c : absolute)
    {
        EXPECT_EQ(c.expected, Str(WQGetAbsolutePath(WQString(c.path), WQString(c.base)))) << Str(WQString(c.path));
    }
}

TEST(WQPathTest, CompactPath)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* ref;
        int max;
        const char* expected;
    };
    // The limit counts characters and is inclusive: the first result is exactly 25 long, so a
    // limit of 24 also drops dir3. The drive and first folder, or the host and share, form the
    // kept head. A path below the reference folder is shortened to its relative form. The file
    // name is never cut, so "longname.txt" exceeds its limit of 8.
    const Case cases[] = {
        {uR"(C:\dir1\dir2\dir3\file.txt)", u"", 25, R"(C:\dir1\...\dir3\file.txt)"},
        {uR"(C:\dir1\dir2\dir3\file.txt)", u"", 24, R"(C:\dir1\...\file.txt)"},
        {uR"(C:\dir1\dir2\dir3\file.txt)", u"", 30, R"(C:\dir1\dir2\dir3\file.txt)"},
        {uR"(C:\dir\f.txt)", uR"(C:\dir\)", 5, "f.txt"},
        {uR"(C:\dir\f.txt)", uR"(C:\dir)", 5, "f.txt"},
        {uR"(C:\dir\longname.txt)", u"", 8, "longname.txt"},
        {uR"(C:\file.txt)", u"", 10, "file.txt"},
        {uR"(C:\a\\b\file.txt)", u"", 12, "file.txt"},  // adjacent backslashes after the head
        // The shortest form may be longer than the path.
        {uR"(C:\dir1\file.txt)", u"", 10, R"(C:\dir1\...\file.txt)"},
        {uR"(\\srv\share\d1\d2\f.txt)", u"", 22, R"(\\srv\share\...\f.txt)"},
        {u"  ", u"", 10, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, Str(WQGetCompactPath(WQString(c.path), WQString(c.ref), c.max)))
            << Str(WQString(c.path)) << " / " << c.max;
    }
}

TEST(WQPathTest, JoinQuoteAndCompare)
{
    EXPECT_EQ(R"(C:\d\f)", Str(WQJoinPath(WQString(uR"(C:\d)"), WQString(u"f"))));
    EXPECT_EQ(R"(C:\d\f)", Str(WQJoinPath(WQString(uR"(C:\d\)"), WQString(u"f"))));
    // An empty folder adds no separator; "\f" would be an absolute path.
    EXPECT_EQ("f", Str(WQJoinPath(WQString(u""), WQString(u"f"))));
    EXPECT_EQ(R"(a\b\c)", Str(WQToBackslashes(WQString(u"a/b\\c"))));
    // The comparison ignores case, slash direction and surrounding blanks, but a trailing
    // backslash still makes two paths differ.
    EXPECT_TRUE(WQIsSamePath(WQString(u" C:/Dir/F.txt "), WQString(uR"(c:\dir\f.TXT)")));
    EXPECT_FALSE(WQIsSamePath(WQString(uR"(C:\a)"), WQString(uR"(C:\a\)")));
    // Outer blanks and existing quotes are removed before quoting, so a quoted path does not end
    // up with two pairs.
    EXPECT_EQ(R"("C:\my dir")", Str(WQQuotePath(WQString(uR"(  "C:\my dir"  )"))));
    EXPECT_EQ("\\", Str(WQGetPathSeparator()));
}
