/*
 * Checks the bookkeeping of a mesh part: its ids, the references it holds on nodes, elements and
 * face set, the version counters its setters raise, and how it hands out single nodes and
 * elements. The helpers build four nodes and a quad that refers to them by index, so a test can
 * attach one without the other. Both come back unreferenced, and the part that receives one
 * becomes its holder.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQODataFEMGeometry.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOIFSGeometry.h"
#include "rvkLog.h"
#include "rvkString.h"

namespace {

// One quad over nodes 0..3, optionally with node ids 100..103.
WQNodes* NewNodes(bool bWithIDs)
{
    WQNodes* pNodes = new WQNodes(bWithIDs, false);
    for (int i = 0; i < 4; i++)
        pNodes->AddNode(WQVector(i, 2 * i, 0), bWithIDs ? 100 + i : -1, -1);
    return pNodes;
}

WQDataFEMElements* NewQuad()
{
    WQDataFEMElements* pElements = new WQDataFEMElements(false, true, false, 0);
    const int aiNodes[] = {0, 1, 2, 3};
    pElements->AddElement(WQFEM_QUADS, aiNodes, 4, 7, -1);
    return pElements;
}

}  // namespace

TEST(FEMPart, NewPart)
{
    WQDataFEMPart part;
    EXPECT_EQ(-1, part.GetID());
    EXPECT_EQ(0, part.GetNumNodes());
    EXPECT_EQ(0, part.GetNumElements());
    EXPECT_EQ(0, part.GetNodesVersion());
    EXPECT_EQ(0, part.GetElementsVersion());
    EXPECT_EQ(0, part.GetIFSVersion());
    // The key pairs geometry id and part id. With no parent geometry the first half is -1, whereas
    // GetGeometryID() below asserts for the same part.
    EXPECT_EQ(WQIntPairKey(-1, -1), part.GetGeometryPartID());
    EXPECT_EQ(nullptr, part.GetTransformation());
    EXPECT_EQ(-1, part.GetTreeNodesVersion());
    EXPECT_RVK_ASSERT(part.SetID(-1), "iID >= 0");
    EXPECT_RVK_ASSERT(part.GetGeometryID(), "m_pParentGeometry");
    EXPECT_RVK_ASSERT(part.GetPartIndex(), "m_pParentGeometry");
    part.SetID(4);
    EXPECT_EQ(WQIntPairKey(-1, 4), part.GetGeometryPartID());
}

TEST(FEMPart, SettersHoldOneReferenceAndRaiseVersions)
{
    WQNodes* pNodes = NewNodes(false);
    // The test's own reference keeps the nodes alive past the part, so the count is 1 alone, 2
    // while the part holds them and 1 after it is destroyed.
    pNodes->AddRef();
    WQIFS* pIFS = new WQIFS;
    pIFS->AddRef();
    {
        WQDataFEMPart part;
        part.SetNodes(pNodes);
        EXPECT_EQ(2, pNodes->GetRefCount());
        // Setting the same object again must not add a second reference, yet it still counts as a
        // change: the version goes from 1 to 2.
        part.SetNodes(pNodes);
        EXPECT_EQ(2, pNodes->GetRefCount());
        EXPECT_EQ(2, part.GetNodesVersion());
        EXPECT_EQ(4, part.GetNumNodes());

        part.SetElements(NewQuad());
        EXPECT_EQ(1, part.GetNumElements());
        part.SetElements(nullptr);  // releases (and here deletes) the connectivity
        EXPECT_EQ(0, part.GetNumElements());
        EXPECT_EQ(2, part.GetElementsVersion());

        part.SetIFS(pIFS);
        EXPECT_EQ(1, part.GetIFSVersion());
        EXPECT_EQ(pIFS, part.GetIFS());
    }
    EXPECT_EQ(1, pNodes->GetRefCount());
    EXPECT_EQ(1, pIFS->GetRefCount());
    pNodes->Release();
    pIFS->Release();
}

TEST(FEMPart, TransformationAndTree)
{
    WQDataFEMPart part;
    WQMatrix4 m;
    m.SetIdentity();
    m.Translate(1, 2, 3);
    part.SetTransformation(m);
    ASSERT_NE(nullptr, part.GetTransformation());
    EXPECT_EQ(m, *part.GetTransformation());
    // The argument aliases the part's own matrix, so a setter that freed or reset it before
    // copying would lose the values.
    part.SetTransformation(*part.GetTransformation());  // its own matrix: no change
    EXPECT_EQ(m, *part.GetTransformation());

    part.DeleteElementTree();
    EXPECT_EQ(-1, part.GetTreeNodesVersion());
    EXPECT_EQ(-1, part.GetTreeElementsVersion());
}

TEST(FEMPart, GetNodeAndElement)
{
    WQDataFEMPart part;
    WQNode node;
    EXPECT_RVK_ASSERT(part.GetNode(0, &node), "(iIndex >= 0) && (iIndex < GetNumNodes())");
    part.SetElements(NewQuad());

    WQElement element;
    EXPECT_FALSE(part.GetElement(0, &element, true, false));  // no node set
    EXPECT_RVK_ASSERT(part.GetElement(1, &element, false, false), "(iIndex >= 0) && (iIndex < GetNumElements())");
    EXPECT_RVK_ASSERT(part.GetElement(0, nullptr, false, false), "pElement");

    part.SetNodes(NewNodes(true));
    ASSERT_TRUE(part.GetNode(2, &node));
    EXPECT_EQ(102, node.GetID());
    EXPECT_EQ(WQVector(2, 4, 0), node.GetCoordinate());

    // The third argument asks for connects as node ids, so entry 3 reads 103.
    ASSERT_TRUE(part.GetElement(0, &element, true, true));
    ASSERT_NE(nullptr, element.GetConnects());
    EXPECT_EQ(7, element.GetID());
    EXPECT_EQ(103, element.GetConnects()->Get(3));

    // With the third argument false and the fourth true, the element carries full nodes in place
    // of connects.
    ASSERT_TRUE(part.GetElement(0, &element, false, true));
    EXPECT_EQ(nullptr, element.GetConnects());
    ASSERT_NE(nullptr, element.GetNodes());
    EXPECT_EQ(WQVector(3, 6, 0), element.GetNodes()[3].GetCoordinate());
    EXPECT_EQ(101, element.GetNodes()[1].GetID());

    // With both false the connects are plain node indices, so entry 2 is 2 and not 102.
    ASSERT_TRUE(part.GetElement(0, &element, false, false));
    ASSERT_NE(nullptr, element.GetConnects());
    EXPECT_EQ(2, element.GetConnects()->Get(2));

    // Replaces the node set by one without ids; asking for ids then still succeeds but yields -1
    // for each node.
    part.SetNodes(NewNodes(false));
    ASSERT_TRUE(part.GetElement(0, &element, true, false));
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(-1, element.GetConnects()->Get(k));
}

TEST(FEMPart, MissingNodesLogsAtDebugLevel)
{
    WQDataFEMPart part;
    part.SetElements(NewQuad());
    rvk::Logger* pLogger = rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct"));
    const int iOldLevel = pLogger->level();
    // The logger is shared, so the old level is put back after the call; otherwise later tests
    // would run at debug level.
    pLogger->setLevel(rvk::Logger::LEVEL_DEBUG);
    ConsoleCapture capture;
    WQElement element;
    EXPECT_FALSE(part.GetElement(0, &element, false, false));
    pLogger->setLevel(iOldLevel);
    EXPECT_NE(std::string::npos, capture.text().find("No elements or nodes available"));
}
