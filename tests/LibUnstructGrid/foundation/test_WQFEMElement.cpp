/*
 * Tests the static table that describes the finite element types and the functions that read it.
 * kRows repeats the expected counts, names and keywords in enum order, so one index addresses both
 * tables. The first tests compare the table with kRows and then check its node lists against its
 * own counts. The later ones cover lookups by text, refused arguments, polygon counts per surface,
 * surface start offsets and triangle output. Polyhedrons are a valid type without fixed topology,
 * so readers of fixed counts refuse them. Where surfaces are selected, the full form uses the
 * triangle list with mid-side nodes, while the corner form uses the corner list.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQOFEMElement.h"

namespace {

// Condition text expected from the readers of fixed counts, which refuse polyhedrons as well as
// values outside the enum.
const char* kFixedTopology = "type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type)";

// One expected table row. The flag and the counts are plain ints so that they compare and print as
// numbers; iVolume is 0 or 1 and is compared with the stored flag.
struct ExpectedRow
{
    WQFEMElementType type;
    int iNodes, iCorners, iPolygons, iPolygonConnects, iSurfaces, iSurfaceNodes, iEdges, iVolume;
    const char* pszName;
    const char* pszKeyword;
};

// The element types with their stored counts, names and keywords.
const ExpectedRow kRows[] = {
    {WQFEM_BEAMS, 2, 2, 1, 2, 0, 0, 1, 0, "Beam", "%BEAMS"},
    {WQFEM_BEAMS_3, 3, 2, 2, 4, 0, 0, 1, 0, "Beam_3", "%BEAMS_3"},
    {WQFEM_TRIANGLES, 3, 3, 1, 3, 1, 3, 3, 0, "Triangle", "%TRIANGLES"},
    {WQFEM_TRIANGLES_6, 6, 3, 4, 12, 1, 6, 3, 0, "Triangle_6", "%TRIANGLES_6"},
    {WQFEM_QUADS, 4, 4, 2, 4, 1, 4, 4, 0, "Quad", "%QUADS"},
    {WQFEM_QUADS_8, 8, 4, 6, 18, 1, 8, 4, 0, "Quad_8", "%QUADS_8"},
    {WQFEM_QUADS_9, 9, 4, 8, 24, 1, 8, 4, 0, "Quad_9", "%QUADS_9"},
    {WQFEM_TETRAHEDRONS, 4, 4, 4, 12, 4, 12, 6, 1, "Tetrahedron", "%TETRAHEDRONS"},
    {WQFEM_TETRAHEDRONS_10, 10, 4, 16, 24, 4, 24, 6, 1, "Tetrahedron_10", "%TETRAHEDRONS_10"},
    {WQFEM_HEXAHEDRONS, 8, 8, 12, 24, 6, 24, 12, 1, "Hexahedron", "%HEXAHEDRONS"},
    {WQFEM_HEXAHEDRONS_20, 20, 8, 36, 48, 6, 48, 12, 1, "Hexahedron_20", "%HEXAHEDRONS_20"},
    {WQFEM_PENTAHEDRONS, 6, 6, 8, 18, 5, 18, 9, 1, "Pentahedron", "%PENTAHEDRONS"},
    {WQFEM_PENTAHEDRONS_15, 15, 6, 26, 36, 5, 36, 9, 1, "Pentahedron_15", "%PENTAHEDRONS_15"},
    {WQFEM_BRICK, 8, 8, 12, 24, 6, 12, 12, 1, "Brick", "%BRICK"},
    {WQFEM_THICKSHELL, 8, 8, 12, 24, 6, 12, 12, 1, "Thick shell", "%THICKSHELL"},
    {WQFEM_SHELL, 4, 4, 2, 4, 1, 4, 4, 0, "Shell", "%SHELL"},
    {WQFEM_RIGIDSHELL, 4, 4, 2, 4, 1, 4, 4, 0, "Rigid Shell", "%RIGIDSHELL"},
    {WQFEM_POINTS, 1, 1, 1, 1, 0, 0, 0, 0, "Point", "%POINTS"},
    {WQFEM_PYRAMIDS, 5, 5, 6, 16, 5, 16, 8, 1, "Pyramid", "%PYRAMIDS"},
    {WQFEM_PYRAMIDS_13, 13, 5, 22, 32, 5, 32, 8, 1, "Pyramid_13", "%PYRAMIDS_13"},
    {WQFEM_POLYHEDRONS, 0, 0, 0, 0, 0, 0, 0, 1, "Polyhedron", "%POLYHEDRONS"},
    {WQFEM_UNKNOWN, 0, 0, 0, 0, 0, 0, 0, 0, "Unknown", "%UNKNOWN"},
    {WQFEM_NULL_ELEMENT, 0, 0, 0, 0, 0, 0, 0, 0, "NULL", "NULL"},
};

// Lets the tests pass numbers outside the enum, such as -1 and 23, and turn loop counters into
// types.
WQFEMElementType Type(int iType)
{
    return static_cast<WQFEMElementType>(iType);
}

// Widens the bytes to int, so that lists compare with int literals and a failure prints numbers
// instead of characters.
std::vector<int> Nodes(const unsigned char* pubNodes, int iNumNodes)
{
    return std::vector<int>(pubNodes, pubNodes + iNumNodes);
}

// Global node numbers 100 + local node, so a mapped triangle shows which local nodes it used.
std::vector<int> MappedNodes(int iNumNodes)
{
    std::vector<int> aiNodes;
    for (int i = 0; i < iNumNodes; i++) aiNodes.push_back(100 + i);
    return aiNodes;
}

}  // namespace

TEST(WQFEMElementTable, EveryRowHoldsItsCountsNameAndKeyword)
{
    // The loops below run to a literal 23 over both tables, so a missing row must stop the test
    // here.
    ASSERT_EQ(23u, sizeof(kRows) / sizeof(kRows[0]));
    for (int t = 0; t < 23; t++)
    {
        SCOPED_TRACE(kRows[t].pszName);
        const ExpectedRow& row = kRows[t];
        const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[t];
        // The enum value must equal the row's position, because the table is indexed directly by
        // type.
        EXPECT_EQ(row.type, t);
        EXPECT_EQ(row.type, desc.type);
        EXPECT_EQ(row.iNodes, desc.ubNumNodes);
        EXPECT_EQ(row.iCorners, desc.ubNumCornerNodes);
        EXPECT_EQ(row.iPolygons, desc.ubNumPolygons);
        EXPECT_EQ(row.iPolygonConnects, desc.ubNumPolygonConnects);
        EXPECT_EQ(row.iSurfaces, desc.ubNumSurfaces);
        EXPECT_EQ(row.iSurfaceNodes, desc.ubNumSurfaceNodes);
        EXPECT_EQ(row.iEdges, desc.ubNumEdges);
        EXPECT_EQ(row.iVolume, desc.bVolumeElement);
        // Wrapped in std::string to compare the characters; two char pointers would be compared by
        // address.
        EXPECT_EQ(std::string(row.pszName), desc.pszName);
        EXPECT_EQ(std::string(row.pszKeyword), desc.pszKeyword);

        EXPECT_TRUE(WQFEMIsValidElementType(row.type));
        EXPECT_EQ(row.iVolume, WQFEMIsVolumeElement(row.type));
        EXPECT_TRUE(WQFEMGetElementTypeName(row.type) == WQString(row.pszName));
        EXPECT_TRUE(WQFEMGetElementTypeKeyword(row.type) == WQString(row.pszKeyword));
        // The lookups must lead back to the same type, which also means that no two rows may share
        // a name or a keyword.
        EXPECT_EQ(row.type, WQFEMGetElementTypeFromName(WQString(row.pszName)));
        EXPECT_EQ(row.type, WQFEMGetElementTypeFromKeyword(WQString(row.pszKeyword)));
        // The readers below assert for polyhedrons, whose node and face counts vary from element
        // to element.
        if (row.type == WQFEM_POLYHEDRONS) continue;
        EXPECT_EQ(row.iNodes, WQFEMGetNumElementNodes(row.type));
        EXPECT_EQ(row.iCorners, WQFEMGetNumCornerNodes(row.type));
        EXPECT_EQ(row.iEdges, WQFEMGetNumElementEdges(row.type));
        EXPECT_EQ(row.iPolygons, WQFEMGetNumElementPolygons(row.type));
        EXPECT_EQ(row.iSurfaces, WQFEMGetNumElementSurfaces(row.type));
        EXPECT_EQ(row.iPolygonConnects, WQFEMGetNumPolygonConnects(row.type));
        EXPECT_EQ(row.iSurfaceNodes, WQFEMGetNumSurfaceNodes(row.type));
    }
    // The largest node count in the table belongs to Hexahedron_20.
    EXPECT_EQ(20, WQFEMGetMaxNumElementNodes());
}

// Consistency of the lists with the counts and with each other: catches a node typed into the
// wrong list or a surface whose corner form does not match its full form.
TEST(WQFEMElementTable, ListsAgreeWithTheCountsAndWithEachOther)
{
    for (int t = 0; t < 23; t++)
    {
        SCOPED_TRACE(kRows[t].pszName);
        const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[t];
        // A list pointer is set exactly when its count is above zero, so a reader can rely on
        // either one.
        EXPECT_EQ(desc.ubNumPolygons > 0, desc.pPolygons != nullptr);
        EXPECT_EQ(desc.ubNumSurfaces > 0, desc.pSurfaces != nullptr);
        EXPECT_EQ(desc.ubNumSurfaces > 0, desc.pCornerSurfaces != nullptr);
        EXPECT_EQ(desc.ubNumEdges > 0, desc.pEdges != nullptr);

        for (int p = 0; p < desc.ubNumPolygons; p++)
        {
            const WQFEMElementPolygon& polygon = desc.pPolygons[p];
            // A polygon is a point, a line or a triangle, hence one to three nodes.
            EXPECT_TRUE(polygon.ubNumNodes >= 1 && polygon.ubNumNodes <= 3) << "polygon " << p;
            // 255 marks a polygon that belongs to no surface, as for beams and points. Otherwise
            // the index must name one of the type's surfaces.
            EXPECT_TRUE(desc.ubNumSurfaces == 0 ? polygon.ubSurface == 255 : polygon.ubSurface < desc.ubNumSurfaces)
                << "polygon " << p;
            // Walks the whole fixed-size node array, since the slots after the used ones must be
            // zero.
            for (int k = 0; k < 8; k++)
            {
                if (k < polygon.ubNumNodes)
                    EXPECT_LT(polygon.aubNodes[k], desc.ubNumNodes) << "polygon " << p;
                else
                    EXPECT_EQ(0, polygon.aubNodes[k]) << "polygon " << p;
            }
            // A volume element's triangle lies on its own face.
            if (desc.bVolumeElement)
            {
                const WQFEMElementSurface& surface = desc.pSurfaces[polygon.ubSurface];
                const std::vector<int> aiFace = Nodes(surface.aubNodes, surface.ubNumNodes);
                for (int k = 0; k < polygon.ubNumNodes; k++)
                    EXPECT_TRUE(std::find(aiFace.begin(), aiFace.end(), polygon.aubNodes[k]) != aiFace.end())
                        << "polygon " << p << " node " << int(polygon.aubNodes[k]);
            }
        }

        // Adds up the lengths of the full surface lists for comparison with the stored total after
        // the loop.
        int iSurfaceNodeSum = 0;
        for (int s = 0; s < desc.ubNumSurfaces; s++)
        {
            const WQFEMElementSurface& full = desc.pSurfaces[s];
            const WQFEMElementSurface& corner = desc.pCornerSurfaces[s];
            iSurfaceNodeSum += full.ubNumNodes;
            // Keeps the full list's corner nodes in their order, so the comparison below covers
            // winding as well as membership. For Hexahedron_20, face 5 is 0, 16, 4, 15, 7, 19, 3,
            // 11, which reduces to 0, 4, 7, 3.
            std::vector<int> aiCornersOfFull;
            for (int k = 0; k < 100; k++)
            {
                if (k >= full.ubNumNodes)
                {
                    EXPECT_EQ(0, full.aubNodes[k]) << "surface " << s;
                    continue;
                }
                EXPECT_LT(full.aubNodes[k], desc.ubNumNodes) << "surface " << s;
                // This filter works because corners have the lowest local numbers on types with
                // surfaces: with 8 corners, node 16 is dropped and node 7 kept.
                if (full.aubNodes[k] < desc.ubNumCornerNodes) aiCornersOfFull.push_back(full.aubNodes[k]);
            }
            EXPECT_EQ(aiCornersOfFull, Nodes(corner.aubNodes, corner.ubNumNodes)) << "surface " << s;
            // Full-node faces alternate corner, mid-side, corner, ... on quadratic types.
            if (desc.ubNumNodes > desc.ubNumCornerNodes)
            {
                for (int k = 0; k < full.ubNumNodes; k++)
                    EXPECT_EQ(k % 2 == 0, full.aubNodes[k] < desc.ubNumCornerNodes) << "surface " << s;
            }
        }
        // The stored surface-node count is not recomputed: Brick and Thick shell keep 12.
        if (t == WQFEM_BRICK || t == WQFEM_THICKSHELL)
            EXPECT_EQ(24, iSurfaceNodeSum);
        else
            EXPECT_EQ(desc.ubNumSurfaceNodes, iSurfaceNodeSum);

        // Faced types number their corners first; a Beam_3's corners are its end nodes 0 and 2.
        const int iCornerLimit = desc.ubNumSurfaces ? desc.ubNumCornerNodes : desc.ubNumNodes;
        for (int e = 0; e < desc.ubNumEdges; e++)
        {
            // For Beam_3 the limit is its 3 nodes, because end node 2 would fail against its
            // corner count of 2.
            EXPECT_LT(desc.pEdges[e].aubNodes[0], iCornerLimit) << "edge " << e;
            EXPECT_LT(desc.pEdges[e].aubNodes[1], iCornerLimit) << "edge " << e;
            EXPECT_NE(desc.pEdges[e].aubNodes[0], desc.pEdges[e].aubNodes[1]) << "edge " << e;
        }
    }
}

TEST(WQFEMElementTable, SampleRecords)
{
    // Spot checks of literal records, for mistakes that would still satisfy the consistency rules
    // above, such as a wrong but valid node number.
    const WQFEMElementSurface* pFace = WQFEMGetElementSurface(WQFEM_HEXAHEDRONS_20, 5);
    EXPECT_EQ((std::vector<int>{0, 16, 4, 15, 7, 19, 3, 11}), Nodes(pFace->aubNodes, pFace->ubNumNodes));
    pFace = WQFEMGetElementCornerSurface(WQFEM_PYRAMIDS_13, 0);
    EXPECT_EQ((std::vector<int>{0, 3, 2, 1}), Nodes(pFace->aubNodes, pFace->ubNumNodes));
    // Surface 2 is a four-sided face with 8 nodes and surface 1 a triangular one with 6. Two
    // triangles and three quads give the stored total: 2 * 6 + 3 * 8 = 36.
    EXPECT_EQ(8, WQFEMGetSurfaceNumNodes(WQFEM_PENTAHEDRONS_15, 2));
    EXPECT_EQ(6, WQFEMGetSurfaceNumNodes(WQFEM_PENTAHEDRONS_15, 1));

    // Index 25 is the last of the 26 polygons, so this also checks the end of the list.
    const WQFEMElementPolygon* pPolygon = WQFEMGetElementPolygon(WQFEM_PENTAHEDRONS_15, 25);
    EXPECT_EQ(4, pPolygon->ubSurface);
    EXPECT_EQ((std::vector<int>{11, 12, 3}), Nodes(pPolygon->aubNodes, pPolygon->ubNumNodes));
    // A Beam_3 is split into two line polygons, and the second joins the middle node 1 to the end
    // node 2.
    pPolygon = WQFEMGetElementPolygon(WQFEM_BEAMS_3, 1);
    EXPECT_EQ(255, pPolygon->ubSurface);
    EXPECT_EQ((std::vector<int>{1, 2}), Nodes(pPolygon->aubNodes, pPolygon->ubNumNodes));

    // The edge joins the end nodes 0 and 2 directly and skips the middle node, unlike the line
    // polygons.
    const WQFEMElementEdge* pEdge = WQFEMGetElementEdge(WQFEM_BEAMS_3, 0);
    EXPECT_EQ(0, pEdge->aubNodes[0]);
    EXPECT_EQ(2, pEdge->aubNodes[1]);
    pEdge = WQFEMGetElementEdge(WQFEM_BRICK, 0);
    EXPECT_EQ(1, pEdge->aubNodes[0]);
    EXPECT_EQ(5, pEdge->aubNodes[1]);
}

TEST(WQFEMElementTable, NameAndKeywordLookupsAreExactWithFallbacks)
{
    // Each text is tried as a name and as a keyword because the fallbacks differ: an unmatched
    // name gives WQFEM_UNKNOWN, an unmatched keyword WQFEM_NULL_ELEMENT. Case and trailing spaces
    // count, so "thick shell" and "Beam " do not match.
    struct Case
    {
        const char16_t* pszText;
        WQFEMElementType fromName;
        WQFEMElementType fromKeyword;
    };
    const Case kCases[] = {
        {u"Thick shell", WQFEM_THICKSHELL, WQFEM_NULL_ELEMENT},
        {u"thick shell", WQFEM_UNKNOWN, WQFEM_NULL_ELEMENT},
        {u"Rigid shell", WQFEM_UNKNOWN, WQFEM_NULL_ELEMENT},
        {u"NULL", WQFEM_NULL_ELEMENT, WQFEM_NULL_ELEMENT},
        {u"%UNKNOWN", WQFEM_UNKNOWN, WQFEM_UNKNOWN},
        {u"%BEAMS_3", WQFEM_UNKNOWN, WQFEM_BEAMS_3},
        {u"Beam ", WQFEM_UNKNOWN, WQFEM_NULL_ELEMENT},
        {u"foo", WQFEM_UNKNOWN, WQFEM_NULL_ELEMENT},
        {u"", WQFEM_UNKNOWN, WQFEM_NULL_ELEMENT},
        {nullptr, WQFEM_UNKNOWN, WQFEM_NULL_ELEMENT},
    };
    for (const Case& c : kCases)
    {
        // The null pointer entry gives the lookups a string built from no text at all, which must
        // fall back in the same way as an empty one.
        const WQString sText(c.pszText);
        EXPECT_EQ(c.fromName, WQFEMGetElementTypeFromName(sText)) << (c.pszText ? "" : "null");
        EXPECT_EQ(c.fromKeyword, WQFEMGetElementTypeFromKeyword(sText)) << (c.pszText ? "" : "null");
    }
}

TEST(WQFEMElementTable, ReadersRefuseTypesAndIndicesOutsideTheTable)
{
    // The valid values are 0 to 22, so -1 and 23 are the nearest ones outside on either side.
    EXPECT_FALSE(WQFEMIsValidElementType(Type(-1)));
    EXPECT_FALSE(WQFEMIsValidElementType(Type(23)));
    // Being a volume element does not depend on fixed topology, so this reader accepts polyhedrons
    // while the count readers refuse them.
    EXPECT_EQ(1, WQFEMIsVolumeElement(WQFEM_POLYHEDRONS));
    EXPECT_RVK_ASSERT(WQFEMIsVolumeElement(Type(23)), "WQFEMIsValidElementType(type)");
    EXPECT_RVK_ASSERT(WQFEMGetNumElementNodes(WQFEM_POLYHEDRONS), kFixedTopology);
    EXPECT_RVK_ASSERT(WQFEMGetNumElementSurfaces(Type(-1)), kFixedTopology);
    EXPECT_RVK_ASSERT(WQFEMGetNumSurfaceNodes(Type(23)), kFixedTopology);
    EXPECT_RVK_ASSERT(WQFEMGetElementTypeName(Type(23)), "WQFEMIsValidElementType(type)");
    EXPECT_RVK_ASSERT(WQFEMGetElementTypeKeyword(Type(-1)), "WQFEMIsValidElementType(type)");

    for (int t = 0; t < 23; t++)
    {
        // Surface 255 yields null instead of an assertion for every type in the table, even those
        // without surfaces. A polygon's ubSurface can therefore be passed on as it is, provided
        // that the caller handles null.
        EXPECT_EQ(nullptr, WQFEMGetElementSurface(Type(t), 255)) << t;
        EXPECT_EQ(nullptr, WQFEMGetElementCornerSurface(Type(t), 255)) << t;
    }
    EXPECT_RVK_ASSERT(WQFEMGetElementSurface(Type(23), 0), "WQFEMIsValidElementType(type)");
    // A hexahedron has surfaces 0 to 5, so 6 is the first index refused.
    EXPECT_RVK_ASSERT(WQFEMGetElementSurface(WQFEM_HEXAHEDRONS, 6),
                      "ubSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces");
    // A beam has no surfaces, so even index 0 is out of range.
    EXPECT_RVK_ASSERT(WQFEMGetElementCornerSurface(WQFEM_BEAMS, 0),
                      "ubSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces");
    EXPECT_RVK_ASSERT(WQFEMGetSurfaceNumNodes(WQFEM_TETRAHEDRONS, 4),
                      "ubSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces");
    EXPECT_RVK_ASSERT(WQFEMGetSurfaceNumNodes(WQFEM_POLYHEDRONS, 0), kFixedTopology);
    // A quad is split into two triangles, so polygon 2 does not exist.
    EXPECT_RVK_ASSERT(WQFEMGetElementPolygon(WQFEM_QUADS, 2),
                      "ubPolygon < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumPolygons");
    EXPECT_RVK_ASSERT(WQFEMGetElementEdge(WQFEM_POINTS, 0), "ubEdge < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumEdges");
    EXPECT_RVK_ASSERT(WQFEMGetElementEdge(Type(99), 0), "WQFEMIsValidElementType(type)");
}

TEST(WQFEMElementTable, SurfacePolygonCounts)
{
    // iSurface = -1 selects the polygons of the whole element in the full form. bCornerForm
    // switches from counting triangles to one polygon per surface with its corner nodes.
    struct Case
    {
        WQFEMElementType type;
        int iSurface;
        bool bCornerForm;
        int iPolys, iConnects;
    };
    // For Hexahedron_20 one surface has 6 triangles and 6 * 3 = 18 connects, and the whole element
    // 36 * 3 = 108. Its corner form is a single polygon with 4 nodes. A surface number that
    // matches no polygon, such as 7 on a tetrahedron, gives zeros in the full form and no
    // assertion.
    const Case kCases[] = {
        {WQFEM_HEXAHEDRONS_20, 2, false, 6, 18},
        {WQFEM_HEXAHEDRONS_20, 2, true, 1, 4},
        {WQFEM_HEXAHEDRONS_20, -1, false, 36, 108},
        {WQFEM_PYRAMIDS, 1, true, 1, 3},
        {WQFEM_PYRAMIDS, 0, false, 2, 6},
        {WQFEM_QUADS_9, 0, false, 8, 24},
        {WQFEM_BEAMS_3, -1, false, 2, 4},
        {WQFEM_POINTS, -1, false, 1, 1},
        {WQFEM_TETRAHEDRONS, 7, false, 0, 0},
        {WQFEM_UNKNOWN, -1, false, 0, 0},
    };
    for (const Case& c : kCases)
    {
        // Starting from -5 shows that both outputs are written even when the result is zero.
        int iPolys = -5, iConnects = -5;
        WQFEMGetSurfacePolygonCounts(c.type, c.iSurface, &iPolys, &iConnects, c.bCornerForm);
        EXPECT_EQ(c.iPolys, iPolys) << c.type << " surface " << c.iSurface;
        EXPECT_EQ(c.iConnects, iConnects) << c.type << " surface " << c.iSurface;
    }

    int iPolys = 0, iConnects = 0;
    EXPECT_RVK_ASSERT(WQFEMGetSurfacePolygonCounts(WQFEM_POLYHEDRONS, 0, &iPolys, &iConnects, false),
                      "type != WQFEM_POLYHEDRONS");
    // Both outputs are required, so passing just one of them is refused.
    EXPECT_RVK_ASSERT(WQFEMGetSurfacePolygonCounts(WQFEM_QUADS, 0, &iPolys, nullptr, false),
                      "piNumPolys && piNumConnects");
    EXPECT_RVK_ASSERT(WQFEMGetSurfacePolygonCounts(Type(40), 0, &iPolys, &iConnects, false),
                      "WQFEMIsValidElementType(type)");
    // The corner form reads the corner list: the surface must be one of the type's.
    EXPECT_RVK_ASSERT(WQFEMGetSurfacePolygonCounts(WQFEM_HEXAHEDRONS, -1, &iPolys, &iConnects, true),
                      "iSurface >= 0 && iSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces");
    EXPECT_RVK_ASSERT(WQFEMGetSurfacePolygonCounts(WQFEM_BEAMS, 0, &iPolys, &iConnects, true),
                      "iSurface >= 0 && iSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces");
}

TEST(WQFEMElementTable, SurfaceStartsWalkTheFullNodeLists)
{
    WQIntArray aiStarts;
    ASSERT_TRUE(WQFEMGetElementSurfaceStarts(WQFEM_PENTAHEDRONS_15, &aiStarts));
    ASSERT_EQ(5, aiStarts.GetNumItems());
    // The array is sized to the number of surfaces, with no spare room.
    EXPECT_EQ(5, aiStarts.GetNumAllocated());
    // The surfaces have 6, 6, 8, 8 and 8 nodes, and each start is the sum of those before it: 0,
    // 6, 12, 20, 28.
    const int kPenta15[] = {0, 6, 12, 20, 28};
    for (int s = 0; s < 5; s++) EXPECT_EQ(kPenta15[s], aiStarts.Get(s)) << s;

    // Brick keeps its stored surface-node count of 12, but the starts follow the lists.
    ASSERT_TRUE(WQFEMGetElementSurfaceStarts(WQFEM_BRICK, &aiStarts));
    // The array still held five entries from the previous call; they are replaced, not appended
    // to.
    ASSERT_EQ(6, aiStarts.GetNumItems());
    // Five faces of four nodes come before the last one, so it starts at 20.
    EXPECT_EQ(20, aiStarts.Get(5));

    // The values 4 and 5 are markers: for a type without surfaces the function returns false and
    // must leave the caller's array alone.
    WQIntArray aiUntouched = WQIntArray::FromValues(4, 5);
    EXPECT_FALSE(WQFEMGetElementSurfaceStarts(WQFEM_BEAMS, &aiUntouched));
    EXPECT_FALSE(WQFEMGetElementSurfaceStarts(WQFEM_NULL_ELEMENT, &aiUntouched));
    ASSERT_EQ(2, aiUntouched.GetNumItems());
    EXPECT_EQ(4, aiUntouched.Get(0));
    EXPECT_EQ(5, aiUntouched.Get(1));

    EXPECT_RVK_ASSERT(WQFEMGetElementSurfaceStarts(WQFEM_POLYHEDRONS, &aiStarts), "type != WQFEM_POLYHEDRONS");
    EXPECT_RVK_ASSERT(WQFEMGetElementSurfaceStarts(WQFEM_QUADS, nullptr),
                      "WQFEMIsValidElementType(type) && paiElementSurfaceStart");
    EXPECT_RVK_ASSERT(WQFEMGetElementSurfaceStarts(Type(23), &aiStarts),
                      "WQFEMIsValidElementType(type) && paiElementSurfaceStart");
}

TEST(WQFEMElementTable, SurfaceTrianglesAppendMappedNodes)
{
    const std::vector<int> aiHex = MappedNodes(8);
    // The leading 7 stands for earlier output and must survive, since the function appends and
    // returns just the number of triangles it added.
    std::vector<int> aiTriangles{7};
    EXPECT_EQ(2, WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_HEXAHEDRONS, aiHex.data(), 0, true));
    // The corner face 0, 3, 2, 1 is cut into a fan around its first node: 0, 3, 2 and then 0, 2,
    // 1. Each local node is replaced by its entry in the node list, here 100 higher.
    EXPECT_EQ((std::vector<int>{7, 100, 103, 102, 100, 102, 101}), aiTriangles);

    aiTriangles.clear();
    // A triangular face gives one triangle. The node list may be longer than the element needs: it
    // has 8 entries for 6 nodes.
    EXPECT_EQ(1, WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_PENTAHEDRONS, aiHex.data(), 1, true));
    EXPECT_EQ((std::vector<int>{103, 104, 105}), aiTriangles);

    const std::vector<int> aiHex20 = MappedNodes(20);
    aiTriangles.clear();
    // The full form uses the stored triangles, so mid-side nodes such as 108 and 116 appear. Six
    // triangles give 18 indices.
    EXPECT_EQ(6, WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_HEXAHEDRONS_20, aiHex20.data(), 2, false));
    ASSERT_EQ(18u, aiTriangles.size());
    EXPECT_EQ((std::vector<int>{100, 108, 116}), std::vector<int>(aiTriangles.begin(), aiTriangles.begin() + 3));
    EXPECT_EQ((std::vector<int>{112, 117, 105}), std::vector<int>(aiTriangles.end() - 3, aiTriangles.end()));

    aiTriangles.clear();
    // WQFEM_UNKNOWN returns 0 even in the corner form, while WQFEM_NULL_ELEMENT, which has no
    // surfaces either, asserts further down. In the full form a surface without triangles, such as
    // 9 on a tetrahedron, simply adds nothing.
    EXPECT_EQ(0, WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_UNKNOWN, aiHex.data(), 0, true));
    EXPECT_EQ(0, WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_TETRAHEDRONS, aiHex.data(), 9, false));
    EXPECT_TRUE(aiTriangles.empty());

    EXPECT_RVK_ASSERT(WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_QUADS, nullptr, 0, false), "piNodeIndices");
    EXPECT_RVK_ASSERT(WQFEMGetSurfaceTriangles(nullptr, WQFEM_QUADS, aiHex.data(), 0, false), "pTrianglesIndices");
    EXPECT_RVK_ASSERT(WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_QUADS, aiHex.data(), -1, false), "iSurf >= 0");
    // Lines are not triangles.
    EXPECT_RVK_ASSERT(WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_BEAMS_3, aiHex.data(), 255, false),
                      "WQFEM_ELEMENT_DESCRIPTIONS[elementType].pPolygons[i].ubNumNodes == 3");
    // A corner surface the type does not have is refused rather than read from outside the table.
    EXPECT_RVK_ASSERT(WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_TETRAHEDRONS, aiHex.data(), 4, true),
                      "iSurf < WQFEM_ELEMENT_DESCRIPTIONS[elementType].ubNumSurfaces");
    // With zero surfaces, index 0 already fails the range check.
    EXPECT_RVK_ASSERT(WQFEMGetSurfaceTriangles(&aiTriangles, WQFEM_NULL_ELEMENT, aiHex.data(), 0, true),
                      "iSurf < WQFEM_ELEMENT_DESCRIPTIONS[elementType].ubNumSurfaces");
    // The type itself is checked before its row is used, so the message names the type and not the
    // surface.
    EXPECT_RVK_ASSERT(WQFEMGetSurfaceTriangles(&aiTriangles, Type(23), aiHex.data(), 0, true),
                      "WQFEMIsValidElementType(elementType)");
}
