#pragma once

#include "WQOBaseTypes.h"
#include "WQOString.h"

// Named constants of the grid library: a byte colour palette, a zero integer coordinate and
// the names of the data entries of the element block and the position result values block.
// The value constants are compile-time constants; the names are inline objects, so in every
// unit that includes this header they are built before that unit's own load-time objects.

constexpr WQIntCoord2D WQ_ZERO_INT_COORD2D(0, 0);

constexpr WQByteColor WQ_COLOR_RED(255, 0, 0);
constexpr WQByteColor WQ_COLOR_GREEN(0, 255, 0);
constexpr WQByteColor WQ_COLOR_BLUE(0, 0, 255);
constexpr WQByteColor WQ_COLOR_YELLOW(255, 255, 0);
constexpr WQByteColor WQ_COLOR_CYAN(0, 255, 255);
constexpr WQByteColor WQ_COLOR_MAGENTA(255, 0, 255);
constexpr WQByteColor WQ_COLOR_WHITE(255, 255, 255);
constexpr WQByteColor WQ_COLOR_BLACK(0, 0, 0);
constexpr WQByteColor WQ_COLOR_LIGHT_GRAY(192, 192, 192);
constexpr WQByteColor WQ_COLOR_GRAY(128, 128, 128);
constexpr WQByteColor WQ_COLOR_DARK_GRAY(64, 64, 64);
constexpr WQByteColor WQ_COLOR_BROWN(165, 42, 42);
constexpr WQByteColor WQ_COLOR_CRIMSON(220, 20, 60);
constexpr WQByteColor WQ_COLOR_DARK_BLUE(0, 0, 139);
constexpr WQByteColor WQ_COLOR_DARK_CYAN(0, 139, 139);
constexpr WQByteColor WQ_COLOR_DARK_GREEN(0, 100, 0);
constexpr WQByteColor WQ_COLOR_DARK_MAGENTA(139, 0, 139);
constexpr WQByteColor WQ_COLOR_DARK_ORANGE(255, 140, 0);
constexpr WQByteColor WQ_COLOR_DARK_RED(139, 0, 0);
constexpr WQByteColor WQ_COLOR_DARK_VIOLET(148, 0, 211);
constexpr WQByteColor WQ_COLOR_DEEP_PINK(255, 20, 147);
constexpr WQByteColor WQ_COLOR_FOREST_GREEN(34, 139, 34);
constexpr WQByteColor WQ_COLOR_GOLD(255, 215, 0);
constexpr WQByteColor WQ_COLOR_GREEN_YELLOW(173, 255, 47);
constexpr WQByteColor WQ_COLOR_INDIGO(75, 0, 130);
constexpr WQByteColor WQ_COLOR_OLIVE(128, 128, 0);
constexpr WQByteColor WQ_COLOR_ORANGE(255, 165, 0);
constexpr WQByteColor WQ_COLOR_ORANGE_RED(255, 69, 0);
constexpr WQByteColor WQ_COLOR_ORCHID(218, 112, 214);
constexpr WQByteColor WQ_COLOR_PINK(255, 192, 203);
constexpr WQByteColor WQ_COLOR_PURPLE(128, 0, 128);
constexpr WQByteColor WQ_COLOR_SEA_GREEN(46, 139, 87);
constexpr WQByteColor WQ_COLOR_SKY_BLUE(135, 206, 235);
constexpr WQByteColor WQ_COLOR_VIOLET(238, 130, 238);
constexpr WQByteColor WQ_COLOR_YELLOW_GREEN(154, 205, 50);

// Data entries of the element block.
inline const WQString WQ_FX_ELEMENT_DIRECTIONS("Directions");
inline const WQString WQ_FX_ELEMENT_ECCENTRICITIES("Eccentricities");
inline const WQString WQ_FX_ELEMENT_ELEMENT_INDICES("ElementIndices");
inline const WQString WQ_FX_ELEMENT_CROSS_SECTION_MAPPING("ElementToCrossSectionMapping");
inline const WQString WQ_FX_ELEMENT_POLYHEDRON_ELEMENT_NODE_COUNTS("PolyhedronElementNodeCounts");
inline const WQString WQ_FX_ELEMENT_POLYHEDRON_FACE_COUNTS("PolyhedronFaceCounts");
inline const WQString WQ_FX_ELEMENT_POLYHEDRON_FACE_LOCAL_NODES("PolyhedronFaceLocalNodes");
inline const WQString WQ_FX_ELEMENT_POLYHEDRON_FACE_NODE_COUNTS("PolyhedronFaceNodeCounts");

// Data entries of the position result values block.
inline const WQString WQ_FX_POSITION_RESULT_ELEMENT_INDICES("ElementIndices");
inline const WQString WQ_FX_POSITION_RESULT_SCALAR_RESULT("ScalarResult");
inline const WQString WQ_FX_POSITION_RESULT_VECTOR_RESULT("VectorResult");
inline const WQString WQ_FX_POSITION_RESULT_VECTOR_TYPES("VectorTypes");
inline const WQString WQ_FX_POSITION_RESULT_POSITIONS("Positions");
