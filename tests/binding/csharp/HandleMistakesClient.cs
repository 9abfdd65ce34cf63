// The usual handle mistakes of a managed caller, each made in a process of its own: the process
// must end normally (exit status 0, no signal, no runtime crash report) having printed what the
// library answered, an exception with its message or a result, and what it logged.
//   HandleMistakesClient.exe            writes the model, runs every mistake and checks it
//   HandleMistakesClient.exe <mistake>  makes that one mistake and prints the outcome

using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Runtime.InteropServices;
using static Harness;

static class HandleMistakesClient
{
    const string Model = "mistakes.wqfx";
    const int ElementsType = 1;

    // One mistake: what the child does, and the lines its output must hold.
    struct Mistake
    {
        public string Name;
        public Func<string> Make;
        public string[] Expected;
    }

    static string Raised(Action call)
    {
        try {
            call();
            Callbacks.Check();
        } catch (Exception e) {
            return "raised " + e.GetType().Name + ": " + e.Message;
        }
        return "raised nothing";
    }

    static string Answered(Func<object> call)
    {
        try {
            object value = call();
            Callbacks.Check();
            return "answered " + (value ?? "null");
        } catch (Exception e) {
            return "raised " + e.GetType().Name + ": " + e.Message;
        }
    }

    static IntPtr OpenModel()
    {
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(Model)) Expect(Callbacks.Check(Fx.File_open(file, name)) == 1, "the model opened");
        return file;
    }

    static string TextOrNull(IntPtr s)
    {
        if (s == IntPtr.Zero) return "null";
        string text = NativeStr.Text(s);
        Core.delete_Str(s);
        return "\"" + text + "\"";
    }

    static string Refused(string message) { return "raised ApplicationException: " + message; }
    static string DeletedText(string type) { return "The " + type + " handle is no longer valid: it was deleted."; }
    static string Deleted(string type) { return "raised ApplicationException: The " + type + " handle is no longer valid: it was deleted."; }
    static string GoneWithFile(string type) { return "raised ApplicationException: The " + type + " handle is no longer valid: its file was deleted."; }
    static string LentByFile(string type)
    {
        return "raised ApplicationException: The " + type +
               " handle cannot be deleted: its file lent it and frees it. It stays valid until its file is deleted.";
    }

    static readonly Mistake[] Mistakes = {
        new Mistake { Name = "database-after-close", Make = () => {
                          IntPtr file = OpenModel();
                          IntPtr database = Fx.File_database(file, 0);
                          Fx.File_close(file);
                          return Answered(() => Fx.Database_blockById(database, ElementsType, 2));
                      },
                      Expected = new[] { "answered 0",
                                         "The file is closed. Database blockById answers nothing: it was cut off from its file." } },
        new Mistake { Name = "case-after-close", Make = () => {
                          IntPtr file = OpenModel();
                          IntPtr viewCase = Fx.File_fileCase(file, 0);
                          Fx.File_close(file);
                          return Answered(() => TextOrNull(Fx.Case_Name_get(viewCase)));
                      },
                      Expected = new[] { "answered \"\"",
                                         "The file is closed. Case name answers nothing: it was cut off from its file." } },
        new Mistake { Name = "database-after-delete-file", Make = () => {
                          IntPtr file = OpenModel();
                          IntPtr database = Fx.File_database(file, 0);
                          Fx.File_close(file);
                          Fx.delete_File(file);
                          return Raised(() => Fx.Database_blockById(database, ElementsType, 2));
                      },
                      Expected = new[] { GoneWithFile("Database") } },
        new Mistake { Name = "case-after-delete-file", Make = () => {
                          IntPtr file = OpenModel();
                          IntPtr viewCase = Fx.File_fileCase(file, 0);
                          Fx.delete_File(file);
                          return Raised(() => Fx.Case_Name_get(viewCase));
                      },
                      Expected = new[] { GoneWithFile("Case") } },
        new Mistake { Name = "delete-lent-database-after-close", Make = () => {
                          IntPtr file = OpenModel();
                          IntPtr database = Fx.File_database(file, 0);
                          Fx.File_close(file);
                          string first = Raised(() => Fx.delete_Database(database));
                          // Refused every time, and nothing was freed: the file lets it go at its end.
                          string second = Raised(() => Fx.delete_Database(database));
                          Fx.delete_File(file);
                          return first == second ? first : first + " / " + second;
                      },
                      Expected = new[] { LentByFile("Database") } },
        new Mistake { Name = "delete-lent-case", Make = () => {
                          IntPtr file = OpenModel();
                          return Raised(() => Fx.delete_Case(Fx.File_fileCase(file, 0)));
                      },
                      Expected = new[] { LentByFile("Case") } },
        new Mistake { Name = "delete-lent-settings", Make = () => {
                          IntPtr file = Callbacks.Check(Fx.new_File());
                          return Raised(() => Fx.delete_FileSettings(Fx.File_settings(file)));
                      },
                      Expected = new[] { LentByFile("FileSettings") } },
        new Mistake { Name = "lent-settings-after-delete-file", Make = () => {
                          IntPtr file = Callbacks.Check(Fx.new_File());
                          IntPtr settings = Fx.File_settings(file);
                          Fx.delete_File(file);
                          return Raised(() => Fx.FileSettings_VendorName_get(settings));
                      },
                      Expected = new[] { GoneWithFile("FileSettings") } },
        new Mistake { Name = "settings-string-after-delete-settings", Make = () => {
                          IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
                          Fx.delete_FileSettings(settings);
                          return Raised(() => Fx.FileSettings_VendorName_get(settings));
                      },
                      Expected = new[] { Deleted("FileSettings") } },
        new Mistake { Name = "delete-settings-twice", Make = () => {
                          IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
                          Fx.delete_FileSettings(settings);
                          return Raised(() => Fx.delete_FileSettings(settings));
                      },
                      Expected = new[] { Deleted("FileSettings") } },
        new Mistake { Name = "delete-block-twice", Make = () => {
                          IntPtr block = Callbacks.Check(Fx.new_NodeBlock(1, 0));
                          Fx.delete_Block(block);
                          return Raised(() => Fx.delete_Block(block));
                      },
                      Expected = new[] { Deleted("NodeBlock") } },
        new Mistake { Name = "block-after-delete", Make = () => {
                          IntPtr block = Callbacks.Check(Fx.new_StateInfoBlock());
                          Fx.delete_Block(block);
                          return Raised(() => Fx.StateInfoBlock_StateCount_get(block));
                      },
                      Expected = new[] { Deleted("StateInfoBlock") } },
        new Mistake { Name = "wrong-type", Make = () => {
                          IntPtr file = OpenModel();
                          return Raised(() => Fx.Database_blockById(Fx.File_fileCase(file, 0), ElementsType, 2));
                      },
                      Expected = new[] { "raised ApplicationException: The handle passed as a Database is a Case handle." } },
        new Mistake { Name = "foreign-handle", Make = () => {
                          using (var text = new NativeStr("not a database")) return Raised(() => Fx.Database_Id_get(text));
                      },
                      Expected = new[] { "raised ApplicationException: The Database handle is not valid: this library never handed it out." } },
        new Mistake { Name = "block-deleted-without-reference", Make = () => {
                          IntPtr file = OpenModel();
                          IntPtr block = Callbacks.Check(Fx.Database_blockById(Fx.File_database(file, 0), ElementsType, 2));
                          return Raised(() => Fx.delete_Block(block));
                      },
                      Expected = new[] { "raised ApplicationException: The block was deleted without a reference of the caller's." } },
        // Every handle an argument carries is judged too.
        new Mistake { Name = "deleted-settings-to-create", Make = () => {
                          IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
                          Fx.delete_FileSettings(settings);
                          IntPtr file = Callbacks.Check(Fx.new_File());
                          using (var name = new NativeStr("never.wqfx")) return Answered(() => Fx.File_create(file, name, settings));
                      },
                      Expected = new[] { Refused("Argument 2 of File_create: " + DeletedText("FileSettings")) } },
        new Mistake { Name = "deleted-block-to-write", Make = () => {
                          IntPtr file = OpenModel();
                          IntPtr block = Callbacks.Check(Fx.new_NodeBlock(7, 0));
                          Fx.delete_Block(block);
                          return Answered(() => Fx.Database_writeBlock(Fx.File_database(file, 0), block));
                      },
                      Expected = new[] { Refused("Argument 1 of Database_writeBlock: " + DeletedText("NodeBlock")) } },
        new Mistake { Name = "foreign-block-to-write", Make = () => {
                          IntPtr file = OpenModel();
                          return Answered(() => Fx.Database_writeBlock(Fx.File_database(file, 0), new IntPtr(0x12345678)));
                      },
                      Expected = new[] { Refused("Argument 1 of Database_writeBlock: The Block handle is not valid: this library never handed it out.") } },
        new Mistake { Name = "case-as-block-to-write", Make = () => {
                          IntPtr file = OpenModel();
                          return Answered(() => Fx.Database_writeBlock(Fx.File_database(file, 0), Fx.File_fileCase(file, 0)));
                      },
                      Expected = new[] { Refused("Argument 1 of Database_writeBlock: The handle passed as a Block is a Case handle.") } },
        new Mistake { Name = "deleted-file-to-new-database", Make = () => {
                          IntPtr file = Callbacks.Check(Fx.new_File());
                          Fx.delete_File(file);
                          using (var name = new NativeStr("late")) return Answered(() => Fx.new_Database(file, name, 4));
                      },
                      Expected = new[] { Refused("Argument 1 of new_Database: " + DeletedText("File")) } },
        new Mistake { Name = "settings-as-file-of-new-case", Make = () => {
                          IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
                          using (var name = new NativeStr("odd")) return Answered(() => Fx.new_Case(settings, name, 4, 0));
                      },
                      Expected = new[] { Refused("Argument 1 of new_Case: The handle passed as a File is a FileSettings handle.") } },
        new Mistake { Name = "deleted-element-types", Make = () => {
                          IntPtr types = Callbacks.Check(Fx.new_ElementTypeArr());
                          Fx.delete_ElementTypeArr(types);
                          IntPtr block = Callbacks.Check(Fx.new_ElementBlock(2, 0, 0));
                          IntPtr nodes = Callbacks.Check(Core.new_IntArr());
                          return Raised(() => Fx.ElementBlock_setElements(block, types, nodes, nodes));
                      },
                      Expected = new[] { Refused("Argument 1 of ElementBlock_setElements__SWIG_0: " +
                                                 DeletedText("vector< tov::wqfx::ElementBlock::ElementType >")) } },
        new Mistake { Name = "deleted-vec3f-to-add", Make = () => {
                          IntPtr points = Callbacks.Check(Core.new_Vec3fArr());
                          IntPtr point = Callbacks.Check(Core.new_Vec3f(1, 2, 3));
                          Core.delete_Vec3f(point);
                          string outcome = Raised(() => Core.Vec3fArr_Add(points, point));
                          return outcome + " (" + Core.Vec3fArr_size(points) + " stored)";
                      },
                      Expected = new[] { Refused("Argument 1 of Vec3fArr_Add: " + DeletedText("Vec3f")) + " (0 stored)" } },
        new Mistake { Name = "deleted-variant-to-set", Make = () => {
                          IntPtr set;
                          using (var type = new NativeStr("Kind")) set = Callbacks.Check(Core.new_PropertySet(type));
                          IntPtr value = Callbacks.Check(Core.new_Variant(2.5));
                          Core.delete_Variant(value);
                          using (var key = new NativeStr("k")) return Raised(() => Core.PropertySet_setValue(set, key, value));
                      },
                      Expected = new[] { Refused("Argument 2 of PropertySet_setValue: " + DeletedText("Variant")) } },
        // An end told by the object, whichever library frees it.
        new Mistake { Name = "database-after-core-release-of-file", Make = () => {
                          IntPtr file = OpenModel();
                          IntPtr database = Fx.File_database(file, 0);
                          Core.RefCountedObject_release(file);
                          return Answered(() => Fx.Database_Id_get(database));
                      },
                      Expected = new[] { GoneWithFile("Database") } },
        new Mistake { Name = "settings-string-after-delete-settings-used", Make = () => {
                          IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
                          IntPtr vendor = Fx.FileSettings_VendorName_get(settings);
                          Fx.delete_FileSettings(settings);
                          IntPtr other = Callbacks.Check(Fx.new_FileSettings());
                          return Raised(() => Fx.FileSettings_VendorName_set(other, vendor));
                      },
                      Expected = new[] { Refused("Argument 1 of FileSettings_VendorName_set: The Str handle is no longer valid: the settings that hold it were deleted.") } },
        new Mistake { Name = "settings-string-after-delete-file-used", Make = () => {
                          IntPtr file = Callbacks.Check(Fx.new_File());
                          IntPtr vendor = Fx.FileSettings_VendorName_get(Fx.File_settings(file));
                          Fx.delete_File(file);
                          IntPtr other = Callbacks.Check(Fx.new_FileSettings());
                          return Raised(() => Fx.FileSettings_VendorName_set(other, vendor));
                      },
                      Expected = new[] { Refused("Argument 1 of FileSettings_VendorName_set: The Str handle is no longer valid: its file was deleted.") } },
        // delete_ gives back one of the caller's references.
        new Mistake { Name = "delete-with-another-reference", Make = () => {
                          IntPtr block = Callbacks.Check(Fx.new_NodeBlock(7, 0));
                          Core.addRef(block);
                          Fx.delete_Block(block);
                          string id = Answered(() => Fx.Block_blockId(block));
                          return id + ", then " + Raised(() => Fx.delete_Block(block));
                      },
                      Expected = new[] { "answered 7, then raised nothing" } },
        new Mistake { Name = "file-after-close", Make = () => {
                          IntPtr file = OpenModel();
                          Fx.File_close(file);
                          return Raised(() => Fx.File_UserTextFileCount_get(file));
                      },
                      Expected = new[] { "raised ApplicationException: The file is closed." } },
    };

    static void WriteModel()
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var name = new NativeStr(Model)) Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "created");
        Fx.delete_FileSettings(settings);
        IntPtr database, viewCase;
        using (var name = new NativeStr("model")) database = Callbacks.Check(Fx.new_Database(file, name, 0));
        using (var name = new NativeStr("front")) viewCase = Callbacks.Check(Fx.new_Case(file, name, 3, 0));

        IntPtr nodes = Callbacks.Check(Fx.new_NodeBlock(1, 0));
        IntPtr coordinates = Callbacks.Check(Core.new_FloatArr());
        for (int i = 0; i < 24; ++i) Core.FloatArr_Add(coordinates, (i * 7 % 3) * 0.5f);
        Expect(Callbacks.Check(Fx.NodeBlock_setNodes(nodes, coordinates)) == 1, "nodes");
        Core.delete_FloatArr(coordinates);
        IntPtr elements = Callbacks.Check(Fx.new_ElementBlock(2, 0, 0));
        Expect(Fx.ElementBlock_addElementsWithoutIds(elements, 12, new[] { 0, 1, 2, 3, 4, 5, 6, 7 }, 8) == 1, "a hexahedron");
        Fx.ElementBlock_NodeBlockId_set(elements, 1);
        IntPtr geometry = Callbacks.Check(Fx.new_GeometryBlock(1));
        Fx.GeometryBlock_addElementBlockForState(geometry, 0, 2, 1, 1);
        IntPtr states = Callbacks.Check(Fx.new_StateInfoBlock());
        using (var first = new NativeStr("first")) Fx.StateInfoBlock_addStateInfo(states, 1, first, 0.5f, 0);
        foreach (IntPtr block in new[] { nodes, elements, geometry, states }) {
            Expect(Callbacks.Check(Fx.Database_writeBlock(database, block)) == 1, "a block written");
            Fx.delete_Block(block);
        }
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "closed");
        Fx.delete_Case(viewCase);
        Fx.delete_Database(database);
        Fx.delete_File(file);
        Callbacks.Check();
    }

    static string RunChild(string mistake, out int status)
    {
        string exe = System.Reflection.Assembly.GetExecutingAssembly().Location;
        var start = new ProcessStartInfo("mono", "--debug \"" + exe + "\" " + mistake) {
            UseShellExecute = false, RedirectStandardOutput = true, RedirectStandardError = true
        };
        using (Process p = Process.Start(start)) {
            var error = p.StandardError.ReadToEndAsync();
            string output = p.StandardOutput.ReadToEnd();
            p.WaitForExit();
            status = p.ExitCode;
            return output + error.Result;
        }
    }

    static int Main(string[] args)
    {
        Callbacks.Register();
        IntPtr instance = Callbacks.Check(Core.initialize());
        Core.addRef(instance);
        Callbacks.Check(Fx.WQFxComponent_initialize(instance));

        if (args.Length == 1) {
            foreach (Mistake m in Mistakes) {
                if (m.Name != args[0]) continue;
                Console.WriteLine("outcome: " + m.Make());
                return 0;
            }
            Console.WriteLine("no mistake named " + args[0]);
            return 2;
        }

        Check("the model is written", WriteModel);
        foreach (Mistake m in Mistakes) {
            Check("mistake: " + m.Name, () => {
                int status;
                string output = RunChild(m.Name, out status);
                Expect(status == 0, "exit status 0 (no signal, no crash), got " + status + ":\n" + output);
                Expect(output.Contains("outcome: " + m.Expected[0] + "\n"),
                       "the outcome \"" + m.Expected[0] + "\" in:\n" + output);
                for (int i = 1; i < m.Expected.Length; ++i)
                    Expect(output.Contains(m.Expected[i]), "\"" + m.Expected[i] + "\" logged in:\n" + output);
            });
        }
        return Summary();
    }
}
