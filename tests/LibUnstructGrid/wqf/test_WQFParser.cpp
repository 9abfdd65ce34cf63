// The legacy result-file parser at file level: headers, encodings, block framing, unknown
// blocks, appending, the data-block buffer and its compressed sections.
#include <functional>
#include <tuple>

#include "AssertCapture.h"
#include "WQFTestSupport.h"
#include "WQOCompress.h"
#include "WQOLinAlgebra.h"
#include "WQOProgress.h"
#include "WQOWQFBlocks.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFResultBlock.h"

namespace {

using wqftest::BinaryWriter;

// Fixture for tests that build a small file, hand it to a WQFParser and check the return value,
// the blocks held and the messages logged. Loading takes two passes: ParseFile finds and registers
// the blocks, while ReadBlocks or a block's own ReadBlock loads their data, so tests that look at
// the data run the second pass themselves.
class WQFParserTest : public wqftest::WQFTest
{
protected:
    // A binary node block of n nodes without IDs, as raw values.
    static void NodeBlock(BinaryWriter& w, int iID, int iNumNodes)
    {
        // The header size counts itself and the ints after it up to the data: 16 covers the size,
        // the data size, the 0 and the node count. The data size is 12 bytes a node, so two nodes
        // give 24. Both must match what follows, because they tell the parser where the end marker
        // has to be.
        w.Int(1001).Int(iID).Int(16).Int(12 * iNumNodes).Int(0).Int(iNumNodes);
        for (int i = 0; i < iNumNodes; ++i) w.Float(float(i)).Float(0.0f).Float(1.0f);
        w.Int(-999);
    }

    bool Parse(WQFParser* pParser) { return pParser->ParseFile(nullptr); }
};

TEST_F(WQFParserTest, WrittenHeadersHaveTheirExactBytes)
{
    const std::string sPlain = Path("plain.wqf");
    const std::string sCompressed = Path("compressed.wqf");
    const std::string sAscii = Path("ascii.wqf");
    for (const auto& [sPath, bBinary, bCompress] :
         {std::tuple<std::string, bool, bool>{sPlain, true, false}, {sCompressed, true, true}, {sAscii, false, false}})
    {
        WQFParser parser(W(""));
        parser.SetOutputFileName(W(sPath));
        ASSERT_TRUE(parser.CreateOutputFile(bBinary, bCompress));
        ASSERT_TRUE(parser.CloseOutputFile());
    }
    BinaryWriter plain(false);
    plain.FileHeader(false);
    BinaryWriter compressed(false);
    compressed.FileHeader(true);
    const std::string sPlainBytes = ReadText(sPlain);
    const std::string sCompressedBytes = ReadText(sCompressed);
    EXPECT_EQ(std::string(plain.m_bytes.begin(), plain.m_bytes.end()), sPlainBytes);
    EXPECT_EQ(std::string(compressed.m_bytes.begin(), compressed.m_bytes.end()), sCompressedBytes);
    // 16 bytes is the length of four ints and 24 that of six. Data in a compressed file therefore
    // starts at byte 24, an offset the compression test below relies on.
    EXPECT_EQ(16u, sPlainBytes.size());
    EXPECT_EQ(24u, sCompressedBytes.size());
    EXPECT_EQ("*WQF-1.00\n\n", ReadText(sAscii));

    // Six ints are needed to recognise a binary file.
    WQFParser parser(W(""));
    bool bBinary = false;
    // The plain file ends after four ints and is not recognised, yet bBinary is already true. The
    // flag alone must not be taken for a yes.
    EXPECT_FALSE(parser.IsWQFFile(W(sPlain), &bBinary));
    EXPECT_TRUE(bBinary);
    EXPECT_TRUE(parser.IsWQFFile(W(sCompressed), &bBinary));
    EXPECT_TRUE(parser.IsWQFFile(W(sAscii), &bBinary));
    EXPECT_FALSE(bBinary);
}

TEST_F(WQFParserTest, AsciiHeadersAndEncodingDetection)
{
    struct Case
    {
        std::string sText;
        bool bParses;
        int iVersion;
        const char* szMessage;
    } cases[] = {
        {"# comment\n\n*WQF-2.99\n*NODES 1\n1 2 3\n", true, 2, nullptr},
        {"*WQF-3.00\n*NODES 1\n1 2 3\n", false, 3, "Wrong WQF file version"},
        {"*WQF-abc\n*NODES 1\n1 2 3\n", true, 0, nullptr},
        {"*WQF-1.00 more\n*NODES 1\n1 2 3\n", true, 0, nullptr},
        {"*WQX-1.00\n*NODES 1\n1 2 3\n", false, 0, "Illegal WQF ASCII header"},
        {"\xFF\xFE*WQF-1.00\n*NODES 1\n", false, 0, "Illegal WQF ASCII header"},
        {"*WQF-1.00\n*NODES 1\n1 2 3\n", true, 1, nullptr},
        {"*WQF-1.00\n1 2 3\n", false, 1, "Block Not Found."},
        {"*WQF-1.00\n*NODES\n1 2 3\n", true, 1, nullptr},
        {"*WQF-1.00\n*NODES,7\n1 2 3\n", true, 1, nullptr},
        {"*WQF-1.00\n", false, 1, "No blocks found in WQF file"},
        {"*WQF-1.00\nNODES 1\n", false, 1, "Block Not Found. '\nLine: 2\nContents: NODES 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sText);
        // Without this, a text logged by an earlier case could satisfy Logged in a later one.
        ClearMessages();
        WriteText(Path("a.wqf"), c.sText);
        WQFParser parser(W(Path("a.wqf")));
        EXPECT_EQ(c.bParses, Parse(&parser)) << AllMessages();
        // Refused files count as ASCII here too, even the one starting with the bytes FF FE: it
        // fails on its header text.
        EXPECT_TRUE(parser.IsAsciiFile());
        // The version is the whole part of the number, so 2.99 gives 2. Text that is not a plain
        // number, such as "abc" or "1.00 more", gives 0 and is still accepted.
        if (c.bParses) { EXPECT_EQ(c.iVersion, parser.GetFileVersion()); }
        if (c.szMessage) { EXPECT_TRUE(Logged(c.szMessage)) << AllMessages(); }
    }
    // The block ID of a bare keyword is 0; a comma separates the ID as well.
    WriteText(Path("b.wqf"), "*WQF-1.00\n*NODES\n1 2 3\n*NODES,7\n4 5 6\n");
    WQFParser parser(W(Path("b.wqf")));
    ASSERT_TRUE(Parse(&parser));
    EXPECT_NE(nullptr, parser.GetBlock(WQF_BLOCK_NODES, 0));
    EXPECT_NE(nullptr, parser.GetBlock(WQF_BLOCK_NODES, 7));

    // One byte 255 in the first kilobyte makes a text file binary.
    WriteText(Path("c.wqf"), std::string("*WQF-1.00\n\xFF\n"));
    // The header line of this file is valid, so the refusal comes from the byte 255: the text is
    // taken for binary and does not fit that form.
    WQFParser binary(W(Path("c.wqf")));
    EXPECT_FALSE(Parse(&binary));
    EXPECT_FALSE(binary.IsAsciiFile());
}

TEST_F(WQFParserTest, UnknownAndPlaceholderBlocksArePassedOver)
{
    // ASCII: a keyword in the wrong case, a placeholder keyword and one without a class of its
    // own are all skipped safely; the blocks around them survive.
    WriteText(Path("a.wqf"),
              "*WQF-1.00\n*nodes 3\n1 2 3\n*DUMMY1 4\nwhatever\n*PARTATTRIBUTES 5\n%X\n1\n*SETTINGS 9\nx\n"
              "*SETTINGS 10\ny\n*COLORS 2\n255 0 0\n*UNKNOWN 4\n1 2\n*NODES 1\n1 2 3\n");
    WQFParser parser(W(Path("a.wqf")));
    ASSERT_TRUE(Parse(&parser)) << AllMessages();
    EXPECT_TRUE(Logged("An unknown block was found in the file.\nLine: 2: '*nodes 3'")) << AllMessages();
    // A placeholder keyword says so as well.
    EXPECT_TRUE(Logged("An unknown block was found in the file.\nLine: 4: '*DUMMY1 4'")) << AllMessages();
    // No keyword in the text carries the ID 1002, so the parser assigns it. When a second block
    // gets the same one, it replaces the first with a message and parsing goes on.
    EXPECT_TRUE(Logged("Duplicate block replaced: Blocktype: *UNKNOWN, ID: 1002")) << AllMessages();
    EXPECT_EQ(1, parser.GetNumBlocks(WQF_BLOCK_NODES));
    EXPECT_NE(nullptr, parser.GetBlock(WQF_BLOCK_UNKNOWN, 1002));
    EXPECT_NE(nullptr, parser.GetBlock(WQF_BLOCK_UNKNOWN, 5));
    // The full second pass meets blocks filed under another type and ID, and passes over them.
    ASSERT_EQ(0, parser.SetFilePosition(0));
    // ReadBlocks starts at the current position and expects a block there, so the file is rewound
    // and its header passed first.
    ASSERT_TRUE(parser.SkipFileHeader());
    ASSERT_TRUE(parser.ReadBlocks()) << AllMessages();
    EXPECT_TRUE(parser.GetBlock(WQF_BLOCK_NODES, 1)->IsRead());

    // Binary: codes 1037 .. 1500 are skipped when intact, with a warning.
    BinaryWriter w(false);
    w.FileHeader();
    // Header size 12 covers itself, the data size and the 77; the 5 is the 4 bytes of data.
    // Skipping by these two sizes lands exactly on -999, which is how a block of unknown type is
    // found intact.
    w.Int(1037).Int(3).Int(12).Int(4).Int(77).Int(5).Int(-999);
    w.Int(1018).Int(3).Int(8).Int(0).Int(-999);  // *SETTINGS
    // Six data bytes are no multiple of four, so the skip has to count bytes and not ints to reach
    // the end marker.
    w.Int(1025).Int(4).Int(20).Int(6).Int(2).Int(1).Int(0).Bytes("abcdef", 6).Int(-999);  // *DUMMY2, no class
    NodeBlock(w, 1, 2);
    w.Save(Path("b.wqf"));
    ClearMessages();
    WQFParser binary(W(Path("b.wqf")));
    ASSERT_TRUE(Parse(&binary)) << AllMessages();
    EXPECT_TRUE(Logged("An unknown block was found in the file.\nBlock Type: 1037, ID: 3.")) << AllMessages();
    EXPECT_TRUE(Logged("An unknown block was found in the file.\nBlock Type: 1025, ID: 4.")) << AllMessages();
    ASSERT_EQ(0, binary.SetFilePosition(0));
    ASSERT_TRUE(binary.SkipFileHeader());
    EXPECT_TRUE(binary.ReadBlocks()) << AllMessages();
    EXPECT_EQ(2, static_cast<WQFNodeBlock*>(binary.GetBlock(WQF_BLOCK_NODES, 1))->GetNumItems());
}

TEST_F(WQFParserTest, BinaryFramingErrors)
{
    struct Case
    {
        const char* szName;
        std::function<void(BinaryWriter&)> build;
        const char* szMessage;
    };
    // In the first case the header size 8 covers itself and a data size of 0, so the next int must
    // be -999; the parser finds 5 and names it in its message. 1501 is one above the highest legal
    // code, and a node header of 12 is one int short of its 16.
    const Case cases[] = {
        {"wrong end marker of an unknown block", [](BinaryWriter& w) { w.Int(1037).Int(3).Int(8).Int(0).Int(5); },
         "Unknown block.\nType: 1037, ID: 3. End marker found: 5."},
        {"code above the range", [](BinaryWriter& w) { w.Int(1501).Int(1); }, "Illegal block type found: 1501. Legal range: 1001 - 1500"},
        {"code below the range", [](BinaryWriter& w) { w.Int(999).Int(1); }, "Illegal block type found: 999."},
        {"unknown block with huge sizes", [](BinaryWriter& w) { w.Int(1037).Int(3).Int(8).Int(2000000000).Int(-999); },
         "Unknown block."},
        {"header size too small", [](BinaryWriter& w) { w.Int(1001).Int(1).Int(12).Int(0).Int(0).Int(0).Int(-999); },
         "Illegal header size found.\nBlock Type: *NODES. ID: 1"},
        {"header size too large", [](BinaryWriter& w) { w.Int(1001).Int(1).Int(1025).Int(0).Int(0).Int(0).Int(-999); },
         "Illegal header size found.\nBlock Type: *NODES. ID: 1"},
        {"missing end marker", [](BinaryWriter& w) { w.Int(1001).Int(1).Int(16).Int(0).Int(0).Int(0).Int(7); },
         "End of block marker not found at expected position.\nBlock Type: *NODES. ID: 1"},
        {"negative node count", [](BinaryWriter& w) { w.Int(1001).Int(1).Int(16).Int(0).Int(0).Int(-5).Int(-999); },
         "Negative count in header: number of nodes = -5"},
        {"negative data size", [](BinaryWriter& w) { w.Int(1001).Int(1).Int(16).Int(-8).Int(0).Int(0).Int(-999); },
         "Illegal data section size found."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ClearMessages();
        // A new writer keeps out the bytes of earlier cases, and the valid file header lets the
        // parser get as far as the faulty block.
        BinaryWriter w(false);
        w.FileHeader();
        c.build(w);
        w.Save(Path("f.wqf"));
        WQFParser parser(W(Path("f.wqf")));
        EXPECT_FALSE(Parse(&parser));
        EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
    }
}

TEST_F(WQFParserTest, AppendedFilesDuplicatesAndGeometryCount)
{
    // Two files written one after the other read as one block list.
    BinaryWriter w(false);
    w.FileHeader();
    NodeBlock(w, 1, 1);
    // This second file header stands where a block code would be expected, so the parser has to
    // recognise it there and pass over it.
    w.FileHeader();
    NodeBlock(w, 2, 3);
    // Same type and ID as the block before, but with 4 nodes instead of 3, so the count read later
    // tells which of the two was kept.
    NodeBlock(w, 2, 4);
    w.Save(Path("two.wqf"));
    WQFParser parser(W(Path("two.wqf")));
    ASSERT_TRUE(Parse(&parser)) << AllMessages();
    EXPECT_EQ(2, parser.GetNumBlocks(WQF_BLOCK_NODES));
    EXPECT_TRUE(Logged("Duplicate block replaced: Blocktype: *NODES, ID: 2"));
    WQFNodeBlock* pSecond = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, 2));
    ASSERT_TRUE(pSecond->ReadBlock());
    EXPECT_EQ(4, pSecond->GetNumItems());

    WriteText(Path("geo.wqf"), "*WQF-1.00\n*OSTRIXGEOMETRY 1\n1\n*OSTRIXGEOMETRY 2\n2\n");
    WQFParser geometry(W(Path("geo.wqf")));
    EXPECT_FALSE(Parse(&geometry));
    EXPECT_TRUE(Logged("More than one *OSTRIXGEOMETRY block specified."));
    EXPECT_TRUE(Logged("has illegal block IDs"));

    // A store never takes a second block of one type and ID from a caller.
    WQFParser store(W(""));
    WQFNodeBlock* pA = new WQFNodeBlock(&store, 4);
    WQFNodeBlock* pB = new WQFNodeBlock(&store, 4);
    EXPECT_TRUE(store.AddBlock(pA));
    // Parsing lets a later duplicate replace the earlier block; AddBlock does the opposite,
    // keeping the first and returning false.
    EXPECT_FALSE(store.AddBlock(pB));
    EXPECT_EQ(pA, store.GetBlock(WQF_BLOCK_NODES, 4));
    // A refused block stays with the caller and is deleted here. The store has taken over pA,
    // which must not be deleted.
    delete pB;
}

TEST_F(WQFParserTest, AppendKeepsCompressionAndRefusesTheOtherByteOrder)
{
    const std::string sPath = Path("append.wqf");
    {
        WQFParser writer(W(""));
        writer.SetOutputFileName(W(sPath));
        ASSERT_TRUE(writer.CreateOutputFile(true, true));
        WQFNodeBlock* pNodes = new WQFNodeBlock(&writer, 1);
        pNodes->AllocateNodes(1, false);
        pNodes->AddNode(WQVector(1, 2, 3), -1);
        writer.AddBlock(pNodes);
        ASSERT_TRUE(pNodes->WriteBlock());
        ASSERT_TRUE(writer.CloseOutputFile());
    }
    {
        WQFParser appender(W(""));
        ASSERT_TRUE(appender.AppendFile(W(sPath))) << AllMessages();
        // Nothing here asks for compression: the appender takes it from the header of the existing
        // file. Otherwise one header would stand over two different data layouts.
        EXPECT_TRUE(appender.IsCompressed());
        WQFNodeBlock* pNodes = new WQFNodeBlock(&appender, 2);
        // 1000 nodes of 12 bytes make 12000 bytes, above the 4096 up to which a section is stored
        // raw. A single node, as in the first block, would not be compressed.
        pNodes->AllocateNodes(1000, false);
        for (int i = 0; i < 1000; ++i) pNodes->AddNode(WQVector(i, 0, 0), -1);
        appender.AddBlock(pNodes);
        ASSERT_TRUE(pNodes->WriteBlock());
        ASSERT_TRUE(appender.CloseOutputFile());
    }
    WQFParser parser(W(sPath));
    ASSERT_TRUE(Parse(&parser)) << AllMessages();
    WQFNodeBlock* pNodes = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, 2));
    ASSERT_NE(nullptr, pNodes);
    EXPECT_LT(pNodes->GetDataSize(), 12000);  // stored compressed
    ASSERT_TRUE(pNodes->ReadBlock());
    EXPECT_EQ(WQVector(999, 0, 0), pNodes->GetNodes()[999]);

    // true makes the writer store its values in the other byte order. Blocks appended in the
    // native order would leave a file that no single byte order can read.
    BinaryWriter big(true);
    big.FileHeader();
    NodeBlock(big, 1, 1);
    big.Save(Path("big.wqf"));
    const std::string sBefore = ReadText(Path("big.wqf"));
    WQFParser appender(W(""));
    EXPECT_FALSE(appender.AppendFile(W(Path("big.wqf"))));
    EXPECT_TRUE(Logged("is stored in the other byte order")) << AllMessages();
    EXPECT_EQ(sBefore, ReadText(Path("big.wqf")));
    EXPECT_FALSE(appender.AppendFile(W(Path("missing.wqf"))));
    EXPECT_TRUE(Logged("Append: File not found:"));
}

TEST_F(WQFParserTest, ValueReadsAndEndOfFile)
{
    BinaryWriter w(true);
    w.Int(231272).Int(-7).Float(1.5f).C80("abc").Int(1).Int(2);
    w.Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    w.Save(Path("v.wqf"));
    WQFParser parser(W(Path("v.wqf")));
    // Opening through the header check is not wanted here: the stream is set up by hand.
    ASSERT_FALSE(parser.ParseFile(nullptr));
    // The failed parse has still opened the file and settled the byte order, so going back to the
    // start is enough to read the values one by one.
    ASSERT_EQ(0, parser.SetFilePosition(0));
    EXPECT_TRUE(parser.IsSwappingBytes());
    int i = 0;
    float f = 0;
    ASSERT_TRUE(parser.ReadOneInt(&i));
    EXPECT_EQ(231272, i);
    ASSERT_TRUE(parser.ReadOneInt(&i));
    EXPECT_EQ(-7, i);
    // The two ints read so far would count as well. After the reset, the float and the
    // fixed-length string give 4 + 80 = 84.
    parser.ResetByteCounter();
    ASSERT_TRUE(parser.ReadOneFloat(&f));
    EXPECT_EQ(1.5f, f);
    WQString sText;
    ASSERT_TRUE(parser.ReadC80AsString(&sText));
    EXPECT_EQ(W("abc"), sText);
    EXPECT_EQ(84, parser.GetByteCounter());
    EXPECT_TRUE(parser.SkipBytes(0));
    // Zero and negative counts succeed without moving. The next skip of 8 passes the ints 1 and 2,
    // and the byte run must then begin with 1, which shows that -5 did not step back.
    EXPECT_TRUE(parser.SkipBytes(-5));
    ASSERT_TRUE(parser.SkipBytes(8));
    unsigned char aub[8];
    ASSERT_TRUE(parser.ReadBytes(aub, 8));  // byte runs are never reversed
    EXPECT_EQ(1, aub[0]);
    EXPECT_EQ(8, aub[7]);
    bool bEOF = false;
    // With a flag to fill, the end of the file is no error: the call returns true and sets the
    // flag, so a caller must test bEOF before using the value. Without the flag the same read
    // fails and logs a message.
    EXPECT_TRUE(parser.ReadOneInt(&i, &bEOF));
    EXPECT_TRUE(bEOF);
    EXPECT_FALSE(parser.ReadOneInt(&i));
    EXPECT_TRUE(Logged("Error reading one int from WQF file"));
}

TEST_F(WQFParserTest, AWriteBlockOfSizeMinusOneIsRefusedByItsPrecondition)
{
    WQFParser parser(W(""));
    parser.SetOutputFileName(W(Path("m.wqf")));
    ASSERT_TRUE(parser.CreateOutputFile(true, false));
    EXPECT_RVK_ASSERT(parser.StartWriteDataBlock(-1), "iDataSize != -1");
    EXPECT_FALSE(parser.InDataBlock());
    EXPECT_TRUE(parser.CloseOutputFile());
}

TEST_F(WQFParserTest, CompressedSectionsStoreSmallPayloadsAndBoundTheRest)
{
    // 4096 bytes are stored as they are, 4097 and more compressed.
    for (const int iNumBytes : {4096, 4097, 8192})
    {
        SCOPED_TRACE(iNumBytes);
        WQFParser parser(W(""));
        parser.SetOutputFileName(W(Path("c.wqf")));
        ASSERT_TRUE(parser.CreateOutputFile(true, true));
        // From here Write fills the data-block buffer. FinishWriteDataBlock packs it and reports
        // the stored size, and WriteDataBlock then puts it into the file, so the calls must keep
        // this order.
        parser.StartWriteDataBlock(iNumBytes);
        std::vector<unsigned char> data(static_cast<size_t>(iNumBytes), 7);
        ASSERT_TRUE(parser.Write(data.data(), iNumBytes));
        int iDataSize = 0;
        ASSERT_TRUE(parser.FinishWriteDataBlock(&iDataSize));
        // A raw section is its 4-byte size field plus the 4096 bytes, 4100 in all. The larger ones
        // repeat a single byte value and must shrink to under 200.
        if (iNumBytes == 4096)
            EXPECT_EQ(4100, iDataSize);
        else
            EXPECT_LT(iDataSize, 200);
        ASSERT_TRUE(parser.WriteDataBlock());
        ASSERT_TRUE(parser.CloseOutputFile());

        const std::string sBytes = ReadText(Path("c.wqf"));
        int iSizeField = 0;
        std::memcpy(&iSizeField, sBytes.data() + 24, 4);
        // -1 marks a raw payload; otherwise the field holds the unpacked size.
        EXPECT_EQ(iNumBytes == 4096 ? -1 : iNumBytes, iSizeField);
        WQFParser reader(W(Path("c.wqf")));
        EXPECT_FALSE(reader.ParseFile(nullptr));  // no blocks, but the header is read
        ASSERT_EQ(0, reader.SetFilePosition(24));
        int iUncompressed = 0;
        ASSERT_TRUE(reader.StartReadDataBlock(iDataSize, &iUncompressed)) << AllMessages();
        EXPECT_EQ(iNumBytes, reader.GetDataBlockSize());
        EXPECT_EQ(iNumBytes, iUncompressed);
        std::vector<unsigned char> back(static_cast<size_t>(iNumBytes));
        ASSERT_TRUE(reader.ReadBytes(back.data(), iNumBytes));
        EXPECT_EQ(data, back);
        float f = 0;
        EXPECT_FALSE(reader.ReadOneFloat(&f));  // past the end of the buffer
        reader.FinishReadDataBlock();
    }

    // Hand-made sections that lie about their size, end early or are not bzip2 at all.
    std::vector<unsigned char> payload(10000, 3);
    std::vector<unsigned char> packed(12000);
    // uiLen goes in as the room in the output buffer and comes back as the packed length. 12000
    // bytes leave a margin, as packing can also make data longer.
    unsigned uiLen = static_cast<unsigned>(packed.size());
    ASSERT_TRUE(WQCompressBuffer(packed.data(), &uiLen, payload.data(), 10000));
    struct Case
    {
        const char* szName;
        // The true unpacked size is 10000, so 10001 and 9999 miss it by one in each direction: the
        // stream must yield exactly the announced size. 2000000000 already fails against the limit
        // of 134217728 bytes, which is 128 * 1024 * 1024.
        int iSizeField;
        int iPayloadBytes;
        bool bCorrupt;
        // A refusal is logged alone, in place of the failure to read.
        const char* szMessage = "Error reading data section of a block into memory";
    } cases[] = {
        {"huge announced size", 2000000000, int(uiLen), false,
         "The compressed data section decompresses to 2000000000 bytes, more than the 134217728 bytes"},
        {"larger announced size", 10001, int(uiLen), false},
        {"smaller announced size", 9999, int(uiLen), false},
        {"short stream", 10000, int(uiLen) / 2, false},
        {"corrupt stream", 10000, int(uiLen), true},
        {"empty payload", -1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ClearMessages();
        BinaryWriter w(false);
        w.FileHeader(true);
        w.Int(c.iSizeField);
        std::vector<unsigned char> bytes(packed.begin(), packed.begin() + c.iPayloadBytes);
        if (c.bCorrupt) bytes[bytes.size() / 2] ^= 0x5A;
        if (!bytes.empty()) w.Bytes(bytes.data(), bytes.size());
        w.Save(Path("h.wqf"));
        WQFParser reader(W(Path("h.wqf")));
        EXPECT_FALSE(reader.ParseFile(nullptr));
        ASSERT_EQ(0, reader.SetFilePosition(24));
        // The stored size is the 4-byte field plus the payload. With an empty payload it is 4, and
        // a field of -1 with nothing behind it is refused too.
        EXPECT_FALSE(reader.StartReadDataBlock(4 + c.iPayloadBytes, nullptr));
        EXPECT_FALSE(reader.InDataBlock());
        EXPECT_EQ(0, reader.GetDataBlockSize());
        EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
    }
}

// Asks to cancel from the first query on, so a parse that uses it cannot run to its end.
class CancellingProgress : public WQProgress
{
public:
    bool IsCancelRequested() override { return true; }
};

TEST_F(WQFParserTest, ParseWithoutFileOrWithCancelFails)
{
    WQFParser empty(W(""));
    EXPECT_FALSE(empty.ParseFile(nullptr));
    EXPECT_TRUE(Logged("WQF Parser: No file specified."));
    WQFParser missing(W(Path("missing.wqf")));
    EXPECT_FALSE(missing.ParseFile(nullptr));
    EXPECT_TRUE(Logged("Error opening WQF file: '"));
    WQFParser blank(W(""));
    EXPECT_FALSE(blank.CreateOutputFile(true, false));
    EXPECT_TRUE(Logged("Output filename is blank"));

    WriteText(Path("a.wqf"), "*WQF-1.00\n*NODES 1\n1 2 3\n*NODES 2\n1 2 3\n");
    WQFParser parser(W(Path("a.wqf")));
    CancellingProgress progress;
    EXPECT_FALSE(parser.ParseFile(&progress));
    EXPECT_TRUE(Logged("Action aborted by user"));
    // The file holds two valid blocks, yet none remains: a cancelled parse leaves an empty list
    // and not a partial one.
    EXPECT_EQ(0, parser.GetTotalNumBlocks());
}

}  // namespace
