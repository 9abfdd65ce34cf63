/*
 * Presents element connectivity to callers: getters read the lower block's groups, setters pass
 * through giveData to the private class, and static helpers answer questions about element types.
 * Node indices and ids of a group can leave the lower block when elementGroup hands them out, so
 * code that needs or changes the block's data must first make sure they are back. Group lookups go
 * through the private class, which logs a bad index and answers null. The largest size value
 * stands for a count that cannot be given.
 */
#include "ElementBlock.h"

#include <limits>

#include "rvkAssert.h"
#include "rvkSystem.h"
#include "tovAssertManager.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "ElementBlock_p.h"
#include "Log_p.h"
#include "WQOWQFxElementBlock.h"

namespace tov {
namespace wqfx {

namespace {

// Used in two ways: as the answer for a count that does not exist, and as an id count that no
// element count can exceed.
const size_t kNoSize = std::numeric_limits<size_t>::max();

// The member pointer picks which array of the group is copied. The output is replaced on success,
// with an empty array giving an empty output and true, and is left as it was when the index is
// invalid. A plain copy is enough because elementGroup hands out other arrays, the node indices
// and ids.
bool copyGroupArray(const ElementBlockPrivate* p, size_t groupIndex, WQIntArray WQFxElementBlockGroup::*array,
                    std::vector<int>* output)
{
    const WQFxElementBlockGroup* group = p->groupInRange(groupIndex);
    if (!group) return false;
    const WQIntArray& values = group->*array;
    output->assign(values.GetPtr(), values.GetPtr() + values.GetNumItems());
    return true;
}

void logNullOutput(const char* name)
{
    TOV_WQFX_LOG_ERROR(rvk::String("Supplied output is NULL (%1)").arg(rvk::String(name)));
}

}  // namespace

ElementBlock::ElementBlock(int blockId, bool hasElementIds, bool referNodesByIds)
    : Block(blockId), m_private(new ElementBlockPrivate(blockId, hasElementIds, referNodesByIds))
{
}

// DatabasePrivate's factory passes the lower block's own id here, which keeps the public and the
// lower id equal.
ElementBlock::ElementBlock(WQFxElementBlock* block, int blockId)
    : Block(blockId), m_private(new ElementBlockPrivate(block))
{
}

ElementBlock::~ElementBlock()
{
    delete m_private;
}

size_t ElementBlock::elementCount() const
{
    return static_cast<size_t>(m_private->elementBlock()->GetNumElements());
}

size_t ElementBlock::elementNodeCount() const
{
    return static_cast<size_t>(m_private->elementBlock()->GetNumConnects());
}

bool ElementBlock::hasElementIds() const
{
    return m_private->elementBlock()->HasIDs();
}

bool ElementBlock::referNodesByIds() const
{
    return m_private->elementBlock()->GetMapToNodeIDs();
}

int ElementBlock::nodeBlockId() const
{
    return m_private->elementBlock()->GetNodeBlockID();
}

// When the data cannot be brought back, the old node block id stays in place.
void ElementBlock::setNodeBlockId(int nodeBlockId)
{
    // Nothing to answer with: a block that lost what it handed out is refused when written.
    if (!keepLowerData(m_private->elementBlock())) return;
    m_private->elementBlock()->SetNodeBlockID(nodeBlockId);
}

size_t ElementBlock::elementGroupCount() const
{
    return static_cast<size_t>(m_private->elementBlock()->GetNumElementGroups());
}

ElementBlock::ElementType ElementBlock::elementGroupType(size_t groupIndex) const
{
    const WQFxElementBlockGroup* group = m_private->group(groupIndex);
    if (!group) return UNKNOWN;
    return Convert::binaryIdFromElementType(group->elementType);
}

// An invalid index gives kNoSize and not 0, because 0 is a possible count: with two groups, index
// 2 gives the largest size value.
size_t ElementBlock::elementGroupElementCount(size_t groupIndex) const
{
    const WQFxElementBlockGroup* group = m_private->group(groupIndex);
    if (!group) return kNoSize;
    return static_cast<size_t>(group->iNumElements);
}

size_t ElementBlock::elementGroupElementNodeCount(size_t groupIndex) const
{
    const WQFxElementBlockGroup* group = m_private->group(groupIndex);
    if (!group) return kNoSize;
    // The count is asked through itemCount rather than from the array, whose items may have been
    // handed out by elementGroup.
    return static_cast<size_t>(itemCount(m_private->elementBlock(), &group->aiElementNodes));
}

// Works in two stages: first every array that is wanted is made present, then the data is handed
// out. A failure in the first stage returns before either output is touched.
bool ElementBlock::elementGroup(size_t groupIndex, std::vector<int>* elementNodes, std::vector<int>* elementIds) const
{
    if (!elementNodes) logNullOutput("elementNodes");
    RVK_ASSERT(elementNodes);
    WQFxElementBlock* block = m_private->elementBlock();
    // A block that lost its groups says why rather than that there is no such group.
    if (!ensureItems(block, nullptr)) return false;
    WQFxElementBlockGroup* group = m_private->groupInRange(groupIndex);
    if (!group) return false;
    // Reading the block again makes new groups.
    auto ensure = [&](WQIntArray WQFxElementBlockGroup::*array) {
        // The group is looked up again by index after each call, since the pointer held before may
        // belong to a group that has been replaced.
        if (!ensureItems(block, &(group->*array))) return false;
        group = m_private->groupInRange(groupIndex);
        return group != nullptr;
    };
    if (!ensure(&WQFxElementBlockGroup::aiElementNodes)) return false;
    // The ids are ensured before the nodes are handed out; the other order could replace the group
    // after its nodes had already been given away.
    if (elementIds && !ensure(&WQFxElementBlockGroup::aiElementIDs)) return false;

    auto handOut = [&](WQIntArray& array, std::vector<int>* out) {
        // When takeItems succeeds the output is complete; otherwise the values are copied below.
        if (takeItems(block, &array, *out)) return;
        const size_t count = static_cast<size_t>(array.GetNumItems());
        out->clear();
        if (out->capacity() < count)
        {
            // The old buffer is freed before the larger one is reserved, so the two do not exist
            // at the same time. With room for 4 and a count of 10, the 4 go first and then 10 are
            // reserved. A plain reserve would allocate before it frees.
            std::vector<int>().swap(*out);
            out->reserve(count);
            // The vector is still empty, so the size in bytes comes from the capacity: room for 10
            // ints of 4 bytes gives 40.
            prepareOutput(out->data(), out->capacity() * sizeof(int));
        }
        // Values are appended at the end, so they may arrive in one piece or several, and the
        // reserved room spares a reallocation.
        handOutItems(block, &array, [&](const int* values, size_t n) { out->insert(out->end(), values, values + n); });
    };
    handOut(group->aiElementNodes, elementNodes);
    if (elementIds) handOut(group->aiElementIDs, elementIds);
    return true;
}

// Gives each element's position in the list passed to setElements. addElements records no
// positions, so a group it created gives an empty list and true.
bool ElementBlock::elementIndices(size_t groupIndex, std::vector<int>* elementIndices) const
{
    if (!elementIndices) logNullOutput("elementIndices");
    RVK_ASSERT(elementIndices);
    return copyGroupArray(m_private, groupIndex, &WQFxElementBlockGroup::aiElementIndices, elementIndices);
}

// This getter and the three after it read arrays that no setter of this class fills.
bool ElementBlock::polyhedronsElementNodeCounts(size_t groupIndex, std::vector<int>* counts) const
{
    if (!counts) logNullOutput("counts");
    RVK_ASSERT(counts);
    return copyGroupArray(m_private, groupIndex, &WQFxElementBlockGroup::aiPolyhedronElementNodeCounts, counts);
}

bool ElementBlock::polyhedronsFaceCounts(size_t groupIndex, std::vector<int>* counts) const
{
    if (!counts) logNullOutput("counts");
    RVK_ASSERT(counts);
    return copyGroupArray(m_private, groupIndex, &WQFxElementBlockGroup::aiPolyhedronFaceCounts, counts);
}

bool ElementBlock::polyhedronsFaceNodeCounts(size_t groupIndex, std::vector<int>* counts) const
{
    if (!counts) logNullOutput("counts");
    RVK_ASSERT(counts);
    return copyGroupArray(m_private, groupIndex, &WQFxElementBlockGroup::aiPolyhedronFaceNodeCounts, counts);
}

bool ElementBlock::polyhedronsLocalNodes(size_t groupIndex, std::vector<int>* localNodes) const
{
    if (!localNodes) logNullOutput("localNodes");
    RVK_ASSERT(localNodes);
    return copyGroupArray(m_private, groupIndex, &WQFxElementBlockGroup::aiPolyhedronFaceLocalNodes, localNodes);
}

// The private class does the work inside the callable. A refusal matters beyond the returned
// false, because a block whose elements were refused is not written to a database.
bool ElementBlock::setElements(const std::vector<ElementType>& elementTypes, const std::vector<int>& elementNodes,
                               const std::vector<int>& elementIds)
{
    return giveData(blockPrivate(), "elements", false,
                    [&] { return m_private->setElements(elementTypes, elementNodes, elementIds); });
}

bool ElementBlock::addElements(ElementType elementType, const std::vector<int>& elementNodes,
                               const std::vector<int>& elementIds)
{
    return giveData(blockPrivate(), "elements", false,
                    [&] { return m_private->addElements(elementType, elementNodes, elementIds); });
}

bool ElementBlock::addElements(ElementType elementType, const int* elementNodes, size_t nodeIndexCount,
                               const int* elementIds)
{
    // The caller vouches for one id per element.
    return giveData(blockPrivate(), "elements", false, [&] {
        // With kNoSize the test for too few ids cannot fail, whatever the number of elements.
        return m_private->addElements(elementType, elementNodes, nodeIndexCount, elementIds, kNoSize);
    });
}

bool ElementBlock::addElement(ElementType elementType, const std::vector<int>& elementNodes, int elementId)
{
    std::vector<int> ids;
    // The list holds one id at most. On a block with ids, a node list long enough for two elements
    // is therefore refused as having too few ids.
    if (elementId >= 0) ids.push_back(elementId);
    return giveData(blockPrivate(), "elements", false,
                    [&] { return m_private->addElements(elementType, elementNodes, ids); });
}

bool ElementBlock::addElement(ElementType elementType, const int* elementNodes, size_t nodeIndexCount, int elementId)
{
    // One id at most: a node list long enough for several elements must not read more.
    return giveData(blockPrivate(), "elements", false, [&] {
        // Other negative values are passed on as real ids here, unlike in the vector overload,
        // where -2 also means no id.
        if (elementId == -1) return m_private->addElements(elementType, elementNodes, nodeIndexCount, nullptr, 0);
        return m_private->addElements(elementType, elementNodes, nodeIndexCount, &elementId, 1);
    });
}

// The test looks at the sign of the id, so 0 passes; whether such a node block exists is not
// examined.
bool ElementBlock::checkValidity() const
{
    const int nodeBlock = nodeBlockId();
    if (nodeBlock < 0)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Target node block id %1 was invalid on element block (block id %2)")
                               .arg(nodeBlock)
                               .arg(blockId()));
        return false;
    }
    return Block::checkValidity();
}

WQFxBlock* ElementBlock::wqfxBlock() const
{
    return m_private->elementBlock();
}

size_t ElementBlock::nodesPerElement(ElementType elementType)
{
    const WQFEMElementType type = Convert::elementTypeFromBinaryId(elementType);
    // Polyhedrons must be answered before the lower function is asked, which asserts for them.
    if (type == WQFEM_POLYHEDRONS) return kNoSize;
    return static_cast<size_t>(WQFEMGetNumElementNodes(type));
}

bool ElementBlock::isVolumeElement(ElementType elementType)
{
    return WQFEMIsVolumeElement(Convert::elementTypeFromBinaryId(elementType)) != 0;
}

size_t ElementBlock::surfacesPerElement(ElementType elementType)
{
    return static_cast<size_t>(WQFEMGetNumElementSurfaces(Convert::elementTypeFromBinaryId(elementType)));
}

std::vector<unsigned int> ElementBlock::elementSurface(ElementType elementType, size_t surfaceIndex)
{
    // The index is compared before it is narrowed to unsigned char, where 256 would turn into 0
    // and name the first surface.
    TOV_PARAM_ASSERT(surfaceIndex < surfacesPerElement(elementType), "Invalid surface index");
    const WQFEMElementSurface* eltSurf =
        WQFEMGetElementSurface(Convert::elementTypeFromBinaryId(elementType), static_cast<unsigned char>(surfaceIndex));
    RVK_ASSERT(eltSurf);
    // Copies ubNumNodes entries and widens each from a byte to unsigned int.
    return std::vector<unsigned int>(eltSurf->aubNodes, eltSurf->aubNodes + eltSurf->ubNumNodes);
}

}  // namespace wqfx
}  // namespace tov
