/*
 * Checks how four kinds of precomputed result blocks (item, cutting plane, isosurface, isovolume)
 * look up their states, assert on bad input, and store themselves as XML descriptors in an
 * archive. The tests before the fixture use blocks with no database; those built on the fixture
 * send data through a real archive. In a round trip one block writes, a second block reads the
 * same entry back, and an outside tool extracts the text so that its exact form can be compared.
 * Other descriptors are put in by hand to show which defaults apply and which input is refused.
 * Block ID 1 and the entry name ending in 0001 tie writer, reader and extraction together, so they
 * must change together.
 */
#include <string>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxPrecomputedCuttingPlaneBlock.h"
#include "WQOWQFxPrecomputedIsoBlocks.h"
#include "WQOWQFxPrecomputedItemBlock.h"
#include "rvkXmlDocument.h"
#include "WQFxDatabaseArchiveTest.h"
#include "zip/ZipTestSupport.h"
#include "WQFxHeldBlock.h"

namespace {

// Gives plain UTF-8 text, so that comparisons go by content and failures print legibly. An empty
// string takes its own branch and never reaches the pointer from toUtf8.
std::string Utf8(const WQString& s)
{
    const rvk::String r = s.ToRvkString();
    // The temporary returned by toUtf8 lives until the end of this statement, so its bytes are
    // copied into the result before the pointer goes stale.
    return r.isEmpty() ? std::string() : std::string(r.toUtf8().ptr());
}

// Derives four different block IDs from one base, so that a swapped or lost attribute shows up
// after reading: NewPart(10) yields 10, 11, 12 and 13. ExpectPart checks the same offsets, so the
// two must stay in step. The tests hand the part to a state's apParts and do not delete it
// themselves.
WQFxPrecomputedPart* NewPart(int iBase, WQFEMResultMappingType mapping = WQFEM_RESMAPPING_NODES)
{
    WQFxPrecomputedPart* p = new WQFxPrecomputedPart;
    p->m_iIFSBlockID = iBase;
    p->m_iNodeBlockID = iBase + 1;
    p->m_iFringesResultBlockID = iBase + 2;
    p->m_fringesResultMapping = mapping;
    p->m_iVectorResultBlockID = iBase + 3;
    return p;
}

// Sets the ID alone and leaves the other fields as the constructor made them. Several tests rely
// on those untouched fields being written or read back as -1.
template <class STATE>
STATE* NewState(int iID)
{
    STATE* p = new STATE;
    p->m_iID = iID;
    return p;
}

// Pins the defaults of a new item block and the conversion between type names and enumerators in
// both directions.
TEST(WQFxPrecomputedItemBlockTest, ItemTypeKeywords)
{
    Held<WQFxPrecomputedItemBlock> b(new WQFxPrecomputedItemBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_PRECOMPUTED_ITEM, b->GetBlockType());
    // The literal fixes the number behind the default type. It is also index 5 in the name loop
    // below, where the expected name is "Unknown".
    EXPECT_EQ(5, b->GetItemType());
    EXPECT_EQ(-1, b->GetItemID());
    EXPECT_EQ(-1, b->GetCaseID());
    // Matching ignores case but needs the whole word: "cutplane" and "ISOVOLUME" are found, while
    // "Cut plane" with a space gives the none type, as does empty text.
    const struct
    {
        const char16_t* szText;
        WQFxPrecomputedItemType type;
    } aCases[] = {
        {u"Cutplane", WQFX_PRECOMPUTED_CUTPLANE},     {u"cutplane", WQFX_PRECOMPUTED_CUTPLANE},
        {u"IsoSurface", WQFX_PRECOMPUTED_ISOSURFACE}, {u"ISOVOLUME", WQFX_PRECOMPUTED_ISOVOLUME},
        {u"CutSurface", WQFX_PRECOMPUTED_CUTSURFACE}, {u"particleTrace", WQFX_PRECOMPUTED_PARTICLETRACE},
        {u"Unknown", WQFX_PRECOMPUTED_NONE},          {u"Cut plane", WQFX_PRECOMPUTED_NONE},
        {u"", WQFX_PRECOMPUTED_NONE},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.type, b->GetItemTypeFromName(WQString(c.szText))) << Utf8(WQString(c.szText));

    // The position in this array is the enumerator's number, so reordering the enum breaks the
    // loop. Indices 5 and 6 both expect "Unknown", and so does -1 below: numbers outside the five
    // real types get a name instead of failing.
    const char* aszNames[] = {"Cutplane", "IsoSurface", "IsoVolume", "CutSurface", "ParticleTrace", "Unknown", "Unknown"};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(aszNames[i], Utf8(b->GetItemTypeName(static_cast<WQFxPrecomputedItemType>(i))));
    EXPECT_EQ("Unknown", Utf8(b->GetItemTypeName(static_cast<WQFxPrecomputedItemType>(-1))));
}

// Shows the special lookup rule of item blocks: a state with ID -1 answers for any requested ID,
// but only while it is the sole state. Each scope starts with a fresh block because the rule
// depends on the number of states.
TEST(WQFxPrecomputedItemBlockTest, FindStateRules)
{
    {
        Held<WQFxPrecomputedItemBlock> b(new WQFxPrecomputedItemBlock(nullptr, 1));
        // With no states there is nothing to stand in, so even -1, the ID of a state without a
        // number, finds nothing.
        EXPECT_EQ(nullptr, b->FindState(-1));
        WQFxPrecomputedItemState* pAny = NewState<WQFxPrecomputedItemState>(-1);
        ASSERT_TRUE(b->AddState(pAny));
        EXPECT_EQ(pAny, b->FindState(0));
        EXPECT_EQ(pAny, b->FindState(42));
        EXPECT_EQ(pAny, b->FindState(-1));
        WQFxPrecomputedItemState* pSeven = NewState<WQFxPrecomputedItemState>(7);
        ASSERT_TRUE(b->AddState(pSeven));
        EXPECT_EQ(2, b->GetNumStates());
        EXPECT_EQ(pAny, b->FindState(-1));
        EXPECT_EQ(pSeven, b->FindState(7));
        EXPECT_EQ(nullptr, b->FindState(42));
        EXPECT_EQ(pSeven, b->GetState(1));
    }
    {
        Held<WQFxPrecomputedItemBlock> b(new WQFxPrecomputedItemBlock(nullptr, 1));
        // Being the only state is not enough: this one has a real ID, so it answers to 7 and to
        // neither 8 nor -1.
        WQFxPrecomputedItemState* pSeven = NewState<WQFxPrecomputedItemState>(7);
        ASSERT_TRUE(b->AddState(pSeven));
        EXPECT_EQ(pSeven, b->FindState(7));
        EXPECT_EQ(nullptr, b->FindState(8));
        EXPECT_EQ(nullptr, b->FindState(-1));
    }
    // The other precomputed blocks have no single-record rule.
    Held<WQFxPrecomputedCuttingPlaneBlock> cp(new WQFxPrecomputedCuttingPlaneBlock(nullptr, 1));
    Held<WQFxPrecomputedIsosurfaceBlock> is(new WQFxPrecomputedIsosurfaceBlock(nullptr, 1));
    Held<WQFxPrecomputedIsovolumeBlock> iv(new WQFxPrecomputedIsovolumeBlock(nullptr, 1));
    ASSERT_TRUE(cp->AddState(NewState<WQFxPrecomputedCuttingPlaneState>(-1)));
    ASSERT_TRUE(is->AddState(NewState<WQFxPrecomputedIsosurfaceState>(-1)));
    ASSERT_TRUE(iv->AddState(NewState<WQFxPrecomputedIsovolumeState>(-1)));
    EXPECT_EQ(nullptr, cp->FindState(3));
    EXPECT_EQ(nullptr, is->FindState(3));
    EXPECT_EQ(nullptr, iv->FindState(3));
    // Asking for -1 still succeeds here because it is an ordinary exact match on the stored ID.
    EXPECT_EQ(cp->GetState(0), cp->FindState(-1));
    EXPECT_EQ(is->GetState(0), is->FindState(-1));
    EXPECT_EQ(iv->GetState(0), iv->FindState(-1));
}

// Each check names the text expected in the assertion, which is the name of the variable under
// test inside the block. Renaming such a variable there means changing the text here as well.
TEST(WQFxPrecomputedBlocksTest, AssertionsOnMissingDatabaseAndNullEntries)
{
    Held<WQFxPrecomputedItemBlock> item(new WQFxPrecomputedItemBlock(nullptr, 1));
    Held<WQFxPrecomputedCuttingPlaneBlock> cp(new WQFxPrecomputedCuttingPlaneBlock(nullptr, 1));
    Held<WQFxPrecomputedIsosurfaceBlock> is(new WQFxPrecomputedIsosurfaceBlock(nullptr, 1));
    Held<WQFxPrecomputedIsovolumeBlock> iv(new WQFxPrecomputedIsovolumeBlock(nullptr, 1));
    // Reading needs a database to read from, and these blocks were built with a null one.
    EXPECT_RVK_ASSERT(item->ReadBlock(), "m_pDatabase");
    EXPECT_RVK_ASSERT(cp->ReadBlock(), "m_pDatabase");
    EXPECT_RVK_ASSERT(is->ReadBlock(), "m_pDatabase");
    EXPECT_RVK_ASSERT(iv->ReadBlock(), "m_pDatabase");

    // Null parts, then null states.
    WQFxPrecomputedItemState* pItemState = NewState<WQFxPrecomputedItemState>(1);
    // The state itself is valid and just its part is null, so writing has to get as far as the
    // list of parts before it asserts. That happens although no database is set.
    pItemState->apParts.Add(nullptr);
    item->AddState(pItemState);
    WQFxPrecomputedCuttingPlaneState* pCpState = NewState<WQFxPrecomputedCuttingPlaneState>(1);
    pCpState->apParts.Add(nullptr);
    cp->AddState(pCpState);
    WQFxPrecomputedIsosurfaceState* pIsState = NewState<WQFxPrecomputedIsosurfaceState>(1);
    pIsState->apParts.Add(nullptr);
    is->AddState(pIsState);
    WQFxPrecomputedIsovolumeState* pIvState = NewState<WQFxPrecomputedIsovolumeState>(1);
    pIvState->apParts.Add(nullptr);
    iv->AddState(pIvState);
    EXPECT_RVK_ASSERT(item->WriteBlock(), "pPart");
    EXPECT_RVK_ASSERT(cp->WriteBlock(), "pPart");
    EXPECT_RVK_ASSERT(is->WriteBlock(), "pPart");
    EXPECT_RVK_ASSERT(iv->WriteBlock(), "pPart");

    // New blocks are needed because those above already hold a valid state with a null part, which
    // would raise the part assertion instead of the one for states.
    Held<WQFxPrecomputedItemBlock> item2(new WQFxPrecomputedItemBlock(nullptr, 1));
    Held<WQFxPrecomputedCuttingPlaneBlock> cp2(new WQFxPrecomputedCuttingPlaneBlock(nullptr, 1));
    Held<WQFxPrecomputedIsosurfaceBlock> is2(new WQFxPrecomputedIsosurfaceBlock(nullptr, 1));
    Held<WQFxPrecomputedIsovolumeBlock> iv2(new WQFxPrecomputedIsovolumeBlock(nullptr, 1));
    item2->AddState(nullptr);
    cp2->AddState(nullptr);
    is2->AddState(nullptr);
    iv2->AddState(nullptr);
    EXPECT_RVK_ASSERT(item2->WriteBlock(), "pState");
    EXPECT_RVK_ASSERT(cp2->WriteBlock(), "pState");
    EXPECT_RVK_ASSERT(is2->WriteBlock(), "pState");
    EXPECT_RVK_ASSERT(iv2->WriteBlock(), "pState");
    // ID 99 matches nothing, so the search has to visit the null entry. The item and cutting plane
    // blocks report a different variable name from the two iso blocks.
    EXPECT_RVK_ASSERT(item2->FindState(99), "pInfo");
    EXPECT_RVK_ASSERT(cp2->FindState(99), "pInfo");
    EXPECT_RVK_ASSERT(is2->FindState(99), "pState");
    EXPECT_RVK_ASSERT(iv2->FindState(99), "pState");
}

// Empty blocks hold nothing that could assert on null, so the missing database is what makes the
// write return false and print its message.
TEST(WQFxPrecomputedBlocksTest, WriteWithoutDatabaseFails)
{
    Held<WQFxPrecomputedItemBlock> item(new WQFxPrecomputedItemBlock(nullptr, 1));
    Held<WQFxPrecomputedCuttingPlaneBlock> cp(new WQFxPrecomputedCuttingPlaneBlock(nullptr, 1));
    Held<WQFxPrecomputedIsosurfaceBlock> is(new WQFxPrecomputedIsosurfaceBlock(nullptr, 1));
    Held<WQFxPrecomputedIsovolumeBlock> iv(new WQFxPrecomputedIsovolumeBlock(nullptr, 1));
    WQFxBlock* apBlocks[] = {item.ptr, cp.ptr, is.ptr, iv.ptr};
    // Calling through the base type lets one loop drive all four kinds; the block type is printed
    // to tell which of them failed.
    for (WQFxBlock* pBlock : apBlocks)
    {
        // Created anew in each pass, so that a message printed for one block cannot satisfy the
        // check for the next.
        ConsoleCapture console;
        EXPECT_FALSE(pBlock->WriteBlock()) << pBlock->GetBlockType();
        EXPECT_NE(std::string::npos, console.text().find("File write error")) << console.text();
    }
}

// Adds ways to reach a descriptor without going through a block: Put stores raw text,
// StoredDescriptor fetches what was stored, and NewReader makes a block that will load it. All
// three work on entry 0001 of a type, so a test has one current descriptor per type and a later
// write takes the place of an earlier one.
class WQFxPrecomputedArchiveTest : public WQFxDatabaseArchiveTest
{
protected:
    WQFxPrecomputedArchiveTest() : WQFxDatabaseArchiveTest("precomputed.wqfx") {}

    // Without the printer's indentation, so that expectations read as one line.
    static std::string Compact(const std::string& sXml)
    {
        std::string s;
        for (size_t i = 0; i < sXml.size(); i++)
        {
            // Newlines and tabs are dropped wherever they stand, inside attribute values too, so
            // expected texts must not contain them. Spaces are kept, because they separate
            // attributes.
            if (sXml[i] == '\n' || sXml[i] == '\t')
                continue;
            // Brings both styles of empty element to one form: <State ID="2" /> becomes <State
            // ID="2"/>. The index moves on by 2 here and by 1 in the loop header, which skips the
            // three characters matched.
            if (sXml.compare(i, 3, " />") == 0)
            {
                s += "/>";
                i += 2;
                continue;
            }
            s += sXml[i];
        }
        return s;
    }

    // Makes the shell take a path literally, spaces included. The text must not contain a single
    // quote, since that would end the quoting early.
    static std::string Quote(const std::string& s) { return "'" + s + "'"; }

    // The descriptor as stored, checked for well-formedness by an outside tool.
    std::string StoredDescriptor(const std::string& sType)
    {
        // Another process is about to read the archive file, so it is closed first and opened
        // again afterwards. Without the reopening, a later Put or ReadBlock in the same test would
        // have no open archive.
        EXPECT_TRUE(m_access.Close());
        // The path uses forward slashes for the unzip tool, whereas Put and NewReader pass
        // backslashes to the library; both forms name the same entry.
        const std::string sEntry = "Database001/" + sType + "/" + sType + "0001.xml";
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sEntry));
        // The status of a pipeline is that of its last command, so this checks the verdict of
        // xmllint. An entry that cannot be extracted fails as well, because empty input is not a
        // well-formed document.
        EXPECT_EQ(0, RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sEntry) + " | xmllint --noout -").iStatus)
            << r.sOutput;
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        return Compact(r.sOutput);
    }

    // Bypasses the blocks, so that descriptors no block would write can be tested. The name
    // includes the database folder, which NewReader leaves out because a block's filename is
    // relative to its database. A failed ASSERT leaves this helper only; the calling test runs on
    // and then fails in its own checks.
    void Put(const std::string& sType, const std::string& sXml)
    {
        const std::string sName = "Database001\\" + sType + "\\" + sType + "0001.xml";
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(sName.c_str()), sXml.data(), static_cast<unsigned int>(sXml.size()), true));
    }

    // A separate block guarantees that the values checked came from the archive and not from the
    // writer's memory. It has to be given its filename, since it has never been written itself.
    // Its ID of 1 must agree with the ID attribute in the descriptor, otherwise ReadBlock refuses
    // it.
    template <class BLOCK>
    BLOCK* NewReader(const std::string& sType)
    {
        BLOCK* p = new BLOCK(m_pDatabase, 1);
        p->SetFilename(WQString((sType + "\\" + sType + "0001.xml").c_str()));
        return p;
    }

};

// As a macro it reports a failure at the line of the test, and prints the whole descriptor. The
// text argument is evaluated a second time when the check fails, which matters if it is a call
// such as StoredDescriptor.
#define EXPECT_CONTAINS(text, part) EXPECT_NE(std::string::npos, (text).find(part)) << (text)

// Counterpart of NewPart: base 20 expects 20, 21, 22 and 23. The null check comes first because
// the checks after it dereference the pointer; it ends this helper, not the calling test. The
// part's colour is left out, as just the cutting plane test sets one.
void ExpectPart(const WQFxPrecomputedPart* p, int iBase, WQFEMResultMappingType mapping)
{
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(iBase, p->m_iIFSBlockID);
    EXPECT_EQ(iBase + 1, p->m_iNodeBlockID);
    EXPECT_EQ(iBase + 2, p->m_iFringesResultBlockID);
    EXPECT_EQ(mapping, p->m_fringesResultMapping);
    EXPECT_EQ(iBase + 3, p->m_iVectorResultBlockID);
}

// One state has a grid and the other has none, which shows that the grid's node block ID decides
// whether grid values are stored at all.
TEST_F(WQFxPrecomputedArchiveTest, ItemCutPlaneRoundTrip)
{
    Held<WQFxPrecomputedItemBlock> b(new WQFxPrecomputedItemBlock(nullptr, 1));
    b->SetItemType(WQFX_PRECOMPUTED_CUTPLANE);
    b->SetItemID(3);
    b->SetCaseID(2);
    WQFxPrecomputedItemState* pGrid = NewState<WQFxPrecomputedItemState>(1);
    // Zero is a valid block ID. Only -1 means that there is no grid, so a test for "greater than
    // zero" in the writer would lose this one.
    pGrid->m_iGridNodeBlockID = 0;
    pGrid->m_iGridNumI = 10;
    pGrid->m_iGridNumJ = 20;
    pGrid->m_iGridComputedResultBlockID = 4;
    pGrid->m_iGridScalarResultBlockID = 5;
    pGrid->m_iGridVectorResultBlockID = -1;
    pGrid->m_iTracePositionNodeBlockID = 9;  // not a trace item: never written
    pGrid->apParts.Add(NewPart(10));
    pGrid->apParts.Add(NewPart(20, WQFEM_RESMAPPING_ELEMENTS));
    WQFxPrecomputedItemState* pNoGrid = NewState<WQFxPrecomputedItemState>(2);
    pNoGrid->m_iGridNodeBlockID = -1;
    pNoGrid->m_iGridNumI = 10;  // lost with the grid
    ASSERT_TRUE(b->AddState(pGrid));
    ASSERT_TRUE(b->AddState(pNoGrid));
    // The block was built without a database and receives it here, as the argument of the write.
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxPrecomputedItemBlock> r(NewReader<WQFxPrecomputedItemBlock>("PrecomputedItem"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(WQFX_PRECOMPUTED_CUTPLANE, r->GetItemType());
    EXPECT_EQ(3, r->GetItemID());
    EXPECT_EQ(2, r->GetCaseID());
    ASSERT_EQ(2, r->GetNumStates());
    const WQFxPrecomputedItemState* p1 = r->GetState(0);
    EXPECT_EQ(1, p1->m_iID);
    EXPECT_EQ(0, p1->m_iGridNodeBlockID);
    EXPECT_EQ(10, p1->m_iGridNumI);
    EXPECT_EQ(20, p1->m_iGridNumJ);
    EXPECT_EQ(4, p1->m_iGridComputedResultBlockID);
    EXPECT_EQ(5, p1->m_iGridScalarResultBlockID);
    EXPECT_EQ(-1, p1->m_iGridVectorResultBlockID);
    // The value 9 set above was not stored, so the reader is left with the default.
    EXPECT_EQ(-1, p1->m_iTracePositionNodeBlockID);
    ASSERT_EQ(2, p1->apParts.GetSize());
    ExpectPart(p1->apParts[0], 10, WQFEM_RESMAPPING_NODES);
    ExpectPart(p1->apParts[1], 20, WQFEM_RESMAPPING_ELEMENTS);
    const WQFxPrecomputedItemState* p2 = r->FindState(2);
    ASSERT_NE(nullptr, p2);
    EXPECT_EQ(-1, p2->m_iGridNodeBlockID);
    EXPECT_EQ(-1, p2->m_iGridNumI);
    EXPECT_EQ(0, p2->apParts.GetSize());

    // Read once; Clear empties and lets the descriptor be read again.
    EXPECT_TRUE(r->ReadBlock());
    // Had the second ReadBlock loaded the descriptor again, its states would have been added to
    // the existing ones and the count would be 4.
    EXPECT_EQ(2, r->GetNumStates());
    r->Clear();
    EXPECT_EQ(0, r->GetNumStates());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumStates());

    const std::string sXml = StoredDescriptor("PrecomputedItem");
    // The search text is one unbroken run, so it fixes the order of the attributes as well as
    // their values.
    EXPECT_CONTAINS(sXml, "ID=\"1\" ItemType=\"Cutplane\" ItemID=\"3\" CaseID=\"2\">");
    EXPECT_CONTAINS(sXml, "<State ID=\"1\"><Part IFSBlockID=\"10\" NodeBlockID=\"11\" FringesResultBlockID=\"12\" "
                          "FringesResultMapping=\"Node\" VectorResultBlockID=\"13\"/>");
    EXPECT_CONTAINS(sXml, "FringesResultMapping=\"Element\"");
    // Once a grid is written, all its attributes are, including an unset one as -1. The closing
    // State tag shows that the grid comes after the parts.
    EXPECT_CONTAINS(sXml, "<Grid NodeBlockID=\"0\" NumI=\"10\" NumJ=\"20\" ComputedResultBlockID=\"4\" "
                          "ScalarResultBlockID=\"5\" VectorResultBlockID=\"-1\"/></State>");
    // Without parts and without a grid nothing remains but the ID; the NumI of 10 has left no
    // mark.
    EXPECT_CONTAINS(sXml, "<State ID=\"2\"/>");
    EXPECT_EQ(std::string::npos, sXml.find("ParticleTrace")) << sXml;
}

// Trace IDs are stored one by one: those equal to -1 are left out, unlike grid attributes, which
// are written together.
TEST_F(WQFxPrecomputedArchiveTest, ItemParticleTraceKeepsOnlyDefinedTraceIDs)
{
    Held<WQFxPrecomputedItemBlock> b(new WQFxPrecomputedItemBlock(nullptr, 1));
    b->SetItemType(WQFX_PRECOMPUTED_PARTICLETRACE);
    WQFxPrecomputedItemState* pSome = NewState<WQFxPrecomputedItemState>(1);
    // Zero counts as defined here too, so it must be written and come back as 0 rather than -1.
    pSome->m_iTracePositionNodeBlockID = 0;
    pSome->m_iTraceVectorResultBlockID = 8;
    pSome->m_iGridNodeBlockID = 3;  // not a cut plane: never written
    // No trace ID is set in this state, but it has a part, which shows that an empty trace element
    // does not keep the parts from being stored.
    WQFxPrecomputedItemState* pNone = NewState<WQFxPrecomputedItemState>(2);
    pNone->apParts.Add(NewPart(1));
    ASSERT_TRUE(b->AddState(pSome));
    ASSERT_TRUE(b->AddState(pNone));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxPrecomputedItemBlock> r(NewReader<WQFxPrecomputedItemBlock>("PrecomputedItem"));
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(2, r->GetNumStates());
    const WQFxPrecomputedItemState* p1 = r->GetState(0);
    EXPECT_EQ(0, p1->m_iTracePositionNodeBlockID);
    EXPECT_EQ(-1, p1->m_iTraceTimeResultBlockID);
    EXPECT_EQ(-1, p1->m_iTraceScalarResultBlockID);
    EXPECT_EQ(8, p1->m_iTraceVectorResultBlockID);
    EXPECT_EQ(-1, p1->m_iGridNodeBlockID);
    ASSERT_EQ(1, r->GetState(1)->apParts.GetSize());

    const std::string sXml = StoredDescriptor("PrecomputedItem");
    EXPECT_CONTAINS(sXml, "ItemType=\"ParticleTrace\"");
    // Time and scalar IDs were never set, so their attributes are absent; reading turns the
    // absence back into -1.
    EXPECT_CONTAINS(sXml, "<ParticleTrace PositionNodeBlockID=\"0\" VectorResultBlockID=\"8\"/>");
    // The trace element is written for a trace item even when it has no attributes, and it stands
    // before the parts, whereas a grid follows them.
    EXPECT_CONTAINS(sXml, "<State ID=\"2\"><ParticleTrace/><Part ");
    EXPECT_EQ(std::string::npos, sXml.find("<Grid")) << sXml;
}

// Feeds the reader the same state under different item types, to show that the type on the root
// decides which child elements are used.
TEST_F(WQFxPrecomputedArchiveTest, ItemHandWrittenDescriptors)
{
    // Packs several oddities into one state: a second grid, an unknown element, a part without a
    // mapping, a block ID that is not a number and a mapping in lower case. None of them may make
    // the read fail.
    const std::string sState =
        "<State ID=\"4\"><Grid NodeBlockID=\"1\" NumI=\"2\"/><Grid NodeBlockID=\"9\"/>"
        "<ParticleTrace TimeResultBlockID=\"6\"/><Other/>"
        "<Part IFSBlockID=\"5\"/><Part NodeBlockID=\"x\" FringesResultMapping=\"element\"/></State>";
    const struct
    {
        const char* szRootAttributes;
        WQFxPrecomputedItemType type;
    } aCases[] = {
        {"ItemType=\"cutplane\" ItemID=\"7\"", WQFX_PRECOMPUTED_CUTPLANE},
        {"ItemType=\"PARTICLETRACE\" CaseID=\"3\"", WQFX_PRECOMPUTED_PARTICLETRACE},
        {"ItemType=\"Isosurface\"", WQFX_PRECOMPUTED_ISOSURFACE},
        {"ItemType=\"bogus\"", WQFX_PRECOMPUTED_NONE},
        {"", WQFX_PRECOMPUTED_NONE},
    };
    for (const auto& c : aCases)
    {
        // The trailing empty State has no ID attribute. It must still count as a state, with ID
        // -1, which the last check of the loop confirms.
        Put("PrecomputedItem", std::string("<?xml version=\"1.0\"?>\n<PrecomputedItem ID=\"1\" ") + c.szRootAttributes +
                                   ">" + sState + "<State/></PrecomputedItem>");
        Held<WQFxPrecomputedItemBlock> r(NewReader<WQFxPrecomputedItemBlock>("PrecomputedItem"));
        ASSERT_TRUE(r->ReadBlock()) << c.szRootAttributes;
        EXPECT_EQ(c.type, r->GetItemType()) << c.szRootAttributes;
        ASSERT_EQ(2, r->GetNumStates());
        const WQFxPrecomputedItemState* p = r->GetState(0);
        EXPECT_EQ(4, p->m_iID);
        const bool bCut = c.type == WQFX_PRECOMPUTED_CUTPLANE;
        const bool bTrace = c.type == WQFX_PRECOMPUTED_PARTICLETRACE;
        // Only the first "Grid" counts, and only for a cut plane; the trace only for a trace.
        EXPECT_EQ(bCut ? 1 : -1, p->m_iGridNodeBlockID);
        EXPECT_EQ(bCut ? 2 : -1, p->m_iGridNumI);
        EXPECT_EQ(-1, p->m_iGridNumJ);
        EXPECT_EQ(bTrace ? 6 : -1, p->m_iTraceTimeResultBlockID);
        ASSERT_EQ(2, p->apParts.GetSize());
        EXPECT_EQ(5, p->apParts[0]->m_iIFSBlockID);
        EXPECT_EQ(-1, p->apParts[0]->m_iNodeBlockID);
        EXPECT_EQ(WQFEM_RESMAPPING_NODES, p->apParts[0]->m_fringesResultMapping);
        // The text "x" is not a number and yields the default -1, not 0, which would be a valid
        // block ID.
        EXPECT_EQ(-1, p->apParts[1]->m_iNodeBlockID);
        EXPECT_EQ(WQFEM_RESMAPPING_ELEMENTS, p->apParts[1]->m_fringesResultMapping);
        EXPECT_EQ(-1, r->GetState(1)->m_iID);
    }

    // An unknown type is written as "Unknown" and reads back as none.
    Held<WQFxPrecomputedItemBlock> r(NewReader<WQFxPrecomputedItemBlock>("PrecomputedItem"));
    // The archive still holds the last case of the loop, the one with no ItemType attribute. The
    // write below therefore turns a missing type into an explicit one.
    ASSERT_TRUE(r->ReadBlock());
    // No database is passed this time: NewReader already gave the block one.
    ASSERT_TRUE(r->WriteBlock());
    Held<WQFxPrecomputedItemBlock> r2(NewReader<WQFxPrecomputedItemBlock>("PrecomputedItem"));
    ASSERT_TRUE(r2->ReadBlock());
    EXPECT_EQ(WQFX_PRECOMPUTED_NONE, r2->GetItemType());
    EXPECT_CONTAINS(StoredDescriptor("PrecomputedItem"), "ItemType=\"Unknown\"");
}

// A refused descriptor must leave the block exactly as it was. The reader therefore has to check
// the root element and its ID before it assigns or clears anything.
TEST_F(WQFxPrecomputedArchiveTest, BadDescriptorsFailAndLeaveTheBlock)
{
    const char* aszTypes[] = {"PrecomputedItem", "PrecomputedCuttingPlane", "PrecomputedIsosurface", "PrecomputedIsovolume"};
    for (const char* szType : aszTypes)
    {
        const std::string sType = szType;
        // In order: a different root element, an ID other than the block's 1, no ID at all, and
        // text that breaks off inside a tag. The first three are well-formed XML, so they must be
        // refused for their content.
        const std::string aXml[] = {
            "<?xml version=\"1.0\"?>\n<Nodes ID=\"1\"/>",
            "<?xml version=\"1.0\"?>\n<" + sType + " ID=\"2\"/>",
            "<?xml version=\"1.0\"?>\n<" + sType + "/>",
            "<" + sType + " ID=\"1\"><State",
        };
        for (const std::string& sXml : aXml)
        {
            Put(sType, sXml);
            ConsoleCapture console;
            if (sType == "PrecomputedItem")
            {
                Held<WQFxPrecomputedItemBlock> r(NewReader<WQFxPrecomputedItemBlock>(sType));
                // The value 5 and the one state serve as markers. If a failed read reset or partly
                // filled the block, one of the two checks after it would notice. The other
                // branches do the same with the case ID.
                r->SetItemID(5);
                ASSERT_TRUE(r->AddState(NewState<WQFxPrecomputedItemState>(7)));
                EXPECT_FALSE(r->ReadBlock()) << sXml;
                EXPECT_EQ(5, r->GetItemID());
                EXPECT_EQ(1, r->GetNumStates());
            }
            else if (sType == "PrecomputedCuttingPlane")
            {
                Held<WQFxPrecomputedCuttingPlaneBlock> r(NewReader<WQFxPrecomputedCuttingPlaneBlock>(sType));
                r->SetCaseID(5);
                ASSERT_TRUE(r->AddState(NewState<WQFxPrecomputedCuttingPlaneState>(7)));
                EXPECT_FALSE(r->ReadBlock()) << sXml;
                EXPECT_EQ(5, r->GetCaseID());
                EXPECT_EQ(1, r->GetNumStates());
            }
            else if (sType == "PrecomputedIsosurface")
            {
                Held<WQFxPrecomputedIsosurfaceBlock> r(NewReader<WQFxPrecomputedIsosurfaceBlock>(sType));
                r->SetCaseID(5);
                ASSERT_TRUE(r->AddState(NewState<WQFxPrecomputedIsosurfaceState>(7)));
                EXPECT_FALSE(r->ReadBlock()) << sXml;
                EXPECT_EQ(5, r->GetCaseID());
                EXPECT_EQ(1, r->GetNumStates());
            }
            else
            {
                Held<WQFxPrecomputedIsovolumeBlock> r(NewReader<WQFxPrecomputedIsovolumeBlock>(sType));
                r->SetCaseID(5);
                ASSERT_TRUE(r->AddState(NewState<WQFxPrecomputedIsovolumeState>(7)));
                EXPECT_FALSE(r->ReadBlock()) << sXml;
                EXPECT_EQ(5, r->GetCaseID());
                EXPECT_EQ(1, r->GetNumStates());
            }
            // The base's message only; the blocks add none of their own.
            EXPECT_FALSE(console.text().empty());
            EXPECT_EQ(std::string::npos, console.text().find("Invalid XML")) << console.text();
        }
    }
}

// Covers the defaults of a new block, then the full set of attributes, the colour of a part, and
// the grid rule already seen with items.
TEST_F(WQFxPrecomputedArchiveTest, CuttingPlaneRoundTrip)
{
    Held<WQFxPrecomputedCuttingPlaneBlock> b(new WQFxPrecomputedCuttingPlaneBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_PRECOMPUTED_CUTTING_PLANE, b->GetBlockType());
    EXPECT_EQ(1.0, b->GetNormal().z);
    EXPECT_EQ(0.0, b->GetNormal().x);
    EXPECT_TRUE(WQByteColor(255, 255, 255) == b->GetSurfaceColor());
    EXPECT_EQ("surface", Utf8(b->GetDrawStyle()));
    EXPECT_TRUE(b->GetSurfaceVisible());
    EXPECT_EQ(1.0f, b->GetOpacity());
    EXPECT_EQ(0.5f, b->GetSpecularIntensity());

    b->SetCaseID(2);
    b->SetCuttingPlaneID(6);
    // The fractions used in this test, such as 1.5, 0.25 and 0.125, are exact in binary, so the
    // values read back can be compared with plain equality.
    b->SetPoint(WQVector(1.5, -2.0, 0.25));
    b->SetNormal(WQVector(0.0, 1.0, 0.0));
    b->SetMapScalarResultId(3);
    b->SetMapVectorResultId(4);
    b->SetGridSpacing(0.125);
    // This value, and the colour, opacity, intensity and draw style set below, differ from the
    // defaults checked above; an attribute lost on the way would thus be seen.
    b->SetSurfaceVisible(false);
    // Colours are stored as fractions of 255: the blue part 51 becomes 51 / 255 = 0.2, so the
    // descriptor holds "1 0 0.2". Reading must arrive at 51 again, without losing a step to
    // rounding.
    b->SetSurfaceColor(WQByteColor(255, 0, 51));
    b->SetOpacity(0.75f);
    b->SetSpecularIntensity(0.25f);
    b->SetUseClipping(true);
    b->SetGridLinesVisible(true);
    // The draw style is free text; it is carried through unchanged and not compared with a list of
    // known styles.
    b->SetDrawStyle(WQString(u"any text"));
    WQFxPrecomputedCuttingPlaneState* pState = NewState<WQFxPrecomputedCuttingPlaneState>(1);
    WQFxPrecomputedPart* pPart = NewPart(10);
    // Differs from the block's colour, so that a part which wrongly took over the block's colour
    // would be noticed. The blue value 102 is stored as 0.4.
    pPart->m_surfaceColor = WQByteColor(0, 255, 102);
    pState->apParts.Add(pPart);
    pState->m_iGridNodeBlockID = 2;
    pState->m_iGridNumI = 5;
    pState->m_iGridNumJ = 6;
    WQFxPrecomputedCuttingPlaneState* pNoGrid = NewState<WQFxPrecomputedCuttingPlaneState>(2);
    // With no node block ID set there is no grid, so this number is not stored and reads back as
    // -1.
    pNoGrid->m_iGridNumI = 5;
    ASSERT_TRUE(b->AddState(pState));
    ASSERT_TRUE(b->AddState(pNoGrid));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxPrecomputedCuttingPlaneBlock> r(NewReader<WQFxPrecomputedCuttingPlaneBlock>("PrecomputedCuttingPlane"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetCaseID());
    EXPECT_EQ(6, r->GetCuttingPlaneID());
    EXPECT_EQ(1.5, r->GetPoint().x);
    EXPECT_EQ(-2.0, r->GetPoint().y);
    EXPECT_EQ(0.25, r->GetPoint().z);
    EXPECT_EQ(1.0, r->GetNormal().y);
    EXPECT_EQ(0.0, r->GetNormal().z);
    EXPECT_EQ(3, r->GetMapScalarResultId());
    EXPECT_EQ(4, r->GetMapVectorResultId());
    EXPECT_EQ(0.125, r->GetGridSpacing());
    EXPECT_FALSE(r->GetSurfaceVisible());
    EXPECT_TRUE(WQByteColor(255, 0, 51) == r->GetSurfaceColor());
    EXPECT_EQ(0.75f, r->GetOpacity());
    EXPECT_EQ(0.25f, r->GetSpecularIntensity());
    EXPECT_TRUE(r->GetUseClipping());
    EXPECT_TRUE(r->GetGridLinesVisible());
    EXPECT_EQ("any text", Utf8(r->GetDrawStyle()));
    ASSERT_EQ(2, r->GetNumStates());
    const WQFxPrecomputedCuttingPlaneState* p1 = r->FindState(1);
    ASSERT_NE(nullptr, p1);
    EXPECT_EQ(2, p1->m_iGridNodeBlockID);
    EXPECT_EQ(5, p1->m_iGridNumI);
    EXPECT_EQ(6, p1->m_iGridNumJ);
    EXPECT_EQ(-1, p1->m_iGridComputedResultBlockID);
    ASSERT_EQ(1, p1->apParts.GetSize());
    ExpectPart(p1->apParts[0], 10, WQFEM_RESMAPPING_NODES);
    EXPECT_TRUE(WQByteColor(0, 255, 102) == p1->apParts[0]->m_surfaceColor);
    EXPECT_EQ(-1, r->GetState(1)->m_iGridNumI);
    EXPECT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumStates());
    r->Clear();
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumStates());

    const std::string sXml = StoredDescriptor("PrecomputedCuttingPlane");
    EXPECT_CONTAINS(sXml, "ID=\"1\" CaseID=\"2\" CuttingPlaneID=\"6\" Point=\"1.5 -2 0.25\" Normal=\"0 1 0\" "
                          "MapScalarResultId=\"3\" MapVectorResultId=\"4\" GridSpacing=\"0.125\" SurfaceVisible=\"false\" "
                          "SurfaceColor=\"1 0 0.2\" Opacity=\"0.75\" SpecularIntensity=\"0.25\" UseClipping=\"true\" "
                          "GridLinesVisible=\"true\" DrawStyle=\"any text\">");
    // Parts of a cutting plane carry a SurfaceColor attribute of their own; parts of items and
    // isosurfaces are written without one.
    EXPECT_CONTAINS(sXml, "<Part IFSBlockID=\"10\" NodeBlockID=\"11\" FringesResultBlockID=\"12\" "
                          "FringesResultMapping=\"Node\" VectorResultBlockID=\"13\" SurfaceColor=\"0 1 0.4\"/>");
    EXPECT_CONTAINS(sXml, "<Grid NodeBlockID=\"2\" NumI=\"5\" NumJ=\"6\" ComputedResultBlockID=\"-1\" "
                          "ScalarResultBlockID=\"-1\" VectorResultBlockID=\"-1\"/>");
    EXPECT_CONTAINS(sXml, "<State ID=\"2\"/>");
}

TEST_F(WQFxPrecomputedArchiveTest, CuttingPlaneReadingDefaults)
{
    // The first part has no colour and must take the block's blue, which means the root attributes
    // have to be read before the states. The opacity "x" is not a number and falls back to 1, just
    // like a missing one.
    Put("PrecomputedCuttingPlane",
        "<?xml version=\"1.0\"?>\n<PrecomputedCuttingPlane ID=\"1\" SurfaceColor=\"0 0 1\" Opacity=\"x\">"
        "<State ID=\"3\"><Part/><Part SurfaceColor=\"1 0 0\"/><Grid NumJ=\"4\"/></State></PrecomputedCuttingPlane>");
    Held<WQFxPrecomputedCuttingPlaneBlock> r(NewReader<WQFxPrecomputedCuttingPlaneBlock>("PrecomputedCuttingPlane"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(-1, r->GetCaseID());
    EXPECT_EQ(-1, r->GetCuttingPlaneID());
    // Unlike a new block, a missing normal is the zero vector.
    EXPECT_EQ(0.0, r->GetNormal().x);
    EXPECT_EQ(0.0, r->GetNormal().y);
    EXPECT_EQ(0.0, r->GetNormal().z);
    EXPECT_EQ(0.0, r->GetPoint().z);
    EXPECT_EQ(1.0f, r->GetOpacity());
    EXPECT_EQ(0.5f, r->GetSpecularIntensity());
    EXPECT_TRUE(r->GetSurfaceVisible());
    EXPECT_FALSE(r->GetUseClipping());
    EXPECT_EQ("surface", Utf8(r->GetDrawStyle()));
    EXPECT_TRUE(WQByteColor(0, 0, 255) == r->GetSurfaceColor());
    ASSERT_EQ(1, r->GetNumStates());
    const WQFxPrecomputedCuttingPlaneState* p = r->GetState(0);
    ASSERT_EQ(2, p->apParts.GetSize());
    EXPECT_TRUE(WQByteColor(0, 0, 255) == p->apParts[0]->m_surfaceColor);  // the block's colour
    EXPECT_TRUE(WQByteColor(255, 0, 0) == p->apParts[1]->m_surfaceColor);
    EXPECT_EQ(-1, p->m_iGridNodeBlockID);  // a grid is read even without a node block
    EXPECT_EQ(4, p->m_iGridNumJ);

    // Here neither the block nor the part names a colour, so the default white applies to the
    // block and passes from it to the part.
    Put("PrecomputedCuttingPlane", "<?xml version=\"1.0\"?>\n<PrecomputedCuttingPlane ID=\"1\"><State><Part/></State>"
                                   "</PrecomputedCuttingPlane>");
    Held<WQFxPrecomputedCuttingPlaneBlock> w(NewReader<WQFxPrecomputedCuttingPlaneBlock>("PrecomputedCuttingPlane"));
    ASSERT_TRUE(w->ReadBlock());
    EXPECT_TRUE(WQByteColor(255, 255, 255) == w->GetSurfaceColor());
    EXPECT_TRUE(WQByteColor(255, 255, 255) == w->GetState(0)->apParts[0]->m_surfaceColor);
}

// The first half sends a filled block through the archive; the second reads a nearly empty
// descriptor to see the defaults.
TEST_F(WQFxPrecomputedArchiveTest, IsosurfaceRoundTripAndDefaults)
{
    Held<WQFxPrecomputedIsosurfaceBlock> b(new WQFxPrecomputedIsosurfaceBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_PRECOMPUTED_ISOSURFACE, b->GetBlockType());
    b->SetCaseID(2);
    b->SetIsosurfaceID(8);
    b->SetIsoValue(-3.5);
    b->SetIsoScalarResultId(1);
    b->SetMapScalarResultId(2);
    b->SetMapVectorResultId(3);
    b->SetSurfaceVisible(false);
    // Green 51 is stored as 0.2, which gives "0 0.2 1" in the descriptor.
    b->SetSurfaceColor(WQByteColor(0, 51, 255));
    b->SetOpacity(0.5f);
    b->SetSpecularIntensity(1.0f);
    b->SetDrawStyle(WQString(u"wire"));
    WQFxPrecomputedIsosurfaceState* pState = NewState<WQFxPrecomputedIsosurfaceState>(5);
    pState->apParts.Add(NewPart(30, WQFEM_RESMAPPING_ELEMENTS));
    ASSERT_TRUE(b->AddState(pState));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxPrecomputedIsosurfaceBlock> r(NewReader<WQFxPrecomputedIsosurfaceBlock>("PrecomputedIsosurface"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetCaseID());
    EXPECT_EQ(8, r->GetIsosurfaceID());
    EXPECT_EQ(-3.5, r->GetIsoValue());
    EXPECT_EQ(1, r->GetIsoScalarResultId());
    EXPECT_EQ(2, r->GetMapScalarResultId());
    EXPECT_EQ(3, r->GetMapVectorResultId());
    EXPECT_FALSE(r->GetSurfaceVisible());
    EXPECT_TRUE(WQByteColor(0, 51, 255) == r->GetSurfaceColor());
    EXPECT_EQ(0.5f, r->GetOpacity());
    EXPECT_EQ(1.0f, r->GetSpecularIntensity());
    EXPECT_EQ("wire", Utf8(r->GetDrawStyle()));
    ASSERT_EQ(1, r->GetNumStates());
    ASSERT_EQ(1, r->FindState(5)->apParts.GetSize());
    ExpectPart(r->FindState(5)->apParts[0], 30, WQFEM_RESMAPPING_ELEMENTS);
    // A repeated read without Clear is a success that changes nothing, so the count stays at 1.
    EXPECT_TRUE(r->ReadBlock());
    EXPECT_EQ(1, r->GetNumStates());

    const std::string sXml = StoredDescriptor("PrecomputedIsosurface");
    EXPECT_CONTAINS(sXml, "ID=\"1\" CaseID=\"2\" IsosurfaceID=\"8\" IsoValue=\"-3.5\" IsoScalarResultId=\"1\" "
                          "MapScalarResultId=\"2\" MapVectorResultId=\"3\" SurfaceVisible=\"false\" SurfaceColor=\"0 0.2 1\" "
                          "Opacity=\"0.5\" SpecularIntensity=\"1\" DrawStyle=\"wire\">");
    EXPECT_CONTAINS(sXml, "<State ID=\"5\"><Part IFSBlockID=\"30\" NodeBlockID=\"31\" FringesResultBlockID=\"32\" "
                          "FringesResultMapping=\"Element\" VectorResultBlockID=\"33\"/></State>");

    // The Grid element and the part's colour are not among the things an isosurface writes. The
    // read must accept them all the same and find exactly one part.
    Put("PrecomputedIsosurface", "<?xml version=\"1.0\"?>\n<PrecomputedIsosurface ID=\"1\"><State ID=\"2\">"
                                 "<Grid NodeBlockID=\"1\"/><Part SurfaceColor=\"1 0 0\"/></State></PrecomputedIsosurface>");
    Held<WQFxPrecomputedIsosurfaceBlock> d(NewReader<WQFxPrecomputedIsosurfaceBlock>("PrecomputedIsosurface"));
    ASSERT_TRUE(d->ReadBlock());
    EXPECT_EQ(-1, d->GetCaseID());
    // A missing number defaults to 0, while the missing IDs around it default to -1, since 0 would
    // be a valid ID.
    EXPECT_EQ(0.0, d->GetIsoValue());
    EXPECT_EQ(-1, d->GetIsoScalarResultId());
    EXPECT_TRUE(d->GetSurfaceVisible());
    EXPECT_TRUE(WQByteColor(255, 255, 255) == d->GetSurfaceColor());
    EXPECT_EQ(1.0f, d->GetOpacity());
    EXPECT_EQ(0.5f, d->GetSpecularIntensity());
    EXPECT_EQ("surface", Utf8(d->GetDrawStyle()));
    ASSERT_EQ(1, d->GetNumStates());
    ASSERT_EQ(1, d->GetState(0)->apParts.GetSize());
    EXPECT_EQ(-1, d->GetState(0)->apParts[0]->m_iIFSBlockID);
}

// Besides the round trip, this covers what the isovolume adds: a pair of limits, a texture name
// and the environment mapping flag.
TEST_F(WQFxPrecomputedArchiveTest, IsovolumeRoundTripAndDefaults)
{
    Held<WQFxPrecomputedIsovolumeBlock> b(new WQFxPrecomputedIsovolumeBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_PRECOMPUTED_ISOVOLUME, b->GetBlockType());
    EXPECT_TRUE(b->GetTextureName().IsEmpty());
    EXPECT_FALSE(b->GetEnvironmentMapping());
    b->SetCaseID(1);
    b->SetIsovolumeID(4);
    b->SetMinIsoValue(10.0);  // larger than the maximum: kept as given
    b->SetMaxIsoValue(-1.25);
    b->SetIsoScalarResultId(7);
    b->SetEnvironmentMapping(true);
    b->SetOpacity(0.25f);
    WQFxPrecomputedIsovolumeState* pState = NewState<WQFxPrecomputedIsovolumeState>(3);
    pState->apParts.Add(NewPart(40));
    // Two parts with different bases allow the order to be checked: index 1 must come back with
    // base 50.
    pState->apParts.Add(NewPart(50));
    ASSERT_TRUE(b->AddState(pState));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxPrecomputedIsovolumeBlock> r(NewReader<WQFxPrecomputedIsovolumeBlock>("PrecomputedIsovolume"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(1, r->GetCaseID());
    EXPECT_EQ(4, r->GetIsovolumeID());
    EXPECT_EQ(10.0, r->GetMinIsoValue());
    EXPECT_EQ(-1.25, r->GetMaxIsoValue());
    EXPECT_EQ(7, r->GetIsoScalarResultId());
    EXPECT_EQ(-1, r->GetMapScalarResultId());
    EXPECT_TRUE(r->GetEnvironmentMapping());
    EXPECT_TRUE(r->GetTextureName().IsEmpty());
    EXPECT_EQ(0.25f, r->GetOpacity());
    ASSERT_EQ(1, r->GetNumStates());
    ASSERT_EQ(2, r->GetState(0)->apParts.GetSize());
    ExpectPart(r->GetState(0)->apParts[1], 50, WQFEM_RESMAPPING_NODES);
    r->Clear();
    EXPECT_EQ(0, r->GetNumStates());
    // Clear also forgets that the descriptor was read, otherwise this call would return at once
    // and leave the block with no states.
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(1, r->GetNumStates());

    std::string sXml = StoredDescriptor("PrecomputedIsovolume");
    // Values that were never set are written too: the unset result IDs as -1, the colour as white,
    // and the texture name as an empty attribute instead of being left out.
    EXPECT_CONTAINS(sXml, "ID=\"1\" CaseID=\"1\" IsovolumeID=\"4\" MinIsoValue=\"10\" MaxIsoValue=\"-1.25\" "
                          "IsoScalarResultId=\"7\" MapScalarResultId=\"-1\" MapVectorResultId=\"-1\" SurfaceVisible=\"true\" "
                          "SurfaceColor=\"1 1 1\" Opacity=\"0.25\" SpecularIntensity=\"0.5\" DrawStyle=\"surface\" "
                          "TextureName=\"\" EnvironmentMapping=\"true\">");

    // Supplies the texture name the round trip left empty, and a state with neither ID nor parts.
    // The limits are missing and both read as 0.
    Put("PrecomputedIsovolume", "<?xml version=\"1.0\"?>\n<PrecomputedIsovolume ID=\"1\" TextureName=\"marble\">"
                                "<State/></PrecomputedIsovolume>");
    Held<WQFxPrecomputedIsovolumeBlock> d(NewReader<WQFxPrecomputedIsovolumeBlock>("PrecomputedIsovolume"));
    ASSERT_TRUE(d->ReadBlock());
    EXPECT_EQ("marble", Utf8(d->GetTextureName()));
    EXPECT_EQ(0.0, d->GetMinIsoValue());
    EXPECT_EQ(0.0, d->GetMaxIsoValue());
    EXPECT_FALSE(d->GetEnvironmentMapping());
    EXPECT_EQ("surface", Utf8(d->GetDrawStyle()));
    ASSERT_EQ(1, d->GetNumStates());
    EXPECT_EQ(-1, d->GetState(0)->m_iID);
    EXPECT_EQ(0, d->GetState(0)->apParts.GetSize());

    // The smallest descriptor that is accepted: the right root element with the right ID. No
    // states are needed, and a missing texture name gives an empty string, the same as an empty
    // attribute.
    Put("PrecomputedIsovolume", "<?xml version=\"1.0\"?>\n<PrecomputedIsovolume ID=\"1\"/>");
    Held<WQFxPrecomputedIsovolumeBlock> e(NewReader<WQFxPrecomputedIsovolumeBlock>("PrecomputedIsovolume"));
    ASSERT_TRUE(e->ReadBlock());
    EXPECT_TRUE(e->GetTextureName().IsEmpty());
}

}  // namespace
