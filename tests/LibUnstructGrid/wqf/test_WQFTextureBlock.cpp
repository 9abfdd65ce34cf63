// *TEXTURES, *USER and *INTERNALSTRING: written in the forms they have and read back through the
// parser, with their descriptions, sizes and the files they refuse.
#include "WQFBlockTestSupport.h"
#include "WQOWQFTextureBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

// The tests build blocks through NewTexture(), let WriteFile() or a BinaryWriter produce a file,
// and read it back with a second WQFParser, so nothing compared on the reading side can come from
// the writing parser's memory.
class WQFTextureBlockTest : public wqftest::WQFBlockTest
{
protected:
    // The pixel bytes follow i * 37 modulo 256, for example byte 7 is 259 - 256 = 3. Neighbouring
    // bytes differ and the pattern repeats only after 256 bytes, so a read that is shifted or cut
    // short shows up. BinaryFormsReadBack recomputes the same formula, so both places must change
    // together.
    static WQFTextureBlock* NewTexture(WQFParser* pParser, int iID, int iWidth, int iHeight)
    {
        auto* pTexture = new WQFTextureBlock(pParser, iID);
        pTexture->SetName(W("checker"));
        pTexture->SetSize(iWidth, iHeight);
        pTexture->SetCategory(1);
        // Three bytes per pixel: 4 x 2 needs 24 and 40 x 40 needs 4800. After SetPixels() the
        // tests leave the array to the block and do not delete it themselves.
        unsigned char* pubPixels = new unsigned char[static_cast<size_t>(3 * iWidth * iHeight)];
        for (int i = 0; i < 3 * iWidth * iHeight; ++i) pubPixels[i] = static_cast<unsigned char>(i * 37);
        pTexture->SetPixels(pubPixels);
        return pTexture;
    }
};

TEST_F(WQFTextureBlockTest, BinaryFormsReadBack)
{
    // The 40 x 40 texture is large enough for its section to be compressed.
    for (Form form : {Form::Binary, Form::Compressed})
    {
        SCOPED_TRACE(wqftest::FormName(form));
        // Block 4 gets no text on purpose, so that an empty string section goes through the same
        // write and read as a filled one.
        const std::string sPath = WriteFile(form, "textures", [&](WQFParser* pParser) {
            pParser->AddBlock(NewTexture(pParser, 1, 4, 2));
            pParser->AddBlock(NewTexture(pParser, 2, 40, 40));
            auto* pText = new WQFInternalStringBlock(pParser, 3);
            pText->SetText(W("first line\nzweite Zeile \xC3\xA4\n"));
            pParser->AddBlock(pText);
            pParser->AddBlock(new WQFInternalStringBlock(pParser, 4));
        });
        WQFParser parser(W(sPath));
        ASSERT_TRUE(ParseReadVerify(&parser)) << AllMessages();
        for (int iID : {1, 2})
        {
            auto* pTexture = static_cast<WQFTextureBlock*>(parser.GetBlock(WQF_BLOCK_TEXTURES, iID));
            ASSERT_NE(nullptr, pTexture);
            // Items are pixels, not bytes: 4 * 2 = 8 and 40 * 40 = 1600. The byte loop below
            // therefore runs to 3 * n.
            const int n = iID == 1 ? 8 : 1600;
            EXPECT_EQ(n, pTexture->GetNumItems());
            EXPECT_EQ(W("checker"), pTexture->GetName());
            EXPECT_EQ(1, pTexture->GetCategory());
            ASSERT_NE(nullptr, pTexture->GetPixels());
            // ASSERT rather than EXPECT, so a wrong decompression stops at its first bad index
            // instead of reporting up to 4800 mismatches.
            for (int i = 0; i < 3 * n; ++i) ASSERT_EQ(static_cast<unsigned char>(i * 37), pTexture->GetPixels()[i]) << i;
            if (iID == 1 && form == Form::Binary) { EXPECT_EQ(24, pTexture->GetDataSize()); }
            // 4800 is the raw size, 3 * 40 * 40. Without this check the test would also pass if
            // the section had been stored uncompressed.
            if (iID == 2 && form == Form::Compressed) { EXPECT_LT(pTexture->GetDataSize(), 4800); }
        }
        auto* pTexture = static_cast<WQFTextureBlock*>(parser.GetBlock(WQF_BLOCK_TEXTURES, 1));
        EXPECT_EQ(W("*TEXTURES - ID: 1\nName: checker\nSize: 4 x 2\nCategory: Snapshot (1)"), pTexture->GetDescription());
        // Freeing must leave the block usable: GetPixels() answers with null afterwards.
        pTexture->FreeData();
        EXPECT_EQ(nullptr, pTexture->GetPixels());

        auto* pText = static_cast<WQFInternalStringBlock*>(parser.GetBlock(WQF_BLOCK_INTERNALSTRING, 3));
        // \xC3\xA4 is one character in UTF-8, so the comparison also covers text outside ASCII and
        // the final line break.
        EXPECT_EQ(W("first line\nzweite Zeile \xC3\xA4\n"), pText->GetText());
        EXPECT_EQ(W("*INTERNALSTRING - ID: 3\nfirst line\nzweite Zeile \xC3\xA4\n"), pText->GetDescription());
        auto* pEmpty = static_cast<WQFInternalStringBlock*>(parser.GetBlock(WQF_BLOCK_INTERNALSTRING, 4));
        EXPECT_TRUE(pEmpty->GetText().IsEmpty());
        EXPECT_EQ(0, pEmpty->GetNumItems());
    }
}

TEST_F(WQFTextureBlockTest, AsciiStringsAndUserBlocks)
{
    // The line starting with '%' has to survive as text, and the user block sits between two
    // strings so that anything it wrote would break the exact match below.
    const std::string sPath = WriteFile(Form::Ascii, "strings", [](WQFParser* pParser) {
        auto* pText = new WQFInternalStringBlock(pParser, 1);
        pText->SetText(W("a\n%not a directive\nb\n"));
        pParser->AddBlock(pText);
        pParser->AddBlock(new WQFUserBlock(pParser, 2));
        pParser->AddBlock(new WQFInternalStringBlock(pParser, 3));
    });
    const std::string sText = ReadText(sPath);
    // The text ends its own last line, then one blank line closes the block. Block 3 has only that
    // blank line, which must not come back as text when the file is read.
    EXPECT_NE(std::string::npos, sText.find("*INTERNALSTRING 1\na\n%not a directive\nb\n\n*INTERNALSTRING 3\n\n")) << sText;
    WQFParser parser(W(sPath));
    ASSERT_TRUE(ParseReadVerify(&parser)) << AllMessages();
    EXPECT_EQ(W("a\n%not a directive\nb\n"), static_cast<WQFInternalStringBlock*>(parser.GetBlock(WQF_BLOCK_INTERNALSTRING, 1))->GetText());
    EXPECT_TRUE(static_cast<WQFInternalStringBlock*>(parser.GetBlock(WQF_BLOCK_INTERNALSTRING, 3))->GetText().IsEmpty());

    // Comment lines are the parser's; a user block's lines are passed over.
    WQFParser other(W(""));
    // The '#' line vanishes and leaves "a\nb\n". %ANY is a directive unknown to the other blocks,
    // yet it must not make the user block fail, and *USER 3 still has to end block 2.
    ASSERT_TRUE(ParseText(&other, Path("u.wqf"), "*INTERNALSTRING 1\na\n# comment\nb\n*USER 2\n%ANY\nwhatever 1 2\n*USER 3\n"));
    for (int i = 0; i < other.GetTotalNumBlocks(); ++i) ASSERT_TRUE(other.GetBlock(i)->ReadBlock()) << AllMessages();
    EXPECT_EQ(W("a\nb\n"), static_cast<WQFInternalStringBlock*>(other.GetBlock(WQF_BLOCK_INTERNALSTRING, 1))->GetText());
    WQFBlock* pUser = other.GetBlock(WQF_BLOCK_USER, 2);
    ASSERT_NE(nullptr, pUser);
    EXPECT_TRUE(pUser->IsRead());
    // A user block writes nothing and succeeds.
    WQFParser out(W(""));
    out.SetOutputFileName(W(Path("nothing.wqf")));
    ASSERT_TRUE(out.CreateOutputFile(false, false));
    // The block is not added to the parser; WriteBlock() is called on it directly and needs only
    // the open output file.
    WQFUserBlock user(&out, 9);
    EXPECT_TRUE(user.WriteBlock());
    ASSERT_TRUE(out.CloseOutputFile());
    EXPECT_EQ(std::string::npos, ReadText(Path("nothing.wqf")).find("*USER"));
}

TEST_F(WQFTextureBlockTest, ShortRecordsAndEmptySections)
{
    // Both byte orders run through the same records, since every count and size below is an
    // integer whose bytes have to be swapped in one of the two.
    for (const bool bBigEndian : {false, true})
    {
        SCOPED_TRACE(bBigEndian ? "big-endian" : "little-endian");
        BinaryWriter w(bBigEndian);
        w.FileHeader();
        // A 96-byte texture record has no category; a 104-byte one has 4 bytes to skip.
        w.Int(1020).Int(1).Int(96).Int(3).C80("old").Int(1).Int(1).Bytes("\x01\x02\x03", 3).Int(-999);
        // The record size counts its own field: 4 + 4 for the data size + 80 for the name + 3 * 4
        // for width, height and category makes 100. The extra 77 makes it 104. If it were not
        // skipped, the end marker would be looked for in the wrong place.
        w.Int(1020).Int(2).Int(104).Int(0).C80("").Int(0).Int(0).Int(1).Int(77).Int(-999);
        // Eight bytes are just the record size and a data size of 0, which reads as an empty text.
        w.Int(1022).Int(3).Int(8).Int(0).Int(-999);
        w.Int(1021).Int(4).Int(12).Int(0).Int(5).Int(-999);
        w.Save(Path("short.wqf"));
        WQFParser parser(W(Path("short.wqf")));
        ASSERT_TRUE(ParseReadVerify(&parser)) << AllMessages();
        auto* pOld = static_cast<WQFTextureBlock*>(parser.GetBlock(WQF_BLOCK_TEXTURES, 1));
        EXPECT_EQ(0, pOld->GetCategory());
        // The third pixel byte is 3 only if the data starts right after the short record; reading
        // a category anyway would move it by 4 bytes.
        EXPECT_EQ(3, pOld->GetPixels()[2]);
        EXPECT_NE(std::string::npos, pOld->GetDescription().ToRvkString().toStdString().find("Category: Texture (0)"));
        EXPECT_EQ(1, static_cast<WQFTextureBlock*>(parser.GetBlock(WQF_BLOCK_TEXTURES, 2))->GetCategory());
        EXPECT_TRUE(static_cast<WQFInternalStringBlock*>(parser.GetBlock(WQF_BLOCK_INTERNALSTRING, 3))->GetText().IsEmpty());
        EXPECT_TRUE(parser.GetBlock(WQF_BLOCK_USER, 4)->IsRead());
    }
}

TEST_F(WQFTextureBlockTest, RefusedFilesAndWrites)
{
    // Each entry gives a label, the ASCII text or a binary builder, the expected message and,
    // optionally, true for a compressed file. The sizes aim at the arithmetic: -1 * -1 is a
    // harmless-looking 1, and 65536 * 65536 is 2^32, which is 0 in 32 bits. A 100 x 100 texture
    // needs 30000 bytes where the section has 4. In the compressed case the section's 8 bytes are
    // the leading -1 and 4 bytes of data.
    ExpectFailures({
        {"ASCII texture", "*TEXTURES 1\n", nullptr, "ASCII version of Textures Block is not implemented yet."},
        {"short record", "", [](BinaryWriter& w) { w.Int(1020).Int(1).Int(92).Int(0).C80("").Int(-999); }, "Illegal header size found."},
        {"negative size", "", [](BinaryWriter& w) { w.Int(1020).Int(1).Int(100).Int(0).C80("").Int(-1).Int(-1).Int(0).Int(-999); },
         "Illegal texture size: -1 x -1"},
        {"overflowing size", "",
         [](BinaryWriter& w) { w.Int(1020).Int(1).Int(100).Int(0).C80("").Int(65536).Int(65536).Int(0).Int(-999); },
         "Illegal texture size: 65536 x 65536"},
        {"pixels the section does not hold", "",
         [](BinaryWriter& w) { w.Int(1020).Int(1).Int(100).Int(4).C80("").Int(100).Int(100).Int(0).Int(0).Int(-999); },
         "The data section does not hold the texture's pixels."},
        {"pixels the section does not hold, compressed", "",
         [](BinaryWriter& w) { w.Int(1020).Int(1).Int(100).Int(8).C80("").Int(100).Int(100).Int(0).Int(-1).Int(0).Int(-999); },
         "The data section does not hold the texture's pixels.", true},
        {"short string record", "", [](BinaryWriter& w) { w.Int(1022).Int(1).Int(4).Int(-999); }, "Illegal header size found."},
    });

    WQFParser out(W(""));
    out.SetOutputFileName(W(Path("out.wqf")));
    ASSERT_TRUE(out.CreateOutputFile(false, false));
    // This texture is never handed to AddBlock(), so the test deletes it itself.
    WQFTextureBlock* pTexture = NewTexture(&out, 1, 2, 2);
    ClearMessages();
    EXPECT_FALSE(pTexture->WriteBlock());
    EXPECT_TRUE(Logged("Cannot write ascii texture values")) << AllMessages();
    delete pTexture;
    ASSERT_TRUE(out.CloseOutputFile());
    // The refusal has to come before the keyword is written; otherwise a block without data would
    // be left in the file.
    EXPECT_EQ(std::string::npos, ReadText(Path("out.wqf")).find("*TEXTURES"));

    WQFParser binary(W(""));
    binary.SetOutputFileName(W(Path("out.bin")));
    ASSERT_TRUE(binary.CreateOutputFile(true, false));
    WQFTextureBlock empty(&binary, 1);
    EXPECT_FALSE(empty.WriteBlock());
    EXPECT_TRUE(Logged("No texture data available")) << AllMessages();
    WQFTextureBlock huge(&binary, 2);
    // 70000 * 70000 is 4.9 billion, above the largest int, so GetNumItems() is expected to answer
    // with that largest value instead of a wrapped one.
    huge.SetSize(70000, 70000);
    // A non-null buffer gets past the check for missing data, and with only 3 bytes in it
    // WriteBlock() must refuse the size before it touches the pixels.
    huge.SetPixels(new unsigned char[3]);
    EXPECT_EQ(0x7FFFFFFF, huge.GetNumItems());
    EXPECT_FALSE(huge.WriteBlock());
    EXPECT_TRUE(Logged("Illegal texture size: 70000 x 70000")) << AllMessages();
    ASSERT_TRUE(binary.CloseOutputFile());
}

}  // namespace
