// The kit's example as a managed program: writes a small finite-element model with results into
// an encrypted WQFx result file through the two libraries' entry points, reads the file back and
// checks that what it read equals what it wrote.
//
//   mono Example.exe [FILE] [--password TEXT]
//
// FILE defaults to ./example-managed.wqfx. The libraries are found through LD_LIBRARY_PATH.

using System;
using System.Collections.Generic;

static class Example
{
    // A demonstration value only; a real application asks its user.
    const string DemoPassword = "example-demo-password";

    const int DatabaseId = 1, NodeBlockId = 1, ElementBlockId = 2, PartId = 1, CaseId = 1;
    static readonly int[] StateIds = { 1, 2 };
    static readonly float[] StateTimes = { 0.5f, 1.0f };
    const int ScalarResultId = 1, ScalarBlockId = 10, VectorResultId = 2, VectorBlockId = 20;
    const int MotionResultId = 3, MotionBlockId = 30;
    static readonly int[] ScalarValuesBlockIds = { 11, 12 }, VectorValuesBlockIds = { 21, 22 }, MotionValuesBlockIds = { 31, 32 };
    const int Nodes = 0, Elements = 1, Geometry = 2, GeometryInfo = 3, Result = 4, ResultValues = 5,
              TransformationResult = 6, TransformationResultValues = 7, StateInfo = 8;
    const int Triangles = 3, Quads = 5, Hexahedra = 12;

    // The model: a 2 x 2 x 2 block of hexahedra on a 3 x 3 x 3 node lattice, four quads skinning
    // its top face and two triangles on one side; two load steps, a temperature and a velocity per
    // node, and a rigid motion of the whole element block.
    static readonly List<float> coordinates = new List<float>();
    static readonly List<int> elementTypes = new List<int>(), elementNodes = new List<int>(), elementIds = new List<int>();
    static readonly List<float>[] temperature = { new List<float>(), new List<float>() };
    static readonly List<float>[] velocity = { new List<float>(), new List<float>() };
    static readonly double[][] motion = new double[2][];

    static int NodeIndex(int i, int j, int k) { return i + 3 * j + 9 * k; }

    static void AddElement(int type, params int[] nodes)
    {
        elementTypes.Add(type);
        elementNodes.AddRange(nodes);
        elementIds.Add(1001 + elementIds.Count);
    }

    static void BuildModel()
    {
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) coordinates.AddRange(new[] { 0.05f * i, 0.05f * j, 0.05f * k });
        // Solids and skin interleaved: the element block sorts them into one group per type.
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    AddElement(Hexahedra, NodeIndex(i, j, k), NodeIndex(i + 1, j, k), NodeIndex(i + 1, j + 1, k),
                               NodeIndex(i, j + 1, k), NodeIndex(i, j, k + 1), NodeIndex(i + 1, j, k + 1),
                               NodeIndex(i + 1, j + 1, k + 1), NodeIndex(i, j + 1, k + 1));
                    if (k == 1)
                        AddElement(Quads, NodeIndex(i, j, 2), NodeIndex(i + 1, j, 2), NodeIndex(i + 1, j + 1, 2),
                                   NodeIndex(i, j + 1, 2));
                }
        AddElement(Triangles, NodeIndex(0, 0, 0), NodeIndex(2, 0, 0), NodeIndex(2, 0, 2));
        AddElement(Triangles, NodeIndex(0, 0, 0), NodeIndex(2, 0, 2), NodeIndex(0, 0, 2));

        for (int s = 0; s < 2; ++s) {
            float t = StateTimes[s];
            for (int n = 0; n < 27; ++n) {
                float x = coordinates[3 * n], y = coordinates[3 * n + 1], z = coordinates[3 * n + 2];
                temperature[s].Add(20.0f + 400.0f * t * z + 100.0f * x);
                velocity[s].AddRange(new[] { -t * y, t * x, 0.25f * t });
            }
            // A turn about z by 0.1 t after a shift of 0.01 t along x.
            double c = Math.Cos(0.1 * t), sn = Math.Sin(0.1 * t), shift = 0.01 * t;
            motion[s] = new[] { c, -sn, 0, c * shift, sn, c, 0, sn * shift, 0, 0, 1, 0, 0, 0, 0, 1 };
        }
    }

    static byte[] SnapshotPixels(int width, int height)
    {
        var rgb = new byte[width * height * 3];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int p = (y * width + x) * 3;
                rgb[p] = (byte)(255 * x / (width - 1));
                rgb[p + 1] = (byte)(255 * y / (height - 1));
                rgb[p + 2] = 128;
            }
        return rgb;
    }

    // ---- Small helpers over the entry points ----------------------------------------------

    static IntPtr IntArr(IEnumerable<int> values)
    {
        IntPtr v = Core.new_IntArr();
        foreach (int x in values) Core.IntArr_Add(v, x);
        return Callbacks.Check(v);
    }

    static IntPtr FloatArr(IEnumerable<float> values)
    {
        IntPtr v = Core.new_FloatArr();
        foreach (float x in values) Core.FloatArr_Add(v, x);
        return Callbacks.Check(v);
    }

    static List<int> Ints(IntPtr v, bool free)
    {
        var values = new List<int>();
        for (int i = 0; i < Core.IntArr_size(v); ++i) values.Add(Core.IntArr_getitem(v, i));
        if (free) Core.delete_IntArr(v);
        return values;
    }

    static List<float> Floats(IntPtr v)
    {
        var values = new List<float>();
        for (int i = 0; i < Core.FloatArr_size(v); ++i) values.Add(Core.FloatArr_getitem(v, i));
        Core.delete_FloatArr(v);
        return values;
    }

    static bool Same<T>(IList<T> a, IList<T> b)
    {
        if (a.Count != b.Count) return false;
        for (int i = 0; i < a.Count; ++i) if (!a[i].Equals(b[i])) return false;
        return true;
    }

    static void Write(IntPtr database, IntPtr block, string what)
    {
        if (Callbacks.Check(Fx.Database_writeBlock(database, block)) != 1) throw new Exception("could not write the " + what + " block");
        Fx.delete_Block(block);
    }

    // ---- Writing ------------------------------------------------------------------------

    static void WriteResult(IntPtr database, int blockId, int resultId, int type, string name, int[] valuesBlockIds,
                            List<float>[] values)
    {
        for (int s = 0; s < 2; ++s) {
            IntPtr block = Callbacks.Check(Fx.new_ResultValuesBlock(valuesBlockIds[s], type == 0 ? 1 : 3, 0));
            Fx.ResultValuesBlock_setMapToBlockId(block, NodeBlockId, Nodes);
            IntPtr data = FloatArr(values[s]);
            Callbacks.Check(Fx.ResultValuesBlock_setResultValues(block, data));
            Core.delete_FloatArr(data);
            Write(database, block, "result values");
        }
        IntPtr result = Callbacks.Check(Fx.new_ResultBlock(blockId, type, 0));
        using (var text = new NativeStr(name)) Fx.ResultBlock_Name_set(result, text);
        Fx.ResultBlock_ResultId_set(result, resultId);
        for (int s = 0; s < 2; ++s) Fx.ResultBlock_addResultValuesBlock(result, valuesBlockIds[s], StateIds[s]);
        Write(database, Callbacks.Check(result), "result");
    }

    static void WriteModel(string path, string password)
    {
        IntPtr settings = Fx.new_FileSettings();
        Fx.FileSettings_CreateDigitalSignature_set(settings, 1);
        using (var app = new NativeStr("managed example")) Fx.FileSettings_ApplicationName_set(settings, app);
        using (var vendor = new NativeStr("Torvane Model Kit")) Fx.FileSettings_VendorName_set(settings, vendor);
        using (var secret = new NativeStr(password)) Fx.FileSettings_Password_set(settings, secret);
        IntPtr file = Fx.new_File();
        using (var name = new NativeStr(path))
            if (Callbacks.Check(Fx.File_create(file, name, settings)) != 1) throw new Exception("could not create " + path);
        Fx.delete_FileSettings(settings);

        // The database and the case must stay alive until the file's close has returned.
        IntPtr database, viewCase;
        using (var name = new NativeStr("Bracket model")) database = Callbacks.Check(Fx.new_Database(file, name, DatabaseId));
        using (var name = new NativeStr("Temperature and motion")) viewCase = Callbacks.Check(Fx.new_Case(file, name, CaseId, DatabaseId));

        IntPtr nodes = Callbacks.Check(Fx.new_NodeBlock(NodeBlockId, 0));
        IntPtr points = Core.new_Vec3fArr();
        for (int n = 0; n < 27; ++n) {
            IntPtr p = Core.new_Vec3f(coordinates[3 * n], coordinates[3 * n + 1], coordinates[3 * n + 2]);
            Core.Vec3fArr_Add(points, p);
            Core.delete_Vec3f(p);
        }
        Callbacks.Check(Fx.NodeBlock_setNodesVec3f(nodes, points));
        Core.delete_Vec3fArr(points);
        Write(database, nodes, "node");

        IntPtr elements = Callbacks.Check(Fx.new_ElementBlock(ElementBlockId, 1, 0));
        Fx.ElementBlock_NodeBlockId_set(elements, NodeBlockId);
        IntPtr types = Fx.new_ElementTypeArr();
        foreach (int type in elementTypes) Fx.ElementTypeArr_Add(types, type);
        IntPtr connectivity = IntArr(elementNodes), ids = IntArr(elementIds);
        Fx.ElementBlock_setElements(elements, types, connectivity, ids);
        Callbacks.Check();
        Fx.delete_ElementTypeArr(types);
        Core.delete_IntArr(connectivity);
        Core.delete_IntArr(ids);
        Write(database, elements, "element");

        IntPtr geometry = Callbacks.Check(Fx.new_GeometryBlock(1));
        IntPtr blockIds = IntArr(new[] { ElementBlockId }), partIds = IntArr(new[] { PartId });
        Callbacks.Check(Fx.GeometryBlock_setElementBlocks(geometry, 0, blockIds, partIds));
        Core.delete_IntArr(blockIds);
        Core.delete_IntArr(partIds);
        Write(database, geometry, "geometry");
        IntPtr info = Callbacks.Check(Fx.new_GeometryInfoBlock(1));
        using (var part = new NativeStr("Bracket")) Fx.GeometryInfoBlock_addPartInfo(info, 0, PartId, part);
        Write(database, info, "geometry info");

        IntPtr states = Callbacks.Check(Fx.new_StateInfoBlock());
        for (int s = 0; s < 2; ++s)
            using (var name = new NativeStr("Load step " + StateIds[s])) Fx.StateInfoBlock_addStateInfo(states, StateIds[s], name, StateTimes[s], 0);
        Write(database, Callbacks.Check(states), "state info");

        WriteResult(database, ScalarBlockId, ScalarResultId, 0, "Temperature", ScalarValuesBlockIds, temperature);
        WriteResult(database, VectorBlockId, VectorResultId, 1, "Velocity", VectorValuesBlockIds, velocity);

        IntPtr rigid = Callbacks.Check(Fx.new_TransformationResultBlock(MotionBlockId));
        using (var name = new NativeStr("Rigid motion")) Fx.TransformationResultBlock_Name_set(rigid, name);
        Fx.TransformationResultBlock_ResultId_set(rigid, MotionResultId);
        for (int s = 0; s < 2; ++s) {
            IntPtr block = Callbacks.Check(Fx.new_TransformationResultValuesBlock(MotionValuesBlockIds[s]));
            Fx.TransformationResultValuesBlock_setMapToBlockId(block, ElementBlockId, Elements);
            IntPtr matrix = Core.new_Mat4d();
            for (int i = 0; i < 16; ++i) Core.Mat4d_setRowCol(matrix, i / 4, i % 4, motion[s][i]);
            Fx.TransformationResultValuesBlock_Matrix_set(block, matrix);
            Core.delete_Mat4d(matrix);
            Write(database, Callbacks.Check(block), "transformation result values");
            Fx.TransformationResultBlock_addForState(rigid, MotionValuesBlockIds[s], StateIds[s]);
        }
        Write(database, Callbacks.Check(rigid), "transformation result");

        using (var text = new NativeStr("Temperature fringes on the block, velocity arrows, rigid motion applied."))
            Fx.Case_Description_set(viewCase, text);
        IntPtr properties = Core.new_PropertySetCollection();
        using (var type = new NativeStr("camera"))
        using (var projectionKey = new NativeStr("projection_type"))
        using (var projection = new NativeStr("perspective"))
        using (var angleKey = new NativeStr("field_of_view_y_degrees")) {
            IntPtr camera = Core.new_PropertySet(type);
            IntPtr kind = Core.new_Variant_Str(projection), angle = Core.new_Variant(30.0);
            Core.PropertySet_setValue(camera, projectionKey, kind);
            Core.PropertySet_setValue(camera, angleKey, angle);
            Core.PropertySetCollection_addPropertySet(properties, camera);
            Core.delete_Variant(kind);
            Core.delete_Variant(angle);
            Core.delete_PropertySet(camera);
        }
        if (Callbacks.Check(Fx.Case_setProperties(viewCase, properties)) != 1) throw new Exception("the case properties were refused");
        Core.delete_PropertySetCollection(properties);
        IntPtr snapshot = Core.new_Image();
        Core.Image_setFromRgb(snapshot, SnapshotPixels(64, 48), 64, 48);
        Fx.Case_Snapshot_set(viewCase, snapshot);
        Core.delete_Image(snapshot);  // the case holds it until the file is written

        using (var name = new NativeStr("notes"))
        using (var text = new NativeStr("Written by the managed example: a 2 x 2 x 2 hexahedron block with a skin of quads and triangles."))
            if (Callbacks.Check(Fx.File_addUserTextFile(file, name, text)) != 1) throw new Exception("could not add the user text file");

        if (Callbacks.Check(Fx.File_close(file)) != 1) throw new Exception("could not finish " + path);
        Fx.delete_Case(viewCase);
        Fx.delete_Database(database);
        Fx.delete_File(file);
    }

    // ---- Reading back -------------------------------------------------------------------

    static int mismatches;

    static void Expect(bool condition, string what)
    {
        if (condition) return;
        Console.WriteLine("  MISMATCH: " + what);
        ++mismatches;
    }

    // A block read from the file, taken over with this program's reference.
    static IntPtr ReadBlock(IntPtr database, int type, int id)
    {
        IntPtr block = Callbacks.Check(Fx.Database_blockById(database, type, id));
        if (block == IntPtr.Zero) throw new Exception("block " + id + " of type " + type + " is missing");
        Core.addRef(block);
        return block;
    }

    static void ReadModel(string path, string password)
    {
        IntPtr file = Fx.new_File();
        using (var name = new NativeStr(path))
        using (var secret = new NativeStr(password))
            if (Callbacks.Check(Fx.File_openWithPassword(file, name, secret)) != 1) throw new Exception("could not open " + path);
        Console.WriteLine("read back " + path + ":");
        IntPtr database = Fx.File_database(file, 0);  // the file's own: never deleted here

        IntPtr nodes = ReadBlock(database, Nodes, NodeBlockId);
        IntPtr read = Callbacks.Check(Fx.NodeBlock_nodes(nodes));
        var xyz = new List<float>();
        for (int n = 0; n < Core.Vec3fArr_size(read); ++n) {
            IntPtr v = Core.Vec3fArr_getitem(read, n);
            xyz.AddRange(new[] { Core.Vec3f_X_get(v), Core.Vec3f_Y_get(v), Core.Vec3f_Z_get(v) });
        }
        Core.delete_Vec3fArr(read);
        Fx.delete_Block(nodes);
        Console.WriteLine("  nodes: " + xyz.Count / 3);
        Expect(Same(xyz, coordinates), "node coordinates");

        IntPtr elements = ReadBlock(database, Elements, ElementBlockId);
        uint groups = Fx.ElementBlock_ElementGroupCount_get(elements);
        var groupNodes = Core.new_IntArr();
        var groupIds = Core.new_IntArr();
        string listing = "";
        foreach (int type in new[] { Triangles, Quads, Hexahedra }) {
            var expectedNodes = new List<int>();
            var expectedIds = new List<int>();
            for (int e = 0, at = 0; e < elementTypes.Count; at += elementTypes[e] == Hexahedra ? 8 : elementTypes[e] == Quads ? 4 : 3, ++e)
                if (elementTypes[e] == type) {
                    expectedNodes.AddRange(elementNodes.GetRange(at, type == Hexahedra ? 8 : type == Quads ? 4 : 3));
                    expectedIds.Add(elementIds[e]);
                }
            uint g = (uint)(type == Triangles ? 0 : type == Quads ? 1 : 2);
            Expect(g < groups && Fx.ElementBlock_elementGroupType(elements, g) == type, "element group of type " + type);
            Fx.ElementBlock_elementGroup(elements, g, groupNodes, groupIds);
            Expect(Same(Ints(groupNodes, false), expectedNodes) && Same(Ints(groupIds, false), expectedIds), "elements of type " + type);
            listing += (listing.Length > 0 ? ", " : "") + Fx.ElementBlock_elementGroupElementCount(elements, g) +
                       (type == Triangles ? " triangles" : type == Quads ? " quads" : " hexahedra");
        }
        Core.delete_IntArr(groupNodes);
        Core.delete_IntArr(groupIds);
        Fx.delete_Block(elements);
        Console.WriteLine("  elements: " + listing);

        IntPtr geometry = ReadBlock(database, Geometry, 1);
        Expect(Same(Ints(Callbacks.Check(Fx.GeometryBlock_elementBlockIds(geometry, 0, 0)), true), new[] { ElementBlockId }), "geometry parts");
        Fx.delete_Block(geometry);
        IntPtr info = ReadBlock(database, GeometryInfo, 1);
        string part = NativeStr.Take(Fx.GeometryInfoBlock_partName(info, 0, 0));
        Expect(part == "Bracket" && Fx.GeometryInfoBlock_partId(info, 0, 0) == PartId, "part name");
        Fx.delete_Block(info);
        Console.WriteLine("  geometry: part " + PartId + " \"" + part + "\"");

        IntPtr states = ReadBlock(database, StateInfo, 1);
        for (uint s = 0; s < 2; ++s) {
            string name = NativeStr.Take(Fx.StateInfoBlock_stateName(states, s));
            Console.WriteLine("  state " + Fx.StateInfoBlock_stateId(states, s) + " \"" + name + "\" at time " +
                              Fx.StateInfoBlock_stateReferenceValue(states, s));
            Expect(Fx.StateInfoBlock_stateId(states, s) == StateIds[s] && Fx.StateInfoBlock_stateReferenceValue(states, s) == StateTimes[s],
                   "state " + StateIds[s]);
        }
        Fx.delete_Block(states);

        foreach (var r in new[] { Tuple.Create(ScalarBlockId, "Temperature", ScalarValuesBlockIds, temperature),
                                  Tuple.Create(VectorBlockId, "Velocity", VectorValuesBlockIds, velocity) }) {
            IntPtr result = ReadBlock(database, Result, r.Item1);
            string name = NativeStr.Take(Fx.ResultBlock_Name_get(result));
            Expect(name == r.Item2, "result " + r.Item2);
            for (int s = 0; s < 2; ++s) {
                IntPtr values = ReadBlock(database, ResultValues, r.Item3[s]);
                Expect(Same(Floats(Callbacks.Check(Fx.ResultValuesBlock_resultValues(values))), r.Item4[s]), "values of " + r.Item2);
                Fx.delete_Block(values);
            }
            Fx.delete_Block(result);
            Console.WriteLine("  result \"" + name + "\": two states");
        }

        IntPtr rigid = ReadBlock(database, TransformationResult, MotionBlockId);
        Expect(NativeStr.Take(Fx.TransformationResultBlock_Name_get(rigid)) == "Rigid motion", "transformation result");
        Fx.delete_Block(rigid);
        for (int s = 0; s < 2; ++s) {
            IntPtr block = ReadBlock(database, TransformationResultValues, MotionValuesBlockIds[s]);
            IntPtr matrix = Callbacks.Check(Fx.TransformationResultValuesBlock_Matrix_get(block));
            bool same = true;
            // A transformation matrix is kept as text that reads back bit for bit.
            for (int i = 0; i < 16; ++i) same &= Core.Mat4d_rowCol(matrix, i / 4, i % 4) == motion[s][i];
            Expect(same, "motion of state " + StateIds[s]);
            Core.delete_Mat4d(matrix);
            Fx.delete_Block(block);
        }

        IntPtr viewCase = Fx.File_fileCase(file, 0);
        string caseName = NativeStr.Take(Fx.Case_Name_get(viewCase));
        Expect(caseName == "Temperature and motion", "case name");
        IntPtr snapshot = Callbacks.Check(Fx.Case_Snapshot_get(viewCase));
        Expect(snapshot != IntPtr.Zero, "snapshot");
        if (snapshot != IntPtr.Zero) {
            Core.addRef(snapshot);
            Console.WriteLine("  case \"" + caseName + "\": snapshot " + Core.Image_Width_get(snapshot) + " x " + Core.Image_Height_get(snapshot));
            Core.delete_Image(snapshot);
        }
        IntPtr properties = Fx.Case_properties(viewCase);
        Expect(properties != IntPtr.Zero && Core.PropertySetCollection_Count_get(properties) == 1, "case properties");
        Console.WriteLine("  user text \"" + NativeStr.Take(Fx.File_userTextFileName(file, 0)) + "\": " +
                          NativeStr.Take(Fx.File_userTextFileContent(file, 0)));

        Fx.File_close(file);
        Fx.delete_File(file);
        Callbacks.Check();
    }

    static int Main(string[] args)
    {
        string path = "example-managed.wqfx", password = DemoPassword;
        for (int i = 0; i < args.Length; ++i) {
            if (args[i] == "--password" && i + 1 < args.Length) password = args[++i];
            else path = args[i];
        }
        try {
            Callbacks.Register();
            IntPtr instance = Callbacks.Check(Core.initialize());
            Core.addRef(instance);
            Callbacks.Check(Fx.WQFxComponent_initialize(instance));
            BuildModel();
            WriteModel(path, password);
            Console.WriteLine("wrote " + path + " (encrypted, with a digital signature)");
            ReadModel(path, password);
            Core.delete_Instance(instance);
        } catch (Exception e) {
            Console.WriteLine("failed: " + e.Message);
            return 1;
        }
        Console.WriteLine(mismatches == 0 ? "what was read equals what was written" : mismatches + " mismatches");
        return mismatches == 0 ? 0 : 1;
    }
}
