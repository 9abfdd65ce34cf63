// *COLORS, *MATERIALS and *DESCRIPTION: parsed from text, read, and copied into another file.
#include "WQFTestSupport.h"
#include "WQOWQFColorBlock.h"

namespace {

// Each test writes a small text file, takes it through WQFParser and compares the blocks or the
// logged messages with what the text should give. A file is handled in two stages: ParseFile finds
// the blocks, then ReadBlocks, or ReadBlock on a single block, loads their data, and some faults
// show only in the second. Copies go through CopyBlock, whose output is compared as text or parsed
// and read again. The message log is shared by the steps of a test, so it is cleared before a case
// whose message is looked for.
class WQFColorBlockTest : public wqftest::WQFTest
{
protected:
    // Parses and reads a file; false when either fails.
    bool ParseAndRead(WQFParser* pParser)
    {
        // The chain stops at the first failure. After the parse the file is put back to its start
        // and its header skipped, so that ReadBlocks begins at the first block.
        return pParser->ParseFile(nullptr) && pParser->SetFilePosition(0) == 0 && pParser->SkipFileHeader() &&
               pParser->ReadBlocks();
    }

    // A file holding the given block text fails its parse with the given message.
    void ExpectParseFails(const std::string& sBlock, const char* szMessage)
    {
        SCOPED_TRACE(sBlock);
        // Several cases expect the same message, so one left over from an earlier case would let a
        // later one pass.
        ClearMessages();
        WriteText(Path("bad.wqf"), "*WQF-1.00\n" + sBlock);
        WQFParser parser(W(Path("bad.wqf")));
        EXPECT_FALSE(parser.ParseFile(nullptr));
        EXPECT_NE(std::string::npos, AllMessages().find(szMessage)) << AllMessages();
    }

    // Writes the given block of one parser into a new ASCII file and returns its text.
    std::string CopyBlock(WQFBlock* pBlock, const std::string& sPath)
    {
        // This parser has no input file; it serves only as the target of the output.
        WQFParser out(W(""));
        out.SetOutputFileName(W(sPath));
        EXPECT_TRUE(out.CreateOutputFile(false, false));
        WQFParser* pOld = pBlock->GetParser();
        // WriteBlock writes through the parser the block belongs to, so the block is lent to the
        // output parser for the call. The old parser must be put back before returning, because
        // out is a local and the block would be left pointing to a destroyed object. A failed
        // write is only an EXPECT, so the restore still runs.
        pBlock->SetParser(&out);
        EXPECT_TRUE(pBlock->WriteBlock()) << AllMessages();
        pBlock->SetParser(pOld);
        // Closed before the text is read back, so that everything written has reached the file.
        EXPECT_TRUE(out.CloseOutputFile());
        return ReadText(sPath);
    }
};

TEST_F(WQFColorBlockTest, ColoursReadScaledAndClampedAndKeepTheirValuesWhenCopied)
{
    // Block 2 holds 0 to 255 values without IDs, block 3 holds floats with the ID in front of each
    // colour.
    WriteText(Path("c.wqf"), "*WQF-1.00\n*COLORS 2\n255 0 0\n0 128 255\n*COLORS 3\n%FLOAT_COLORS\n%WITH_ID\n"
                             "7 1.5 -0.2 0.5\n9 0.25 0.5 0.75\n*NODES 1\n1 2 3\n");
    WQFParser parser(W(Path("c.wqf")));
    ASSERT_TRUE(ParseAndRead(&parser)) << AllMessages();
    auto* pBytes = static_cast<WQFColorBlock*>(parser.GetBlock(WQF_BLOCK_COLORS, 2));
    auto* pFloats = static_cast<WQFColorBlock*>(parser.GetBlock(WQF_BLOCK_COLORS, 3));
    ASSERT_TRUE(pBytes && pFloats);
    ASSERT_EQ(2, pBytes->GetNumItems());
    EXPECT_FLOAT_EQ(1.0f, pBytes->GetColors()[0].r);
    EXPECT_FLOAT_EQ(0.0f, pBytes->GetColors()[0].g);
    // 128 / 255 = 0.50196.
    EXPECT_NEAR(0.50196f, pBytes->GetColors()[1].g, 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, pBytes->GetColors()[1].b);
    ASSERT_TRUE(pFloats->HasIDs());
    EXPECT_EQ(7, pFloats->GetIDs()[0]);
    EXPECT_EQ(9, pFloats->GetIDs()[1]);
    // The first float colour is 1.5 -0.2 0.5: 1.5 is clamped to 1, -0.2 to 0, and 0.5 stays as it
    // is.
    EXPECT_FLOAT_EQ(1.0f, pFloats->GetColors()[0].r);
    EXPECT_FLOAT_EQ(0.0f, pFloats->GetColors()[0].g);
    EXPECT_FLOAT_EQ(0.5f, pFloats->GetColors()[0].b);

    // A copy read back holds the same 0..1 values (not divided by 255 once more).
    for (WQFColorBlock* pBlock : {pBytes, pFloats})
    {
        SCOPED_TRACE(pBlock->GetID());
        const std::string sText = CopyBlock(pBlock, Path("copy.wqf"));
        // Block 2 came from 0 to 255 values but is held as 0 to 1, so its copy needs the keyword
        // too; without it a red of 1 would read back as 1 / 255, about 0.004.
        EXPECT_NE(std::string::npos, sText.find("%FLOAT_COLORS\n")) << sText;
        WQFParser again(W(Path("copy.wqf")));
        ASSERT_TRUE(ParseAndRead(&again)) << AllMessages() << sText;
        auto* pCopy = static_cast<WQFColorBlock*>(again.GetBlock(WQF_BLOCK_COLORS, pBlock->GetID()));
        ASSERT_NE(nullptr, pCopy);
        ASSERT_EQ(pBlock->GetNumItems(), pCopy->GetNumItems());
        EXPECT_EQ(pBlock->HasIDs(), pCopy->HasIDs());
        for (int i = 0; i < pBlock->GetNumItems(); ++i)
        {
            // The values pass through decimal text, and one such as 128 / 255 has no exact short
            // form, hence the tolerance.
            EXPECT_NEAR(pBlock->GetColors()[i].r, pCopy->GetColors()[i].r, 1e-5f);
            EXPECT_NEAR(pBlock->GetColors()[i].g, pCopy->GetColors()[i].g, 1e-5f);
            EXPECT_NEAR(pBlock->GetColors()[i].b, pCopy->GetColors()[i].b, 1e-5f);
            if (pBlock->HasIDs()) { EXPECT_EQ(pBlock->GetIDs()[i], pCopy->GetIDs()[i]); }
        }
    }
    pFloats->FreeData();
    EXPECT_EQ(nullptr, pFloats->GetColors());
    EXPECT_FALSE(pFloats->IsRead());
}

TEST_F(WQFColorBlockTest, BrokenColourBlocks)
{
    struct Case
    {
        const char* szText;
        // Tells which stage must fail: false for ParseFile, true for a file that parses but whose
        // *COLORS block is refused by ReadBlock.
        bool bParses;
        const char* szMessage;
    } cases[] = {
        {"*WQF-1.00\n*COLORS 1\n%RGB\n1 2 3\n", false, "Unknown Identifier found in block."},
        {"*WQF-1.00\n*COLORS 1\n*NODES 1\n1 2 3\n", true, "No nodes in block. Cannot read block"},
        // At the end of the file as before another block.
        {"*WQF-1.00\n*NODES 1\n1 2 3\n*COLORS 1\n", true, "No nodes in block. Cannot read block"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szText);
        ClearMessages();
        WriteText(Path("bad.wqf"), c.szText);
        WQFParser parser(W(Path("bad.wqf")));
        if (!c.bParses)
        {
            EXPECT_FALSE(parser.ParseFile(nullptr));
            EXPECT_TRUE(Logged(c.szMessage) || AllMessages().find(c.szMessage) != std::string::npos) << AllMessages();
            continue;
        }
        ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
        WQFBlock* pBlock = parser.GetBlock(WQF_BLOCK_COLORS, 1);
        ASSERT_NE(nullptr, pBlock);
        EXPECT_FALSE(pBlock->ReadBlock());
        EXPECT_NE(std::string::npos, AllMessages().find(c.szMessage)) << AllMessages();
        // A failed read leaves no colour array behind.
        EXPECT_EQ(nullptr, static_cast<WQFColorBlock*>(pBlock)->GetColors());
    }
}

TEST_F(WQFColorBlockTest, MaterialKeepsDefaultsAndCopies)
{
    // Block 4 sets only alpha, so its other values show the defaults. Block 5 has a component that
    // is no number and gives %SHININESS twice.
    WriteText(Path("m.wqf"), "*WQF-1.00\n*MATERIALS 4\n%ALPHA 0.5\n*MATERIALS 5\n%AMBIENT 0.1 0.2 0.3\n"
                             "%DIFFUSE 1 1 0\n%SPECULAR 0.5 0.5 0.5\n%EMISSIVE 0 0 x\n%SHININESS 12\n%SHININESS 20\n");
    WQFParser parser(W(Path("m.wqf")));
    ASSERT_TRUE(ParseAndRead(&parser)) << AllMessages();
    auto* pOnlyAlpha = static_cast<WQFMaterialBlock*>(parser.GetBlock(WQF_BLOCK_MATERIALS, 4));
    ASSERT_NE(nullptr, pOnlyAlpha);
    EXPECT_FLOAT_EQ(0.5f, pOnlyAlpha->GetAlpha());
    EXPECT_FLOAT_EQ(0.2f, pOnlyAlpha->GetAmbient().g);
    EXPECT_FLOAT_EQ(0.8f, pOnlyAlpha->GetDiffuse().b);
    EXPECT_FLOAT_EQ(0.0f, pOnlyAlpha->GetShininess());
    EXPECT_EQ(1, pOnlyAlpha->GetNumItems());

    auto* pFull = static_cast<WQFMaterialBlock*>(parser.GetBlock(WQF_BLOCK_MATERIALS, 5));
    ASSERT_NE(nullptr, pFull);
    // The x reads as 0, the later %SHININESS of 20 replaces 12, and the alpha missing from the
    // source is written with its default of 1. Cutting at *MATERIALS leaves out the file header.
    EXPECT_EQ("*MATERIALS 5\n%AMBIENT 0.1 0.2 0.3\n%DIFFUSE 1 1 0\n%SPECULAR 0.5 0.5 0.5\n%EMISSIVE 0 0 0\n"
              "%SHININESS 20\n%ALPHA 1\n",
              [&] { const std::string s = CopyBlock(pFull, Path("copy.wqf")); return s.substr(s.find("*MATERIALS")); }());
}

TEST_F(WQFColorBlockTest, BrokenMaterialBlocks)
{
    // Too few values, none at all and too many are each refused, as is a line of numbers with no
    // keyword before it.
    const std::pair<const char*, const char*> cases[] = {
        {"%SHININESS 1 2\n", "Not 3 parameters to %SHININESS section"},
        {"%ALPHA\n", "Not 3 parameters to %ALPHA section"},
        {"%AMBIENT 1 2\n", "Not 3 parameters to %AMBIENT section"},
        {"%EMISSIVE 1 2 3 4\n", "Not 3 parameters to %EMISSIVE section"},
        {"1 2 3\n", "Unknown Identifier found in block."},
    };
    for (const auto& c : cases) ExpectParseFails(std::string("*MATERIALS 1\n") + c.first, c.second);
}

TEST_F(WQFColorBlockTest, DescriptionKeepsItsTextAndCopies)
{
    // Inside the text a # line is dropped, while a line starting with % is kept unless it is %END,
    // which may have words after it. The %s must come through as plain characters.
    WriteText(Path("d.wqf"), "*WQF-1.00\n*DESCRIPTION 6\n%BEGIN\nfirst line\n# a comment\n%KEPT 50%s\n"
                             "%END of it\n*DESCRIPTION 7\n%BEGIN\n%END\n");
    WQFParser parser(W(Path("d.wqf")));
    ASSERT_TRUE(ParseAndRead(&parser)) << AllMessages();
    auto* pText = static_cast<WQFDescriptionBlock*>(parser.GetBlock(WQF_BLOCK_DESCRIPTION, 6));
    auto* pEmpty = static_cast<WQFDescriptionBlock*>(parser.GetBlock(WQF_BLOCK_DESCRIPTION, 7));
    ASSERT_TRUE(pText && pEmpty);
    EXPECT_EQ(WQString(u"first line\n%KEPT 50%s\n"), pText->GetDescriptionText());
    // Items are the kept lines: two here, without the comment.
    EXPECT_EQ(2, pText->GetNumItems());
    EXPECT_EQ(0, pEmpty->GetNumItems());

    const std::string sText = CopyBlock(pText, Path("copy.wqf"));
    EXPECT_EQ("*DESCRIPTION 6\n%BEGIN\nfirst line\n%KEPT 50%s\n%END\n", sText.substr(sText.find("*DESCRIPTION")));
    WQFParser again(W(Path("copy.wqf")));
    ASSERT_TRUE(ParseAndRead(&again)) << AllMessages();
    auto* pCopy = static_cast<WQFDescriptionBlock*>(again.GetBlock(WQF_BLOCK_DESCRIPTION, 6));
    ASSERT_NE(nullptr, pCopy);
    EXPECT_EQ(pText->GetDescriptionText(), pCopy->GetDescriptionText());

    // A parsed block with no text is still written, as its two markers with nothing between them,
    // unlike a block that was never parsed.
    const std::string sEmpty = CopyBlock(pEmpty, Path("empty.wqf"));
    EXPECT_EQ("*DESCRIPTION 7\n%BEGIN\n%END\n", sEmpty.substr(sEmpty.find("*DESCRIPTION")));
}

TEST_F(WQFColorBlockTest, BrokenDescriptionsAndUnparsedWriters)
{
    // The three cases are text before %BEGIN, another block starting before %END, and the file
    // ending before %END.
    const std::pair<const char*, const char*> cases[] = {
        {"*DESCRIPTION 1\ntext\n%END\n", "%BEGIN not found in *DESCRIPTION block"},
        {"*DESCRIPTION 1\n%BEGIN\ntext\n*NODES 1\n1 2 3\n", "No end of description block found. Missing %END"},
        {"*DESCRIPTION 1\n%BEGIN\ntext\n", "No end of description block found. Missing %END"},
    };
    for (const auto& c : cases) ExpectParseFails(c.first, c.second);

    // Built in memory, none of the three has anything to write.
    WQFParser out(W(""));
    out.SetOutputFileName(W(Path("none.wqf")));
    ASSERT_TRUE(out.CreateOutputFile(false, false));
    // Declared after out, so the blocks are destroyed before the parser they point to.
    WQFColorBlock colors(&out, 1);
    WQFMaterialBlock material(&out, 1);
    WQFDescriptionBlock description(&out, 1);
    ClearMessages();
    EXPECT_FALSE(colors.WriteBlock());
    EXPECT_FALSE(material.WriteBlock());
    EXPECT_FALSE(description.WriteBlock());
    EXPECT_NE(std::string::npos, AllMessages().find("Block not parsed")) << AllMessages();
    EXPECT_TRUE(out.CloseOutputFile());
}

}  // namespace
