#pragma once

// The element-edge table: row r lists the edges of the edge mask r (bit e set when edge e of
// the element is cut) in the order in which their crossing points form the cut polygon,
// followed by -1. Edge numbers are those of the element-type table's edge lists.
//
// The table is derived once, on first use, from plane cuts of the reference solids
// (tetrahedron, pyramid, pentahedron, hexahedron) plus a few fixed rows; it never changes
// afterwards.

#include <vector>

#include "WQOFEMElement.h"

class WQVector;

constexpr int WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES = 4096;
constexpr int WQ_ELEMENTEDGE_HARDTAB_NUMEDGES = 12;

// Entry iEdge of row iHardTabIndex: an edge number or -1.
int WQGetElementEdgeHardTabEdge(int iHardTabIndex, int iEdge);
// The whole table, row after row (row r, entry i at r * 12 + i).
const int* WQGetElementEdgeHardTab();

// The corners of the reference shape of a solid type (tetrahedron, pyramid, pentahedron or
// hexahedron, linear or quadratic); pCorners must hold 8. The corner count, 0 for any other
// type.
int WQGetReferenceSolidCorners(WQFEMElementType type, WQVector* pCorners);
// The non-empty proper corner sets (bit i: corner i) that a plane strictly separates from
// the other corners of the reference solid, ascending; a set and its complement are both
// listed. Empty for a type without a reference solid.
std::vector<unsigned int> WQGetReferenceSolidPlaneCuts(WQFEMElementType type);
