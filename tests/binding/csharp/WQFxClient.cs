// A managed client of both libraries: it makes core objects through the core library, hands
// them to the result-file library, writes a small complete model with a password and a digital
// signature, checks the archive with the system's zip tools, reads it back and compares every
// value; then it checks that failures arrive as the managed exceptions they should.

using System;
using static Harness;
using System.Collections.Generic;
using System.Diagnostics;

// The entry-point declarations are those of examples/managed/TorvaneModelKit.cs.

static class WQFxClient
{
    const string Password = "managed-Pa55";

    static IntPtr FloatArr(IEnumerable<float> values)
    {
        IntPtr v = Callbacks.Check(Core.new_FloatArr());
        foreach (float x in values) Core.FloatArr_Add(v, x);
        return Callbacks.Check(v);
    }

    static float[] TakeFloats(IntPtr v) { return NativeArr.Floats(v); }
    static int[] TakeInts(IntPtr v, bool free = true) { return NativeArr.Ints(v, free); }

    static bool Same<T>(T[] a, T[] b)
    {
        if (a.Length != b.Length) return false;
        for (int i = 0; i < a.Length; ++i) if (!a[i].Equals(b[i])) return false;
        return true;
    }

    static string Run(string program, string arguments)
    {
        var start = new ProcessStartInfo(program, arguments) {
            UseShellExecute = false, RedirectStandardOutput = true, RedirectStandardError = true
        };
        using (Process p = Process.Start(start)) {
            string output = p.StandardOutput.ReadToEnd() + p.StandardError.ReadToEnd();
            p.WaitForExit();
            return output;
        }
    }

    static void Write(IntPtr database, IntPtr block)
    {
        Expect(Callbacks.Check(Fx.Database_writeBlock(database, block)) == 1, "the block written");
        Fx.delete_Block(block);
    }

    // The model's eight nodes as node block 1.
    static void WriteNodes(IntPtr database)
    {
        IntPtr nodes = Callbacks.Check(Fx.new_NodeBlock(1, 0));
        IntPtr coordinates = FloatArr(Coordinates);
        Expect(Callbacks.Check(Fx.NodeBlock_setNodes(nodes, coordinates)) == 1, "the nodes set");
        Core.delete_FloatArr(coordinates);
        Write(database, nodes);
    }

    // The smallest whole model: the eight nodes, one hexahedron over them, one part, one state.
    static void WriteHexahedron(IntPtr database)
    {
        WriteNodes(database);
        IntPtr elements = Callbacks.Check(Fx.new_ElementBlock(2, 0, 0));
        Expect(Fx.ElementBlock_addElementsWithoutIds(elements, 12, HexNodes, 8) == 1, "a hexahedron");
        Fx.ElementBlock_NodeBlockId_set(elements, 1);
        Write(database, elements);
        IntPtr geometry = Callbacks.Check(Fx.new_GeometryBlock(1));
        Fx.GeometryBlock_addElementBlockForState(geometry, 0, 2, 1, 1);
        Write(database, geometry);
        IntPtr states = Callbacks.Check(Fx.new_StateInfoBlock());
        using (var first = new NativeStr("")) Fx.StateInfoBlock_addStateInfo(states, 1, first, 0.5f, 0);
        Write(database, states);
    }

    // The model: eight nodes, two triangles, a quad and a hexahedron with ids, one geometry with
    // one part for two states, a scalar and a vector result per state, a transformation.
    static readonly float[] Coordinates = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1 };
    static readonly int[] HexNodes = { 0, 1, 2, 3, 4, 5, 6, 7 };
    static readonly double[] Matrix = { 1, 0.5, 0, 2, 0, 1, 0.25, 3, 0, 0, 1, 4, 0, 0, 0, 1 };
    static readonly byte[] Snapshot = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 };

    static void WriteModel(string path)
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var password = new NativeStr(Password))
        using (var app = new NativeStr("managed client"))
        using (var name = new NativeStr(path)) {
            Fx.FileSettings_Password_set(settings, password);
            Fx.FileSettings_CreateDigitalSignature_set(settings, 1);
            Fx.FileSettings_ApplicationName_set(settings, app);
            Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "the file created");
        }
        Fx.delete_FileSettings(settings);
        IntPtr database;
        using (var name = new NativeStr("model")) database = Callbacks.Check(Fx.new_Database(file, name, 0));

        WriteNodes(database);

        IntPtr elements = Callbacks.Check(Fx.new_ElementBlock(2, 1, 0));
        Expect(Fx.ElementBlock_addElements(elements, 3, new[] { 0, 1, 2, 2, 3, 0 }, 6, new[] { 10, 11 }) == 1, "triangles");
        Expect(Fx.ElementBlock_addElements(elements, 5, new[] { 0, 1, 2, 3 }, 4, new[] { 12 }) == 1, "a quad");
        Expect(Fx.ElementBlock_addElements(elements, 12, HexNodes, 8, new[] { 13 }) == 1, "a hexahedron");
        Fx.ElementBlock_NodeBlockId_set(elements, 1);
        Write(database, Callbacks.Check(elements));

        IntPtr geometry = Callbacks.Check(Fx.new_GeometryBlock(1));
        for (int state = 1; state <= 2; ++state) Fx.GeometryBlock_addElementBlockForState(geometry, 0, 2, state, 7);
        Write(database, Callbacks.Check(geometry));
        IntPtr info = Callbacks.Check(Fx.new_GeometryInfoBlock(1));
        using (var part = new NativeStr("frame")) Fx.GeometryInfoBlock_addPartInfo(info, 0, 7, part);
        Write(database, Callbacks.Check(info));

        IntPtr states = Callbacks.Check(Fx.new_StateInfoBlock());
        using (var first = new NativeStr("")) Fx.StateInfoBlock_addStateInfo(states, 1, first, 0.5f, 0);
        using (var second = new NativeStr("Final")) Fx.StateInfoBlock_addStateInfo(states, 2, second, 1.0f, 0);
        Write(database, Callbacks.Check(states));

        IntPtr scalar = Callbacks.Check(Fx.new_ResultBlock(20, 0, 0));
        IntPtr vector = Callbacks.Check(Fx.new_ResultBlock(21, 1, 0));
        Fx.ResultBlock_ResultId_set(scalar, 1);
        Fx.ResultBlock_ResultId_set(vector, 2);
        for (int state = 1; state <= 2; ++state) {
            IntPtr values = Callbacks.Check(Fx.new_ResultValuesBlock(100 + state, 1, 0));
            Fx.ResultValuesBlock_setMapToBlockId(values, 1, 0);
            IntPtr data = FloatArr(ScalarValues(state));
            Expect(Callbacks.Check(Fx.ResultValuesBlock_setResultValues(values, data)) == 1, "scalar values");
            Core.delete_FloatArr(data);
            Write(database, values);
            Fx.ResultBlock_addResultValuesBlock(scalar, 100 + state, state);

            IntPtr vectors = Callbacks.Check(Fx.new_ResultValuesBlock(200 + state, 3, 0));
            Fx.ResultValuesBlock_setMapToBlockId(vectors, 1, 0);
            IntPtr data3 = FloatArr(VectorValues(state));
            Expect(Callbacks.Check(Fx.ResultValuesBlock_setResultValues(vectors, data3)) == 1, "vector values");
            Core.delete_FloatArr(data3);
            Write(database, vectors);
            Fx.ResultBlock_addResultValuesBlock(vector, 200 + state, state);
        }
        Write(database, Callbacks.Check(scalar));
        Write(database, Callbacks.Check(vector));

        IntPtr transformation = Callbacks.Check(Fx.new_TransformationResultBlock(30));
        Fx.TransformationResultBlock_ResultId_set(transformation, 3);
        Fx.TransformationResultBlock_add(transformation, 31);
        IntPtr matrixBlock = Callbacks.Check(Fx.new_TransformationResultValuesBlock(31));
        Fx.TransformationResultValuesBlock_setMapToBlockId(matrixBlock, 2, 1);
        IntPtr matrix = Callbacks.Check(Core.new_Mat4d());
        for (int i = 0; i < 16; ++i) Core.Mat4d_setRowCol(matrix, i / 4, i % 4, Matrix[i]);
        Fx.TransformationResultValuesBlock_Matrix_set(matrixBlock, matrix);
        Core.delete_Mat4d(matrix);
        Write(database, Callbacks.Check(matrixBlock));
        Write(database, Callbacks.Check(transformation));

        IntPtr viewCase;
        using (var name = new NativeStr("front")) viewCase = Callbacks.Check(Fx.new_Case(file, name, 0, 0));
        WriteCaseObjects(viewCase);
        using (var name = new NativeStr("notes"))
        using (var text = new NativeStr("written from C#"))
            Expect(Callbacks.Check(Fx.File_addUserTextFile(file, name, text)) == 1, "the user text file");

        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
        Fx.delete_Case(viewCase);
        Fx.delete_Database(database);
        Fx.delete_File(file);
        Callbacks.Check();
    }

    // A path and a password beyond ASCII, as .NET strings: the file is named with the path's UTF-8
    // bytes (which is how mono's own file calls encode it) and the password is the one an outside
    // tool takes as UTF-8, a character beyond the BMP included.
    static void WriteAndReadNonAscii(string path, string password)
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var secret = new NativeStr(password))
        using (var name = new NativeStr(path)) {
            Fx.FileSettings_Password_set(settings, secret);
            Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "the file created");
        }
        Fx.delete_FileSettings(settings);
        IntPtr database;
        using (var name = new NativeStr("Pr\u00fcfung")) database = Callbacks.Check(Fx.new_Database(file, name, 0));
        WriteHexahedron(database);
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
        Fx.delete_Database(database);

        Expect(System.IO.File.Exists(path), "a file named with the path's UTF-8 bytes");
        var start = new ProcessStartInfo("7z", "t \"-p" + password + "\" \"" + path + "\"") {
            UseShellExecute = false, RedirectStandardOutput = true, RedirectStandardError = true
        };
        start.EnvironmentVariables["LC_ALL"] = "C.UTF-8";
        using (Process p = Process.Start(start)) {
            string output = p.StandardOutput.ReadToEnd() + p.StandardError.ReadToEnd();
            p.WaitForExit();
            Expect(p.ExitCode == 0 && output.Contains("Everything is Ok"), "7z t passes with the password:\n" + output);
        }

        using (var name = new NativeStr(path))
        using (var latin1 = new NativeStr("p\u00c3\u00a4ss"))
        using (var secret = new NativeStr(password)) {
            Expect(Callbacks.Check(Fx.File_openWithPassword(file, name, latin1)) == 0, "no reading with the UTF-8 bytes taken as Latin-1");
            Expect(Callbacks.Check(Fx.File_openWithPassword(file, name, secret)) == 1, "the file opened");
        }
        Expect(Fx.File_DatabaseCount_get(file) == 1, "one database");
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "closed");
        Fx.delete_File(file);
        Callbacks.Check();
        System.IO.File.Delete(path);
    }

    // A schema-valid property collection, a snapshot and a part texture.
    static void WriteCaseObjects(IntPtr viewCase)
    {
        IntPtr properties = Callbacks.Check(Core.new_PropertySetCollection());
        using (var type = new NativeStr("camera"))
        using (var key = new NativeStr("field_of_view_y_degrees"))
        using (var projectionKey = new NativeStr("projection_type"))
        using (var projection = new NativeStr("perspective")) {
            IntPtr camera = Callbacks.Check(Core.new_PropertySet(type));
            IntPtr angle = Callbacks.Check(Core.new_Variant(30.0));
            IntPtr kind = Callbacks.Check(Core.new_Variant_Str(projection));
            Core.PropertySet_setValue(camera, key, angle);
            Core.PropertySet_setValue(camera, projectionKey, kind);
            Core.PropertySetCollection_addPropertySet(properties, camera);
            Callbacks.Check();
            Core.delete_Variant(angle);
            Core.delete_Variant(kind);
            Core.delete_PropertySet(camera);
        }
        Expect(Callbacks.Check(Fx.Case_setProperties(viewCase, properties)) == 1, "a schema-valid collection");
        Core.delete_PropertySetCollection(properties);  // the case keeps its own reference
        IntPtr image = Callbacks.Check(Core.new_Image());
        Core.Image_setFromRgb(image, Snapshot, 2, 2);
        Fx.Case_Snapshot_set(viewCase, image);
        using (var texture = new NativeStr("steel"))
            Expect(Callbacks.Check(Fx.Case_addImage(viewCase, texture, image)) == 1, "the part texture written");
        Core.delete_Image(image);  // the case keeps the snapshot alive until it is written
    }

    static IEnumerable<float> ScalarValues(int state)
    {
        for (int n = 0; n < 8; ++n) yield return 0.5f * n + state;
    }

    static IEnumerable<float> VectorValues(int state)
    {
        for (int n = 0; n < 8; ++n) { yield return n; yield return -state; yield return 0.25f * n; }
    }

    static IntPtr Block(IntPtr database, int type, int id)
    {
        IntPtr block = Callbacks.Check(Fx.Database_blockById(database, type, id));
        Expect(block != IntPtr.Zero, "block " + id + " of type " + type);
        Expect(Core.refCount(block) == 0, "a looked-up block handed over with no reference");
        Core.addRef(block);
        return block;
    }

    static void ReadModel(string path)
    {
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(path))
        using (var password = new NativeStr(Password)) {
            Expect(Callbacks.Check(Fx.File_open(file, name)) == 0, "no reading without the password");
            Expect(Callbacks.Check(Fx.File_openWithPassword(file, name, password)) == 1, "the file opened");
        }
        Expect(Fx.File_DatabaseCount_get(file) == 1, "one database");
        IntPtr database = Fx.File_database(file, 0);

        IntPtr nodes = Block(database, 0, 1);
        IntPtr read = Callbacks.Check(Fx.NodeBlock_nodes(nodes));
        Expect(Core.Vec3fArr_size(read) == 8, "eight nodes");
        for (int n = 0; n < 8; ++n) {
            IntPtr v = Core.Vec3fArr_getitem(read, n);
            Expect(Core.Vec3f_X_get(v) == Coordinates[3 * n] && Core.Vec3f_Y_get(v) == Coordinates[3 * n + 1] &&
                   Core.Vec3f_Z_get(v) == Coordinates[3 * n + 2], "node " + n);
        }
        Core.delete_Vec3fArr(read);
        Fx.delete_Block(nodes);

        IntPtr elements = Block(database, 1, 2);
        Expect(Fx.ElementBlock_ElementGroupCount_get(elements) == 3, "three element groups");
        IntPtr groupNodes = Callbacks.Check(Core.new_IntArr());
        IntPtr groupIds = Callbacks.Check(Core.new_IntArr());
        Expect(Fx.ElementBlock_elementGroupType(elements, 2) == 12, "hexahedrons last");
        Expect(Callbacks.Check(Fx.ElementBlock_elementGroup(elements, 2, groupNodes, groupIds)) == 1, "the group read");
        Expect(Same(TakeInts(groupNodes, false), HexNodes) && Same(TakeInts(groupIds, false), new[] { 13 }), "hexahedron nodes and id");
        Expect(Callbacks.Check(Fx.ElementBlock_elementGroup(elements, 0, groupNodes, groupIds)) == 1, "the group read");
        Expect(Same(TakeInts(groupIds, false), new[] { 10, 11 }), "triangle ids");
        Core.delete_IntArr(groupNodes);
        Core.delete_IntArr(groupIds);
        Fx.delete_Block(elements);

        IntPtr geometry = Block(database, 2, 1);
        Expect(Fx.GeometryBlock_StateCount_get(geometry) == 2 && Fx.GeometryBlock_partCount(geometry, 0, 1) == 1, "the geometry");
        Fx.delete_Block(geometry);
        IntPtr info = Block(database, 3, 1);
        Expect(NativeStr.Take(Fx.GeometryInfoBlock_partName(info, 0, 0)) == "frame", "the part name");
        Fx.delete_Block(info);
        IntPtr states = Block(database, 8, 1);
        Expect(Fx.StateInfoBlock_StateCount_get(states) == 2, "two states");
        Expect(NativeStr.Take(Fx.StateInfoBlock_stateName(states, 0)) == "State 1", "the default state name");
        Expect(NativeStr.Take(Fx.StateInfoBlock_stateName(states, 1)) == "Final", "the second state name");
        Expect(Fx.StateInfoBlock_stateReferenceValue(states, 0) == 0.5f, "the reference value");
        Fx.delete_Block(states);

        IntPtr scalar = Block(database, 4, 20);
        Expect(NativeStr.Take(Fx.ResultBlock_Name_get(scalar)) == "Scalar result 1", "the scalar result's name");
        Expect(Same(TakeInts(Callbacks.Check(Fx.ResultBlock_resultValuesBlocks(scalar, 1))), new[] { 102 }), "state 2's values");
        Fx.delete_Block(scalar);
        for (int state = 1; state <= 2; ++state) {
            IntPtr values = Block(database, 5, 100 + state);
            Expect(Same(TakeFloats(Callbacks.Check(Fx.ResultValuesBlock_resultValues(values))), new List<float>(ScalarValues(state)).ToArray()), "scalar values");
            Fx.delete_Block(values);
            IntPtr vectors = Block(database, 5, 200 + state);
            Expect(Same(TakeFloats(Callbacks.Check(Fx.ResultValuesBlock_resultValues(vectors))), new List<float>(VectorValues(state)).ToArray()), "vector values");
            Fx.delete_Block(vectors);
        }
        IntPtr vector = Block(database, 4, 21);
        Expect(NativeStr.Take(Fx.ResultBlock_Name_get(vector)) == "Vector result 2", "the vector result's name");
        Fx.delete_Block(vector);

        IntPtr matrixBlock = Block(database, 7, 31);
        IntPtr matrix = Callbacks.Check(Fx.TransformationResultValuesBlock_Matrix_get(matrixBlock));
        for (int i = 0; i < 16; ++i) Expect(Core.Mat4d_rowCol(matrix, i / 4, i % 4) == Matrix[i], "matrix element " + i);
        Core.delete_Mat4d(matrix);
        Fx.delete_Block(matrixBlock);
        Fx.delete_Block(Block(database, 6, 30));

        Expect(Fx.File_FileCaseCount_get(file) == 1, "one case");
        IntPtr viewCase = Fx.File_fileCase(file, 0);
        Expect(NativeStr.Take(Fx.Case_Name_get(viewCase)) == "front", "the case name");
        ReadCaseObjects(viewCase);
        Expect(NativeStr.Take(Fx.File_userTextFileName(file, 0)) == "notes", "the user text file's name");
        Expect(NativeStr.Take(Fx.File_userTextFileContent(file, 0)) == "written from C#", "the user text");

        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "closed");
        Fx.delete_File(file);
        Callbacks.Check();
    }

    static void ReadCaseObjects(IntPtr viewCase)
    {
        IntPtr properties = Callbacks.Check(Fx.Case_properties(viewCase));
        Expect(properties != IntPtr.Zero && Core.PropertySetCollection_Count_get(properties) == 1, "the case's property set");
        IntPtr snapshot = Callbacks.Check(Fx.Case_Snapshot_get(viewCase));
        Expect(snapshot != IntPtr.Zero && Core.refCount(snapshot) == 0, "a snapshot handed over with no reference");
        Core.addRef(snapshot);
        Expect(Core.Image_Width_get(snapshot) == 2 && Core.Image_Height_get(snapshot) == 2, "the snapshot's size");
        Core.delete_Image(snapshot);
        Expect(NativeStr.Take(Fx.Case_imageName(viewCase, 0)) == "steel", "the texture name");
        IntPtr texture = Callbacks.Check(Fx.Case_image(viewCase, 0));
        Core.addRef(texture);
        var rgb = new byte[12];
        Core.Image_getAsRgb(texture, rgb, 12);
        Expect(Same(rgb, Snapshot), "the texture's pixels, unchanged");
        Core.delete_Image(texture);
    }

    // A hexahedron's connectivity one index short: setElements answers nothing, so its refusal
    // arrives as an ArgumentException, and the block it left without elements is not written.
    static void WriteRefusedElements(string path)
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(path)) Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "the file created");
        Fx.delete_FileSettings(settings);
        IntPtr database;
        using (var name = new NativeStr("model")) database = Callbacks.Check(Fx.new_Database(file, name, 0));
        WriteNodes(database);

        IntPtr elements = Callbacks.Check(Fx.new_ElementBlock(2, 0, 0));
        Fx.ElementBlock_NodeBlockId_set(elements, 1);
        IntPtr types = Callbacks.Check(Fx.new_ElementTypeArr());
        Fx.ElementTypeArr_Add(types, 12);
        IntPtr connectivity = Callbacks.Check(Core.new_IntArr());
        for (int n = 0; n < 7; ++n) Core.IntArr_Add(connectivity, HexNodes[n]);
        IntPtr ids = Callbacks.Check(Core.new_IntArr());
        var refusal = Throws<ArgumentException>(() => {
            Fx.ElementBlock_setElements(elements, types, connectivity, ids);
            Callbacks.Check();
        });
        Expect(refusal.Message.Contains("Too few element nodes supplied: 7 given, 8 needed."), "the reason in \"" + refusal.Message + "\"");
        Fx.delete_ElementTypeArr(types);
        Core.delete_IntArr(connectivity);
        Core.delete_IntArr(ids);
        Expect(Callbacks.Check(Fx.Database_writeBlock(database, elements)) == 0, "the block without its elements refused");
        Fx.delete_Block(elements);

        IntPtr geometry = Callbacks.Check(Fx.new_GeometryBlock(1));
        Fx.GeometryBlock_addElementBlockForState(geometry, 0, 2, 1, 7);
        Write(database, Callbacks.Check(geometry));
        IntPtr states = Callbacks.Check(Fx.new_StateInfoBlock());
        using (var state = new NativeStr("")) Fx.StateInfoBlock_addStateInfo(states, 1, state, 0.5f, 0);
        Write(database, Callbacks.Check(states));
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
        Fx.delete_Database(database);
        Fx.delete_File(file);

        file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(path)) Expect(Callbacks.Check(Fx.File_open(file, name)) == 1, "the file opened");
        database = Fx.File_database(file, 0);
        Expect(Callbacks.Check(Fx.Database_blockById(database, 1, 2)) == IntPtr.Zero, "no element block written");
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "closed");
        Fx.delete_File(file);
    }

    // A text holding U+0000 is refused before it reaches either library: the file is not made
    // with a password cut at it, and a case is not named by what comes before it.
    static void RefuseTextsHoldingNul(string path)
    {
        foreach (string text in new[] { "x\0y", "\0", "trailing\0" }) {
            var e = Throws<ArgumentException>(() => new NativeStr(text));
            Expect(e.Message.Contains("U+0000 at position " + text.IndexOf('\0')), "the position in \"" + e.Message + "\"");
        }

        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        Throws<ArgumentException>(() => {
            using (var secret = new NativeStr("x\0y")) {
                Fx.FileSettings_Password_set(settings, secret);
                using (var name = new NativeStr(path)) Fx.File_create(file, name, settings);
            }
        });
        Expect(!System.IO.File.Exists(path), "no file made with the password cut short");

        using (var name = new NativeStr(path))
            Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "the file created without a password");
        Fx.delete_FileSettings(settings);
        Throws<ArgumentException>(() => {
            using (var name = new NativeStr("a\0b")) Fx.new_Case(file, name, 1, 0);
        });
        Expect(Callbacks.Check(Fx.File_FileCaseCount_get(file)) == 0, "no case named by what came before U+0000");
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
        Fx.delete_File(file);
    }

    // A case its constructor refuses is raised with the reason, and no handle is left to use.
    static void RaiseRefusedCase(string path)
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(path))
            Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "the file created");
        Fx.delete_FileSettings(settings);

        IntPtr made = (IntPtr)1;
        var empty = Throws<ArgumentException>(() => {
            using (var name = new NativeStr("")) made = Fx.new_Case(file, name, 1, 0);
            Callbacks.Check();
        });
        Expect(empty.Message.Contains("Given case name was empty. (case id 1)."), "the reason in \"" + empty.Message + "\"");
        Expect(made == IntPtr.Zero, "no handle of the refused case");

        IntPtr first;
        using (var name = new NativeStr("first")) first = Callbacks.Check(Fx.new_Case(file, name, 2, 0));
        var taken = Throws<ArgumentException>(() => {
            using (var name = new NativeStr("second")) Fx.new_Case(file, name, 2, 0);
            Callbacks.Check();
        });
        Expect(taken.Message.Contains("Case with id 2 already registered."), "the reason in \"" + taken.Message + "\"");
        Expect(Callbacks.Check(Fx.File_FileCaseCount_get(file)) == 1, "only the first case registered");

        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
        // Cut off from its closed file: a change is raised rather than kept without a word.
        var late = Throws<ArgumentException>(() => {
            using (var text = new NativeStr("too late")) Fx.Case_Description_set(first, text);
            Callbacks.Check();
        });
        Expect(late.Message.Contains("Case is not part of an open file. (case id 2)."), "the reason in \"" + late.Message + "\"");
        Fx.delete_Case(first);
        Fx.delete_File(file);
    }

    // Releases past the caller's own references: a database or case that its file holds keeps
    // the file's reference, so deleting a handle the file lent (or one released already) is
    // raised and leaves the object alone, and the file still closes.
    static string LentByFile(string type)
    {
        return "The " + type + " handle cannot be deleted: its file lent it and frees it. It stays valid until its file is deleted.";
    }

    static void ReleasesPastTheCallersOwnAreRaised(string path)
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(path)) Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "the file created");
        Fx.delete_FileSettings(settings);
        IntPtr database, viewCase;
        using (var name = new NativeStr("model")) database = Callbacks.Check(Fx.new_Database(file, name, 0));
        using (var name = new NativeStr("front")) viewCase = Callbacks.Check(Fx.new_Case(file, name, 3, 0));
        WriteHexahedron(database);

        // The caller's own reference goes; the file's keeps both until the close.
        Expect(Fx.File_database(file, 0) == database && Fx.File_fileCase(file, 0) == viewCase, "the lent handles");
        Fx.delete_Database(database);
        Fx.delete_Case(viewCase);
        Callbacks.Check();
        Expect(Core.refCount(database) == 1 && Core.refCount(viewCase) == 1, "the file's references left");
        var twice = Throws<ApplicationException>(() => { Fx.delete_Database(Fx.File_database(file, 0)); Callbacks.Check(); });
        Expect(twice.Message == LentByFile("Database"), "the database named in \"" + twice.Message + "\"");
        var caseTwice = Throws<ApplicationException>(() => { Fx.delete_Case(viewCase); Callbacks.Check(); });
        Expect(caseTwice.Message == "The Case handle is no longer valid: it was deleted.",
               "the case named in \"" + caseTwice.Message + "\"");
        Expect(Core.refCount(database) == 1 && Core.refCount(viewCase) == 1, "both left alone");
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
        Fx.delete_File(file);
        Callbacks.Check();

        // Read back: what the file lends carries only the file's reference.
        file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(path)) Expect(Callbacks.Check(Fx.File_open(file, name)) == 1, "the file opened");
        IntPtr lentDatabase = Fx.File_database(file, 0);
        IntPtr lentCase = Fx.File_fileCase(file, 0);
        Expect(lentDatabase != IntPtr.Zero && lentCase != IntPtr.Zero, "a database and a case read");
        var lent = Throws<ApplicationException>(() => { Fx.delete_Database(lentDatabase); Callbacks.Check(); });
        Expect(lent.Message == LentByFile("Database"), "the database named in \"" + lent.Message + "\"");
        var lentCaseRaised = Throws<ApplicationException>(() => { Fx.delete_Case(lentCase); Callbacks.Check(); });
        Expect(lentCaseRaised.Message == LentByFile("Case"), "the case named in \"" + lentCaseRaised.Message + "\"");
        Expect(NativeStr.Take(Fx.Case_Name_get(lentCase)) == "front", "the case still the file's");
        Fx.delete_Block(Block(lentDatabase, 1, 2));  // the database still reads its blocks
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "closed");
        Fx.delete_File(file);
        Callbacks.Check();
    }

    struct Failure
    {
        public string Name;
        public Action Call;
        public Type Kind;
        public string Text;
    }

    static int Main()
    {
        Callbacks.Register();
        IntPtr instance = Callbacks.Check(Core.initialize());
        Core.addRef(instance);
        Callbacks.Check(Fx.WQFxComponent_initialize(instance));

        string path = System.IO.Path.Combine(System.IO.Path.GetTempPath(),
                                             "tov_managed_" + Process.GetCurrentProcess().Id + ".wqfx");
        Check("a complete model is written through both libraries", () => WriteModel(path));
        Check("the archive holds the expected entries and tests clean with its password", () => {
            string listing = Run("unzip", "-Z1 \"" + path + "\"");
            foreach (string entry in new[] { "WQF.xml", "Database000/Database.xml", "Database000/Database-TOC.xml",
                                             "Case0/Case.xml", "Case0/Snapshot.jpeg", "Case0/Textures/PartTexture_steel.raw",
                                             "UserData/notes.txt" })
                Expect(listing.Replace('\\', '/').Contains(entry), entry + " in\n" + listing);
            Expect(Run("unzip", "-l \"" + path + "\"").Contains("files"), "unzip -l lists the archive");
            Expect(Run("7z", "t -p" + Password + " \"" + path + "\"").Contains("Everything is Ok"), "7z t passes");
            Expect(!Run("7z", "t -pwrong \"" + path + "\"").Contains("Everything is Ok"), "a wrong password fails");
        });
        Check("the file reads back with every value", () => ReadModel(path));
        string folder = System.IO.Path.GetTempPath();
        string stem = "Pr\u00fcfung_" + Process.GetCurrentProcess().Id;
        foreach (var named in new[] { Tuple.Create(stem + ".wqfx", "p\u00e4ss"),
                                      Tuple.Create(stem + " \U0001F4D0.wqfx", "p\u00e4ss\U0001F511") })
            Check("a non-ASCII path and password: " + named.Item1,
                  () => WriteAndReadNonAscii(System.IO.Path.Combine(folder, named.Item1), named.Item2));

        string refusedPath = System.IO.Path.Combine(System.IO.Path.GetTempPath(),
                                                    "tov_managed_refused_" + Process.GetCurrentProcess().Id + ".wqfx");
        Check("refused elements are raised and their block is not written", () => WriteRefusedElements(refusedPath));
        System.IO.File.Delete(refusedPath);
        Check("a text holding U+0000 is refused before it crosses", () => RefuseTextsHoldingNul(refusedPath));
        System.IO.File.Delete(refusedPath);
        Check("a refused case is raised with its reason", () => RaiseRefusedCase(refusedPath));
        System.IO.File.Delete(refusedPath);
        Check("a release past the caller's own references is raised", () => ReleasesPastTheCallersOwnAreRaised(refusedPath));
        System.IO.File.Delete(refusedPath);

        var failures = new[] {
            new Failure { Name = "null file name", Call = () => Fx.File_open(Fx.new_File(), IntPtr.Zero),
                          Kind = typeof(ArgumentNullException), Text = "tov::Str const & type is null" },
            new Failure { Name = "geometry of no geometries", Call = () => Fx.new_GeometryBlock(0),
                          Kind = typeof(ApplicationException), Text = "geometryCountPerState cannot be 0" },
            new Failure { Name = "a surface the hexahedron lacks", Call = () => Fx.ElementBlock_elementSurface(12, 6),
                          Kind = typeof(ApplicationException), Text = "Invalid surface index" },
            new Failure { Name = "a null node", Call = () => Fx.NodeBlock_addNode(Fx.new_NodeBlock(1, 0), IntPtr.Zero),
                          Kind = typeof(ArgumentNullException), Text = "Attempt to dereference null tov::Vec3f" },
            new Failure { Name = "a range past the end", Call = () => Fx.ElementTypeArr_GetRange(Fx.new_ElementTypeArr(), -1, 0),
                          Kind = typeof(ArgumentOutOfRangeException), Text = "index" },
            new Failure { Name = "a null case", Call = () => Fx.Case_Name_set(IntPtr.Zero, IntPtr.Zero),
                          Kind = typeof(ApplicationException), Text = "Null object handle: tov::wqfx::Case" },
            new Failure { Name = "values without their ids", Call = () => {
                              IntPtr b = Fx.new_ResultValuesBlock(1, 1, 1);
                              IntPtr v = FloatArr(new float[] { 1 });
                              Fx.ResultValuesBlock_setResultValues(b, v);
                              Core.delete_FloatArr(v);
                          },
                          Kind = typeof(ApplicationException), Text = "ResultValuesBlock configured to use mapToItemIds, but no IDs provided" },
        };
        foreach (Failure f in failures) {
            Check("failure: " + f.Name, () => {
                try {
                    f.Call();
                    Callbacks.Check();
                } catch (Exception e) {
                    Expect(e.GetType() == f.Kind, f.Kind.Name + ", got " + e.GetType().Name);
                    string text = e is ArgumentException ? ((ArgumentException)e).ParamName + " " + e.Message : e.Message;
                    Expect(text.Contains(f.Text), "\"" + f.Text + "\" in \"" + text + "\"");
                    return;
                }
                throw new Exception("expected " + f.Kind.Name);
            });
        }

        System.IO.File.Delete(path);
        Core.delete_Instance(instance);
        return Summary();
    }
}
