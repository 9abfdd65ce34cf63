// Writes a small finite-element model with results into a WQFx result file, reads the file back
// and checks that what it read equals what it wrote.
//
//   tov_example [FILE] [--password TEXT]
//
// FILE defaults to ./example.wqfx. The file is encrypted with the given password, or with the
// example's demonstration password. Both are taken as UTF-8, as the shell passes them.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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
#include "WQFxComponent.h"
#include "tovColors.h"
#include "tovCoreComponent.h"
#include "tovImage.h"
#include "tovMat4d.h"
#include "tovPropertySet.h"
#include "tovStr.h"
#include "tovVariant.h"
#include "tovVectors.h"

using namespace tov;
using namespace tov::wqfx;

namespace {

// A demonstration value only; a real application asks its user.
const char kDemoPassword[] = "example-demo-password";

// ---------------------------------------------------------------------------------------------
// The model: a 2 x 2 x 2 block of hexahedra on a 3 x 3 x 3 node lattice, four quads skinning its
// top face and two triangles on one side; two load steps, a temperature and a velocity per node,
// and a rigid motion of the whole element block.

const int kDatabaseId = 1;
// Blocks point at each other by these ids. The node block's id is given to the element block and
// to the result values, and the element block's id to the geometry and the matrices, so a changed
// value must be used on both the writing and the reading side.
const int kNodeBlockId = 1;
const int kElementBlockId = 2;
const int kPartId = 1;
// Ids start at 1 while the indexes used by the loops start at 0, so index 0 is state 1. The loops
// over states have the count 2 written out, so a third state needs more than a longer array.
const int kStateIds[2] = {1, 2};
// These times also scale the temperatures, velocities and motions. Both are exact in binary
// floating point, which suits the exact comparison made when the states are read back.
const float kStateTimes[2] = {0.5f, 1.0f};
// A result has its own id, the id of the block that describes it, and one values block per state.
// Result 1 is described by block 10, with its values in block 11 for state 1 and block 12 for
// state 2.
const int kScalarResultId = 1, kScalarBlockId = 10, kScalarValuesBlockIds[2] = {11, 12};
const int kVectorResultId = 2, kVectorBlockId = 20, kVectorValuesBlockIds[2] = {21, 22};
const int kMotionResultId = 3, kMotionBlockId = 30, kMotionValuesBlockIds[2] = {31, 32};
const int kCaseId = 1;
// Both sizes must be at least 2, because the colour gradient divides by the width less one and the
// height less one.
const int kSnapshotWidth = 64, kSnapshotHeight = 48;

// Holds what is written and later serves as the reference for the comparison, so it has to stay
// unchanged between the two. Copies of a Model share one property collection, since caseProperties
// is a reference and not a value.
struct Model
{
    std::vector<Vec3f> nodes;
    std::vector<ElementBlock::ElementType> elementTypes;  // in element order
    // There are no separators: where an element starts follows from the node counts of the types
    // before it. Eight hexahedra, four quads and two triangles give 64 + 16 + 6 = 86 entries.
    std::vector<int> elementNodes;                         // node indices, element after element
    std::vector<int> elementIds;
    std::vector<float> temperature[2];                     // per state, one per node
    // Three floats in a row belong to one node, so 27 nodes give 81 values, and node n starts at 3
    // * n.
    std::vector<float> velocity[2];                        // per state, x y z per node
    Mat4d motion[2];
    PtrRef<PropertySetCollection> caseProperties;
    Str caseName, caseDescription, notesName, notesText;
};

// Maps lattice coordinates, each from 0 to 2, to a position in Model::nodes. The i direction runs
// fastest, so (2, 0, 0) is 2, (0, 1, 0) is 3 and (2, 2, 2) is 2 + 6 + 18 = 26. There is no range
// check: i = 3 would quietly name the first node of the next row.
int nodeIndex(int i, int j, int k)
{
    return i + 3 * j + 9 * k;
}

// Fills the whole model from fixed formulas, so that each run writes the same data. Nodes come
// first because the fields are computed by walking them, which keeps each value at the index of
// its node.
Model buildModel()
{
    Model model;
    // The nesting must put i innermost and k outermost, as nodeIndex counts. Otherwise the
    // elements would be joined to the wrong corners.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) model.nodes.push_back(Vec3f(0.05f * i, 0.05f * j, 0.05f * k));

    int nextId = 1001;
    // Extends the three element lists together, which keeps types and ids parallel and the node
    // list in the same order. The number of nodes passed must match the type, since the reading
    // side steps through the list by nodesPerElement.
    auto addElement = [&](ElementBlock::ElementType type, std::vector<int> nodes) {
        model.elementTypes.push_back(type);
        model.elementNodes.insert(model.elementNodes.end(), nodes.begin(), nodes.end());
        model.elementIds.push_back(nextId++);
    };
    // Solids and skin interleaved: the element block sorts them into one group per type.
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                // The four corners of the lower face go round in order, then the four above them
                // in the same order. The cell at (0, 0, 0) gets nodes 0, 1, 4, 3 and then 9, 10,
                // 13, 12.
                addElement(ElementBlock::HEXAHEDRONS,
                           {nodeIndex(i, j, k), nodeIndex(i + 1, j, k), nodeIndex(i + 1, j + 1, k), nodeIndex(i, j + 1, k),
                            nodeIndex(i, j, k + 1), nodeIndex(i + 1, j, k + 1), nodeIndex(i + 1, j + 1, k + 1),
                            nodeIndex(i, j + 1, k + 1)});
                // Only the upper layer of cells touches the top face, which lies at lattice level
                // 2. The quad over cell (0, 0, 1) uses nodes 18, 19, 22, 21 and gets id 1006,
                // right after its hexahedron 1005.
                if (k == 1)
                    addElement(ElementBlock::QUADS, {nodeIndex(i, j, 2), nodeIndex(i + 1, j, 2), nodeIndex(i + 1, j + 1, 2),
                                                     nodeIndex(i, j + 1, 2)});
            }
    // The two triangles split the side at j = 0 along the diagonal from node 0 to node 20: they
    // use nodes 0, 2, 20 and 0, 20, 18, and get the ids 1013 and 1014.
    addElement(ElementBlock::TRIANGLES, {nodeIndex(0, 0, 0), nodeIndex(2, 0, 0), nodeIndex(2, 0, 2)});
    addElement(ElementBlock::TRIANGLES, {nodeIndex(0, 0, 0), nodeIndex(2, 0, 2), nodeIndex(0, 0, 2)});

    for (int s = 0; s < 2; ++s)
    {
        const float t = kStateTimes[s];
        for (const Vec3f& p : model.nodes)
        {
            // Node 26 lies at (0.1, 0.1, 0.1), so its temperature is about 20 + 20 + 10 = 50 at
            // time 0.5 and 20 + 40 + 10 = 70 at time 1. Node 0 stays at 20 in both states.
            model.temperature[s].push_back(20.0f + 400.0f * t * p.z() + 100.0f * p.x());
            // The x and y parts circle the z axis and the z part is the same for all nodes of a
            // state. Node 26 gets about (-0.1, 0.1, 0.25) at time 1.
            model.velocity[s].insert(model.velocity[s].end(), {-t * p.y(), t * p.x(), 0.25f * t});
        }
        // The order of the factors matters, because a turn about z and a shift along x do not
        // commute. At time 0.5 the angle is 0.05 and the shift 0.005, half of their values at time
        // 1.
        Mat4d motion = Mat4d::fromRotation(Vec3d(0.0, 0.0, 1.0), 0.1 * t) * Mat4d::fromTranslation(Vec3d(0.01 * t, 0.0, 0.0));
        model.motion[s] = motion;
    }

    // The local references to the property sets end with this method, while the sets are still
    // read when the file is written and compared. The model therefore relies on the collection to
    // keep the sets added to it.
    model.caseProperties = new PropertySetCollection();
    PtrRef<PropertySet> camera = new PropertySet(Str("camera"));
    camera->setValue(Str("eye"), Variant(Vec3d(0.3, -0.25, 0.2)));
    camera->setValue(Str("vrp"), Variant(Vec3d(0.05, 0.05, 0.05)));
    camera->setValue(Str("vup"), Variant(Vec3d(0.0, 0.0, 1.0)));
    camera->setValue(Str("projection_type"), Variant("perspective"));
    camera->setValue(Str("field_of_view_y_degrees"), Variant(30.0));
    model.caseProperties->addPropertySet(camera.get());
    PtrRef<PropertySet> results = new PropertySet(Str("result_selection"));
    // The selection names results by result id, not by the id of the block that describes them: 1
    // for the temperature, not 10.
    results->setValue(Str("fringes_result_id"), Variant(kScalarResultId));
    results->setValue(Str("vector_result_ids"), Variant(std::vector<Variant>{Variant(kVectorResultId)}));
    results->setValue(Str("transformation_result"), Variant(true));
    model.caseProperties->addPropertySet(results.get());
    PtrRef<PropertySet> background = new PropertySet(Str("background"));
    background->setValue(Str("single_background_color"), Variant(Color3f(0.15f, 0.2f, 0.3f)));
    model.caseProperties->addPropertySet(background.get());

    model.caseName = Str("Temperature and motion");
    model.caseDescription = Str("Temperature fringes on the block, velocity arrows, rigid motion applied.");
    model.notesName = Str("notes");
    model.notesText = Str("Written by tov_example: a 2 x 2 x 2 hexahedron block with a skin of quads and triangles.");
    return model;
}

// Makes an image in memory, with red growing to the right, green growing with y and blue constant,
// so the example needs no picture file. The caller gets a counted reference and must hold it as
// long as the image is needed.
PtrRef<Image> makeSnapshot()
{
    std::vector<unsigned char> rgb(kSnapshotWidth * kSnapshotHeight * 3);
    for (int y = 0; y < kSnapshotHeight; ++y)
        for (int x = 0; x < kSnapshotWidth; ++x)
        {
            // Rows are packed without padding, three bytes per pixel. The last pixel (63, 47)
            // starts at (47 * 64 + 63) * 3 = 9213, and its third byte is the last of the 9216.
            unsigned char* pixel = &rgb[(y * kSnapshotWidth + x) * 3];
            // The multiplication must come before the integer division: x = 31 gives 7905 / 63 =
            // 125, while x / 63 on its own would be 0 for every column but the last. The result
            // runs from 0 to 255 and so fits the byte.
            pixel[0] = static_cast<unsigned char>(255 * x / (kSnapshotWidth - 1));
            pixel[1] = static_cast<unsigned char>(255 * y / (kSnapshotHeight - 1));
            pixel[2] = 128;
        }
    PtrRef<Image> image = new Image();
    image->setFromRgb(rgb.data(), kSnapshotWidth, kSnapshotHeight);
    return image;
}

// ---------------------------------------------------------------------------------------------
// Writing

// Every call that can refuse is checked: a refused step names itself and fails the example.
bool step(bool done, const char* what)
{
    // The answer is passed on unchanged, so calls can be chained with && and ||, and a later step
    // in the chain is not even evaluated after a refusal.
    if (!done) std::printf("could not %s\n", what);
    return done;
}

// Does for database writes what step does for the other calls, with the kind of block in the
// message. It takes a plain pointer and leaves the caller's reference as it was.
bool writeBlock(Database* database, const Block* block, const char* what)
{
    if (database->writeBlock(block)) return true;
    std::printf("could not write the %s block\n", what);
    return false;
}

// Writes one result over both states: first a values block per state, then the result block that
// lists them by id. Both array parameters are really pointers and must have two entries. It stops
// at the first refusal, and values blocks written before that are not taken back.
bool writeResult(Database* database, int blockId, int resultId, ResultBlock::ResultType type, const char* name,
                 const int valuesBlockIds[2], const std::vector<float> values[2])
{
    // Any type other than SCALAR is treated as three floats per node, so the values must then
    // number three times the nodes: 81 here, against 27 for a scalar.
    const ResultValuesBlock::ResultValueDimension dimension =
        type == ResultBlock::SCALAR ? ResultValuesBlock::SCALAR1D : ResultValuesBlock::VECTOR3D;
    for (int s = 0; s < 2; ++s)
    {
        PtrRef<ResultValuesBlock> valuesBlock = new ResultValuesBlock(valuesBlockIds[s], dimension, false);
        // The chain of || ends at the first step that fails, so a block whose mapping or values
        // were refused is not written.
        if (!step(valuesBlock->setMapToBlockId(kNodeBlockId, Block::NODES), "map result values to the nodes") ||
            !step(valuesBlock->setResultValues(values[s]), "set result values") ||
            !writeBlock(database, valuesBlock.get(), "result values"))
            return false;
    }
    // The node mapping has to agree with the values blocks above, which are mapped to the node
    // block.
    PtrRef<ResultBlock> result = new ResultBlock(blockId, type, ResultBlock::NODE_MAPPING);
    result->setName(Str(name));
    result->setResultId(resultId);
    // Each values block is tied to its state by id, 11 to state 1 and 12 to state 2 for the
    // temperature. On reading, the state at index s is expected to have id kStateIds[s].
    for (int s = 0; s < 2; ++s)
        if (!step(result->addResultValuesBlock(valuesBlockIds[s], kStateIds[s]), "add result values to a result")) return false;
    return writeBlock(database, result.get(), "result");
}

// Creates the file, writes the blocks, then sets up the case, adds the text file and closes. Only
// a failed create returns at once. After any later failure the remaining block writes are skipped,
// but the method still goes on to the close, and it answers true only if the checked steps and the
// close all succeeded.
bool writeModel(const Model& model, const Str& path, const Str& password)
{
    FileSettings settings;
    settings.compressionLevel = 5;
    settings.createDigitalSignature = true;
    settings.applicationName = Str("tov_example");
    settings.vendorName = Str("Torvane Model Kit");
    settings.password = password;

    PtrRef<File> file = new File();
    // Nothing else exists yet at this point, so a failure can return without a close.
    if (!file->create(path, settings))
    {
        std::printf("could not create %s\n", path.toUtf8().c_str());
        return false;
    }

    // The database and the case must stay alive until the file's close has returned.
    PtrRef<Database> database = new Database(file.get(), Str("Bracket model"), kDatabaseId);
    // The case finds its database by id, so kDatabaseId must be the id given to the database
    // above.
    PtrRef<Case> viewCase = new Case(file.get(), model.caseName, kCaseId, kDatabaseId);

    // Gathers the outcome. Written as ok = ok && ..., a statement does nothing more once a step
    // has failed, so the first failure is the one reported for the blocks.
    bool ok = true;
    {
        PtrRef<NodeBlock> nodes = new NodeBlock(kNodeBlockId, false);
        ok = ok && step(nodes->setNodes(model.nodes), "set the nodes") && writeBlock(database.get(), nodes.get(), "node");

        PtrRef<ElementBlock> elements = new ElementBlock(kElementBlockId, true, false);
        // The node indices in the elements count within this node block, so the link is set before
        // the block is written.
        elements->setNodeBlockId(kNodeBlockId);
        // The three lists describe the same 14 elements: 14 types, 86 node indices and 14 ids. The
        // block regroups them by type, which is why the reading side cannot compare them in the
        // order given here.
        ok = ok && step(elements->setElements(model.elementTypes, model.elementNodes, model.elementIds), "set the elements") &&
             writeBlock(database.get(), elements.get(), "element");

        PtrRef<GeometryBlock> geometry = new GeometryBlock(1);
        // The two lists go by position, so element block 2 becomes part 1. The same part id is
        // used below to give the part its name.
        ok = ok && step(geometry->setElementBlocks(0, {kElementBlockId}, {kPartId}), "set the geometry") &&
             writeBlock(database.get(), geometry.get(), "geometry");

        PtrRef<GeometryInfoBlock> geometryInfo = new GeometryInfoBlock(1);
        geometryInfo->addPartInfo(0, kPartId, Str("Bracket"));
        ok = ok && writeBlock(database.get(), geometryInfo.get(), "geometry info");

        PtrRef<StateInfoBlock> states = new StateInfoBlock();
        // The order of adding decides the index of a state, and the reading side expects state 1
        // at index 0 and state 2 at index 1.
        for (int s = 0; s < 2; ++s)
            ok = ok && step(states->addStateInfo(kStateIds[s], Str(("Load step " + std::to_string(kStateIds[s])).c_str()),
                                                 kStateTimes[s], StateInfoBlock::TIME),
                            "add a state");
        ok = ok && writeBlock(database.get(), states.get(), "state info");
    }
    ok = ok && writeResult(database.get(), kScalarBlockId, kScalarResultId, ResultBlock::SCALAR, "Temperature",
                           kScalarValuesBlockIds, model.temperature);
    ok = ok && writeResult(database.get(), kVectorBlockId, kVectorResultId, ResultBlock::VECTOR, "Velocity",
                           kVectorValuesBlockIds, model.velocity);
    // A plain if is used because several calls here give no answer that could be chained. Within
    // the loop, a failure still lets the remaining objects be built, but none of them is written.
    if (ok)
    {
        PtrRef<TransformationResultBlock> motion = new TransformationResultBlock(kMotionBlockId);
        motion->setName(Str("Rigid motion"));
        motion->setResultId(kMotionResultId);
        for (int s = 0; s < 2; ++s)
        {
            PtrRef<TransformationResultValuesBlock> matrix = new TransformationResultValuesBlock(kMotionValuesBlockIds[s]);
            // Results are mapped to the nodes, but a motion is mapped to the element block, so the
            // whole block moves with one matrix per state.
            ok = ok && step(matrix->setMapToBlockId(kElementBlockId, Block::ELEMENTS), "map a transformation to the elements");
            // The matrix must be set before the block is written in the next step.
            matrix->setMatrix(model.motion[s]);
            ok = ok && writeBlock(database.get(), matrix.get(), "transformation result values");
            ok = ok && step(motion->addTransformationResultValuesBlock(kMotionValuesBlockIds[s], kStateIds[s]),
                            "add a transformation to its result");
        }
        ok = ok && writeBlock(database.get(), motion.get(), "transformation result");
    }

    viewCase->setDescription(model.caseDescription);
    // A refusal is remembered and not returned, so that the file is still closed below.
    if (!viewCase->setProperties(model.caseProperties.get()))
    {
        std::printf("the case properties were refused\n");
        ok = false;
    }
    // The local reference keeps the image alive until this method returns, which is after the
    // close.
    PtrRef<Image> snapshot = makeSnapshot();
    viewCase->setSnapshot(snapshot.get());

    if (!file->addUserTextFile(model.notesName, model.notesText))
    {
        std::printf("could not add the user text file\n");
        ok = false;
    }

    // The close runs even when an earlier step failed. Locals are released in reverse order of
    // declaration, so the snapshot, the case and the database go first and this method's reference
    // to the file goes last.
    if (!file->close())
    {
        std::printf("could not finish %s\n", path.toUtf8().c_str());
        return false;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Reading back and comparing

class Checker
{
public:
    // Reports a mismatch and carries on, so one run lists all the differences it can reach. It
    // does not stop the caller, which must test for itself before it uses something that was found
    // missing.
    void expect(bool condition, const std::string& what)
    {
        if (condition) return;
        std::printf("  MISMATCH: %s\n", what.c_str());
        ++m_mismatches;
    }
    int mismatches() const { return m_mismatches; }

private:
    int m_mismatches = 0;
};

// Returns a string by value. Where a print call uses text(...).c_str(), the temporary lives until
// that call has finished, but the pointer must not be kept beyond it.
std::string text(const Str& str)
{
    return str.toUtf8();
}

// Names the three types that the model uses; any other type still gets a printable text, so an
// unexpected group in a file can be reported.
const char* elementTypeName(ElementBlock::ElementType type)
{
    switch (type)
    {
    case ElementBlock::TRIANGLES: return "triangles";
    case ElementBlock::QUADS: return "quads";
    case ElementBlock::HEXAHEDRONS: return "hexahedra";
    default: return "other elements";
    }
}

// Looks a block up by type and id and gives it back as its own class. The result is null both when
// the lookup finds nothing and when the block is of another class, as dynamic_cast gives null in
// either case, so callers test get() first. The local reference holds the block until the returned
// one has taken over.
template <typename T>
PtrRef<T> readBlock(const Database* database, Block::BlockType type, int blockId)
{
    PtrRef<Block> block = database->blockById(type, blockId);
    return PtrRef<T>(dynamic_cast<T*>(block.get()));
}

// A transformation matrix is kept as text that reads back bit for bit.
bool sameMatrices(const Mat4d& a, const Mat4d& b)
{
    // The comparison is exact, with no tolerance. Writing it as !(a == b) makes a NaN count as a
    // difference.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if (!(a(row, col) == b(row, col))) return false;
    return true;
}

// Compares by position, so the same sets in another order are different. A missing collection on
// either side counts as a difference, even if both are missing. The null tests stand first in
// their chains, because the later parts dereference the pointers.
bool sameCollections(const PropertySetCollection* a, const PropertySetCollection* b)
{
    if (!a || !b || a->count() != b->count()) return false;
    for (size_t i = 0; i < a->count(); ++i)
        if (!a->propertySet(i) || !b->propertySet(i) || *a->propertySet(i) != *b->propertySet(i)) return false;
    return true;
}

// Goes through the blocks in the order in which they were written and compares each with the
// model. A block that is missing is reported once and its details are skipped, while the other
// blocks are still checked.
void readModelBlocks(const Model& model, const Database* database, Checker& check)
{
    std::printf("  database %d \"%s\"\n", database->id(), text(database->name()).c_str());
    check.expect(database->id() == kDatabaseId && text(database->name()) == "Bracket model", "database id or name");

    PtrRef<NodeBlock> nodes = readBlock<NodeBlock>(database, Block::NODES, kNodeBlockId);
    check.expect(nodes.get() != nullptr, "node block");
    if (nodes.get())
    {
        const std::vector<Vec3f> read = nodes->nodes();
        // The conditional yields a temporary, whose life is extended by the const reference. An
        // empty list therefore prints the default vector and back() is not called on it.
        const Vec3f& last = read.empty() ? Vec3f() : read.back();
        std::printf("  nodes: %zu, the last at (%g, %g, %g)\n", read.size(), last.x(), last.y(), last.z());
        // The sizes are compared first because the loop uses one index for both lists; with
        // different sizes it does not run at all.
        bool same = read.size() == model.nodes.size();
        for (size_t i = 0; same && i < read.size(); ++i)
            same = read[i].x() == model.nodes[i].x() && read[i].y() == model.nodes[i].y() && read[i].z() == model.nodes[i].z();
        check.expect(same, "node coordinates");
    }

    PtrRef<ElementBlock> elements = readBlock<ElementBlock>(database, Block::ELEMENTS, kElementBlockId);
    check.expect(elements.get() != nullptr, "element block");
    if (elements.get())
    {
        // What the block should hold: one group per element type, in the order of the types,
        // each with its elements in their original order.
        std::map<ElementBlock::ElementType, std::vector<int>> expectedNodes, expectedIds;
        // Offset of the current element in the flat node list. The first five elements are
        // hexahedra, so the quad with id 1006 starts at 5 * 8 = 40 and the next hexahedron at 44.
        size_t position = 0;
        for (size_t e = 0; e < model.elementTypes.size(); ++e)
        {
            const ElementBlock::ElementType type = model.elementTypes[e];
            const size_t count = ElementBlock::nodesPerElement(type);
            // The map sorts its keys by the value of the type, which gives the expected order of
            // the groups, and appending keeps the elements of a type in the order of the model: 8
            // hexahedra, 4 quads, 2 triangles.
            auto& nodesOfType = expectedNodes[type];
            nodesOfType.insert(nodesOfType.end(), model.elementNodes.begin() + position, model.elementNodes.begin() + position + count);
            expectedIds[type].push_back(model.elementIds[e]);
            position += count;
        }

        std::string groups;
        check.expect(elements->elementGroupCount() == expectedNodes.size(), "element group count");
        check.expect(elements->nodeBlockId() == kNodeBlockId, "node block of the elements");
        auto expected = expectedNodes.begin();
        // Walks the groups read and those expected side by side and ends with the shorter of the
        // two. A difference in number has already been reported above.
        for (size_t g = 0; g < elements->elementGroupCount() && expected != expectedNodes.end(); ++g, ++expected)
        {
            std::vector<int> groupNodes, groupIds;
            elements->elementGroup(g, &groupNodes, &groupIds);
            const ElementBlock::ElementType type = elements->elementGroupType(g);
            groups += (groups.empty() ? "" : ", ") + std::to_string(elements->elementGroupElementCount(g)) + " " +
                      elementTypeName(type);
            // The type is compared first, so the ids are looked up in the map only for a type
            // known to be there; otherwise operator[] would add an empty entry.
            check.expect(type == expected->first && groupNodes == expected->second && groupIds == expectedIds[type],
                         std::string("element group of ") + elementTypeName(type));
        }
        std::printf("  elements: %zu in %zu groups (%s), ids %d..%d\n", elements->elementCount(), elements->elementGroupCount(),
                    groups.c_str(), model.elementIds.front(), model.elementIds.back());
        check.expect(elements->elementCount() == model.elementTypes.size(), "element count");
    }

    PtrRef<GeometryBlock> geometry = readBlock<GeometryBlock>(database, Block::GEOMETRY, 1);
    PtrRef<GeometryInfoBlock> geometryInfo = readBlock<GeometryInfoBlock>(database, Block::GEOMETRY_INFO, 1);
    check.expect(geometry.get() && geometryInfo.get(), "geometry and geometry info blocks");
    if (geometry.get() && geometryInfo.get())
    {
        const std::vector<int> parts = geometry->elementBlockIds(0, 0);
        // Guards the reads of part 0 below. Without exactly one part, -1 and an empty name are
        // printed and the check of the part fails.
        const bool named = geometryInfo->partCount(0) == 1;
        std::printf("  geometry: %zu part(s) of element block %d, part %d \"%s\"\n", parts.size(), parts.empty() ? -1 : parts[0],
                    named ? geometryInfo->partId(0, 0) : -1, named ? text(geometryInfo->partName(0, 0)).c_str() : "");
        check.expect(parts == std::vector<int>{kElementBlockId}, "geometry parts");
        check.expect(named && geometryInfo->partId(0, 0) == kPartId && text(geometryInfo->partName(0, 0)) == "Bracket",
                     "part name");
    }

    PtrRef<StateInfoBlock> states = readBlock<StateInfoBlock>(database, Block::STATE_INFO, 1);
    check.expect(states.get() && states->stateCount() == 2, "state info block");
    if (states.get())
    {
        std::string listing;
        // The count comes from the file, so the second condition keeps s inside the two-entry
        // arrays of expected values. A wrong count has been reported before the loop.
        for (size_t s = 0; s < states->stateCount() && s < 2; ++s)
        {
            char line[128];
            // snprintf cuts off a line that is too long for the buffer, so a long state name read
            // from the file cannot overrun it.
            std::snprintf(line, sizeof line, "%s%d \"%s\" at time %g", s ? ", " : "", states->stateId(s),
                          text(states->stateName(s)).c_str(), states->stateReferenceValue(s));
            listing += line;
            check.expect(states->stateId(s) == kStateIds[s] && states->stateReferenceValue(s) == kStateTimes[s] &&
                             states->stateReferenceValueType(s) == StateInfoBlock::TIME,
                         "state " + std::to_string(kStateIds[s]));
        }
        std::printf("  states: %s\n", listing.c_str());
    }

    // One row of expectations per result. The pointers refer to the id constants and the model's
    // arrays, which outlive the table, and each must lead to two entries.
    struct ResultCheck
    {
        int blockId, resultId;
        ResultBlock::ResultType type;
        const char* name;
        const int* valuesBlockIds;
        const std::vector<float>* values;
    };
    const ResultCheck results[] = {
        {kScalarBlockId, kScalarResultId, ResultBlock::SCALAR, "Temperature", kScalarValuesBlockIds, model.temperature},
        {kVectorBlockId, kVectorResultId, ResultBlock::VECTOR, "Velocity", kVectorValuesBlockIds, model.velocity}};
    // Both results share the same checks; the type only decides which values are printed. A result
    // block that is missing skips its states, but the next result is still checked.
    for (const ResultCheck& expected : results)
    {
        PtrRef<ResultBlock> result = readBlock<ResultBlock>(database, Block::RESULT, expected.blockId);
        check.expect(result.get() != nullptr, std::string("result ") + expected.name);
        if (!result.get()) continue;
        check.expect(result->resultId() == expected.resultId && result->type() == expected.type &&
                         text(result->name()) == expected.name && result->stateCount() == 2,
                     std::string("result ") + expected.name);
        std::string listing;
        for (size_t s = 0; s < result->stateCount() && s < 2; ++s)
        {
            // Each state should list exactly one values block, such as {11} for the first
            // temperature state. The values are then read by the expected id, even if the list
            // differs.
            const std::vector<int> ids = result->resultValuesBlocks(s);
            check.expect(result->stateId(s) == kStateIds[s] && ids == std::vector<int>{expected.valuesBlockIds[s]},
                         std::string("states of result ") + expected.name);
            PtrRef<ResultValuesBlock> values = readBlock<ResultValuesBlock>(database, Block::RESULT_VALUES, expected.valuesBlockIds[s]);
            // A missing block gives an empty list, so the code below can print "no values" without
            // another null test.
            const std::vector<float> read = values.get() ? values->resultValues() : std::vector<float>();
            check.expect(values.get() && read == expected.values[s] && values->mapToBlockId() == kNodeBlockId,
                         std::string("values of result ") + expected.name);
            char line[160];
            // The size tests protect the fixed indexes. A scalar needs 27 values to reach node 26,
            // and a vector needs 81, as node 26 starts at 78 and ends at 80.
            if (expected.type == ResultBlock::SCALAR && read.size() >= 27)
                std::snprintf(line, sizeof line, "%sstate %d: node 0 %g, node 26 %g", s ? "; " : "", result->stateId(s), read[0], read[26]);
            else if (read.size() >= 81)
                std::snprintf(line, sizeof line, "%sstate %d: node 26 (%g, %g, %g)", s ? "; " : "", result->stateId(s), read[78],
                              read[79], read[80]);
            else
                std::snprintf(line, sizeof line, "%sstate %d: no values", s ? "; " : "", result->stateId(s));
            listing += line;
        }
        std::printf("  result %d \"%s\" (%s): %s\n", result->resultId(), text(result->name()).c_str(),
                    expected.type == ResultBlock::SCALAR ? "scalar" : "vector", listing.c_str());
    }

    PtrRef<TransformationResultBlock> motion = readBlock<TransformationResultBlock>(database, Block::TRANSFORMATION_RESULT, kMotionBlockId);
    check.expect(motion.get() && motion->resultId() == kMotionResultId && text(motion->name()) == "Rigid motion" &&
                     motion->stateCount() == 2,
                 "transformation result");
    if (motion.get())
    {
        std::string listing;
        for (size_t s = 0; s < motion->stateCount() && s < 2; ++s)
        {
            check.expect(motion->transformationResultValuesBlocks(s) == std::vector<int>{kMotionValuesBlockIds[s]},
                         "states of the transformation result");
            PtrRef<TransformationResultValuesBlock> matrix =
                readBlock<TransformationResultValuesBlock>(database, Block::TRANSFORMATION_RESULT_VALUES, kMotionValuesBlockIds[s]);
            check.expect(matrix.get() != nullptr, "transformation matrix block");
            // The missing block has been reported just above; only the remaining states are still
            // to be checked.
            if (!matrix.get()) continue;
            // Starts as a type other than the expected one, so the check below fails if the call
            // leaves it untouched.
            Block::BlockType targetType = Block::NODES;
            const int target = matrix->mapToBlockId(&targetType);
            const Mat4d m = matrix->matrix();
            check.expect(target == kElementBlockId && targetType == Block::ELEMENTS && sameMatrices(m, model.motion[s]),
                         "transformation matrix of state " + std::to_string(kStateIds[s]));
            char line[160];
            // The shift is printed from the fourth column of the matrix, rows 0 to 2.
            std::snprintf(line, sizeof line, "%sstate %d moves element block %d by (%g, %g, %g)", s ? "; " : "",
                          motion->stateId(s), target, m(0, 3), m(1, 3), m(2, 3));
            listing += line;
        }
        std::printf("  transformation result %d \"%s\": %s\n", motion->resultId(), text(motion->name()).c_str(), listing.c_str());
    }
}

// Checks the single case against the model. Without a case there is nothing further to compare,
// and the wrong count has already been reported.
void readCase(const Model& model, File* file, Checker& check)
{
    check.expect(file->fileCaseCount() == 1, "case count");
    Case* viewCase = file->fileCaseCount() ? file->fileCase(0) : nullptr;
    if (!viewCase) return;

    // The smart pointer needs a pointer to a non-const image, hence the cast; the image is only
    // read here. It may be null, which the print and the last check both allow for.
    PtrRef<Image> snapshot = const_cast<Image*>(viewCase->snapshot());
    const PropertySetCollection* properties = viewCase->properties();
    std::printf("  case %d \"%s\" of database %d: %zu property sets, snapshot %u x %u\n", viewCase->id(),
                text(viewCase->name()).c_str(), viewCase->databaseId(), properties ? properties->count() : 0,
                snapshot.get() ? snapshot->width() : 0, snapshot.get() ? snapshot->height() : 0);
    std::printf("    \"%s\"\n", text(viewCase->description()).c_str());
    check.expect(viewCase->id() == kCaseId && viewCase->databaseId() == kDatabaseId && viewCase->name() == model.caseName,
                 "case id, database or name");
    check.expect(viewCase->description() == model.caseDescription, "case description");
    // Missing properties are printed as zero sets above, and count as a mismatch here.
    check.expect(sameCollections(properties, model.caseProperties.get()), "case properties");
    // The snapshot is stored as JPEG: only its size comes back unchanged.
    check.expect(snapshot.get() && snapshot->width() == unsigned(kSnapshotWidth) && snapshot->height() == unsigned(kSnapshotHeight),
                 "case snapshot");
}

// Opens the file anew with a File object of its own, so the values compared come from the stored
// file and not from the objects that wrote it. It answers false if the file does not open or if
// any check failed.
bool readAndCompare(const Model& model, const Str& path, const Str& password)
{
    PtrRef<File> file = new File();
    if (!file->open(path, password))
    {
        std::printf("could not open %s\n", path.toUtf8().c_str());
        return false;
    }

    Checker check;
    std::printf("read back:\n");
    check.expect(file->databaseCount() == 1, "database count");
    // The pointer is tested as well as the count, since the blocks are read through it.
    if (file->databaseCount() && file->database(0)) readModelBlocks(model, file->database(0), check);
    readCase(model, file.get(), check);

    check.expect(file->userTextFileCount() == 1, "user text file count");
    if (file->userTextFileCount())
    {
        std::printf("  user text \"%s\": \"%s\"\n", text(file->userTextFileName(0)).c_str(),
                    text(file->userTextFileContent(0)).c_str());
        check.expect(file->userTextFileName(0) == model.notesName && file->userTextFileContent(0) == model.notesText,
                     "user text file");
    }

    // The call is an argument, so the file is closed whatever the earlier checks found. It comes
    // last because the checks above still read from the file.
    check.expect(file->close(), "the file read closes");
    return check.mismatches() == 0;
}

// ---------------------------------------------------------------------------------------------

bool parseArguments(int argc, char** argv, std::string* path, std::string* password)
{
    // Each argument overwrites what was set before, so the last file name and the last password
    // count. A final --password without a value matches none of the accepted forms and is refused,
    // while a value after it is taken as it is, even with a leading dash.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--password" && i + 1 < argc) *password = argv[++i];
        else if (arg.rfind("--password=", 0) == 0) *password = arg.substr(std::strlen("--password="));
        else if (!arg.empty() && arg[0] != '-') *path = arg;
        else return false;
    }
    // Refuses an empty password, as from "--password=". The default is set by the caller, so
    // leaving the option out is accepted.
    return !password->empty();
}

// Runs the whole example and gives the exit code: 0 when the data read equals the data written, 1
// when a stage fails, 2 for wrong arguments.
int run(int argc, char** argv)
{
    std::string path = "example.wqfx";
    std::string password = kDemoPassword;
    if (!parseArguments(argc, argv, &path, &password))
    {
        std::printf("usage: tov_example [FILE] [--password TEXT]\n");
        return 2;
    }

    // Start-up: the core first, then the result-file component with the core's handle.
    PtrRef<Instance> instance = CoreComponent::initialize();
    // The core instance was declared first and so is released last on return, after the model and
    // the other locals.
    if (!WQFxComponent::initialize(instance.get())) return 1;
    std::printf("result-file component %s started\n", text(WQFxComponent::versionString()).c_str());

    const Model model = buildModel();
    // The program's own text is UTF-8; fromUtf8 refuses anything else (with an exception).
    const Str filePath = Str::fromUtf8(path);
    const Str filePassword = Str::fromUtf8(password);
    if (!writeModel(model, filePath, filePassword)) return 1;

    std::error_code error;
    // With the error code passed in, a failure to get the size does not throw. The size is only
    // for the message, which then shows 0 bytes.
    const auto size = std::filesystem::file_size(path, error);
    std::printf("wrote %s (%llu bytes, encrypted, digitally signed): %zu nodes, %zu elements, 2 states, "
                "2 results, 1 transformation result, 1 case, 1 user text file\n",
                path.c_str(), error ? 0ull : static_cast<unsigned long long>(size), model.nodes.size(), model.elementTypes.size());

    if (!readAndCompare(model, filePath, filePassword))
    {
        std::printf("check FAILED: what was read differs from what was written\n");
        return 1;
    }
    std::printf("check passed: what was read equals what was written\n");
    return 0;
}

}  // namespace

// Turns an exception derived from std::exception into a message and exit code 1, for instance one
// from a text that is not valid UTF-8. The references held in run are released while the exception
// travels here.
int main(int argc, char** argv)
{
    try
    {
        return run(argc, argv);
    }
    catch (const std::exception& e)
    {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
}
