/*
 * Tests how arrays of ints, floats, bytes, vectors and tensors are stored as archive entries, in
 * binary (.dat) or text (.txt) form, and how XML File elements describe them. The fixture creates
 * a new archive for each test, and the entries objects work in its folder Database001. Stored
 * bytes are checked with the unzip command, for which the archive is closed and then reopened,
 * while reading back goes through the entries object itself. Text from other writers is planted
 * raw, and refusals are checked by the return value and mostly by the console message too.
 */
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "DecimalCommaLocale.h"
#include "WQOArray.h"
#include "WQOByteArray.h"
#include "WQOFloatArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDataArray.h"
#include "rvkLog.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

namespace {

WQString W(const std::string& s)
{
    return WQString(s.c_str());
}

std::string S(const WQString& s)
{
    const rvk::String r = s.ToRvkString();
    return r.isEmpty() ? std::string() : std::string(r.toUtf8().ptr());
}

WQIntArray Ints(const std::vector<int>& values)
{
    WQIntArray a;
    for (int v : values) a.Append(v);
    return a;
}

WQFloatArray Floats(const std::vector<float>& values)
{
    WQFloatArray a;
    for (float v : values) a.Append(v);
    return a;
}

// A database folder "Database001" of a newly created archive.
class WQFxDataArrayTest : public ZipTest
{
protected:
    void SetUp() override
    {
        ZipTest::SetUp();
        m_sPath = Path("data.wqfx");
        ASSERT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_CREATE));
    }

    void TearDown() override
    {
        // The archive is closed before the base class tears down, the reverse of the order in
        // SetUp.
        m_access.Close();
        ZipTest::TearDown();
    }

    WQFxDataArrayEntries Entries(bool bAscii)
    {
        // The entries object gets the address of the fixture's archive. Stored and Hex close and
        // reopen that same object, so a test can go on using its entries object afterwards.
        return WQFxDataArrayEntries(&m_access, W("Database001"), bAscii,
                                    rvk::LogManager::instance()->logger("tov.rvk.unstruct.wqfx"));
    }

    // The bytes of an entry as an outside tool extracts them.
    std::string Stored(const std::string& sName)
    {
        // The archive is closed first so that unzip sees the finished file. It is reopened for
        // reading and writing, not created again, because tests go on to read the entries they
        // wrote before.
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sName));
        EXPECT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    std::string Hex(const std::string& sName)
    {
        EXPECT_TRUE(m_access.Close());
        // od prints each byte as two hex digits, and -An leaves out the offset column.
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sName) + " | od -An -tx1");
        EXPECT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_READ_WRITE));
        std::string sHex;
        // Dropping newlines, leading blanks and doubled blanks makes the result independent of how
        // od breaks and pads its lines: " 00 ff" and a newline become "00 ff". Each further line
        // starts with a blank, so bytes stay separated across a line break.
        for (char c : r.sOutput)
            if (c != '\n' && !(c == ' ' && (sHex.empty() || sHex.back() == ' '))) sHex += c;
        while (!sHex.empty() && sHex.back() == ' ') sHex.pop_back();
        return sHex;
    }

    void PutRaw(const std::string& sName, const std::string& sBytes)
    {
        // The name must carry its extension, since a raw write bypasses the entries object that
        // would add one. Archive calls here take backslashes, while the unzip calls use forward
        // slashes. A failing ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(m_access.WriteDataRaw(W("Database001\\" + sName), sBytes.data(),
                                          static_cast<unsigned int>(sBytes.size()), true));
    }

    // Single quotes keep a path with blanks together as one shell argument. The name itself must
    // not contain a single quote.
    static std::string Quote(const std::string& s) { return "'" + s + "'"; }

    std::string m_sPath;
    WQFxAccess m_access;
};

TEST_F(WQFxDataArrayTest, EntryNamesFollowTheDataMode)
{
    EXPECT_EQ("Nodes\\Nodes0001.dat", S(Entries(false).GetDataFileName(W("Nodes\\Nodes0001"))));
    EXPECT_EQ("Nodes\\Nodes0001.txt", S(Entries(true).GetDataFileName(W("Nodes\\Nodes0001"))));

    // Only the extension at the very end decides, in upper or lower case: "a.TxT" is text, while
    // "a.text" and a ".txt" in a folder name are not.
    struct { const char* szName; bool bAscii; } cases[] = {
        {"Nodes\\Nodes0001.txt", true}, {"Nodes\\Nodes0001.TXT", true}, {"a.TxT", true},
        {"Nodes\\Nodes0001.dat", false}, {"a.text", false}, {"Nodes\\Nodes0001", false},
        {"Folder.txt\\Nodes0001", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bAscii, WQFxDataArrayEntries::IsAsciiDataFileName(W(c.szName))) << c.szName;
}

TEST_F(WQFxDataArrayTest, BinaryEntriesAreLittleEndianAndReadBack)
{
    WQFxDataArrayEntries entries = Entries(false);
    // Entries are written under a name without extension and read under the full name: "i" becomes
    // "i.dat". The byte order shows in the values: -2 is fffffffe and is stored as fe ff ff ff,
    // and 1.0f is 3f800000 and is stored as 00 00 80 3f.
    ASSERT_TRUE(entries.WriteDataInt(W("i"), Ints({1, -2}), 1));
    ASSERT_TRUE(entries.WriteDataFloat(W("f"), Floats({1.0f})));
    WQUbyteArray aub;
    aub.Append(0);
    aub.Append(255);
    ASSERT_TRUE(entries.WriteData(W("b"), aub));
    EXPECT_EQ("01 00 00 00 fe ff ff ff", Hex("Database001/i.dat"));
    EXPECT_EQ("00 00 80 3f", Hex("Database001/f.dat"));
    EXPECT_EQ("00 ff", Hex("Database001/b.dat"));

    WQIntArray ai;
    ASSERT_TRUE(entries.ReadDataInt(W("i.dat"), &ai, 2));
    EXPECT_EQ(-2, ai[1]);
    WQUbyteArray aubRead;
    ASSERT_TRUE(entries.ReadData(W("b.dat"), &aubRead, 2));
    EXPECT_EQ(255, aubRead[1]);

    // The count per tensor rounds down: nine floats make one tensor.
    ASSERT_TRUE(entries.WriteDataFloat(W("t9"), Floats({1, 2, 3, 4, 5, 6, 7, 8, 9})));
    WQFloatArray af;
    EXPECT_TRUE(entries.ReadDataTensor(W("t9.dat"), &af, 1));

    ConsoleCapture console;
    EXPECT_FALSE(entries.ReadDataInt(W("i.dat"), &ai, 3));
    EXPECT_NE(std::string::npos,
              console.text().find("Number of specified items (3) does not match number of items (2) in "
                                  "'Database001\\i.dat'"));
    EXPECT_FALSE(entries.ReadDataTensor(W("t9.dat"), &af, 2));
    EXPECT_NE(std::string::npos, console.text().find("Number of specified tensors (2) does not match number of "
                                                     "tensors (1) in 'Database001\\t9.dat'"));
}

TEST_F(WQFxDataArrayTest, EmptyArraysReadBackInBothModes)
{
    for (bool bAscii : {false, true})
    {
        WQFxDataArrayEntries entries = Entries(bAscii);
        ASSERT_TRUE(entries.WriteDataInt(W("e"), WQIntArray(), 1));
        ASSERT_TRUE(entries.WriteDataVector(W("v"), WQVectorFloatArray()));
        const std::string sExt = bAscii ? ".txt" : ".dat";
        // The array starts with one value in it, so a read that succeeds without emptying it would
        // be noticed.
        WQIntArray ai = Ints({9});
        EXPECT_TRUE(entries.ReadDataInt(W("e" + sExt), &ai, 0)) << sExt;
        EXPECT_EQ(0, ai.GetNumItems());
        WQVectorFloatArray av;
        EXPECT_TRUE(entries.ReadDataVector(W("v" + sExt), &av, 0)) << sExt;
    }
    // An empty array in text form is an entry of zero bytes, without even a newline.
    EXPECT_EQ("", Stored("Database001/e.txt"));

    ConsoleCapture console;
    WQIntArray ai;
    // Asking for one item from an empty text entry gives a read error, not the message about
    // differing item counts.
    EXPECT_FALSE(Entries(true).ReadDataInt(W("e.txt"), &ai, 1));
    EXPECT_NE(std::string::npos, console.text().find("Could not read ASCII int data"));
}

TEST_F(WQFxDataArrayTest, AsciiIntsAreGroupedAndReadBack)
{
    WQFxDataArrayEntries entries = Entries(true);
    const WQIntArray aiSeven = Ints({1, 2, 3, 4, 5, 6, 7});
    // With three values per line, each value but the last of a line is followed by a blank, and a
    // full line also ends in one before its newline. The very last value has none, so seven values
    // end in "7" and a newline.
    ASSERT_TRUE(entries.WriteDataInt(W("g3"), aiSeven, 3));
    ASSERT_TRUE(entries.WriteDataInt(W("g1"), aiSeven, 1));
    // Twenty ten-digit values make a line of 220 characters: it must read back.
    WQIntArray aiWide;
    // The values run down to -1000000039, which still fits a 32-bit int, so each one is a sign and
    // ten digits.
    for (int i = 0; i < 40; i++) aiWide.Append(-1000000000 - i);
    ASSERT_TRUE(entries.WriteDataInt(W("g20"), aiWide, 20));
    EXPECT_EQ("1 2 3 \n4 5 6 \n7\n", Stored("Database001/g3.txt"));
    EXPECT_EQ("1\n2\n3\n4\n5\n6\n7\n", Stored("Database001/g1.txt"));

    for (const char* szName : {"g3.txt", "g1.txt"})
    {
        WQIntArray ai;
        ASSERT_TRUE(entries.ReadDataInt(W(szName), &ai, 7)) << szName;
        EXPECT_TRUE(ai == aiSeven) << szName;
    }
    WQIntArray ai;
    ASSERT_TRUE(entries.ReadDataInt(W("g20.txt"), &ai, 40));
    EXPECT_TRUE(ai == aiWide);

    // Between 1 and 20 values per line are allowed. Both neighbours of that range, 0 and 21, trip
    // the assertion, as does a null target array on reading.
    EXPECT_RVK_ASSERT(entries.WriteDataInt(W("x"), aiSeven, 0), "uiNumItemsPerLine > 0 && uiNumItemsPerLine <= 20");
    EXPECT_RVK_ASSERT(entries.WriteDataInt(W("x"), aiSeven, 21), "uiNumItemsPerLine > 0 && uiNumItemsPerLine <= 20");
    EXPECT_RVK_ASSERT(entries.ReadDataInt(W("g1.txt"), nullptr, 7), "paiData");
}

TEST_F(WQFxDataArrayTest, AsciiIntLinesFromOtherWriters)
{
    WQFxDataArrayEntries entries = Entries(true);
    std::string s25;
    // One line with 25 numbers. The reader takes at most 20 from a line, so asking for 20 succeeds
    // and ai[19] is 20.
    for (int i = 1; i <= 25; i++) s25 += std::to_string(i) + " ";
    // Reading stops at the first comma, so this line counts as the single value 1.
    PutRaw("comma.txt", "1,2,3\n");
    PutRaw("wide.txt", s25 + "\n");
    // The last line needs no newline to be counted.
    PutRaw("nolf.txt", "4\n5");
    PutRaw("bad.txt", "1\nabc\n");
    PutRaw("blank.txt", "1\n\n2\n");
    PutRaw("four.txt", "1\n2\n3\n4\n");

    WQIntArray ai;
    ASSERT_TRUE(entries.ReadDataInt(W("comma.txt"), &ai, 1));
    EXPECT_EQ(1, ai[0]);
    ASSERT_TRUE(entries.ReadDataInt(W("wide.txt"), &ai, 20));
    EXPECT_EQ(20, ai[19]);
    ASSERT_TRUE(entries.ReadDataInt(W("nolf.txt"), &ai, 2));
    EXPECT_EQ(5, ai[1]);

    ConsoleCapture console;
    EXPECT_FALSE(entries.ReadDataInt(W("bad.txt"), &ai, 2));
    EXPECT_NE(std::string::npos,
              console.text().find("Could not read integer values 'abc' from file 'Database001\\bad.txt'"));
    // A blank line is not skipped. It fails as a line without integers, which is why the message
    // quotes an empty text.
    EXPECT_FALSE(entries.ReadDataInt(W("blank.txt"), &ai, 3));
    EXPECT_NE(std::string::npos, console.text().find("Could not read integer values '' from file"));

    // Descriptor counts are outside input: too few, missing (-1) or absurd counts fail cleanly.
    for (int iNumItems : {3, 0, -1, 2000000000})
    {
        // Clearing keeps the messages of earlier rounds out of the search. Whatever count is asked
        // for, even -1, the message names the 4 items found in the entry.
        console.clear();
        EXPECT_FALSE(entries.ReadDataInt(W("four.txt"), &ai, iNumItems)) << iNumItems;
        EXPECT_NE(std::string::npos, console.text().find("Number of specified items (" + std::to_string(iNumItems) +
                                                         ") does not match number of items (4) in "
                                                         "'Database001\\four.txt'"))
            << console.text();
    }
}

// Each float of a text line reads back as written; a NaN keeps its sign.
TEST_F(WQFxDataArrayTest, AsciiFloatsReadBackBitForBit)
{
    WQFxDataArrayEntries entries = Entries(true);
    // Values that a shorter format would damage: 1.0000001f is the next float above 1, 1e-45f is
    // the smallest denormal, and -0.0f differs from zero only in its sign. -FLT_MAX is written as
    // a number; only the positive FLT_MAX stands for an undefined value.
    const float af[] = {1.0000001f, 0.33333334f, FLT_MIN, 1e-45f, -0.0f, -FLT_MAX, -std::nanf("")};
    const size_t n = sizeof af / sizeof af[0];
    ASSERT_TRUE(entries.WriteDataFloat(W("f"), Floats(std::vector<float>(af, af + n))));
    EXPECT_EQ("1.0000001\n0.33333334\n1.1754944e-38\n1.4013e-45\n-0\n-3.4028235e+38\n-nan\n",
              Stored("Database001/f.txt"));
    WQFloatArray read;
    ASSERT_TRUE(entries.ReadDataFloat(W("f.txt"), &read, static_cast<int>(n)));
    // The bytes are compared because == would take -0.0f and 0.0f as equal. The loop stops before
    // the last value, the NaN, which equals nothing and is checked below by isnan and signbit.
    for (size_t i = 0; i + 1 < n; ++i)
        EXPECT_EQ(0, std::memcmp(&af[i], &read[static_cast<int>(i)], sizeof(float))) << i;
    EXPECT_TRUE(std::isnan(read[static_cast<int>(n - 1)]));
    EXPECT_TRUE(std::signbit(read[static_cast<int>(n - 1)]));
}

TEST_F(WQFxDataArrayTest, AsciiFloatsWithUndefinedValues)
{
    WQFxDataArrayEntries entries = Entries(true);
    // The second value is FLT_MAX, the mark of an undefined float. It is stored as the word UNDEF
    // and comes back as FLT_MAX.
    ASSERT_TRUE(entries.WriteDataFloat(W("f"), Floats({0.5f, 3.4028235e38f, 0.0000001f, 1234567.0f})));
    EXPECT_EQ("0.5\nUNDEF\n1e-07\n1234567\n", Stored("Database001/f.txt"));

    WQFloatArray af;
    ASSERT_TRUE(entries.ReadDataFloat(W("f.txt"), &af, 4));
    EXPECT_EQ(0.5f, af[0]);
    EXPECT_EQ(FLT_MAX, af[1]);
    EXPECT_FLOAT_EQ(1e-7f, af[2]);

    ConsoleCapture console;
    // Asking for fewer items than the entry holds is refused as well; the reader does not simply
    // stop after three.
    EXPECT_FALSE(entries.ReadDataFloat(W("f.txt"), &af, 3));
    EXPECT_NE(std::string::npos, console.text().find("Number of specified items (3) does not match number of items "
                                                     "(4) in 'Database001\\f.txt'"));
    PutRaw("badf.txt", "1.5\nx1234567890123456789\n");
    EXPECT_FALSE(entries.ReadDataFloat(W("badf.txt"), &af, 2));
    // The message quotes only the start of the failing line, here 15 characters, so a damaged
    // entry cannot flood the console.
    EXPECT_NE(std::string::npos, console.text().find("Could not read one float value in file 'Database001\\badf.txt' "
                                                     "(text: x12345678901234 ...)"));
}

TEST_F(WQFxDataArrayTest, AsciiVectorsAndTensors)
{
    WQFxDataArrayEntries entries = Entries(true);
    WQVectorFloatArray av;
    av.Append(WQVectorFloat(1.0f, -2.5f, 0.5f));
    // One large component makes the whole vector undefined: y is 3e38, which is below FLT_MAX
    // (about 3.4e38) and still turns the line into UNDEF. The zeros in x and z are lost.
    av.Append(WQVectorFloat(0.0f, 3e38f, 0.0f));
    ASSERT_TRUE(entries.WriteDataVector(W("v"), av));
    // Six values make one tensor. The second tensor has FLT_MAX in its third place, so its whole
    // line becomes UNDEF and the other five values are not kept.
    ASSERT_TRUE(entries.WriteDataTensor(W("t"), Floats({1, 2, 3, 4, 5, 6, 1, 2, FLT_MAX, 4, 5, 6})));
    EXPECT_EQ("1 -2.5 0.5\nUNDEF\n", Stored("Database001/v.txt"));
    EXPECT_EQ("1 2 3 4 5 6\nUNDEF\n", Stored("Database001/t.txt"));

    WQVectorFloatArray avRead;
    ASSERT_TRUE(entries.ReadDataVector(W("v.txt"), &avRead, 2));
    EXPECT_EQ(-2.5f, avRead[0].y);
    // An undefined vector reads back as infinity in all three components, unlike floats and
    // tensors, whose undefined values read back as FLT_MAX.
    EXPECT_TRUE(std::isinf(avRead[1].x) && std::isinf(avRead[1].y) && std::isinf(avRead[1].z));
    EXPECT_TRUE(avRead[1].IsUndefined());

    WQFloatArray af;
    ASSERT_TRUE(entries.ReadDataTensor(W("t.txt"), &af, 2));
    ASSERT_EQ(12, af.GetNumItems());
    for (int i = 6; i < 12; i++) EXPECT_EQ(FLT_MAX, af[i]);

    ConsoleCapture console;
    // Five values are one short of a tensor. The line is refused instead of being filled up, and
    // the quoted text includes its newline.
    PutRaw("t5.txt", "1 2 3 4 5\n");
    EXPECT_FALSE(entries.ReadDataTensor(W("t5.txt"), &af, 1));
    EXPECT_NE(std::string::npos, console.text().find("Could not read six float values in file 'Database001\\t5.txt' "
                                                     "(text: 1 2 3 4 5\n ...)"));
    PutRaw("v2.txt", "1 2\n");
    EXPECT_FALSE(entries.ReadDataVector(W("v2.txt"), &avRead, 1));
    EXPECT_NE(std::string::npos, console.text().find("Could not read three float values in file"));
    // The number of floats must be a multiple of six. Three floats trip the assertion instead of
    // leaving a partial tensor in the archive.
    EXPECT_RVK_ASSERT(entries.WriteDataTensor(W("x"), Floats({1, 2, 3})), "afData.GetNumItems() % 6 == 0");
}

TEST_F(WQFxDataArrayTest, AsciiBytesOutOfRange)
{
    WQFxDataArrayEntries entries = Entries(true);
    WQUbyteArray aub;
    aub.Append(0);
    aub.Append(200);
    ASSERT_TRUE(entries.WriteData(W("b"), aub));
    EXPECT_EQ("0\n200\n", Stored("Database001/b.txt"));
    WQUbyteArray aubRead;
    ASSERT_TRUE(entries.ReadData(W("b.txt"), &aubRead, 2));
    EXPECT_EQ(200, aubRead[1]);

    ConsoleCapture console;
    // The index in the message counts from zero, so 256 in the third line is reported as index 2.
    // A value above 255 is refused, not wrapped to 0.
    PutRaw("b256.txt", "1\n2\n256\n");
    EXPECT_FALSE(entries.ReadData(W("b256.txt"), &aubRead, 3));
    EXPECT_NE(std::string::npos, console.text().find("Found value 256 (index 2) outside unsigned byte range."));
    PutRaw("bx.txt", "x2345\n");
    EXPECT_FALSE(entries.ReadData(W("bx.txt"), &aubRead, 1));
    EXPECT_NE(std::string::npos,
              console.text().find("Could not read one unsigned byte value in file 'Database001\\bx.txt' (text: x234 ...)"));
}

// An entry far larger than its descriptor's count is refused from its declared size, before it is
// inflated: a small file cannot demand memory it does not hold.
TEST_F(WQFxDataArrayTest, EntriesLargerThanTheirCountAreRefusedBeforeReading)
{
    // 24 << 20 is 25165824 bytes. That is 2097152 vectors of 12 bytes, 6291456 ints of 4 bytes or
    // 1048576 tensors of 24 bytes, the counts expected in the messages below. Zeros compress well,
    // so the archive stays small.
    const std::string sZeros(24 << 20, '\0');
    PutRaw("big.dat", sZeros);
    // 1048576 blanks, a digit and a newline make the 1048578 bytes named in the messages. The text
    // holds one number, so its length alone must lead to the refusal.
    PutRaw("big.txt", std::string(1 << 20, ' ') + "1\n");
    // The object is in binary mode and still reads the .txt entries below as text: on reading, the
    // extension of the entry decides, not the mode.
    WQFxDataArrayEntries entries = Entries(false);
    const struct
    {
        const char* szEntry;
        // Each case wraps its read in a function because the array types differ. The lambdas hold
        // entries by reference, so it has to outlive the table.
        std::function<bool()> read;
        const char* szMessage;
    } aCases[] = {
        {"vectors", [&] { WQVectorFloatArray av; return entries.ReadDataVector(W("big.dat"), &av, 27); },
         "Number of specified items (27) does not match number of items (2097152) in 'Database001\\big.dat'"},
        {"ints", [&] { WQIntArray ai; return entries.ReadDataInt(W("big.dat"), &ai, 27); },
         "Number of specified items (27) does not match number of items (6291456) in 'Database001\\big.dat'"},
        {"tensors", [&] { WQFloatArray af; return entries.ReadDataTensor(W("big.dat"), &af, 27); },
         "Number of specified tensors (27) does not match number of tensors (1048576) in 'Database001\\big.dat'"},
        {"text", [&] { WQFloatArray af; return entries.ReadDataFloat(W("big.txt"), &af, 27); },
         "Entry 'Database001\\big.txt' holds 1048578 bytes, more text than 27 items can take"},
        {"bytes", [&] { WQUbyteArray aub; return entries.ReadData(W("big.txt"), &aub, 2); },
         "Entry 'Database001\\big.txt' holds 1048578 bytes, more text than 2 items can take"},
    };
    for (const auto& c : aCases)
    {
        ConsoleCapture console;
        // The wanted message proves that the size check refused the entry; a false result alone
        // could come from another read error.
        EXPECT_FALSE(c.read()) << c.szEntry;
        EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << console.text();
    }

    // Text with room to spare per item still reads.
    PutRaw("spaced.txt", "  0.5  \n  1.5\r\n");
    WQFloatArray af;
    EXPECT_TRUE(entries.ReadDataFloat(W("spaced.txt"), &af, 2));
}

// A host application's decimal-comma locale must not reach the stored numbers.
TEST_F(WQFxDataArrayTest, NumbersIgnoreTheHostLocale)
{
    // The results are kept outside the block and judged after the locale object is gone, so
    // gtest's checks and the unzip call do not run under it. A number formatted with that locale
    // would be stored as "0,5".
    bool bWritten = false, bRead = false;
    WQFloatArray af;
    {
        DecimalCommaLocale locale;
        ASSERT_DECIMAL_COMMA_LOCALE(locale);
        WQFxDataArrayEntries entries = Entries(true);
        bWritten = entries.WriteDataFloat(W("f"), Floats({0.5f}));
        bRead = entries.ReadDataFloat(W("f.txt"), &af, 1);
    }
    ASSERT_TRUE(bWritten && bRead);
    EXPECT_EQ(0.5f, af[0]);
    EXPECT_EQ("0.5\n", Stored("Database001/f.txt"));
}

TEST_F(WQFxDataArrayTest, FileElements)
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = doc->createRootElement("Nodes", 1, rvk::XML_DEFAULT_NAMESPACE);
    WQFxDataArrayEntries entries = Entries(false);
    // A null parent is an ordinary failure here, while GetFileElement treats a null root as a
    // broken precondition and asserts.
    EXPECT_FALSE(entries.AddFileElement(nullptr, W("a"), 1, W("")));
    // Names are passed without extension. The entries object adds the one of its mode to both the
    // file name and the IDs name, here ".dat".
    ASSERT_TRUE(entries.AddFileElement(pRoot, W("Nodes\\Nodes0001"), 3, W("Nodes\\Nodes0001-IDs")));
    ASSERT_TRUE(entries.AddFileElement(pRoot, W("Extra"), W("Nodes\\Nodes0001-x"), 5));
    rvk::XmlElement* pBlank = pRoot->addChildElement("Blank", rvk::String());
    // An IDs name made only of blanks counts as none, so this File element gets just the two
    // attributes Filename and NumItems.
    ASSERT_TRUE(entries.AddFileElement(pBlank, W("b"), 2, W("  ")));

    const rvk::XmlElement* pFile = pRoot->firstChildElement("File");
    ASSERT_NE(nullptr, pFile);
    std::vector<rvk::String> names, values;
    pFile->getAttributes(names, values);
    ASSERT_EQ(3u, names.size());
    EXPECT_TRUE(names[0] == rvk::String("Filename") && names[1] == rvk::String("NumItems") &&
                names[2] == rvk::String("IDs"));
    EXPECT_TRUE(values[2] == rvk::String("Nodes\\Nodes0001-IDs.dat"));
    // Both lists are emptied so that the count of 2 below belongs to this element alone.
    names.clear();
    values.clear();
    pBlank->firstChildElement("File")->getAttributes(names, values);
    EXPECT_EQ(2u, names.size());

    WQString sFilename, sIDs;
    int iNumItems = 0;
    // Without a name, the lookup finds the first record under the root, with 3 items. The record
    // added under "Extra" is reached only through the overload that takes that name.
    ASSERT_TRUE(WQFxDataArrayEntries::GetFileElement(pRoot, &sFilename, &iNumItems, &sIDs));
    EXPECT_EQ("Nodes\\Nodes0001.dat", S(sFilename));
    EXPECT_EQ(3, iNumItems);
    EXPECT_EQ("Nodes\\Nodes0001-IDs.dat", S(sIDs));
    ASSERT_TRUE(WQFxDataArrayEntries::GetFileElement(pRoot, W("Extra"), &sFilename, &iNumItems));
    EXPECT_EQ("Nodes\\Nodes0001-x.dat", S(sFilename));
    EXPECT_EQ(5, iNumItems);

    rvk::XmlElement* pNoCount = pRoot->addChildElement("NoCount", rvk::String());
    pNoCount->addChildElement("File", rvk::String())->setAttributeString("Filename", "a.dat");
    // A missing NumItems is no failure: the call succeeds and hands back -1, and a later read with
    // that count is then refused.
    EXPECT_TRUE(WQFxDataArrayEntries::GetFileElement(pNoCount, &sFilename, &iNumItems, nullptr));
    EXPECT_EQ(-1, iNumItems);
    rvk::XmlElement* pNoName = pRoot->addChildElement("NoName", rvk::String());
    pNoName->addChildElement("File", rvk::String())->setAttributeInt("NumItems", 2);
    // The file name is the one required attribute. The pointers for the count and the IDs may be
    // null, but a null file name pointer trips the assertion below.
    EXPECT_FALSE(WQFxDataArrayEntries::GetFileElement(pNoName, &sFilename, nullptr, nullptr));
    EXPECT_FALSE(WQFxDataArrayEntries::GetFileElement(pNoName, W("Missing"), &sFilename, nullptr));
    EXPECT_RVK_ASSERT(WQFxDataArrayEntries::GetFileElement(pRoot, nullptr, nullptr, nullptr), "psFilename");
    EXPECT_RVK_ASSERT(WQFxDataArrayEntries::GetFileElement(nullptr, &sFilename, nullptr, nullptr), "pRoot");
}

}  // namespace
