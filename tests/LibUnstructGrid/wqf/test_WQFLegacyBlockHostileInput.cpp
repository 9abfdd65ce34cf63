// Hostile file headers and transformation-step, cross-section, direction, state-info, set,
// element-property and face-set blocks: each ends in false with a logged message, never in an
// exception, a crash or an allocation that the file's bytes do not justify.
#include <functional>

#include "WQFBlockRoundTrip.h"

namespace {

using wqftest::BinaryWriter;

using WQFLegacyBlockHostileInputTest = wqftest::WQFBlockTest;
using wqftest::HostileBinaryCase;

// Where the sizes around the wrong value still add up, the logged message shows which check
// rejected the file. That is why the message is tested as well as the false result.
TEST_F(WQFLegacyBlockHostileInputTest, BinaryBlocks)
{
    // These texts are shared by cases from different block types, so rewording the message in a
    // single reader breaks its cases here.
    const char* szTooSmall = "The data section is smaller than the items its header announces.";
    const char* szNegative = "Negative count in header";
    const char* szHeader = "has an error in the header";
    const HostileBinaryCase cases[] = {
        {"transformation: huge step count", false,
         [](BinaryWriter& w) { w.Int(1027).Int(1).Int(100).Int(4).C80("").Int(2000000000).Int(-1).Int(1).Int(0).Int(-999); },
         "smaller than the steps its header announces"},
        {"transformation: huge ID count in a step", false,
         [](BinaryWriter& w) {
             // The announced 100 data bytes are really there: one integer, an 80-byte text, a
             // float and three integers. Only the ID count in the next line is false.
             w.Int(1027).Int(1).Int(100).Int(100).C80("").Int(1).Int(-1).Int(1);
             // A billion IDs of four bytes need 4,000,000,000 bytes, which wraps to a negative
             // number in a 32-bit int, so a size check must not do this multiplication in int.
             w.Int(1).C80("").Float(0).Int(1000000000).Int(1).Int(5).Int(-999);
         },
         "Illegal result block count in step 1"},
        {"cross sections: huge count", false,
         [](BinaryWriter& w) { w.Int(1028).Int(1).Int(12).Int(4).Int(1000000).Int(0).Int(-999); }, szTooSmall},
        {"cross sections: negative count", false,
         [](BinaryWriter& w) { w.Int(1028).Int(1).Int(12).Int(0).Int(-3).Int(-999); }, szNegative},
        {"cross sections: huge parameter count", false,
         [](BinaryWriter& w) { w.Int(1028).Int(1).Int(12).Int(20).Int(1).Int(20).Int(1).Int(1000000000).Int(0).Int(0).Int(-999); },
         szTooSmall},
        {"cross sections: four eccentricities", false,
         [](BinaryWriter& w) { w.Int(1028).Int(1).Int(12).Int(20).Int(1).Int(20).Int(1).Int(0).Int(4).Int(0).Int(-999); },
         "Illegal number of eccentricities: 4"},
        {"cross sections: offset flag 2", false,
         [](BinaryWriter& w) { w.Int(1028).Int(1).Int(12).Int(20).Int(1).Int(20).Int(1).Int(0).Int(0).Int(2).Int(-999); },
         "Illegal offset flag: 2"},
        {"cross sections: record of 16 bytes", false,
         [](BinaryWriter& w) { w.Int(1028).Int(1).Int(12).Int(16).Int(1).Int(16).Int(1).Int(0).Int(0).Int(-999); },
         "Illegal header size found."},
        {"cross sections: eccentricities cut short", false,
         [](BinaryWriter& w) {
             // The 32 data bytes are five integers and three floats. The record claims one
             // eccentricity, for which three floats are too few, so the failure comes while the
             // record is read and not from the section size.
             w.Int(1028).Int(1).Int(12).Int(32).Int(1).Int(20).Int(1).Int(0).Int(1).Int(0).Float(1).Float(2).Float(3);
             w.Int(-999);
         },
         "Error reading cross section data."},
        {"directions: huge count", false,
         [](BinaryWriter& w) { w.Int(1029).Int(1).Int(12).Int(12).Int(2000000000).Float(1).Float(2).Float(3).Int(-999); },
         szTooSmall},
        {"directions: negative count", false,
         [](BinaryWriter& w) { w.Int(1029).Int(1).Int(12).Int(0).Int(-1).Int(-999); }, szNegative},
        {"directions: header size 11", false,
         [](BinaryWriter& w) { w.Int(1029).Int(1).Int(11).Int(0).Int(0).Int(-999); }, "Illegal header size found."},
        {"directions: compressed section announcing 2 GB", true,
         [](BinaryWriter& w) { w.Int(1029).Int(1).Int(12).Int(12).Int(1).Int(2000000000).Bytes("BZh91AY&", 8).Int(-999); },
         "The compressed data section decompresses to 2000000000 bytes"},
        {"state info: huge count", false,
         [](BinaryWriter& w) { w.Int(1031).Int(1).Int(12).Int(4).Int(1000000).Int(0).Int(-999); }, szTooSmall},
        {"state info: record of 99 bytes", false,
         [](BinaryWriter& w) {
             // The section's 112 bytes are right: the record size and 108 bytes of fields. The
             // stated size of 99 would end the record inside its own fields.
             w.Int(1031).Int(1).Int(12).Int(112).Int(1).Int(99).Int(0).Int(1).Int(1).C80("").Float(0);
             w.Int(0).Int(0).Int(0).Int(-999);
         },
         "Illegal header size found."},
        {"state info: record of 2000 bytes", false,
         [](BinaryWriter& w) {
             // The opposite error to the case before: a record of 2000 bytes in a section of 112.
             w.Int(1031).Int(1).Int(12).Int(112).Int(1).Int(2000).Int(0).Int(1).Int(1).C80("").Float(0);
             w.Int(0).Int(0).Int(0).Int(-999);
         },
         "Illegal header size found."},
        {"set: huge item block count", false,
         [](BinaryWriter& w) {
             w.Int(1033).Int(1).Int(112).Int(12).Int(1).C80("").Int(4).Int(0).Int(1000000).Int(-1).Int(0);
             w.Int(12).Int(1).Int(0).Int(-999);
         },
         szTooSmall},
        {"set: huge member count", false,
         [](BinaryWriter& w) {
             // Here the block count is right and the member count is not: 16 bytes hold the three
             // integers of the item record and a single member.
             w.Int(1033).Int(1).Int(112).Int(16).Int(1).C80("").Int(4).Int(0).Int(1).Int(-1).Int(0);
             w.Int(12).Int(1).Int(1000000000).Int(1).Int(-999);
         },
         szTooSmall},
        {"set: negative member count", false,
         [](BinaryWriter& w) {
             // A negative count would pass a test that only compares it with an upper limit, so it
             // needs its own check and message.
             w.Int(1033).Int(1).Int(112).Int(12).Int(1).C80("").Int(4).Int(0).Int(1).Int(-1).Int(0);
             w.Int(12).Int(1).Int(-5).Int(-999);
         },
         szNegative},
        {"set: item record of 8 bytes", false,
         [](BinaryWriter& w) {
             w.Int(1033).Int(1).Int(112).Int(12).Int(1).C80("").Int(4).Int(0).Int(1).Int(-1).Int(0);
             w.Int(8).Int(1).Int(0).Int(-999);
         },
         "Illegal header size found."},
        {"set: negative item block count", false,
         [](BinaryWriter& w) { w.Int(1033).Int(1).Int(112).Int(0).Int(1).C80("").Int(4).Int(0).Int(-2).Int(-1).Int(0).Int(-999); },
         szNegative},
        {"element properties: huge count", false,
         [](BinaryWriter& w) { w.Int(1035).Int(1).Int(96).Int(4).Int(2000000000).Int(2).C80("").Int(7).Int(-999); },
         "Error reading data block from file"},
        {"element properties: negative count", false,
         [](BinaryWriter& w) { w.Int(1035).Int(1).Int(96).Int(0).Int(-1).Int(2).C80("").Int(-999); }, szNegative},
        {"face set: the one reference without a negation", false,
         [](BinaryWriter& w) {
             w.Int(1006).Int(1).Int(124).Int(4).Int(1).C80("").Float(-1).Float(0).Float(0).Int(0).Int(1).Int(1);
             // INT_MIN has no positive counterpart in int, so negating the reference would
             // overflow. It is spelled as a difference because 2147483648 itself does not fit an
             // int.
             w.Int(-1).Int(0).Int(-2147483647 - 1).Int(-999);
         },
         "Illegal polygon node reference: -2147483648"},
        {"element properties: data size beyond the file", false,
         [](BinaryWriter& w) { w.Int(1035).Int(1).Int(96).Int(400000).Int(1).Int(2).C80("").Int(7).Int(-999); },
         "Illegal data section size found."},
        // These two replace the fixture's file header with one of their own.
        {"header: extension size INT_MIN", true,
         [](BinaryWriter& w) {
             // The header checks see this header only if it stands at the start of the file, so
             // the bytes already in the writer have to go first.
             w.m_bytes.clear();
             w.Int(231272).Int(-160871).Int(251271).Int(2).Int(-2147483647 - 1).Int(1);
         },
         szHeader},
        {"header: extension beyond the file", true,
         [](BinaryWriter& w) {
             w.m_bytes.clear();
             // The extension claims 100 bytes, but only 44 follow the size: one integer here and
             // ten four-byte values in the next line.
             w.Int(231272).Int(-160871).Int(251271).Int(2).Int(100).Int(1);
             w.Int(1001).Int(1).Int(16).Int(12).Int(0).Int(1).Float(1).Float(2).Float(3).Int(-999);
         },
         szHeader},
    };
    for (const HostileBinaryCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // A text left from an earlier case would satisfy Logged, as several cases expect the same
        // message.
        ClearMessages();
        const std::string sPath = BinaryFixture("hostile.wqf", false, c.bCompressed, c.build);
        EXPECT_FALSE(ParseAndRead(sPath));
        EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
    }
}

TEST_F(WQFLegacyBlockHostileInputTest, AsciiBlocks)
{
    // Pairs of a block's text and the message expected for it. The range asks for two billion
    // values in a dozen characters, the zero breaks one-based numbering, and the eccentricities
    // are missing altogether when the next block starts.
    const std::pair<const char*, const char*> cases[] = {
        {"*OSTRIXTRANSFORMATION 1\n1-2000000000\n", "Too many values in list"},
        {"*SET 1\n%BLOCK #1\n1\n%BLOCK #2\n0\n", "Inconsistent data. Illegal one based indices"},
        {"*CROSSECTIONS 1\n%TYPE PIPE\n%ECCENTRICITIES\n*DIRECTIONS 2\n1 2 3\n", "Wrong number of values after %ECCENTRICITIES."},
        {"*INDEXEDFACESET 2\n1 -2147483648\n", "Illegal polygon node reference: -2147483648"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        ClearMessages();
        // The version line comes first so that parsing gets as far as the block under test.
        WriteText(Path("hostile.wqf"), std::string("*WQF-1.00\n") + c.first);
        EXPECT_FALSE(ParseAndRead(Path("hostile.wqf")));
        EXPECT_TRUE(Logged(c.second)) << AllMessages();
    }
}

}  // namespace
