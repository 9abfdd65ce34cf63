// Databases: creating one and writing blocks into it, finishing it at close, and reading its
// blocks back in their public kinds.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "Case.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "GeometryBlock.h"
#include "GeometryInfoBlock.h"
#include "NodeBlock.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "StateInfoBlock.h"
#include "TransformationResultBlock.h"
#include "TransformationResultValuesBlock.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxElementBlock.h"
#include "WQOWQFxNodeBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WqfxTestSupport.h"
#include "tovMat4d.h"

using tov::PtrRef;
using tov::Str;
using namespace tov::wqfx;

namespace {

// Compares whole names, so a caller passes the full archive path with forward slashes, such as
// "Database005/Database.xml"; a bare file name or a folder prefix finds nothing.
bool hasEntry(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The blocks a database needs to be finished: one state and one geometry.
void writeMinimalModel(Database* database, int elementBlockId = 2)
{
    // Close refuses a database that lacks either of these two blocks, as WritingBlocks shows, so
    // tests about other blocks call this last. The geometry names element block 2 by default.
    // CreatingADatabase closes successfully without writing such a block, so the reference does
    // not have to lead anywhere for the database to be finished.
    writeStateInfo(database);
    writeGeometry(database, elementBlockId);
}

// One block of every kind.
void writeFullModel(Database* database)
{
    // Supplies node block 1 and element block 2, which the later blocks refer to by id. Read back,
    // they are three nodes and one triangle over nodes 0, 1 and 2.
    writeNodesAndElements(database);

    PtrRef<GeometryInfoBlock> info(new GeometryInfoBlock(1));
    // Part id 7 is deliberately different from its position: the part is the first of geometry 0,
    // so it is read back with partName(0, 0), not with the 7.
    info->addPartInfo(0, 7, Str("wing"));
    EXPECT_TRUE(database->writeBlock(info.get()));

    PtrRef<ResultValuesBlock> values(new ResultValuesBlock(4, ResultValuesBlock::VECTOR3D, false));
    // ASSERT_ macros return from the function they stand in, which is why this helper returns
    // void. A failure here leaves the model half written and lets the calling test go on, where
    // the finishing blocks are then absent at close.
    ASSERT_TRUE(values->setMapToBlockId(1, Block::NODES));
    // Nine floats make three vectors, one for each of the three nodes in block 1 that the values
    // are mapped to.
    ASSERT_TRUE(values->setResultValues({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(database->writeBlock(values.get()));

    PtrRef<ResultBlock> result(new ResultBlock(3, ResultBlock::VECTOR, ResultBlock::NODE_MAPPING));
    result->setResultId(12);
    // Names the values block by its id, 4, with no state given; the reading test finds it under
    // state index 0.
    ASSERT_TRUE(result->addResultValuesBlock(4));
    EXPECT_TRUE(database->writeBlock(result.get()));

    PtrRef<TransformationResultValuesBlock> matrix(new TransformationResultValuesBlock(6));
    ASSERT_TRUE(matrix->setMapToBlockId(2, Block::ELEMENTS));
    // The sixteen numbers go in row by row, with the translation 10, 20, 30 in the last column.
    // The 20 is the eighth argument, row 1 and column 3, and EveryKindIsReadBackByIndexAndById
    // asks for exactly that cell, so a transposed matrix would be noticed.
    matrix->setMatrix(tov::Mat4d(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1));
    EXPECT_TRUE(database->writeBlock(matrix.get()));

    PtrRef<TransformationResultBlock> transformation(new TransformationResultBlock(5));
    transformation->setResultId(13);
    ASSERT_TRUE(transformation->addTransformationResultValuesBlock(6));
    EXPECT_TRUE(database->writeBlock(transformation.get()));

    // Ids count separately for each kind: the state info and the geometry come back as block 1
    // although the nodes and the geometry info have id 1 as well.
    writeMinimalModel(database);
}

// One row of the table below, which lets a test run the same checks over the nine kinds in a loop.
// A block added to or renumbered in writeFullModel needs the same change in the table.
struct Kind
{
    Block::BlockType type;
    int blockId;
};

// Every public kind and the id its block has in the full model.
const Kind kinds[] = {
    {Block::NODES, 1},
    {Block::ELEMENTS, 2},
    {Block::GEOMETRY, 1},
    {Block::GEOMETRY_INFO, 1},
    {Block::RESULT, 3},
    {Block::RESULT_VALUES, 4},
    {Block::TRANSFORMATION_RESULT, 5},
    {Block::TRANSFORMATION_RESULT_VALUES, 6},
    {Block::STATE_INFO, 1},
};

// Flips one byte of an entry's deflate stream, found after its local header, in place: a file
// held open sees it at its next read of the entry.
void damageEntry(const std::string& archive, const std::string& name)
{
    // The archive is read whole, and the inner scope closes the input stream before the same file
    // is opened again for writing.
    std::string bytes;
    {
        std::ifstream in(archive, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // In a zip archive the local headers come before the central directory, which repeats the
    // names, so the first match is expected in the entry's local header. The signature check below
    // stops the helper if the match was somewhere else.
    const size_t nameAt = bytes.find(name);
    ASSERT_NE(std::string::npos, nameAt) << name;
    // The fixed part of a zip local header is 30 bytes long and the name follows it directly.
    // Without this check the unsigned subtraction on the next line would wrap to a huge offset for
    // a name found earlier than byte 30.
    ASSERT_GE(nameAt, 30u);
    const size_t header = nameAt - 30;
    // The signature string is built with an explicit length of 4, the same number of bytes that is
    // compared at the header's start.
    ASSERT_EQ(0, bytes.compare(header, 4, std::string("PK\x03\x04", 4)));
    // Bytes 28 and 29 hold the length of the extra field, low byte first. The casts to unsigned
    // char matter: where char is signed, a byte of 0x80 or more would otherwise become negative
    // and spoil the sum.
    const size_t extra = static_cast<unsigned char>(bytes[header + 28]) | static_cast<unsigned char>(bytes[header + 29]) << 8;
    // The data begin after the name and the extra field. For "Database001/Nodes/Nodes0001.dat", 31
    // characters long, in a header at offset 0 with no extra field, that is 30 + 31 = 61, and the
    // byte changed is number 69.
    const size_t data = nameAt + name.size() + extra;
    // Keeps the access inside the file, not inside the entry. The caller has to pick an entry
    // whose compressed data run past their eighth byte, or the change lands in whatever follows.
    ASSERT_LT(data + 8, bytes.size());
    // Opening for input and output together keeps the existing content; output alone would
    // truncate the archive to nothing.
    std::fstream out(archive, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(data + 8));
    // An exclusive or with a nonzero value is sure to change the byte, for example 0x41 to 0x1b,
    // and leaves the file's length and the other offsets as they were. The stream's destructor at
    // the end of the function flushes the byte, before the caller reads the entry.
    out.put(static_cast<char>(bytes[data + 8] ^ 0x5a));
    ASSERT_TRUE(out.good());
}

// Adds one helper to the common fixture: most tests start from a finished archive with every kind
// of block, written and closed by objects that are gone before the test opens it.
class DatabaseTest : public WqfxTest
{
protected:
    // Returns the archive's path after closing it. The database has id 5, so its entries lie in
    // the folder Database005, and the first free id afterwards is 6.
    std::string writeFullModelFile(const std::string& name, const FileSettings& settings = FileSettings())
    {
        const std::string archive = path(name);
        PtrRef<File> file(new File);
        // EXPECT_ is used here because the function returns a value, and ASSERT_ macros compile
        // only in functions returning void. After a failure it therefore runs on and still returns
        // the path.
        EXPECT_TRUE(file->create(Str(archive), settings));
        PtrRef<Database> database(new Database(file.get(), Str("Model"), 5));
        writeFullModel(database.get());
        // The close writes out the database while the local reference still holds it. `database`
        // was declared after `file`, so on return it is released first.
        EXPECT_TRUE(file->close()) << log();
        return archive;
    }
};

// Judges the output with unzip and xmllint instead of the library's own reader, so an error that
// the writer and the reader share cannot hide itself.
TEST_F(DatabaseTest, AWrittenModelIsAValidArchive)
{
    const std::string archive = writeFullModelFile("model.wqfx");
    EXPECT_TRUE(log().empty()) << log();
    // The -t option unpacks each entry and compares its checksum without storing anything, so a
    // nonzero status points at a damaged entry or directory.
    const WqfxCommandResult test = runCommand("unzip -t " + quote(archive));
    EXPECT_EQ(0, test.status) << test.output;

    const std::vector<std::string> names = entryNames(archive);
    EXPECT_TRUE(hasEntry(names, "Database005/Database.xml"));
    EXPECT_TRUE(hasEntry(names, "Database005/Database-TOC.xml"));
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [](const std::string& n) { return n.size() > 4 && n.substr(n.size() - 4) == ".dat"; }));
    int xmlEntries = 0;
    for (const std::string& name : names)
    {
        // The length is tested first because size() - 4 is unsigned: for a name of three
        // characters it would wrap, and substr would throw.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
        ++xmlEntries;
        // The status of a shell pipeline is that of its last command, here xmllint, which with
        // --noout prints nothing but its complaints about XML that is not well formed.
        const WqfxCommandResult xml =
            runCommand("unzip -p " + quote(archive) + " " + quote(name) + " | xmllint --noout -");
        EXPECT_EQ(0, xml.status) << name << "\n" << xml.output;
    }
    EXPECT_GE(xmlEntries, 12);  // main document, database, table of contents, nine descriptors

    // Text data arrays in place of binary ones.
    FileSettings text;
    // With this switched off the data entries end in .txt, and the checks below require both that
    // no .dat entry is left and that at least one .txt entry took its place.
    text.binary = false;
    const std::vector<std::string> textNames = entryNames(writeFullModelFile("text.wqfx", text));
    EXPECT_TRUE(std::none_of(textNames.begin(), textNames.end(),
                             [](const std::string& n) { return n.substr(n.size() - 4) == ".dat"; }));
    EXPECT_TRUE(std::any_of(textNames.begin(), textNames.end(),
                            [](const std::string& n) { return n.substr(n.size() - 4) == ".txt"; }));
}

// First checks both ways of looking up each kind with one loop, then casts each block to its own
// class and compares the contents with what writeFullModel put in.
TEST_F(DatabaseTest, EveryKindIsReadBackByIndexAndById)
{
    const std::string archive = writeFullModelFile("model.wqfx");
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->open(Str(archive)));
    ASSERT_EQ(1u, file->databaseCount());
    Database* database = file->database(0);
    ASSERT_NE(nullptr, database);
    EXPECT_EQ(5, database->id());
    EXPECT_EQ("Model", database->name().toUtf8());

    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.type);
        // The full model holds one block of each kind, so index 0 and the id in the table must
        // lead to the same block.
        EXPECT_EQ(1u, database->blockCount(kind.type));
        PtrRef<Block> byIndex = database->blockByIndex(kind.type, 0);
        ASSERT_NE(nullptr, byIndex.get());
        EXPECT_EQ(kind.type, byIndex->blockType());
        EXPECT_EQ(kind.blockId, byIndex->blockId());
        PtrRef<Block> byId = database->blockById(kind.type, kind.blockId);
        ASSERT_NE(nullptr, byId.get());
        EXPECT_EQ(kind.type, byId->blockType());
        // A new public object each time, over the one lower block.
        EXPECT_NE(byIndex.get(), byId.get());
        // Comparing the pointers shows that the two wrappers share one lower block. That sharing
        // is what the later tests on handed out arrays and released wrappers depend on.
        EXPECT_EQ(byIndex->wqfxBlock(), byId->wqfxBlock());
    }

    // From here on `block` is reused for each kind. Assigning it releases the previous wrapper, so
    // a typed pointer such as `nodes` must not be used after the next lookup.
    PtrRef<Block> block = database->blockByIndex(Block::NODES, 0);
    NodeBlock* nodes = dynamic_cast<NodeBlock*>(block.get());
    ASSERT_NE(nullptr, nodes);
    ASSERT_EQ(3u, nodes->nodeCount());
    EXPECT_EQ(1.0f, nodes->nodes()[1].x());

    block = database->blockById(Block::ELEMENTS, 2);
    ElementBlock* elements = dynamic_cast<ElementBlock*>(block.get());
    ASSERT_NE(nullptr, elements);
    ASSERT_EQ(1u, elements->elementGroupCount());
    EXPECT_EQ(ElementBlock::TRIANGLES, elements->elementGroupType(0));
    std::vector<int> connectivity;
    // The ids are not wanted here, and a null pointer in their place says so; the call still
    // succeeds and fills the connectivity.
    ASSERT_TRUE(elements->elementGroup(0, &connectivity, nullptr));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), connectivity);
    EXPECT_EQ(1, elements->nodeBlockId());

    block = database->blockById(Block::STATE_INFO, 1);
    StateInfoBlock* states = dynamic_cast<StateInfoBlock*>(block.get());
    ASSERT_NE(nullptr, states);
    ASSERT_EQ(1u, states->stateCount());
    EXPECT_EQ("State 1", states->stateName(0).toUtf8());

    block = database->blockById(Block::GEOMETRY, 1);
    GeometryBlock* geometry = dynamic_cast<GeometryBlock*>(block.get());
    ASSERT_NE(nullptr, geometry);
    // The arguments are the geometry's index within a state and then the state's index, both
    // counted from 0.
    EXPECT_EQ((std::vector<int>{2}), geometry->elementBlockIds(0, 0));

    block = database->blockById(Block::GEOMETRY_INFO, 1);
    GeometryInfoBlock* info = dynamic_cast<GeometryInfoBlock*>(block.get());
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("wing", info->partName(0, 0).toUtf8());

    block = database->blockById(Block::RESULT, 3);
    ResultBlock* result = dynamic_cast<ResultBlock*>(block.get());
    ASSERT_NE(nullptr, result);
    // writeFullModel gives this result an id but no name, so the text read back is one composed
    // from the result's type and its id, 12.
    EXPECT_EQ("Vector result 12", result->name().toUtf8());
    EXPECT_EQ((std::vector<int>{4}), result->resultValuesBlocks(0));

    block = database->blockById(Block::RESULT_VALUES, 4);
    ResultValuesBlock* values = dynamic_cast<ResultValuesBlock*>(block.get());
    ASSERT_NE(nullptr, values);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}), values->resultValues());
    EXPECT_EQ(1, values->mapToBlockId());

    block = database->blockById(Block::TRANSFORMATION_RESULT, 5);
    TransformationResultBlock* transformation = dynamic_cast<TransformationResultBlock*>(block.get());
    ASSERT_NE(nullptr, transformation);
    EXPECT_EQ((std::vector<int>{6}), transformation->transformationResultValuesBlocks(0));

    block = database->blockById(Block::TRANSFORMATION_RESULT_VALUES, 6);
    TransformationResultValuesBlock* matrix = dynamic_cast<TransformationResultValuesBlock*>(block.get());
    ASSERT_NE(nullptr, matrix);
    EXPECT_EQ(20.0, matrix->matrix().rowCol(1, 3));
    EXPECT_TRUE(log().empty()) << log();

    // Releases the last wrapper, so the close finds no block still held by the test.
    block = nullptr;
    EXPECT_TRUE(file->close());
    // After the close the file still counts its database but returns null for it. A database that
    // the client made and holds stays in its slot instead, as AppendingToAFile checks.
    EXPECT_EQ(1u, file->databaseCount());
    EXPECT_EQ(nullptr, file->database(0));
}

// A lookup without a hit returns an empty reference and logs a message; it does not throw. Callers
// therefore have to test the result before using it.
TEST_F(DatabaseTest, LookupsThatFindNothing)
{
    const std::string archive = writeFullModelFile("model.wqfx");
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->open(Str(archive)));
    Database* database = file->database(0);
    ASSERT_NE(nullptr, database);

    EXPECT_EQ(nullptr, database->blockById(Block::NODES, 42).get());
    // The message prints the type as its number in the enumeration, 0 for nodes and 5 for the
    // result values below.
    EXPECT_TRUE(logged("Error reading block from file. Block of type 0 with id 42 does not exist")) << log();
    // One block of this kind exists, at index 0, so index 1 is the first one past the end.
    EXPECT_EQ(nullptr, database->blockByIndex(Block::RESULT_VALUES, 1).get());
    EXPECT_TRUE(logged("Error reading block from file. Block of type 5 with index 1 does not exist")) << log();

    // Types outside the enumeration never index the block lists.
    const int outside[] = {9, -1, 22, 999999};
    for (int value : outside)
    {
        const Block::BlockType type = static_cast<Block::BlockType>(value);
        const std::string message = "Invalid type id " + std::to_string(value) + " given (Block::BlockType).";
        // The three calls log the same text, so the log is emptied before each one. Otherwise the
        // message of the first call would satisfy the checks on the other two.
        clearLog();
        EXPECT_EQ(0u, database->blockCount(type));
        EXPECT_TRUE(logged(message)) << log();
        clearLog();
        EXPECT_EQ(nullptr, database->blockByIndex(type, 0).get());
        EXPECT_TRUE(logged(message)) << log();
        clearLog();
        EXPECT_EQ(nullptr, database->blockById(type, 1).get());
        EXPECT_TRUE(logged(message)) << log();
    }
    EXPECT_TRUE(file->close());
}

// A single wrapper stands over the lower block here, so releasing it takes the data away. The next
// lookup has to load them from the file again and must not hand out an emptied block.
TEST_F(DatabaseTest, ALowerBlockIsReadAgainOnceItsWrapperIsGone)
{
    const std::string archive = writeFullModelFile("model.wqfx");
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->open(Str(archive)));
    Database* database = file->database(0);
    ASSERT_NE(nullptr, database);

    PtrRef<Block> first = database->blockByIndex(Block::NODES, 0);
    ASSERT_NE(nullptr, first.get());
    first = nullptr;  // drops the lower block's data
    PtrRef<Block> again = database->blockByIndex(Block::NODES, 0);
    ASSERT_NE(nullptr, again.get());
    EXPECT_EQ(3u, dynamic_cast<NodeBlock*>(again.get())->nodeCount());
    again = nullptr;
    EXPECT_TRUE(file->close());
}

// Arrays of 8 MiB or more are handed to the caller rather than copied beside the block's
// own; whatever is asked for again, through the same wrapper or another one over the same lower
// block, is read again from the file, and a change through a setter works on the whole data.
TEST_F(DatabaseTest, LargeArraysHandedOutAreReadAgainWhenAskedForAgain)
{
    const int count = 1 << 21;  // 8 MiB of ints or floats, 24 MiB of vectors
    std::vector<float> coordinates(3 * static_cast<size_t>(count));
    // The connectivity describes 262144 hexahedrons with eight node indices each, 2097152 ints or
    // 8 MiB, while their ids take only 1 MiB. The group thus holds one array at the limit and one
    // well below it.
    std::vector<int> connectivity(8 * static_cast<size_t>(count / 8)), elementIds(static_cast<size_t>(count / 8));
    std::vector<float> scalars(static_cast<size_t>(count));
    // Quarters and halves of these small whole numbers are exact in a float, so the arrays can be
    // compared for equality after the round trip without any tolerance.
    for (size_t i = 0; i < coordinates.size(); i++) coordinates[i] = 0.25f * static_cast<float>(i % 1000);
    // The remainder keeps each index below the node count. Because 7 has no common factor with
    // 2097152, each node is named exactly once, so a shifted or repeated piece of the array shows
    // up in the comparison.
    for (size_t i = 0; i < connectivity.size(); i++) connectivity[i] = static_cast<int>((i * 7) % count);
    for (size_t i = 0; i < elementIds.size(); i++) elementIds[i] = static_cast<int>(1000 + i);
    for (size_t i = 0; i < scalars.size(); i++) scalars[i] = static_cast<float>(i) * 0.5f;

    const std::string archive = path("large.wqfx");
    {
        // The writing objects live in their own scope, so nothing of them is left to answer for
        // the file when it is opened below.
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->create(Str(archive), FileSettings()));
        PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
        PtrRef<NodeBlock> nodes(new NodeBlock(1, false));
        ASSERT_TRUE(nodes->setNodes(coordinates));
        ASSERT_TRUE(database->writeBlock(nodes.get()));
        // The first flag announces element ids, which addElements below then receives as its third
        // argument; one id goes with each group of eight indices.
        PtrRef<ElementBlock> elements(new ElementBlock(2, true, false));
        elements->setNodeBlockId(1);
        ASSERT_TRUE(elements->addElements(ElementBlock::HEXAHEDRONS, connectivity, elementIds));
        ASSERT_TRUE(database->writeBlock(elements.get()));
        PtrRef<ResultValuesBlock> scalar(new ResultValuesBlock(3, ResultValuesBlock::SCALAR1D, false));
        ASSERT_TRUE(scalar->setMapToBlockId(1, Block::NODES));
        ASSERT_TRUE(scalar->setResultValues(scalars));
        ASSERT_TRUE(database->writeBlock(scalar.get()));
        PtrRef<ResultValuesBlock> vector(new ResultValuesBlock(4, ResultValuesBlock::VECTOR3D, false));
        ASSERT_TRUE(vector->setMapToBlockId(1, Block::NODES));
        ASSERT_TRUE(vector->setResultValues(coordinates));
        ASSERT_TRUE(database->writeBlock(vector.get()));
        writeMinimalModel(database.get());
        ASSERT_TRUE(file->close()) << log();
    }

    PtrRef<File> file(new File);
    ASSERT_TRUE(file->open(Str(archive)));
    Database* database = file->database(0);
    ASSERT_NE(nullptr, database);
    // Turns the vectors back into the flat x, y, z order that setNodes took, so the result can be
    // compared directly with the array that was written.
    auto flat = [](const std::vector<tov::Vec3f>& nodes) {
        std::vector<float> xyz;
        for (const tov::Vec3f& node : nodes) xyz.insert(xyz.end(), {node.x(), node.y(), node.z()});
        return xyz;
    };
    {
        // Both wrappers are obtained before any array is asked for. The first one then empties the
        // lower block, and the second one must still give the complete nodes.
        PtrRef<Block> block = database->blockById(Block::NODES, 1);
        PtrRef<Block> other = database->blockById(Block::NODES, 1);
        NodeBlock* nodes = dynamic_cast<NodeBlock*>(block.get());
        ASSERT_NE(nullptr, nodes);
        EXPECT_EQ(coordinates, flat(nodes->nodes()));
        // Handed over: the lower block no longer holds them, yet knows how many there were.
        EXPECT_EQ(0, static_cast<WQFxNodeBlock*>(nodes->wqfxBlock())->GetNodes()->GetNumItems());
        // The count is asked for while the lower array is empty, so it has to come from a
        // remembered size and not from the array's current length.
        EXPECT_EQ(static_cast<size_t>(count), nodes->nodeCount());
        EXPECT_EQ(coordinates, flat(nodes->nodes()));
        EXPECT_EQ(coordinates, flat(dynamic_cast<NodeBlock*>(other.get())->nodes()));
    }
    {
        PtrRef<Block> block = database->blockById(Block::ELEMENTS, 2);
        ElementBlock* elements = dynamic_cast<ElementBlock*>(block.get());
        ASSERT_NE(nullptr, elements);
        std::vector<int> nodes, ids;
        // Asks for the nodes alone first and for nodes and ids together afterwards, so the second
        // call has to return both although one of them was already handed out.
        ASSERT_TRUE(elements->elementGroup(0, &nodes, nullptr));
        EXPECT_EQ(connectivity, nodes);
        // Both counts are node indices and not elements: 2097152 for this group, and the same for
        // the block, which has no other group.
        EXPECT_EQ(connectivity.size(), elements->elementGroupElementNodeCount(0));
        EXPECT_EQ(connectivity.size(), elements->elementNodeCount());
        ASSERT_TRUE(elements->elementGroup(0, &nodes, &ids));
        EXPECT_EQ(connectivity, nodes);
        EXPECT_EQ(elementIds, ids);
        // One more hexahedron continues the group that was handed out.
        ASSERT_TRUE(elements->addElements(ElementBlock::HEXAHEDRONS, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, {7}));
        // The added element is not in the file, so simply reading the group again would lose it.
        // Both passes must find 2097160 indices with the new id at the end, the second one after
        // the first was given the arrays.
        for (int pass = 0; pass < 2; pass++)
        {
            ASSERT_TRUE(elements->elementGroup(0, &nodes, &ids));
            ASSERT_EQ(connectivity.size() + 8, nodes.size());
            EXPECT_TRUE(std::equal(connectivity.begin(), connectivity.end(), nodes.begin()));
            EXPECT_EQ(7, ids.back());
        }
    }
    // Block 3 holds 8 MiB of scalars, just at the limit, and block 4 holds 24 MiB of vectors. Each
    // is asked twice: the first answer may take the lower array away, and the second has to bring
    // it back.
    for (int blockId : {3, 4})
    {
        SCOPED_TRACE(blockId);
        PtrRef<Block> block = database->blockById(Block::RESULT_VALUES, blockId);
        ResultValuesBlock* values = dynamic_cast<ResultValuesBlock*>(block.get());
        ASSERT_NE(nullptr, values);
        const std::vector<float>& expected = blockId == 3 ? scalars : coordinates;
        EXPECT_EQ(expected, values->resultValues());
        EXPECT_EQ(expected, values->resultValues());
    }
    EXPECT_TRUE(log().empty()) << log();
    EXPECT_TRUE(file->close());

    // Blocks the client still holds when the file goes keep their data: what they handed out is
    // read back before the archive closes, whether the file is closed or only dropped.
    for (bool closeFirst : {true, false})
    {
        SCOPED_TRACE(closeFirst);
        PtrRef<File> again(new File);
        ASSERT_TRUE(again->open(Str(archive)));
        // These references keep the two blocks alive beyond the file, so the plain pointers taken
        // from them below remain usable after the file object is gone.
        PtrRef<Block> nodeBlock = again->database(0)->blockById(Block::NODES, 1);
        PtrRef<Block> valueBlock = again->database(0)->blockById(Block::RESULT_VALUES, 3);
        NodeBlock* nodes = dynamic_cast<NodeBlock*>(nodeBlock.get());
        ResultValuesBlock* values = dynamic_cast<ResultValuesBlock*>(valueBlock.get());
        ASSERT_TRUE(nodes && values);
        // Has both arrays handed out while the file is open. Without these two calls the lower
        // blocks would still hold their data, and nothing would have to be read back when the file
        // goes.
        EXPECT_EQ(coordinates, flat(nodes->nodes()));
        EXPECT_EQ(scalars, values->resultValues());
        if (closeFirst)
        {
            EXPECT_TRUE(again->close());
        }
        // In the second round this drops a file that is still open, which closes it with an error
        // message. In the first round the file was closed before, and dropping it logs nothing.
        again = nullptr;
        EXPECT_EQ(coordinates, flat(nodes->nodes()));
        EXPECT_EQ(scalars, values->resultValues());
        EXPECT_EQ(static_cast<size_t>(count), nodes->nodeCount());
    }
    // The dropped file says so, and nothing else is reported.
    const std::string messages = log();
    // Position 0 means that the log begins with this message, so the round that closed its file
    // added nothing before it.
    EXPECT_EQ(0u, messages.find("ERROR: File was not closed. It is closed now.")) << messages;
    // The first and the last occurrence of the marker are at the same place, so there is exactly
    // one error in the log.
    EXPECT_EQ(messages.find("ERROR:"), messages.rfind("ERROR:")) << messages;
}

// Arrays of any size leave the lower block for the first getter that asks, moved rather than
// copied; once the block was read again for an array asked for once more, its small arrays stay
// for every later ask, until the client drops the block.
TEST_F(DatabaseTest, SmallArraysLeaveOnTheFirstAskAndStayOnceReadAgain)
{
    const std::vector<float> coordinates{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Four nodes with four ids and two triangles with six indices: the differing lengths let the
    // checks on the lower arrays below tell one array from another.
    const std::vector<int> nodeIds{10, 20, 30, 40}, connectivity{0, 1, 2, 1, 2, 3};
    const std::vector<float> scalars{1.5f, 2.5f, 3.5f, 4.5f};
    const std::string archive = path("small.wqfx");
    {
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->create(Str(archive), FileSettings()));
        PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
        PtrRef<NodeBlock> nodes(new NodeBlock(1, true));
        ASSERT_TRUE(nodes->setNodes(coordinates, nodeIds));
        ASSERT_TRUE(database->writeBlock(nodes.get()));
        PtrRef<ElementBlock> elements(new ElementBlock(2, false, false));
        elements->setNodeBlockId(1);
        ASSERT_TRUE(elements->addElements(ElementBlock::TRIANGLES, connectivity));
        ASSERT_TRUE(database->writeBlock(elements.get()));
        PtrRef<ResultValuesBlock> values(new ResultValuesBlock(3, ResultValuesBlock::SCALAR1D, true));
        ASSERT_TRUE(values->setMapToBlockId(1, Block::NODES));
        ASSERT_TRUE(values->setResultValues(scalars, nodeIds));
        ASSERT_TRUE(database->writeBlock(values.get()));
        writeMinimalModel(database.get());
        ASSERT_TRUE(file->close()) << log();
    }

    PtrRef<File> file(new File);
    ASSERT_TRUE(file->open(Str(archive)));
    Database* database = file->database(0);
    ASSERT_NE(nullptr, database);
    // At the end of the first round the wrappers go and the lower blocks drop their data. The
    // second round therefore starts afresh: its first ask empties the arrays again, although the
    // end of the first round had them loaded.
    for (int lookup = 0; lookup < 2; lookup++)
    {
        PtrRef<Block> nodeBlock = database->blockById(Block::NODES, 1);
        PtrRef<Block> elementBlock = database->blockById(Block::ELEMENTS, 2);
        PtrRef<Block> valueBlock = database->blockById(Block::RESULT_VALUES, 3);
        NodeBlock* nodes = dynamic_cast<NodeBlock*>(nodeBlock.get());
        ElementBlock* elements = dynamic_cast<ElementBlock*>(elementBlock.get());
        ResultValuesBlock* values = dynamic_cast<ResultValuesBlock*>(valueBlock.get());
        ASSERT_TRUE(nodes && elements && values);
        // These pointers look directly into the lower blocks to see what they hold. They own
        // nothing and stay valid only as long as the wrappers above them.
        auto* lowerNodes = static_cast<WQFxNodeBlock*>(nodes->wqfxBlock());
        auto* lowerElements = static_cast<WQFxElementBlock*>(elements->wqfxBlock());
        auto* lowerValues = static_cast<WQFxResultValuesBlock*>(values->wqfxBlock());
        for (int ask = 0; ask < 3; ask++)
        {
            SCOPED_TRACE(testing::Message() << "lookup " << lookup << ", ask " << ask);
            // Each getter takes away its own array, so nodes, node ids, connectivity, values and
            // item ids are all asked for before the lower counts are checked.
            const std::vector<tov::Vec3f> xyz = nodes->nodes();
            ASSERT_EQ(4u, xyz.size());
            EXPECT_EQ(1.0f, xyz[3].z());
            EXPECT_EQ(nodeIds, nodes->nodeIds());
            std::vector<int> elementNodes;
            ASSERT_TRUE(elements->elementGroup(0, &elementNodes, nullptr));
            EXPECT_EQ(connectivity, elementNodes);
            EXPECT_EQ(scalars, values->resultValues());
            EXPECT_EQ(nodeIds, values->mapToItemIds());
            // Left on the first ask, held after the read that the second one made.
            const int held = ask == 0 ? 0 : 4;
            EXPECT_EQ(held, lowerNodes->GetNodes()->GetNumItems());
            EXPECT_EQ(held, lowerNodes->GetNodeIDs()->GetNumItems());
            // The connectivity has its own length, six indices for two triangles, where the other
            // arrays hold four items each.
            EXPECT_EQ(held == 0 ? 0 : 6, lowerElements->GetElementGroup(0)->aiElementNodes.GetNumItems());
            EXPECT_EQ(held, lowerValues->GetFloatValues()->GetNumItems());
            EXPECT_EQ(held, lowerValues->GetIDs()->GetNumItems());
            // The number of nodes must read 4 on each ask, including the first one, where the
            // lower array is already empty.
            EXPECT_EQ(4u, nodes->nodeCount());
        }
    }
    EXPECT_TRUE(log().empty()) << log();
    EXPECT_TRUE(file->close());
}

// A damaged data entry fails the lookup, with the lookup's message, whatever its size.
TEST_F(DatabaseTest, ADamagedDataEntryFailsTheLookup)
{
    // Covers both ways of reading: 4 nodes take 48 bytes, and 1048576 nodes take 12 MiB, above the
    // 8 MiB from which large arrays are treated differently.
    for (int count : {4, 1 << 20})
    {
        SCOPED_TRACE(count);
        std::vector<float> coordinates(3 * static_cast<size_t>(count));
        for (size_t i = 0; i < coordinates.size(); i++) coordinates[i] = 0.5f * static_cast<float>(i % 977);
        // Both rounds use the same path; the second one creates its archive over the damaged file
        // of the first.
        const std::string archive = path("damaged.wqfx");
        {
            PtrRef<File> file(new File);
            ASSERT_TRUE(file->create(Str(archive), FileSettings()));
            PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
            PtrRef<NodeBlock> nodes(new NodeBlock(1, false));
            ASSERT_TRUE(nodes->setNodes(coordinates));
            ASSERT_TRUE(database->writeBlock(nodes.get()));
            writeMinimalModel(database.get());
            ASSERT_TRUE(file->close()) << log();
        }
        // An ASSERT_ inside damageEntry leaves only that helper, and this macro passes the stop on
        // to the test. The name is built from the database id padded to three digits and the block
        // id padded to four.
        ASSERT_NO_FATAL_FAILURE(damageEntry(archive, "Database001/Nodes/Nodes0001.dat"));

        PtrRef<File> file(new File);
        // Opening succeeds because the damage sits in an array's data, which are first read when
        // the block is looked up.
        ASSERT_TRUE(file->open(Str(archive))) << log();
        EXPECT_EQ(nullptr, file->database(0)->blockById(Block::NODES, 1).get());
        EXPECT_TRUE(logged("Error reading block of type 0 with id 1 from file")) << log();
        // The answer is not checked, since the archive error met by the lookup has already closed
        // the archive.
        file->close();
    }
}

namespace {

// A model of every kind whose arrays a read block hands out: nodes with ids, elements with ids,
// scalar and vector result values with item ids. The coordinates, the connectivity and the
// values take at least as many bytes as `count` ints; the ids, as many as they go with.
struct HandedOutModel
{
    // `count` must be even, because the connectivity is cut into beams of two nodes: a count of 12
    // gives 12 indices and 6 element ids.
    explicit HandedOutModel(size_t count)
    {
        // Rounding up by one more node makes the triplet arrays longer than `count`. A count of 12
        // gives 5 nodes with 15 coordinates, and 2097152 gives 699051 nodes with 2097153 floats,
        // just over 8 MiB.
        const size_t tripletCount = count / 3 + 1;
        for (size_t i = 0; i < 3 * tripletCount; i++) coordinates.push_back(0.25f * static_cast<float>(i % 1013));
        // The ids run 10, 13, 16 and so on, so they never equal a node's position, and an index
        // returned in place of an id is noticed.
        for (size_t i = 0; i < tripletCount; i++) nodeIds.push_back(static_cast<int>(10 + 3 * i));
        // The remainder keeps the indices within the nodes that exist; with 5 nodes the first ones
        // are 0, 2, 4, 1 and 3.
        for (size_t i = 0; i < count; i++) connectivity.push_back(static_cast<int>((i * 7) % tripletCount));
        for (size_t i = 0; i < count / 2; i++) elementIds.push_back(static_cast<int>(500 + i));
        for (size_t i = 0; i < count; i++) scalars.push_back(0.5f * static_cast<float>(i % 977));
        // There is one id for each scalar. At a count of 12 these are twelve scalars against five
        // nodes, so write() stores them with item ids instead of counting on one value for each
        // node.
        for (size_t i = 0; i < count; i++) scalarIds.push_back(static_cast<int>(7 + 2 * i));
        // The values run from -300 to 300, so negative numbers make the round trip as well.
        for (size_t i = 0; i < 3 * tripletCount; i++) vectors.push_back(static_cast<float>(i % 601) - 300.0f);
        // The vectors number exactly one for each node, so they can take the nodes' ids as their
        // item ids.
        vectorIds = nodeIds;
    }

    // Nodes 1, beams 2 on them, scalars 3 and vectors 4 mapped to the nodes.
    void write(Database* database) const
    {
        // The blocks are written with ASSERT_ checks, which leave only this method. Callers wrap
        // it in ASSERT_NO_FATAL_FAILURE, so they do not go on with an incomplete database.
        PtrRef<NodeBlock> nodes(new NodeBlock(1, true));
        ASSERT_TRUE(nodes->setNodes(coordinates, nodeIds));
        ASSERT_TRUE(database->writeBlock(nodes.get()));
        PtrRef<ElementBlock> elements(new ElementBlock(2, true, false));
        elements->setNodeBlockId(1);
        ASSERT_TRUE(elements->addElements(ElementBlock::BEAMS, connectivity, elementIds));
        ASSERT_TRUE(database->writeBlock(elements.get()));
        PtrRef<ResultValuesBlock> scalar(new ResultValuesBlock(3, ResultValuesBlock::SCALAR1D, true));
        ASSERT_TRUE(scalar->setMapToBlockId(1, Block::NODES));
        ASSERT_TRUE(scalar->setResultValues(scalars, scalarIds));
        ASSERT_TRUE(database->writeBlock(scalar.get()));
        PtrRef<ResultValuesBlock> vector(new ResultValuesBlock(4, ResultValuesBlock::VECTOR3D, true));
        ASSERT_TRUE(vector->setMapToBlockId(1, Block::NODES));
        ASSERT_TRUE(vector->setResultValues(vectors, vectorIds));
        ASSERT_TRUE(database->writeBlock(vector.get()));
        // Adds the state and the geometry without which close would fail. The geometry's default,
        // element block 2, is the block of beams written above.
        writeMinimalModel(database);
    }

    // What the database holds is this model; `added` beams follow the written ones.
    void expectIn(Database* database, const std::vector<int>& addedNodes = {}, const std::vector<int>& addedIds = {}) const
    {
        // Looks up its own wrappers and releases them on return, so it can be called for one
        // database after another without keeping their arrays in memory.
        PtrRef<Block> nodeBlock = database->blockById(Block::NODES, 1);
        NodeBlock* nodes = dynamic_cast<NodeBlock*>(nodeBlock.get());
        ASSERT_NE(nullptr, nodes);
        std::vector<float> xyz;
        for (const tov::Vec3f& node : nodes->nodes()) xyz.insert(xyz.end(), {node.x(), node.y(), node.z()});
        // The comparison stands inside EXPECT_TRUE with the size as its message, so a mismatch
        // reports a length instead of values from arrays of two million items.
        EXPECT_TRUE(xyz == coordinates) << "nodes: " << xyz.size() << " floats";
        EXPECT_TRUE(nodes->nodeIds() == nodeIds) << "node ids";

        PtrRef<Block> elementBlock = database->blockById(Block::ELEMENTS, 2);
        ElementBlock* elements = dynamic_cast<ElementBlock*>(elementBlock.get());
        ASSERT_NE(nullptr, elements);
        EXPECT_EQ(1, elements->nodeBlockId());
        ASSERT_EQ(1u, elements->elementGroupCount());
        std::vector<int> groupNodes, groupIds;
        ASSERT_TRUE(elements->elementGroup(0, &groupNodes, &groupIds));
        // Starts from copies of the model's arrays and appends what the caller added. With a count
        // of 12 and one added beam the group must hold 14 indices and 7 ids; with the default
        // empty arguments it must equal the model.
        std::vector<int> expectedNodes = connectivity, expectedIds = elementIds;
        expectedNodes.insert(expectedNodes.end(), addedNodes.begin(), addedNodes.end());
        expectedIds.insert(expectedIds.end(), addedIds.begin(), addedIds.end());
        EXPECT_TRUE(groupNodes == expectedNodes) << "element nodes: " << groupNodes.size();
        EXPECT_TRUE(groupIds == expectedIds) << "element ids: " << groupIds.size();

        for (int blockId : {3, 4})
        {
            SCOPED_TRACE(blockId);
            PtrRef<Block> valueBlock = database->blockById(Block::RESULT_VALUES, blockId);
            ResultValuesBlock* values = dynamic_cast<ResultValuesBlock*>(valueBlock.get());
            ASSERT_NE(nullptr, values);
            EXPECT_EQ(1, values->mapToBlockId());
            EXPECT_TRUE(values->resultValues() == (blockId == 3 ? scalars : vectors)) << "values";
            EXPECT_TRUE(values->mapToItemIds() == (blockId == 3 ? scalarIds : vectorIds)) << "item ids";
        }
    }

    // The arrays are kept in the layout the setters take: x, y, z one after another for
    // coordinates and vectors, and two node positions for each beam in the connectivity.
    std::vector<float> coordinates;
    std::vector<int> nodeIds, connectivity, elementIds;
    std::vector<float> scalars, vectors;
    std::vector<int> scalarIds, vectorIds;
};

}  // namespace

// A block read from a file gives back, before it is written again or changed, what its getters
// handed out: written into another file, or into a new database of its own file in an append
// session, with or without a setter, every array reads back as the file held it, below and just
// above the size from which arrays are handed out piece by piece.
TEST_F(DatabaseTest, AReadBlockWrittenAgainKeepsEveryArray)
{
    enum Setter
    {
        NONE,
        TARGET_IDS,  // setNodeBlockId, setMapToBlockId
        ADD_ELEMENT  // addElements continues the group handed out
    };
    // The first size makes arrays of about 48 bytes, the second one arrays of 8 MiB and slightly
    // more.
    for (size_t count : {size_t(12), size_t(1) << 21})
    {
        // The model and the original archive are made once for each size. The runs below only read
        // the original or work on a copy of it, so they do not influence one another.
        const HandedOutModel model(count);
        const std::string original = path("original.wqfx");
        {
            PtrRef<File> file(new File);
            ASSERT_TRUE(file->create(Str(original), FileSettings()));
            PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
            ASSERT_NO_FATAL_FAILURE(model.write(database.get()));
            ASSERT_TRUE(file->close()) << log();
        }
        for (bool append : {false, true})
        {
            for (Setter setter : {NONE, TARGET_IDS, ADD_ELEMENT})
            {
                // Above the hand-out size, each setter once and a plain write in both sessions.
                if (count > 12 && setter != NONE && (setter == TARGET_IDS) == append) continue;
                SCOPED_TRACE(testing::Message() << count << " items, " << (append ? "append" : "other file")
                                                << ", setter " << setter);
                const std::string target = path(append ? "append.wqfx" : "copy.wqfx");
                // The two target names are used again in later runs, and copy_file throws if its
                // destination exists. Removing a file that is not there is no error for this call.
                std::filesystem::remove(target);
                PtrRef<File> source(new File);
                // In an append run this object is never given an archive; the new database then
                // belongs to `source`, and only `source` is closed.
                PtrRef<File> copy(new File);
                if (append)
                {
                    std::filesystem::copy_file(original, target);
                    ASSERT_TRUE(source->openForAppend(Str(target)));
                }
                else
                {
                    ASSERT_TRUE(source->open(Str(original)));
                    ASSERT_TRUE(copy->create(Str(target), FileSettings()));
                }
                // The copy gets id 2 because the original database has id 1, and in an append run
                // both stand in one file. The original keeps index 0 there, so `from` still means
                // the database that was read.
                PtrRef<Database> into(new Database(append ? source.get() : copy.get(), Str("Copy"), 2));
                Database* from = source->database(0);
                ASSERT_NE(nullptr, from);

                PtrRef<Block> nodeBlock = from->blockById(Block::NODES, 1);
                PtrRef<Block> elementBlock = from->blockById(Block::ELEMENTS, 2);
                PtrRef<Block> scalarBlock = from->blockById(Block::RESULT_VALUES, 3);
                PtrRef<Block> vectorBlock = from->blockById(Block::RESULT_VALUES, 4);
                NodeBlock* nodes = dynamic_cast<NodeBlock*>(nodeBlock.get());
                ElementBlock* elements = dynamic_cast<ElementBlock*>(elementBlock.get());
                ResultValuesBlock* scalar = dynamic_cast<ResultValuesBlock*>(scalarBlock.get());
                ResultValuesBlock* vector = dynamic_cast<ResultValuesBlock*>(vectorBlock.get());
                ASSERT_TRUE(nodes && elements && scalar && vector);
                // Asks for each array before anything is written, so the lower blocks are emptied.
                // The writes below succeed with full data only if the arrays are brought back
                // first.
                EXPECT_EQ(model.nodeIds.size(), nodes->nodes().size());
                EXPECT_EQ(model.nodeIds.size(), nodes->nodeIds().size());
                std::vector<int> groupNodes, groupIds;
                ASSERT_TRUE(elements->elementGroup(0, &groupNodes, &groupIds));
                EXPECT_EQ(count, groupNodes.size());
                for (ResultValuesBlock* values : {scalar, vector})
                {
                    EXPECT_FALSE(values->resultValues().empty());
                    EXPECT_FALSE(values->mapToItemIds().empty());
                }

                std::vector<int> addedNodes, addedIds;
                if (setter == TARGET_IDS)
                {
                    // Sets the ids that the blocks already have. The content stays equal to the
                    // model, but the blocks have been through a setter after their arrays were
                    // handed out.
                    elements->setNodeBlockId(1);
                    EXPECT_TRUE(scalar->setMapToBlockId(1, Block::NODES));
                    EXPECT_TRUE(vector->setMapToBlockId(1, Block::NODES));
                }
                if (setter == ADD_ELEMENT)
                {
                    // One more beam, between nodes 0 and 1 and with its own id. It has to follow
                    // the written beams, so they must be back in the group before the new one is
                    // appended.
                    addedNodes = {0, 1};
                    addedIds = {999999};
                    EXPECT_TRUE(elements->addElements(ElementBlock::BEAMS, addedNodes, addedIds));
                }
                for (Block* block : {nodeBlock.get(), elementBlock.get(), scalarBlock.get(), vectorBlock.get()})
                    EXPECT_TRUE(into->writeBlock(block)) << log();
                ASSERT_NO_FATAL_FAILURE(writeMinimalModel(into.get()));
                // Releases the four wrappers before the close, so the close has no held block for
                // which it would need to read arrays back.
                nodeBlock = elementBlock = scalarBlock = vectorBlock = nullptr;
                // In an append run this close commits the new database. Otherwise it ends the
                // source before the copy is finished, so the copy has to be complete without its
                // source.
                EXPECT_TRUE(source->close()) << log();
                if (!append)
                {
                    EXPECT_TRUE(copy->close()) << log();
                }

                PtrRef<File> reopened(new File);
                ASSERT_TRUE(reopened->open(Str(target)));
                // An append run ends with the original and the new database, at indices 0 and 1; a
                // separate target contains only the new one, at index 0.
                ASSERT_EQ(append ? 2u : 1u, reopened->databaseCount());
                Database* written = reopened->database(append ? 1 : 0);
                ASSERT_NE(nullptr, written);
                EXPECT_EQ(2, written->id());
                ASSERT_NO_FATAL_FAILURE(model.expectIn(written, addedNodes, addedIds));
                if (append)
                {
                    // The database that was read must be unchanged by the append. It is compared
                    // without the added beam, which belongs to the copy alone.
                    ASSERT_NO_FATAL_FAILURE(model.expectIn(reopened->database(0)));
                }
                EXPECT_TRUE(reopened->close());
                EXPECT_TRUE(log().empty()) << log();
                clearLog();
            }
        }
    }
}

// An archive error closes the whole archive; blocks the client holds read back what they
// handed out first, as they do when the file is closed, and keep giving their data.
TEST_F(DatabaseTest, AHeldBlockKeepsItsDataAfterADamagedEntryClosedTheArchive)
{
    // The smaller count gives 2 nodes and 2 beams, the larger one arrays of 8 MiB and more, so
    // held blocks of both sizes go through the archive's failure.
    for (size_t count : {size_t(4), size_t(1) << 21})
    {
        SCOPED_TRACE(count);
        const HandedOutModel model(count);
        const std::string archive = path("damaged.wqfx");
        {
            PtrRef<File> file(new File);
            ASSERT_TRUE(file->create(Str(archive), FileSettings()));
            PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
            ASSERT_NO_FATAL_FAILURE(model.write(database.get()));
            // A separate block 7 is the one to be damaged, while blocks 1 and 3, which the test
            // holds, keep their entries whole.
            PtrRef<NodeBlock> other(new NodeBlock(7, false));
            // Not so regular that its deflate stream ends before the damaged byte.
            ASSERT_TRUE(other->setNodes(HandedOutModel(12).coordinates));
            ASSERT_TRUE(database->writeBlock(other.get()));
            ASSERT_TRUE(file->close()) << log();
        }
        ASSERT_NO_FATAL_FAILURE(damageEntry(archive, "Database001/Nodes/Nodes0007.dat"));

        PtrRef<File> file(new File);
        ASSERT_TRUE(file->open(Str(archive))) << log();
        PtrRef<Block> nodeBlock = file->database(0)->blockById(Block::NODES, 1);
        PtrRef<Block> valueBlock = file->database(0)->blockById(Block::RESULT_VALUES, 3);
        NodeBlock* nodes = dynamic_cast<NodeBlock*>(nodeBlock.get());
        ResultValuesBlock* values = dynamic_cast<ResultValuesBlock*>(valueBlock.get());
        ASSERT_TRUE(nodes && values);
        // Nodes, node ids and values are handed out before the failure. The item ids of the values
        // are not asked for until afterwards, so one array is still in its lower block when the
        // archive closes.
        EXPECT_EQ(model.nodeIds.size(), nodes->nodes().size());
        EXPECT_TRUE(nodes->nodeIds() == model.nodeIds);
        EXPECT_TRUE(values->resultValues() == model.scalars);

        // This lookup meets the damaged entry, and the error closes the archive under the blocks
        // that are still held.
        EXPECT_EQ(nullptr, file->database(0)->blockById(Block::NODES, 7).get());
        EXPECT_TRUE(logged("Error reading block of type 0 with id 7 from file")) << log();
        clearLog();
        // Two asks are needed: with the archive closed, an array given away by the first one could
        // not be fetched again for the second.
        for (int ask = 0; ask < 2; ask++)
        {
            EXPECT_EQ(model.nodeIds.size(), nodes->nodeCount());
            std::vector<float> xyz;
            for (const tov::Vec3f& node : nodes->nodes()) xyz.insert(xyz.end(), {node.x(), node.y(), node.z()});
            EXPECT_TRUE(xyz == model.coordinates) << xyz.size() << " floats";
            EXPECT_TRUE(nodes->nodeIds() == model.nodeIds);
            EXPECT_TRUE(values->resultValues() == model.scalars);
            EXPECT_TRUE(values->mapToItemIds() == model.scalarIds);
        }
        // The log was emptied after the failed lookup, so this shows that none of the getters
        // above complained about the closed archive.
        EXPECT_TRUE(log().empty()) << log();
        // Still whole: it is written again elsewhere as it was read.
        const std::string copy = path("copy.wqfx");
        {
            PtrRef<File> target(new File);
            ASSERT_TRUE(target->create(Str(copy), FileSettings()));
            PtrRef<Database> database(new Database(target.get(), Str("Copy"), 1));
            // The block's source archive is already closed here, so what is written can come only
            // from the data the block itself kept.
            EXPECT_TRUE(database->writeBlock(nodes)) << log();
            ASSERT_NO_FATAL_FAILURE(writeMinimalModel(database.get()));
            EXPECT_TRUE(target->close()) << log();
        }
        nodeBlock = valueBlock = nullptr;
        // The result is not checked, for the archive was closed by the error before; whatever the
        // call logs is cleared next.
        file->close();
        clearLog();
        PtrRef<File> reopened(new File);
        ASSERT_TRUE(reopened->open(Str(copy)));
        PtrRef<Block> again = reopened->database(0)->blockById(Block::NODES, 1);
        ASSERT_NE(nullptr, again.get());
        EXPECT_TRUE(dynamic_cast<NodeBlock*>(again.get())->nodeIds() == model.nodeIds);
        again = nullptr;
        EXPECT_TRUE(reopened->close());
    }
}

// Where what a block handed out cannot be read back, because its entry was damaged after it was
// read, writing the block again fails with a message and writes nothing of it, and its getters
// say why they give nothing.
TEST_F(DatabaseTest, ABlockWhoseDataCannotBeReadBackIsNotWrittenAgain)
{
    const HandedOutModel model(size_t(1) << 21);  // large enough to be read from the file anew
    const std::string archive = path("model.wqfx");
    {
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->create(Str(archive), FileSettings()));
        PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
        ASSERT_NO_FATAL_FAILURE(model.write(database.get()));
        ASSERT_TRUE(file->close()) << log();
    }
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->open(Str(archive)));
    PtrRef<Block> block = file->database(0)->blockById(Block::NODES, 1);
    NodeBlock* nodes = dynamic_cast<NodeBlock*>(block.get());
    ASSERT_NE(nullptr, nodes);
    // Hands the coordinates out, so the lower block no longer holds them and depends on the entry,
    // which is damaged only after this first successful read.
    EXPECT_EQ(model.coordinates.size(), 3 * nodes->nodes().size());
    ASSERT_NO_FATAL_FAILURE(damageEntry(archive, "Database001/Nodes/Nodes0001.dat"));

    const std::string copy = path("copy.wqfx");
    PtrRef<File> target(new File);
    ASSERT_TRUE(target->create(Str(copy), FileSettings()));
    PtrRef<Database> database(new Database(target.get(), Str("Copy"), 1));
    clearLog();
    // Writing needs the coordinates back, and they cannot be read any more. The call must report
    // failure rather than store a block without its nodes.
    EXPECT_FALSE(database->writeBlock(nodes));
    EXPECT_TRUE(logged("could not be read back")) << log();
    clearLog();
    // An empty array alone could also mean a block without nodes, so the message checked next is
    // what tells a caller the difference.
    EXPECT_TRUE(nodes->nodes().empty());
    EXPECT_TRUE(logged("cannot be read again")) << log();
    // The refused block does not spoil the target database: with a state and a geometry it can
    // still be finished and closed.
    ASSERT_NO_FATAL_FAILURE(writeMinimalModel(database.get()));
    EXPECT_TRUE(target->close()) << log();
    block = nullptr;
    file->close();

    const std::vector<std::string> names = entryNames(copy);
    // Searches for the word anywhere in a name, so neither a descriptor nor a data entry nor a
    // folder of the refused block may be left.
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& n) { return n.find("Nodes") != std::string::npos; }));
    clearLog();
}

TEST_F(DatabaseTest, CreatingADatabase)
{
    const std::string archive = path("create.wqfx");
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(Str(archive), FileSettings()));

    // Constructing a database with a file registers it there at once. The three digit padding is a
    // minimum: id 5 becomes Database005, while 1234 is used as it is.
    PtrRef<Database> five(new Database(file.get(), Str("five"), 5));
    PtrRef<Database> large(new Database(file.get(), Str("large"), 1234));
    // The folders are written at once.
    EXPECT_TRUE(file->wqfxAccess()->FileExists(WQString(u"Database005\\Database.xml")));
    EXPECT_TRUE(file->wqfxAccess()->FileExists(WQString(u"Database1234\\Database.xml")));
    EXPECT_EQ(2u, file->databaseCount());
    EXPECT_EQ(five.get(), file->database(0));
    // The proposed id is one more than the largest in use, 1234, and not the lowest free number.
    EXPECT_EQ(1235, file->unusedDatabaseId());

    // An id the main document lists already is refused by the container; the database is not
    // registered, so it does not stand in the way of the close.
    clearLog();
    // The constructor cannot return a failure. A refused database is recognised by its id of -1,
    // by the log, and by the file's count, which does not grow.
    PtrRef<Database> again(new Database(file.get(), Str("again"), 5));
    EXPECT_TRUE(logged("Database with ID=5 already exists")) << log();
    EXPECT_TRUE(logged("Error creating database.")) << log();
    EXPECT_EQ(2u, file->databaseCount());
    EXPECT_EQ(-1, again->id());

    writeMinimalModel(five.get());
    writeMinimalModel(large.get());
    // A created database lists no blocks however many it wrote.
    for (const Kind& kind : kinds) EXPECT_EQ(0u, five->blockCount(kind.type));
    EXPECT_EQ(nullptr, five->blockById(Block::STATE_INFO, 1).get());
    // The three ways of asking a created database differ: the count is 0 and the lookup by id
    // returns nothing, but the lookup by index fails an assertion. Code that goes by index has to
    // check the count first.
    EXPECT_RVK_ASSERT(five->blockByIndex(Block::STATE_INFO, 0), "m_pBlockDB");

    // Every block it is given is refused, naming the first message of its refusal.
    PtrRef<NodeBlock> refused(new NodeBlock(9, false));
    clearLog();
    EXPECT_FALSE(again->writeBlock(refused.get()));
    EXPECT_TRUE(logged("Cannot write block 9: the database was refused when it was made. Error creating database."))
        << log();
    EXPECT_TRUE(file->close()) << log();

    const std::vector<std::string> names = entryNames(archive);
    EXPECT_TRUE(hasEntry(names, "Database005/Database-TOC.xml"));
    EXPECT_TRUE(hasEntry(names, "Database1234/Database-TOC.xml"));
    // Cut off from the closed file, the databases write nothing more.
    PtrRef<NodeBlock> late(new NodeBlock(8, false));
    // The caller's reference keeps the database object alive after the close, but a write now only
    // logs the block's and the database's ids and returns false.
    EXPECT_FALSE(five->writeBlock(late.get()));
    EXPECT_TRUE(logged("Error writing block to database. (block id 8, database id 5).")) << log();

    // A file opened for reading has a container, which refuses the new database.
    ASSERT_TRUE(file->open(Str(archive)));
    clearLog();
    PtrRef<Database> readOnly(new Database(file.get(), Str("late"), 9));
    EXPECT_TRUE(logged("The file is read only.")) << log();
    EXPECT_TRUE(logged("Error creating database.")) << log();
    EXPECT_EQ(2u, file->databaseCount());
    EXPECT_EQ(-1, readOnly->id());
    // Its checks refuse it before it reaches the container.
    clearLog();
    PtrRef<Database> unnamed(new Database(file.get(), Str(""), 10));
    EXPECT_EQ(-1, unnamed->id());
    // The write repeats the reason for the refusal. That text carries the id that was asked for,
    // 10, although id() now answers -1.
    EXPECT_FALSE(unnamed->writeBlock(late.get()));
    EXPECT_TRUE(logged("Cannot write block 8: the database was refused when it was made. Given database name was "
                       "empty. (Database id 10)."))
        << log();
    EXPECT_TRUE(file->close());
}

// Follows one file through bad arguments, blocks that are refused, and two closes that fail and
// leave it open, until the content is complete and the third close succeeds.
TEST_F(DatabaseTest, WritingBlocks)
{
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(strPath("write.wqfx"), FileSettings()));
    PtrRef<Database> database(new Database(file.get(), Str("model"), 5));

    // A null block is a programming error and fails an assertion, unlike an invalid block, which
    // is refused with a message and a false return.
    EXPECT_RVK_ASSERT(database->writeBlock(nullptr), "block");
    // The failure names the source from the top of the tree, wherever it was built.
    const std::string failure = thrownText([&] { database->writeBlock(nullptr); });
    // The line breaks on both sides make the search match a whole line, so the path must start at
    // TovWQFx and carry no leading build folder.
    EXPECT_NE(std::string::npos, failure.find("\nFile: TovWQFx/Database.cpp\n")) << failure;

    // A block that fails its weak check is not written.
    PtrRef<StateInfoBlock> noStates(new StateInfoBlock);
    clearLog();
    EXPECT_FALSE(database->writeBlock(noStates.get()));
    EXPECT_TRUE(logged("Cannot write block, weak validity check failed. (block id 1).")) << log();
    PtrRef<NodeBlock> negative(new NodeBlock(-3, false));
    EXPECT_FALSE(database->writeBlock(negative.get()));
    EXPECT_TRUE(logged("Cannot write block, weak validity check failed. (block id -3).")) << log();
    // The check comes before anything is stored, so the refused state info has left no descriptor
    // in the container.
    EXPECT_FALSE(file->wqfxAccess()->FileExists(WQString(u"Database005\\StateInfo\\StateInfo0001.xml")));

    // A geometry block alone does not finish the database.
    PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
    ASSERT_TRUE(geometry->setElementBlocks(0, {2}, {}));
    ASSERT_TRUE(database->writeBlock(geometry.get()));
    clearLog();
    EXPECT_FALSE(file->close());
    const std::string text = log();
    // Both messages are wanted in this order: first the database gives the cause, then the file
    // says which database it could not write.
    const size_t own = text.find("No state info block had been written to database (database id 5).");
    const size_t fileMessage = text.find("Could not write database (id 5) to file.");
    EXPECT_NE(std::string::npos, own) << text;
    EXPECT_NE(std::string::npos, fileMessage) << text;
    EXPECT_LT(own, fileMessage);
    // The container is still open after this failure, so the client can add what is lacking and
    // close again.
    EXPECT_NE(nullptr, file->wqfxAccess());

    // Nor a state info block alone.
    PtrRef<Database> other(new Database(file.get(), Str("other"), 6));
    // One block object is written to two databases, so writing does not tie it to the first.
    // Database 5 is now complete, and only database 6 still lacks a geometry.
    PtrRef<StateInfoBlock> states(new StateInfoBlock);
    ASSERT_TRUE(states->addStateInfo(1, Str(), 0.0f, StateInfoBlock::TIME));
    ASSERT_TRUE(database->writeBlock(states.get()));
    ASSERT_TRUE(other->writeBlock(states.get()));
    clearLog();
    EXPECT_FALSE(file->close());
    EXPECT_TRUE(logged("No geometry block had been written to database (database id 6).")) << log();

    // The client completes the database and closes again.
    ASSERT_TRUE(other->writeBlock(geometry.get()));
    EXPECT_TRUE(file->close()) << log();
}

// A block whose elements, nodes or values a setter refused is not written as if complete, also
// when the caller skipped the setter's answer; a setter that replaces them all makes it whole.
TEST_F(DatabaseTest, ABlockWhoseDataWereRefusedIsNotWritten)
{
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(strPath("refused.wqfx"), FileSettings()));
    PtrRef<Database> database(new Database(file.get(), Str("model"), 0));
    const std::vector<int> hexahedron{0, 1, 2, 3, 4, 5, 6, 7};
    // One index fewer than a hexahedron needs, to be refused by the setter.
    const std::vector<int> sevenNodes(hexahedron.begin(), hexahedron.end() - 1);
    // Within this test the local name hides the library class `Case` from Case.h. Each row builds
    // a block whose setter refuses something and names the kind of data that the message must
    // mention.
    struct Case
    {
        const char* name;
        std::function<PtrRef<Block>()> refuse;
        const char* what;
    };
    const Case cases[] = {
        {"connectivity one index short",
         [&] {
             PtrRef<ElementBlock> b(new ElementBlock(2, false, false));
             b->setNodeBlockId(1);
             // Setting all elements at once with seven indices for an eight node type is refused,
             // and nothing but the setter's answer tells the caller so.
             EXPECT_FALSE(b->setElements({ElementBlock::HEXAHEDRONS}, sevenNodes));
             // The returned reference is made from the same object before `b` goes out of scope,
             // so the block is never without an owner on its way to the caller.
             return PtrRef<Block>(b.get());
         },
         "elements"},
        {"a refused add after one taken",
         [&] {
             PtrRef<ElementBlock> b(new ElementBlock(3, false, false));
             b->setNodeBlockId(1);
             EXPECT_TRUE(b->addElements(ElementBlock::HEXAHEDRONS, hexahedron));
             EXPECT_FALSE(b->addElements(ElementBlock::UNKNOWN, hexahedron));
             // The element accepted earlier stays in the block, which therefore looks usable with
             // its one element; the refusal is nevertheless remembered.
             EXPECT_EQ(1u, b->elementCount());
             return PtrRef<Block>(b.get());
         },
         "elements"},
        {"an add that failed its assertion",
         [&] {
             PtrRef<ElementBlock> b(new ElementBlock(4, true, false));
             b->setNodeBlockId(1);
             // This block was made to carry ids, and the call gives none, which fails an
             // assertion. A nonempty text from the helper proves that something was thrown.
             EXPECT_FALSE(thrownText([&] { b->addElement(ElementBlock::HEXAHEDRONS, hexahedron); }).empty());
             return PtrRef<Block>(b.get());
         },
         "elements"},
        {"nodes with too few ids",
         [&] {
             PtrRef<NodeBlock> b(new NodeBlock(5, true));
             // Nine floats are three nodes, and two ids cannot cover them.
             EXPECT_FALSE(b->setNodes(std::vector<float>(9, 0.0f), {1, 2}));
             return PtrRef<Block>(b.get());
         },
         "nodes"},
        {"a node beyond the room reserved",
         [&] {
             PtrRef<NodeBlock> b(new NodeBlock(6, false));
             // Room is reserved for one node. The second addNode is refused instead of enlarging
             // the array, so the caller has to reserve the full number beforehand.
             EXPECT_TRUE(b->allocateNodes(1));
             EXPECT_TRUE(b->addNode(0, 0, 0));
             EXPECT_FALSE(b->addNode(1, 0, 0));
             return PtrRef<Block>(b.get());
         },
         "nodes"},
        {"a value beyond the room reserved",
         [&] {
             PtrRef<ResultValuesBlock> b(new ResultValuesBlock(7, ResultValuesBlock::SCALAR1D, false));
             EXPECT_TRUE(b->setMapToBlockId(1, Block::NODES));
             // The same rule holds for values: one place is reserved, the first value fills it and
             // the second is refused.
             EXPECT_TRUE(b->allocateResultValues(1));
             EXPECT_TRUE(b->addResultValue1d(1.0f));
             EXPECT_FALSE(b->addResultValue1d(2.0f));
             return PtrRef<Block>(b.get());
         },
         "result values"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PtrRef<Block> block = c.refuse();
        ASSERT_TRUE(block.get());
        // The block passes the ordinary validity check, so the refusal below can only come from
        // the memory of the refused setter.
        ASSERT_TRUE(block->checkValidity()) << log();
        clearLog();
        EXPECT_FALSE(database->writeBlock(block.get()));
        EXPECT_TRUE(logged("Cannot write block: its " + std::string(c.what) +
                           " were refused, so it does not hold what it was given. (block id " +
                           std::to_string(block->blockId()) + ", database id 0)."))
            << log();
        EXPECT_EQ(0u, database->blockCount(block->blockType()));
    }

    // Nodes and values set anew in full are whole again; elements are only ever added to.
    PtrRef<NodeBlock> nodes(new NodeBlock(8, false));
    // Without a reservation there is no room even for the first node, so this call marks the block
    // as refused. The setNodes call that follows replaces all nodes, here with 24 floats for 8
    // nodes, and lifts the mark.
    EXPECT_FALSE(nodes->addNode(0, 0, 0));
    ASSERT_TRUE(nodes->setNodes(std::vector<float>(24, 1.0f)));
    EXPECT_TRUE(database->writeBlock(nodes.get())) << log();
    PtrRef<ResultValuesBlock> values(new ResultValuesBlock(9, ResultValuesBlock::SCALAR1D, false));
    ASSERT_TRUE(values->setMapToBlockId(8, Block::NODES));
    EXPECT_FALSE(values->addResultValue1d(1.0f));
    // Eight values, one for each node of block 8, replace the refused one and make the block
    // acceptable again.
    ASSERT_TRUE(values->setResultValues(std::vector<float>(8, 2.0f)));
    EXPECT_TRUE(database->writeBlock(values.get())) << log();
}

TEST_F(DatabaseTest, AppendingToAFile)
{
    FileSettings settings;
    // The signature gives a digest that can be compared before and after the append, to see that
    // it is computed anew for the changed content.
    settings.createDigitalSignature = true;
    const std::string archive = writeFullModelFile("append.wqfx", settings);
    const std::string firstDigest = storedSignature(archive);
    ASSERT_FALSE(firstDigest.empty());

    PtrRef<File> file(new File);
    ASSERT_TRUE(file->openForAppend(Str(archive)));
    ASSERT_EQ(1u, file->databaseCount());
    Database* existing = file->database(0);
    ASSERT_NE(nullptr, existing);
    // The database read from the file has id 5 and counts as used, so 6 is proposed next.
    EXPECT_EQ(6, file->unusedDatabaseId());

    // A block added to the database read from the file, and a new database beside it.
    PtrRef<NodeBlock> more(new NodeBlock(7, false));
    ASSERT_TRUE(more->setNodes(std::vector<float>{5, 5, 5}));
    // A database read from a file opened for append accepts new blocks, which join the ones it
    // already lists.
    ASSERT_TRUE(existing->writeBlock(more.get()));
    PtrRef<Database> added(new Database(file.get(), Str("Added"), 6));
    writeMinimalModel(added.get());
    ASSERT_TRUE(file->close()) << log();
    // The close removes the database that was read from the file, while the one the client made
    // remains in its slot. Pointers taken from database(0) before must not be taken for open
    // databases afterwards.
    EXPECT_EQ(nullptr, file->database(0));
    EXPECT_EQ(added.get(), file->database(1));

    EXPECT_EQ(0, runCommand("unzip -t " + quote(archive)).status);
    const std::string secondDigest = storedSignature(archive);
    EXPECT_FALSE(secondDigest.empty());
    EXPECT_NE(firstDigest, secondDigest);

    ASSERT_TRUE(file->open(Str(archive)));
    ASSERT_EQ(2u, file->databaseCount());
    // Node block 1 from the original model and node block 7 from the append.
    EXPECT_EQ(2u, file->database(0)->blockCount(Block::NODES));
    PtrRef<Block> block = file->database(0)->blockById(Block::NODES, 7);
    ASSERT_NE(nullptr, block.get());
    EXPECT_EQ(1u, dynamic_cast<NodeBlock*>(block.get())->nodeCount());
    EXPECT_EQ("Added", file->database(1)->name().toUtf8());
    EXPECT_EQ(1u, file->database(1)->blockCount(Block::GEOMETRY));
    block = nullptr;
    EXPECT_TRUE(file->close());
}

// However often a block is written again, over however many appends, its database's table of
// contents holds one record of it, and the file reads what was written last.
TEST_F(DatabaseTest, EveryAppendKeepsOneRecordABlock)
{
    // The archive starts with nine records, one for each kind, and is then appended to three times
    // in its own place.
    const std::string archive = writeFullModelFile("records.wqfx");
    for (int append = 1; append <= 3; ++append)
    {
        SCOPED_TRACE(append);
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->openForAppend(Str(archive)));
        Database* database = file->database(0);
        ASSERT_NE(nullptr, database);
        // One more state each time: the state info is written again whole, twice.
        for (int twice = 0; twice < 2; ++twice)
        {
            PtrRef<StateInfoBlock> states(new StateInfoBlock);
            // Each round writes the complete list again with one more state: states 1 and 2 in the
            // first round, states 1 to 4 in the third.
            for (int s = 1; s <= append + 1; ++s) ASSERT_TRUE(states->addStateInfo(s, Str(), 0.5f * s, StateInfoBlock::TIME));
            ASSERT_TRUE(database->writeBlock(states.get()));
        }
        // Replaces node block 1, and its x coordinate is the round's number, so the check below
        // can tell the latest version from an older one.
        PtrRef<NodeBlock> nodes(new NodeBlock(1, false));
        ASSERT_TRUE(nodes->setNodes(std::vector<float>{float(append), 0, 0}));
        ASSERT_TRUE(database->writeBlock(nodes.get()));
        // A block with a new id in each round, 101 to 103, so the table of contents must grow by
        // exactly one record.
        PtrRef<NodeBlock> added(new NodeBlock(100 + append, false));
        ASSERT_TRUE(added->setNodes(std::vector<float>{0, 0, float(append)}));
        ASSERT_TRUE(database->writeBlock(added.get()));
        ASSERT_TRUE(file->close()) << log();

        const std::string toc = entryText(archive, "Database005/Database-TOC.xml");
        std::map<std::pair<std::string, std::string>, int> records;
        // Captures the element's name and its id. The pair is the key, because an id alone is not
        // unique: several kinds have a block 1.
        const std::regex record("<(\\w+) ID=\"(\\d+)\" File=\"[^\"]*\"");
        for (std::sregex_iterator it(toc.begin(), toc.end(), record), end; it != end; ++it)
            ++records[{(*it)[1].str(), (*it)[2].str()}];
        for (const auto& counted : records) EXPECT_EQ(1, counted.second) << counted.first.first << " " << counted.first.second;

        ASSERT_TRUE(file->open(Str(archive)));
        size_t blocks = 0;
        for (const Kind& kind : kinds) blocks += file->database(0)->blockCount(kind.type);
        // After the first round both sides are 10, the nine original blocks and block 101.
        // Equality shows that the reader lists each recorded block and nothing that has no record.
        EXPECT_EQ(records.size(), blocks);
        EXPECT_EQ(1u + append, file->database(0)->blockCount(Block::NODES));
        PtrRef<Block> block = file->database(0)->blockById(Block::STATE_INFO, 1);
        ASSERT_NE(nullptr, block.get());
        EXPECT_EQ(static_cast<size_t>(append + 1), dynamic_cast<StateInfoBlock*>(block.get())->stateCount());
        block = file->database(0)->blockById(Block::NODES, 1);
        ASSERT_NE(nullptr, block.get());
        const std::vector<tov::Vec3f> read = dynamic_cast<NodeBlock*>(block.get())->nodes();
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(float(append), read[0].x());
        block = nullptr;
        EXPECT_TRUE(file->close());
    }
}

// What a caller holds of a file it read stays an object until the file goes: after close each
// call on a lent database or case answers nothing and says the file is closed, and reads no freed
// memory (the sanitizer build would report it).
TEST_F(DatabaseTest, LentDatabasesAndCasesAnswerNothingAfterClose)
{
    // A file with a case is needed here, and the full model helper writes none. The case has id 3
    // and shows database 5.
    const std::string archive = path("lent.wqfx");
    {
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->create(Str(archive), FileSettings()));
        PtrRef<Database> database(new Database(file.get(), Str("Model"), 5));
        writeFullModel(database.get());
        PtrRef<Case> front(new Case(file.get(), Str("front"), 3, 5));
        ASSERT_TRUE(file->close()) << log();
    }
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->open(Str(archive)));
    // Plain pointers to objects that belong to the file. They are used after the close on purpose,
    // which is allowed until the file starts its next session or goes.
    Database* database = file->database(0);
    Case* front = file->fileCase(0);
    ASSERT_NE(nullptr, database);
    ASSERT_NE(nullptr, front);
    ASSERT_TRUE(file->close());

    PtrRef<NodeBlock> block(new NodeBlock(9, false));
    // Each row gives a call, a test that its answer is the empty one for its type, and the words
    // that its message must contain.
    const struct
    {
        const char* call;
        std::function<bool()> answersNothing;
        const char* logged;
    } calls[] = {
        {"blockById", [&] { return database->blockById(Block::NODES, 1).get() == nullptr; }, "Database blockById"},
        {"blockByIndex", [&] { return database->blockByIndex(Block::NODES, 0).get() == nullptr; }, "Database blockByIndex"},
        {"blockCount", [&] { return database->blockCount(Block::NODES) == 0; }, "Database blockCount"},
        {"database id", [&] { return database->id() == -1; }, "Database id"},
        {"database name", [&] { return database->name().isEmpty(); }, "Database name"},
        {"writeBlock", [&] { return !database->writeBlock(block.get()); }, "Database writeBlock"},
        {"case name", [&] { return front->name().isEmpty(); }, "Case name"},
        {"case id", [&] { return front->id() == -1; }, "Case id"},
        {"case database id", [&] { return front->databaseId() == -1; }, "Case databaseId"},
        {"case description", [&] { return front->description().isEmpty(); }, "Case description"},
        {"case properties", [&] { return front->properties() == nullptr; }, "Case properties"},
        {"case image count", [&] { return front->imageCount() == 0; }, "The case answers nothing"},
        {"case snapshot", [&] { return front->snapshot() == nullptr; }, "The case answers nothing"},
        {"case setName", [&] { front->setName(Str("late")); return front->name().isEmpty(); }, "Case setName"},
    };
    for (const auto& c : calls)
    {
        // Each call has to produce its own message, so the log is emptied first.
        clearLog();
        EXPECT_TRUE(c.answersNothing()) << c.call;
        EXPECT_TRUE(logged("The file is closed.")) << c.call << ": " << log();
        EXPECT_TRUE(logged(c.logged)) << c.call << ": " << log();
    }
    // Reopened, the file reads its objects afresh; a cut-off one the caller holds a reference on
    // stays cut off.
    PtrRef<Database> kept(database);
    ASSERT_TRUE(file->open(Str(archive)));
    EXPECT_NE(database, file->database(0));
    EXPECT_EQ(1u, file->database(0)->blockCount(Block::NODES));
    EXPECT_EQ(-1, database->id());
    EXPECT_TRUE(file->close());
}

namespace {
// Records which objects ended and why. It is global because the observer is registered as a plain
// function, which has nowhere else to store its notes; the addresses are only compared, never
// followed.
std::vector<std::pair<const void*, std::string>> g_ends;
// A null cause is stored as an empty text, since a std::string must not be built from a null
// pointer.
void recordEnd(const void* object, const char* cause) { g_ends.emplace_back(object, cause ? cause : ""); }
}  // namespace

// The next session of a file frees what earlier sessions kept and no caller holds a reference on,
// telling why; what a caller holds outlives it, cut off.
TEST_F(DatabaseTest, TheNextSessionFreesWhatNoCallerHolds)
{
    g_ends.clear();
    tov::RefCountedObject::setEndObserver(recordEnd);
    // A shared_ptr runs its deleter even when it holds null, so the observer is removed on each
    // way out, including a failed ASSERT_. It is declared before the file and so destroyed after
    // it, and the file's own end is still observed.
    const std::shared_ptr<void> unobserve(nullptr, [](void*) { tov::RefCountedObject::setEndObserver(nullptr); });
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(strPath("first.wqfx"), FileSettings()));
    // Kept only to recognise the object's address in the records; after the second session begins
    // it must not be dereferenced.
    Database* released = nullptr;
    {
        PtrRef<Database> mine(new Database(file.get(), Str("Model"), 5));
        writeFullModel(mine.get());
        // When this scope ends, the test's own reference goes and the file is left as the
        // database's holder.
        released = file->database(0);
    }
    PtrRef<Database> held(new Database(file.get(), Str("Other"), 6));
    writeFullModel(held.get());
    ASSERT_TRUE(file->close()) << log();
    const auto endsOf = [](const void* object) {
        std::vector<std::string> causes;
        for (const auto& end : g_ends)
            if (end.first == object) causes.push_back(end.second);
        return causes;
    };
    // The close alone frees nothing, so the object is still there until the file is used again.
    EXPECT_TRUE(endsOf(released).empty());
    ASSERT_TRUE(file->create(strPath("second.wqfx"), FileSettings()));
    // Exactly one record with this cause is expected, so the object must have ended once and
    // because of the new session.
    EXPECT_EQ(endsOf(released), std::vector<std::string>{"its file began another session"});
    EXPECT_TRUE(endsOf(held.get()).empty());
    // A database made by the client still answers its id after being cut off, unlike one read from
    // a file, which answers -1 as the test before this one shows.
    EXPECT_EQ(6, held->id());
    PtrRef<NodeBlock> late(new NodeBlock(8, false));
    EXPECT_FALSE(held->writeBlock(late.get()));
    EXPECT_TRUE(file->close());
}

TEST_F(DatabaseTest, BlocksAndDatabasesOutliveTheFile)
{
    const std::string archive = writeFullModelFile("model.wqfx");
    PtrRef<Database> database;
    PtrRef<Block> nodes;
    {
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->open(Str(archive)));
        // Takes a reference on a database that the file lends out, so the object survives the
        // file's next session and the end of the file object itself.
        database = file->database(0);
        nodes = database->blockByIndex(Block::NODES, 0);
        ASSERT_NE(nullptr, nodes.get());
        ASSERT_TRUE(file->close());
        // Cut off: nothing reaches the closed container, nor the next one of the file object.
        EXPECT_EQ(nullptr, database->blockByIndex(Block::ELEMENTS, 0).get());
        EXPECT_TRUE(logged("The file is closed. Database blockByIndex answers nothing: it was cut off from its file."))
            << log();
        // The same File object now has another container open. The old database must not find its
        // way into it, neither for reading nor for writing.
        ASSERT_TRUE(file->create(strPath("next.wqfx"), FileSettings()));
        clearLog();
        EXPECT_EQ(nullptr, database->blockById(Block::ELEMENTS, 2).get());
        EXPECT_TRUE(logged("The file is closed. Database blockById answers nothing: it was cut off from its file."))
            << log();
        PtrRef<NodeBlock> late(new NodeBlock(8, false));
        EXPECT_FALSE(database->writeBlock(late.get()));
        EXPECT_TRUE(file->close());
    }
    // The file object has been destroyed by now, and the database still answers with nothing
    // rather than reaching for it.
    EXPECT_EQ(0u, database->blockCount(Block::NODES));
    EXPECT_EQ(nullptr, database->blockById(Block::NODES, 1).get());
    // The block keeps its data when its database goes before it.
    database = nullptr;
    // Nothing but the block's own reference is left, and the three nodes must come from what it
    // holds itself.
    EXPECT_EQ(3u, dynamic_cast<NodeBlock*>(nodes.get())->nodeCount());
    nodes = nullptr;
}

// Holds two wrappers over one lower block beyond the end of their file. Neither was asked for its
// arrays before, so the data are those loaded by the lookup.
TEST_F(DatabaseTest, ASharedLowerBlockNeverReadsFromAClosedFile)
{
    const std::string archive = writeFullModelFile("model.wqfx");
    PtrRef<Block> first;
    PtrRef<Block> second;
    {
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->open(Str(archive)));
        first = file->database(0)->blockById(Block::ELEMENTS, 2);
        second = file->database(0)->blockById(Block::ELEMENTS, 2);
        ASSERT_NE(nullptr, first.get());
        ASSERT_NE(nullptr, second.get());
        ASSERT_TRUE(file->close());
    }
    // Releasing one wrapper leaves the lower block the two share to the other one, which keeps
    // reporting what was read, with its database and container gone.
    first = nullptr;
    // The remaining wrapper must still give the complete triangle, although releasing the other
    // one would normally make the lower block drop its data.
    auto* elements = dynamic_cast<ElementBlock*>(second.get());
    EXPECT_EQ(1u, elements->elementCount());
    std::vector<int> connectivity;
    ASSERT_TRUE(elements->elementGroup(0, &connectivity, nullptr));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), connectivity);
    // An attempt to read from the closed file would have been logged, so an empty log shows that
    // the data were already there.
    EXPECT_TRUE(log().empty()) << log();
    second = nullptr;
}

namespace {

// A kind whose lower block drops its data when a public block over it goes: what the getters
// of such a block report, as one text, and a change through one of its setters (none for the
// nodes, whose setters replace or drop them all).
struct SharedKind
{
    Block::BlockType type;
    int blockId;
    // Putting a block's state into one text lets the test compare different kinds, before and
    // after a round trip, with a single equality check. A property left out of the text is not
    // covered by the test.
    std::string (*describe)(Block* block);
    // May be null, so each use has to test it first, as the test below does.
    void (*change)(Block* block);
};

// Writes a space after each item, the last one included; an empty list gives an empty text.
template <typename T>
std::string join(const std::vector<T>& items)
{
    std::ostringstream text;
    for (const T& item : items) text << item << ' ';
    return text.str();
}

// The ids are those of writeFullModel. The lambdas capture nothing, which is what lets them
// convert to the plain function pointers of the struct. Transformation result values have no row
// here.
const SharedKind sharedKinds[] = {
    {Block::NODES, 1,
     [](Block* block) {
         auto* nodes = dynamic_cast<NodeBlock*>(block);
         std::ostringstream text;
         text << nodes->nodeCount() << " nodes:";
         // The call to the getter is itself part of the test: it takes the coordinates out of the
         // lower block, so a second description has to load them again.
         for (const tov::Vec3f& node : nodes->nodes()) text << ' ' << node.x() << ',' << node.y() << ',' << node.z();
         text << " ids: " << join(nodes->nodeIds());
         return text.str();
     },
     nullptr},
    {Block::ELEMENTS, 2,
     [](Block* block) {
         auto* elements = dynamic_cast<ElementBlock*>(block);
         std::ostringstream text;
         text << elements->elementCount() << " elements on block " << elements->nodeBlockId();
         for (size_t group = 0; group < elements->elementGroupCount(); group++)
         {
             std::vector<int> nodes, ids;
             // The written triangle has no ids, so for the full model the list after "ids" stays
             // empty.
             elements->elementGroup(group, &nodes, &ids);
             text << "; type " << elements->elementGroupType(group) << ": " << join(nodes) << "ids " << join(ids);
         }
         return text.str();
     },
     [](Block* block) {
         // Adds the same triangle with its corners in reverse order, so the change shows in the
         // connectivity as well as in the element count.
         EXPECT_TRUE(dynamic_cast<ElementBlock*>(block)->addElements(ElementBlock::TRIANGLES, std::vector<int>{2, 1, 0}));
     }},
    {Block::GEOMETRY, 1,
     [](Block* block) {
         auto* geometry = dynamic_cast<GeometryBlock*>(block);
         std::ostringstream text;
         text << geometry->geometryCountPerState() << " per state, " << geometry->stateCount() << " states";
         for (size_t state = 0; state < geometry->stateCount(); state++)
             for (size_t index = 0; index < geometry->geometryCountPerState(); index++)
                 text << "; " << geometry->partCount(index, state) << " parts: " << join(geometry->elementBlockIds(index, state));
         return text.str();
     },
     [](Block* block) { EXPECT_TRUE(dynamic_cast<GeometryBlock*>(block)->addElementBlock(0, 3, -1)); }},
    {Block::GEOMETRY_INFO, 1,
     [](Block* block) {
         auto* info = dynamic_cast<GeometryInfoBlock*>(block);
         std::ostringstream text;
         text << info->geometryCountPerState() << " per state";
         for (size_t index = 0; index < info->geometryCountPerState(); index++)
             for (size_t part = 0; part < info->partCount(index); part++)
                 text << "; part " << info->partId(index, part) << ' ' << info->partName(index, part).toUtf8();
         return text.str();
     },
     [](Block* block) { dynamic_cast<GeometryInfoBlock*>(block)->addPartInfo(0, 8, Str("tail")); }},
    {Block::RESULT, 3,
     [](Block* block) {
         auto* result = dynamic_cast<ResultBlock*>(block);
         std::ostringstream text;
         text << result->name().toUtf8() << ", id " << result->resultId() << ", type " << result->type() << ", mapping "
              << result->mapping();
         for (size_t state = 0; state < result->stateCount(); state++)
             text << "; state " << result->stateId(state) << ": " << join(result->resultValuesBlocks(state));
         return text.str();
     },
     [](Block* block) { EXPECT_TRUE(dynamic_cast<ResultBlock*>(block)->addResultValuesBlock(4, 2)); }},
    {Block::RESULT_VALUES, 4,
     [](Block* block) {
         auto* values = dynamic_cast<ResultValuesBlock*>(block);
         std::ostringstream text;
         text << "on block " << values->mapToBlockId() << ", dimension " << values->dimension() << ": "
              << join(values->resultValues()) << "item ids " << values->hasMapToItemIds();
         return text.str();
     },
     [](Block* block) { EXPECT_TRUE(dynamic_cast<ResultValuesBlock*>(block)->setMapToBlockId(2, Block::ELEMENTS)); }},
    {Block::TRANSFORMATION_RESULT, 5,
     [](Block* block) {
         auto* result = dynamic_cast<TransformationResultBlock*>(block);
         std::ostringstream text;
         text << result->name().toUtf8() << ", id " << result->resultId();
         for (size_t state = 0; state < result->stateCount(); state++)
             text << "; state " << result->stateId(state) << ": " << join(result->transformationResultValuesBlocks(state));
         return text.str();
     },
     [](Block* block) {
         EXPECT_TRUE(dynamic_cast<TransformationResultBlock*>(block)->addTransformationResultValuesBlock(6, 2));
     }},
    {Block::STATE_INFO, 1,
     [](Block* block) {
         auto* states = dynamic_cast<StateInfoBlock*>(block);
         std::ostringstream text;
         text << states->stateCount() << " states";
         for (size_t state = 0; state < states->stateCount(); state++)
             text << "; " << states->stateId(state) << ' ' << states->stateName(state).toUtf8() << ' '
                  << states->stateReferenceValue(state) << ' ' << states->stateReferenceValueType(state);
         text << "; " << states->groupCount() << " groups";
         return text.str();
     },
     [](Block* block) {
         EXPECT_TRUE(dynamic_cast<StateInfoBlock*>(block)->addStateInfo(2, Str("Second"), 1.5f, StateInfoBlock::TIME));
     }},
};

}  // namespace

// Two lookups give two public blocks over one lower block; when one of them goes, the other keeps
// the file's data: its getters report them, and written back in an append session, or into a new
// file, with or without a change, it stores them.
TEST_F(DatabaseTest, ABlockLookedUpTwiceKeepsItsDataWhenOneHandleGoes)
{
    const std::string original = writeFullModelFile("model.wqfx");
    for (const SharedKind& kind : sharedKinds)
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind.type);
        // What the block reports looked up alone, as read and after the change.
        std::string asRead, asChanged;
        {
            PtrRef<File> file(new File);
            ASSERT_TRUE(file->open(Str(original)));
            PtrRef<Block> alone = file->database(0)->blockById(kind.type, kind.blockId);
            ASSERT_NE(nullptr, alone.get());
            asRead = kind.describe(alone.get());
            if (kind.change)
            {
                kind.change(alone.get());
                asChanged = kind.describe(alone.get());
                // Makes sure that the change is visible in the description. If both texts were
                // equal, the later comparison could not tell whether the change had been stored.
                EXPECT_NE(asRead, asChanged);
            }
            alone = nullptr;
            EXPECT_TRUE(file->close());
        }

        for (bool append : {false, true})
        {
            for (bool change : {false, true})
            {
                // Node blocks have no change to apply, so they run only unchanged, in both kinds
                // of target.
                if (change && !kind.change) continue;
                SCOPED_TRACE(testing::Message() << (append ? "append" : "new file") << (change ? ", changed" : ""));
                const std::string target = path(append ? "append.wqfx" : "copy.wqfx");
                std::filesystem::remove(target);
                PtrRef<File> source(new File);
                PtrRef<File> copy(new File);
                PtrRef<Database> created;
                Database* into = nullptr;
                if (append)
                {
                    // Written into its own database: it replaces the block the file held.
                    std::filesystem::copy_file(original, target);
                    ASSERT_TRUE(source->openForAppend(Str(target)));
                    into = source->database(0);
                }
                else
                {
                    ASSERT_TRUE(source->open(Str(original)));
                    ASSERT_TRUE(copy->create(Str(target), FileSettings()));
                    // The new database has id 5 like the source, but belongs to another file,
                    // where that id is free. The reference must outlive the writes, since `into`
                    // is only a plain pointer to it.
                    created = new Database(copy.get(), Str("Copy"), 5);
                    into = created.get();
                }
                Database* from = source->database(0);
                ASSERT_NE(nullptr, from);

                PtrRef<Block> kept = from->blockById(kind.type, kind.blockId);
                ASSERT_NE(nullptr, kept.get());
                {
                    // The second wrapper lives only in this scope. Its end is the moment under
                    // test: it would make the shared lower block drop its data, although `kept`
                    // still needs them.
                    PtrRef<Block> look = from->blockById(kind.type, kind.blockId);
                    ASSERT_NE(nullptr, look.get());
                    EXPECT_EQ(kept->wqfxBlock(), look->wqfxBlock());
                    // Its arrays leave with its getters' answers: the block held on reads them again.
                    EXPECT_EQ(asRead, kind.describe(look.get()));
                }
                // Asked after the other wrapper is gone, the kept block must report the same text
                // as one that was looked up alone.
                EXPECT_EQ(asRead, kind.describe(kept.get()));
                if (change) kind.change(kept.get());
                EXPECT_TRUE(into->writeBlock(kept.get())) << log();
                if (!append)
                {
                    // The blocks a database needs, but for the one just written.
                    if (kind.type != Block::STATE_INFO)
                    {
                        PtrRef<StateInfoBlock> states(new StateInfoBlock);
                        ASSERT_TRUE(states->addStateInfo(1, Str(), 0.5f, StateInfoBlock::TIME));
                        EXPECT_TRUE(into->writeBlock(states.get()));
                    }
                    if (kind.type != Block::GEOMETRY)
                    {
                        PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
                        ASSERT_TRUE(geometry->setElementBlocks(0, {2}, {}));
                        EXPECT_TRUE(into->writeBlock(geometry.get()));
                    }
                }
                // The block is released and the source closed before the copy is finished, so the
                // copy must already have taken what it needs.
                kept = nullptr;
                EXPECT_TRUE(source->close()) << log();
                if (!append)
                {
                    EXPECT_TRUE(copy->close()) << log();
                }

                PtrRef<File> reopened(new File);
                ASSERT_TRUE(reopened->open(Str(target)));
                // An append run wrote into the database it read from, so there is one database in
                // either kind of target.
                ASSERT_EQ(1u, reopened->databaseCount());
                PtrRef<Block> written = reopened->database(0)->blockById(kind.type, kind.blockId);
                ASSERT_NE(nullptr, written.get());
                EXPECT_EQ(change ? asChanged : asRead, kind.describe(written.get()));
                written = nullptr;
                EXPECT_TRUE(reopened->close());
                EXPECT_TRUE(log().empty()) << log();
                clearLog();
            }
        }
    }
}

// Runs a full model through writing, appending and reading with a password. 7z does the outside
// checks and is given the same password.
TEST_F(DatabaseTest, EncryptedModelRoundTrip)
{
    FileSettings settings;
    settings.password = Str("pw");
    const std::string archive = writeFullModelFile("secret.wqfx", settings);
    EXPECT_EQ(0, runCommand("7z t -ppw " + quote(archive)).status);

    PtrRef<File> file(new File);
    // Appending needs the password too, and the entries it adds have to be encrypted like those
    // already present.
    ASSERT_TRUE(file->openForAppend(Str(archive), Str("pw")));
    PtrRef<Database> added(new Database(file.get(), Str("Added"), 6));
    writeMinimalModel(added.get());
    ASSERT_TRUE(file->close()) << log();
    const WqfxCommandResult slt = runCommand("7z l -slt -ppw " + quote(archive));
    // Finding the appended entry in the listing comes first, because an empty listing would also
    // satisfy the next check.
    EXPECT_NE(std::string::npos, slt.output.find("Database006/Database-TOC.xml")) << slt.output;
    // 7z prints this text for each entry that is not encrypted, so a single plain entry, old or
    // appended, fails the test.
    EXPECT_EQ(std::string::npos, slt.output.find("Encrypted = -")) << slt.output;

    ASSERT_TRUE(file->open(Str(archive), Str("pw")));
    ASSERT_EQ(2u, file->databaseCount());
    PtrRef<Block> nodes = file->database(0)->blockByIndex(Block::NODES, 0);
    ASSERT_NE(nullptr, nodes.get());
    EXPECT_EQ(3u, dynamic_cast<NodeBlock*>(nodes.get())->nodeCount());
    nodes = nullptr;
    EXPECT_TRUE(file->close());
}

}  // namespace

namespace {

// When the container cannot be committed, the close fails once and leaves nothing open: a
// second close reports the failure again instead of tripping over the databases dropped by the first.
TEST_F(DatabaseTest, ASecondCloseAfterAFailedAppendFailsCleanly)
{
    // The archive gets a folder of its own, so the test can remove it together with the file
    // without touching the rest of its working folder.
    const std::string folder = path("gone");
    std::filesystem::create_directory(folder);
    const std::string archive = writeFullModelFile("gone/append.wqfx", FileSettings());

    PtrRef<File> file(new File);
    ASSERT_TRUE(file->openForAppend(Str(archive)));
    ASSERT_EQ(1u, file->databaseCount());
    PtrRef<NodeBlock> more(new NodeBlock(7, false));
    ASSERT_TRUE(more->setNodes(std::vector<float>{5, 5, 5}));
    // Gives the session something to store, so the close below really has to write the archive.
    ASSERT_TRUE(file->database(0)->writeBlock(more.get()));

    // Takes the archive and its folder away while the session is open, so the close has nowhere to
    // put the result.
    std::filesystem::remove_all(folder);
    clearLog();
    EXPECT_FALSE(file->close());
    EXPECT_TRUE(logged("Error writing file.")) << log();
    clearLog();
    // The first close has already let go of the databases. The second must not touch them and has
    // to answer false again, not report success because nothing is left to write.
    EXPECT_FALSE(file->close());
    // Here the container is gone after the failure, unlike in WritingBlocks, where an incomplete
    // database leaves it open to be completed.
    EXPECT_EQ(nullptr, file->wqfxAccess());
}

}  // namespace
