// State info block: states and groups in one id space, group membership, and reading back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "Database.h"
#include "File.h"
#include "GeometryBlock.h"
#include "LowerArchive.h"
#include "StateInfoBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "WqfxTestSupport.h"

namespace {

using tov::PtrRef;
using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::FileSettings;
using tov::wqfx::GeometryBlock;
using tov::wqfx::StateInfoBlock;

// The largest size_t, which stateIndex returns for an id that is not a state, whether it is
// unknown or belongs to a group.
const size_t kNoIndex = static_cast<size_t>(-1);

// Gives each test a new, empty block, and a way past the wrapper to the lower records, where group
// membership is kept as a parent id.
class WqfxStateInfoBlock : public WqfxTest
{
protected:
    void SetUp() override
    {
        // Overriding replaces the base set-up, so it has to be called by hand.
        WqfxTest::SetUp();
        m_block = new StateInfoBlock();
    }

    // The lower record with the id, state or group.
    const WQFxStateInfo* record(int id) const
    {
        // FindStateInfo gives nullptr for an id the block does not hold, so tests pass ids they
        // have just added.
        return static_cast<WQFxStateInfoBlock*>(m_block->wqfxBlock())->FindStateInfo(id);
    }

    PtrRef<StateInfoBlock> m_block;
};

TEST_F(WqfxStateInfoBlock, NewBlockNeedsAState)
{
    EXPECT_EQ(1, m_block->blockId());
    EXPECT_EQ(Block::STATE_INFO, m_block->blockType());
    EXPECT_EQ(0u, m_block->stateCount());
    EXPECT_EQ(0u, m_block->groupCount());
    EXPECT_FALSE(m_block->checkValidity());
    EXPECT_TRUE(logged("No state information supplied to state info block.")) << log();

    // A group alone does not make the block valid, and a group may be made with no states at all.
    ASSERT_TRUE(m_block->addGroupInfo(100, Str("Only a group"), {}));
    EXPECT_FALSE(m_block->checkValidity());
    ASSERT_TRUE(m_block->addStateInfo(1, Str("Step"), 0.0f, StateInfoBlock::TIME));
    // Drops the messages of the two failed checks, so that the empty log below speaks for the
    // valid block only.
    clearLog();
    EXPECT_TRUE(m_block->checkValidity());
    EXPECT_TRUE(log().empty()) << log();
}

TEST_F(WqfxStateInfoBlock, DefaultNamesAndRecordFields)
{
    // An empty name is replaced by the kind and the id, here "State 1" and, for the group, "Group
    // 100".
    ASSERT_TRUE(m_block->addStateInfo(1, Str(), 0.5f, StateInfoBlock::FREQUENCY));
    ASSERT_TRUE(m_block->addGroupInfo(100, Str(), {1}));

    EXPECT_EQ(Str("State 1"), m_block->stateName(0));
    EXPECT_EQ(0.5f, m_block->stateReferenceValue(0));
    EXPECT_EQ(StateInfoBlock::FREQUENCY, m_block->stateReferenceValueType(0));
    EXPECT_EQ(Str("Group 100"), m_block->groupName(0));

    const WQFxStateInfo* state = record(1);
    ASSERT_NE(nullptr, state);
    EXPECT_FALSE(state->m_bGroup);
    EXPECT_EQ(WQFEM_REFERENCE_FREQUENCY, state->m_refType);
    // Membership is stored on the state, as the id of its group; adding the group wrote it into a
    // record that already existed.
    EXPECT_EQ(100, state->m_iParentID);
    const WQFxStateInfo* group = record(100);
    ASSERT_NE(nullptr, group);
    EXPECT_TRUE(group->m_bGroup);
    // A group has no reference value of its own. Its record is filled with FLT_MAX, type OTHER and
    // parent -1, so groups do not nest.
    EXPECT_EQ(FLT_MAX, group->m_fRefValue);
    EXPECT_EQ(WQFEM_REFERENCE_OTHER, group->m_refType);
    EXPECT_EQ(-1, group->m_iParentID);
    for (const WQFxStateInfo* info : {state, group})
    {
        EXPECT_FALSE(info->m_bPolygonModel);
        EXPECT_FALSE(info->m_bVisiblePartsOnly);
        EXPECT_FALSE(info->m_bFirstOrderNodesOnly);
    }
}

TEST_F(WqfxStateInfoBlock, StatesAndGroupsShareOneIdSpace)
{
    ASSERT_TRUE(m_block->addStateInfo(1, Str("a"), 0.0f, StateInfoBlock::TIME));
    ASSERT_TRUE(m_block->addGroupInfo(100, Str("g"), {}));

    // All three clashes are tried: a group taking a state's id, a state taking a group's id, and a
    // state repeating its own.
    EXPECT_FALSE(m_block->addGroupInfo(1, Str("g1"), {}));
    EXPECT_TRUE(logged("Group/state id 1 already exist. Note that state and group ids cannot overlap.")) << log();
    EXPECT_FALSE(m_block->addStateInfo(100, Str("s100"), 0.0f, StateInfoBlock::TIME));
    EXPECT_TRUE(logged("State/group 100 already exist. Note that state and group ids cannot overlap.")) << log();
    EXPECT_FALSE(m_block->addStateInfo(1, Str("again"), 0.0f, StateInfoBlock::TIME));

    // The refused calls neither added a record nor renamed state 1 to "again".
    EXPECT_EQ(1u, m_block->stateCount());
    EXPECT_EQ(1u, m_block->groupCount());
    EXPECT_EQ(Str("a"), m_block->stateName(0));
}

TEST_F(WqfxStateInfoBlock, IndicesCountStatesAndGroupsApart)
{
    // The group goes in between the two states, so that a position in the record list differs from
    // a state index: state 2 is the third record but has state index 1.
    ASSERT_TRUE(m_block->addStateInfo(1, Str("s1"), 1.0f, StateInfoBlock::TIME));
    ASSERT_TRUE(m_block->addGroupInfo(100, Str("g100"), {}));
    ASSERT_TRUE(m_block->addStateInfo(2, Str("s2"), 2.0f, StateInfoBlock::LOAD_CASE));

    EXPECT_EQ(2u, m_block->stateCount());
    EXPECT_EQ(1u, m_block->groupCount());
    EXPECT_EQ(0u, m_block->stateIndex(1));
    EXPECT_EQ(1u, m_block->stateIndex(2));
    // 100 is a known id but belongs to a group, so it has no state index, just like the unknown 3.
    EXPECT_EQ(kNoIndex, m_block->stateIndex(100));
    EXPECT_EQ(kNoIndex, m_block->stateIndex(3));
    EXPECT_EQ(2, m_block->stateId(1));
    EXPECT_EQ(Str("s2"), m_block->stateName(1));
    EXPECT_EQ(StateInfoBlock::LOAD_CASE, m_block->stateReferenceValueType(1));
    EXPECT_EQ(100, m_block->groupId(0));
    EXPECT_EQ(Str("g100"), m_block->groupName(0));
}

TEST_F(WqfxStateInfoBlock, GroupListsStatesAddedBeforeAndAfter)
{
    ASSERT_TRUE(m_block->addStateInfo(2, Str(), 0.0f, StateInfoBlock::TIME));
    // Only state 2 exists yet. Ids 5 and 3 are remembered with the group until their states
    // arrive.
    ASSERT_TRUE(m_block->addGroupInfo(100, Str(), {5, 2, 3}));
    EXPECT_EQ(100, record(2)->m_iParentID);
    // Present states in list order first, then the missing ones ascending.
    EXPECT_EQ((std::vector<int>{2, 3, 5}), m_block->groupStateIds(0));

    // 5 is added before 3 on purpose: once present, states are listed in the order of their
    // records, so {2, 3, 5} becomes {2, 5, 3}. Each new state gets its parent id as it is added.
    ASSERT_TRUE(m_block->addStateInfo(5, Str(), 0.0f, StateInfoBlock::TIME));
    ASSERT_TRUE(m_block->addStateInfo(3, Str(), 0.0f, StateInfoBlock::TIME));
    EXPECT_EQ(100, record(3)->m_iParentID);
    EXPECT_EQ(100, record(5)->m_iParentID);
    EXPECT_EQ((std::vector<int>{2, 5, 3}), m_block->groupStateIds(0));
}

TEST_F(WqfxStateInfoBlock, StateBelongsToTheGroupThatListedItLast)
{
    ASSERT_TRUE(m_block->addStateInfo(1, Str(), 0.0f, StateInfoBlock::TIME));
    // State 1 is present and 4 is not, so the test covers both a parent id already written and a
    // membership still waiting.
    ASSERT_TRUE(m_block->addGroupInfo(100, Str(), {1, 4}));
    ASSERT_TRUE(m_block->addGroupInfo(200, Str(), {1, 4}));
    EXPECT_EQ(200, record(1)->m_iParentID);
    // The later group took over both ids, the waiting one included; otherwise 4 would still be
    // listed here.
    EXPECT_TRUE(m_block->groupStateIds(0).empty());
    EXPECT_EQ((std::vector<int>{1, 4}), m_block->groupStateIds(1));
    ASSERT_TRUE(m_block->addStateInfo(4, Str(), 0.0f, StateInfoBlock::TIME));
    // The waiting id resolves to the group that claimed it last.
    EXPECT_EQ(200, record(4)->m_iParentID);
}

TEST_F(WqfxStateInfoBlock, MissingIndicesGiveNeutralValues)
{
    ASSERT_TRUE(m_block->addStateInfo(1, Str("a"), 1.0f, StateInfoBlock::TIME));
    ASSERT_TRUE(m_block->addStateInfo(2, Str("b"), 2.0f, StateInfoBlock::TIME));

    EXPECT_TRUE(m_block->stateName(5).isEmpty());
    EXPECT_TRUE(logged("State info index 5 does not exist.")) << log();
    // Index 2 is one past the last state, the nearest index that must be refused.
    EXPECT_EQ(-1, m_block->stateId(2));
    EXPECT_EQ(-1.0f, m_block->stateReferenceValue(2));
    EXPECT_EQ(StateInfoBlock::OTHER, m_block->stateReferenceValueType(2));
    EXPECT_TRUE(logged("State info index 2 does not exist.")) << log();

    // State look-ups log a bad index, group look-ups do not. The log is cleared so that the
    // silence below can be checked.
    clearLog();
    EXPECT_TRUE(m_block->groupName(5).isEmpty());
    EXPECT_EQ(-1, m_block->groupId(0));
    EXPECT_TRUE(m_block->groupStateIds(5).empty());
    EXPECT_TRUE(log().empty()) << log();
}

TEST_F(WqfxStateInfoBlock, RefusedArguments)
{
    // A bad reference type is logged and refused with false, whereas a negative id counts as a
    // broken precondition and asserts.
    EXPECT_FALSE(m_block->addStateInfo(1, Str(), 0.0f, static_cast<StateInfoBlock::ReferenceValueType>(4)));
    EXPECT_TRUE(logged("Invalid reference value type 4 supplied.")) << log();
    EXPECT_FALSE(m_block->addStateInfo(1, Str(), 0.0f, static_cast<StateInfoBlock::ReferenceValueType>(-1)));
    EXPECT_TRUE(logged("Invalid reference value type -1 supplied.")) << log();

    EXPECT_RVK_ASSERT(m_block->addStateInfo(-1, Str(), 0.0f, StateInfoBlock::TIME), "stateId >= 0");
    // The whole text is taken because both the expression and its explanation are checked. The
    // line break in the first pattern makes sure that the expression ends there.
    const std::string text = failureText([&] { m_block->addGroupInfo(-2, Str(), {}); });
    EXPECT_NE(std::string::npos, text.find("Expression: groupId >= 0\n")) << text;
    EXPECT_NE(std::string::npos, text.find("groupId must be >= 0")) << text;

    // None of the refused calls left a record behind.
    EXPECT_EQ(0u, m_block->stateCount());
    EXPECT_EQ(0u, m_block->groupCount());
}

TEST_F(WqfxStateInfoBlock, ReadConstructorNeedsABlock)
{
    // The cast gives the null pointer the type that the reading constructor takes.
    EXPECT_RVK_ASSERT(new StateInfoBlock(static_cast<WQFxStateInfoBlock*>(nullptr), 1), "block");
}

// Destroying one wrapper leaves the shared lower block to the other; the last one empties it.
TEST_F(WqfxStateInfoBlock, TheLastWrapperToGoClearsTheSharedLowerBlock)
{
    WQFxStateInfoBlock* lower = new WQFxStateInfoBlock(nullptr, 1);
    // The test holds a reference of its own, so the lower block can still be looked at after both
    // wrappers are gone.
    lower->AddRef();
    {
        PtrRef<StateInfoBlock> first(new StateInfoBlock(lower, 1));
        ASSERT_TRUE(first->addStateInfo(1, Str(), 0.0f, StateInfoBlock::TIME));
        {
            PtrRef<StateInfoBlock> second(new StateInfoBlock(lower, 1));
            EXPECT_EQ(1u, second->stateCount());
        }
        // The second wrapper has gone by now; had it emptied the shared block, the count would be
        // 0.
        EXPECT_EQ(1u, first->stateCount());
    }
    // Only the test's reference is left. The object lives on, but its records went with the last
    // wrapper.
    EXPECT_EQ(1, lower->GetRefCount());
    EXPECT_EQ(0, lower->GetNumStateInfos());
    lower->Release();
}

TEST_F(WqfxStateInfoBlock, RoundTripKeepsStatesAndGroups)
{
    ASSERT_TRUE(m_block->addStateInfo(1, Str("Load 1"), 0.25f, StateInfoBlock::LOAD_CASE));
    // Has no name and no group, so that the generated name and the lack of a parent go through the
    // file as well.
    ASSERT_TRUE(m_block->addStateInfo(2, Str(), 2.5f, StateInfoBlock::TIME));
    ASSERT_TRUE(m_block->addGroupInfo(10, Str("Loads"), {1}));
    ASSERT_TRUE(m_block->checkValidity());

    const std::string file = path("states.wqfx");
    ASSERT_TRUE(LowerArchive::write(file, {m_block->wqfxBlock()}));

    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));
    WQFxStateInfoBlock* lower = archive.read<WQFxStateInfoBlock>(WQFX_BLOCK_STATE_INFO, 1);
    ASSERT_NE(nullptr, lower);
    // The id comes from the stored block, not from the test, so the check below covers it too.
    PtrRef<StateInfoBlock> read(new StateInfoBlock(lower, lower->GetID()));
    EXPECT_EQ(1, read->blockId());
    ASSERT_EQ(2u, read->stateCount());
    ASSERT_EQ(1u, read->groupCount());
    EXPECT_EQ(Str("Load 1"), read->stateName(0));
    EXPECT_EQ(0.25f, read->stateReferenceValue(0));
    EXPECT_EQ(StateInfoBlock::LOAD_CASE, read->stateReferenceValueType(0));
    EXPECT_EQ(Str("State 2"), read->stateName(1));
    EXPECT_EQ(2.5f, read->stateReferenceValue(1));
    EXPECT_EQ(10, read->groupId(0));
    EXPECT_EQ(Str("Loads"), read->groupName(0));
    EXPECT_EQ((std::vector<int>{1}), read->groupStateIds(0));
    EXPECT_TRUE(read->checkValidity());

    // Membership of a read block comes from the stored parent ids only.
    ASSERT_TRUE(read->addStateInfo(3, Str(), 3.0f, StateInfoBlock::TIME));
    EXPECT_EQ((std::vector<int>{1}), read->groupStateIds(0));
}

// Every lookup of a block shows the groups that any of them set up, also for states added later
// through another lookup, and the file stores them so; the same as one handle doing it all.
TEST_F(WqfxStateInfoBlock, GroupsSetUpThroughOneLookupHoldForStatesAddedThroughAnother)
{
    // Written once and copied for each case below, so that all three start from the same file with
    // only state 1 in it.
    const std::string original = path("states.wqfx");
    {
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->create(Str(original), FileSettings()));
        PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
        PtrRef<StateInfoBlock> states(new StateInfoBlock);
        ASSERT_TRUE(states->addStateInfo(1, Str(), 0.5f, StateInfoBlock::TIME));
        ASSERT_TRUE(database->writeBlock(states.get()));
        PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
        ASSERT_TRUE(geometry->setElementBlocks(0, {2}, {}));
        ASSERT_TRUE(database->writeBlock(geometry.get()));
        ASSERT_TRUE(file->close()) << log();
    }

    // ONE uses a single wrapper for everything. TWO looks the block up twice. TWO_FIRST_GONE also
    // lets go of the wrapper that made the group before the listed state is added, so the waiting
    // id must outlive it.
    enum Handles { ONE, TWO, TWO_FIRST_GONE };
    for (Handles handles : {ONE, TWO, TWO_FIRST_GONE})
    {
        SCOPED_TRACE(handles);
        const std::string target = path("append.wqfx");
        // copy_file fails by default if the target exists, and the previous round left one behind.
        std::filesystem::remove(target);
        std::filesystem::copy_file(original, target);
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->openForAppend(Str(target)));
        Database* database = file->database(0);
        ASSERT_NE(nullptr, database);
        PtrRef<Block> a = database->blockById(Block::STATE_INFO, 1);
        PtrRef<Block> b = handles == ONE ? a : database->blockById(Block::STATE_INFO, 1);
        auto* first = dynamic_cast<StateInfoBlock*>(a.get());
        auto* second = dynamic_cast<StateInfoBlock*>(b.get());
        ASSERT_TRUE(first && second);

        // State 2 does not exist yet: its membership has to wait, and is completed through the
        // other handle.
        ASSERT_TRUE(first->addGroupInfo(100, Str("G"), {1, 2}));
        if (handles == TWO_FIRST_GONE) a = nullptr;
        ASSERT_TRUE(second->addStateInfo(2, Str(), 1.5f, StateInfoBlock::TIME));
        EXPECT_EQ((std::vector<int>{1, 2}), second->groupStateIds(0));
        // In the last case the first handle has been let go, so its raw pointer must not be used
        // any more.
        if (a.get())
        {
            EXPECT_EQ((std::vector<int>{1, 2}), first->groupStateIds(0));
        }
        EXPECT_TRUE(database->writeBlock(second)) << log();
        a = b = nullptr;
        ASSERT_TRUE(file->close()) << log();

        // Opened afresh, so the groups are checked as the file stores them and not as the handles
        // saw them.
        ASSERT_TRUE(file->open(Str(target)));
        PtrRef<Block> read = file->database(0)->blockById(Block::STATE_INFO, 1);
        auto* written = dynamic_cast<StateInfoBlock*>(read.get());
        ASSERT_NE(nullptr, written);
        EXPECT_EQ(2u, written->stateCount());
        ASSERT_EQ(1u, written->groupCount());
        EXPECT_EQ((std::vector<int>{1, 2}), written->groupStateIds(0));
        read = nullptr;
        EXPECT_TRUE(file->close());
        EXPECT_TRUE(log().empty()) << log();
    }
}

}  // namespace

namespace {

// What the block's listings give, worked out by walking the lower block's whole list.
struct Walked
{
    // In record order with repeated ids kept, so that a position in either list is the index the
    // block has to use.
    std::vector<int> stateIds, groupIds;
    std::vector<std::vector<int>> members;  // of each group, states in list order only
};

Walked walk(const WQFxStateInfoBlock& lower)
{
    Walked walked;
    for (int i = 0; i < lower.GetNumStateInfos(); ++i)
    {
        const WQFxStateInfo* info = lower.GetStateInfo(i);
        (info->m_bGroup ? walked.groupIds : walked.stateIds).push_back(info->m_iID);
    }
    // Scans all records again for each group. This is slow but keeps no state, which makes it a
    // fair yardstick for the block's own look-ups.
    for (int group : walked.groupIds)
    {
        walked.members.emplace_back();
        for (int i = 0; i < lower.GetNumStateInfos(); ++i)
        {
            const WQFxStateInfo* info = lower.GetStateInfo(i);
            // Only states count as members, and a state belongs to the group whose id it carries
            // as parent.
            if (!info->m_bGroup && info->m_iParentID == group) walked.members.back().push_back(info->m_iID);
        }
    }
    return walked;
}

// Every listing and look-up of the block against the walk: ids by index, the index of every id
// (groups and absent ids give none, a repeated id its first state), a group's present states.
void expectListingsAsWalked(const StateInfoBlock& block, const WQFxStateInfoBlock& lower, const char* when)
{
    SCOPED_TRACE(when);
    const Walked walked = walk(lower);
    // The sizes must agree before anything is compared by index. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    ASSERT_EQ(walked.stateIds.size(), block.stateCount());
    ASSERT_EQ(walked.groupIds.size(), block.groupCount());
    for (size_t i = 0; i < walked.stateIds.size(); ++i)
    {
        EXPECT_EQ(walked.stateIds[i], block.stateId(i)) << i;
        // For the states 7, 3, 7 the third has index 2, but looking up id 7 must give 0, its first
        // position.
        const size_t first = static_cast<size_t>(
            std::find(walked.stateIds.begin(), walked.stateIds.end(), walked.stateIds[i]) - walked.stateIds.begin());
        EXPECT_EQ(first, block.stateIndex(walked.stateIds[i])) << i;
        // Compares record addresses: the look-up must return the first record with the id, be it a
        // state or a group, even where ids repeat.
        EXPECT_EQ(lower.FindStateInfo(walked.stateIds[i]), [&] {
            for (int r = 0; r < lower.GetNumStateInfos(); ++r)
                if (lower.GetStateInfo(r)->m_iID == walked.stateIds[i]) return lower.GetStateInfo(r);
            // The cast gives both returns the same type, which the lambda needs to deduce its own.
            return static_cast<const WQFxStateInfo*>(nullptr);
        }()) << i;
    }
    for (size_t g = 0; g < walked.groupIds.size(); ++g)
    {
        EXPECT_EQ(walked.groupIds[g], block.groupId(g)) << g;
        const std::vector<int> ids = block.groupStateIds(g);
        // The block may list more than the walk finds, because ids still waiting for their state
        // follow the present ones. Only the leading part is compared.
        ASSERT_GE(ids.size(), walked.members[g].size()) << g;
        EXPECT_EQ(walked.members[g], std::vector<int>(ids.begin(), ids.begin() + walked.members[g].size())) << g;
        // An id used by both a group and a state, such as 7 below, does have a state index, so it
        // is left out here.
        if (std::find(walked.stateIds.begin(), walked.stateIds.end(), walked.groupIds[g]) == walked.stateIds.end())
        {
            EXPECT_EQ(kNoIndex, block.stateIndex(walked.groupIds[g])) << g;
        }
    }
    // No record in these tests has this id.
    EXPECT_EQ(kNoIndex, block.stateIndex(999999));
    EXPECT_EQ(nullptr, lower.FindStateInfo(999999));
}

}  // namespace

// The listings follow the block through every change: records of a file that repeats ids,
// states and groups added, a clear, and a read of what was written.
TEST_F(WqfxStateInfoBlock, ListingsEqualAWalkOfTheRecordsThroughChanges)
{
    // Filled directly on the lower layer, because the wrapper refuses repeated ids.
    WQFxStateInfoBlock* lower = new WQFxStateInfoBlock(nullptr, 1);
    lower->AddRef();
    {
        // As a file written elsewhere may hold them: id 7 twice among the states, once as a group.
        const struct
        {
            int id;
            bool group;
            int parent;
        } records[] = {{7, false, 40}, {3, false, -1}, {40, true, -1}, {7, false, -1}, {9, true, -1}, {7, true, -1}};
        for (const auto& r : records)
        {
            WQFxStateInfo* info = new WQFxStateInfo;
            info->m_iID = r.id;
            info->m_bGroup = r.group;
            info->m_iParentID = r.parent;
            ASSERT_TRUE(lower->AddStateInfo(info));
        }
        PtrRef<StateInfoBlock> block(new StateInfoBlock(lower, 1));
        expectListingsAsWalked(*block.get(), *lower, "as the file holds them");

        // Adds 300 states, and a group after every fiftieth, from 10100 to 10350. Each group lists
        // a state still to come (id + 1) and takes 7 and 3 over from the group before. The first
        // one also lists 99, which never arrives.
        for (int id = 100; id < 400; ++id)
        {
            ASSERT_TRUE(block->addStateInfo(id, Str(), float(id), StateInfoBlock::TIME));
            if (id % 50 == 0)
            {
                ASSERT_TRUE(block->addGroupInfo(10000 + id, Str(), {id, id - 1, 7, 3, id + 1}));
            }
        }
        // 150 and 151 move here from group 10150, while 152 had no group before.
        ASSERT_TRUE(block->addGroupInfo(20000, Str(), {150, 151, 152}));
        expectListingsAsWalked(*block.get(), *lower, "after states and groups were added");

        const std::string file = path("walked.wqfx");
        ASSERT_TRUE(LowerArchive::write(file, {lower}));
        // Clears below the wrapper, without telling it. Listings remembered from before would now
        // show states that are gone.
        lower->Clear();
        expectListingsAsWalked(*block.get(), *lower, "after a clear");
        ASSERT_TRUE(block->addStateInfo(5, Str(), 0.0f, StateInfoBlock::TIME));
        expectListingsAsWalked(*block.get(), *lower, "after a state added to a cleared block");

        LowerArchive archive;
        ASSERT_TRUE(archive.open(file));
        WQFxStateInfoBlock* read = archive.read<WQFxStateInfoBlock>(WQFX_BLOCK_STATE_INFO, 1);
        ASSERT_NE(nullptr, read);
        PtrRef<StateInfoBlock> readBlock(new StateInfoBlock(read, read->GetID()));
        // The 300 states of the loop and the three state records put in at the start, with the
        // second 7 kept. State 5 was added after the file had been written.
        EXPECT_EQ(303u, readBlock->stateCount());
        expectListingsAsWalked(*readBlock.get(), *read, "read back");
    }
    // Gives back the reference taken at the top, once the wrapper has let go of its own.
    lower->Release();
}
