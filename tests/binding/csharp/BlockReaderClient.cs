// A writer and a reader of every block kind, of a case and of the user texts, through the
// declarations of examples/managed/TorvaneModelKit.cs alone: what a program written from the
// README needs is declared there.

using System;
using System.Collections.Generic;
using static Harness;

static class BlockReaderClient
{
    const string Path = "every-kind.wqfx";
    const int Nodes = 0, Elements = 1, Geometry = 2, GeometryInfo = 3, Result = 4, ResultValues = 5,
              Transformation = 6, TransformationValues = 7, StateInfo = 8;
    const int Hexahedrons = 12;
    static readonly int[] NodeIds = { 11, 12, 13, 14, 15, 16, 17, 18 };
    static readonly double[] Matrix = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, -2, 3, 1 };

    static IntPtr Ints(params int[] values)
    {
        IntPtr v = Callbacks.Check(Core.new_IntArr());
        foreach (int x in values) Core.IntArr_Add(v, x);
        return v;
    }

    static IntPtr Floats(params float[] values)
    {
        IntPtr v = Callbacks.Check(Core.new_FloatArr());
        foreach (float x in values) Core.FloatArr_Add(v, x);
        return v;
    }

    static int[] TakeInts(IntPtr v) { return NativeArr.Ints(v); }
    static float[] TakeFloats(IntPtr v) { return NativeArr.Floats(v); }

    static string Text(int[] values) { return string.Join(",", values); }
    static string Text(float[] values) { return string.Join(",", values); }

    static void Write(IntPtr database, IntPtr block)
    {
        Expect(Callbacks.Check(Fx.Database_writeBlock(database, block)) == 1, "block " + Fx.Block_blockId(block) + " written");
        Fx.delete_Block(block);
    }

    static void WriteEveryKind()
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(Path)) Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "created");
        Fx.delete_FileSettings(settings);
        IntPtr database;
        using (var name = new NativeStr("model")) database = Callbacks.Check(Fx.new_Database(file, name, 0));

        // Nodes one by one, with their ids, into the room reserved for them.
        IntPtr nodes = Callbacks.Check(Fx.new_NodeBlock(1, 1));
        Expect(Callbacks.Check(Fx.NodeBlock_addNodeWithId(nodes, 0, 0, 0, 11)) == 0, "no node before allocateNodes");
        Expect(Callbacks.Check(Fx.NodeBlock_allocateNodes(nodes, (uint)NodeIds.Length)) == 1, "room for eight nodes");
        for (int n = 0; n < NodeIds.Length; ++n)
            Expect(Callbacks.Check(Fx.NodeBlock_addNodeWithId(nodes, n & 1, (n >> 1) & 1, n >> 2, NodeIds[n])) == 1, "node " + n);
        Expect(Callbacks.Check(Fx.Block_checkValidity(nodes)) == 1, "the nodes valid");
        Write(database, nodes);

        IntPtr elements = Callbacks.Check(Fx.new_ElementBlock(2, 1, 1));
        Expect(Callbacks.Check(Fx.ElementBlock_addElement(elements, Hexahedrons, new[] { 11, 12, 14, 13, 15, 16, 18, 17 }, 8, 41)) == 1,
               "one hexahedron by node ids");
        Fx.ElementBlock_NodeBlockId_set(elements, 1);
        Callbacks.Check();
        Write(database, elements);

        IntPtr geometry = Callbacks.Check(Fx.new_GeometryBlock(1));
        Expect(Callbacks.Check(Fx.GeometryBlock_addElementBlock(geometry, 0, 2, 7)) == 1, "the part");
        Write(database, geometry);
        IntPtr info = Callbacks.Check(Fx.new_GeometryInfoBlock(1));
        using (var name = new NativeStr("housing")) Fx.GeometryInfoBlock_addPartInfo(info, 0, 7, name);
        Callbacks.Check();
        Write(database, info);

        IntPtr states = Callbacks.Check(Fx.new_StateInfoBlock());
        using (var name = new NativeStr("first")) Expect(Callbacks.Check(Fx.StateInfoBlock_addStateInfo(states, 1, name, 0.5f, 1)) == 1, "state 1");
        using (var name = new NativeStr("second")) Expect(Callbacks.Check(Fx.StateInfoBlock_addStateInfo(states, 2, name, 1.5f, 1)) == 1, "state 2");
        IntPtr members = Ints(1, 2);
        using (var name = new NativeStr("all")) Expect(Callbacks.Check(Fx.StateInfoBlock_addGroupInfo(states, 5, name, members)) == 1, "group 5");
        Core.delete_IntArr(members);
        Write(database, states);

        // A scalar result per node, with item ids, one values block per state.
        IntPtr result = Callbacks.Check(Fx.new_ResultBlock(10, 0, 0));
        Fx.ResultBlock_ResultId_set(result, 3);
        using (var name = new NativeStr("temperature")) Fx.ResultBlock_Name_set(result, name);
        IntPtr first = Ints(101);
        Expect(Callbacks.Check(Fx.ResultBlock_setResultValuesBlocks(result, first, 1)) == 1, "values of state 1");
        Core.delete_IntArr(first);
        Expect(Callbacks.Check(Fx.ResultBlock_addResultValuesBlock(result, 102, 2)) == 1, "values of state 2");
        Write(database, result);
        foreach (int id in new[] { 101, 102 }) {
            IntPtr values = Callbacks.Check(Fx.new_ResultValuesBlock(id, 1, 1));
            Expect(Callbacks.Check(Fx.ResultValuesBlock_setMapToBlockId(values, 1, Nodes)) == 1, "mapped to the nodes");
            Expect(Callbacks.Check(Fx.ResultValuesBlock_addResultValue1dWithId(values, 1, 11)) == 0, "no value before allocating");
            Expect(Callbacks.Check(Fx.ResultValuesBlock_allocateResultValues(values, 2)) == 1, "room for two values");
            Expect(Callbacks.Check(Fx.ResultValuesBlock_addResultValue1dWithId(values, id + 0.25f, 11)) == 1, "value 1");
            Expect(Callbacks.Check(Fx.ResultValuesBlock_addResultValue1dWithId(values, id + 0.5f, 18)) == 1, "value 2");
            Write(database, values);
        }

        IntPtr rigid = Callbacks.Check(Fx.new_TransformationResultBlock(20));
        Fx.TransformationResultBlock_ResultId_set(rigid, 4);
        Expect(Callbacks.Check(Fx.TransformationResultBlock_addForState(rigid, 21, 2)) == 1, "motion of state 2");
        Write(database, rigid);
        IntPtr motion = Callbacks.Check(Fx.new_TransformationResultValuesBlock(21));
        Expect(Callbacks.Check(Fx.TransformationResultValuesBlock_setMapToBlockId(motion, 2, Elements)) == 1, "moves the elements");
        IntPtr matrix = Callbacks.Check(Core.new_Mat4d());
        for (int i = 0; i < 16; ++i) Core.Mat4d_setRowCol(matrix, i / 4, i % 4, Matrix[i]);
        Fx.TransformationResultValuesBlock_Matrix_set(motion, matrix);
        Core.delete_Mat4d(matrix);
        Write(database, motion);

        IntPtr view;
        using (var name = new NativeStr("front")) view = Callbacks.Check(Fx.new_Case(file, name, 3, 0));
        using (var text = new NativeStr("the front view")) Fx.Case_Description_set(view, text);
        IntPtr properties = Callbacks.Check(Core.new_PropertySetCollection());
        IntPtr camera;
        using (var type = new NativeStr("camera")) camera = Callbacks.Check(Core.new_PropertySet(type));
        using (var key = new NativeStr("projection_type"))
        using (var ortho = new NativeStr("ortho")) {
            IntPtr value = Callbacks.Check(Core.new_Variant_Str(ortho));
            Core.PropertySet_setValue(camera, key, value);
            Core.delete_Variant(value);
        }
        Core.PropertySetCollection_addPropertySet(properties, camera);
        Core.delete_PropertySet(camera);
        Expect(Callbacks.Check(Fx.Case_setProperties(view, properties)) == 1, "the properties taken");
        Core.delete_PropertySetCollection(properties);
        IntPtr texture = Callbacks.Check(Core.new_Image());
        Core.Image_setFromRgb(texture, new byte[] { 1, 2, 3, 4, 5, 6 }, 2, 1);
        using (var name = new NativeStr("steel")) Expect(Callbacks.Check(Fx.Case_addImage(view, name, texture)) == 1, "the texture");
        Core.delete_Image(texture);

        using (var name = new NativeStr("notes"))
        using (var content = new NativeStr("caf\u00e9")) Expect(Callbacks.Check(Fx.File_addUserTextFile(file, name, content)) == 1, "the notes");
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "closed");
        Fx.delete_Case(view);
        Fx.delete_Database(database);
        Fx.delete_File(file);
        Callbacks.Check();
    }

    // A block of the database by kind and id, with the reader's reference on it.
    static IntPtr Block(IntPtr database, int kind, int id)
    {
        IntPtr block = Callbacks.Check(Fx.Database_blockById(database, kind, id));
        Expect(block != IntPtr.Zero, "block " + id + " of kind " + kind);
        Core.addRef(block);
        Expect(Fx.Block_blockType(block) == kind, "the kind of block " + id);
        return block;
    }

    static void ReadEveryKind()
    {
        using (var name = new NativeStr(Path)) Expect(Callbacks.Check(Fx.File_isWQFxFile(name)) == 1, "a result file");
        using (var name = new NativeStr("BlockReaderClient.exe")) Expect(Callbacks.Check(Fx.File_isWQFxFile(name)) == 0, "not one");
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(Path)) Expect(Callbacks.Check(Fx.File_open(file, name)) == 1, "opened");
        IntPtr database = Fx.File_database(file, 0);

        IntPtr nodes = Block(database, Nodes, 1);
        Expect(Fx.NodeBlock_NodeCount_get(nodes) == 8, "eight nodes");
        Expect(Text(TakeInts(Fx.NodeBlock_nodeIds(nodes))) == Text(NodeIds), "the node ids");
        IntPtr points = Callbacks.Check(Fx.NodeBlock_nodes(nodes));
        IntPtr last = Core.Vec3fArr_getitem(points, 7);
        Expect(Core.Vec3f_X_get(last) == 1 && Core.Vec3f_Y_get(last) == 1 && Core.Vec3f_Z_get(last) == 1, "the last node");
        Core.delete_Vec3fArr(points);
        Fx.delete_Block(nodes);

        IntPtr elements = Block(database, Elements, 2);
        Expect(Fx.ElementBlock_NodeBlockId_get(elements) == 1 && Fx.ElementBlock_ElementCount_get(elements) == 1, "one element on block 1");
        Expect(Fx.ElementBlock_HasElementIds_get(elements) == 1 && Fx.ElementBlock_ReferNodesByIds_get(elements) == 1, "ids both ways");
        Expect(Fx.ElementBlock_ElementGroupCount_get(elements) == 1 && Fx.ElementBlock_elementGroupType(elements, 0) == Hexahedrons,
               "one group of hexahedrons");
        Expect(Fx.ElementBlock_elementGroupElementNodeCount(elements, 0) == Fx.ElementBlock_nodesPerElement(Hexahedrons), "its node count");
        IntPtr groupNodes = Callbacks.Check(Core.new_IntArr()), groupIds = Callbacks.Check(Core.new_IntArr());
        Expect(Callbacks.Check(Fx.ElementBlock_elementGroup(elements, 0, groupNodes, groupIds)) == 1, "the group read");
        Expect(Text(TakeInts(groupNodes)) == "11,12,14,13,15,16,18,17" && Text(TakeInts(groupIds)) == "41", "its nodes and id");
        IntPtr indices = Callbacks.Check(Core.new_IntArr());
        Expect(Callbacks.Check(Fx.ElementBlock_elementIndices(elements, 0, indices)) == 1, "its element indices");
        // A group built by adding elements keeps them in block order: it stores no indices.
        Expect(TakeInts(indices).Length == 0, "no element indices");
        Fx.delete_Block(elements);

        IntPtr geometry = Block(database, Geometry, 1);
        Expect(Fx.GeometryBlock_GeometryCountPerState_get(geometry) == 1 && Fx.GeometryBlock_StateCount_get(geometry) == 1, "one geometry");
        Expect(Fx.GeometryBlock_partCount(geometry, 0, 0) == 1 && Text(TakeInts(Fx.GeometryBlock_elementBlockIds(geometry, 0, 0))) == "2",
               "the part on block 2");
        Fx.delete_Block(geometry);
        IntPtr info = Block(database, GeometryInfo, 1);
        Expect(Fx.GeometryInfoBlock_GeometryCountPerState_get(info) == 1 && Fx.GeometryInfoBlock_partCount(info, 0) == 1, "one part info");
        Expect(Fx.GeometryInfoBlock_partId(info, 0, 0) == 7 && NativeStr.Take(Fx.GeometryInfoBlock_partName(info, 0, 0)) == "housing",
               "part 7, housing");
        Fx.delete_Block(info);

        IntPtr states = Block(database, StateInfo, 1);
        Expect(Fx.StateInfoBlock_StateCount_get(states) == 2 && Fx.StateInfoBlock_stateIndex(states, 2) == 1, "two states");
        Expect(Fx.StateInfoBlock_stateId(states, 1) == 2 && NativeStr.Take(Fx.StateInfoBlock_stateName(states, 1)) == "second" &&
               Fx.StateInfoBlock_stateReferenceValue(states, 1) == 1.5f && Fx.StateInfoBlock_stateReferenceValueType(states, 1) == 1,
               "state 2 as written");
        Expect(Fx.StateInfoBlock_groupCount(states) == 1 && Fx.StateInfoBlock_groupId(states, 0) == 5 &&
               NativeStr.Take(Fx.StateInfoBlock_groupName(states, 0)) == "all" &&
               Text(TakeInts(Fx.StateInfoBlock_groupStateIds(states, 0))) == "1,2", "group 5 of both states");
        Fx.delete_Block(states);

        IntPtr result = Block(database, Result, 10);
        Expect(Fx.ResultBlock_Type_get(result) == 0 && Fx.ResultBlock_Mapping_get(result) == 0 && Fx.ResultBlock_ResultId_get(result) == 3,
               "a scalar per node, result 3");
        Expect(NativeStr.Take(Fx.ResultBlock_Name_get(result)) == "temperature", "its name");
        Expect(Fx.ResultBlock_StateCount_get(result) == 2 && Fx.ResultBlock_stateId(result, 1) == 2 && Fx.ResultBlock_stateIndex(result, 2) == 1,
               "two states");
        Expect(Text(TakeInts(Fx.ResultBlock_resultValuesBlocks(result, 1))) == "102", "state 2's values");
        Fx.delete_Block(result);
        IntPtr values = Block(database, ResultValues, 102);
        Expect(Fx.ResultValuesBlock_Dimension_get(values) == 1 && Fx.ResultValuesBlock_mapToBlockId(values) == 1 &&
               Fx.ResultValuesBlock_HasMapToItemIds_get(values) == 1, "scalars on block 1, with ids");
        Expect(Text(TakeFloats(Fx.ResultValuesBlock_resultValues(values))) == Text(new[] { 102.25f, 102.5f }), "the values");
        Expect(Text(TakeInts(Fx.ResultValuesBlock_mapToItemIds(values))) == "11,18", "their item ids");
        Fx.delete_Block(values);

        IntPtr rigid = Block(database, Transformation, 20);
        Expect(Fx.TransformationResultBlock_ResultId_get(rigid) == 4 && Fx.TransformationResultBlock_StateCount_get(rigid) == 1 &&
               Fx.TransformationResultBlock_stateId(rigid, 0) == 2, "result 4 in state 2");
        Expect(Text(TakeInts(Fx.TransformationResultBlock_transformationResultValuesBlocks(rigid, 0))) == "21", "moved by block 21");
        Fx.delete_Block(rigid);
        IntPtr motion = Block(database, TransformationValues, 21);
        int kind;
        Expect(Callbacks.Check(Fx.TransformationResultValuesBlock_mapToBlockId(motion, out kind)) == 2 && kind == Elements, "moves block 2");
        IntPtr matrix = Callbacks.Check(Fx.TransformationResultValuesBlock_Matrix_get(motion));
        for (int i = 0; i < 16; ++i) Expect(Core.Mat4d_rowCol(matrix, i / 4, i % 4) == Matrix[i], "matrix element " + i);
        Core.delete_Mat4d(matrix);
        Fx.delete_Block(motion);

        IntPtr view = Fx.File_fileCase(file, 0);
        Expect(Fx.Case_Id_get(view) == 3 && NativeStr.Take(Fx.Case_Description_get(view)) == "the front view", "case 3 described");
        IntPtr properties = Callbacks.Check(Fx.Case_properties(view));
        Expect(Core.PropertySetCollection_Count_get(properties) == 1, "one property set");
        IntPtr camera = Callbacks.Check(Core.PropertySetCollection_propertySet(properties, 0));
        Expect(NativeStr.Take(Core.PropertySet_ClassType_get(camera)) == "camera", "the camera");
        IntPtr projection;
        using (var key = new NativeStr("projection_type")) projection = Callbacks.Check(Core.PropertySet_value(camera, key));
        Expect(NativeStr.Take(Core.Variant_getString(projection)) == "ortho", "its projection");
        Core.delete_Variant(projection);
        Expect(Fx.Case_ImageCount_get(view) == 1 && NativeStr.Take(Fx.Case_imageName(view, 0)) == "steel", "the texture listed");
        IntPtr texture = Callbacks.Check(Fx.Case_image(view, 0));
        Core.addRef(texture);
        var rgb = new byte[6];
        Core.Image_getAsRgb(texture, rgb, (uint)rgb.Length);
        Expect(Core.Image_Width_get(texture) == 2 && string.Join(",", rgb) == "1,2,3,4,5,6", "its pixels");
        Core.delete_Image(texture);

        Expect(Fx.File_UserTextFileCount_get(file) == 1, "one user text");
        IntPtr content = Callbacks.Check(Fx.File_userTextFileContent(file, 0));
        Expect(NativeStr.Utf8(content) == "caf\u00e9", "its text through UTF-8");
        Core.delete_Str(content);
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "closed");
        Fx.delete_File(file);
        Callbacks.Check();
    }

    static int Main()
    {
        Callbacks.Register();
        IntPtr instance = Callbacks.Check(Core.initialize());
        Core.addRef(instance);
        Callbacks.Check(Fx.WQFxComponent_initialize(instance));
        Check("every block kind, a case and a user text written", WriteEveryKind);
        Check("every block kind, the case and the user text read back", ReadEveryKind);
        return Summary();
    }
}
