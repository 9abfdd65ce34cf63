/*
 * Describes the topology of each element type in constant tables and answers queries from them. A
 * row of the description table points to lists of polygons, full surface outlines, corner-only
 * surface outlines and edges, and types with the same topology share lists. The lists hold local
 * node numbers, which the triangle query turns into the caller's node indices. Functions that take
 * a type use it as the row index, while the name and keyword lookups search the rows.
 */
#include "WQOFEMElement.h"

#include "WQOArray.h"

namespace {

// Lists shared by the rows of element types with the same topology.

const WQFEMElementPolygon s_aPolygonsBeam[] = {
    {255, 2, {0, 1}},
};
// Node 1 lies between the ends 0 and 2, so the beam is split into two segments. The surface number
// 255 matches no surface index in these tables, so such entries belong to no surface.
const WQFEMElementPolygon s_aPolygonsBeam3[] = {
    {255, 2, {0, 1}},
    {255, 2, {1, 2}},
};
const WQFEMElementPolygon s_aPolygonsTriangle[] = {
    {0, 3, {0, 1, 2}},
};
// Nodes 3, 4 and 5 lie on the edges 0-1, 1-2 and 2-0. Three triangles cut off the corners and the
// last one joins the mid-edge nodes, all with the winding of 0, 1, 2.
const WQFEMElementPolygon s_aPolygonsTriangle6[] = {
    {0, 3, {0, 3, 5}},
    {0, 3, {3, 1, 4}},
    {0, 3, {4, 2, 5}},
    {0, 3, {3, 4, 5}},
};
// Split along the diagonal 0-2, the same split WQFEMGetSurfaceTriangles makes for a four-node
// corner surface.
const WQFEMElementPolygon s_aPolygonsQuad[] = {
    {0, 3, {0, 1, 2}},
    {0, 3, {0, 2, 3}},
};
// Four corner triangles leave the inner quad 4, 5, 6, 7, which is split along 5-7.
const WQFEMElementPolygon s_aPolygonsQuad8[] = {
    {0, 3, {0, 4, 7}},
    {0, 3, {4, 1, 5}},
    {0, 3, {5, 2, 6}},
    {0, 3, {6, 3, 7}},
    {0, 3, {4, 5, 7}},
    {0, 3, {5, 6, 7}},
};
// Node 8 is the centre: the inner quad becomes four triangles around it instead of two.
const WQFEMElementPolygon s_aPolygonsQuad9[] = {
    {0, 3, {0, 4, 7}},
    {0, 3, {4, 1, 5}},
    {0, 3, {5, 2, 6}},
    {0, 3, {6, 3, 7}},
    {0, 3, {4, 8, 7}},
    {0, 3, {4, 5, 8}},
    {0, 3, {5, 6, 8}},
    {0, 3, {6, 7, 8}},
};
// Neighbouring faces run along their shared edge in opposite directions, which keeps the winding
// consistent: surface 0 goes from 1 to 0 and surface 1 from 0 to 1. Reversing a single face would
// break this.
const WQFEMElementPolygon s_aPolygonsTetrahedron[] = {
    {0, 3, {0, 2, 1}},
    {1, 3, {0, 1, 3}},
    {2, 3, {1, 2, 3}},
    {3, 3, {0, 3, 2}},
};
// Nodes 4 to 9 are the middles of the edges 0-1, 1-2, 2-0, 0-3, 1-3 and 2-3; a face is cut like
// the six-node triangle.
const WQFEMElementPolygon s_aPolygonsTetrahedron10[] = {
    {0, 3, {0, 6, 4}},
    {0, 3, {6, 5, 4}},
    {0, 3, {6, 2, 5}},
    {0, 3, {4, 5, 1}},
    {1, 3, {0, 4, 7}},
    {1, 3, {4, 8, 7}},
    {1, 3, {4, 1, 8}},
    {1, 3, {7, 8, 3}},
    {2, 3, {1, 5, 8}},
    {2, 3, {5, 9, 8}},
    {2, 3, {5, 2, 9}},
    {2, 3, {8, 9, 3}},
    {3, 3, {2, 6, 9}},
    {3, 3, {6, 7, 9}},
    {3, 3, {6, 0, 7}},
    {3, 3, {9, 7, 3}},
};
const WQFEMElementPolygon s_aPolygonsHexahedron[] = {
    {0, 3, {0, 3, 2}},
    {0, 3, {0, 2, 1}},
    {1, 3, {4, 5, 6}},
    {1, 3, {4, 6, 7}},
    {2, 3, {0, 1, 5}},
    {2, 3, {0, 5, 4}},
    {3, 3, {1, 2, 6}},
    {3, 3, {1, 6, 5}},
    {4, 3, {2, 3, 7}},
    {4, 3, {2, 7, 6}},
    {5, 3, {0, 4, 7}},
    {5, 3, {0, 7, 3}},
};
// Nodes 8 to 11 lie on the edges of face 0, 12 to 15 on those of face 1, and 16 to 19 between the
// two. A face takes four corner triangles and two inner ones, so 6 * 6 = 36 entries.
const WQFEMElementPolygon s_aPolygonsHexahedron20[] = {
    {0, 3, {3, 10, 11}},
    {0, 3, {10, 9, 11}},
    {0, 3, {10, 2, 9}},
    {0, 3, {11, 8, 0}},
    {0, 3, {11, 9, 8}},
    {0, 3, {8, 9, 1}},
    {1, 3, {4, 12, 15}},
    {1, 3, {12, 13, 15}},
    {1, 3, {12, 5, 13}},
    {1, 3, {15, 14, 7}},
    {1, 3, {15, 13, 14}},
    {1, 3, {14, 13, 6}},
    {2, 3, {0, 8, 16}},
    {2, 3, {8, 17, 16}},
    {2, 3, {8, 1, 17}},
    {2, 3, {16, 12, 4}},
    {2, 3, {16, 17, 12}},
    {2, 3, {12, 17, 5}},
    {3, 3, {1, 9, 17}},
    {3, 3, {9, 18, 17}},
    {3, 3, {9, 2, 18}},
    {3, 3, {17, 13, 5}},
    {3, 3, {17, 18, 13}},
    {3, 3, {13, 18, 6}},
    {4, 3, {2, 10, 18}},
    {4, 3, {10, 19, 18}},
    {4, 3, {10, 3, 19}},
    {4, 3, {18, 14, 6}},
    {4, 3, {18, 19, 14}},
    {4, 3, {14, 19, 7}},
    {5, 3, {3, 11, 19}},
    {5, 3, {11, 16, 19}},
    {5, 3, {11, 0, 16}},
    {5, 3, {19, 15, 7}},
    {5, 3, {19, 16, 15}},
    {5, 3, {15, 16, 4}},
};
const WQFEMElementPolygon s_aPolygonsPentahedron[] = {
    {0, 3, {0, 2, 1}},
    {1, 3, {3, 4, 5}},
    {2, 3, {0, 1, 4}},
    {2, 3, {0, 4, 3}},
    {3, 3, {1, 2, 5}},
    {3, 3, {1, 5, 4}},
    {4, 3, {0, 3, 5}},
    {4, 3, {0, 5, 2}},
};
// Two six-node faces with four triangles each and three eight-node faces with six each: 2 * 4 + 3
// * 6 = 26 entries, the polygon count in the row of this type.
const WQFEMElementPolygon s_aPolygonsPentahedron15[] = {
    {0, 3, {0, 8, 6}},
    {0, 3, {8, 7, 6}},
    {0, 3, {8, 2, 7}},
    {0, 3, {6, 7, 1}},
    {1, 3, {5, 11, 10}},
    {1, 3, {11, 9, 10}},
    {1, 3, {11, 3, 9}},
    {1, 3, {10, 9, 4}},
    {2, 3, {0, 6, 12}},
    {2, 3, {6, 1, 13}},
    {2, 3, {12, 6, 9}},
    {2, 3, {6, 13, 9}},
    {2, 3, {12, 9, 3}},
    {2, 3, {9, 13, 4}},
    {3, 3, {1, 7, 13}},
    {3, 3, {7, 2, 14}},
    {3, 3, {13, 7, 10}},
    {3, 3, {7, 14, 10}},
    {3, 3, {13, 10, 4}},
    {3, 3, {10, 14, 5}},
    {4, 3, {2, 8, 14}},
    {4, 3, {8, 0, 12}},
    {4, 3, {14, 8, 11}},
    {4, 3, {8, 12, 11}},
    {4, 3, {14, 11, 5}},
    {4, 3, {11, 12, 3}},
};
const WQFEMElementPolygon s_aPolygonsPoint[] = {
    {255, 1, {0}},
};
const WQFEMElementPolygon s_aPolygonsPyramid[] = {
    {0, 3, {0, 3, 2}},
    {0, 3, {0, 2, 1}},
    {1, 3, {0, 1, 4}},
    {2, 3, {1, 2, 4}},
    {3, 3, {2, 3, 4}},
    {4, 3, {0, 4, 3}},
};
const WQFEMElementPolygon s_aPolygonsPyramid13[] = {
    {0, 3, {1, 5, 6}},
    {0, 3, {5, 8, 6}},
    {0, 3, {5, 0, 8}},
    {0, 3, {6, 7, 2}},
    {0, 3, {6, 8, 7}},
    {0, 3, {7, 8, 3}},
    {1, 3, {0, 5, 9}},
    {1, 3, {5, 10, 9}},
    {1, 3, {5, 1, 10}},
    {1, 3, {9, 10, 4}},
    {2, 3, {1, 6, 10}},
    {2, 3, {6, 11, 10}},
    {2, 3, {6, 2, 11}},
    {2, 3, {10, 11, 4}},
    {3, 3, {2, 7, 11}},
    {3, 3, {7, 12, 11}},
    {3, 3, {7, 3, 12}},
    {3, 3, {11, 12, 4}},
    {4, 3, {3, 8, 12}},
    {4, 3, {8, 9, 12}},
    {4, 3, {8, 0, 9}},
    {4, 3, {12, 9, 4}},
};
const WQFEMElementSurface s_aSurfacesTriangle[] = {
    {3, {0, 1, 2}},
};
// Corner and mid-edge nodes alternate along the outline, so the list walks the boundary in order;
// every other node, from the first, is a corner.
const WQFEMElementSurface s_aSurfacesTriangle6[] = {
    {6, {0, 3, 1, 4, 2, 5}},
};
const WQFEMElementSurface s_aSurfacesQuad[] = {
    {4, {0, 1, 2, 3}},
};
// Also serves the nine-node quad, whose centre node is not on the outline; its surface therefore
// has 8 nodes, not 9.
const WQFEMElementSurface s_aSurfacesQuad8[] = {
    {8, {0, 4, 1, 5, 2, 6, 3, 7}},
};
const WQFEMElementSurface s_aSurfacesTetrahedron[] = {
    {3, {0, 2, 1}},
    {3, {0, 1, 3}},
    {3, {1, 2, 3}},
    {3, {0, 3, 2}},
};
// Faces stand in the same order as in s_aSurfacesTetrahedron, and so do the corners within each.
// The other higher-order lists match their corner lists too, so one surface index means the same
// face in full and corner form.
const WQFEMElementSurface s_aSurfacesTetrahedron10[] = {
    {6, {0, 6, 2, 5, 1, 4}},
    {6, {0, 4, 1, 8, 3, 7}},
    {6, {1, 5, 2, 9, 3, 8}},
    {6, {0, 7, 3, 9, 2, 6}},
};
const WQFEMElementSurface s_aSurfacesHexahedron[] = {
    {4, {0, 3, 2, 1}},
    {4, {4, 5, 6, 7}},
    {4, {0, 1, 5, 4}},
    {4, {1, 2, 6, 5}},
    {4, {2, 3, 7, 6}},
    {4, {0, 4, 7, 3}},
};
const WQFEMElementSurface s_aSurfacesHexahedron20[] = {
    {8, {0, 11, 3, 10, 2, 9, 1, 8}},
    {8, {4, 12, 5, 13, 6, 14, 7, 15}},
    {8, {0, 8, 1, 17, 5, 12, 4, 16}},
    {8, {1, 9, 2, 18, 6, 13, 5, 17}},
    {8, {2, 10, 3, 19, 7, 14, 6, 18}},
    {8, {0, 16, 4, 15, 7, 19, 3, 11}},
};
const WQFEMElementSurface s_aSurfacesPentahedron[] = {
    {3, {0, 2, 1}},
    {3, {3, 4, 5}},
    {4, {0, 1, 4, 3}},
    {4, {1, 2, 5, 4}},
    {4, {0, 3, 5, 2}},
};
const WQFEMElementSurface s_aSurfacesPentahedron15[] = {
    {6, {0, 8, 2, 7, 1, 6}},
    {6, {3, 9, 4, 10, 5, 11}},
    {8, {0, 6, 1, 13, 4, 9, 3, 12}},
    {8, {1, 7, 2, 14, 5, 10, 4, 13}},
    {8, {0, 12, 3, 11, 5, 14, 2, 8}},
};
const WQFEMElementSurface s_aSurfacesPyramid[] = {
    {4, {0, 3, 2, 1}},
    {3, {0, 1, 4}},
    {3, {1, 2, 4}},
    {3, {2, 3, 4}},
    {3, {0, 4, 3}},
};
const WQFEMElementSurface s_aSurfacesPyramid13[] = {
    {8, {0, 8, 3, 7, 2, 6, 1, 5}},
    {6, {0, 5, 1, 10, 4, 9}},
    {6, {1, 6, 2, 11, 4, 10}},
    {6, {2, 7, 3, 12, 4, 11}},
    {6, {0, 9, 4, 12, 3, 8}},
};
const WQFEMElementEdge s_aEdgesBeam[] = {
    {{0, 1}},
};
// Joins the two ends and passes over the middle node, as edges hold corner nodes only.
const WQFEMElementEdge s_aEdgesBeam3[] = {
    {{0, 2}},
};
const WQFEMElementEdge s_aEdgesTriangle[] = {
    {{0, 1}}, {{1, 2}}, {{2, 0}},
};
const WQFEMElementEdge s_aEdgesQuad[] = {
    {{0, 1}}, {{1, 2}}, {{2, 3}}, {{3, 0}},
};
const WQFEMElementEdge s_aEdgesTetrahedron[] = {
    {{0, 3}}, {{0, 1}}, {{1, 3}}, {{1, 2}}, {{0, 2}}, {{2, 3}},
};
const WQFEMElementEdge s_aEdgesHexahedron[] = {
    {{1, 5}}, {{0, 1}}, {{0, 4}}, {{0, 3}}, {{1, 2}}, {{2, 6}}, {{5, 6}}, {{4, 5}}, {{4, 7}}, {{3, 7}}, {{6, 7}}, {{2, 3}},
};
const WQFEMElementEdge s_aEdgesPentahedron[] = {
    {{1, 4}}, {{0, 1}}, {{0, 3}}, {{0, 2}}, {{1, 2}}, {{2, 5}}, {{4, 5}}, {{3, 4}}, {{3, 5}},
};
const WQFEMElementEdge s_aEdgesPyramid[] = {
    {{0, 1}}, {{1, 2}}, {{2, 3}}, {{0, 3}}, {{0, 4}}, {{1, 4}}, {{2, 4}}, {{3, 4}},
};

}  // namespace

// A row's position must equal the numeric value of its type, because lookups by type do not check
// the row's own type field. The last three rows have null lists and zero list counts, so loops
// over the counts do nothing for them, but direct access to a list must be ruled out first.
const WQFEMElementDescription WQFEM_ELEMENT_DESCRIPTIONS[23] = {
    // type, nodes, corners, polygons, polygon connects, surfaces, surface nodes, edges, volume,
    // name, keyword, polygons, surfaces, corner surfaces, edges
    {WQFEM_BEAMS, 2, 2, 1, 2, 0, 0, 1, 0, "Beam", "%BEAMS",
     s_aPolygonsBeam, nullptr, nullptr, s_aEdgesBeam},
    {WQFEM_BEAMS_3, 3, 2, 2, 4, 0, 0, 1, 0, "Beam_3", "%BEAMS_3",
     s_aPolygonsBeam3, nullptr, nullptr, s_aEdgesBeam3},
    {WQFEM_TRIANGLES, 3, 3, 1, 3, 1, 3, 3, 0, "Triangle", "%TRIANGLES",
     s_aPolygonsTriangle, s_aSurfacesTriangle, s_aSurfacesTriangle, s_aEdgesTriangle},
    {WQFEM_TRIANGLES_6, 6, 3, 4, 12, 1, 6, 3, 0, "Triangle_6", "%TRIANGLES_6",
     s_aPolygonsTriangle6, s_aSurfacesTriangle6, s_aSurfacesTriangle, s_aEdgesTriangle},
    {WQFEM_QUADS, 4, 4, 2, 4, 1, 4, 4, 0, "Quad", "%QUADS",
     s_aPolygonsQuad, s_aSurfacesQuad, s_aSurfacesQuad, s_aEdgesQuad},
    {WQFEM_QUADS_8, 8, 4, 6, 18, 1, 8, 4, 0, "Quad_8", "%QUADS_8",
     s_aPolygonsQuad8, s_aSurfacesQuad8, s_aSurfacesQuad, s_aEdgesQuad},
    {WQFEM_QUADS_9, 9, 4, 8, 24, 1, 8, 4, 0, "Quad_9", "%QUADS_9",
     s_aPolygonsQuad9, s_aSurfacesQuad8, s_aSurfacesQuad, s_aEdgesQuad},
    {WQFEM_TETRAHEDRONS, 4, 4, 4, 12, 4, 12, 6, 1, "Tetrahedron", "%TETRAHEDRONS",
     s_aPolygonsTetrahedron, s_aSurfacesTetrahedron, s_aSurfacesTetrahedron, s_aEdgesTetrahedron},
    {WQFEM_TETRAHEDRONS_10, 10, 4, 16, 24, 4, 24, 6, 1, "Tetrahedron_10", "%TETRAHEDRONS_10",
     s_aPolygonsTetrahedron10, s_aSurfacesTetrahedron10, s_aSurfacesTetrahedron, s_aEdgesTetrahedron},
    {WQFEM_HEXAHEDRONS, 8, 8, 12, 24, 6, 24, 12, 1, "Hexahedron", "%HEXAHEDRONS",
     s_aPolygonsHexahedron, s_aSurfacesHexahedron, s_aSurfacesHexahedron, s_aEdgesHexahedron},
    {WQFEM_HEXAHEDRONS_20, 20, 8, 36, 48, 6, 48, 12, 1, "Hexahedron_20", "%HEXAHEDRONS_20",
     s_aPolygonsHexahedron20, s_aSurfacesHexahedron20, s_aSurfacesHexahedron, s_aEdgesHexahedron},
    {WQFEM_PENTAHEDRONS, 6, 6, 8, 18, 5, 18, 9, 1, "Pentahedron", "%PENTAHEDRONS",
     s_aPolygonsPentahedron, s_aSurfacesPentahedron, s_aSurfacesPentahedron, s_aEdgesPentahedron},
    {WQFEM_PENTAHEDRONS_15, 15, 6, 26, 36, 5, 36, 9, 1, "Pentahedron_15", "%PENTAHEDRONS_15",
     s_aPolygonsPentahedron15, s_aSurfacesPentahedron15, s_aSurfacesPentahedron, s_aEdgesPentahedron},
    {WQFEM_BRICK, 8, 8, 12, 24, 6, 12, 12, 1, "Brick", "%BRICK",
     s_aPolygonsHexahedron, s_aSurfacesHexahedron, s_aSurfacesHexahedron, s_aEdgesHexahedron},
    {WQFEM_THICKSHELL, 8, 8, 12, 24, 6, 12, 12, 1, "Thick shell", "%THICKSHELL",
     s_aPolygonsHexahedron, s_aSurfacesHexahedron, s_aSurfacesHexahedron, s_aEdgesHexahedron},
    {WQFEM_SHELL, 4, 4, 2, 4, 1, 4, 4, 0, "Shell", "%SHELL",
     s_aPolygonsQuad, s_aSurfacesQuad, s_aSurfacesQuad, s_aEdgesQuad},
    {WQFEM_RIGIDSHELL, 4, 4, 2, 4, 1, 4, 4, 0, "Rigid Shell", "%RIGIDSHELL",
     s_aPolygonsQuad, s_aSurfacesQuad, s_aSurfacesQuad, s_aEdgesQuad},
    {WQFEM_POINTS, 1, 1, 1, 1, 0, 0, 0, 0, "Point", "%POINTS",
     s_aPolygonsPoint, nullptr, nullptr, nullptr},
    {WQFEM_PYRAMIDS, 5, 5, 6, 16, 5, 16, 8, 1, "Pyramid", "%PYRAMIDS",
     s_aPolygonsPyramid, s_aSurfacesPyramid, s_aSurfacesPyramid, s_aEdgesPyramid},
    {WQFEM_PYRAMIDS_13, 13, 5, 22, 32, 5, 32, 8, 1, "Pyramid_13", "%PYRAMIDS_13",
     s_aPolygonsPyramid13, s_aSurfacesPyramid13, s_aSurfacesPyramid, s_aEdgesPyramid},
    {WQFEM_POLYHEDRONS, 0, 0, 0, 0, 0, 0, 0, 1, "Polyhedron", "%POLYHEDRONS",
     nullptr, nullptr, nullptr, nullptr},
    {WQFEM_UNKNOWN, 0, 0, 0, 0, 0, 0, 0, 0, "Unknown", "%UNKNOWN",
     nullptr, nullptr, nullptr, nullptr},
    {WQFEM_NULL_ELEMENT, 0, 0, 0, 0, 0, 0, 0, 0, "NULL", "NULL",
     nullptr, nullptr, nullptr, nullptr},
};

//--------------------------------------------------------------------------------------------------
// Names and keywords
//--------------------------------------------------------------------------------------------------

WQString WQFEMGetElementTypeName(WQFEMElementType type)
{
    RVK_ASSERT(WQFEMIsValidElementType(type));
    return WQString(WQFEM_ELEMENT_DESCRIPTIONS[type].pszName);
}

// Takes the first row whose name matches. A name found nowhere gives WQFEM_UNKNOWN, the same value
// that the text "Unknown" gives, so the caller cannot tell the two apart.
WQFEMElementType WQFEMGetElementTypeFromName(const WQString& sName)
{
    for (const WQFEMElementDescription& desc : WQFEM_ELEMENT_DESCRIPTIONS)
    {
        if (sName == WQString(desc.pszName)) return desc.type;
    }
    return WQFEM_UNKNOWN;
}

WQString WQFEMGetElementTypeKeyword(WQFEMElementType type)
{
    RVK_ASSERT(WQFEMIsValidElementType(type));
    return WQString(WQFEM_ELEMENT_DESCRIPTIONS[type].pszKeyword);
}

// An unmatched keyword gives WQFEM_NULL_ELEMENT, unlike the name lookup, so it can be told from
// the keyword %UNKNOWN, which gives WQFEM_UNKNOWN.
WQFEMElementType WQFEMGetElementTypeFromKeyword(const WQString& sKeyword)
{
    for (const WQFEMElementDescription& desc : WQFEM_ELEMENT_DESCRIPTIONS)
    {
        if (sKeyword == WQString(desc.pszKeyword)) return desc.type;
    }
    return WQFEM_NULL_ELEMENT;
}

//--------------------------------------------------------------------------------------------------
// Surface helpers
//--------------------------------------------------------------------------------------------------

void WQFEMGetSurfacePolygonCounts(WQFEMElementType type, int iSurface, int* piNumPolys, int* piNumConnects,
                                  bool bCornerForm)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS);
    RVK_ASSERT(piNumPolys && piNumConnects);
    // The type indexes the table and, in corner form, the surface indexes its corner list.
    RVK_ASSERT(WQFEMIsValidElementType(type));

    const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[type];
    if (bCornerForm)
    {
        // Corner form needs one real surface; -1 works only with the polygon list. The whole
        // outline counts as one polygon, so a Hexahedron surface gives 1 and 4 here but 2 and 6
        // from the polygon list.
        RVK_ASSERT(iSurface >= 0 && iSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces);
        *piNumPolys = 1;
        *piNumConnects = desc.pCornerSurfaces[iSurface].ubNumNodes;
        return;
    }

    int iNumPolys = 0;
    int iNumConnects = 0;
    for (int i = 0; i < desc.ubNumPolygons; i++)
    {
        const WQFEMElementPolygon& polygon = desc.pPolygons[i];
        // With -1 each entry counts, those marked 255 included: a Pentahedron gives 8 polygons and
        // 24 connects, and its surface 2 alone gives 2 and 6.
        if (iSurface == -1 || polygon.ubSurface == iSurface)
        {
            iNumPolys++;
            iNumConnects += polygon.ubNumNodes;
        }
    }
    *piNumPolys = iNumPolys;
    *piNumConnects = iNumConnects;
}

// Fills the offset of each surface's first node in the full surface lists laid end to end. A
// Pyramid has 4, 3, 3, 3 and 3 nodes, giving 0, 4, 7, 10 and 13; the end of the last surface is
// not stored.
bool WQFEMGetElementSurfaceStarts(WQFEMElementType type, WQIntArray* paiElementSurfaceStart)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS);
    RVK_ASSERT(WQFEMIsValidElementType(type) && paiElementSurfaceStart);
    const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[type];
    // Beams and points, for example, have no surfaces; the caller's array is left untouched.
    if (desc.ubNumSurfaces == 0) return false;

    paiElementSurfaceStart->Allocate(desc.ubNumSurfaces, -1, true);
    int iStart = 0;
    for (int s = 0; s < desc.ubNumSurfaces; s++)
    {
        paiElementSurfaceStart->Set(s, iStart);
        iStart += desc.pSurfaces[s].ubNumNodes;
    }
    return true;
}

// Appends three node indices per triangle without clearing the vector, so several surfaces can be
// gathered in one; the return value counts only this call's triangles. piNodeIndices needs just
// the corners in corner form, otherwise the mid-edge nodes of higher-order types too.
int WQFEMGetSurfaceTriangles(std::vector<int>* pTrianglesIndices, WQFEMElementType elementType,
                             const int* piNodeIndices, int iSurf, bool bCornerForm)
{
    RVK_ASSERT(piNodeIndices);
    RVK_ASSERT(pTrianglesIndices);
    RVK_ASSERT(iSurf >= 0);
    RVK_ASSERT(WQFEMIsValidElementType(elementType));
    // Returns before the corner-form check below, which would fail for a type with no surfaces.
    if (elementType == WQFEM_UNKNOWN) return 0;

    const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[elementType];
    int iNumTriangles = 0;
    if (!bCornerForm)
    {
        for (int i = 0; i < desc.ubNumPolygons; i++)
        {
            if (desc.pPolygons[i].ubSurface != iSurf) continue;
            RVK_ASSERT(WQFEM_ELEMENT_DESCRIPTIONS[elementType].pPolygons[i].ubNumNodes == 3);
            const unsigned char* pubNodes = desc.pPolygons[i].aubNodes;
            // Local numbers become the caller's: for surface 0 of a Tetrahedron with indices 10,
            // 11, 12, 13, the entry {0, 2, 1} appends 10, 12, 11.
            pTrianglesIndices->push_back(piNodeIndices[pubNodes[0]]);
            pTrianglesIndices->push_back(piNodeIndices[pubNodes[1]]);
            pTrianglesIndices->push_back(piNodeIndices[pubNodes[2]]);
            iNumTriangles++;
        }
        return iNumTriangles;
    }

    // A surface the type does not have would be read from outside its corner list.
    RVK_ASSERT(iSurf < WQFEM_ELEMENT_DESCRIPTIONS[elementType].ubNumSurfaces);
    // Mid-edge nodes are ignored here, so a Hexahedron_20 surface gives two triangles instead of
    // six.
    const WQFEMElementSurface& surface = desc.pCornerSurfaces[iSurf];
    const unsigned char ubNumNodes = surface.ubNumNodes;
    RVK_ASSERT(ubNumNodes == 3 || ubNumNodes == 4);
    const unsigned char* pubNodes = surface.aubNodes;
    pTrianglesIndices->push_back(piNodeIndices[pubNodes[0]]);
    pTrianglesIndices->push_back(piNodeIndices[pubNodes[1]]);
    pTrianglesIndices->push_back(piNodeIndices[pubNodes[2]]);
    iNumTriangles++;
    // The second triangle starts at the same first corner, so both keep the outline's winding:
    // Hexahedron surface 2, {0, 1, 5, 4}, gives 0, 1, 5 and 0, 5, 4.
    if (ubNumNodes == 4)
    {
        pTrianglesIndices->push_back(piNodeIndices[pubNodes[0]]);
        pTrianglesIndices->push_back(piNodeIndices[pubNodes[2]]);
        pTrianglesIndices->push_back(piNodeIndices[pubNodes[3]]);
        iNumTriangles++;
    }
    return iNumTriangles;
}
