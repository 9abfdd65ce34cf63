// Block entry points of the result-file library: element blocks and their element types, node,
// geometry and geometry info blocks, results, state info and transformations.

#include "WQFxClient.h"

using namespace wqfxtest;
using tovtest::raised;
using tovtest::takeStr;

namespace {

// EXPECT_ONE_RAISED compares whole messages, so the spacing inside the angle brackets counts.
const char* const kIntVectorNull = "std::vector< int > const & type is null";

// A block of one kind that the client made and releases at the end of the scope.
class Block
{
public:
    // The class name selects the delete export, so it must be the one whose new_ export made the
    // handle: "NodeBlock" leads to delete_NodeBlock.
    Block(const char* cls, void* handle) : m_cls(cls), m_handle(handle) {}
    ~Block() { fx<void(void*)>("delete_" + m_cls)(m_handle); }
    operator void*() const { return m_handle; }

private:
    std::string m_cls;
    void* m_handle;
};

}  // namespace

TEST(WQFxBlockExports, ElementTypeQueries)
{
    raised().clear();
    auto nodes = fx<unsigned(int)>("ElementBlock_nodesPerElement");
    auto volume = fx<unsigned(int)>("ElementBlock_isVolumeElement");
    auto surfaces = fx<unsigned(int)>("ElementBlock_surfacesPerElement");
    struct Row { int type; unsigned nodes, volume, surfaces; };
    // Columns are type, nodes, volume flag and surfaces: type 12 has 8 nodes, is a volume element
    // and has 6 surfaces. Type 17 answers 0 to all three queries.
    for (const Row& row : {Row{0, 1, 0, 0}, Row{3, 3, 0, 1}, Row{5, 4, 0, 1}, Row{10, 4, 1, 4}, Row{12, 8, 1, 6},
                           Row{15, 15, 1, 5}, Row{17, 0, 0, 0}}) {
        EXPECT_EQ(nodes(row.type), row.nodes) << row.type;
        EXPECT_EQ(volume(row.type), row.volume) << row.type;
        EXPECT_EQ(surfaces(row.type), row.surfaces) << row.type;
    }
    // Type 16 has no fixed node count, and the answer is the largest unsigned value, not 0. Code
    // that multiplies or divides by the node count must rule this out first.
    EXPECT_EQ(nodes(16), 4294967295u);
    EXPECT_EQ(volume(16), 1u);
    EXPECT_EQ(nodes(99), 0u);  // logged, answered as unknown
    EXPECT_NONE_RAISED();
    // Asking for the surfaces of type 16 does raise, unlike asking for its nodes. The check just
    // above emptied the list, so the single record belongs to this call.
    EXPECT_EQ(surfaces(16), 0u);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();

    auto surface = fx<void*(int, unsigned)>("ElementBlock_elementSurface");
    EXPECT_EQ(takeUIntArr(surface(3, 0)), (std::vector<unsigned>{0, 1, 2}));
    // The result is a new vector of node positions within the element, freed by takeUIntArr. The
    // order is part of the contract: the same four nodes in another sequence would fail.
    EXPECT_EQ(takeUIntArr(surface(12, 0)), (std::vector<unsigned>{0, 3, 2, 1}));
    // Type 12 has surfaces 0 to 5, so 6 is the first index past the end; it gives a null handle
    // and one exception.
    EXPECT_EQ(surface(12, 6), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Invalid surface index");
}

TEST(WQFxBlockExports, ElementBlockChecksItsArguments)
{
    raised().clear();
    // The second argument asks for element ids; the block made with 0 in that place further down
    // takes elements without them.
    Block block("ElementBlock", fx<void*(int, unsigned, unsigned)>("new_ElementBlock")(5, 1, 0));
    EXPECT_EQ(fx<int(void*)>("Block_blockType")(block), ELEMENTS);
    // A new block refers to no node block, shown as -1, and is not valid until one is set. Id 0 is
    // acceptable, as the next check shows.
    EXPECT_EQ(fx<int(void*)>("ElementBlock_NodeBlockId_get")(block), -1);
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_checkValidity")(block), 0u);
    fx<void(void*, int)>("ElementBlock_NodeBlockId_set")(block, 0);
    // The base class entry point is used this time, on the same handle, and must give the answer
    // for an element block.
    EXPECT_EQ(fx<unsigned(void*)>("Block_checkValidity")(block), 1u);
    // Although the block was made to use ids, this reads 0 until an element with an id has been
    // added.
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_HasElementIds_get")(block), 0u);
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_ReferNodesByIds_get")(block), 0u);

    auto setElements = fx<void(void*, void*, void*)>("ElementBlock_setElements__SWIG_1");
    // With both vectors null just the first is reported: arguments are checked in order and the
    // call stops at the first bad one.
    setElements(block, nullptr, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "std::vector< tov::wqfx::ElementBlock::ElementType > const & type is null",
                      std::nullopt);
    void* types = fx<void*()>("new_ElementTypeArr__SWIG_0")();
    // A valid type vector moves the refusal on to the next argument, the node vector.
    setElements(block, types, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kIntVectorNull, std::nullopt);

    // Ids are needed on this block: without them the component's assertion is reported.
    void* hexNodes = newIntArr({0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(fx<unsigned(void*, int, void*)>("ElementBlock_addElement__SWIG_1")(block, 12, hexNodes), 0u);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    // The overload with an id succeeds where the one without was refused, and creates the first
    // group, holding element 7.
    EXPECT_EQ(fx<unsigned(void*, int, void*, int)>("ElementBlock_addElement__SWIG_0")(block, 12, hexNodes, 7), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_ElementGroupCount_get")(block), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_HasElementIds_get")(block), 1u);

    // Types without a node count and short lists are refused, never divided by or read past.
    int ids[] = {1, 2};
    auto addArray = fx<unsigned(void*, int, const int*, unsigned, const int*)>("ElementBlock_addElements__SWIG_2");
    const int nodes[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // Neither 17, 99 nor -1 gives a usable node count, so the call must answer 0 before using the
    // count of 8. The records are then dropped without being counted.
    for (int type : {17, 99, -1}) EXPECT_EQ(addArray(block, type, nodes, 8, ids), 0u) << type;
    raised().clear();
    fx<void(void*, int)>("ElementTypeArr_Add")(types, 12);
    fx<void(void*, int)>("ElementTypeArr_Add")(types, 12);
    void* shortIds = newIntArr({1});
    // setElements answers nothing: its refusals are raised with the component's message.
    fx<void(void*, void*, void*, void*)>("ElementBlock_setElements__SWIG_0")(block, types, hexNodes, shortIds);
    // Two elements of type 12 need 2 * 8 = 16 nodes and 8 are given. The id list is short as well,
    // one for two elements, but the node count is what gets reported.
    EXPECT_ONE_RAISED(Kind::Argument, "Too few element nodes supplied: 8 given, 16 needed.", std::nullopt);
    fx<void(void*)>("ElementTypeArr_Clear")(types);
    // Type 16 is refused for its own sake: without a fixed node count the number of nodes needed
    // cannot be worked out.
    fx<void(void*, int)>("ElementTypeArr_Add")(types, 16);
    fx<void(void*, void*, void*, void*)>("ElementBlock_setElements__SWIG_0")(block, types, hexNodes, shortIds);
    EXPECT_ONE_RAISED(Kind::Argument, "Elements of type 16 cannot be added: the type has no fixed node count.",
                      std::nullopt);
    // The refused calls left no trace: the one group and one element are those of the addElement
    // call with id 7.
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_ElementGroupCount_get")(block), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_ElementCount_get")(block), 1u);

    // Output vectors are replaced, not appended to; an index past the end leaves them alone.
    void* out = newIntArr({42});
    void* outIds = newIntArr({42});
    auto group = fx<unsigned(void*, unsigned, void*, void*)>("ElementBlock_elementGroup");
    // The block has just group 0, so index 1 is past the end. The 42 placed in the vectors shows
    // that they were not even cleared.
    EXPECT_EQ(group(block, 1, out, outIds), 0u);
    EXPECT_EQ(intArrValues(out), (std::vector<int>{42}));
    EXPECT_EQ(group(block, 0, out, outIds), 1u);
    // The 42 is gone and the eight nodes stand alone, which proves replacement; an append would
    // have given nine values.
    EXPECT_EQ(intArrValues(out), intArrValues(hexNodes));
    EXPECT_EQ(intArrValues(outIds), (std::vector<int>{7}));
    // Both output vectors are null, and the message names the node vector.
    EXPECT_EQ(group(block, 0, nullptr, nullptr), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "elementNodes");
    EXPECT_EQ(fx<unsigned(void*, unsigned, void*)>("ElementBlock_elementIndices")(block, 0, nullptr), 0u);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    // Queries by a group index past the end answer with marker values and raise nothing: the
    // largest unsigned value for the count and 17 for the type.
    EXPECT_EQ(fx<unsigned(void*, unsigned)>("ElementBlock_elementGroupElementCount")(block, 3), 4294967295u);
    EXPECT_EQ(fx<int(void*, unsigned)>("ElementBlock_elementGroupType")(block, 3), 17);
    EXPECT_NONE_RAISED();
    for (void* v : {hexNodes, shortIds, out, outIds}) deleteIntArr(v);
    // The type vector was made by the result-file library, so its own export deletes it; the int
    // vectors above go back through the core library.
    fx<void(void*)>("delete_ElementTypeArr")(types);

    // Made without ids: the array form adds two hexahedrons from 16 indices.
    Block plain("ElementBlock", fx<void*(int, unsigned, unsigned)>("new_ElementBlock")(6, 0, 0));
    const int two[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(fx<unsigned(void*, int, const int*, unsigned)>("ElementBlock_addElements__SWIG_3")(plain, 12, two, 16),
              1u);
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_ElementCount_get")(plain), 2u);
    // This counts node references over the whole block, 2 * 8 = 16, not the nodes of one element.
    EXPECT_EQ(fx<unsigned(void*)>("ElementBlock_ElementNodeCount_get")(plain), 16u);
    EXPECT_NONE_RAISED();
    // Deleting a null handle is accepted, through the base class export as well as the derived
    // one.
    fx<void(void*)>("delete_Block")(nullptr);
    fx<void(void*)>("delete_ElementBlock")(nullptr);
    EXPECT_NONE_RAISED();
}

TEST(WQFxBlockExports, NodeBlock)
{
    raised().clear();
    Block block("NodeBlock", fx<void*(int, unsigned)>("new_NodeBlock")(1, 0));
    // A new block already holds one reference for the client, unlike the core instance, which
    // starts at 0. The Block destructor releases it.
    EXPECT_EQ(refCount(block), 1);
    void* seven = newFloatArr({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(fx<unsigned(void*, void*)>("NodeBlock_setNodes__SWIG_1")(block, seven), 1u);
    // Three floats make a node: 7 / 3 gives 2 whole nodes, and the seventh value is left over
    // without an error.
    EXPECT_EQ(fx<unsigned(void*)>("NodeBlock_NodeCount_get")(block), 2u);
    // A block without ids answers with an empty vector, not a null handle, which takeIntArr would
    // report as a failure.
    EXPECT_EQ(takeIntArr(fx<void*(void*)>("NodeBlock_nodeIds")(block)), std::vector<int>());
    EXPECT_EQ(fx<unsigned(void*, void*)>("NodeBlock_setNodes__SWIG_1")(block, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "std::vector< float > const & type is null", std::nullopt);
    // Again the first null argument, here the node vector, is the one reported.
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("NodeBlock_setNodes__SWIG_2")(block, nullptr, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "std::vector< tov::Vec3f > const & type is null", std::nullopt);
    // The message differs from the others because this overload dereferences the vector handle to
    // get a value, where the others bind a reference.
    EXPECT_EQ(fx<unsigned(void*, void*)>("NodeBlock_addNode__SWIG_3")(block, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "Attempt to dereference null tov::Vec3f", std::nullopt);

    // Makes room for two nodes, whatever setNodes stored before: the next two adds succeed and the
    // third is refused.
    EXPECT_EQ(fx<unsigned(void*, unsigned)>("NodeBlock_allocateNodes")(block, 2), 1u);
    auto add = fx<unsigned(void*, float, float, float)>("NodeBlock_addNode__SWIG_1");
    EXPECT_EQ(add(block, 1, 2, 3), 1u);
    EXPECT_EQ(add(block, 4, 5, 6), 1u);
    // The full block answers 0 and raises nothing; the single record counted below comes from the
    // add with an id.
    EXPECT_EQ(add(block, 7, 8, 9), 0u);
    EXPECT_EQ(fx<unsigned(void*, float, float, float, int)>("NodeBlock_addNode__SWIG_0")(block, 1, 2, 3, 4), 0u);
    EXPECT_EQ(raised().size(), 1u);  // an id on a block without ids
    raised().clear();

    // With ids, the ids must come with the nodes, one per node.
    Block withIds("NodeBlock", fx<void*(int, unsigned)>("new_NodeBlock")(2, 1));
    // The same seven floats that the first block took are refused here because no ids come with
    // them.
    EXPECT_EQ(fx<unsigned(void*, void*)>("NodeBlock_setNodes__SWIG_1")(withIds, seven), 0u);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    void* oneId = newIntArr({5});
    // Seven floats make two nodes, so one id is too few and the whole call is refused.
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("NodeBlock_setNodes__SWIG_0")(withIds, seven, oneId), 0u);
    // Drops whatever the refusal raised, so that the check after the successful call starts from
    // an empty list.
    raised().clear();
    void* twoIds = newIntArr({5, 6});
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("NodeBlock_setNodes__SWIG_0")(withIds, seven, twoIds), 1u);
    EXPECT_EQ(takeIntArr(fx<void*(void*)>("NodeBlock_nodeIds")(withIds)), (std::vector<int>{5, 6}));
    EXPECT_NONE_RAISED();
    for (void* v : {oneId, twoIds}) deleteIntArr(v);
    deleteFloatArr(seven);
}

TEST(WQFxBlockExports, GeometryBlocks)
{
    raised().clear();
    // A refused count gives a null handle and one report; the process goes on. The library logs
    // the refusal, and nothing about undoing the half-built block.
    testing::internal::CaptureStderr();
    EXPECT_EQ(fx<void*(unsigned)>("new_GeometryBlock")(0), nullptr);
    // Ends the capture right after the call, so the text holds the output of that one constructor
    // and later failures print normally.
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "geometryCountPerState cannot be 0");
    EXPECT_NE(logged.find("geometryCountPerState cannot be 0"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Destructor being invoked directly"), std::string::npos) << logged;

    // With a count of 1 the sole valid geometry index is 0. The block is not valid yet because
    // nothing has been added to it.
    Block block("GeometryBlock", fx<void*(unsigned)>("new_GeometryBlock")(1));
    EXPECT_EQ(fx<unsigned(void*)>("GeometryBlock_checkValidity")(block), 0u);
    EXPECT_EQ(fx<unsigned(void*, unsigned, void*, void*)>("GeometryBlock_setElementBlocks")(block, 0, nullptr, nullptr),
              0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kIntVectorNull, std::nullopt);
    // Adding element block 7 under geometry index 0 also creates the first state, so StateCount
    // becomes 1 without a separate call.
    EXPECT_EQ(fx<unsigned(void*, unsigned, int, int)>("GeometryBlock_addElementBlock")(block, 0, 7, 3), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("GeometryBlock_StateCount_get")(block), 1u);
    EXPECT_EQ(fx<unsigned(void*, unsigned, unsigned)>("GeometryBlock_partCount")(block, 0, 0), 1u);
    EXPECT_EQ(takeIntArr(fx<void*(void*, unsigned, unsigned)>("GeometryBlock_elementBlockIds")(block, 0, 0)),
              (std::vector<int>{7}));
    EXPECT_NONE_RAISED();
    // The second index is 0-based as well: 1 is refused while the block has a single state.
    EXPECT_EQ(fx<unsigned(void*, unsigned, unsigned)>("GeometryBlock_partCount")(block, 0, 1), 0u);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    // Here the first index is wrong, and the message names the geometry index with its value.
    EXPECT_EQ(fx<unsigned(void*, unsigned, unsigned)>("GeometryBlock_partCount")(block, 1, 0), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Invalid geometry index: 1");
    // Part ids shorter than the element block ids are refused before anything changes.
    void* blockIds = newIntArr({1, 2});
    void* partIds = newIntArr({1});
    // Two element block ids come with one part id. The part count read after the refusal is still
    // 1, from the earlier add.
    EXPECT_EQ(fx<unsigned(void*, unsigned, void*, int, void*)>("GeometryBlock_setElementBlocksForState")(block, 0,
                                                                                                        blockIds, 1,
                                                                                                        partIds),
              0u);
    raised().clear();
    EXPECT_EQ(fx<unsigned(void*, unsigned, unsigned)>("GeometryBlock_partCount")(block, 0, 0), 1u);
    deleteIntArr(blockIds);
    deleteIntArr(partIds);

    // A geometry info block accepts a count of 0, which the geometry block above refuses.
    Block info("GeometryInfoBlock", fx<void*(unsigned)>("new_GeometryInfoBlock")(0));
    EXPECT_EQ(fx<unsigned(void*)>("GeometryInfoBlock_GeometryCountPerState_get")(info), 0u);
    Block info1("GeometryInfoBlock", fx<void*(unsigned)>("new_GeometryInfoBlock")(1));
    fx<void(void*, unsigned, int, void*)>("GeometryInfoBlock_addPartInfo")(info1, 0, 4, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    // The refused call added no part, so the next one gets index 0.
    EXPECT_EQ(fx<unsigned(void*, unsigned)>("GeometryInfoBlock_partCount")(info1, 0), 0u);
    // The temporary Str is freed at the end of this statement, so the name read back below cannot
    // depend on this handle.
    fx<void(void*, unsigned, int, void*)>("GeometryInfoBlock_addPartInfo")(info1, 0, 4, Str(u"lid"));
    EXPECT_EQ(fx<int(void*, unsigned, unsigned)>("GeometryInfoBlock_partId")(info1, 0, 0), 4);
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned, unsigned)>("GeometryInfoBlock_partName")(info1, 0, 0)), u"lid");
    EXPECT_NONE_RAISED();
    // One part exists, so index 1 is past the end: a null handle and one record.
    EXPECT_EQ(fx<void*(void*, unsigned, unsigned)>("GeometryInfoBlock_partName")(info1, 0, 1), nullptr);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
}

TEST(WQFxBlockExports, ResultBlocks)
{
    raised().clear();
    Block block("ResultBlock", fx<void*(int, int, int)>("new_ResultBlock")(3, 1, 0));
    EXPECT_EQ(fx<float(void*)>("ResultBlock_defaultDisplacementScaleFactor")(block), 1.0f);
    void* ids = newIntArr({11, 12, 13});
    // This overload names no state; the values go to state 1, as the lookup of state index 0
    // shows.
    EXPECT_EQ(fx<unsigned(void*, void*)>("ResultBlock_setResultValuesBlocks__SWIG_1")(block, ids), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("ResultBlock_StateCount_get")(block), 1u);
    EXPECT_EQ(fx<int(void*, unsigned)>("ResultBlock_stateId")(block, 0), 1);
    EXPECT_EQ(takeIntArr(fx<void*(void*, unsigned)>("ResultBlock_resultValuesBlocks")(block, 0)), intArrValues(ids));
    // A state index past the end gives an empty vector, not a null handle. Neither this nor the
    // two lookups below raise, or the check for one exception after them would find more.
    EXPECT_EQ(takeIntArr(fx<void*(void*, unsigned)>("ResultBlock_resultValuesBlocks")(block, 1)), std::vector<int>());
    // The two lookups have different markers for not found: the largest unsigned value for an
    // index, and -1 for an id.
    EXPECT_EQ(fx<unsigned(void*, int)>("ResultBlock_stateIndex")(block, 9), 4294967295u);
    EXPECT_EQ(fx<int(void*, unsigned)>("ResultBlock_stateId")(block, 1), -1);
    EXPECT_EQ(fx<unsigned(void*, void*, int)>("ResultBlock_setResultValuesBlocks__SWIG_0")(block, nullptr, 3), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kIntVectorNull, std::nullopt);
    void* empty = newIntArr();
    // An empty list is refused with one record; it does not create a state without values.
    EXPECT_EQ(fx<unsigned(void*, void*, int)>("ResultBlock_setResultValuesBlocks__SWIG_0")(block, empty, 3), 0u);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    EXPECT_EQ(fx<unsigned(void*)>("ResultBlock_checkValidity")(block), 0u);  // no result id yet
    fx<void(void*, int)>("ResultBlock_ResultId_set")(block, 5);
    // Without a name set, the getter builds one from the result's type and id, here the vector
    // type and id 5.
    EXPECT_EQ(takeStr(fx<void*(void*)>("ResultBlock_Name_get")(block)), u"Vector result 5");
    EXPECT_EQ(fx<unsigned(void*)>("ResultBlock_checkValidity")(block), 1u);
    // The name setter checks its value like any other reference argument.
    fx<void(void*, void*)>("ResultBlock_Name_set")(block, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    // The refused setter leaves the name as it was.
    EXPECT_EQ(takeStr(fx<void*(void*)>("ResultBlock_Name_get")(block)), u"Vector result 5");

    // The arguments 7 and 2 do not stop the block from being made: Type and Mapping both read 0
    // afterwards, and nothing is raised.
    Block bad("ResultBlock", fx<void*(int, int, int)>("new_ResultBlock")(4, 7, 2));
    EXPECT_EQ(fx<int(void*)>("ResultBlock_Type_get")(bad), 0);
    EXPECT_EQ(fx<int(void*)>("ResultBlock_Mapping_get")(bad), 0);
    EXPECT_NONE_RAISED();

    Block values("ResultValuesBlock", fx<void*(int, int, unsigned)>("new_ResultValuesBlock")(8, 1, 1));
    // As with element ids, asking for item ids when making the block is not enough; the flag reads
    // 0 until values with ids are stored.
    EXPECT_EQ(fx<unsigned(void*)>("ResultValuesBlock_HasMapToItemIds_get")(values), 0u);
    void* floats = newFloatArr({1, 2, 3});
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("ResultValuesBlock_setResultValues__SWIG_0")(values, nullptr, nullptr),
              0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "std::vector< float > const & type is null", std::nullopt);
    // The block was made to map to items, so the overload without ids is refused with the
    // component's message.
    EXPECT_EQ(fx<unsigned(void*, void*)>("ResultValuesBlock_setResultValues__SWIG_1")(values, floats), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "ResultValuesBlock configured to use mapToItemIds, but no IDs provided");
    // Three values and three ids: one id for each value. The id vector is reused from the start of
    // the test.
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("ResultValuesBlock_setResultValues__SWIG_0")(values, floats, ids), 1u);
    EXPECT_EQ(takeFloatArr(fx<void*(void*)>("ResultValuesBlock_resultValues")(values)), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(takeIntArr(fx<void*(void*)>("ResultValuesBlock_mapToItemIds")(values)), intArrValues(ids));
    // Block type 2 is refused as a mapping target and NODES is accepted. Compare the
    // transformation values block in the next test, which refuses NODES.
    EXPECT_EQ(fx<unsigned(void*, int, int)>("ResultValuesBlock_setMapToBlockId")(values, 4, 2), 0u);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    EXPECT_EQ(fx<unsigned(void*, int, int)>("ResultValuesBlock_setMapToBlockId")(values, 4, NODES), 1u);
    EXPECT_EQ(fx<int(void*)>("ResultValuesBlock_mapToBlockId")(values), 4);

    Block scalar("ResultValuesBlock", fx<void*(int, int, unsigned)>("new_ResultValuesBlock")(9, 2, 0));
    // The block was made with 2 but reports dimension 1, so the one-value add is the fitting call.
    EXPECT_EQ(fx<int(void*)>("ResultValuesBlock_Dimension_get")(scalar), 1);
    auto add1 = fx<unsigned(void*, float)>("ResultValuesBlock_addResultValue1d__SWIG_1");
    // Values cannot be added before space is allocated. After room is made for two, two adds
    // succeed and the third is refused; the refusals answer 0 and raise nothing.
    EXPECT_EQ(add1(scalar, 1), 0u);
    EXPECT_EQ(fx<unsigned(void*, int)>("ResultValuesBlock_allocateResultValues")(scalar, 2), 1u);
    EXPECT_EQ(add1(scalar, 1), 1u);
    EXPECT_EQ(add1(scalar, 2), 1u);
    EXPECT_EQ(add1(scalar, 3), 0u);
    EXPECT_EQ(fx<unsigned(void*)>("ResultValuesBlock_checkValidity")(scalar), 1u);
    EXPECT_NONE_RAISED();
    // The vectors were lent to the blocks and remain the test's own, so they are freed here.
    for (void* v : {ids, empty}) deleteIntArr(v);
    deleteFloatArr(floats);
}

TEST(WQFxBlockExports, StateInfoAndTransformationBlocks)
{
    raised().clear();
    Block states("StateInfoBlock", fx<void*()>("new_StateInfoBlock")());
    // The constructor takes no id: a state info block gets id 1 by itself.
    EXPECT_EQ(fx<int(void*)>("Block_blockId")(states), 1);
    auto addState = fx<unsigned(void*, int, void*, float, int)>("StateInfoBlock_addStateInfo");
    auto addGroup = fx<unsigned(void*, int, void*, void*)>("StateInfoBlock_addGroupInfo");
    EXPECT_EQ(addState(states, 1, nullptr, 0, 0), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    EXPECT_EQ(addGroup(states, 10, nullptr, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    // With the name given, the refusal moves on to the null vector of state ids.
    EXPECT_EQ(addGroup(states, 10, Str(u"g"), nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kIntVectorNull, std::nullopt);
    // The last argument, 4, is not accepted, while 0 is in the call below. The refusal is told by
    // the return value alone, as the later check for no exceptions shows.
    EXPECT_EQ(addState(states, 1, Str(u""), 0, 4), 0u);
    void* members = newIntArr({1, 2});
    // The group names states 1 and 2 before either exists. Just state 1 is added afterwards, and
    // the block still counts as valid.
    EXPECT_EQ(addGroup(states, 10, Str(u"g"), members), 1u);
    EXPECT_EQ(addState(states, 1, Str(u""), 0.25f, 0), 1u);
    EXPECT_EQ(takeIntArr(fx<void*(void*, unsigned)>("StateInfoBlock_groupStateIds")(states, 0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(fx<unsigned(void*)>("StateInfoBlock_groupCount")(states), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("StateInfoBlock_StateCount_get")(states), 1u);
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned)>("StateInfoBlock_stateName")(states, 0)), u"State 1");
    // Id 10 belongs to the group, not to a state, so the state lookup does not find it.
    EXPECT_EQ(fx<unsigned(void*, int)>("StateInfoBlock_stateIndex")(states, 10), 4294967295u);
    // For an index past the end the marker is -1.
    EXPECT_EQ(fx<float(void*, unsigned)>("StateInfoBlock_stateReferenceValue")(states, 5), -1.0f);
    EXPECT_EQ(fx<int(void*, unsigned)>("StateInfoBlock_groupId")(states, 0), 10);
    EXPECT_EQ(takeStr(fx<void*(void*, unsigned)>("StateInfoBlock_groupName")(states, 0)), u"g");
    EXPECT_EQ(fx<unsigned(void*)>("StateInfoBlock_checkValidity")(states), 1u);
    EXPECT_NONE_RAISED();
    deleteIntArr(members);

    Block transformation("TransformationResultBlock", fx<void*(int)>("new_TransformationResultBlock")(4));
    // The default name uses the block id 4, as the result id is still -1; that unset result id
    // also leaves the block not valid.
    EXPECT_EQ(takeStr(fx<void*(void*)>("TransformationResultBlock_Name_get")(transformation)), u"Transformation result 4");
    EXPECT_EQ(fx<int(void*)>("TransformationResultBlock_ResultId_get")(transformation), -1);
    EXPECT_EQ(fx<unsigned(void*)>("TransformationResultBlock_checkValidity")(transformation), 0u);
    auto addValues = fx<unsigned(void*, int)>("TransformationResultBlock_addTransformationResultValuesBlock__SWIG_1");
    EXPECT_EQ(addValues(transformation, 5), 1u);
    // Adding the same id again succeeds but stores nothing new: the count below is 1, not 2.
    EXPECT_EQ(addValues(transformation, 5), 1u);
    EXPECT_EQ(fx<int(void*, unsigned)>("TransformationResultBlock_transformationResultValuesBlockCount")(transformation, 0),
              1);
    void* list = newIntArr({7, 8});
    EXPECT_EQ(fx<unsigned(void*, void*, int)>("TransformationResultBlock_setTransformationResultValuesBlocks__SWIG_0")(
                  transformation, list, 3),
              1u);
    // The state index is looked up from state id 3 and not assumed, since ids and indices are
    // separate numbers.
    EXPECT_EQ(takeIntArr(fx<void*(void*, unsigned)>("TransformationResultBlock_transformationResultValuesBlocks")(
                  transformation, fx<unsigned(void*, int)>("TransformationResultBlock_stateIndex")(transformation, 3))),
              (std::vector<int>{7, 8}));
    EXPECT_EQ(fx<int(void*, unsigned)>("TransformationResultBlock_stateId")(transformation, 9), -1);
    EXPECT_EQ(fx<unsigned(void*, void*)>("TransformationResultBlock_setTransformationResultValuesBlocks__SWIG_1")(
                  transformation, nullptr),
              0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kIntVectorNull, std::nullopt);
    fx<void(void*, void*)>("TransformationResultBlock_Name_set")(transformation, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    deleteIntArr(list);

    Block matrixBlock("TransformationResultValuesBlock", fx<void*(int)>("new_TransformationResultValuesBlock")(6));
    // A value no block type has, so the test can tell whether the call wrote to it.
    int kind = -7;
    // Before a target is set the call answers 0, raises once and leaves the output untouched.
    EXPECT_EQ(fx<int(void*, int*)>("TransformationResultValuesBlock_mapToBlockId")(matrixBlock, &kind), 0);
    EXPECT_EQ(kind, -7);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    EXPECT_EQ(fx<unsigned(void*, int, int)>("TransformationResultValuesBlock_setMapToBlockId")(matrixBlock, 3, NODES),
              0u);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    // ELEMENTS is accepted where NODES was refused; the refused call did not keep a later one from
    // working.
    EXPECT_EQ(fx<unsigned(void*, int, int)>("TransformationResultValuesBlock_setMapToBlockId")(matrixBlock, 3, ELEMENTS),
              1u);
    // The id comes back as the result and the block type through the pointer, so both need
    // checking.
    EXPECT_EQ(fx<int(void*, int*)>("TransformationResultValuesBlock_mapToBlockId")(matrixBlock, &kind), 3);
    EXPECT_EQ(kind, ELEMENTS);
    // A null output pointer is refused even though the target is set, and the message names the
    // argument.
    EXPECT_EQ(fx<int(void*, int*)>("TransformationResultValuesBlock_mapToBlockId")(matrixBlock, nullptr), 0);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "blockType");
    fx<void(void*, void*)>("TransformationResultValuesBlock_Matrix_set")(matrixBlock, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Mat4d const & type is null", std::nullopt);
    void* first = fx<void*(void*)>("TransformationResultValuesBlock_Matrix_get")(matrixBlock);
    void* second = fx<void*(void*)>("TransformationResultValuesBlock_Matrix_get")(matrixBlock);
    EXPECT_NE(first, nullptr);
    // The getter makes a new matrix handle per call, so the client owns both and frees them below
    // through the core library.
    EXPECT_NE(first, second);
    fx<void(void*, void*)>("TransformationResultValuesBlock_Matrix_set")(matrixBlock, first);
    EXPECT_NONE_RAISED();
    cx<void(void*)>("delete_Mat4d")(first);
    cx<void(void*)>("delete_Mat4d")(second);
}

TEST(WQFxBlockExports, ElementTypeVector)
{
    raised().clear();
    void* v = fx<void*()>("new_ElementTypeArr__SWIG_0")();
    // The vector stores plain numbers and does not check them: 99, unknown to the element queries,
    // is read back unchanged.
    fx<void(void*, int)>("ElementTypeArr_Add")(v, 99);
    fx<void(void*, int)>("ElementTypeArr_Add")(v, 3);
    EXPECT_EQ(fx<int(void*, int)>("ElementTypeArr_getitem")(v, 0), 99);
    EXPECT_EQ(fx<unsigned(void*)>("ElementTypeArr_size")(v), 2u);
    for (const char* get : {"ElementTypeArr_getitem", "ElementTypeArr_getitemcopy"}) {
        // Two elements are stored, so 2 is the first index past the end. The exception carries a
        // null message and just the parameter name.
        EXPECT_EQ(fx<int(void*, int)>(get)(v, 2), 0);
        EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, "index");
    }
    // Start 1 is within the vector, but two elements from there would need a third. This is an
    // invalid range with an empty parameter name, not a null one.
    EXPECT_EQ(fx<void*(void*, int, int)>("ElementTypeArr_GetRange")(v, 1, 2), nullptr);
    EXPECT_ONE_RAISED(Kind::Argument, "invalid range", "");
    // A negative start is reported as a bad index, ahead of the range check.
    EXPECT_EQ(fx<void*(void*, int, int)>("ElementTypeArr_GetRange")(v, -1, 1), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, "index");
    EXPECT_EQ(fx<void*(int)>("new_ElementTypeArr__SWIG_2")(-1), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, "capacity");
    for (const char* range : {"ElementTypeArr_AddRange", "ElementTypeArr_InsertRange", "ElementTypeArr_SetRange"}) {
        // AddRange takes no position while the other two do, so it must be called through a
        // different signature.
        if (std::string(range) == "ElementTypeArr_AddRange") fx<void(void*, void*)>(range)(v, nullptr);
        else fx<void(void*, int, void*)>(range)(v, 0, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, "std::vector< tov::wqfx::ElementBlock::ElementType > const & type is null",
                          std::nullopt);
    }
    EXPECT_EQ(fx<void*(void*)>("new_ElementTypeArr__SWIG_1")(nullptr), nullptr);
    EXPECT_EQ(raised().size(), 1u);
    raised().clear();
    // The refused calls above left the two elements in place.
    EXPECT_EQ(fx<unsigned(void*)>("ElementTypeArr_size")(v), 2u);

    fx<void(void*, unsigned)>("ElementTypeArr_reserve")(v, 100);
    EXPECT_GE(fx<unsigned(void*)>("ElementTypeArr_capacity")(v), 100u);
    // Reserving less than the present capacity does not shrink the vector.
    fx<void(void*, unsigned)>("ElementTypeArr_reserve")(v, 1);
    EXPECT_GE(fx<unsigned(void*)>("ElementTypeArr_capacity")(v), 100u);
    // The value comes first and the count second: four elements of type 3.
    void* fours = fx<void*(int, int)>("ElementTypeArr_Repeat")(3, 4);
    EXPECT_EQ(fx<unsigned(void*)>("ElementTypeArr_size")(fours), 4u);
    // From here {99, 3} becomes {99, 3, 3, 3, 3, 3}, then {12, 3, 3, 3, 3, 3}, then {12, 3, 3}
    // once three elements from index 1 are removed, and {3, 3, 12} when reversed.
    fx<void(void*, int, void*)>("ElementTypeArr_InsertRange")(v, 1, fours);
    fx<void(void*, int, int)>("ElementTypeArr_setitem")(v, 0, 12);
    fx<void(void*, int, int)>("ElementTypeArr_RemoveRange")(v, 1, 3);
    fx<void(void*)>("ElementTypeArr_Reverse__SWIG_0")(v);
    void* copy = fx<void*(void*)>("new_ElementTypeArr__SWIG_1")(v);
    std::vector<int> seen;
    // Reads from the copy, so the final check covers the copying constructor along with the edits.
    for (int i = 0; i < 3; ++i) seen.push_back(fx<int(void*, int)>("ElementTypeArr_getitemcopy")(copy, i));
    EXPECT_EQ(seen, (std::vector<int>{3, 3, 12}));
    EXPECT_NONE_RAISED();
    // The list ends with a null handle, which must be accepted without an exception.
    for (void* vector : {v, fours, copy, static_cast<void*>(nullptr)}) fx<void(void*)>("delete_ElementTypeArr")(vector);
    EXPECT_NONE_RAISED();
}
