// The flows the README shows a managed caller beyond the example: settings read back through the
// handles the file lends, appending with and without a password, the user texts, case and
// database ids and the listing of a database's blocks, each through the declarations of
// examples/managed/TorvaneModelKit.cs.

using System;
using System.Collections.Generic;
using static Harness;

static class ReadmeClient
{
    const string Plain = "readme-plain.wqfx";
    const string Encrypted = "readme-encrypted.wqfx";
    const string Password = "readme-Pa55";
    const int Nodes = 0, Elements = 1, Geometry = 2, StateInfo = 8;

    static void Write(IntPtr database, IntPtr block)
    {
        Expect(Callbacks.Check(Fx.Database_writeBlock(database, block)) == 1, "the block written");
        Fx.delete_Block(block);
    }

    // One hexahedron over eight nodes, one part, one state.
    static void WriteModel(IntPtr database)
    {
        IntPtr nodes = Callbacks.Check(Fx.new_NodeBlock(1, 0));
        IntPtr points = Callbacks.Check(Core.new_Vec3fArr());
        for (int n = 0; n < 8; ++n) {
            IntPtr p = Callbacks.Check(Core.new_Vec3f(n & 1, (n >> 1) & 1, n >> 2));
            Core.Vec3fArr_Add(points, p);
            Core.delete_Vec3f(p);
        }
        Expect(Callbacks.Check(Fx.NodeBlock_setNodesVec3f(nodes, points)) == 1, "the nodes set");
        Core.delete_Vec3fArr(points);
        Write(database, nodes);

        IntPtr elements = Callbacks.Check(Fx.new_ElementBlock(2, 1, 0));
        int[] corners = { 0, 1, 3, 2, 4, 5, 7, 6 };
        Expect(Callbacks.Check(Fx.ElementBlock_addElements(elements, 12, corners, (uint)corners.Length, new[] { 41 })) == 1,
               "one hexahedron from its eight node indices");
        Fx.ElementBlock_NodeBlockId_set(elements, 1);
        Write(database, elements);

        IntPtr geometry = Callbacks.Check(Fx.new_GeometryBlock(1));
        Fx.GeometryBlock_addElementBlockForState(geometry, 0, 2, 1, 1);
        Write(database, geometry);
        IntPtr states = Callbacks.Check(Fx.new_StateInfoBlock());
        using (var name = new NativeStr("first")) Fx.StateInfoBlock_addStateInfo(states, 1, name, 0.5f, 0);
        Write(database, states);

        // Values given with their item ids.
        IntPtr values = Callbacks.Check(Fx.new_ResultValuesBlock(4, 1, 1));
        IntPtr floats = Callbacks.Check(Core.new_FloatArr());
        Core.FloatArr_Add(floats, 2.5f);
        IntPtr ids = Callbacks.Check(Core.new_IntArr());
        Core.IntArr_Add(ids, 41);
        Expect(Callbacks.Check(Fx.ResultValuesBlock_setResultValuesWithIds(values, floats, ids)) == 1, "values with ids");
        Core.delete_FloatArr(floats);
        Core.delete_IntArr(ids);
        Fx.delete_Block(values);
    }

    static IntPtr Begin(string path, Func<IntPtr, IntPtr, uint> begin)
    {
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(path)) Expect(Callbacks.Check(begin(file, name)) == 1, "begun: " + path);
        return file;
    }

    static void AddText(IntPtr file, string name, string content)
    {
        using (var n = new NativeStr(name))
        using (var c = new NativeStr(content)) Expect(Callbacks.Check(Fx.File_addUserTextFile(file, n, c)) == 1, "text " + name);
    }

    static void Close(IntPtr file)
    {
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "closed");
        Fx.delete_File(file);
        Callbacks.Check();
    }

    static void CreateWithLentSettings(string path, string password)
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        Fx.FileSettings_Binary_set(settings, 0);
        Fx.FileSettings_CompressionLevel_set(settings, 12);
        using (var vendor = new NativeStr("Readme vendor")) Fx.FileSettings_VendorName_set(settings, vendor);
        using (var p = new NativeStr(password)) Fx.FileSettings_Password_set(settings, p);
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(path)) Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "created");
        Fx.delete_FileSettings(settings);

        // The file's own copy, lent: read, never deleted.
        IntPtr held = Callbacks.Check(Fx.File_settings(file));
        Expect(Fx.FileSettings_Binary_get(held) == 0 && Fx.FileSettings_CompressionLevel_get(held) == 12, "the settings held");
        Expect(NativeStr.Text(Callbacks.Check(Fx.FileSettings_VendorName_get(held))) == "Readme vendor", "the vendor lent");

        Expect(Callbacks.Check(Fx.File_unusedDatabaseId(file)) == 0 && Callbacks.Check(Fx.File_unusedFileCaseId(file)) == 0,
               "no ids taken yet");
        IntPtr database;
        using (var name = new NativeStr("model")) database = Callbacks.Check(Fx.new_Database(file, name, 0));
        WriteModel(database);
        IntPtr viewCase;
        using (var name = new NativeStr("front")) viewCase = Callbacks.Check(Fx.new_Case(file, name, 3, 0));
        AddText(file, "notes", "first");
        Expect(Callbacks.Check(Fx.File_unusedDatabaseId(file)) == 1 && Callbacks.Check(Fx.File_unusedFileCaseId(file)) == 4,
               "the next free ids");
        Close(file);
        Fx.delete_Case(viewCase);
        Fx.delete_Database(database);
        Callbacks.Check();
    }

    static void Append(string path, Func<IntPtr, IntPtr, uint> begin, string text)
    {
        IntPtr file = Begin(path, begin);
        IntPtr viewCase;
        using (var name = new NativeStr("side")) viewCase = Callbacks.Check(Fx.new_Case(file, name, 7, 0));
        AddText(file, text, "appended");
        Close(file);
        Fx.delete_Case(viewCase);
        Callbacks.Check();
    }

    static void ReadBack(IntPtr file, string appendedText)
    {
        var texts = new List<string>();
        for (uint i = 0; i < Callbacks.Check(Fx.File_UserTextFileCount_get(file)); ++i)
            texts.Add(NativeStr.Take(Fx.File_userTextFileName(file, i)) + "=" + NativeStr.Take(Fx.File_userTextFileContent(file, i)));
        texts.Sort();
        var expected = new List<string> { "notes=first", appendedText + "=appended" };
        expected.Sort();
        Expect(string.Join(",", texts) == string.Join(",", expected), "the user texts, got " + string.Join(",", texts));

        Expect(Callbacks.Check(Fx.File_FileCaseCount_get(file)) == 2, "two cases");
        var cases = new List<string>();
        for (uint i = 0; i < 2; ++i) {
            IntPtr c = Fx.File_fileCase(file, i);
            cases.Add(Callbacks.Check(Fx.Case_Id_get(c)) + "/" + Callbacks.Check(Fx.Case_databaseId(c)) + "/" +
                      NativeStr.Take(Fx.Case_Name_get(c)) + "/" + Callbacks.Check(Fx.Case_ImageCount_get(c)));
        }
        cases.Sort();
        Expect(string.Join(",", cases) == "3/0/front/0,7/0/side/0", "the cases, got " + string.Join(",", cases));

        Expect(Callbacks.Check(Fx.File_DatabaseCount_get(file)) == 1, "one database");
        IntPtr database = Fx.File_database(file, 0);
        Expect(Callbacks.Check(Fx.Database_Id_get(database)) == 0 && NativeStr.Take(Fx.Database_Name_get(database)) == "model",
               "the database's id and name");
        var listing = new List<string>();
        foreach (int type in new[] { Nodes, Elements, Geometry, StateInfo, 5 }) {
            for (uint i = 0; i < Callbacks.Check(Fx.Database_blockCount(database, type)); ++i) {
                IntPtr block = Callbacks.Check(Fx.Database_blockByIndex(database, type, i));
                Core.addRef(block);
                listing.Add(Callbacks.Check(Fx.Block_blockType(block)) + ":" + Callbacks.Check(Fx.Block_blockId(block)));
                Fx.delete_Block(block);
            }
        }
        Expect(string.Join(",", listing) == "0:1,1:2,2:1,8:1", "the block listing, got " + string.Join(",", listing));
        Callbacks.Check();
    }

    static int Main()
    {
        Callbacks.Register();
        IntPtr instance = Callbacks.Check(Core.initialize());
        Core.addRef(instance);
        Callbacks.Check(Fx.WQFxComponent_initialize(instance));

        Check("a file created, its settings read through the handles it lends", () => CreateWithLentSettings(Plain, ""));
        Check("appended to without a password", () => Append(Plain, Fx.File_openForAppend, "later"));
        Check("read back: texts, cases, ids and the block listing", () => {
            IntPtr file = Begin(Plain, Fx.File_open);
            ReadBack(file, "later");
            Close(file);
        });
        Check("an encrypted file appended to with its password", () => {
            CreateWithLentSettings(Encrypted, Password);
            using (var password = new NativeStr(Password))
                Append(Encrypted, (f, n) => Fx.File_openForAppendWithPassword(f, n, password), "secret");
            IntPtr file = Callbacks.Check(Fx.new_File());
            using (var name = new NativeStr(Encrypted))
            using (var password = new NativeStr(Password))
                Expect(Callbacks.Check(Fx.File_openWithPassword(file, name, password)) == 1, "opened with its password");
            ReadBack(file, "secret");
            Close(file);
        });
        Check("an encrypted file is not appended to without its password", () => {
            IntPtr file = Callbacks.Check(Fx.new_File());
            using (var name = new NativeStr(Encrypted)) Expect(Callbacks.Check(Fx.File_openForAppend(file, name)) == 0, "refused");
            Fx.delete_File(file);
            Callbacks.Check();
        });
        Check("an added transformation values block is listed for its state", () => {
            IntPtr rigid = Callbacks.Check(Fx.new_TransformationResultBlock(5));
            Expect(Callbacks.Check(Fx.TransformationResultBlock_addForState(rigid, 6, 2)) == 1, "added for state 2");
            Fx.delete_Block(rigid);
            Callbacks.Check();
        });
        return Summary();
    }
}
