#pragma once

#include <cstdint>
#include <vector>

#include "WQOString.h"
#include "rvkAssert.h"

class WQIntArray;

// The finite-element element types; the value is the row of WQFEM_ELEMENT_DESCRIPTIONS.
enum WQFEMElementType : int32_t
{
    WQFEM_BEAMS = 0,
    WQFEM_BEAMS_3 = 1,
    WQFEM_TRIANGLES = 2,
    WQFEM_TRIANGLES_6 = 3,
    WQFEM_QUADS = 4,
    WQFEM_QUADS_8 = 5,
    WQFEM_QUADS_9 = 6,
    WQFEM_TETRAHEDRONS = 7,
    WQFEM_TETRAHEDRONS_10 = 8,
    WQFEM_HEXAHEDRONS = 9,
    WQFEM_HEXAHEDRONS_20 = 10,
    WQFEM_PENTAHEDRONS = 11,
    WQFEM_PENTAHEDRONS_15 = 12,
    WQFEM_BRICK = 13,
    WQFEM_THICKSHELL = 14,
    WQFEM_SHELL = 15,
    WQFEM_RIGIDSHELL = 16,
    WQFEM_POINTS = 17,
    WQFEM_PYRAMIDS = 18,
    WQFEM_PYRAMIDS_13 = 19,
    WQFEM_POLYHEDRONS = 20,  // faces are given per element; the table has counts of 0
    WQFEM_UNKNOWN = 21,
    WQFEM_NULL_ELEMENT = 22,
};

// All node numbers in the records below are local to the element (0-based).

// A triangle, line or point an element is drawn with.
struct WQFEMElementPolygon
{
    unsigned char ubSurface;  // 255 when the polygon belongs to no surface
    unsigned char ubNumNodes;
    unsigned char aubNodes[8];  // slots beyond ubNumNodes hold 0
};

// One face of an element. The full-node form lists the mid-side nodes between their corners.
struct WQFEMElementSurface
{
    unsigned char ubNumNodes;
    unsigned char aubNodes[100];  // slots beyond ubNumNodes hold 0
};

struct WQFEMElementEdge
{
    unsigned char aubNodes[2];  // two corner nodes
};

struct WQFEMElementDescription
{
    WQFEMElementType type;
    unsigned char ubNumNodes;
    unsigned char ubNumCornerNodes;
    unsigned char ubNumPolygons;
    unsigned char ubNumPolygonConnects;  // stored value, not recomputed from pPolygons
    unsigned char ubNumSurfaces;
    unsigned char ubNumSurfaceNodes;     // stored value, not recomputed from pSurfaces
    unsigned char ubNumEdges;
    unsigned char bVolumeElement;
    const char* pszName;
    const char* pszKeyword;
    const WQFEMElementPolygon* pPolygons;
    const WQFEMElementSurface* pSurfaces;
    const WQFEMElementSurface* pCornerSurfaces;
    const WQFEMElementEdge* pEdges;
};

extern const WQFEMElementDescription WQFEM_ELEMENT_DESCRIPTIONS[23];

//--------------------------------------------------------------------------------------------------
// Field readers
//--------------------------------------------------------------------------------------------------

inline bool WQFEMIsValidElementType(WQFEMElementType type)
{
    return type >= WQFEM_BEAMS && type <= WQFEM_NULL_ELEMENT;
}

inline unsigned char WQFEMIsVolumeElement(WQFEMElementType type)
{
    RVK_ASSERT(WQFEMIsValidElementType(type));
    return WQFEM_ELEMENT_DESCRIPTIONS[type].bVolumeElement;
}

inline int WQFEMGetNumElementNodes(WQFEMElementType type)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type));
    return WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumNodes;
}

inline int WQFEMGetNumCornerNodes(WQFEMElementType type)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type));
    return WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumCornerNodes;
}

inline int WQFEMGetNumElementEdges(WQFEMElementType type)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type));
    return WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumEdges;
}

inline int WQFEMGetNumElementPolygons(WQFEMElementType type)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type));
    return WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumPolygons;
}

inline int WQFEMGetNumElementSurfaces(WQFEMElementType type)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type));
    return WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces;
}

inline int WQFEMGetNumPolygonConnects(WQFEMElementType type)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type));
    return WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumPolygonConnects;
}

inline int WQFEMGetNumSurfaceNodes(WQFEMElementType type)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type));
    return WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaceNodes;
}

// Null for surface 255 ("no surface").
inline const WQFEMElementSurface* WQFEMGetElementSurface(WQFEMElementType type, unsigned char ubSurface)
{
    RVK_ASSERT(WQFEMIsValidElementType(type));
    if (ubSurface == 255) return nullptr;
    RVK_ASSERT(ubSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces);
    return &WQFEM_ELEMENT_DESCRIPTIONS[type].pSurfaces[ubSurface];
}

inline const WQFEMElementSurface* WQFEMGetElementCornerSurface(WQFEMElementType type, unsigned char ubSurface)
{
    RVK_ASSERT(WQFEMIsValidElementType(type));
    if (ubSurface == 255) return nullptr;
    RVK_ASSERT(ubSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces);
    return &WQFEM_ELEMENT_DESCRIPTIONS[type].pCornerSurfaces[ubSurface];
}

inline const WQFEMElementPolygon* WQFEMGetElementPolygon(WQFEMElementType type, unsigned char ubPolygon)
{
    RVK_ASSERT(WQFEMIsValidElementType(type));
    RVK_ASSERT(ubPolygon < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumPolygons);
    return &WQFEM_ELEMENT_DESCRIPTIONS[type].pPolygons[ubPolygon];
}

inline const WQFEMElementEdge* WQFEMGetElementEdge(WQFEMElementType type, unsigned char ubEdge)
{
    RVK_ASSERT(WQFEMIsValidElementType(type));
    RVK_ASSERT(ubEdge < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumEdges);
    return &WQFEM_ELEMENT_DESCRIPTIONS[type].pEdges[ubEdge];
}

inline int WQFEMGetSurfaceNumNodes(WQFEMElementType type, unsigned char ubSurface)
{
    RVK_ASSERT(type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type));
    RVK_ASSERT(ubSurface < WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumSurfaces);
    return WQFEM_ELEMENT_DESCRIPTIONS[type].pSurfaces[ubSurface].ubNumNodes;
}

inline int WQFEMGetMaxNumElementNodes()
{
    int iMax = 0;
    for (const WQFEMElementDescription& desc : WQFEM_ELEMENT_DESCRIPTIONS)
    {
        if (desc.ubNumNodes > iMax) iMax = desc.ubNumNodes;
    }
    return iMax;
}

//--------------------------------------------------------------------------------------------------
// Names and keywords
//--------------------------------------------------------------------------------------------------

WQString WQFEMGetElementTypeName(WQFEMElementType type);
// Exact (case-sensitive) match; WQFEM_UNKNOWN when no name matches.
WQFEMElementType WQFEMGetElementTypeFromName(const WQString& sName);

// The keyword of the legacy text format.
WQString WQFEMGetElementTypeKeyword(WQFEMElementType type);
// Exact match; WQFEM_NULL_ELEMENT when no keyword matches.
WQFEMElementType WQFEMGetElementTypeFromKeyword(const WQString& sKeyword);

//--------------------------------------------------------------------------------------------------
// Surface helpers
//--------------------------------------------------------------------------------------------------

// The polygons and connects surface iSurface (-1: all surfaces) is drawn with; in corner form
// the surface is one polygon of its corner nodes.
void WQFEMGetSurfacePolygonCounts(WQFEMElementType type, int iSurface, int* piNumPolys, int* piNumConnects,
                                  bool bCornerForm);

// Start of each surface in the concatenated full-node surface lists; false for a type
// without surfaces (the array is then untouched).
bool WQFEMGetElementSurfaceStarts(WQFEMElementType type, WQIntArray* paiElementSurfaceStart);

// Appends the global nodes of surface iSurf's triangles (three per triangle) and returns the
// number of triangles appended.
int WQFEMGetSurfaceTriangles(std::vector<int>* pTrianglesIndices, WQFEMElementType elementType,
                             const int* piNodeIndices, int iSurf, bool bCornerForm);
