/*
 * Checks how ElementBlock sorts elements into groups by type, keeps their node indices, ids and
 * order, and passes them to and from the lower WQFxElementBlock that it wraps. Most cases build a
 * block with setElements, addElements or addElement, then compare the groups read back through its
 * getters. Others put groups straight into the lower block, or write a file, close it and wrap
 * what is read from it. Refusals are checked in two ways: some calls return false and log a
 * message, others break an assertion whose text is compared. Messages gather in one log, so a test
 * calls clearLog before a step whose message must be its own.
 */
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ElementBlock.h"
#include "LowerArchive.h"
#include "ResultValuesBlock.h"
#include "WQOWQFxElementBlock.h"
#include "WqfxTestSupport.h"
#include "tovRefCountedObject.h"

using tov::PtrRef;
using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::Database;
using tov::wqfx::ElementBlock;
using tov::wqfx::File;
using tov::wqfx::FileSettings;
using tov::wqfx::ResultValuesBlock;

namespace {

// Answer of the size getters when there is no number to give: a group index out of range, or the
// nodes per element of POLYHEDRONS. It is the largest size_t, so it must be compared before it is
// used in a sum.
const size_t kNoSize = std::numeric_limits<size_t>::max();
// Assertion text expected when POLYHEDRONS reaches addElements, addElement or surfacesPerElement.
// It must match the asserted expression, so a change to that condition has to be repeated here.
const char* const kPolyhedronAssert = "type != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(type)";

// Plain copy of one group, so that a test can compare it after further calls on the block. The
// nodes of its elements follow each other in one flat list, and ids stays empty when the block has
// none.
struct Group
{
    ElementBlock::ElementType type;
    std::vector<int> nodes;
    std::vector<int> ids;
};

// Reads the groups in block order. EXPECT is used because the ASSERT macros of GoogleTest cannot
// leave a function that returns a value; a failed read therefore still adds an entry, and later
// groups keep their index.
std::vector<Group> groups(const ElementBlock& block)
{
    std::vector<Group> result;
    for (size_t g = 0; g < block.elementGroupCount(); g++)
    {
        Group group{block.elementGroupType(g), {}, {}};
        EXPECT_TRUE(block.elementGroup(g, &group.nodes, &group.ids));
        result.push_back(group);
    }
    return result;
}

std::vector<int> indices(const ElementBlock& block, size_t groupIndex)
{
    // The filler -99 tells a getter that emptied the list from one that left it untouched. An
    // empty result means that the group holds no indices, as for groups made by addElements.
    std::vector<int> result{-99};
    EXPECT_TRUE(block.elementIndices(groupIndex, &result));
    return result;
}

// Builds a group for the lower layer directly, past the checks of ElementBlock. The element count
// is taken as given and not worked out from the nodes, so the caller has to keep both in step. The
// tests hand the pointer to AddElementGroup and do not delete it themselves.
WQFxElementBlockGroup* lowerGroup(WQFEMElementType type, std::vector<int> nodes, int elementCount, std::vector<int> ids)
{
    WQFxElementBlockGroup* group = new WQFxElementBlockGroup;
    group->elementType = type;
    group->iNumElements = elementCount;
    if (!nodes.empty()) group->aiElementNodes.SetData(nodes.data(), static_cast<int>(nodes.size()), 0);
    // Without ids the array is left as constructed, which is what makes this a group without ids.
    // GroupRefusedByTheLowerBlockMakesTheSetterFail depends on the lower block telling the two
    // kinds apart.
    if (!ids.empty()) group->aiElementIDs.SetData(ids.data(), static_cast<int>(ids.size()), 0);
    return group;
}

class ElementBlockTest : public WqfxTest
{
protected:
    PtrRef<ElementBlock> make(int blockId = 2, bool hasIds = false, bool byIds = false)
    {
        return PtrRef<ElementBlock>(new ElementBlock(blockId, hasIds, byIds));
    }
};

}  // namespace

TEST_F(ElementBlockTest, NewBlockIsEmptyAndNeedsANodeBlock)
{
    for (bool hasIds : {false, true})
    {
        for (bool byIds : {false, true})
        {
            // Without this the message logged in the first of the four turns would also satisfy
            // the check in the other three.
            clearLog();
            PtrRef<ElementBlock> block = make(3, hasIds, byIds);
            EXPECT_EQ(Block::ELEMENTS, block->blockType());
            EXPECT_EQ(0u, block->elementCount());
            EXPECT_EQ(0u, block->elementNodeCount());
            EXPECT_EQ(0u, block->elementGroupCount());
            // Holds for hasIds true as well: an empty block reports no ids, whatever it was made
            // for. The answer turns true once a group with ids is in it, as
            // SetElementsKeepsIdsPerGroupOnABlockWithIds shows.
            EXPECT_FALSE(block->hasElementIds());
            EXPECT_EQ(byIds, block->referNodesByIds());
            EXPECT_EQ(-1, block->nodeBlockId());
            EXPECT_FALSE(block->checkValidity());
            EXPECT_TRUE(logged("Target node block id -1 was invalid on element block (block id 3)")) << log();
        }
    }

    PtrRef<ElementBlock> block = make(3);
    // Zero is a valid node block id, so only the initial -1 made the block invalid above.
    block->setNodeBlockId(0);
    EXPECT_TRUE(block->checkValidity());

    PtrRef<ElementBlock> negative = make(-1);
    // The node block id is made valid first, so that the negative block id is the one thing left
    // to fail.
    negative->setNodeBlockId(0);
    clearLog();
    EXPECT_FALSE(negative->checkValidity());
    EXPECT_TRUE(logged("Negative block id -1 supplied.")) << log();
}

TEST_F(ElementBlockTest, SetElementsMakesOneGroupPerTypeAfterExistingGroups)
{
    PtrRef<ElementBlock> block = make();
    ASSERT_TRUE(block->addElements(ElementBlock::BEAMS, std::vector<int>{20, 21}));
    // The node list is used up in the order of the types: triangle 0 takes 0 to 2, the quad takes
    // 3 to 6, triangle 2 takes 7 to 9. Both triangles then share one group with the nodes 0, 1, 2,
    // 7, 8, 9. The beam was added before and keeps its place in front.
    ASSERT_TRUE(block->setElements({ElementBlock::TRIANGLES, ElementBlock::QUADS, ElementBlock::TRIANGLES},
                                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {70, 71, 72}));

    const std::vector<Group> all = groups(*block.get());
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(ElementBlock::BEAMS, all[0].type);
    EXPECT_EQ(ElementBlock::TRIANGLES, all[1].type);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 7, 8, 9}), all[1].nodes);
    EXPECT_EQ(ElementBlock::QUADS, all[2].type);
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6}), all[2].nodes);
    // The ids of a block without ids are dropped.
    for (const Group& group : all) EXPECT_TRUE(group.ids.empty());
    EXPECT_FALSE(block->hasElementIds());

    // Groups made by addElements have no element indices, since their elements are already in the
    // order in which they were given.
    EXPECT_TRUE(indices(*block.get(), 0).empty());
    // The indices are positions in the type list of the setElements call and do not count the beam
    // that was there before. They allow the mixed order to be restored after sorting by type.
    EXPECT_EQ((std::vector<int>{0, 2}), indices(*block.get(), 1));
    EXPECT_EQ((std::vector<int>{1}), indices(*block.get(), 2));
    EXPECT_EQ(2u, block->elementGroupElementCount(1));
    EXPECT_EQ(6u, block->elementGroupElementNodeCount(1));
    // One beam, two triangles and one quad give 4 elements and 2 + 6 + 4 = 12 nodes.
    EXPECT_EQ(4u, block->elementCount());
    EXPECT_EQ(12u, block->elementNodeCount());
}

TEST_F(ElementBlockTest, SetElementsKeepsIdsPerGroupOnABlockWithIds)
{
    PtrRef<ElementBlock> block = make(2, true, true);
    // The quads come first in the input, yet the points group is expected first: new groups are
    // ordered by type and not by first appearance. The ids move with their elements, so id 11 goes
    // with node 5, and ids 10 and 12 stay together in the quads group.
    ASSERT_TRUE(block->setElements({ElementBlock::QUADS, ElementBlock::POINTS, ElementBlock::QUADS},
                                   {1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12}));
    EXPECT_TRUE(block->hasElementIds());
    EXPECT_TRUE(block->referNodesByIds());
    const std::vector<Group> all = groups(*block.get());
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(ElementBlock::POINTS, all[0].type);
    EXPECT_EQ((std::vector<int>{5}), all[0].nodes);
    EXPECT_EQ((std::vector<int>{11}), all[0].ids);
    EXPECT_EQ(ElementBlock::QUADS, all[1].type);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9}), all[1].nodes);
    EXPECT_EQ((std::vector<int>{10, 12}), all[1].ids);
}

TEST_F(ElementBlockTest, SetElementsRefusesWhatItCannotReadWithoutAddingAnything)
{
    // One refused call: the arguments for setElements and the messages it has to log. The block is
    // made without or with ids according to hasIds.
    struct Case
    {
        bool hasIds;
        std::vector<ElementBlock::ElementType> types;
        std::vector<int> nodes;
        std::vector<int> ids;
        std::vector<std::string> messages;
    };
    // The counts in the messages follow from the types. A triangle and a quad need 3 + 4 = 7
    // nodes, so 6 are too few. Two beams need two ids. Two UNKNOWN elements need no nodes but
    // still one id each, so a single id is too few there as well. In the first row UNKNOWN alone
    // would pass; the polyhedron behind it has no fixed node count and stops the call.
    const Case cases[] = {
        {false, {ElementBlock::UNKNOWN, ElementBlock::POLYHEDRONS}, {0, 1, 2, 3}, {},
         {"Elements of type 16 cannot be added: the type has no fixed node count."}},
        {false, {ElementBlock::TRIANGLES, ElementBlock::QUADS}, {0, 1, 2, 3, 4, 5}, {},
         {"Too few element nodes supplied: 6 given, 7 needed."}},
        {true, {ElementBlock::BEAMS, ElementBlock::BEAMS}, {0, 1, 1, 2}, {5},
         {"Too few element ids supplied: 1 given, 2 needed."}},
        {true, {ElementBlock::BEAMS}, {0, 1}, {}, {"Too few element ids supplied: 0 given, 1 needed."}},
        {true, {ElementBlock::UNKNOWN, ElementBlock::UNKNOWN}, {}, {5},
         {"Too few element ids supplied: 1 given, 2 needed."}},
    };
    for (const Case& c : cases)
    {
        clearLog();
        PtrRef<ElementBlock> block = make(2, c.hasIds, false);
        EXPECT_FALSE(block->setElements(c.types, c.nodes, c.ids));
        for (const std::string& message : c.messages) EXPECT_TRUE(logged(message)) << message << "\n" << log();
        // The whole input is checked before the first group is made. In the second row the
        // triangle has its three nodes, but it is not added either.
        EXPECT_EQ(0u, block->elementGroupCount()) << c.messages.back();
    }

    // Nothing to add is no failure.
    PtrRef<ElementBlock> block = make();
    EXPECT_TRUE(block->setElements({}, {}));
    EXPECT_EQ(0u, block->elementGroupCount());
}

TEST_F(ElementBlockTest, AddElementsContinuesTheLastGroupOfTheSameType)
{
    PtrRef<ElementBlock> block = make();
    const std::vector<int> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Ten indices hold two whole quads; the remaining 8 and 9 are dropped and not kept for the
    // next call. The group therefore goes on with 10 after 7.
    ASSERT_TRUE(block->addElements(ElementBlock::QUADS, ten));
    EXPECT_EQ(1u, block->elementGroupCount());
    EXPECT_EQ(2u, block->elementGroupElementCount(0));
    ASSERT_TRUE(block->addElements(ElementBlock::QUADS, std::vector<int>{10, 11, 12, 13}));
    ASSERT_TRUE(block->addElements(ElementBlock::TRIANGLES, std::vector<int>{14, 15, 16}));
    // The vector form takes -5 as no id, so the call fits a block without ids. The pointer form
    // would treat the same value as a real id and assert, as IdsMustMatchTheBlock shows.
    ASSERT_TRUE(block->addElement(ElementBlock::QUADS, {17, 18, 19, 20}, -5));
    const int triangle[3] = {21, 22, 23};
    // A triangles group exists already, but a quads group has been added since. Only the last
    // group is continued, so this triangle opens a fourth group and the order of adding is kept.
    ASSERT_TRUE(block->addElement(ElementBlock::TRIANGLES, triangle, 3));

    const std::vector<Group> all = groups(*block.get());
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(ElementBlock::QUADS, all[0].type);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13}), all[0].nodes);
    EXPECT_EQ(3u, block->elementGroupElementCount(0));
    EXPECT_EQ(ElementBlock::TRIANGLES, all[1].type);
    EXPECT_EQ(ElementBlock::QUADS, all[2].type);
    EXPECT_EQ(ElementBlock::TRIANGLES, all[3].type);
    EXPECT_EQ((std::vector<int>{21, 22, 23}), all[3].nodes);
    for (size_t g = 0; g < all.size(); g++)
    {
        EXPECT_TRUE(all[g].ids.empty());
        EXPECT_TRUE(indices(*block.get(), g).empty());
    }
    // Three quads, one triangle, one quad and one triangle.
    EXPECT_EQ(6u, block->elementCount());

    // Too few node indices for one element: a new group without elements.
    ASSERT_TRUE(block->addElements(ElementBlock::HEXAHEDRONS, std::vector<int>{1, 2, 3}));
    EXPECT_EQ(5u, block->elementGroupCount());
    EXPECT_EQ(0u, block->elementGroupElementCount(4));
    EXPECT_EQ(0u, block->elementGroupElementNodeCount(4));
}

TEST_F(ElementBlockTest, AddElementsRefusesTypesWithoutAFixedNodeCount)
{
    PtrRef<ElementBlock> block = make();
    // addElements works out the number of elements from the node count, which is impossible for a
    // type with no nodes. setElements does take UNKNOWN, because there each entry of the type list
    // is one element.
    EXPECT_FALSE(block->addElements(ElementBlock::UNKNOWN, std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(logged("Elements of type 17 cannot be added: the type has no nodes.")) << log();
    const int nodes[3] = {0, 1, 2};
    clearLog();
    // Two messages are expected: one from converting the number to a known type, one from the
    // refusal. The refusal still names the -3 that was passed in, not the UNKNOWN it was turned
    // into.
    EXPECT_FALSE(block->addElements(static_cast<ElementBlock::ElementType>(-3), nodes, 3));
    EXPECT_TRUE(logged("Invalid type id -3 given (ElementBlock::ElementType)")) << log();
    EXPECT_TRUE(logged("Elements of type -3 cannot be added: the type has no nodes.")) << log();
    EXPECT_FALSE(block->addElement(ElementBlock::UNKNOWN, nodes, 3));
    clearLog();
    EXPECT_FALSE(block->addElements(ElementBlock::TRIANGLES, nullptr, 3));
    EXPECT_TRUE(logged("Supplied input is NULL (elementNodes)")) << log();
    EXPECT_EQ(0u, block->elementGroupCount());

    // Polyhedrons break an assertion here, while setElements logs a message and returns false for
    // the same type. The group count below shows that the block was not changed before the
    // assertion.
    EXPECT_RVK_ASSERT(block->addElements(ElementBlock::POLYHEDRONS, std::vector<int>{0, 1, 2, 3}), kPolyhedronAssert);
    EXPECT_RVK_ASSERT(block->addElement(ElementBlock::POLYHEDRONS, nodes, 3), kPolyhedronAssert);
    EXPECT_EQ(0u, block->elementGroupCount());
}

TEST_F(ElementBlockTest, IdsMustMatchTheBlock)
{
    // The vector and the pointer overloads each test their own arguments, so the text tells which
    // of them was reached. Both state one rule: ids are given exactly when the block was made for
    // ids.
    const char* const vectorForm = "(!elementIds.empty() && m_hasElementIds) || (elementIds.empty() && !m_hasElementIds)";
    const char* const pointerForm = "(elementIds && m_hasElementIds) || (!elementIds && !m_hasElementIds)";
    const int quad[4] = {0, 1, 2, 3};
    const int ids[1] = {7};

    PtrRef<ElementBlock> plain = make(2, false, false);
    EXPECT_RVK_ASSERT(plain->addElements(ElementBlock::QUADS, std::vector<int>{0, 1, 2, 3}, std::vector<int>{7}), vectorForm);
    EXPECT_RVK_ASSERT(plain->addElements(ElementBlock::QUADS, quad, 4, ids), pointerForm);
    // Only -1 means no id in the pointer form.
    EXPECT_RVK_ASSERT(plain->addElement(ElementBlock::QUADS, quad, 4, -5), pointerForm);
    EXPECT_EQ(0u, plain->elementGroupCount());

    PtrRef<ElementBlock> withIds = make(2, true, false);
    EXPECT_RVK_ASSERT(withIds->addElements(ElementBlock::QUADS, std::vector<int>{0, 1, 2, 3}), vectorForm);
    EXPECT_RVK_ASSERT(withIds->addElements(ElementBlock::QUADS, quad, 4), pointerForm);
    // In the vector form -5 stands for no id, so the id list is empty and a block with ids
    // asserts. The node list itself is a complete quad, which leaves the missing id as the cause.
    EXPECT_RVK_ASSERT(withIds->addElement(ElementBlock::QUADS, std::vector<int>{0, 1, 2, 3}, -5), vectorForm);
    EXPECT_EQ(0u, withIds->elementGroupCount());

    ASSERT_TRUE(withIds->addElements(ElementBlock::QUADS, quad, 4, ids));
    // On a block with ids the pointer form stores -5 as it is. The three calls continue one quads
    // group, which then holds 7, -5 and 9 in the order of adding.
    ASSERT_TRUE(withIds->addElement(ElementBlock::QUADS, quad, 4, -5));
    ASSERT_TRUE(withIds->addElement(ElementBlock::QUADS, std::vector<int>{4, 5, 6, 7}, 9));
    EXPECT_TRUE(withIds->hasElementIds());
    const std::vector<Group> all = groups(*withIds.get());
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ((std::vector<int>{7, -5, 9}), all[0].ids);
}

TEST_F(ElementBlockTest, ShortIdListsAreRefusedBeforeAnythingChanges)
{
    PtrRef<ElementBlock> block = make(2, true, false);
    const std::vector<int> twoQuads{0, 1, 2, 3, 4, 5, 6, 7};
    // Eight node indices make 8 / 4 = 2 quads, but only one id is given. The call is refused as a
    // whole; the first quad is not added on its own.
    EXPECT_FALSE(block->addElements(ElementBlock::QUADS, twoQuads, std::vector<int>{1}));
    EXPECT_TRUE(logged("Too few element ids supplied: 1 given, 2 needed.")) << log();
    // One id for a node list of two elements: never reads a second id.
    clearLog();
    EXPECT_FALSE(block->addElement(ElementBlock::QUADS, twoQuads.data(), twoQuads.size(), 4));
    EXPECT_TRUE(logged("Too few element ids supplied: 1 given, 2 needed.")) << log();
    EXPECT_EQ(0u, block->elementGroupCount());

    // A group without elements would carry no ids: refused, and the block keeps its ids.
    clearLog();
    EXPECT_FALSE(block->addElement(ElementBlock::QUADS, {0, 1}, 3));
    EXPECT_TRUE(logged("No complete element in 2 node indices: an element block with element ids cannot hold an "
                       "empty group (block id 2)."))
        << log();
    EXPECT_EQ(0u, block->elementGroupCount());
    ASSERT_TRUE(block->addElement(ElementBlock::QUADS, {0, 1, 2, 3}, 3));
    EXPECT_TRUE(block->hasElementIds());
    // Two nodes make no complete triangle. The refusal also applies when the block already holds a
    // group, and that group stays as it is.
    EXPECT_FALSE(block->addElement(ElementBlock::TRIANGLES, {0, 1}, 4));
    EXPECT_EQ(1u, block->elementGroupCount());
}

TEST_F(ElementBlockTest, GroupRefusedByTheLowerBlockMakesTheSetterFail)
{
    // The lower block already holds a group with ids, so groups without ids are refused.
    PtrRef<ElementBlock> block = make(2, false, false);
    // The lower block is changed directly, without the wrapper knowing. The wrapper was made
    // without ids and so goes on offering groups without ids, which no longer fit the beam group
    // and its id 5.
    WQFxElementBlock* lower = static_cast<WQFxElementBlock*>(block->wqfxBlock());
    ASSERT_TRUE(lower->AddElementGroup(lowerGroup(WQFEM_BEAMS, {0, 1}, 1, {5})));

    // Both messages are expected, so the refusal of the triangles does not stop the attempt with
    // the quads. One refused group is enough to make setElements return false.
    EXPECT_FALSE(block->setElements({ElementBlock::TRIANGLES, ElementBlock::QUADS}, {0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(logged("Element group of type 3 was refused by element block (block id 2).")) << log();
    EXPECT_TRUE(logged("Element group of type 5 was refused by element block (block id 2).")) << log();
    EXPECT_FALSE(block->addElements(ElementBlock::QUADS, std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(1u, block->elementGroupCount());
}

TEST_F(ElementBlockTest, InvalidGroupIndexIsLoggedAndAnswered)
{
    PtrRef<ElementBlock> block = make();
    // Three nodes for the triangle and four for the quad give two groups. Their indices are 0 and
    // 1, so 2 is the first one to be refused.
    ASSERT_TRUE(block->setElements({ElementBlock::TRIANGLES, ElementBlock::QUADS}, {0, 1, 2, 3, 4, 5, 6}));

    EXPECT_EQ(ElementBlock::UNKNOWN, block->elementGroupType(5));
    EXPECT_TRUE(logged("Given group index 5 was invalid")) << log();
    // These getters have no separate success flag, so the result itself has to show the failure:
    // UNKNOWN for the type and kNoSize for the counts.
    EXPECT_EQ(kNoSize, block->elementGroupElementCount(5));
    EXPECT_EQ(kNoSize, block->elementGroupElementNodeCount(2));

    clearLog();
    // The fillers show that a refused call leaves both outputs untouched, so a caller keeps what
    // it had.
    std::vector<int> nodes{42};
    std::vector<int> ids{43};
    EXPECT_FALSE(block->elementGroup(5, &nodes, &ids));
    EXPECT_TRUE(logged("Given group index 5 out of range [0, 2]")) << log();
    EXPECT_EQ(std::vector<int>{42}, nodes);
    EXPECT_EQ(std::vector<int>{43}, ids);

    using Getter = bool (ElementBlock::*)(size_t, std::vector<int>*) const;
    // These getters share one signature, so member pointers allow the same checks to run on each
    // of them.
    const Getter getters[] = {&ElementBlock::elementIndices, &ElementBlock::polyhedronsElementNodeCounts,
                              &ElementBlock::polyhedronsFaceCounts, &ElementBlock::polyhedronsFaceNodeCounts,
                              &ElementBlock::polyhedronsLocalNodes};
    for (Getter getter : getters)
    {
        clearLog();
        EXPECT_FALSE(((*block.get()).*getter)(2, &nodes));
        EXPECT_TRUE(logged("Given group index 2 out of range [0, 2]")) << log();
        EXPECT_EQ(std::vector<int>{42}, nodes);
        // Valid index: the polyhedron arrays of other types are empty.
        if (getter != &ElementBlock::elementIndices)
        {
            EXPECT_TRUE(((*block.get()).*getter)(0, &nodes));
            EXPECT_TRUE(nodes.empty());
            // The valid call has emptied the list. The filler is put back so that the next getter
            // is again tested for leaving it alone.
            nodes = {42};
        }
    }
}

TEST_F(ElementBlockTest, NullOutputIsLoggedAndAsserted)
{
    PtrRef<ElementBlock> block = make();
    ASSERT_TRUE(block->addElements(ElementBlock::BEAMS, std::vector<int>{0, 1}));
    std::vector<int> ids;

    // Caught by hand so that the log can be checked after the throw: a null output is reported
    // twice, by a message and by an assertion. ADD_FAILURE does not throw, so a call that returns
    // normally is recorded and the test goes on.
    try
    {
        block->elementGroup(0, nullptr, &ids);
        ADD_FAILURE() << "no assertion";
    }
    catch (const std::logic_error&)
    {
    }
    EXPECT_TRUE(logged("Supplied output is NULL (elementNodes)")) << log();
    EXPECT_RVK_ASSERT(block->elementGroup(0, nullptr, &ids), "elementNodes");
    EXPECT_RVK_ASSERT(block->elementIndices(0, nullptr), "elementIndices");
    EXPECT_RVK_ASSERT(block->polyhedronsFaceCounts(0, nullptr), "counts");
    EXPECT_RVK_ASSERT(block->polyhedronsLocalNodes(0, nullptr), "localNodes");

    // The id output is optional.
    std::vector<int> nodes;
    EXPECT_TRUE(block->elementGroup(0, &nodes, nullptr));
    EXPECT_EQ((std::vector<int>{0, 1}), nodes);
}

TEST_F(ElementBlockTest, StaticTypeQueriesFollowTheElementTable)
{
    // Expected answers for one type: nodes per element, whether it has volume, and its number of
    // surfaces.
    struct Row
    {
        ElementBlock::ElementType type;
        size_t nodes;
        bool volume;
        size_t surfaces;
    };
    // Flat elements count as one surface, points and beams have none, and volumes have one per
    // face. Extra nodes do not change this: HEXAHEDRONS_20 has 6 surfaces like HEXAHEDRONS.
    // UNKNOWN gives zero nodes, which is why it takes nothing from the node list in setElements.
    const Row rows[] = {
        {ElementBlock::POINTS, 1, false, 0},          {ElementBlock::BEAMS, 2, false, 0},
        {ElementBlock::BEAMS_3, 3, false, 0},         {ElementBlock::TRIANGLES, 3, false, 1},
        {ElementBlock::TRIANGLES_6, 6, false, 1},     {ElementBlock::QUADS, 4, false, 1},
        {ElementBlock::QUADS_8, 8, false, 1},         {ElementBlock::QUADS_9, 9, false, 1},
        {ElementBlock::PYRAMIDS, 5, true, 5},         {ElementBlock::PYRAMIDS_13, 13, true, 5},
        {ElementBlock::TETRAHEDRONS, 4, true, 4},     {ElementBlock::TETRAHEDRONS_10, 10, true, 4},
        {ElementBlock::HEXAHEDRONS, 8, true, 6},      {ElementBlock::HEXAHEDRONS_20, 20, true, 6},
        {ElementBlock::PENTAHEDRONS, 6, true, 5},     {ElementBlock::PENTAHEDRONS_15, 15, true, 5},
        {ElementBlock::UNKNOWN, 0, false, 0},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.nodes, ElementBlock::nodesPerElement(row.type)) << row.type;
        EXPECT_EQ(row.volume, ElementBlock::isVolumeElement(row.type)) << row.type;
        EXPECT_EQ(row.surfaces, ElementBlock::surfacesPerElement(row.type)) << row.type;
    }
    // Each polyhedron carries its own node count, so there is no number for the type. It still
    // counts as a volume, but asking for its surfaces breaks an assertion.
    EXPECT_EQ(kNoSize, ElementBlock::nodesPerElement(ElementBlock::POLYHEDRONS));
    EXPECT_TRUE(ElementBlock::isVolumeElement(ElementBlock::POLYHEDRONS));
    EXPECT_RVK_ASSERT(ElementBlock::surfacesPerElement(ElementBlock::POLYHEDRONS), kPolyhedronAssert);

    // Outside the enumeration: converted with a message and answered as UNKNOWN.
    EXPECT_EQ(0u, ElementBlock::nodesPerElement(static_cast<ElementBlock::ElementType>(18)));
    EXPECT_TRUE(logged("Invalid type id 18 given (ElementBlock::ElementType)")) << log();
}

TEST_F(ElementBlockTest, ElementSurfaceGivesTheLocalNodes)
{
    using U = std::vector<unsigned int>;
    EXPECT_EQ((U{0, 3, 2, 1}), ElementBlock::elementSurface(ElementBlock::HEXAHEDRONS, 0));
    EXPECT_EQ((U{0, 4, 7, 3}), ElementBlock::elementSurface(ElementBlock::HEXAHEDRONS, 5));
    EXPECT_EQ((U{0, 1, 3}), ElementBlock::elementSurface(ElementBlock::TETRAHEDRONS, 1));
    // Surfaces with nodes on the edges are given as a walk round the outline: corner 0, middle
    // node 3, corner 1, middle node 4, corner 2, middle node 5. QUADS_9 follows the same pattern
    // and leaves out its ninth node, 8, so it gives eight.
    EXPECT_EQ((U{0, 3, 1, 4, 2, 5}), ElementBlock::elementSurface(ElementBlock::TRIANGLES_6, 0));
    EXPECT_EQ((U{0, 4, 1, 5, 2, 6, 3, 7}), ElementBlock::elementSurface(ElementBlock::QUADS_9, 0));
    EXPECT_EQ((U{0, 1, 4}), ElementBlock::elementSurface(ElementBlock::PYRAMIDS, 1));
    EXPECT_EQ((U{4, 12, 5, 13, 6, 14, 7, 15}), ElementBlock::elementSurface(ElementBlock::HEXAHEDRONS_20, 1));

    // Lambdas without captures convert to plain function pointers, so both fit into one array. The
    // indices are the first invalid ones: a hexahedron has surfaces 0 to 5, and a beam has none,
    // so 0 is already too high.
    void (*const calls[])() = {[] { ElementBlock::elementSurface(ElementBlock::HEXAHEDRONS, 6); },
                               [] { ElementBlock::elementSurface(ElementBlock::BEAMS, 0); }};
    for (auto call : calls)
    {
        const std::string text = failureText(call);
        EXPECT_NE(std::string::npos, text.find("Invalid surface index")) << text;
        EXPECT_NE(std::string::npos, text.find("Expression: surfaceIndex < surfacesPerElement(elementType)\n")) << text;
    }
}

TEST_F(ElementBlockTest, ReadConstructorWrapsTheLowerBlockAndClearsItWhenDestroyed)
{
    EXPECT_RVK_ASSERT(new ElementBlock(static_cast<WQFxElementBlock*>(nullptr), 2), "block");

    WQFxElementBlock* lower = new WQFxElementBlock(nullptr, 4);
    // The test's own reference keeps the lower block alive after the wrapper has gone. Without it
    // the checks behind the inner scope would read a deleted object.
    WQRefCountClass::AddRef(lower);
    lower->SetNodeBlockID(1);
    // Lower kinds that have no type of their own in ElementBlock: the brick is read as
    // HEXAHEDRONS, the three shell kinds as QUADS and the null element as UNKNOWN. Their groups
    // are empty, so only the type is tested.
    const WQFEMElementType kinds[] = {WQFEM_BRICK, WQFEM_THICKSHELL, WQFEM_SHELL, WQFEM_RIGIDSHELL, WQFEM_NULL_ELEMENT};
    for (WQFEMElementType kind : kinds) ASSERT_TRUE(lower->AddElementGroup(lowerGroup(kind, {}, 0, {})));
    // A tetrahedron described as a polyhedron: one element with 4 nodes and 4 faces of 3 nodes
    // each. That gives 4 x 3 = 12 local nodes, each a position among the element's own four nodes.
    // The four arrays have to agree in this way.
    WQFxElementBlockGroup* polyhedron = lowerGroup(WQFEM_POLYHEDRONS, {0, 1, 2, 3}, 1, {});
    const int counts[] = {4};
    const int faces[] = {4};
    const int faceNodes[] = {3, 3, 3, 3};
    const int local[] = {0, 1, 2, 0, 1, 3, 1, 2, 3, 0, 2, 3};
    polyhedron->aiPolyhedronElementNodeCounts.SetData(counts, 1, 0);
    polyhedron->aiPolyhedronFaceCounts.SetData(faces, 1, 0);
    polyhedron->aiPolyhedronFaceNodeCounts.SetData(faceNodes, 4, 0);
    polyhedron->aiPolyhedronFaceLocalNodes.SetData(local, 12, 0);
    ASSERT_TRUE(lower->AddElementGroup(polyhedron));
    {
        PtrRef<ElementBlock> block(new ElementBlock(lower, 4));
        // One reference is held by the test and one by the wrapper, which takes its own when
        // constructed.
        EXPECT_EQ(2, WQRefCountClass::GetRefCount(lower));
        EXPECT_EQ(4, block->blockId());
        EXPECT_EQ(1, block->nodeBlockId());
        const ElementBlock::ElementType expected[] = {ElementBlock::HEXAHEDRONS, ElementBlock::QUADS, ElementBlock::QUADS,
                                                      ElementBlock::QUADS, ElementBlock::UNKNOWN, ElementBlock::POLYHEDRONS};
        ASSERT_EQ(6u, block->elementGroupCount());
        for (size_t g = 0; g < 6; g++) EXPECT_EQ(expected[g], block->elementGroupType(g)) << g;
        // Only the polyhedron brings nodes; the five groups before it were made empty.
        EXPECT_EQ(4u, block->elementNodeCount());

        std::vector<int> values;
        ASSERT_TRUE(block->polyhedronsElementNodeCounts(5, &values));
        EXPECT_EQ((std::vector<int>{4}), values);
        ASSERT_TRUE(block->polyhedronsFaceCounts(5, &values));
        EXPECT_EQ((std::vector<int>{4}), values);
        ASSERT_TRUE(block->polyhedronsFaceNodeCounts(5, &values));
        EXPECT_EQ((std::vector<int>{3, 3, 3, 3}), values);
        ASSERT_TRUE(block->polyhedronsLocalNodes(5, &values));
        EXPECT_EQ(std::vector<int>(local, local + 12), values);
    }
    // The lower block lost its data and the wrapper's reference.
    EXPECT_EQ(1, WQRefCountClass::GetRefCount(lower));
    // Destroying the wrapper empties the lower block even while others still hold it. Whoever
    // shares the lower block must have finished with its groups by then.
    EXPECT_EQ(0, lower->GetNumElementGroups());
    WQRefCountClass::Release(lower);
}

TEST_F(ElementBlockTest, RoundTripThroughTheLowerLayer)
{
    const std::string file = path("elements.wqfx");
    {
        PtrRef<ElementBlock> block = make(2, true, true);
        block->setNodeBlockId(1);
        // The nodes are ids here, handed out in type order: 101 to 104 to the first quad, 105 to
        // 107 to the triangle, 108 to 111 to the second quad. After sorting, the triangles group
        // comes first and the quads group holds ids 31 and 33.
        ASSERT_TRUE(block->setElements({ElementBlock::QUADS, ElementBlock::TRIANGLES, ElementBlock::QUADS},
                                       {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}, {31, 32, 33}));
        ASSERT_TRUE(block->addElements(ElementBlock::TETRAHEDRONS, std::vector<int>{101, 102, 103, 104}, {34}));
        ASSERT_TRUE(block->checkValidity());
        ASSERT_TRUE(LowerArchive::write(file, {block->wqfxBlock()}));
    }

    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));
    WQFxElementBlock* lower = archive.read<WQFxElementBlock>(WQFX_BLOCK_ELEMENTS, 2);
    ASSERT_NE(nullptr, lower);

    PtrRef<ElementBlock> block(new ElementBlock(lower, lower->GetID()));
    EXPECT_EQ(2, block->blockId());
    EXPECT_EQ(1, block->nodeBlockId());
    // The constructor is given only the lower block and its id, so this flag and the next have to
    // come from the file's own data.
    EXPECT_TRUE(block->hasElementIds());
    EXPECT_TRUE(block->referNodesByIds());
    EXPECT_EQ(4u, block->elementCount());
    // Two quads, one triangle and one tetrahedron: 8 + 3 + 4 = 15.
    EXPECT_EQ(15u, block->elementNodeCount());
    const std::vector<Group> all = groups(*block.get());
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(ElementBlock::TRIANGLES, all[0].type);
    EXPECT_EQ((std::vector<int>{105, 106, 107}), all[0].nodes);
    EXPECT_EQ((std::vector<int>{32}), all[0].ids);
    EXPECT_EQ(ElementBlock::QUADS, all[1].type);
    EXPECT_EQ((std::vector<int>{101, 102, 103, 104, 108, 109, 110, 111}), all[1].nodes);
    EXPECT_EQ((std::vector<int>{31, 33}), all[1].ids);
    // The positions from setElements survive the file, so the original order can still be restored
    // by a reader.
    EXPECT_EQ((std::vector<int>{0, 2}), indices(*block.get(), 1));
    EXPECT_EQ(ElementBlock::TETRAHEDRONS, all[2].type);
    EXPECT_EQ((std::vector<int>{34}), all[2].ids);

    // A block read with ids takes further elements with ids.
    EXPECT_TRUE(block->addElement(ElementBlock::TETRAHEDRONS, {105, 106, 107, 108}, 35));
    EXPECT_EQ(2u, block->elementGroupElementCount(2));
}

// An element of no known kind keeps its place among the others: its group holds its index and
// id and no nodes, in the block as written and as read back from a closed file.
TEST_F(ElementBlockTest, UnknownElementsKeepTheirPlaceThroughAFile)
{
    // Two numbers outside the enumeration, one above and one below it. setElements logs a message
    // for each and treats the element as UNKNOWN; it does not refuse the call.
    const ElementBlock::ElementType outside = static_cast<ElementBlock::ElementType>(42);
    const ElementBlock::ElementType negative = static_cast<ElementBlock::ElementType>(-3);
    // What one group must give through the getters: its type, its nodes, its ids and the positions
    // of its elements in the type list.
    struct Expected
    {
        ElementBlock::ElementType type;
        std::vector<int> nodes, ids, indices;
    };
    struct Case
    {
        bool hasIds;
        std::vector<ElementBlock::ElementType> types;
        std::vector<int> nodes, ids;
        std::vector<Expected> groups;
    };
    // The unknown elements are gathered in one group behind the others. In the second case they
    // take no nodes, so the beam at position 2 gets 0 and 1, and the unknown group holds positions
    // 0, 1 and 3. The third case has nothing but an unknown element and still makes a group with
    // its id.
    const Case cases[] = {
        {true, {ElementBlock::QUADS, ElementBlock::UNKNOWN, ElementBlock::TRIANGLES}, {0, 1, 2, 3, 4, 5, 6},
         {70, 71, 72},
         {{ElementBlock::TRIANGLES, {4, 5, 6}, {72}, {2}},
          {ElementBlock::QUADS, {0, 1, 2, 3}, {70}, {0}},
          {ElementBlock::UNKNOWN, {}, {71}, {1}}}},
        {false, {ElementBlock::UNKNOWN, outside, ElementBlock::BEAMS, ElementBlock::UNKNOWN}, {0, 1}, {},
         {{ElementBlock::BEAMS, {0, 1}, {}, {2}}, {ElementBlock::UNKNOWN, {}, {}, {0, 1, 3}}}},
        {true, {negative}, {}, {9}, {{ElementBlock::UNKNOWN, {}, {9}, {0}}}},
        {true, {ElementBlock::UNKNOWN, ElementBlock::HEXAHEDRONS, outside}, {0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3},
         {{ElementBlock::HEXAHEDRONS, {0, 1, 2, 3, 4, 5, 6, 7}, {2}, {1}}, {ElementBlock::UNKNOWN, {}, {1, 3}, {0, 2}}}},
        // Given ids are dropped on a block without them.
        {false, {ElementBlock::TRIANGLES, ElementBlock::UNKNOWN}, {0, 1, 2}, {5, 6},
         {{ElementBlock::TRIANGLES, {0, 1, 2}, {}, {0}}, {ElementBlock::UNKNOWN, {}, {}, {1}}}},
    };
    // The same comparison serves the block before writing and the one read back; where tells them
    // apart in a failure. A failed ASSERT leaves only this lambda, and the test itself goes on
    // with the next case.
    const auto expectGroups = [](const ElementBlock& block, const Case& c, const char* where) {
        ASSERT_EQ(c.groups.size(), block.elementGroupCount()) << where;
        size_t elements = 0;
        for (size_t g = 0; g < c.groups.size(); g++)
        {
            const Expected& e = c.groups[g];
            // Many expected lists are empty, so the outputs start with a filler. A getter that did
            // nothing would otherwise pass.
            std::vector<int> nodes{-1}, ids{-1}, indices{-1};
            EXPECT_EQ(e.type, block.elementGroupType(g)) << where << " group " << g;
            ASSERT_TRUE(block.elementGroup(g, &nodes, &ids)) << where;
            ASSERT_TRUE(block.elementIndices(g, &indices)) << where;
            EXPECT_EQ(e.nodes, nodes) << where << " group " << g;
            EXPECT_EQ(e.ids, ids) << where << " group " << g;
            EXPECT_EQ(e.indices, indices) << where << " group " << g;
            EXPECT_EQ(e.indices.size(), block.elementGroupElementCount(g)) << where << " group " << g;
            elements += e.indices.size();
        }
        EXPECT_EQ(elements, block.elementCount()) << where;
        EXPECT_EQ(c.hasIds, block.hasElementIds()) << where;
    };
    // The five cases use block ids 10 to 14, which stay clear of the result values block with id
    // 30.
    const int firstId = 10;
    // One value for each element of the first case: quad, unknown, triangle. The unknown element
    // owns the 2.5, so losing its place would shift the value of the triangle.
    const std::vector<float> perElement{1.5f, 2.5f, 3.5f};

    // Binary and text data arrays: an empty node array is written and read by both.
    for (bool binary : {true, false})
    {
        FileSettings settings;
        settings.binary = binary;
        const std::string archive = path(binary ? "unknown.wqfx" : "unknown-text.wqfx");
        {
            PtrRef<File> file(new File);
            ASSERT_TRUE(file->create(Str(archive), settings));
            PtrRef<Database> database(new Database(file.get(), Str("model"), 0));
            writeNodesAndElements(database.get());
            writeStateInfo(database.get());
            writeGeometry(database.get());
            for (size_t k = 0; k < std::size(cases); k++)
            {
                const Case& c = cases[k];
                clearLog();
                PtrRef<ElementBlock> block = make(firstId + static_cast<int>(k), c.hasIds, false);
                block->setNodeBlockId(1);
                ASSERT_TRUE(block->setElements(c.types, c.nodes, c.ids)) << k << "\n" << log();
                for (ElementBlock::ElementType type : c.types)
                {
                    // Only the two numbers outside the enumeration log a message; UNKNOWN itself
                    // is a regular type.
                    if (type != outside && type != negative) continue;
                    EXPECT_TRUE(logged("Invalid type id " + std::to_string(static_cast<int>(type)) +
                                       " given (ElementBlock::ElementType)"))
                        << log();
                }
                expectGroups(*block.get(), c, "written");
                WQFxElementBlock* lower = static_cast<WQFxElementBlock*>(block->wqfxBlock());
                // Checked in the lower block as well, so the unknown kind is really stored there
                // and not merely reported by the wrapper.
                EXPECT_EQ(WQFEM_UNKNOWN, lower->GetElementGroup(lower->GetNumElementGroups() - 1)->elementType);
                ASSERT_TRUE(database->writeBlock(block.get())) << log();
            }
            PtrRef<ResultValuesBlock> values(new ResultValuesBlock(30, ResultValuesBlock::SCALAR1D, false));
            ASSERT_TRUE(values->setMapToBlockId(firstId, Block::ELEMENTS));
            ASSERT_TRUE(values->setResultValues(perElement));
            ASSERT_TRUE(database->writeBlock(values.get())) << log();
            // The file has to be closed before the outside tools and the second File object read
            // it.
            ASSERT_TRUE(file->close()) << log();
        }

        // The archive is also tested by programs that do not share this code. The test therefore
        // needs unzip, 7z and xmllint on the machine that runs it.
        EXPECT_EQ(0, runCommand("unzip -t " + quote(archive)).status);
        const WqfxCommandResult seven = runCommand("7z t " + quote(archive));
        EXPECT_EQ(0, seven.status) << seven.output;
        for (const std::string& name : entryNames(archive))
        {
            // The length is tested first because size() - 4 is unsigned: for a name of three
            // characters it would wrap to a huge position and substr would throw.
            if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
            const WqfxCommandResult xml =
                runCommand("unzip -p " + quote(archive) + " " + quote(name) + " | xmllint --noout -");
            EXPECT_EQ(0, xml.status) << name << "\n" << xml.output;
        }

        PtrRef<File> file(new File);
        ASSERT_TRUE(file->open(Str(archive))) << log();
        Database* database = file->database(0);
        ASSERT_NE(nullptr, database);
        for (size_t k = 0; k < std::size(cases); k++)
        {
            // read holds the reference, and the plain pointer below is valid only as long as it
            // does. The cast gives null for a missing block as well as for one of another type, so
            // one check covers both.
            PtrRef<Block> read = database->blockById(Block::ELEMENTS, firstId + static_cast<int>(k));
            const ElementBlock* block = dynamic_cast<const ElementBlock*>(read.get());
            ASSERT_NE(nullptr, block) << k << "\n" << log();
            expectGroups(*block, cases[k], "read");
        }
        PtrRef<Block> read = database->blockById(Block::RESULT_VALUES, 30);
        const ResultValuesBlock* values = dynamic_cast<const ResultValuesBlock*>(read.get());
        ASSERT_NE(nullptr, values);
        EXPECT_EQ(firstId, values->mapToBlockId());
        EXPECT_EQ(perElement, values->resultValues());
        EXPECT_TRUE(file->close());
    }
}

// Node positions are stored counting from 1; writing must leave the block's own numbers alone.
TEST_F(ElementBlockTest, PositionsKeepTheirNumbersThroughAWrite)
{
    const std::string file = path("positions.wqfx");
    // Two hexahedrons, 0 to 7 and 1 to 8. The list includes 0, the lowest position, which is
    // stored as 1.
    const std::vector<int> nodes{0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 8};
    {
        PtrRef<ElementBlock> block(new ElementBlock(2, false, false));
        block->setNodeBlockId(1);
        // Added in pieces, so the group grows several times.
        for (size_t first = 0; first < nodes.size(); first += 8)
            ASSERT_TRUE(block->addElements(ElementBlock::HEXAHEDRONS, std::vector<int>(nodes.begin() + first,
                                                                                      nodes.begin() + first + 8)));
        ASSERT_TRUE(LowerArchive::write(file, {block->wqfxBlock()}));
        // Compared after the write, on the block that was written: had the numbers been raised by
        // one in place, this list would start with 1. The check on the block read back covers the
        // way down again.
        EXPECT_EQ(nodes, groups(*block.get()).at(0).nodes);
    }

    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));
    WQFxElementBlock* lower = archive.read<WQFxElementBlock>(WQFX_BLOCK_ELEMENTS, 2);
    ASSERT_NE(nullptr, lower);
    PtrRef<ElementBlock> block(new ElementBlock(lower, lower->GetID()));
    EXPECT_EQ(nodes, groups(*block.get()).at(0).nodes);
}

namespace {

// Positions are stored one-based: a negative one could not be read back, the largest would
// overflow. Node ids are stored as they are.
TEST_F(ElementBlockTest, NodePositionsOutsideTheStorableRangeAreRefused)
{
    const int kMax = std::numeric_limits<int>::max();
    // The largest int is refused since adding one would overflow, so 2147483646 is the last
    // position that can be stored. The position in the message is the place in the given node
    // list: in {0, kMax} the bad value stands at 1.
    const struct
    {
        std::vector<int> nodes;
        std::string message;
    } cases[] = {
        {{0, kMax}, "Node index 2147483647 (position 1) is outside [0, 2147483646] on element block (block id 2)."},
        {{-1, 0}, "Node index -1 (position 0) is outside [0, 2147483646] on element block (block id 2)."},
        {{3, std::numeric_limits<int>::min()}, "Node index -2147483648 (position 1)"},
    };
    for (const auto& c : cases)
    {
        clearLog();
        PtrRef<ElementBlock> block = make(2, false, false);
        // The three ways of adding elements are tried with the same nodes, so the range check
        // cannot be missing from one of them.
        EXPECT_FALSE(block->addElement(ElementBlock::BEAMS, c.nodes));
        EXPECT_FALSE(block->addElements(ElementBlock::BEAMS, c.nodes.data(), c.nodes.size()));
        EXPECT_FALSE(block->setElements({ElementBlock::BEAMS}, c.nodes));
        EXPECT_TRUE(logged(c.message)) << log();
        EXPECT_EQ(0u, block->elementGroupCount());

        // The same numbers are accepted as node ids, because ids are not shifted when stored and
        // so have no such range.
        PtrRef<ElementBlock> byIds = make(2, false, true);
        EXPECT_TRUE(byIds->addElement(ElementBlock::BEAMS, c.nodes));
    }

    // The lower block refuses them too, rather than writing what it cannot read.
    const std::string file = path("negative.wqfx");
    PtrRef<ElementBlock> block = make(2, false, false);
    // AddElementGroup is called directly to get past the check in ElementBlock. The bad index then
    // sits in the lower block and is only found when writing, which has to fail.
    static_cast<WQFxElementBlock*>(block->wqfxBlock())->AddElementGroup(lowerGroup(WQFEM_BEAMS, {0, -4}, 1, {}));
    clearLog();
    EXPECT_FALSE(LowerArchive::write(file, {block->wqfxBlock()}));
    EXPECT_TRUE(logged("Invalid node index -4 in element block (block ID 2)")) << log();
}

}  // namespace

namespace {

// A count the block could never hold is refused before a single node index is read, so a
// count larger than the caller's buffer reads nothing past it.
TEST_F(ElementBlockTest, CountsBeyondAGroupAreRefusedBeforeTheNodesAreRead)
{
    // Real buffer for the calls below, far shorter than the counts they claim. Only the eight
    // nodes of the first two quads may be read from it.
    const int nodes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int ids[1] = {9};
    const size_t kMaxInt = static_cast<size_t>(std::numeric_limits<int>::max());
    // The rows test different limits. (2^33 + 1) / 8 is 2^30 hexahedrons, which fits an int, but
    // their nodes do not; cut to 32 bits the count would even look like 1. The last row gives
    // 2147483644 nodes, which fits alone, but with the 8 already in the group it makes 2147483652,
    // more than the largest int.
    const struct
    {
        ElementBlock::ElementType type;
        size_t count;
        bool hasIds;
        bool quadsFirst;  // continue a group that holds two quads already
    } cases[] = {
        {ElementBlock::POINTS, SIZE_MAX, false, false},
        {ElementBlock::HEXAHEDRONS, (size_t(1) << 33) + 1, false, false},
        {ElementBlock::BEAMS, kMaxInt + 1, false, false},
        {ElementBlock::TRIANGLES, SIZE_MAX, true, false},
        {ElementBlock::QUADS, kMaxInt - 3, false, true},
    };
    for (const auto& c : cases)
    {
        PtrRef<ElementBlock> block = make(2, c.hasIds, false);
        if (c.quadsFirst)
        {
            ASSERT_TRUE(block->addElements(ElementBlock::QUADS, nodes, 8));
        }
        clearLog();
        EXPECT_FALSE(block->addElements(c.type, nodes, c.count, c.hasIds ? ids : nullptr)) << c.count;
        EXPECT_TRUE(logged("Too many elements for one element group (block id 2).")) << log();
        // A refusal leaves the existing group as it was: two quads in the last row, nothing in the
        // others.
        EXPECT_EQ(c.quadsFirst ? 1u : 0u, block->elementGroupCount());
        EXPECT_EQ(c.quadsFirst ? 2u : 0u, block->elementCount());
    }
}

}  // namespace
