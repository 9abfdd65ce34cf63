// A refused change leaves its object as it was: a case keeps what it held and the close writes
// that; a block's setter that refuses says why, naming the call and what to do.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Case.h"
#include "Database.h"
#include "File.h"
#include "GeometryBlock.h"
#include "NodeBlock.h"
#include "ResultValuesBlock.h"
#include "WqfxTestSupport.h"
#include "tovPropertySet.h"
#include "tovVariant.h"

namespace {

using tov::PropertySet;
using tov::PropertySetCollection;
using tov::PtrRef;
using tov::Str;
using tov::Variant;
using tov::wqfx::Case;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::FileSettings;
using tov::wqfx::GeometryBlock;
using tov::wqfx::NodeBlock;
using tov::wqfx::ResultValuesBlock;

PtrRef<PropertySetCollection> collectionOf(const char* group, const char* key, const char* value)
{
    PtrRef<PropertySetCollection> collection(new PropertySetCollection());
    PtrRef<PropertySet> set(new PropertySet(Str(group)));
    set->setValue(Str(key), Variant(Str(value)));
    collection->addPropertySet(set.get());
    return collection;
}

// What a case holds, as one text to compare.
std::string caseText(const Case& held)
{
    std::string text = held.name().toUtf8();
    text += "|" + held.description().toUtf8() + "|";
    const PropertySetCollection* properties = const_cast<Case&>(held).properties();
    if (!properties) return text + "no properties";
    for (size_t i = 0; i < properties->count(); ++i)
    {
        const PropertySet* set = properties->propertySet(i);
        text += set->classType().toUtf8() + ":";
        text += set->value(Str("projection_type")).getString().toUtf8();
    }
    return text;
}

class RefusedChangesTest : public WqfxTest
{
};

TEST_F(RefusedChangesTest, ARefusedCaseSetterLeavesTheCaseAsItWasAndTheCloseWritesThat)
{
    Str withNul(u"front");
    withNul += Str(std::u16string(1, u'\0'));
    const Str loneSurrogate(std::u16string{u'a', char16_t(0xD800)});
    struct Row
    {
        const char* name;
        std::function<void(Case&)> refuse;
        const char* logged;
    };
    const Row rows[] = {
        {"properties of a group the schema does not know",
         [](Case& held) { EXPECT_FALSE(held.setProperties(collectionOf("no_such_group", "a", "b").get())); },
         "setProperties refused the property set collection"},
        {"a value the schema does not allow",
         [](Case& held) {
             EXPECT_FALSE(held.setProperties(collectionOf("camera", "projection_type", "fisheye").get()));
         },
         "setProperties refused the property set collection"},
        {"no collection", [](Case& held) { EXPECT_FALSE(held.setProperties(nullptr)); },
         "setProperties was given no property set collection"},
        {"a name holding a NUL", [&](Case& held) { held.setName(withNul); }, "cannot be stored"},
        {"a description holding a lone surrogate", [&](Case& held) { held.setDescription(loneSurrogate); },
         "cannot be stored"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string name = std::string("refused-") + std::to_string(&row - rows) + ".wqfx";
        std::string held;
        {
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->create(strPath(name), FileSettings()));
            PtrRef<Case> view(new Case(file.get(), Str("front"), 2, 0));
            view->setDescription(Str("as it was"));
            PtrRef<PropertySetCollection> properties = collectionOf("camera", "projection_type", "ortho");
            ASSERT_TRUE(view->setProperties(properties.get())) << log();
            held = caseText(*view.get());

            clearLog();
            row.refuse(*view.get());
            EXPECT_TRUE(logged(row.logged)) << log();
            EXPECT_EQ(caseText(*view.get()), held);
            clearLog();
            ASSERT_TRUE(file->close()) << log();
        }
        EXPECT_EQ(runCommand("unzip -tq " + quote(path(name))).status, 0);
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->open(strPath(name)));
        ASSERT_EQ(file->fileCaseCount(), 1u);
        EXPECT_EQ(caseText(*file->fileCase(0)), held);
        EXPECT_TRUE(file->close());
    }
}

// A geometry of every state stays one when a list for another state is refused, and is written so.
TEST_F(RefusedChangesTest, ARefusedGeometryListLeavesTheGeometryOfEveryState)
{
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(strPath("geometry.wqfx"), FileSettings()));
        PtrRef<Database> database(new Database(file.get(), Str("model"), 0));
        writeNodesAndElements(database.get());
        writeStateInfo(database.get());
        PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
        ASSERT_TRUE(geometry->setElementBlocks(0, {2}, {}));
        clearLog();
        EXPECT_FALSE(geometry->setElementBlocksForState(0, {2, -1}, 4, {}));
        EXPECT_TRUE(logged("Invalid block id (-1) specified for part at index 1. (state id 4).")) << log();
        EXPECT_EQ(geometry->stateCount(), 1u);
        ASSERT_TRUE(database->writeBlock(geometry.get())) << log();
        ASSERT_TRUE(file->close()) << log();
    }
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("geometry.wqfx")));
    PtrRef<tov::wqfx::Block> read = file->database(0)->blockByIndex(tov::wqfx::Block::GEOMETRY, 0);
    auto* geometry = dynamic_cast<GeometryBlock*>(read.get());
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->stateCount(), 1u);
    EXPECT_EQ(geometry->elementBlockIds(0, 0), std::vector<int>{2});
    EXPECT_TRUE(file->close());
}

// Every false of the node and values adders says why, and leaves the block as it was.
TEST_F(RefusedChangesTest, AnAdderWithoutRoomSaysWhatToDo)
{
    struct Row
    {
        const char* name;
        std::function<bool()> refuse;
        std::function<size_t()> count;
        size_t countBefore;
        const char* message;
    };
    PtrRef<NodeBlock> empty(new NodeBlock(3, false));
    PtrRef<NodeBlock> withIds(new NodeBlock(4, true));
    PtrRef<NodeBlock> full(new NodeBlock(5, false));
    ASSERT_TRUE(full->allocateNodes(2));
    ASSERT_TRUE(full->addNode(0, 0, 0));
    ASSERT_TRUE(full->addNode(1, 0, 0));
    PtrRef<NodeBlock> set(new NodeBlock(6, false));
    ASSERT_TRUE(set->setNodes(std::vector<float>{0, 0, 0}));
    PtrRef<ResultValuesBlock> values(new ResultValuesBlock(7, ResultValuesBlock::SCALAR1D, false));
    PtrRef<ResultValuesBlock> fullValues(new ResultValuesBlock(8, ResultValuesBlock::VECTOR3D, false));
    ASSERT_TRUE(fullValues->allocateResultValues(1));
    ASSERT_TRUE(fullValues->addResultValue3d(1, 2, 3));
    const auto valueCount = [](ResultValuesBlock& block) { return [&block] { return block.resultValues().size(); }; };
    const Row rows[] = {
        {"addNode before allocateNodes", [&] { return empty->addNode(1, 2, 3); }, [&] { return empty->nodeCount(); }, 0,
         "addNode has no room for the node: allocate the nodes first with allocateNodes(count). (block id 3)"},
        {"addNode with an id before allocateNodes", [&] { return withIds->addNode(1, 2, 3, 9); },
         [&] { return withIds->nodeCount(); }, 0,
         "addNode has no room for the node: allocate the nodes first with allocateNodes(count). (block id 4)"},
        {"addNode past the room reserved", [&] { return full->addNode(2, 0, 0); }, [&] { return full->nodeCount(); }, 2,
         "addNode has no room for another node: the block holds the 2 nodes it has room for. Reserve the whole count "
         "with allocateNodes(count) before adding (it empties the block), or give every node with setNodes. (block id "
         "5)"},
        {"addNode after setNodes", [&] { return set->addNode(2, 0, 0); }, [&] { return set->nodeCount(); }, 1,
         "addNode has no room for another node: the block holds the 1 nodes it has room for."},
        {"allocateNodes(0)", [&] { return full->allocateNodes(0); }, [&] { return full->nodeCount(); }, 2,
         "allocateNodes(0) reserves no room: give the number of nodes to add, 1 or more. (block id 5)"},
        {"addResultValue1d before allocateResultValues", [&] { return values->addResultValue1d(1.0f); },
         valueCount(*values.get()), 0,
         "addResultValue1d has no room for the value: allocate the values first with allocateResultValues(count). "
         "(block id 7)"},
        {"addResultValue3d past the room reserved", [&] { return fullValues->addResultValue3d(4, 5, 6); },
         valueCount(*fullValues.get()), 3,
         "addResultValue3d has no room for another value: the block holds the 1 values it has room for. Reserve the "
         "whole count with allocateResultValues(count) before adding (it empties the block), or give every value "
         "with setResultValues. (block id 8)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        clearLog();
        EXPECT_FALSE(row.refuse());
        EXPECT_TRUE(logged(row.message)) << log();
        EXPECT_EQ(row.count(), row.countBefore);
    }
}

}  // namespace
