// Entry points of the block base and of element blocks.

#include "tovWQFxBindingTypes.h"

using tov::wqfx::Block;
using tov::wqfx::ElementBlock;
// Exposes the calls common to blocks, and the whole element block, as flat functions that run one
// C++ expression each. In a method entry the types after the expression are those of a0, a1 and so
// on, in that order, so expression and type list must change together. Elements go in through
// setElements, addElements or addElement and are read back one group at a time, by a size_t group
// index. The group readers that take IntVector pointers answer with a bool, and the vectors
// themselves are supplied by the caller. The last function entries, such as nodesPerElement, need
// an element type but no block.
typedef ElementBlock::ElementType ElementType;
// Besides naming the argument type, IntVector() supplies the empty vector for a last argument the
// client left out. The overloads are separate numbered exports, and each shorter one fills the gap
// itself: setElements and addElements on vectors pass an empty IntVector, addElements on raw
// arrays passes a null const int*, and addElement passes -1. So addElement__SWIG_1 called with a
// type and a node vector runs self.addElement(type, nodes, -1).
typedef std::vector<int> IntVector;
// The same type that the ElementTypeArr proxy is generated over, so a vector built through that
// proxy can be handed to setElements as it is. Changing the element type here without changing it
// there would break that match.
typedef std::vector<ElementType> ElementTypeVector;

// No entry here constructs a plain Block; it can be deleted, asked for its id and type, and
// checked. The upcasts form a chain, ElementBlock to Block and Block to RefCountedObject, one step
// per entry.
TOVB_DELETE(delete_Block___, Block)
TOVB_METHOD(Block_blockId___, Block, int, self.blockId())
TOVB_METHOD(Block_blockType___, Block, Block::BlockType, self.blockType())
TOVB_METHOD(Block_checkValidity___, Block, bool, self.checkValidity())
TOVB_UPCAST(Block_SWIGUpcast___, Block, tov::RefCountedObject)

TOVB_NEW(new_ElementBlock___, ElementBlock, (a0, a1, a2), int, bool, bool)
TOVB_DELETE(delete_ElementBlock___, ElementBlock)
TOVB_METHOD(ElementBlock_elementGroupType___, ElementBlock, ElementType, self.elementGroupType(a0), size_t)
TOVB_METHOD(ElementBlock_elementGroupElementCount___, ElementBlock, size_t, self.elementGroupElementCount(a0), size_t)
TOVB_METHOD(ElementBlock_elementGroupElementNodeCount___, ElementBlock, size_t,
            self.elementGroupElementNodeCount(a0), size_t)
TOVB_METHOD(ElementBlock_elementGroup___, ElementBlock, bool, self.elementGroup(a0, a1, a2), size_t, IntVector*,
            IntVector*)
TOVB_METHOD(ElementBlock_elementIndices___, ElementBlock, bool, self.elementIndices(a0, a1), size_t, IntVector*)
TOVB_METHOD(ElementBlock_polyhedronsFaceCounts___, ElementBlock, bool, self.polyhedronsFaceCounts(a0, a1), size_t,
            IntVector*)
TOVB_METHOD(ElementBlock_polyhedronsFaceNodeCounts___, ElementBlock, bool, self.polyhedronsFaceNodeCounts(a0, a1),
            size_t, IntVector*)
TOVB_METHOD(ElementBlock_polyhedronsLocalNodes___, ElementBlock, bool, self.polyhedronsLocalNodes(a0, a1), size_t,
            IntVector*)
TOVB_METHOD(ElementBlock_polyhedronsElementNodeCounts___, ElementBlock, bool,
            self.polyhedronsElementNodeCounts(a0, a1), size_t, IntVector*)
// The component answers whether the elements were taken; these entry points answer nothing, so
// a refusal is raised.
TOVB_REFUSING_METHOD(ElementBlock_setElements__SWIG_0___, ElementBlock, self.setElements(a0, a1, a2),
                     const ElementTypeVector&, const IntVector&, const IntVector&)
TOVB_REFUSING_METHOD(ElementBlock_setElements__SWIG_1___, ElementBlock, self.setElements(a0, a1, IntVector()),
                     const ElementTypeVector&, const IntVector&)
TOVB_METHOD(ElementBlock_addElements__SWIG_0___, ElementBlock, bool, self.addElements(a0, a1, a2), ElementType,
            const IntVector&, const IntVector&)
TOVB_METHOD(ElementBlock_addElements__SWIG_1___, ElementBlock, bool, self.addElements(a0, a1, IntVector()),
            ElementType, const IntVector&)
TOVB_METHOD(ElementBlock_addElements__SWIG_2___, ElementBlock, bool, self.addElements(a0, a1, a2, a3), ElementType,
            const int*, size_t, const int*)
TOVB_METHOD(ElementBlock_addElements__SWIG_3___, ElementBlock, bool,
            self.addElements(a0, a1, a2, static_cast<const int*>(nullptr)), ElementType, const int*, size_t)
TOVB_METHOD(ElementBlock_addElement__SWIG_0___, ElementBlock, bool, self.addElement(a0, a1, a2), ElementType,
            const IntVector&, int)
TOVB_METHOD(ElementBlock_addElement__SWIG_1___, ElementBlock, bool, self.addElement(a0, a1, -1), ElementType,
            const IntVector&)
TOVB_METHOD(ElementBlock_addElement__SWIG_2___, ElementBlock, bool, self.addElement(a0, a1, a2, a3), ElementType,
            const int*, size_t, int)
TOVB_METHOD(ElementBlock_addElement__SWIG_3___, ElementBlock, bool, self.addElement(a0, a1, a2, -1), ElementType,
            const int*, size_t)
TOVB_METHOD(ElementBlock_checkValidity___, ElementBlock, bool, self.checkValidity())
TOVB_FUNC(ElementBlock_nodesPerElement___, size_t, ElementBlock::nodesPerElement(a0), ElementType)
TOVB_FUNC(ElementBlock_isVolumeElement___, bool, ElementBlock::isVolumeElement(a0), ElementType)
TOVB_FUNC(ElementBlock_surfacesPerElement___, size_t, ElementBlock::surfacesPerElement(a0), ElementType)
TOVB_FUNC(ElementBlock_elementSurface___, std::vector<unsigned int>, ElementBlock::elementSurface(a0, a1), ElementType,
          size_t)
TOVB_METHOD(ElementBlock_ElementCount_get___, ElementBlock, size_t, self.elementCount())
TOVB_METHOD(ElementBlock_ElementNodeCount_get___, ElementBlock, size_t, self.elementNodeCount())
TOVB_METHOD(ElementBlock_ElementGroupCount_get___, ElementBlock, size_t, self.elementGroupCount())
TOVB_METHOD(ElementBlock_HasElementIds_get___, ElementBlock, bool, self.hasElementIds())
TOVB_METHOD(ElementBlock_ReferNodesByIds_get___, ElementBlock, bool, self.referNodesByIds())
TOVB_REFUSING_METHOD(ElementBlock_NodeBlockId_set___, ElementBlock, self.setNodeBlockId(a0), int)
TOVB_METHOD(ElementBlock_NodeBlockId_get___, ElementBlock, int, self.nodeBlockId())
TOVB_UPCAST(ElementBlock_SWIGUpcast___, ElementBlock, Block)
