/*
 * Checks how a state info block keeps its records in memory and how it stores them as an XML
 * descriptor inside a zip archive. The first tests run on a block without a database: keyword
 * lookup, then adding and finding records. The archive tests share one open archive and database
 * from their fixture. There a block is written, or descriptor text is put in by hand, and a second
 * block created by NewReader reads the same entry back. The block ID, the reader's filename and
 * the entry path must agree for that to work.
 */
#include <cfloat>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxStateInfoBlock.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "WQFxDatabaseArchiveTest.h"
#include "zip/ZipTestSupport.h"
#include "WQFxHeldBlock.h"

namespace {

// The empty case returns early, so the result doesn't depend on what pointer an empty conversion
// yields. Otherwise the temporary from toUtf8() lives until the end of the expression, long enough
// for std::string to copy its bytes.
std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

using HeldStateInfo = Held<WQFxStateInfoBlock>;

// The raw pointer is meant to be handed to AddStateInfo; the tests don't delete it afterwards. A
// parent ID of -1 is also what a descriptor without ParentID reads back as.
WQFxStateInfo* NewState(int iID, int iParentID = -1)
{
    WQFxStateInfo* p = new WQFxStateInfo;
    p->m_iID = iID;
    p->m_iParentID = iParentID;
    return p;
}

TEST(WQFxStateInfoBlockTest, ReferenceTypeKeywords)
{
    HeldStateInfo b(new WQFxStateInfoBlock(nullptr, 1));
    const struct
    {
        const char16_t* szText;
        WQFEMReferenceType type;
    } aCases[] = {
        {u"time", WQFEM_REFERENCE_TIME},       {u"Frequency", WQFEM_REFERENCE_FREQUENCY},
        {u"LoadCase", WQFEM_REFERENCE_LOADCASE}, {u"loadcase", WQFEM_REFERENCE_LOADCASE},
        {u"OTHER", WQFEM_REFERENCE_OTHER},     {u"Load case", WQFEM_REFERENCE_OTHER},
        {u"Unknown", WQFEM_REFERENCE_OTHER},   {u"", WQFEM_REFERENCE_OTHER},
    };
    // Matching ignores case, so "loadcase" equals "LoadCase", but the space in "Load case" makes
    // it a different word. Whatever isn't recognised, including empty text, becomes OTHER.
    for (const auto& c : aCases)
        EXPECT_EQ(c.type, b->GetReferenceTypeFromName(WQString(c.szText))) << Utf8(WQString(c.szText).ToRvkString());

    EXPECT_EQ("Time", Utf8(b->GetReferenceTypeName(WQFEM_REFERENCE_TIME).ToRvkString()));
    EXPECT_EQ("LoadCase", Utf8(b->GetReferenceTypeName(WQFEM_REFERENCE_LOADCASE).ToRvkString()));
    EXPECT_EQ("Unknown", Utf8(b->GetReferenceTypeName(static_cast<WQFEMReferenceType>(7)).ToRvkString()));
}

TEST(WQFxStateInfoBlockTest, FindReturnsTheFirstRecordOfAnID)
{
    HeldStateInfo b(new WQFxStateInfoBlock(nullptr, 1));
    WQFxStateInfo* pGroup = NewState(10);
    pGroup->m_bGroup = true;
    WQFxStateInfo* pFirst = NewState(1, 10);
    ASSERT_TRUE(b->AddStateInfo(pGroup));
    ASSERT_TRUE(b->AddStateInfo(pFirst));
    // A second record with ID 1 is accepted rather than rejected, giving three records. The
    // pointer comparison below shows that the lookup returns the earlier object itself, not a
    // copy.
    ASSERT_TRUE(b->AddStateInfo(NewState(1)));
    EXPECT_EQ(3, b->GetNumStateInfos());
    EXPECT_EQ(pFirst, b->FindStateInfo(1));
    EXPECT_EQ(pGroup, b->FindStateInfo(10));
    EXPECT_EQ(nullptr, b->FindStateInfo(2));
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
}

}  // namespace


namespace {

class WQFxStateInfoArchiveTest : public WQFxDatabaseArchiveTest
{
protected:
    WQFxStateInfoArchiveTest() : WQFxDatabaseArchiveTest("states.wqfx") {}

    // Hides the free function of the same name inside the fixture. The text must not contain a
    // single quote, which would end the shell word early.
    static std::string Quote(const std::string& s) { return "'" + s + "'"; }

    // The descriptor as stored, checked for well-formedness by an outside tool.
    std::string StoredDescriptor()
    {
        // The archive is closed first so that the external unzip process reads a finished file
        // from disk. EXPECT is used because ASSERT can't return from a function with a result.
        EXPECT_TRUE(m_access.Close());
        const std::string sEntry = "Database001/StateInfo/StateInfo0001.xml";
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sEntry));
        // A pipeline reports the status of its last command, so 0 means that xmllint could parse
        // the entry.
        EXPECT_EQ(0, RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sEntry) + " | xmllint --noout -").iStatus)
            << r.sOutput;
        // Reopened for reading and writing so the fixture's archive stays usable after the call.
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    // Takes the full path within the archive, database folder included, whereas NewReader's
    // filename starts below that folder. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void Put(const std::string& sXml)
    {
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(u"Database001\\StateInfo\\StateInfo0001.xml"), sXml.data(),
                                          static_cast<unsigned int>(sXml.size()), true));
    }

    // The caller must take ownership, as the tests do with HeldStateInfo. ID 1 has to match the ID
    // attribute of the root element, or ReadBlock fails.
    WQFxStateInfoBlock* NewReader()
    {
        WQFxStateInfoBlock* p = new WQFxStateInfoBlock(m_pDatabase, 1);
        p->SetFilename(WQString(u"StateInfo\\StateInfo0001.xml"));
        return p;
    }

};

TEST_F(WQFxStateInfoArchiveTest, StatesAndGroupsRoundTrip)
{
    HeldStateInfo b(new WQFxStateInfoBlock(nullptr, 1));
    WQFxStateInfo* pGroup = NewState(100);
    pGroup->m_sName = WQString(u"Load steps");
    pGroup->m_bGroup = true;
    pGroup->m_refType = WQFEM_REFERENCE_OTHER;
    // Set against the default of true, so reading back false proves the flag was really stored.
    pGroup->m_bPolygonModel = false;
    WQFxStateInfo* pState = NewState(1, 100);
    pState->m_sName = WQString(u"Step 1");
    pState->m_fRefValue = 0.25f;
    pState->m_refType = WQFEM_REFERENCE_FREQUENCY;
    pState->m_bVisiblePartsOnly = true;
    pState->m_aiVisibleSetIDs.Append(4);
    pState->m_aiVisibleSetIDs.Append(6);
    pState->m_aiPartFlags.Append(-1);
    ASSERT_TRUE(b->AddStateInfo(pGroup));
    ASSERT_TRUE(b->AddStateInfo(pState));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    HeldStateInfo r(NewReader());
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(2, r->GetNumStateInfos());
    const WQFxStateInfo* pG = r->GetStateInfo(0);
    EXPECT_EQ(100, pG->m_iID);
    // The group's reference value was never set: FLT_MAX stands for "no value" and is written as
    // "Undefined".
    EXPECT_EQ(FLT_MAX, pG->m_fRefValue);
    EXPECT_TRUE(pG->m_bGroup);
    EXPECT_FALSE(pG->m_bPolygonModel);
    EXPECT_EQ(0, pG->m_aiVisibleSetIDs.GetNumItems());
    const WQFxStateInfo* pS = r->FindStateInfo(1);
    ASSERT_NE(nullptr, pS);
    EXPECT_EQ("Step 1", Utf8(pS->m_sName.ToRvkString()));
    EXPECT_EQ(0.25f, pS->m_fRefValue);
    EXPECT_EQ(WQFEM_REFERENCE_FREQUENCY, pS->m_refType);
    EXPECT_EQ(100, pS->m_iParentID);
    EXPECT_TRUE(pS->m_bVisiblePartsOnly);
    EXPECT_FALSE(pS->m_bFirstOrderNodesOnly);
    ASSERT_EQ(2, pS->m_aiVisibleSetIDs.GetNumItems());
    EXPECT_EQ(6, pS->m_aiVisibleSetIDs[1]);
    ASSERT_EQ(1, pS->m_aiPartFlags.GetNumItems());
    EXPECT_EQ(-1, pS->m_aiPartFlags[0]);

    // Read once; Clear empties and lets the descriptor be read again.
    EXPECT_TRUE(r->ReadBlock());
    // Still 2 rather than 4: the repeated read succeeds without appending the records again.
    EXPECT_EQ(2, r->GetNumStateInfos());
    r->Clear();
    EXPECT_EQ(0, r->GetNumStateInfos());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumStateInfos());

    const std::string sXml = StoredDescriptor();
    EXPECT_NE(std::string::npos,
              sXml.find("<State ID=\"100\" Name=\"Load steps\" RefValue=\"Undefined\" RefType=\"Other\" "
                        "ParentID=\"-1\" Group=\"true\">"))
        << sXml;
    EXPECT_NE(std::string::npos,
              sXml.find("<WQFxExportInfo PolygonModel=\"true\" VisiblePartsOnly=\"true\" FirstOrderNodesOnly=\"false\">"))
        << sXml;
    // List items carry their index in the element name, so 4 and 6 become Value0 and Value1.
    EXPECT_NE(std::string::npos, sXml.find("<Value0>4</Value0>")) << sXml;
    EXPECT_NE(std::string::npos, sXml.find("<Value1>6</Value1>")) << sXml;
    // Empty lists are written as empty elements, after the export flags.
    EXPECT_LT(sXml.find("<VisibleSetIDs"), sXml.find("<PartFlags")) << sXml;
}

TEST_F(WQFxStateInfoArchiveTest, EmptyBlockWritesABareRoot)
{
    HeldStateInfo b(new WQFxStateInfoBlock(nullptr, 1));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    HeldStateInfo r(NewReader());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(0, r->GetNumStateInfos());
    // The trailing space matters: without it the search would also match the root element,
    // StateInfo.
    EXPECT_EQ(std::string::npos, StoredDescriptor().find("<State "));
}

TEST_F(WQFxStateInfoArchiveTest, HandWrittenDescriptorsTakeDefaults)
{
    // The Other element is skipped, leaving two records. The first has no export element and keeps
    // the default flags; the second has no ID and gets -1. "yes" counts as true, an unreadable
    // RefValue gives FLT_MAX, and list items are taken in order whatever their element names, with
    // "z" becoming 0.
    Put("<?xml version=\"1.0\"?>\n<StateInfo ID=\"1\">"
        "<State ID=\"3\" RefType=\"bogus\" RefValue=\"Undefined\"/>"
        "<Other ID=\"9\"/>"
        "<State Name=\"n\" RefValue=\"x\"><WQFxExportInfo VisiblePartsOnly=\"yes\">"
        "<PartFlags><A>5</A><B>z</B></PartFlags></WQFxExportInfo></State>"
        "</StateInfo>");
    HeldStateInfo r(NewReader());
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(2, r->GetNumStateInfos());
    const WQFxStateInfo* p0 = r->GetStateInfo(0);
    EXPECT_EQ(3, p0->m_iID);
    EXPECT_EQ(WQFEM_REFERENCE_OTHER, p0->m_refType);
    EXPECT_EQ(FLT_MAX, p0->m_fRefValue);
    EXPECT_TRUE(p0->m_bPolygonModel);
    EXPECT_FALSE(p0->m_bVisiblePartsOnly);
    EXPECT_EQ(-1, p0->m_iParentID);
    const WQFxStateInfo* p1 = r->GetStateInfo(1);
    EXPECT_EQ(-1, p1->m_iID);
    EXPECT_EQ(FLT_MAX, p1->m_fRefValue);
    EXPECT_EQ(WQFEM_REFERENCE_OTHER, p1->m_refType);
    EXPECT_TRUE(p1->m_bVisiblePartsOnly);
    EXPECT_TRUE(p1->m_bPolygonModel);
    EXPECT_EQ(0, p1->m_aiVisibleSetIDs.GetNumItems());
    ASSERT_EQ(2, p1->m_aiPartFlags.GetNumItems());
    EXPECT_EQ(5, p1->m_aiPartFlags[0]);
    EXPECT_EQ(0, p1->m_aiPartFlags[1]);
}

TEST_F(WQFxStateInfoArchiveTest, BadDescriptorsFailWithoutTouchingTheList)
{
    // A missing root ID reads as -1 and so fails the same check as the wrong ID 2. The truncated
    // text has no specific message to look for, hence the null pointer.
    const struct
    {
        const char* szXml;
        const char* szBaseMessage;
    } aCases[] = {
        {"<?xml version=\"1.0\"?>\n<State ID=\"1\"/>", "Illegal root element in StateInfo block Xml"},
        {"<?xml version=\"1.0\"?>\n<StateInfo ID=\"2\"/>", "StateInfo block ID 2 in"},
        {"<?xml version=\"1.0\"?>\n<StateInfo/>", "StateInfo block ID -1 in"},
        {"<StateInfo ID=\"1\"><State", nullptr},
    };
    for (const auto& c : aCases)
    {
        Put(c.szXml);
        HeldStateInfo r(NewReader());
        // A record is present before the failing read, so the final count of 1 shows that it was
        // neither cleared nor added to.
        ASSERT_TRUE(r->AddStateInfo(NewState(7)));
        ConsoleCapture console;
        EXPECT_FALSE(r->ReadBlock()) << c.szXml;
        if (c.szBaseMessage)
        {
            EXPECT_NE(std::string::npos, console.text().find(c.szBaseMessage)) << console.text();
        }
        EXPECT_NE(std::string::npos, console.text().find("Invalid XML")) << console.text();
        EXPECT_EQ(1, r->GetNumStateInfos());
    }
}

}  // namespace
