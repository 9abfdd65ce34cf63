// Entry points of node, geometry and geometry info blocks.

#include "tovWQFxBindingTypes.h"

using tov::Str;
using tov::Vec3f;
using tov::wqfx::Block;
using tov::wqfx::GeometryBlock;
using tov::wqfx::GeometryInfoBlock;
using tov::wqfx::NodeBlock;
// Exposes the three block kinds that describe a mesh besides its elements: node blocks, geometry
// blocks and geometry info blocks. A geometry block refers to element blocks by integer id, not by
// handle, while an info block holds an id and a name for the parts of a geometry. Both are
// constructed from a single size_t and report a geometry count per state. Nodes go in as a flat
// float vector, as Vec3f values or one at a time, and IntVector carries the ids in both
// directions. Each kind has an upcast to Block, the type Database_writeBlock takes.
typedef std::vector<int> IntVector;

// The ForState variants take one more int than their plain counterparts. In
// setElementBlocksForState it sits between the two vectors, so a misplaced argument fails to
// compile, but addElementBlockForState takes three ints in a row and a swap there goes unnoticed.
// These setters return a bool the client has to look at, whereas addPartInfo on the info block
// uses the refusing form. Among the node entries, the shorter setNodes overloads pass an empty
// IntVector and the shorter addNode overloads pass -1: addNode__SWIG_1 with 1, 2, 3 runs
// self.addNode(1, 2, 3, -1).
TOVB_NEW(new_GeometryBlock___, GeometryBlock, (a0), size_t)
TOVB_DELETE(delete_GeometryBlock___, GeometryBlock)
TOVB_METHOD(GeometryBlock_partCount___, GeometryBlock, size_t, self.partCount(a0, a1), size_t, size_t)
TOVB_METHOD(GeometryBlock_elementBlockIds___, GeometryBlock, IntVector, self.elementBlockIds(a0, a1), size_t, size_t)
TOVB_METHOD(GeometryBlock_setElementBlocks___, GeometryBlock, bool, self.setElementBlocks(a0, a1, a2), size_t,
            const IntVector&, const IntVector&)
TOVB_METHOD(GeometryBlock_addElementBlock___, GeometryBlock, bool, self.addElementBlock(a0, a1, a2), size_t, int, int)
TOVB_METHOD(GeometryBlock_setElementBlocksForState___, GeometryBlock, bool,
            self.setElementBlocksForState(a0, a1, a2, a3), size_t, const IntVector&, int, const IntVector&)
TOVB_METHOD(GeometryBlock_addElementBlockForState___, GeometryBlock, bool,
            self.addElementBlockForState(a0, a1, a2, a3), size_t, int, int, int)
TOVB_METHOD(GeometryBlock_checkValidity___, GeometryBlock, bool, self.checkValidity())
TOVB_METHOD(GeometryBlock_GeometryCountPerState_get___, GeometryBlock, size_t, self.geometryCountPerState())
TOVB_METHOD(GeometryBlock_StateCount_get___, GeometryBlock, size_t, self.stateCount())
TOVB_UPCAST(GeometryBlock_SWIGUpcast___, GeometryBlock, Block)

TOVB_NEW(new_GeometryInfoBlock___, GeometryInfoBlock, (a0), size_t)
TOVB_DELETE(delete_GeometryInfoBlock___, GeometryInfoBlock)
TOVB_METHOD(GeometryInfoBlock_partCount___, GeometryInfoBlock, size_t, self.partCount(a0), size_t)
TOVB_METHOD(GeometryInfoBlock_partId___, GeometryInfoBlock, int, self.partId(a0, a1), size_t, size_t)
TOVB_METHOD(GeometryInfoBlock_partName___, GeometryInfoBlock, Str, self.partName(a0, a1), size_t, size_t)
TOVB_REFUSING_METHOD(GeometryInfoBlock_addPartInfo___, GeometryInfoBlock, self.addPartInfo(a0, a1, a2), size_t, int,
                     const Str&)
TOVB_METHOD(GeometryInfoBlock_GeometryCountPerState_get___, GeometryInfoBlock, size_t, self.geometryCountPerState())
TOVB_UPCAST(GeometryInfoBlock_SWIGUpcast___, GeometryInfoBlock, Block)

TOVB_NEW(new_NodeBlock___, NodeBlock, (a0, a1), int, bool)
TOVB_DELETE(delete_NodeBlock___, NodeBlock)
TOVB_METHOD(NodeBlock_nodeIds___, NodeBlock, IntVector, self.nodeIds())
TOVB_METHOD(NodeBlock_nodes___, NodeBlock, std::vector<Vec3f>, self.nodes())
TOVB_METHOD(NodeBlock_setNodes__SWIG_0___, NodeBlock, bool, self.setNodes(a0, a1), const std::vector<float>&,
            const IntVector&)
TOVB_METHOD(NodeBlock_setNodes__SWIG_1___, NodeBlock, bool, self.setNodes(a0, IntVector()), const std::vector<float>&)
TOVB_METHOD(NodeBlock_setNodes__SWIG_2___, NodeBlock, bool, self.setNodes(a0, a1), const std::vector<Vec3f>&,
            const IntVector&)
TOVB_METHOD(NodeBlock_setNodes__SWIG_3___, NodeBlock, bool, self.setNodes(a0, IntVector()), const std::vector<Vec3f>&)
TOVB_METHOD(NodeBlock_allocateNodes___, NodeBlock, bool, self.allocateNodes(a0), size_t)
TOVB_METHOD(NodeBlock_addNode__SWIG_0___, NodeBlock, bool, self.addNode(a0, a1, a2, a3), float, float, float, int)
TOVB_METHOD(NodeBlock_addNode__SWIG_1___, NodeBlock, bool, self.addNode(a0, a1, a2, -1), float, float, float)
TOVB_METHOD(NodeBlock_addNode__SWIG_2___, NodeBlock, bool, self.addNode(a0, a1), tovbind::ByValue<Vec3f>, int)
TOVB_METHOD(NodeBlock_addNode__SWIG_3___, NodeBlock, bool, self.addNode(a0, -1), tovbind::ByValue<Vec3f>)
TOVB_METHOD(NodeBlock_NodeCount_get___, NodeBlock, size_t, self.nodeCount())
TOVB_UPCAST(NodeBlock_SWIGUpcast___, NodeBlock, Block)
