/*
 * Fills the lower element block with groups that each hold one element type. setElements sorts a
 * mixed list into new groups, while both addElements overloads lead to appendElements, which
 * extends the last group or creates one. The setters keep the same order: check the input, bring
 * back data that was handed out, then change the block. m_hasElementIds decides throughout whether
 * ids are required and stored. Lookups by index serve the public getters and give pointers into
 * the lower block.
 */
#include "ElementBlock_p.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

#include "rvkAssert.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "Log_p.h"
#include "WQOWQFxElementBlock.h"

namespace tov {
namespace wqfx {

namespace {

// The lower arrays and counters use int, so no group may hold more elements or node indices than
// this.
const size_t kMaxItems = static_cast<size_t>(INT_MAX);

// Appends behind the existing items. With 100 items in an array allocated for 100, adding 3 needs
// 103 but resizes to 150, so the next 15 additions of 3 need no new allocation. The sums use 64
// bits because three times the allocated size can pass the range of int. Callers have already
// refused totals above INT_MAX.
void appendInts(WQIntArray& array, const int* values, size_t count)
{
    if (count == 0) return;
    // Grow geometrically: a group filled in many small calls must not be copied at each one.
    const int64_t needed = static_cast<int64_t>(array.GetNumItems()) + static_cast<int64_t>(count);
    if (needed > array.GetNumAllocated() && needed <= INT_MAX)
    {
        const int64_t grown = static_cast<int64_t>(array.GetNumAllocated()) * 3 / 2;
        array.Resize(static_cast<int>(std::min<int64_t>(std::max(needed, grown), INT_MAX)), -1, false);
    }
    array.SetData(values, static_cast<int>(count), array.GetNumItems());
}

// The message must place the given count at %1 and the needed count at %2.
void logTooFew(const char* message, size_t given, size_t needed)
{
    TOV_WQFX_LOG_ERROR(rvk::String(message)
                           .arg(static_cast<unsigned long long>(given))
                           .arg(static_cast<unsigned long long>(needed)));
}

void logNoNodes(ElementBlock::ElementType elementType)
{
    TOV_WQFX_LOG_ERROR(rvk::String("Elements of type %1 cannot be added: the type has no nodes.")
                           .arg(static_cast<int>(elementType)));
}

void logTooMany(int blockId)
{
    TOV_WQFX_LOG_ERROR(rvk::String("Too many elements for one element group (block id %1).").arg(blockId));
}

}  // namespace

// The id setting is kept here because a new lower block has no group yet and so cannot tell
// whether it carries ids.
ElementBlockPrivate::ElementBlockPrivate(int blockId, bool hasElementIds, bool referNodesByIds)
    : m_elementBlock(new WQFxElementBlock(nullptr, blockId)), m_hasElementIds(hasElementIds)
{
    RVK_ASSERT(m_elementBlock);
    m_elementBlock->SetMapToNodeIDs(referNodesByIds);
}

ElementBlockPrivate::ElementBlockPrivate(WQFxElementBlock* block) : m_elementBlock(block), m_hasElementIds(false)
{
    RVK_ASSERT(block);
    // What the file holds decides whether added elements carry ids.
    m_hasElementIds = m_elementBlock->HasIDs();
}

ElementBlockPrivate::~ElementBlockPrivate() = default;

// The pointer leads into the lower block. It must not be kept across a call that may read the
// block again, since that makes new groups.
WQFxElementBlockGroup* ElementBlockPrivate::group(size_t groupIndex) const
{
    if (groupIndex >= static_cast<size_t>(m_elementBlock->GetNumElementGroups()))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given group index %1 was invalid").arg(static_cast<unsigned long long>(groupIndex)));
        return nullptr;
    }
    return m_elementBlock->GetElementGroup(static_cast<int>(groupIndex));
}

WQFxElementBlockGroup* ElementBlockPrivate::groupInRange(size_t groupIndex) const
{
    const int groupCount = m_elementBlock->GetNumElementGroups();
    if (groupIndex >= static_cast<size_t>(groupCount))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given group index %1 out of range [%2, %3]")
                               .arg(static_cast<unsigned long long>(groupIndex))
                               .arg(0)
                               .arg(groupCount));
        return nullptr;
    }
    return m_elementBlock->GetElementGroup(static_cast<int>(groupIndex));
}

// Takes ownership of the group in either case. A refused group is deleted here, so the caller must
// not use it after false; an accepted one belongs to the lower block, and release() prevents a
// second delete.
bool ElementBlockPrivate::addGroup(WQFxElementBlockGroup* group)
{
    std::unique_ptr<WQFxElementBlockGroup> owned(group);
    if (!m_elementBlock->AddElementGroup(owned.get())) return false;
    owned.release();
    return true;
}

// Node ids may have any value, so a block that refers to nodes by id passes at once. Positions
// must lie in 0 to INT_MAX - 1, which also means that index + 1 still fits in an int.
bool ElementBlockPrivate::checkNodeIndices(const int* elementNodes, size_t count) const
{
    if (m_elementBlock->GetMapToNodeIDs()) return true;
    for (size_t i = 0; i < count; i++)
    {
        if (elementNodes[i] < 0 || elementNodes[i] == std::numeric_limits<int>::max())
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Node index %1 (position %2) is outside [0, %3] on element block (block id %4).")
                                   .arg(elementNodes[i])
                                   .arg(static_cast<unsigned long long>(i))
                                   .arg(std::numeric_limits<int>::max() - 1)
                                   .arg(m_elementBlock->GetID()));
            return false;
        }
    }
    return true;
}

// Runs in three stages: check all lists, build complete groups outside the block, then add them.
// An empty type list passes the checks, adds no group and returns true.
bool ElementBlockPrivate::setElements(const std::vector<ElementBlock::ElementType>& elementTypes,
                                      const std::vector<int>& elementNodes, const std::vector<int>& elementIds)
{
    const size_t n = elementTypes.size();

    // Everything is checked before the block changes: no list is read past its end.
    std::vector<WQFEMElementType> lowerTypes(n);
    // The group of each element: a type outside the enumeration joins the UNKNOWN group, whose
    // elements keep their place (index and id) and take no node indices.
    std::vector<ElementBlock::ElementType> groupTypes(n);
    size_t nodesNeeded = 0;
    for (size_t i = 0; i < n; i++)
    {
        const WQFEMElementType type = Convert::elementTypeFromBinaryId(elementTypes[i]);
        // This is the key for grouping. Without it, two different values outside the enumeration
        // would end up in two groups.
        groupTypes[i] = type == WQFEM_UNKNOWN ? ElementBlock::UNKNOWN : elementTypes[i];
        if (type == WQFEM_POLYHEDRONS)
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Elements of type %1 cannot be added: the type has no fixed node count.")
                                   .arg(static_cast<int>(elementTypes[i])));
            return false;
        }
        lowerTypes[i] = type;
        // Sums the nodes over the whole list: elements with 3, 4 and 3 nodes need 10 indices.
        nodesNeeded += static_cast<size_t>(WQFEMGetNumElementNodes(type));
    }
    // The totals are limited here, so the counts of each single group also fit when they are cast
    // to int below.
    if (n > kMaxItems || nodesNeeded > kMaxItems)
    {
        logTooMany(m_elementBlock->GetID());
        return false;
    }
    if (elementNodes.size() < nodesNeeded)
    {
        logTooFew("Too few element nodes supplied: %1 given, %2 needed.", elementNodes.size(), nodesNeeded);
        return false;
    }
    // Ids given to a block without ids are dropped.
    if (m_hasElementIds && elementIds.size() < n)
    {
        logTooFew("Too few element ids supplied: %1 given, %2 needed.", elementIds.size(), n);
        return false;
    }
    // Looks at the indices that will be used; surplus entries behind them are ignored and may hold
    // anything.
    if (!checkNodeIndices(elementNodes.data(), nodesNeeded)) return false;
    if (!keepLowerData(m_elementBlock)) return false;

    // Each group's arrays are allocated once at their final size, then filled in element order.
    struct Sizes
    {
        size_t elements = 0, nodes = 0;
    };
    // The map is ordered by enumeration value, and the groups are added in that order rather than
    // by first appearance: QUADS followed by TRIANGLES gives the TRIANGLES group first.
    std::map<ElementBlock::ElementType, Sizes> sizes;
    for (size_t i = 0; i < n; i++)
    {
        Sizes& size = sizes[groupTypes[i]];
        size.elements++;
        size.nodes += static_cast<size_t>(WQFEMGetNumElementNodes(lowerTypes[i]));
    }
    std::map<ElementBlock::ElementType, std::unique_ptr<WQFxElementBlockGroup>> groups;
    for (const auto& entry : sizes)
    {
        std::unique_ptr<WQFxElementBlockGroup> group(new WQFxElementBlockGroup);
        group->elementType = Convert::elementTypeFromBinaryId(entry.first);
        group->iNumElements = static_cast<int>(entry.second.elements);
        // UNKNOWN elements bring no node indices, so their group's node array is left without an
        // allocation.
        if (entry.second.nodes > 0) group->aiElementNodes.Allocate(static_cast<int>(entry.second.nodes), -1, false);
        group->aiElementIndices.Allocate(static_cast<int>(entry.second.elements), -1, false);
        if (m_hasElementIds) group->aiElementIDs.Allocate(static_cast<int>(entry.second.elements), -1, false);
        groups[entry.first] = std::move(group);
    }
    // p is the start of the current element in the node list. For elements with 3, 4 and 3 nodes
    // it takes the values 0, 3 and 7 and ends at 10. If the first and third share a type, their
    // group receives nodes 0 to 2 and 7 to 9 and the indices 0 and 2.
    size_t p = 0;
    for (size_t i = 0; i < n; i++)
    {
        WQFxElementBlockGroup& group = *groups[groupTypes[i]];
        group.aiElementIndices.Add(static_cast<int>(i));
        const int nodeCount = WQFEMGetNumElementNodes(lowerTypes[i]);
        if (nodeCount > 0)
            group.aiElementNodes.SetData(elementNodes.data() + p, nodeCount, group.aiElementNodes.GetNumItems());
        p += static_cast<size_t>(nodeCount);
        if (m_hasElementIds) group.aiElementIDs.Add(elementIds[i]);
    }

    bool allAdded = true;
    // Ownership passes to addGroup one group at a time. A refusal does not stop the loop, so the
    // remaining groups are still added although the result is false.
    for (auto& entry : groups)
    {
        if (!addGroup(entry.second.release()))
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Element group of type %1 was refused by element block (block id %2).")
                                   .arg(static_cast<int>(entry.first))
                                   .arg(m_elementBlock->GetID()));
            allAdded = false;
        }
    }
    return allAdded;
}

bool ElementBlockPrivate::addElements(ElementBlock::ElementType elementType, const std::vector<int>& elementNodes,
                                      const std::vector<int>& elementIds)
{
    // Ids must be given exactly when the block carries them; the pointer overload expects the
    // same.
    RVK_ASSERT((!elementIds.empty() && m_hasElementIds) || (elementIds.empty() && !m_hasElementIds));
    const WQFEMElementType type = Convert::elementTypeFromBinaryId(elementType);
    // A type without nodes has to stop here, because appendElements divides by the number of nodes
    // per element.
    if (type == WQFEM_UNKNOWN)
    {
        logNoNodes(elementType);
        return false;
    }
    return appendElements(type, elementNodes.data(), elementNodes.size(), elementIds.empty() ? nullptr : elementIds.data(),
                          elementIds.size());
}

bool ElementBlockPrivate::addElements(ElementBlock::ElementType elementType, const int* elementNodes,
                                      size_t nodeIndexCount, const int* elementIds, size_t idCount)
{
    RVK_ASSERT((elementIds && m_hasElementIds) || (!elementIds && !m_hasElementIds));
    const WQFEMElementType type = Convert::elementTypeFromBinaryId(elementType);
    if (type == WQFEM_UNKNOWN)
    {
        logNoNodes(elementType);
        return false;
    }
    return appendElements(type, elementNodes, nodeIndexCount, elementIds, idCount);
}

// Shared end of both addElements overloads. Every check that can refuse the input comes before the
// first change to a group, so such a refusal leaves the last group as it was.
bool ElementBlockPrivate::appendElements(WQFEMElementType type, const int* elementNodes, size_t nodeIndexCount,
                                         const int* elementIds, size_t idCount)
{
    // Asserts for polyhedrons, which have no fixed node count.
    const size_t nodesPerElement = static_cast<size_t>(WQFEMGetNumElementNodes(type));
    // A null pointer is accepted together with a count of 0, which makes zero elements.
    if (!elementNodes && nodeIndexCount > 0)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Supplied input is NULL (elementNodes)"));
        return false;
    }
    // The division drops an incomplete element: 8 indices at 3 per element make 2 elements, and
    // the last 2 indices are ignored.
    const size_t c = nodeIndexCount / nodesPerElement;
    if (m_hasElementIds && idCount < c)
    {
        logTooFew("Too few element ids supplied: %1 given, %2 needed.", idCount, c);
        return false;
    }

    // Before the last group is looked at: what was handed out comes back first.
    if (!keepLowerData(m_elementBlock)) return false;

    // Just the last group can be continued, which keeps the order in which elements were added.
    // Adding triangles, quads and triangles again therefore makes three groups.
    const int groupCount = m_elementBlock->GetNumElementGroups();
    WQFxElementBlockGroup* last = groupCount > 0 ? m_elementBlock->GetElementGroup(groupCount - 1) : nullptr;
    const bool continued = last && last->elementType == type;
    // A group without elements has no ids: on a block with ids it would be refused, or, as the
    // first group, turn the block into one without ids.
    if (!continued && c == 0 && m_hasElementIds)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("No complete element in %1 node indices: an element block with element ids "
                                       "cannot hold an empty group (block id %2).")
                               .arg(static_cast<unsigned long long>(nodeIndexCount))
                               .arg(m_elementBlock->GetID()));
        return false;
    }
    // These are the amounts already in a continued group, 0 for a new one. With 4 elements and 12
    // nodes present, adding 2 triangles gives 6 elements and 18 nodes. The limits below subtract
    // them from the maximum instead of adding, so the test itself cannot overflow.
    const size_t oldElements = continued ? static_cast<size_t>(last->iNumElements) : 0;
    const size_t oldNodes = continued ? static_cast<size_t>(last->aiElementNodes.GetNumItems()) : 0;
    // The count is the caller's word for the buffer's length: refuse what no group can hold
    // before reading a single node index, so a count beyond the buffer reads nothing past it.
    if (c > kMaxItems - oldElements || c * nodesPerElement > kMaxItems - oldNodes)
    {
        logTooMany(m_elementBlock->GetID());
        return false;
    }
    if (!checkNodeIndices(elementNodes, c * nodesPerElement)) return false;

    // Owns a new group until it is passed to the block. It stays null when the last group is
    // continued, and that group is then changed in place.
    std::unique_ptr<WQFxElementBlockGroup> created;
    WQFxElementBlockGroup* pElementBlockGroup = last;
    if (!continued)
    {
        created.reset(new WQFxElementBlockGroup);
        pElementBlockGroup = created.get();
        RVK_ASSERT(pElementBlockGroup);
    }
    pElementBlockGroup->elementType = type;
    pElementBlockGroup->iNumElements = static_cast<int>(oldElements + c);
    // For zero elements appendInts returns before it uses the pointer, which may then be null.
    appendInts(pElementBlockGroup->aiElementNodes, elementNodes, c * nodesPerElement);
    if (m_hasElementIds) appendInts(pElementBlockGroup->aiElementIDs, elementIds, c);

    // A new group is added after it has been filled, so the lower block judges it with its ids and
    // nodes in place.
    if (created) return addGroup(created.release());
    return true;
}

}  // namespace wqfx
}  // namespace tov
