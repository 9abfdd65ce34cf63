#pragma once

#include <cstddef>
#include <vector>

#include "LowerBlockRef_p.h"
#include "ElementBlock.h"
#include "WQOFEMElement.h"

struct WQFxElementBlockGroup;

namespace tov {
namespace wqfx {

// The elements of one type collected by setElements before they become a group.
struct EltGroup
{
    std::vector<int> nodes;
    std::vector<int> ids;
    std::vector<int> indices;
};

class ElementBlockPrivate
{
public:
    ElementBlockPrivate(int blockId, bool hasElementIds, bool referNodesByIds);
    // Asserts "block"; the element setters then follow the lower block's id flag.
    explicit ElementBlockPrivate(WQFxElementBlock* block);
    virtual ~ElementBlockPrivate();

    WQFxElementBlock* elementBlock() const { return m_elementBlock; }

    // Null, after logging, for an index not below the group count.
    WQFxElementBlockGroup* group(size_t groupIndex) const;
    // The same with the "out of range" message.
    WQFxElementBlockGroup* groupInRange(size_t groupIndex) const;

    bool setElements(const std::vector<ElementBlock::ElementType>& elementTypes,
                     const std::vector<int>& elementNodes, const std::vector<int>& elementIds);
    bool addElements(ElementBlock::ElementType elementType, const std::vector<int>& elementNodes,
                     const std::vector<int>& elementIds);
    // idCount: how many ids elementIds holds; the largest size value when the caller vouches
    // for one id per element.
    bool addElements(ElementBlock::ElementType elementType, const int* elementNodes, size_t nodeIndexCount,
                     const int* elementIds, size_t idCount);

private:
    // Takes the group over; false, with the group freed, when the lower block refuses it.
    bool addGroup(WQFxElementBlockGroup* group);
    // Node positions are stored one-based: each must lie in [0, INT_MAX - 1]. Node ids pass.
    bool checkNodeIndices(const int* elementNodes, size_t count) const;
    bool appendElements(WQFEMElementType type, const int* elementNodes, size_t nodeIndexCount,
                        const int* elementIds, size_t idCount);

    LowerBlockRef<WQFxElementBlock> m_elementBlock;
    bool m_hasElementIds;
};

}  // namespace wqfx
}  // namespace tov
