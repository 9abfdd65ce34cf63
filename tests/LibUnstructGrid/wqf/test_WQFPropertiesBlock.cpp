// *PROPERTIES and *PROPERTIES_NEW: legacy property groups in binary files.
#include "AssertCapture.h"
#include "WQFBlockRoundTrip.h"
#include "WQOLegacyAPIPropDoc.h"
#include "WQOLegacyAPIProperties.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFPropertiesBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

// Checks that a property group survives being written to a binary file and read back, and that
// unsuitable groups and damaged records are refused with a fitting message. AddGroup fills a block
// with a fixed set of twelve values and ExpectGroup checks that same set after reading, so these
// two and VALUE_BYTES have to change together. The last two tests write the bytes of a block by
// hand through PropertyFixture, to control sizes, types and byte order directly. Faults in a
// block's header stop the parse; contexts and values are checked when ReadBlock runs.
class WQFPropertiesBlockTest : public wqftest::WQFBlockTest
{
protected:
    // Adds a block for a group of the class with one value of every writable type.
    static void AddGroup(WQFParser* pParser, int iID, int iClassType, int iNumUserContexts = 0)
    {
        auto* pBlock = new WQFPropertiesBlock(pParser, iID);
        WQLegacyPropertyGroupAPI* pGroup = pBlock->GetPropertyGroup();
        // The class comes first, because it decides how many contexts the group has, and the loop
        // below asks for that count.
        pGroup->SetClassType(iClassType);
        // Only user classes take their context count from the caller; for other classes
        // iNumUserContexts has no effect.
        if (iClassType >= WQ_CT_USER_CLASS_BASE && iNumUserContexts > 0) pGroup->SetNumContexts(iNumUserContexts);
        for (int i = 0; i < pGroup->GetNumContexts(); ++i) pGroup->SetContext(i, 10 * (i + 1));
        // IDs 1 to 11, with 6 used twice, give twelve values. ExpectGroup fetches some of them by
        // position, so their order matters as well.
        pGroup->SetInt(1, -5, false);
        pGroup->SetFloat(2, 0.1f, false);
        pGroup->SetBool(3, true, false);
        pGroup->SetVector(4, WQVector(0.1, 2, -3), false);
        WQMatrix4 m;
        for (int k = 0; k < 16; ++k) m.v[k] = 0.1 * k;
        pGroup->SetMatrix(5, m, false);
        pGroup->SetString(6, WQString(u"abc"), false);
        pGroup->SetString(6, WQString(u""), false);  // a repeated ID: both kept, in order
        pGroup->SetByteColor(7, WQByteColor(1, 128, 255), false);
        pGroup->SetResultID(8, WQResultID(4, 2), false);
        WQRGBAColor rgba;
        rgba.r = 0.25f;
        rgba.g = 0.5f;
        rgba.b = 0.75f;
        rgba.a = 1.0f;
        pGroup->SetRGBAColor(9, rgba, false);
        pGroup->SetPartItem(10, WQPartItem(1, 2, 3, 4, 5, 6), false);
        const unsigned char aubRaw[] = {9, 8, 7};
        // GetValue makes a value for an ID the group does not have yet, and its bytes and type are
        // then set directly. Three bytes are not a whole number of ints, so any padding would show
        // in the data size.
        pGroup->GetValue(11, false)->SetRawData(aubRaw, 3, WQ_PT_RAW);
        ASSERT_TRUE(pParser->AddBlock(pBlock));
    }

    // Payload bytes of the values AddGroup makes.
    static constexpr int VALUE_BYTES = 12 * 16 + 4 + 4 + 4 + 12 + 64 + 4 + 1 + 12 + 8 + 16 + 24 + 3;

    // Expects contexts of 10, 20, 30 and so on, then the values of AddGroup in their order. The
    // number of values is asserted before the lookups by index, because a failed ASSERT returns
    // from this helper at once. It does not end the test that called it.
    static void ExpectGroup(const WQLegacyPropertyGroupAPI* pGroup, int iNumContexts)
    {
        ASSERT_EQ(iNumContexts, pGroup->GetNumContexts());
        for (int i = 0; i < iNumContexts; ++i) EXPECT_EQ(10 * (i + 1), pGroup->GetContext(i));
        ASSERT_EQ(12, pGroup->GetNumValues());
        EXPECT_EQ(-5, pGroup->GetInt(1, 0));
        EXPECT_FLOAT_EQ(0.1f, pGroup->GetFloat(2, 0.0f));
        EXPECT_TRUE(pGroup->GetBool(3, false));
        // Vectors and matrices come back in float precision.
        EXPECT_EQ(static_cast<double>(0.1f), pGroup->GetVector(4, WQVector(0, 0, 0)).x);
        EXPECT_EQ(static_cast<double>(static_cast<float>(0.1 * 15)), pGroup->GetMatrix(5, WQMatrix4(0.0)).v[15]);
        // The two strings share ID 6, so they are fetched by position, at index 5 and 6. From
        // there on position and ID agree: ID 9 is at index 9 and ID 11 at index 11.
        EXPECT_EQ(WQString(u"abc"), pGroup->GetValueByIndex(5)->GetString());
        EXPECT_EQ(WQString(u""), pGroup->GetValueByIndex(6)->GetString());
        EXPECT_EQ(2, pGroup->GetNumValuesWithID(6));
        EXPECT_EQ(WQByteColor(1, 128, 255), pGroup->GetByteColor(7, WQByteColor(0, 0, 0)));
        EXPECT_EQ(WQResultID(4, 2), pGroup->GetResultID(8, WQResultID(0, 0)));
        EXPECT_FLOAT_EQ(0.75f, pGroup->GetValueByIndex(9)->GetRGBAColor().b);
        EXPECT_EQ(WQPartItem(1, 2, 3, 4, 5, 6), pGroup->GetPartItem(10, WQPartItem()));
        const WQPropertyValue* pRaw = pGroup->GetValueByIndex(11);
        ASSERT_EQ(WQ_PT_RAW, pRaw->GetDataType());
        // Asserted before the byte access below, which would read past the data if fewer than
        // three bytes came back.
        ASSERT_EQ(3, pRaw->GetDataSize());
        EXPECT_EQ(7, pRaw->GetData()[2]);
    }

    std::string PropertyFixture(bool bBigEndian, const std::function<void(BinaryWriter&)>& build)
    {
        // The false asks for an uncompressed file, so the ints written by the callback lie in the
        // file as they are.
        return BinaryFixture("p.wqf", bBigEndian, false, build);
    }
};

// The class decides between the two keywords, so a block must be found under one of them and be
// absent under the other.
TEST_F(WQFPropertiesBlockTest, GroupsRoundTripUnderTheKeywordOfTheirClass)
{
    struct Case
    {
        int iClassType;
        // Number of contexts expected after reading. For the user classes it is also the number
        // AddGroup sets; the first three classes bring their own.
        int iNumContexts;
        WQFBlockType storedAs;
    } cases[] = {
        {WQ_CT_COLOR_LEGEND_SETTINGS, 4, WQF_BLOCK_PROPERTIES},
        {WQ_CT_PARTICLE_TRACE_METHOD, 3, WQF_BLOCK_PROPERTIES},
        {WQ_CT_EMBEDDED_2D_PLOT, 2, WQF_BLOCK_PROPERTIES_NEW},
        // A user class keeps its contexts and values.
        {WQ_CT_USER_CLASS_BASE + 100, 2, WQF_BLOCK_PROPERTIES_NEW},
        {WQ_CT_USER_CLASS_BASE, 0, WQF_BLOCK_PROPERTIES_NEW},
    };
    for (Form form : wqftest::kBinaryForms)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(wqftest::FormName(form)) + " class " + std::to_string(c.iClassType));
            const std::string sPath =
                WriteBlocks(form, [&](WQFParser* pParser) { AddGroup(pParser, 3, c.iClassType, c.iNumContexts); });
            if (form == Form::Binary)
            {
                const std::string sBytes = ReadText(sPath);
                // Keyword code, block ID, header size, data size, class, value count and context
                // size, then the first int of the data, which is the number of context sets. The
                // header size of 20 counts itself and the four ints after it. The twelve values
                // take 348 bytes, that is 16 of record header for each plus the payloads, so a
                // class with 4 contexts has a context size of 20 and a data size of 368.
                const int aiHead[] = {WQFBlockTypeToCode(c.storedAs), 3, 20, 4 * (c.iNumContexts + 1) + VALUE_BYTES,
                                      c.iClassType, 12, 4 * (c.iNumContexts + 1), 1};
                // The block starts after the 16 bytes of the file header. The expected ints are
                // compared as they lie in this machine's memory.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(aiHead), sizeof(aiHead)),
                          sBytes.substr(16, sizeof(aiHead)));
            }
            std::unique_ptr<WQFParser> pParser = ParsedFile(sPath, true);
            ASSERT_TRUE(pParser) << AllMessages();
            EXPECT_EQ(nullptr, pParser->GetBlock(c.storedAs == WQF_BLOCK_PROPERTIES ? WQF_BLOCK_PROPERTIES_NEW
                                                                                 : WQF_BLOCK_PROPERTIES,
                                                 3));
            auto* pBlock = ReadBack<WQFPropertiesBlock>(pParser.get(), c.storedAs, 3);
            ASSERT_NE(nullptr, pBlock);
            EXPECT_EQ(c.storedAs, pBlock->GetBlockType());
            EXPECT_EQ(12, pBlock->GetNumItems());
            EXPECT_EQ(c.iClassType, pBlock->GetPropertyGroup()->GetClassType());
            EXPECT_EQ(3, pBlock->GetPropertyGroup()->GetID());
            ExpectGroup(pBlock->GetPropertyGroup(), c.iNumContexts);
            // Reading a block that already holds its data has to succeed too.
            EXPECT_TRUE(pBlock->ReadBlock());

            // Freed, the block keeps its class and reads its values again.
            pBlock->FreeData();
            EXPECT_EQ(0, pBlock->GetPropertyGroup()->GetNumValues());
            EXPECT_EQ(c.iClassType, pBlock->GetPropertyGroup()->GetClassType());
            ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
            // The count of twelve in ExpectGroup also shows that the second read did not add to
            // values left from the first.
            ExpectGroup(pBlock->GetPropertyGroup(), c.iNumContexts);
        }
    }
}

// As text, property groups can be neither read nor written. A binary write is refused when a
// context is unset or a value has a type that cannot be written.
TEST_F(WQFPropertiesBlockTest, AsciiFilesAndRefusedGroups)
{
    WriteText(Path("a.wqf"), "*WQF-1.00\n*PROPERTIES 1\n1 2 3\n");
    EXPECT_FALSE(ParsedFile(Path("a.wqf")));
    EXPECT_TRUE(Logged("ASCII Settings not supported")) << AllMessages();

    // The write below has to log the same message as the parse above, so without this the next
    // check would pass on the old one.
    ClearMessages();
    // The last argument is false here and in the loop below, where the write is expected to be
    // refused.
    WriteBlocks(Form::Ascii, [](WQFParser* pParser) { AddGroup(pParser, 1, WQ_CT_VIEW_SETTINGS); }, false);
    EXPECT_TRUE(Logged("ASCII Settings not supported")) << AllMessages();

    // Turns a change to a group into a builder for WriteBlocks, which adds a complete group and
    // then applies the change. The change is captured by value, because the returned function is
    // called after this one has ended.
    auto spoiled = [](std::function<void(WQLegacyPropertyGroupAPI*)> spoil) {
        return [spoil](WQFParser* pParser) {
            AddGroup(pParser, 1, WQ_CT_COLOR_LEGEND_SETTINGS);
            // Looked up under *PROPERTIES because the colour legend class is stored there. A class
            // stored under the other keyword would not be found here.
            spoil(static_cast<WQFPropertiesBlock*>(pParser->GetBlock(WQF_BLOCK_PROPERTIES, 1))->GetPropertyGroup());
        };
    };
    // The four cases are a context put back to unset, a block whose class was never set and so is
    // reported as -1, a reference to another group, and a value made by GetValue that got neither
    // type nor data.
    const std::pair<std::function<void(WQFParser*)>, const char*> refusals[] = {
        {spoiled([](WQLegacyPropertyGroupAPI* p) { p->SetContext(1, WQ_CONTEXT_UNSET); }),
         "Property block (class: 110) has an illegal context"},
        {[](WQFParser* pParser) { pParser->AddBlock(new WQFPropertiesBlock(pParser, 2)); },
         "Property block (class: -1) has an illegal context"},
        {spoiled([](WQLegacyPropertyGroupAPI* p) { p->SetRefPointer(20, new WQLegacyPropertyGroupAPI, false); }),
         "A property value of this type cannot be written: property 20"},
        {spoiled([](WQLegacyPropertyGroupAPI* p) { p->GetValue(21, false); }),
         "A property value of this type cannot be written: property 21"},
    };
    for (const auto& r : refusals)
    {
        SCOPED_TRACE(r.second);
        ClearMessages();
        const std::string sPath = WriteBlocks(Form::Binary, r.first, false);
        EXPECT_TRUE(Logged(r.second)) << AllMessages();
        EXPECT_EQ(16u, ReadText(sPath).size());  // nothing but the file header
    }
}

// The reader has to step by the sizes the records announce, so that longer headers and unknown
// types do not shift what follows.
TEST_F(WQFPropertiesBlockTest, HandBuiltRecordsOfBothByteOrders)
{
    for (bool bBigEndian : {false, true})
    {
        SCOPED_TRACE(bBigEndian ? "big-endian" : "little-endian");
        // A longer header; a longer value record; a value of an unknown type; a bool of 7 and
        // a byte colour of wide ints.
        const std::string sPath = PropertyFixture(bBigEndian, [](BinaryWriter& w) {
            // The header size of 24 is one int more than the usual 20, and the last 0 is that
            // extra int. The data are 8 bytes of contexts and value records of 24, 20, 20 and 28
            // bytes, 100 in all.
            w.Int(1030).Int(5).Int(24).Int(8 + 24 + 16 + 4 + 16 + 4 + 16 + 12).Int(WQ_CT_VIEW_SETTINGS).Int(4).Int(8).Int(0);
            w.Int(1).Int(42);
            // A value record starts with its header size, payload size, property ID and type. This
            // header has 20 bytes instead of 16, so 77 is passed over and -3 is the value.
            w.Int(20).Int(4).Int(100).Int(1).Int(77).Int(-3);
            // The reader does not know type 12. It steps over the 16 + 4 bytes of this record and
            // goes on with property 102.
            w.Int(16).Int(4).Int(101).Int(12).Int(1234);
            w.Int(16).Int(4).Int(102).Int(3).Int(7);
            // The lowest byte of an int gives the colour part: 0x1FF becomes 255, 256 becomes 0
            // and -1 becomes 255.
            w.Int(16).Int(12).Int(103).Int(7).Int(0x1FF).Int(256).Int(-1);
            w.Int(-999);
        });
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        ASSERT_TRUE(pParser) << AllMessages();
        // Cleared after the parse, so the message about the unknown type has to come from reading
        // the data.
        ClearMessages();
        auto* pBlock = ReadBack<WQFPropertiesBlock>(pParser.get(), WQF_BLOCK_PROPERTIES, 5);
        ASSERT_NE(nullptr, pBlock);
        EXPECT_TRUE(Logged("Property value of unknown type 12 skipped")) << AllMessages();
        const WQLegacyPropertyGroupAPI* pGroup = pBlock->GetPropertyGroup();
        EXPECT_EQ(42, pGroup->GetContext(0));
        ASSERT_EQ(3, pGroup->GetNumValues());
        EXPECT_EQ(-3, pGroup->GetInt(100, 0));
        EXPECT_TRUE(pGroup->GetBool(102, false));
        EXPECT_EQ(WQByteColor(255, 0, 255), pGroup->GetByteColor(103, WQByteColor(1, 1, 1)));

        // The description gives 4 properties, the count in the header, although the group kept 3.
        // The skipped value does not appear in the list.
        const WQString sExpected =
            WQString(u"*PROPERTIES - ID: 5\nID: 5\nNum properties: 4\nClass Type: ") +
            WQGetLegacyClassName(WQ_CT_VIEW_SETTINGS) + WQString(u" (ID: 101)\nContext: [0]:42  \n") +
            WQGetLegacyPropertyName(100) + WQString(u" (100) = -3\n") + WQGetLegacyPropertyName(102) +
            WQString(u" (102) = TRUE\n") + WQGetLegacyPropertyName(103) + WQString(u" (103) = 255 0 255");
        EXPECT_EQ(sExpected, pBlock->GetDescription());
    }
}

TEST_F(WQFPropertiesBlockTest, BrokenRecords)
{
    // Header: class 101 (one context), the values given; data: the sets, the context, the values.
    auto block = [](BinaryWriter& w, int iClass, int iContextSize, int iNumValues, std::vector<int> data) {
        // The data size follows from the ints given, so {1, 5} announces 8 bytes. Class, value
        // count and context size are written as passed, even where they do not fit the data.
        w.Int(1030).Int(1).Int(20).Int(static_cast<int>(4 * data.size())).Int(iClass).Int(iNumValues).Int(iContextSize);
        for (int v : data) w.Int(v);
        w.Int(-999);
    };
    struct Case
    {
        const char* szName;
        // False where the header already stops the parse, true where the fault shows when the data
        // are read. Class 101 has one context and needs a context size of 8, so 12 stops the
        // parse. A value header of 15 bytes, less than its four ints take, is found by ReadBlock.
        bool bParses;
        // After the context set {1, 5} a value follows as header size, payload size, ID, type and
        // payload. So 16, 400, 1, 6, 0 promises 400 payload bytes where 4 are left.
        std::function<void(BinaryWriter&)> build;
        const char* szMessage;
    } cases[] = {
        {"context size", false, [&](BinaryWriter& w) { block(w, 101, 12, 0, {1, 5}); }, "Illegal context size specified"},
        {"user context size", false, [&](BinaryWriter& w) { block(w, 600, 6, 0, {1, 5}); },
         "Illegal context size specified"},
        {"class 106", false, [&](BinaryWriter& w) { block(w, 106, 8, 0, {1, 5}); }, "Illegal class type specified"},
        {"class 0", false, [&](BinaryWriter& w) { block(w, 0, 8, 0, {1, 5}); }, "Illegal class type specified"},
        {"negative count", false, [&](BinaryWriter& w) { block(w, 101, 8, -1, {1, 5}); }, "Negative count in header"},
        {"two context sets", true, [&](BinaryWriter& w) { block(w, 101, 8, 0, {2, 5}); },
         "One and only one context per group supported.\nBlock Type: *PROPERTIES. ID: 1"},
        {"short value record", true, [&](BinaryWriter& w) { block(w, 101, 8, 1, {1, 5, 15, 4, 1, 1, 0}); },
         "Illegal header size found."},
        {"int of 8 bytes", true, [&](BinaryWriter& w) { block(w, 101, 8, 1, {1, 5, 16, 8, 1, 1, 0, 0}); },
         "Illegal payload size of property 1"},
        {"payload beyond the data", true, [&](BinaryWriter& w) { block(w, 101, 8, 1, {1, 5, 16, 400, 1, 6, 0}); },
         "Illegal payload size of property 1"},
        {"negative payload", true, [&](BinaryWriter& w) { block(w, 101, 8, 1, {1, 5, 16, -4, 1, 6}); },
         "Illegal payload size of property 1"},
        {"more values than data", true, [&](BinaryWriter& w) { block(w, 101, 8, 1000000, {1, 5}); },
         "The data section is smaller than the items its header announces."},
        {"property ID -1", true, [&](BinaryWriter& w) { block(w, 101, 8, 1, {1, 5, 16, 4, -1, 1, 0}); },
         "Illegal property ID -1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ClearMessages();
        std::unique_ptr<WQFParser> pParser = ParsedFile(PropertyFixture(false, c.build));
        ASSERT_EQ(c.bParses, pParser != nullptr) << AllMessages();
        if (pParser) { EXPECT_FALSE(pParser->GetBlock(WQF_BLOCK_PROPERTIES, 1)->ReadBlock()); }
        EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
    }
}

}  // namespace
