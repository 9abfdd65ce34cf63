// State info, geometry and results descriptors are read into records as expat reads them. The
// block read so must be the one the element getters of a tree of the same text give.

#include <cfloat>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxBlockKeywords.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "rvkXmlDocument.h"
#include "WQFxDatabaseArchiveTest.h"
#include "zip/ZipTestSupport.h"
#include "WQFxHeldBlock.h"

namespace {

// A null string and an empty one both come out empty, so the descriptions built from this do not
// tell them apart.
std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

// Each number is followed by a comma, so 1 and 2 give [1,2,] and an empty list gives []. The
// brackets keep two neighbouring lists from running together.
std::string Ints(const WQIntArray& ai)
{
    std::string s = "[";
    for (int i = 0; i < ai.GetNumItems(); i++) s += std::to_string(ai[i]) + ",";
    return s + "]";
}

// Nine significant digits are enough to tell any two different float values apart, so equal texts
// mean equal numbers. The longest result, with sign and exponent, is well within the buffer.
std::string Number(float f)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.9g", static_cast<double>(f));
    return sz;
}

// What a block holds, field by field.
std::string Describe(const WQFxStateInfo& info)
{
    // The flags are written as digits side by side, for example 0100, in the order group, polygon
    // model, visible parts only, first-order nodes only. The text serves for comparison alone, so
    // names are not escaped.
    return std::to_string(info.m_iID) + "|" + Utf8(info.m_sName.ToRvkString()) + "|" + Number(info.m_fRefValue) + "|" +
           std::to_string(info.m_refType) + "|" + std::to_string(info.m_iParentID) + "|" + std::to_string(info.m_bGroup) +
           std::to_string(info.m_bPolygonModel) + std::to_string(info.m_bVisiblePartsOnly) +
           std::to_string(info.m_bFirstOrderNodesOnly) + Ints(info.m_aiVisibleSetIDs) + Ints(info.m_aiPartFlags) + ";";
}

std::string Describe(const WQFxGeometryState& state)
{
    std::string s = std::to_string(state.GetStateID()) + ":";
    // Goes through each geometry index of the state, so one that the descriptor left out still
    // shows, with whatever API ID and parts the state gives it.
    for (int g = 0; g < state.GetGeometryCountPerState(); g++)
    {
        s += std::to_string(state.GetAPIGeometryID(g)) + "(";
        for (const WQFxGeometryPart& part : state.GetGeometryParts(g))
            s += std::to_string(part.blockType) + "/" + std::to_string(part.iBlockID) + "/" + std::to_string(part.iPartID) + ",";
        s += ")";
    }
    return s + ";";
}

std::string Describe(const WQFxResultState& state)
{
    return std::to_string(state.m_iStateID) + Ints(state.m_aiBlockIDs) + ";";
}

std::string DescribeBlock(const WQFxStateInfoBlock& block)
{
    std::string s;
    for (int i = 0; i < block.GetNumStateInfos(); i++) s += Describe(*block.GetStateInfo(i));
    return s;
}

// The count and # come first, so a block without states still shows its count. TreeGeometry builds
// its text in the same form.
std::string DescribeBlock(const WQFxGeometryBlock& block)
{
    std::string s = std::to_string(block.GetGeometryCountPerState()) + "#";
    for (int i = 0; i < block.GetNumStates(); i++) s += Describe(*block.GetState(i));
    return s;
}

// What comes from the root's attributes stands before the #, and the states follow. TreeResults
// relies on this split: it describes a block without states and appends the states itself. A field
// added here is compared only if TreeResults sets it too.
std::string DescribeBlock(const WQFxResultBlock& block)
{
    std::string s = Utf8(block.GetName().ToRvkString()) + "|" + std::to_string(block.GetResultType()) + "|" +
                    std::to_string(block.GetStrainType()) + "|" + std::to_string(block.GetResultMapping()) + "|" +
                    std::to_string(block.GetResultID().iResultID) + "|" + std::to_string(block.GetResultID().iSectionID) +
                    "|" + Number(block.GetDefaultScaleFactor()) + "|" + std::to_string(block.GetBaseResultID()) + "|" +
                    std::to_string(block.GetBaseResultType()) + "|" + std::to_string(block.GetDeriveOperation()) + "|" +
                    std::to_string(block.GetRelativeDisplacements()) + "#";
    for (int i = 0; i < block.GetNumStates(); i++) s += Describe(*block.GetState(i));
    return s;
}

// The reference: the descriptor's tree walked with the element getters.
struct Expected
{
    // The defaults stand for a successful read with nothing logged, so a reference function fills
    // in just sBlock unless it refuses the input.
    bool bRead = true;
    std::string sMessage;  // logged by a refusal
    std::string sBlock;
};

// Takes each child element whatever its name, one value per child, and does not descend further. A
// missing list is no error and leaves the array as it was.
void ReadInts(const rvk::XmlElement* pParent, WQIntArray* pai)
{
    if (!pParent) return;
    for (const rvk::XmlElement* p = pParent->firstChildElement(); p; p = p->nextSiblingElement())
        pai->Append(p->valueText().toInt());
}

// The block is needed just for GetReferenceTypeFromName; nothing is taken from its contents. This
// reference has no refusals: unreadable attributes become defaults.
Expected TreeStateInfo(const rvk::XmlElement* pRoot, const WQFxStateInfoBlock& block)
{
    Expected e;
    // Direct children named State only, so a State inside an Other element is not counted.
    for (const rvk::XmlElement* pState = pRoot->firstChildElement("State"); pState;
         pState = pState->nextSiblingElement("State"))
    {
        WQFxStateInfo info;
        // A state without attributes is still a state: it gets ID -1, an empty name, FLT_MAX as
        // reference value and parent -1.
        info.m_iID = pState->getAttributeInt("ID", -1);
        info.m_sName = WQString(pState->getAttributeString("Name", rvk::String()));
        info.m_fRefValue = pState->getAttributeFloat("RefValue", FLT_MAX);
        info.m_refType = block.GetReferenceTypeFromName(WQString(pState->getAttributeString("RefType", rvk::String())));
        info.m_iParentID = pState->getAttributeInt("ParentID", -1);
        info.m_bGroup = pState->getAttributeBool("Group", false);
        // Only the first export info counts. Without one, the fields below keep what the
        // constructor of WQFxStateInfo gave them, which can differ from the attribute defaults
        // used here.
        if (const rvk::XmlElement* pExport = pState->firstChildElement("WQFxExportInfo"))
        {
            info.m_bPolygonModel = pExport->getAttributeBool("PolygonModel", true);
            info.m_bVisiblePartsOnly = pExport->getAttributeBool("VisiblePartsOnly", false);
            info.m_bFirstOrderNodesOnly = pExport->getAttributeBool("FirstOrderNodesOnly", false);
            ReadInts(pExport->firstChildElement("VisibleSetIDs"), &info.m_aiVisibleSetIDs);
            ReadInts(pExport->firstChildElement("PartFlags"), &info.m_aiPartFlags);
        }
        e.sBlock += Describe(info);
    }
    return e;
}

// Fills the part even when its type is not allowed, and the return value tells the caller to
// refuse. Missing or unreadable IDs become -1 and are accepted.
bool TreePart(const rvk::XmlElement* pPart, WQFxGeometryPart* p)
{
    p->blockType = WQFxGetBlockTypeFromName(WQString(pPart->name()));
    p->iBlockID = pPart->getAttributeInt("BlockID", -1);
    p->iPartID = pPart->getAttributeInt("PartID", -1);
    return p->blockType == WQFX_BLOCK_ELEMENTS || p->blockType == WQFX_BLOCK_INDEXED_FACE_SET;
}

// Tells two forms apart. In the current one, a state holds Geometry elements with an index, and
// the parts are inside them; in the older one, the parts are directly under the state.
// iCountBefore is the count the block shows if the new one is refused.
Expected TreeGeometry(const rvk::XmlElement* pRoot, int iCountBefore)
{
    Expected e;
    bool bCurrent = false;
    // bCurrent becomes true only if the attribute is present and readable. A count of "many"
    // therefore gives the default 1 and the older form, just as no count does.
    const int iCount = pRoot->getAttributeInt("GeometryCountPerState", 1, &bCurrent);
    // Checked before any state is looked at, so a refused count leaves no states. Zero is allowed,
    // but then no Geometry index can be valid.
    if (iCount < 0 || iCount > WQFxGeometryBlock::MAX_GEOMETRY_COUNT_PER_STATE)
        return {false, "Invalid XML", std::to_string(iCountBefore) + "#"};
    e.sBlock = std::to_string(iCount) + "#";
    for (const rvk::XmlElement* pState = pRoot->firstChildElement("State"); pState;
         pState = pState->nextSiblingElement("State"))
    {
        WQFxGeometryState state(pState->getAttributeInt("ID", -1), iCount);
        for (const rvk::XmlElement* pChild = pState->firstChildElement(); pChild; pChild = pChild->nextSiblingElement())
        {
            // The current form skips children of other names, even with an index that would be
            // refused on a Geometry element.
            if (bCurrent && pChild->name() != rvk::String("Geometry")) continue;
            // In the older form, this is the one name that is skipped. Anything else under the
            // state is taken as a part and refused if its type is wrong.
            if (!bCurrent && pChild->name() == rvk::String("OstrixAPIGeometryIDs")) continue;
            WQFxGeometryPart part;
            if (!bCurrent)
            {
                // The state in progress is not in e.sBlock yet, so a refusal keeps the complete
                // states before it and drops this one. The refusals below work the same way.
                if (!TreePart(pChild, &part)) return {false, "Only Elements and Indexed face sets", e.sBlock};
                state.AddGeometryPart(0, part);
                continue;
            }
            // A missing index reads as -1 and is refused like any other outside 0 to iCount - 1.
            const int iIndex = pChild->getAttributeInt("Index", -1);
            if (iIndex < 0 || iIndex >= iCount) return {false, "Illegal Geometry Index", e.sBlock};
            // A negative ID is treated as not given, so it does not overwrite one set earlier for
            // the same index.
            if (pChild->getAttributeInt("APIGeometryID", -1) >= 0)
                state.SetAPIGeometryID(iIndex, pChild->getAttributeInt("APIGeometryID", -1));
            // A new list for each Geometry element, set as a whole below. If index 2 comes twice,
            // first with part 3 and then with block 5, just the second list remains.
            WQFxGeometryPartList parts;
            for (const rvk::XmlElement* pPart = pChild->firstChildElement(); pPart; pPart = pPart->nextSiblingElement())
            {
                if (!TreePart(pPart, &part)) return {false, "Only Elements and Indexed face sets", e.sBlock};
                parts.push_back(part);
            }
            state.SetGeometryParts(iIndex, parts);
        }
        e.sBlock += Describe(state);
    }
    return e;
}

Expected TreeResults(const rvk::XmlElement* pRoot)
{
    // A scratch block without a database, used to hold the attribute values so that DescribeBlock
    // can format them. It is neither read nor written.
    Held<WQFxResultBlock> held(new WQFxResultBlock(nullptr, 1));
    WQFxResultBlock& meta = *held;
    meta.SetName(WQString(pRoot->getAttributeString("Name", rvk::String())));
    meta.SetResultType(WQFxGetResultTypeFromName(WQString(pRoot->getAttributeString("ResultType", rvk::String()))));
    meta.SetStrainType(WQFxGetStrainTypeFromName(WQString(pRoot->getAttributeString("StrainType", rvk::String()))));
    meta.SetResultMapping(WQFxGetResultMappingFromName(WQString(pRoot->getAttributeString("ResultMapping", rvk::String()))));
    meta.SetResultID(WQResultID(pRoot->getAttributeInt("ResultID", -1), pRoot->getAttributeInt("SectionID", -1)));
    meta.SetDefaultScaleFactor(pRoot->getAttributeFloat("DefaultScaleFactor", 1.0f));
    meta.SetBaseResultID(pRoot->getAttributeInt("BaseResultID", -1));
    // The defaults are names, not enumeration values, so a missing attribute takes the same path
    // through the name lookup as one that says Unknown or None.
    meta.SetBaseResultType(WQFxGetResultTypeFromName(WQString(pRoot->getAttributeString("BaseResultType", rvk::String("Unknown")))));
    meta.SetDeriveOperation(WQFxGetComponentFromName(WQString(pRoot->getAttributeString("DeriveOperation", rvk::String("None")))));
    meta.SetRelativeDisplacements(pRoot->getAttributeBool("RelativeDisplacements", false));
    Expected e;
    // Has to come after the last setter. The text now ends in #, where DescribeBlock would go on
    // with the states.
    e.sBlock = DescribeBlock(meta);
    for (const rvk::XmlElement* pState = pRoot->firstChildElement("State"); pState;
         pState = pState->nextSiblingElement("State"))
    {
        WQFxResultState state;
        state.m_iStateID = pState->getAttributeInt("ID", -1);
        // Just the first ResultValues element is read. A state without one has an empty list, even
        // if another child holds values.
        ReadInts(pState->firstChildElement("ResultValues"), &state.m_aiBlockIDs);
        e.sBlock += Describe(state);
    }
    return e;
}

// The base class supplies the open archive, its path and the database in folder Database001. Each
// test stores descriptors there and compares two readings of them: by the block and by the tree.
class WQFxDescriptorRecordsTest : public WQFxDatabaseArchiveTest
{
protected:
    WQFxDescriptorRecordsTest() : WQFxDatabaseArchiveTest("records.wqfx") {}

    // The descriptor's name relative to the database's folder, for instance
    // StateInfo\StateInfo0001.xml. The ID is fixed at 1, which is why the tests make their blocks
    // with that ID.
    static std::string Entry(WQFxBlockType type)
    {
        return std::string(WQFxGetBlockTypeName(type)) + "\\" + WQFxGetBlockTypeName(type) + "0001.xml";
    }

    // The block read from the stored descriptor against the tree of the same text.
    template <class T>
    void ExpectAsTree(const std::string& sCase, Expected (*reference)(const rvk::XmlElement*, T&))
    {
        // SetFilename takes the name relative to the folder, while ReadXmlFile below needs it with
        // Database001 in front.
        Held<T> block(new T(m_pDatabase, 1));
        block->SetFilename(WQString(Entry(block->GetBlockType()).c_str()));
        // Taken before the read, since a descriptor refused for its syntax, root or ID must leave
        // the block exactly as it was.
        const std::string sBefore = DescribeBlock(*block);
        ConsoleCapture console;
        const bool bRead = block->ReadBlock();
        // Fetched before the tree is read, so that whatever ReadXmlFile may log about a malformed
        // text is not counted as the block's message.
        const std::string sLog = console.text();

        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        Expected e;
        const bool bParsed = m_access.ReadXmlFile(WQString(("Database001\\" + Entry(block->GetBlockType())).c_str()), doc.p());
        const rvk::XmlElement* pRoot = doc->rootElement(rvk::String(WQFxGetBlockTypeName(block->GetBlockType())));
        // The order of these checks is part of what is tested. A text that is malformed and also
        // has a bad count must be reported as unreadable, and one with ID 3 and count -1 as an ID
        // mismatch.
        if (!bParsed)
            e = {false, "Unable to read", sBefore};
        else if (!pRoot || pRoot->getAttributeInt("ID", -1) != 1)
            e = {false, pRoot ? "does not match ID" : "Illegal root element", sBefore};
        else
            e = reference(pRoot, *block);
        EXPECT_EQ(e.bRead, bRead) << sCase << "\n" << sLog;
        // Compared after refusals too, so what a failed read leaves in the block is held to the
        // reference as well.
        EXPECT_EQ(e.sBlock, DescribeBlock(*block)) << sCase;
        if (!e.sMessage.empty())
        {
            EXPECT_NE(std::string::npos, sLog.find(e.sMessage)) << sCase << "\n" << sLog;
        }
        // A successful read must log nothing, even if it replaced unreadable attributes with
        // defaults.
        if (e.bRead)
        {
            EXPECT_EQ("", sLog) << sCase;
        }
    }

    // Stores the text under the same entry each time, so a later case of a type takes the place of
    // the one before it. Call it before ExpectAsTree.
    void Put(WQFxBlockType type, const std::string& sXml)
    {
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(("Database001\\" + Entry(type)).c_str()), sXml.data(),
                                          static_cast<unsigned int>(sXml.size()), true));
    }

};

// This and the two functions after it give the reference readers the one signature ExpectAsTree
// accepts, whose block parameter is not const.
Expected StateInfoReference(const rvk::XmlElement* pRoot, WQFxStateInfoBlock& block)
{
    return TreeStateInfo(pRoot, block);
}

// Called after the block has been read. If the count was refused, the block still has its earlier
// one, which is what TreeGeometry needs.
Expected GeometryReference(const rvk::XmlElement* pRoot, WQFxGeometryBlock& block)
{
    return TreeGeometry(pRoot, block.GetGeometryCountPerState());
}

Expected ResultsReference(const rvk::XmlElement* pRoot, WQFxResultBlock&)
{
    return TreeResults(pRoot);
}

const char* const DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST_F(WQFxDescriptorRecordsTest, RecordsReadAsTheTreeReadsThem)
{
    const struct
    {
        WQFxBlockType type;
        std::string sXml;
    } aCases[] = {
        // Attributes missing, defaulted or unreadable; names escaped; later lists, later export
        // info and elements of other names left alone; a value's first text only, split texts
        // joined, blank and missing texts as 0.
        {WQFX_BLOCK_STATE_INFO,
         "<StateInfo ID=\"1\"><State ID=\" 7x\" Name=\"a&#9;b &#x10348;\" RefValue=\"1e3\" RefType=\"frequency\" "
         "ParentID=\"abc\" Group=\"On\"><WQFxExportInfo PolygonModel=\"0\" VisiblePartsOnly=\"\" FirstOrderNodesOnly=\"yes\">"
         "<VisibleSetIDs><V> 12 </V><W/><X>3<!--c-->4</X><Y><Z>9</Z>8</Y><U>  </U><T><![CDATA[-5]]></T></VisibleSetIDs>"
         "<VisibleSetIDs><V>99</V></VisibleSetIDs><PartFlags><A>2147483647</A><B>z</B></PartFlags></WQFxExportInfo>"
         "<WQFxExportInfo PolygonModel=\"false\"><PartFlags><A>1</A></PartFlags></WQFxExportInfo></State>"
         "<Other ID=\"9\"><State ID=\"10\"/></Other><State/>"
         "<State ID=\"2\" Name=\"\" RefValue=\"Undefined\" RefType=\"LoadCase\" Group=\"no\">"
         "<Other><PartFlags><A>4</A></PartFlags></Other></State></StateInfo>"},
        {WQFX_BLOCK_STATE_INFO, "<StateInfo ID=\"1\"/>"},
        {WQFX_BLOCK_STATE_INFO, "<StateInfo ID=\"2\"><State ID=\"1\"/></StateInfo>"},
        {WQFX_BLOCK_STATE_INFO, "<Results ID=\"1\"><State ID=\"1\"/></Results>"},
        {WQFX_BLOCK_STATE_INFO, "<StateInfo ID=\"1\"><State ID=\"1\"/><State"},
        {WQFX_BLOCK_STATE_INFO, ""},
        // Current form: repeated and unknown children, parts without attributes, an index
        // listed twice (the later wins) and one left out.
        {WQFX_BLOCK_GEOMETRY,
         "<Geometry ID=\"1\" GeometryCountPerState=\"3\"><State ID=\"4\"><Geometry Index=\"0\" APIGeometryID=\"7\">"
         "<Elements BlockID=\"11\" PartID=\"1\"/><IndexedFaceSet BlockID=\"x\"/></Geometry>"
         "<Other Index=\"9\"/><Geometry Index=\"2\"><Elements PartID=\"3\"/></Geometry>"
         "<Geometry Index=\"2\" APIGeometryID=\"-4\"><Elements BlockID=\"5\"><Nodes/></Elements></Geometry></State>"
         "<State><Geometry Index=\"1\"/></State><Skip><State ID=\"9\"/></Skip></Geometry>"},
        // Older form: no count (or an unreadable one), parts under the state.
        {WQFX_BLOCK_GEOMETRY,
         "<Geometry ID=\"1\"><State ID=\"2\"><Elements BlockID=\"3\" PartID=\"4\"/><OstrixAPIGeometryIDs/>"
         "<IndexedFaceSet BlockID=\"5\"/></State><State/></Geometry>"},
        {WQFX_BLOCK_GEOMETRY, "<Geometry ID=\"1\" GeometryCountPerState=\"many\"><State><Elements BlockID=\"3\"/></State></Geometry>"},
        {WQFX_BLOCK_GEOMETRY, "<Geometry ID=\"1\" GeometryCountPerState=\"0\"><State ID=\"1\"/></Geometry>"},
        // Refusals: the count, an index, a part type; the states before stay.
        {WQFX_BLOCK_GEOMETRY, "<Geometry ID=\"1\" GeometryCountPerState=\"-1\"><State/></Geometry>"},
        {WQFX_BLOCK_GEOMETRY, "<Geometry ID=\"1\" GeometryCountPerState=\"1000001\"/>"},
        {WQFX_BLOCK_GEOMETRY,
         "<Geometry ID=\"1\" GeometryCountPerState=\"2\"><State ID=\"1\"><Geometry Index=\"1\"/></State>"
         "<State ID=\"2\"><Geometry Index=\"2\"/></State><State ID=\"3\"/></Geometry>"},
        {WQFX_BLOCK_GEOMETRY,
         "<Geometry ID=\"1\" GeometryCountPerState=\"1\"><State ID=\"1\"/><State ID=\"2\"><Geometry Index=\"0\">"
         "<Elements/><Nodes BlockID=\"1\"/></Geometry></State></Geometry>"},
        {WQFX_BLOCK_GEOMETRY, "<Geometry ID=\"1\"><State ID=\"1\"><Set BlockID=\"1\"/></State></Geometry>"},
        {WQFX_BLOCK_GEOMETRY, "<Geometry ID=\"1\" GeometryCountPerState=\"-1\"><State/>"},
        {WQFX_BLOCK_GEOMETRY, "<Geometry ID=\"3\" GeometryCountPerState=\"-1\"/>"},
        // Results: every root attribute, none, or unreadable ones; the first value list of a state.
        {WQFX_BLOCK_RESULTS,
         "<Results ID=\"1\" Name=\"Stress &amp; strain\" ResultType=\"Tensor\" StrainType=\"Elastic\" "
         "ResultMapping=\"Element\" ResultID=\"12\" SectionID=\"3\" DefaultScaleFactor=\"2.5\" RelativeDisplacements=\"1\" "
         "BaseResultID=\"4\" BaseResultType=\"Vector\" DeriveOperation=\"Magnitude\">"
         "<State ID=\"1\"><ResultValues><Value0>5</Value0><Value1>6</Value1></ResultValues>"
         "<ResultValues><Value0>7</Value0></ResultValues></State><State><Other><Value0>1</Value0></Other></State>"
         "<Skip/></Results>"},
        {WQFX_BLOCK_RESULTS, "<Results ID=\"1\" DefaultScaleFactor=\"Undefined\" ResultID=\"q\"><State ID=\"-3\"/></Results>"},
        // Characters files hold beyond XML, in the root's attributes and a state's.
        {WQFX_BLOCK_RESULTS, "<Results ID=\"1\" Name=\"&#xD800;a&#1;\"/>"},
        {WQFX_BLOCK_STATE_INFO, "<StateInfo ID=\"1\"><State Name=\"&#xDFFF;&#xFFFE;&#x7;\"/></StateInfo>"},
        {WQFX_BLOCK_RESULTS, "<Results ID=\"1\" DefaultScaleFactor=\"\" RelativeDisplacements=\"maybe\"/>"},
        {WQFX_BLOCK_RESULTS, "<Results ID=\"5\"><State ID=\"1\"/></Results>"},
        {WQFX_BLOCK_RESULTS, "<Results ID=\"1\"><State ID=\"1\"></Results>"},
    };
    // Each case makes a new block, so nothing carries over from one to the next. The XML text
    // doubles as the case's name in failure messages.
    for (const auto& c : aCases)
    {
        // The empty text stays empty, so that an entry of zero bytes is tested and not one holding
        // a bare declaration.
        Put(c.type, c.sXml.empty() ? c.sXml : DECL + c.sXml);
        if (c.type == WQFX_BLOCK_STATE_INFO) ExpectAsTree<WQFxStateInfoBlock>(c.sXml, StateInfoReference);
        if (c.type == WQFX_BLOCK_GEOMETRY) ExpectAsTree<WQFxGeometryBlock>(c.sXml, GeometryReference);
        if (c.type == WQFX_BLOCK_RESULTS) ExpectAsTree<WQFxResultBlock>(c.sXml, ResultsReference);
    }
}

TEST_F(WQFxDescriptorRecordsTest, WrittenBlocksReadAsTheTreeReadsThem)
{
    {
        Held<WQFxStateInfoBlock> block(new WQFxStateInfoBlock(m_pDatabase, 1));
        // The three states differ so that each field takes more than one value, apart from the
        // name and m_bFirstOrderNodesOnly.
        for (int i = 0; i < 3; i++)
        {
            WQFxStateInfo* p = new WQFxStateInfo;
            // The parent of states 0 and 1 has ID 100 and comes last, so a child can name a parent
            // that has not been read yet.
            p->m_iID = i == 2 ? 100 : i;
            // The tab, the angle brackets and the ampersand have to be escaped in an attribute,
            // and the last letter is outside ASCII.
            p->m_sName = WQString(u"Step\t<1> & \u00e9");
            // Gives -1e-7, FLT_MAX and about 0.2. FLT_MAX is also what a missing RefValue reads
            // as, so both readings must end at that value however it is stored.
            p->m_fRefValue = i == 1 ? FLT_MAX : 0.1f * static_cast<float>(i) - 1e-7f;
            p->m_refType = static_cast<WQFEMReferenceType>(i);
            p->m_iParentID = i == 2 ? -1 : 100;
            p->m_bGroup = i == 2;
            p->m_bPolygonModel = i != 1;
            p->m_bVisiblePartsOnly = i == 1;
            p->m_bFirstOrderNodesOnly = true;
            // Gives an empty list for states 0 and 1 would-be starts at k = 0: state 1 gets 0,
            // state 2 gets 0 and -1000, and state 0 gets none.
            for (int k = 0; k < i; k++) p->m_aiVisibleSetIDs.Append(-k * 1000);
            p->m_aiPartFlags.Append(i);
            ASSERT_TRUE(block->AddStateInfo(p));
        }
        ASSERT_TRUE(block->WriteBlock());
    }
    {
        Held<WQFxGeometryBlock> block(new WQFxGeometryBlock(m_pDatabase, 1));
        block->SetGeometryCountPerState(2);
        for (int s = 0; s < 2; s++)
        {
            WQFxGeometryState* p = new WQFxGeometryState(s + 1, 2);
            // Geometry 1 gets an API ID but no parts, and geometry 0 gets parts but no API ID, so
            // each is tested without the other.
            p->SetAPIGeometryID(1, 40 + s);
            p->AddGeometryPart(0, WQFxGeometryPart(1, 10 + s, WQFX_BLOCK_ELEMENTS));
            p->AddGeometryPart(0, WQFxGeometryPart(2, 20, WQFX_BLOCK_INDEXED_FACE_SET));
            ASSERT_TRUE(block->AddState(p));
        }
        ASSERT_TRUE(block->WriteBlock());
    }
    {
        Held<WQFxResultBlock> block(new WQFxResultBlock(m_pDatabase, 1));
        block->SetName(WQString(u"Displacement \u00e9"));
        block->SetResultType(WQFEM_RESULT_VECTOR);
        // 0.3 has no exact binary form, so the two readings must turn the same written digits into
        // the same float.
        block->SetDefaultScaleFactor(0.3f);
        block->SetRelativeDisplacements(true);
        block->SetBaseResultID(2);
        for (int s = 0; s < 3; s++)
        {
            WQFxResultState* p = new WQFxResultState;
            p->m_iStateID = s;
            // State 0 has no values, state 1 has 7, and state 2 has 7 and 8, which covers the
            // empty list.
            for (int k = 0; k < s; k++) p->m_aiBlockIDs.Append(k + 7);
            ASSERT_TRUE(block->AddState(p));
        }
        ASSERT_TRUE(block->WriteBlock());
    }
    // Closed and reopened read-only, so the comparisons below read the finished archive and not a
    // session that is still writing.
    ASSERT_TRUE(m_access.Close());
    ASSERT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_ONLY));
    ExpectAsTree<WQFxStateInfoBlock>("state info", StateInfoReference);
    ExpectAsTree<WQFxGeometryBlock>("geometry", GeometryReference);
    ExpectAsTree<WQFxResultBlock>("results", ResultsReference);
}

}  // namespace
