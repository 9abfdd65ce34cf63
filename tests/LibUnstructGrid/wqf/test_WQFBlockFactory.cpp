// The keyword table and the parser's block factory, one row per keyword.
#include <functional>

#include "WQFBlockRoundTrip.h"
#include "WQOWQF2DPlotBlock.h"
#include "WQOLegacyAPIProperties.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFColorBlock.h"
#include "WQOWQFCrossections.h"
#include "WQOWQFDirections.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFElementPropertiesBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFOstrixStateInfoBlock.h"
#include "WQOWQFOstrixTransformationBlock.h"
#include "WQOWQFOstrixVisibilityBlock.h"
#include "WQOWQFPositionResultBlock.h"
#include "WQOWQFPropertiesBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFSetBlock.h"
#include "WQOWQFTextureBlock.h"
#include "WQOWQFTransformationBlock.h"
#include "WQOWQFTransformationResultBlock.h"

namespace {

using IsClass = std::function<bool(WQFBlock*)>;

// Makes a check for one block class that can be stored in the table beside checks for others. The
// dynamic_cast also accepts classes derived from Block, and a null pointer yields false.
template <class Block>
IsClass Is()
{
    return [](WQFBlock* pBlock) { return dynamic_cast<Block*>(pBlock) != nullptr; };
}

// One row holds what the factory and the conversion functions must yield for a single block type.
// A row's position must equal the numeric value of its type, as the test compares the two.
struct FactoryRow
{
    const char* szKeyword;
    // The type asked for. It differs from storedAs where the factory makes a WQFUnknownBlock in
    // its place, as for *SETTINGS.
    WQFBlockType type;
    // The type the block reports and is stored under.
    WQFBlockType storedAs;
    IsClass isClass;
    // The ID the factory gives a block made with ID 7.
    int iID;
};

// Must stand before kRows: both are initialised at run time in the order of their definitions, and
// the rows copy this object.
const IsClass kUnknown = Is<WQFUnknownBlock>();

// Rows follow the numeric order of the types, so index + 1001 is the binary code: *2DPLOTDATA at
// index 33 has 1034. Two keywords can share a class, as *PROPERTIES and *PROPERTIES_NEW do, but
// each keeps its own type. *SETTINGS and *ITEMS get the IDs 1002 and 1001 in place of the
// requested 7.
const FactoryRow kRows[] = {
    {"*NODES", WQF_BLOCK_NODES, WQF_BLOCK_NODES, Is<WQFNodeBlock>(), 7},
    {"*DUMMY1", WQF_BLOCK_DUMMY1, WQF_BLOCK_UNKNOWN, kUnknown, 7},
    {"*COLORS", WQF_BLOCK_COLORS, WQF_BLOCK_COLORS, Is<WQFColorBlock>(), 7},
    {"*MATERIALS", WQF_BLOCK_MATERIALS, WQF_BLOCK_MATERIALS, Is<WQFMaterialBlock>(), 7},
    {"*DESCRIPTION", WQF_BLOCK_DESCRIPTION, WQF_BLOCK_DESCRIPTION, Is<WQFDescriptionBlock>(), 7},
    {"*INDEXEDFACESET", WQF_BLOCK_INDEXEDFACESET, WQF_BLOCK_INDEXEDFACESET, Is<WQFIndexedFaceSetBlock>(), 7},
    {"*ELEMENTS", WQF_BLOCK_ELEMENTS, WQF_BLOCK_ELEMENTS, Is<WQFElementBlock>(), 7},
    {"*OSTRIXGEOMETRY", WQF_BLOCK_OSTRIXGEOMETRY, WQF_BLOCK_OSTRIXGEOMETRY, Is<WQFOstrixGeometryBlock>(), 7},
    {"*RESULTS", WQF_BLOCK_RESULTS, WQF_BLOCK_RESULTS, Is<WQFResultBlock>(), 7},
    {"*OSTRIXSCALAR", WQF_BLOCK_OSTRIXSCALAR, WQF_BLOCK_OSTRIXSCALAR, Is<WQFOstrixScalarBlock>(), 7},
    {"*OSTRIXVECTOR", WQF_BLOCK_OSTRIXVECTOR, WQF_BLOCK_OSTRIXVECTOR, Is<WQFOstrixVectorBlock>(), 7},
    {"*OSTRIXVISIBILITY", WQF_BLOCK_OSTRIXVISIBILITY, WQF_BLOCK_OSTRIXVISIBILITY, Is<WQFOstrixVisibilityBlock>(), 7},
    {"*TRANSFORMATIONS", WQF_BLOCK_TRANSFORMATIONS, WQF_BLOCK_TRANSFORMATIONS, Is<WQFTransformationBlock>(), 7},
    {"*VIEWPOINTS", WQF_BLOCK_VIEWPOINTS, WQF_BLOCK_VIEWPOINTS, Is<WQFViewpointBlock>(), 7},
    {"*OSTRIXCOMMANDS", WQF_BLOCK_OSTRIXCOMMANDS, WQF_BLOCK_OSTRIXCOMMANDS, Is<WQFOstrixCommandBlock>(), 7},
    {"*2DPLOTSERIES", WQF_BLOCK_2DPLOTSERIES, WQF_BLOCK_2DPLOTSERIES, Is<WQF2DPlotSeriesBlock>(), 7},
    {"*PARTATTRIBUTES", WQF_BLOCK_PARTATTRIBUTES, WQF_BLOCK_UNKNOWN, kUnknown, 7},
    {"*SETTINGS", WQF_BLOCK_SETTINGS, WQF_BLOCK_UNKNOWN, kUnknown, 1002},
    {"*ITEMS", WQF_BLOCK_ITEMS, WQF_BLOCK_UNKNOWN, kUnknown, 1001},
    {"*TEXTURES", WQF_BLOCK_TEXTURES, WQF_BLOCK_TEXTURES, Is<WQFTextureBlock>(), 7},
    {"*USER", WQF_BLOCK_USER, WQF_BLOCK_USER, Is<WQFUserBlock>(), 7},
    {"*INTERNALSTRING", WQF_BLOCK_INTERNALSTRING, WQF_BLOCK_INTERNALSTRING, Is<WQFInternalStringBlock>(), 7},
    {"*POSITIONRESULTS", WQF_BLOCK_POSITIONRESULTS, WQF_BLOCK_POSITIONRESULTS, Is<WQFPositionResultBlock>(), 7},
    {"*OSTRIXPOSITIONRESULT", WQF_BLOCK_OSTRIXPOSITIONRESULT, WQF_BLOCK_OSTRIXPOSITIONRESULT, Is<WQFOstrixPositionResultBlock>(), 7},
    {"*DUMMY2", WQF_BLOCK_DUMMY2, WQF_BLOCK_UNKNOWN, kUnknown, 7},
    {"*TRANSFORMATIONRESULT", WQF_BLOCK_TRANSFORMATIONRESULT, WQF_BLOCK_TRANSFORMATIONRESULT, Is<WQFTransformationResultBlock>(), 7},
    {"*OSTRIXTRANSFORMATION", WQF_BLOCK_OSTRIXTRANSFORMATION, WQF_BLOCK_OSTRIXTRANSFORMATION,
     Is<WQFOstrixTransformationBlock>(), 7},
    {"*CROSSECTIONS", WQF_BLOCK_CROSSECTIONS, WQF_BLOCK_CROSSECTIONS, Is<WQFCrossections>(), 7},
    {"*DIRECTIONS", WQF_BLOCK_DIRECTIONS, WQF_BLOCK_DIRECTIONS, Is<WQFDirections>(), 7},
    {"*PROPERTIES", WQF_BLOCK_PROPERTIES, WQF_BLOCK_PROPERTIES, Is<WQFPropertiesBlock>(), 7},
    {"*OSTRIXSTATEINFO", WQF_BLOCK_OSTRIXSTATEINFO, WQF_BLOCK_OSTRIXSTATEINFO, Is<WQFOstrixStateInfoBlock>(), 7},
    {"*OSTRIXDISPLACEMENT", WQF_BLOCK_OSTRIXDISPLACEMENT, WQF_BLOCK_OSTRIXDISPLACEMENT,
     Is<WQFOstrixDisplacementBlock>(), 7},
    {"*SET", WQF_BLOCK_SET, WQF_BLOCK_SET, Is<WQFSetBlock>(), 7},
    {"*2DPLOTDATA", WQF_BLOCK_2DPLOTDATA, WQF_BLOCK_2DPLOTDATA, Is<WQF2DPlotDataBlock>(), 7},
    {"*ELEMENTPROPERTIES", WQF_BLOCK_ELEMENTPROPERTIES, WQF_BLOCK_ELEMENTPROPERTIES, Is<WQFElementPropertiesBlock>(), 7},
    {"*PROPERTIES_NEW", WQF_BLOCK_PROPERTIES_NEW, WQF_BLOCK_PROPERTIES_NEW, Is<WQFPropertiesBlock>(), 7},
    {"*UNKNOWN", WQF_BLOCK_UNKNOWN, WQF_BLOCK_UNKNOWN, kUnknown, 7},
};

// The test loops up to WQF_NUM_BLOCK_TYPES, so a missing row would mean reading past the end of
// the array; this stops the build instead.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == WQF_NUM_BLOCK_TYPES, "one row per keyword");

class WQFBlockFactoryTest : public wqftest::WQFBlockTest
{
};

// For each row, keyword, type and code are converted in both directions, and then a block is made
// from the type and examined.
TEST_F(WQFBlockFactoryTest, EveryKeywordGetsItsBlock)
{
    WQFParser parser(W(""));
    for (int i = 0; i < WQF_NUM_BLOCK_TYPES; ++i)
    {
        const FactoryRow& row = kRows[i];
        SCOPED_TRACE(row.szKeyword);
        EXPECT_EQ(i, static_cast<int>(row.type));
        EXPECT_EQ(row.type, WQFGetBlockTypeFromKeyword(W(row.szKeyword)));
        EXPECT_EQ(W(row.szKeyword), WQFGetKeywordFromBlockType(row.type));
        EXPECT_EQ(1001 + i, WQFBlockTypeToCode(row.type));
        EXPECT_EQ(row.type, WQFBlockTypeFromCode(1001 + i));

        WQFBlock* pBlock = parser.CreateBlock(row.type, 7);
        ASSERT_NE(nullptr, pBlock);
        // A reference is held while the block is examined and given back at the end of the round.
        // The null check comes first, since it leaves the test at once.
        pBlock->AddRef();
        EXPECT_TRUE(row.isClass(pBlock));
        EXPECT_EQ(row.storedAs, pBlock->GetBlockType());
        EXPECT_EQ(row.iID, pBlock->GetID());
        EXPECT_EQ(&parser, pBlock->GetParser());
        auto* pUnknown = dynamic_cast<WQFUnknownBlock*>(pBlock);
        // The type is tested as well as the class, so a class derived from WQFUnknownBlock that
        // reports its own type would go to the other branch and have to return its own keyword.
        if (pUnknown && pBlock->GetBlockType() == WQF_BLOCK_UNKNOWN)
        {
            // Stored under *UNKNOWN, it still knows the keyword it stands for.
            EXPECT_EQ(row.type, pUnknown->GetOriginalType());
            EXPECT_EQ(W("*UNKNOWN"), pBlock->GetKeyword());
        }
        else
            EXPECT_EQ(W(row.szKeyword), pBlock->GetKeyword());
        pBlock->Release();
    }

    // Keywords are exact; codes past the table are unknown; others are no block type.
    EXPECT_EQ(WQF_BLOCK_UNKNOWN, WQFGetBlockTypeFromKeyword(W("*nodes")));
    EXPECT_EQ(WQF_BLOCK_UNKNOWN, WQFGetBlockTypeFromKeyword(W("*CROSSSECTIONS")));
    // 1037 is the code of *UNKNOWN itself, 1001 + 36. Codes up to 1500 still count as unknown,
    // while 1000 and 1501 lie just outside the range on either side.
    EXPECT_EQ(WQF_BLOCK_UNKNOWN, WQFBlockTypeFromCode(1037));
    EXPECT_EQ(WQF_BLOCK_UNKNOWN, WQFBlockTypeFromCode(1500));
    EXPECT_EQ(WQF_BLOCK_ILLEGAL, WQFBlockTypeFromCode(1000));
    EXPECT_EQ(WQF_BLOCK_ILLEGAL, WQFBlockTypeFromCode(1501));
    // 37 is the number of block types and so the first value past the last valid one, 36.
    for (WQFBlockType illegal : {WQF_BLOCK_ILLEGAL, static_cast<WQFBlockType>(-1), static_cast<WQFBlockType>(37)})
    {
        // Cleared in each round so that the message found comes from this call and not from the
        // one before.
        ClearMessages();
        EXPECT_EQ(nullptr, parser.CreateBlock(illegal, 1));
        EXPECT_TRUE(Logged("Illegal block type")) << AllMessages();
    }
}

// Writes one block of each of several kinds, finds them with a first parse and then reads their
// contents in a second pass over the same file.
TEST_F(WQFBlockFactoryTest, NewBlocksReadInTheParsersSecondPass)
{
    for (wqftest::Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        // The form is captured because the set of blocks depends on it.
        const std::string sPath = WriteBlocks(form, [form](WQFParser* pParser) {
            auto* pSteps = new WQFOstrixTransformationBlock(pParser, 1);
            WQFResultStepInfo* pStep = new WQFResultStepInfo;
            pStep->iStepNumber = 1;
            pStep->aiResultBlockIDs.Append(4);
            ASSERT_TRUE(pSteps->AddStep(pStep));
            ASSERT_TRUE(pParser->AddBlock(pSteps));
            auto* pSections = new WQFCrossections(pParser, 2);
            pSections->SetNumCrossections(1);
            pSections->SetType(6, 0);
            ASSERT_TRUE(pParser->AddBlock(pSections));
            auto* pDirections = new WQFDirections(pParser, 3);
            pDirections->SetNumDirections(1);
            pDirections->SetDirection(0, WQVector(0, 0, 1));
            ASSERT_TRUE(pParser->AddBlock(pDirections));
            // The properties block is left out of the ASCII file, so that file has 6 blocks and
            // the others 7, and ID 4 is missing there.
            if (form != wqftest::Form::Ascii)
            {
                auto* pProperties = new WQFPropertiesBlock(pParser, 4);
                pProperties->GetPropertyGroup()->SetClassType(WQ_CT_NAVIGATION_CUBE);
                pProperties->GetPropertyGroup()->SetContext(0, 1);
                pProperties->GetPropertyGroup()->SetInt(3, 9, false);
                ASSERT_TRUE(pParser->AddBlock(pProperties));
            }
            auto* pStates = new WQFOstrixStateInfoBlock(pParser, 5);
            // A state info with nothing filled in must be accepted, written and read.
            ASSERT_TRUE(pStates->AddStateInfo(new WQFOstrixStateInfo));
            ASSERT_TRUE(pParser->AddBlock(pStates));
            auto* pSet = new WQFSetBlock(pParser, 6);
            ASSERT_TRUE(pSet->AddItem(0, 2));
            ASSERT_TRUE(pParser->AddBlock(pSet));
            auto* pElementProperties = new WQFElementPropertiesBlock(pParser, 7);
            const WQIntArray aiIDs = wqftest::ArrayOf<WQIntArray>({3});
            pElementProperties->SetPropertyIDs(&aiIDs);
            ASSERT_TRUE(pParser->AddBlock(pElementProperties));
        });
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        ASSERT_TRUE(pParser) << AllMessages();
        const int iNumBlocks = form == wqftest::Form::Ascii ? 6 : 7;
        ASSERT_EQ(iNumBlocks, pParser->GetTotalNumBlocks());
        // The first parse has moved the file position. ReadBlocks goes on from the current
        // position, so the file is rewound and its header skipped first.
        ASSERT_EQ(0, pParser->SetFilePosition(0));
        ASSERT_TRUE(pParser->SkipFileHeader());
        ASSERT_TRUE(pParser->ReadBlocks()) << AllMessages();
        for (int i = 0; i < iNumBlocks; ++i)
            EXPECT_TRUE(pParser->GetBlock(i)->IsRead()) << pParser->GetBlock(i)->GetDescription().AsMultiByte();
        // Success alone isn't enough: no warning may have been logged on the way either.
        EXPECT_TRUE(Messages().empty()) << AllMessages();
    }
}

}  // namespace
