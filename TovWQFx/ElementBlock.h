#pragma once

#include <cstddef>
#include <vector>

#include "Block.h"

class WQFxElementBlock;

namespace tov {
namespace wqfx {

class ElementBlockPrivate;

// Element connectivity in groups of one element type each.
class ElementBlock : public Block
{
public:
    enum ElementType : int
    {
        POINTS = 0,
        BEAMS,
        BEAMS_3,
        TRIANGLES,
        TRIANGLES_6,
        QUADS,
        QUADS_8,
        QUADS_9,
        PYRAMIDS,
        PYRAMIDS_13,
        TETRAHEDRONS,
        TETRAHEDRONS_10,
        HEXAHEDRONS,
        HEXAHEDRONS_20,
        PENTAHEDRONS,
        PENTAHEDRONS_15,
        POLYHEDRONS,
        UNKNOWN
    };

    // For writing. referNodesByIds: the node indices are node ids of the node block rather
    // than positions in it.
    ElementBlock(int blockId, bool hasElementIds, bool referNodesByIds);
    // Around a lower block the database has read; takes one reference on it.
    ElementBlock(WQFxElementBlock* block, int blockId);
    ~ElementBlock() override;

    size_t elementCount() const;
    size_t elementNodeCount() const;
    // Whether the groups carry element ids; false while the block has no group.
    bool hasElementIds() const;
    bool referNodesByIds() const;
    int nodeBlockId() const;
    void setNodeBlockId(int nodeBlockId);

    size_t elementGroupCount() const;
    // An invalid index is logged and answered with UNKNOWN, or the largest size value.
    ElementType elementGroupType(size_t groupIndex) const;
    size_t elementGroupElementCount(size_t groupIndex) const;
    size_t elementGroupElementNodeCount(size_t groupIndex) const;
    // The outputs are replaced; elementIds may be null.
    bool elementGroup(size_t groupIndex, std::vector<int>* elementNodes, std::vector<int>* elementIds) const;
    bool elementIndices(size_t groupIndex, std::vector<int>* elementIndices) const;
    bool polyhedronsElementNodeCounts(size_t groupIndex, std::vector<int>* counts) const;
    bool polyhedronsFaceCounts(size_t groupIndex, std::vector<int>* counts) const;
    bool polyhedronsFaceNodeCounts(size_t groupIndex, std::vector<int>* counts) const;
    bool polyhedronsLocalNodes(size_t groupIndex, std::vector<int>* localNodes) const;

    // One new group per distinct element type, after the groups already in the block. An
    // UNKNOWN element (or a type outside the enumeration) takes no node indices and joins the
    // UNKNOWN group. False, with nothing added, when the lists are too short for the types or a
    // type is POLYHEDRONS.
    bool setElements(const std::vector<ElementType>& elementTypes, const std::vector<int>& elementNodes,
                     const std::vector<int>& elementIds = std::vector<int>());
    // Continues the last group when it has the same type; surplus node indices are ignored.
    // UNKNOWN, whose elements take no node indices to count them by, is refused.
    bool addElements(ElementType elementType, const std::vector<int>& elementNodes,
                     const std::vector<int>& elementIds = std::vector<int>());
    // elementIds, when given, must hold one id per element that the node indices make up.
    bool addElements(ElementType elementType, const int* elementNodes, size_t nodeIndexCount,
                     const int* elementIds = nullptr);
    // A negative id means no id.
    bool addElement(ElementType elementType, const std::vector<int>& elementNodes, int elementId = -1);
    // Only -1 means no id.
    bool addElement(ElementType elementType, const int* elementNodes, size_t nodeIndexCount, int elementId = -1);

    // Requires a node block id; the groups are not examined.
    bool checkValidity() const override;
    WQFxBlock* wqfxBlock() const override;

    // The largest size value for POLYHEDRONS, which has no fixed count.
    static size_t nodesPerElement(ElementType elementType);
    static bool isVolumeElement(ElementType elementType);
    static size_t surfacesPerElement(ElementType elementType);
    // The local nodes of one surface, mid-side nodes between the corners they join.
    static std::vector<unsigned int> elementSurface(ElementType elementType, size_t surfaceIndex);

private:
    ElementBlock(const ElementBlock&) = delete;
    ElementBlock& operator=(const ElementBlock&) = delete;

    ElementBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
