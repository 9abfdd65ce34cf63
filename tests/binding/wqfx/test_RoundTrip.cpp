// A file written through the result-file library's entry points, closed, and read back through
// them; and what a file object does when the client lets go of its objects early.

#include "WQFxClient.h"

#include <cstdlib>
#include <filesystem>

using namespace wqfxtest;
using tovtest::raised;
using tovtest::strText;
using tovtest::takeStr;

namespace {

// Hands back what the command printed, with stderr folded in by the redirect, and drops the exit
// status, so callers judge a tool by searching its text. If the pipe cannot be opened the result
// is an empty string, in which a search for an expected word fails.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        // Each pass appends exactly the n bytes that fread delivered, so a short last piece adds
        // no stale buffer content and a zero byte does not cut the text. A count of 0 ends the
        // loop.
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Turns the handle of a concrete block class into the Block handle that Database_writeBlock takes.
// The entry point's name is built from `cls`, as in "NodeBlock" giving "NodeBlock_SWIGUpcast", so
// `cls` has to be the class whose constructor made the block.
void* upcast(const char* cls, void* block)
{
    return fx<void*(void*)>(std::string(cls) + "_SWIGUpcast")(block);
}

// Writes a block of class `cls` and gives the entry point's answer as a bool: 1 is true, a refusal
// is false. The client's reference is left alone, so the caller still has to release the block
// afterwards.
bool writeBlock(void* database, const char* cls, void* block)
{
    return fx<unsigned(void*, void*)>("Database_writeBlock")(database, upcast(cls, block)) == 1u;
}

// Gives back one reference through the delete entry point of the block's own class. A block the
// client made already has that reference; a block that was looked up needs an addRef first.
void release(const char* cls, void* block)
{
    fx<void(void*)>(std::string("delete_") + cls)(block);
}

// A looked-up block, taken over with the client's reference.
void* lookUp(void* database, int type, unsigned index)
{
    // The entry point hands the block out with a count of 0, so no one owns it yet. Adding a
    // reference brings it to 1, which the caller's later release takes back to 0. Without it, that
    // release would give up a reference the client does not hold. A null result is passed on
    // untouched for the caller to check.
    void* block = fx<void*(void*, int, unsigned)>("Database_blockByIndex")(database, type, index);
    if (!block) return nullptr;
    EXPECT_EQ(refCount(block), 0);
    addRef(block);
    return block;
}

// The smallest model a database can be finished with: state info and a one-part geometry.
void writeMinimalModel(void* database)
{
    // The one state has id 1, reference value 0 and reference value type 0. The block is released
    // as soon as it is written, since the database does not need the client's reference to finish.
    void* states = fx<void*()>("new_StateInfoBlock")();
    EXPECT_EQ(fx<unsigned(void*, int, void*, float, int)>("StateInfoBlock_addStateInfo")(states, 1, Str(u""), 0.f, 0),
              1u);
    EXPECT_TRUE(writeBlock(database, "StateInfoBlock", states));
    release("StateInfoBlock", states);
    // The block has room for one geometry. Its index 0 gets element block 2 as part 3. That
    // element block does not have to be in the database: some tests close a file successfully with
    // this model and no element block at all.
    void* geometry = fx<void*(unsigned)>("new_GeometryBlock")(1);
    EXPECT_EQ(fx<unsigned(void*, unsigned, int, int)>("GeometryBlock_addElementBlock")(geometry, 0, 2, 3), 1u);
    EXPECT_TRUE(writeBlock(database, "GeometryBlock", geometry));
    release("GeometryBlock", geometry);
}

// Eight xyz triples, the corners of a unit cube: nodes 0 to 3 go round the face at z = 0 and nodes
// 4 to 7 round the face at z = 1 in the same order. Node i starts at entry 3 * i, so node 6 is
// entries 18 to 20, the point (1, 1, 1).
const std::vector<float> kCoordinates = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};

// The model's eight nodes as node block 1.
void writeNodes(void* database)
{
    // Block id 1 is what element blocks name in NodeBlockId_set and result values in
    // setMapToBlockId, so it has to change together with them. The coordinate array is deleted
    // before the block is written, so the block has to manage without it from then on.
    void* nodes = fx<void*(int, unsigned)>("new_NodeBlock")(1, 0);
    void* coordinates = newFloatArr(kCoordinates);
    EXPECT_EQ(fx<unsigned(void*, void*)>("NodeBlock_setNodes__SWIG_1")(nodes, coordinates), 1u);
    deleteFloatArr(coordinates);
    EXPECT_TRUE(writeBlock(database, "NodeBlock", nodes));
    release("NodeBlock", nodes);
}

}  // namespace

// Writes one block of nearly every kind into a password-protected file, lets outside archive tools
// judge the result, then reads each value back through a new file object. The same object is
// afterwards reopened and used for appending. The inner scope keeps the writer's handles apart
// from the reader's, so nothing read back can come from a handle still left over.
TEST(WQFxRoundTrip, WrittenModelReadsBackWithItsPassword)
{
    // The record of raised errors is shared between tests. Emptying it first makes the later
    // checks speak for this test alone.
    raised().clear();
    TempFile path("roundtrip.wqfx");
    Str fileName(path.path16());
    Str password(u"s3cret");
    {
        // The password has to be in the settings before File_create takes them. The client deletes
        // its settings right after the call, and the file still encrypts what is written later, so
        // it does not depend on the client's handle.
        void* settings = fx<void*()>("new_FileSettings")();
        fx<void(void*, void*)>("FileSettings_Password_set")(settings, password);
        fx<void(void*, unsigned)>("FileSettings_CreateDigitalSignature_set")(settings, 1);
        fx<void(void*, void*)>("FileSettings_VendorName_set")(settings, Str(u"Vendor"));
        void* file = fx<void*()>("new_File")();
        ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(file, fileName, settings), 1u);
        fx<void(void*)>("delete_FileSettings")(settings);
        void* database = fx<void*(void*, void*, int)>("new_Database")(file, Str(u"model"), 0);

        writeNodes(database);

        // Mixed elements with ids: two triangles, a quad and a hexahedron.
        void* elements = fx<void*(int, unsigned, unsigned)>("new_ElementBlock")(2, 1, 0);
        // The connectivity has no separators: each element takes as many indices as its type
        // needs, in the order of the types. Here 3 + 4 + 3 + 8 makes 18 indices, so the triangles
        // are 0 1 2 and 2 3 0, with the quad 0 1 2 3 between them. The ids run one per element, 10
        // to 13.
        void* types = fx<void*()>("new_ElementTypeArr__SWIG_0")();
        for (int type : {3, 5, 3, 12}) fx<void(void*, int)>("ElementTypeArr_Add")(types, type);
        void* connectivity = newIntArr({0, 1, 2, 0, 1, 2, 3, 2, 3, 0, 0, 1, 2, 3, 4, 5, 6, 7});
        void* ids = newIntArr({10, 11, 12, 13});
        fx<void(void*, void*, void*, void*)>("ElementBlock_setElements__SWIG_0")(elements, types, connectivity, ids);
        fx<void(void*, int)>("ElementBlock_NodeBlockId_set")(elements, 1);
        // Four elements give three groups because elements of one type are gathered: both
        // triangles share a group, and the quad and the hexahedron have one each.
        EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_ElementGroupCount_get")(elements), 3u);
        fx<void(void*)>("delete_ElementTypeArr")(types);
        deleteIntArr(connectivity);
        deleteIntArr(ids);
        EXPECT_TRUE(writeBlock(database, "ElementBlock", elements));
        release("ElementBlock", elements);

        // The name belongs to part 3 of geometry 0, the same pair under which the geometry block
        // below places element block 2.
        void* info = fx<void*(unsigned)>("new_GeometryInfoBlock")(1);
        fx<void(void*, unsigned, int, void*)>("GeometryInfoBlock_addPartInfo")(info, 0, 3, Str(u"housing"));
        EXPECT_TRUE(writeBlock(database, "GeometryInfoBlock", info));
        release("GeometryInfoBlock", info);

        // The arguments after the block are the state id, its name, its reference value and the
        // type of that value. The ids 1 and 2 are the ones the geometry and the results refer to,
        // while the reader asks for states by index, 0 and 1.
        void* states = fx<void*()>("new_StateInfoBlock")();
        auto addState = fx<unsigned(void*, int, void*, float, int)>("StateInfoBlock_addStateInfo");
        EXPECT_EQ(addState(states, 1, Str(u""), 0.5f, 0), 1u);
        EXPECT_EQ(addState(states, 2, Str(u"Load step"), 1.5f, 2), 1u);
        EXPECT_TRUE(writeBlock(database, "StateInfoBlock", states));
        release("StateInfoBlock", states);

        // Both states show the same element block 2 as part 3, so the mesh is stored once and only
        // the results differ between the states.
        void* geometry = fx<void*(unsigned)>("new_GeometryBlock")(1);
        for (int state : {1, 2})
            EXPECT_EQ(fx<unsigned(void*, unsigned, int, int, int)>("GeometryBlock_addElementBlockForState")(geometry, 0,
                                                                                                           2, state, 3),
                      1u);
        EXPECT_TRUE(writeBlock(database, "GeometryBlock", geometry));
        release("GeometryBlock", geometry);

        // A scalar and a vector result on the nodes, with values for both states.
        void* scalar = fx<void*(int, int, int)>("new_ResultBlock")(20, 0, 0);
        // The second argument is the result's type, 0 for the scalar and 1 for the vector. The
        // vector gets a result id but no name, so that the reader can show which name it is given.
        void* vector = fx<void*(int, int, int)>("new_ResultBlock")(21, 1, 0);
        fx<void(void*, int)>("ResultBlock_ResultId_set")(scalar, 1);
        fx<void(void*, int)>("ResultBlock_ResultId_set")(vector, 2);
        fx<void(void*, void*)>("ResultBlock_Name_set")(scalar, Str(u"Temperature"));
        // Values blocks get ids from their state: 101 and 102 for the scalar, 201 and 202 for the
        // vector. The result block stores just such an id with its state, so a values block can be
        // written and released before the result block that names it.
        for (int state : {1, 2}) {
            void* values = fx<void*(int, int, unsigned)>("new_ResultValuesBlock")(100 + state, 1, 0);
            fx<unsigned(void*, int, int)>("ResultValuesBlock_setMapToBlockId")(values, 1, NODES);
            // One value for each of the eight nodes, 10 for state 1 and 20 for state 2.
            void* data = newFloatArr(std::vector<float>(8, 10.f * state));
            EXPECT_EQ(fx<unsigned(void*, void*)>("ResultValuesBlock_setResultValues__SWIG_1")(values, data), 1u);
            deleteFloatArr(data);
            EXPECT_TRUE(writeBlock(database, "ResultValuesBlock", values));
            release("ResultValuesBlock", values);
            fx<unsigned(void*, int, int)>("ResultBlock_addResultValuesBlock__SWIG_0")(scalar, 100 + state, state);

            void* vectors = fx<void*(int, int, unsigned)>("new_ResultValuesBlock")(200 + state, 3, 0);
            fx<unsigned(void*, int, int)>("ResultValuesBlock_setMapToBlockId")(vectors, 1, NODES);
            // The room for eight vectors is set aside first, then they are added one by one. Node
            // n gets (n, state, -n), so a mix-up of nodes, states or components shows up when the
            // values are read.
            EXPECT_EQ(fx<unsigned(void*, int)>("ResultValuesBlock_allocateResultValues")(vectors, 8), 1u);
            for (int n = 0; n < 8; ++n)
                fx<unsigned(void*, float, float, float)>("ResultValuesBlock_addResultValue3d__SWIG_1")(vectors, n, state,
                                                                                                      -n);
            EXPECT_TRUE(writeBlock(database, "ResultValuesBlock", vectors));
            release("ResultValuesBlock", vectors);
            fx<unsigned(void*, int, int)>("ResultBlock_addResultValuesBlock__SWIG_0")(vector, 200 + state, state);
        }
        EXPECT_TRUE(writeBlock(database, "ResultBlock", scalar));
        EXPECT_TRUE(writeBlock(database, "ResultBlock", vector));
        release("ResultBlock", scalar);
        release("ResultBlock", vector);

        // The result names its values block 31 before that block exists, which works because the
        // link is just an id. Both blocks are still written before the close.
        void* transformation = fx<void*(int)>("new_TransformationResultBlock")(30);
        fx<void(void*, int)>("TransformationResultBlock_ResultId_set")(transformation, 3);
        fx<unsigned(void*, int)>("TransformationResultBlock_addTransformationResultValuesBlock__SWIG_1")(transformation,
                                                                                                        31);
        // This mapping points at element block 2 rather than at nodes, so the reader has to bring
        // back both the id and the kind of block.
        void* matrixBlock = fx<void*(int)>("new_TransformationResultValuesBlock")(31);
        EXPECT_EQ(fx<unsigned(void*, int, int)>("TransformationResultValuesBlock_setMapToBlockId")(matrixBlock, 2,
                                                                                                   ELEMENTS),
                  1u);
        EXPECT_TRUE(writeBlock(database, "TransformationResultValuesBlock", matrixBlock));
        EXPECT_TRUE(writeBlock(database, "TransformationResultBlock", transformation));
        release("TransformationResultValuesBlock", matrixBlock);
        release("TransformationResultBlock", transformation);

        void* viewCase = fx<void*(void*, void*, int, int)>("new_Case")(file, Str(u"view"), 0, 0);
        fx<void(void*, void*)>("Case_Description_set")(viewCase, Str(u"front view"));
        EXPECT_EQ(fx<unsigned(void*, void*, void*)>("File_addUserTextFile")(file, Str(u"notes"), Str(u"hi")), 1u);
        // Many of the setters above answer nothing, and some answers are not looked at. A refusal
        // by one of them would have been raised, and would show here.
        EXPECT_NONE_RAISED();

        // The client lets go of its database and case before the close: the file keeps them.
        fx<void(void*)>("delete_Database")(database);
        fx<void(void*)>("delete_Case")(viewCase);
        // The close is what commits the file, so it has to come before the file object is deleted;
        // a file deleted while open leaves nothing on disk.
        EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
        fx<void(void*)>("delete_File")(file);
        EXPECT_NONE_RAISED();
    }

    // The listing needs no password, because zip encryption covers the contents of the entries and
    // not their names. The user text "notes" has to appear with the ending .txt.
    std::string listing = run("unzip -l '" + path.path() + "'");
    for (const char* entry : {"WQF.xml", "Database000/Database.xml", "Database000/Database-TOC.xml",
                              "Case0/Case.xml", "UserData/notes.txt"})
        EXPECT_NE(listing.find(entry), std::string::npos) << entry << " missing from\n" << listing;
    // The 7z test reads every entry with the password, which is attached directly to the -p
    // switch, and checks it against its checksum.
    EXPECT_NE(run("7z t -ps3cret '" + path.path() + "'").find("Everything is Ok"), std::string::npos);
    EXPECT_EQ(fx<unsigned(void*)>("File_isWQFxFile")(fileName), 1u);

    // Without the password the file is refused with the component's message, not read as garbage.
    void* file = fx<void*()>("new_File")();
    EXPECT_EQ(fx<unsigned(void*, void*)>("File_open")(file, fileName), 0u);
    EXPECT_NONE_RAISED();
    // The refused open was answered with 0 and raised nothing, and it leaves the file object
    // usable: the same one opens the file once the password is given.
    ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_openWithPassword")(file, fileName, password), 1u);
    ASSERT_EQ(fx<unsigned(void*)>("File_DatabaseCount_get")(file), 1u);
    // This handle is lent by the file, so the test neither adds a reference nor deletes it.
    void* database = fx<void*(void*, unsigned)>("File_database")(file, 0);
    EXPECT_EQ(takeStr(fx<void*(void*)>("Database_Name_get")(database)), u"model");
    // Two states with a scalar and a vector block each: 101, 102, 201 and 202.
    EXPECT_EQ(fx<unsigned(void*, int)>("Database_blockCount")(database, RESULT_VALUES), 4u);

    void* nodes = lookUp(database, NODES, 0);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(takeVec3fArr(fx<void*(void*)>("NodeBlock_nodes")(nodes)), kCoordinates);
    release("NodeBlock", nodes);

    void* elements = lookUp(database, ELEMENTS, 0);
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(fx<unsigned(void*)>("ElementBlock_ElementGroupCount_get")(elements), 3u);
    void* groupNodes = newIntArr();
    // The id array starts with a 99 that belongs to no element. It has to be gone after the call,
    // which shows that elementGroup replaces what an array holds instead of adding to it. The same
    // two arrays can therefore serve for the next group.
    void* groupIds = newIntArr({99});
    auto group = fx<unsigned(void*, unsigned, void*, void*)>("ElementBlock_elementGroup");
    EXPECT_EQ(fx<int(void*, unsigned)>("ElementBlock_elementGroupType")(elements, 0), 3);
    EXPECT_EQ(group(elements, 0, groupNodes, groupIds), 1u);
    // Group 0 joins the first and third elements, so their indices follow each other and the ids
    // are 10 and 12, without the quad's 11.
    EXPECT_EQ(intArrValues(groupNodes), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(intArrValues(groupIds), (std::vector<int>{10, 12}));
    EXPECT_EQ(group(elements, 2, groupNodes, groupIds), 1u);
    EXPECT_EQ(intArrValues(groupNodes), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(intArrValues(groupIds), (std::vector<int>{13}));
    deleteIntArr(groupNodes);
    deleteIntArr(groupIds);
    release("ElementBlock", elements);

    void* states = lookUp(database, STATE_INFO, 0);
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(fx<unsigned(void*)>("StateInfoBlock_StateCount_get")(states), 2u);
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned)>("StateInfoBlock_stateName")(states, 0)), u"State 1");
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned)>("StateInfoBlock_stateName")(states, 1)), u"Load step");
    EXPECT_EQ(fx<float(void*, unsigned)>("StateInfoBlock_stateReferenceValue")(states, 1), 1.5f);
    EXPECT_EQ(fx<int(void*, unsigned)>("StateInfoBlock_stateReferenceValueType")(states, 1), 2);
    release("StateInfoBlock", states);

    void* info = lookUp(database, GEOMETRY_INFO, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned, unsigned)>("GeometryInfoBlock_partName")(info, 0, 0)), u"housing");
    release("GeometryInfoBlock", info);

    // Looking up by id skips the helper above, so the reference that the later release gives back
    // has to be added by hand. The id is the block's own 20, not its result id 1.
    void* scalar = fx<void*(void*, int, int)>("Database_blockById")(database, RESULT, 20);
    ASSERT_NE(scalar, nullptr);
    addRef(scalar);
    EXPECT_EQ(takeStr(fx<void*(void*)>("ResultBlock_Name_get")(scalar)), u"Temperature");
    // The argument is a state index: 1 is the second state, whose id is 2, and so its values block
    // is 100 + 2.
    EXPECT_EQ(takeIntArr(fx<void*(void*, unsigned)>("ResultBlock_resultValuesBlocks")(scalar, 1)),
              (std::vector<int>{102}));
    release("ResultBlock", scalar);
    void* vector = fx<void*(void*, int, int)>("Database_blockById")(database, RESULT, 21);
    ASSERT_NE(vector, nullptr);
    addRef(vector);
    // No name was set on this block, so the reader gets one made from the type and the result id
    // 2, not from the block id 21.
    EXPECT_EQ(takeStr(fx<void*(void*)>("ResultBlock_Name_get")(vector)), u"Vector result 2");
    EXPECT_EQ(fx<int(void*)>("ResultBlock_Type_get")(vector), 1);
    release("ResultBlock", vector);

    void* values = fx<void*(void*, int, int)>("Database_blockById")(database, RESULT_VALUES, 202);
    ASSERT_NE(values, nullptr);
    addRef(values);
    // Block 202 holds the vectors of state 2, laid out node by node: node 3 gives 3, 2, -3, and
    // the eight nodes give 24 floats.
    std::vector<float> expected;
    for (int n = 0; n < 8; ++n) expected.insert(expected.end(), {float(n), 2.f, float(-n)});
    EXPECT_EQ(takeFloatArr(fx<void*(void*)>("ResultValuesBlock_resultValues")(values)), expected);
    EXPECT_EQ(fx<int(void*)>("ResultValuesBlock_Dimension_get")(values), 3);
    release("ResultValuesBlock", values);

    void* matrixBlock = lookUp(database, TRANSFORMATION_RESULT_VALUES, 0);
    ASSERT_NE(matrixBlock, nullptr);
    // The kind comes back through the pointer and the id as the return value. Starting from -1
    // means the expected kind can only have been put there by the call.
    int kind = -1;
    EXPECT_EQ(fx<int(void*, int*)>("TransformationResultValuesBlock_mapToBlockId")(matrixBlock, &kind), 2);
    EXPECT_EQ(kind, ELEMENTS);
    release("TransformationResultValuesBlock", matrixBlock);

    ASSERT_EQ(fx<unsigned(void*)>("File_FileCaseCount_get")(file), 1u);
    void* viewCase = fx<void*(void*, unsigned)>("File_fileCase")(file, 0);
    EXPECT_EQ(takeStr(fx<void*(void*)>("Case_Name_get")(viewCase)), u"view");
    EXPECT_EQ(takeStr(fx<void*(void*)>("Case_Description_get")(viewCase)), u"front view");
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned)>("File_userTextFileName")(file, 0)), u"notes");
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned)>("File_userTextFileContent")(file, 0)), u"hi");
    EXPECT_EQ(tovtest::strText(fx<void*(void*)>("FileSettings_VendorName_get")(fx<void*(void*)>("File_settings")(file))),
              u"");
    EXPECT_NONE_RAISED();

    // Opening again with the same object closes the first file first; the databases it read are its own.
    ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_openWithPassword")(file, fileName, password), 1u);
    // The count is 1 and not 2, so databases from the earlier open do not pile up in a reused file
    // object.
    EXPECT_EQ(fx<unsigned(void*)>("File_DatabaseCount_get")(file), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);

    // Appending through the binding with the password keeps the file readable.
    ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_openForAppendWithPassword")(file, fileName, password), 1u);
    // Id 0 belongs to the database already in the file, so the added one takes id 1. It gets a
    // complete small model of its own before the close.
    void* second = fx<void*(void*, void*, int)>("new_Database")(file, Str(u"more"), 1);
    writeMinimalModel(second);
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
    // This time the client's reference outlives the close, the reverse of the first database,
    // which was let go before it.
    fx<void(void*)>("delete_Database")(second);
    // Appending without the password is refused with 0. The open that follows finds both
    // databases, so the refused attempt did no damage to the file.
    EXPECT_EQ(fx<unsigned(void*, void*)>("File_openForAppend")(file, fileName), 0u);
    ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_openWithPassword")(file, fileName, password), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("File_DatabaseCount_get")(file), 2u);
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
    fx<void(void*)>("delete_File")(file);
    EXPECT_NONE_RAISED();
    // The archive is tested once more because the append changed it: the old and the new entries
    // all have to be readable with the one password.
    EXPECT_NE(run("7z t -ps3cret '" + path.path() + "'").find("Everything is Ok"), std::string::npos);
}

// Only a close that succeeds commits: a file deleted while open writes nothing.
TEST(WQFxRoundTrip, FileDeletedWhileOpenWritesNothing)
{
    // The model is complete, so nothing but the missing close can be the reason that no file
    // appears. The settings are deleted last here, after the file that was created with them.
    raised().clear();
    TempFile path("dropped.wqfx");
    Str fileName(path.path16());
    void* settings = fx<void*()>("new_FileSettings")();
    void* file = fx<void*()>("new_File")();
    ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(file, fileName, settings), 1u);
    void* database = fx<void*(void*, void*, int)>("new_Database")(file, Str(u"db"), 0);
    writeMinimalModel(database);
    fx<void(void*)>("delete_Database")(database);
    fx<void(void*)>("delete_File")(file);
    fx<void(void*)>("delete_FileSettings")(settings);
    EXPECT_NONE_RAISED();
    // Asking about a path where nothing exists is answered with 0. The check of the file system
    // then makes sure that not even a partial file was left there.
    EXPECT_EQ(fx<unsigned(void*)>("File_isWQFxFile")(fileName), 0u);
    EXPECT_FALSE(std::filesystem::exists(path.path()));
}

// Follows the reference count of images that the core library makes and the result-file library
// uses. On the way in, the case takes its own reference on a snapshot and none on a texture. On
// the way out, each call hands over a new image with a count of 0, which the client has to take
// over.
TEST(WQFxRoundTrip, CaseImagesAreSharedOnTheWayInAndHandedOverOnTheWayOut)
{
    raised().clear();
    TempFile path("images.wqfx");
    Str fileName(path.path16());
    void* settings = fx<void*()>("new_FileSettings")();
    void* file = fx<void*()>("new_File")();
    ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(file, fileName, settings), 1u);
    void* database = fx<void*(void*, void*, int)>("new_Database")(file, Str(u"db"), 0);
    writeMinimalModel(database);
    void* viewCase = fx<void*(void*, void*, int, int)>("new_Case")(file, Str(u"view"), 3, 0);

    // Two by two pixels of three bytes each. All twelve values differ, so a swapped channel, row
    // or pixel cannot go unnoticed.
    const unsigned char rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    void* image = cx<void*()>("new_Image__SWIG_0")();
    cx<void(void*, const unsigned char*, unsigned, unsigned)>("Image_setFromRgb")(image, rgb, 2, 2);
    fx<void(void*, void*)>("Case_Snapshot_set")(viewCase, image);
    // One reference is the client's from making the image, the other is the case's.
    EXPECT_EQ(refCount(image), 2);
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("Case_addImage")(viewCase, Str(u"steel"), image), 1u);
    EXPECT_EQ(refCount(image), 2);  // the texture is written at once; nothing of it is kept
    cx<void(void*)>("delete_Image")(image);  // the case's reference keeps the snapshot alive
    // The snapshot has to be written by now, from the reference the case kept, since the client
    // has already given up its own.
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
    EXPECT_NONE_RAISED();
    for (auto [cls, handle] : {std::pair<const char*, void*>{"Case", viewCase}, {"Database", database}, {"File", file}})
        fx<void(void*)>(std::string("delete_") + cls)(handle);
    fx<void(void*)>("delete_FileSettings")(settings);

    file = fx<void*()>("new_File")();
    ASSERT_EQ(fx<unsigned(void*, void*)>("File_open")(file, fileName), 1u);
    viewCase = fx<void*(void*, unsigned)>("File_fileCase")(file, 0);
    // The id is the 3 given to new_Case, and it is not the index: the file's one case is looked up
    // at index 0.
    EXPECT_EQ(fx<int(void*)>("Case_Id_get")(viewCase), 3);
    EXPECT_EQ(fx<unsigned(void*)>("Case_ImageCount_get")(viewCase), 1u);
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned)>("Case_imageName")(viewCase, 0)), u"steel");
    void* first = fx<void*(void*, unsigned)>("Case_image")(viewCase, 0);
    // Asking twice for the same image gives two separate objects, so each has to be taken over and
    // deleted by itself.
    void* second = fx<void*(void*, unsigned)>("Case_image")(viewCase, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(refCount(first), 0);
    unsigned char read[12] = {};
    cx<void(void*, unsigned char*, unsigned)>("Image_getAsRgb")(first, read, sizeof read);
    // The pixels have to match byte for byte, so the texture has to be stored without loss.
    EXPECT_EQ(std::vector<unsigned char>(read, read + 12), std::vector<unsigned char>(rgb, rgb + 12));
    void* snapshot = fx<void*(void*)>("Case_Snapshot_get")(viewCase);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(refCount(snapshot), 0);
    EXPECT_EQ(cx<unsigned(void*)>("Image_Width_get")(snapshot), 2u);
    // Index 1 is just past the only image. The answer is null and nothing is raised.
    EXPECT_EQ(fx<void*(void*, unsigned)>("Case_image")(viewCase, 1), nullptr);
    // The reference added brings each count from 0 to 1, so the delete that follows gives back the
    // last one and frees the image.
    for (void* taken : {first, second, snapshot}) {
        addRef(taken);
        cx<void(void*)>("delete_Image")(taken);
    }
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
    fx<void(void*)>("delete_File")(file);
    EXPECT_NONE_RAISED();
}

namespace {

// A collection of one camera set whose projection is the given word; the schema knows only
// "perspective" and "ortho".
void* cameraCollection(const std::u16string& projection)
{
    // The returned collection carries its maker's one reference, so the caller has to delete it.
    // The set and the value are released here once they have been handed on, and the collection
    // remains usable without those references.
    void* collection = cx<void*()>("new_PropertySetCollection__SWIG_0")();
    Str type(u"camera");
    void* set = cx<void*(void*)>("new_PropertySet__SWIG_0")(type);
    Str key(u"projection_type");
    Str text(projection);
    void* value = cx<void*(void*)>("new_Variant__SWIG_9")(text);
    cx<void(void*, void*, void*)>("PropertySet_setValue")(set, key, value);
    cx<void(void*, void*)>("PropertySetCollection_addPropertySet")(collection, set);
    cx<void(void*)>("delete_Variant")(value);
    cx<void(void*)>("delete_PropertySet")(set);
    return collection;
}

}  // namespace

// A collection the schema refuses is never taken: the case keeps, and writes, the one it held.
TEST(WQFxRoundTrip, ACaseRefusingACollectionKeepsTheOneItHeld)
{
    // Uses two cases: one is offered a good collection and then a bad one, the other just the good
    // one. The second is the yardstick, because after the close both have to have written the same
    // properties.
    raised().clear();
    TempFile path("rejected-properties.wqfx");
    Str fileName(path.path16());
    void* settings = fx<void*()>("new_FileSettings")();
    void* file = fx<void*()>("new_File")();
    ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(file, fileName, settings), 1u);
    void* refusing = fx<void*(void*, void*, int, int)>("new_Case")(file, Str(u"refusing"), 0, 0);
    void* accepted = fx<void*(void*, void*, int, int)>("new_Case")(file, Str(u"accepted"), 1, 0);

    void* fisheye = cameraCollection(u"fisheye");
    void* ortho = cameraCollection(u"ortho");
    auto setProperties = fx<unsigned(void*, void*)>("Case_setProperties");
    // The good collection has to go in first, otherwise there would be nothing for the refusal to
    // leave in place. The refusal itself is the answer 0, and nothing is raised.
    EXPECT_EQ(setProperties(refusing, ortho), 1u);
    EXPECT_EQ(setProperties(refusing, fisheye), 0u);
    EXPECT_EQ(setProperties(accepted, ortho), 1u);
    EXPECT_NONE_RAISED();
    // The collection held comes back, shared: each case holds its own reference; the refused one
    // was not taken.
    EXPECT_EQ(fx<void*(void*)>("Case_properties")(refusing), ortho);
    // Three references are the client's and one for each case. The getter just called added none,
    // so what it returns must not be deleted by the client.
    EXPECT_EQ(refCount(ortho), 3);
    EXPECT_EQ(refCount(fisheye), 1);
    cx<void(void*)>("delete_PropertySetCollection")(fisheye);
    cx<void(void*)>("delete_PropertySetCollection")(ortho);
    // With the client's reference gone, the two cases alone keep the collection alive until the
    // file is written.
    EXPECT_EQ(refCount(fx<void*(void*)>("Case_properties")(refusing)), 2);

    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
    EXPECT_NONE_RAISED();
    for (auto [cls, handle] : {std::pair<const char*, void*>{"Case", refusing}, {"Case", accepted}, {"File", file}})
        fx<void(void*)>(std::string("delete_") + cls)(handle);
    fx<void(void*)>("delete_FileSettings")(settings);

    // The -Z1 switch prints bare entry names, one to a line. The number in the folder name follows
    // the case, 0 for the refusing one and 1 for the other.
    const std::string listing = run("unzip -Z1 '" + path.path() + "'");
    EXPECT_NE(listing.find("Case0/Case.xml"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Case0/WQFxProperties.xml"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Case1/WQFxProperties.xml"), std::string::npos) << listing;
    // The -p switch prints an entry's content. Equal texts show that no part of the refused
    // collection reached the first case.
    EXPECT_EQ(run("unzip -p '" + path.path() + "' Case0/WQFxProperties.xml"),
              run("unzip -p '" + path.path() + "' Case1/WQFxProperties.xml"));
}

// A refusal that an entry point cannot answer is raised with the component's message, and the
// block whose elements were refused is not written: the file holds no empty element block.
TEST(WQFxRoundTrip, RefusedElementsAreRaisedAndTheirBlockIsNotWritten)
{
    // Offers bad elements and names containing a NUL to several objects, checks the error raised
    // for each, and then closes the file normally. Reading it back shows that the refusals did not
    // spoil the rest.
    raised().clear();
    TempFile path("refused.wqfx");
    {
        void* settings = fx<void*()>("new_FileSettings")();
        void* file = fx<void*()>("new_File")();
        ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(file, Str(path.path16()), settings), 1u);
        fx<void(void*)>("delete_FileSettings")(settings);
        void* database = fx<void*(void*, void*, int)>("new_Database")(file, Str(u"model"), 0);
        // The nodes go in first, so the element block below refers to a node block that is there,
        // and the short connectivity remains the reason for its refusal.
        writeNodes(database);

        // A hexahedron's connectivity one index short.
        void* elements = fx<void*(int, unsigned, unsigned)>("new_ElementBlock")(2, 0, 0);
        fx<void(void*, int)>("ElementBlock_NodeBlockId_set")(elements, 1);
        void* types = fx<void*()>("new_ElementTypeArr__SWIG_0")();
        fx<void(void*, int)>("ElementTypeArr_Add")(types, 12);
        void* connectivity = newIntArr({0, 1, 2, 3, 4, 5, 6});
        fx<void(void*, void*, void*)>("ElementBlock_setElements__SWIG_1")(elements, types, connectivity);
        EXPECT_ONE_RAISED(Kind::Argument, "Too few element nodes supplied: 7 given, 8 needed.", std::nullopt);
        // The overload with ids raises the same message about the nodes, and the empty id list
        // draws none of its own.
        void* noIds = newIntArr();
        fx<void(void*, void*, void*, void*)>("ElementBlock_setElements__SWIG_0")(elements, types, connectivity, noIds);
        EXPECT_ONE_RAISED(Kind::Argument, "Too few element nodes supplied: 7 given, 8 needed.", std::nullopt);
        fx<void(void*)>("delete_ElementTypeArr")(types);
        deleteIntArr(connectivity);
        deleteIntArr(noIds);
        // The answer crosses: false, and nothing is raised.
        EXPECT_FALSE(writeBlock(database, "ElementBlock", elements));
        EXPECT_NONE_RAISED();
        release("ElementBlock", elements);

        // Names the file cannot hold are refused by setters without an answer.
        void* name = tovtest::newStr(u"a");
        // The NUL is appended as a Str of one character, which makes a name of two characters: "a"
        // and then the NUL.
        void* nul = cx<void*(char)>("new_Str__SWIG_3")('\0');
        cx<void(void*, void*)>("Str_add")(name, nul);
        tovtest::deleteStr(nul);
        void* info = fx<void*(unsigned)>("new_GeometryInfoBlock")(1);
        fx<void(void*, unsigned, int, void*)>("GeometryInfoBlock_addPartInfo")(info, 0, 3, name);
        EXPECT_ONE_RAISED(Kind::Argument, "The name of part 3 cannot be stored: it holds a NUL character.",
                          std::nullopt);
        // The refused part is not kept under some shortened name: geometry 0 still has no part.
        EXPECT_EQ(fx<unsigned(void*, unsigned)>("GeometryInfoBlock_partCount")(info, 0), 0u);
        release("GeometryInfoBlock", info);
        void* result = fx<void*(int, int, int)>("new_ResultBlock")(20, 0, 0);
        fx<void(void*, void*)>("ResultBlock_Name_set")(result, name);
        EXPECT_ONE_RAISED_CONTAINING(Kind::Argument, "holds a NUL character");
        // After a refusal the same block accepts a good name, so the error leaves the object
        // usable.
        fx<void(void*, void*)>("ResultBlock_Name_set")(result, Str(u"Temperature"));
        EXPECT_NONE_RAISED();
        release("ResultBlock", result);
        void* transformation = fx<void*(int)>("new_TransformationResultBlock")(30);
        fx<void(void*, void*)>("TransformationResultBlock_Name_set")(transformation, name);
        EXPECT_ONE_RAISED_CONTAINING(Kind::Argument, "holds a NUL character");
        release("TransformationResultBlock", transformation);
        void* viewCase = fx<void*(void*, void*, int, int)>("new_Case")(file, Str(u"view"), 0, 0);
        fx<void(void*, void*)>("Case_Name_set")(viewCase, name);
        EXPECT_ONE_RAISED(Kind::Argument, "The name of case 0 cannot be stored: it holds a NUL character.",
                          std::nullopt);
        // The case still has the name it was made with, so a refused name does not overwrite the
        // old one.
        EXPECT_EQ(takeStr(fx<void*(void*)>("Case_Name_get")(viewCase)), u"view");
        tovtest::deleteStr(name);

        // Supplies the state info and the geometry that the database needs to be finished, so the
        // close can succeed in spite of the refusals.
        writeMinimalModel(database);
        EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
        EXPECT_NONE_RAISED();
        fx<void(void*)>("delete_Case")(viewCase);
        fx<void(void*)>("delete_Database")(database);
        fx<void(void*)>("delete_File")(file);
    }
    void* file = fx<void*()>("new_File")();
    ASSERT_EQ(fx<unsigned(void*, void*)>("File_open")(file, Str(path.path16())), 1u);
    void* database = fx<void*(void*, unsigned)>("File_database")(file, 0);
    EXPECT_EQ(fx<unsigned(void*, int)>("Database_blockCount")(database, ELEMENTS), 0u);
    // The node block is the counterpart to the missing element block: it shows that the database
    // was really read and that just the refused block is absent.
    EXPECT_EQ(fx<unsigned(void*, int)>("Database_blockCount")(database, NODES), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
    fx<void(void*)>("delete_File")(file);
    EXPECT_NONE_RAISED();
}
