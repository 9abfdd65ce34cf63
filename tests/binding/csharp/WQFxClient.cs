// A managed client of both libraries: it makes core objects through the core library, hands
// them to the result-file library, writes a small complete model with a password and a digital
// signature, checks the archive with the system's zip tools, reads it back and compares every
// value; then it checks that failures arrive as the managed exceptions they should.

using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Runtime.InteropServices;

static class Core
{
    const string Lib = "TorvaneModelKitCore_impl";
    const string P = "CSharp_TorvanefTorvaneModelKit_";

    [DllImport(Lib)] public static extern void SWIGRegisterExceptionCallbacks_TovCore_module(
        Callbacks.Exception a, Callbacks.Exception b, Callbacks.Exception c, Callbacks.Exception d, Callbacks.Exception e,
        Callbacks.Exception f, Callbacks.Exception g, Callbacks.Exception h, Callbacks.Exception i, Callbacks.Exception j,
        Callbacks.Exception k);
    [DllImport(Lib)] public static extern void SWIGRegisterExceptionArgumentCallbacks_TovCore_module(
        Callbacks.Argument a, Callbacks.Argument b, Callbacks.Argument c);

    [DllImport(Lib, EntryPoint = P + "new_Str__SWIG_2___", CharSet = CharSet.Unicode)]
    public static extern IntPtr new_Str([MarshalAs(UnmanagedType.LPWStr)] string text);
    [DllImport(Lib, EntryPoint = P + "delete_Str___")] public static extern void delete_Str(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "Str_c_str___")] public static extern IntPtr Str_c_str(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "RefCountedObject_addRef___")] public static extern void addRef(IntPtr o);
    [DllImport(Lib, EntryPoint = P + "RefCountedObject_refCount___")] public static extern int refCount(IntPtr o);
    [DllImport(Lib, EntryPoint = P + "CoreComponent_initialize__SWIG_2___")] public static extern IntPtr initialize();
    [DllImport(Lib, EntryPoint = P + "delete_Instance___")] public static extern void delete_Instance(IntPtr i);

    [DllImport(Lib, EntryPoint = P + "new_FloatArr__SWIG_0___")] public static extern IntPtr new_FloatArr();
    [DllImport(Lib, EntryPoint = P + "FloatArr_Add___")] public static extern void FloatArr_Add(IntPtr v, float x);
    [DllImport(Lib, EntryPoint = P + "FloatArr_size___")] public static extern uint FloatArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "FloatArr_getitem___")] public static extern float FloatArr_getitem(IntPtr v, int i);
    [DllImport(Lib, EntryPoint = P + "delete_FloatArr___")] public static extern void delete_FloatArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "new_IntArr__SWIG_0___")] public static extern IntPtr new_IntArr();
    [DllImport(Lib, EntryPoint = P + "IntArr_Add___")] public static extern void IntArr_Add(IntPtr v, int x);
    [DllImport(Lib, EntryPoint = P + "IntArr_size___")] public static extern uint IntArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "IntArr_getitem___")] public static extern int IntArr_getitem(IntPtr v, int i);
    [DllImport(Lib, EntryPoint = P + "delete_IntArr___")] public static extern void delete_IntArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3fArr_size___")] public static extern uint Vec3fArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3fArr_getitem___")] public static extern IntPtr Vec3fArr_getitem(IntPtr v, int i);
    [DllImport(Lib, EntryPoint = P + "delete_Vec3fArr___")] public static extern void delete_Vec3fArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3f_X_get___")] public static extern float Vec3f_X_get(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3f_Y_get___")] public static extern float Vec3f_Y_get(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3f_Z_get___")] public static extern float Vec3f_Z_get(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "new_Mat4d__SWIG_0___")] public static extern IntPtr new_Mat4d();
    [DllImport(Lib, EntryPoint = P + "Mat4d_rowCol___")] public static extern double Mat4d_rowCol(IntPtr m, int r, int c);
    [DllImport(Lib, EntryPoint = P + "Mat4d_setRowCol___")] public static extern void Mat4d_setRowCol(IntPtr m, int r, int c, double x);
    [DllImport(Lib, EntryPoint = P + "delete_Mat4d___")] public static extern void delete_Mat4d(IntPtr m);
    [DllImport(Lib, EntryPoint = P + "new_Image__SWIG_0___")] public static extern IntPtr new_Image();
    [DllImport(Lib, EntryPoint = P + "Image_setFromRgb___")] public static extern void Image_setFromRgb(IntPtr i, byte[] rgb, uint w, uint h);
    [DllImport(Lib, EntryPoint = P + "Image_getAsRgb___")] public static extern void Image_getAsRgb(IntPtr i, byte[] rgb, uint size);
    [DllImport(Lib, EntryPoint = P + "Image_Width_get___")] public static extern uint Image_Width_get(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "Image_Height_get___")] public static extern uint Image_Height_get(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "delete_Image___")] public static extern void delete_Image(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "new_PropertySetCollection__SWIG_0___")] public static extern IntPtr new_PropertySetCollection();
    [DllImport(Lib, EntryPoint = P + "PropertySetCollection_addPropertySet___")] public static extern void PropertySetCollection_addPropertySet(IntPtr c, IntPtr s);
    [DllImport(Lib, EntryPoint = P + "PropertySetCollection_Count_get___")] public static extern uint PropertySetCollection_Count_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "delete_PropertySetCollection___")] public static extern void delete_PropertySetCollection(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "new_PropertySet__SWIG_0___")] public static extern IntPtr new_PropertySet(IntPtr classType);
    [DllImport(Lib, EntryPoint = P + "PropertySet_setValue___")] public static extern void PropertySet_setValue(IntPtr s, IntPtr key, IntPtr value);
    [DllImport(Lib, EntryPoint = P + "delete_PropertySet___")] public static extern void delete_PropertySet(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "new_Variant__SWIG_4___")] public static extern IntPtr new_Variant(double x);
    [DllImport(Lib, EntryPoint = P + "new_Variant__SWIG_9___")] public static extern IntPtr new_Variant_Str(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "delete_Variant___")] public static extern void delete_Variant(IntPtr v);
}

static class Fx
{
    const string Lib = "TorvaneModelKitWQFx_impl";
    const string P = "CSharp_TorvanefTorvaneModelKitfWQFx_";

    [DllImport(Lib)] public static extern void SWIGRegisterExceptionCallbacks_TovWQFx_module(
        Callbacks.Exception a, Callbacks.Exception b, Callbacks.Exception c, Callbacks.Exception d, Callbacks.Exception e,
        Callbacks.Exception f, Callbacks.Exception g, Callbacks.Exception h, Callbacks.Exception i, Callbacks.Exception j,
        Callbacks.Exception k);
    [DllImport(Lib)] public static extern void SWIGRegisterExceptionArgumentCallbacks_TovWQFx_module(
        Callbacks.Argument a, Callbacks.Argument b, Callbacks.Argument c);

    [DllImport(Lib, EntryPoint = P + "WQFxComponent_initialize___")] public static extern uint WQFxComponent_initialize(IntPtr instance);
    [DllImport(Lib, EntryPoint = P + "WQFxComponent_version___")] public static extern int WQFxComponent_version();
    [DllImport(Lib, EntryPoint = P + "new_FileSettings___")] public static extern IntPtr new_FileSettings();
    [DllImport(Lib, EntryPoint = P + "delete_FileSettings___")] public static extern void delete_FileSettings(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "FileSettings_Password_set___")] public static extern void FileSettings_Password_set(IntPtr s, IntPtr p);
    [DllImport(Lib, EntryPoint = P + "FileSettings_CreateDigitalSignature_set___")] public static extern void FileSettings_CreateDigitalSignature_set(IntPtr s, uint on);
    [DllImport(Lib, EntryPoint = P + "FileSettings_ApplicationName_set___")] public static extern void FileSettings_ApplicationName_set(IntPtr s, IntPtr n);
    [DllImport(Lib, EntryPoint = P + "new_File___")] public static extern IntPtr new_File();
    [DllImport(Lib, EntryPoint = P + "delete_File___")] public static extern void delete_File(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_create___")] public static extern uint File_create(IntPtr f, IntPtr name, IntPtr settings);
    [DllImport(Lib, EntryPoint = P + "File_open___")] public static extern uint File_open(IntPtr f, IntPtr name);
    [DllImport(Lib, EntryPoint = P + "File_openWithPassword___")] public static extern uint File_openWithPassword(IntPtr f, IntPtr name, IntPtr password);
    [DllImport(Lib, EntryPoint = P + "File_close___")] public static extern uint File_close(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_addUserTextFile___")] public static extern uint File_addUserTextFile(IntPtr f, IntPtr name, IntPtr text);
    [DllImport(Lib, EntryPoint = P + "File_userTextFileName___")] public static extern IntPtr File_userTextFileName(IntPtr f, uint i);
    [DllImport(Lib, EntryPoint = P + "File_userTextFileContent___")] public static extern IntPtr File_userTextFileContent(IntPtr f, uint i);
    [DllImport(Lib, EntryPoint = P + "File_database___")] public static extern IntPtr File_database(IntPtr f, uint i);
    [DllImport(Lib, EntryPoint = P + "File_fileCase___")] public static extern IntPtr File_fileCase(IntPtr f, uint i);
    [DllImport(Lib, EntryPoint = P + "File_DatabaseCount_get___")] public static extern uint File_DatabaseCount_get(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_FileCaseCount_get___")] public static extern uint File_FileCaseCount_get(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "new_Database___")] public static extern IntPtr new_Database(IntPtr f, IntPtr name, int id);
    [DllImport(Lib, EntryPoint = P + "delete_Database___")] public static extern void delete_Database(IntPtr d);
    [DllImport(Lib, EntryPoint = P + "Database_writeBlock___")] public static extern uint Database_writeBlock(IntPtr d, IntPtr block);
    [DllImport(Lib, EntryPoint = P + "Database_blockById___")] public static extern IntPtr Database_blockById(IntPtr d, int type, int id);
    [DllImport(Lib, EntryPoint = P + "delete_Block___")] public static extern void delete_Block(IntPtr b);

    [DllImport(Lib, EntryPoint = P + "new_NodeBlock___")] public static extern IntPtr new_NodeBlock(int id, uint withIds);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_setNodes__SWIG_1___")] public static extern uint NodeBlock_setNodes(IntPtr b, IntPtr floats);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_nodes___")] public static extern IntPtr NodeBlock_nodes(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_addNode__SWIG_3___")] public static extern uint NodeBlock_addNode(IntPtr b, IntPtr vec);
    [DllImport(Lib, EntryPoint = P + "new_ElementBlock___")] public static extern IntPtr new_ElementBlock(int id, uint withIds, uint byIds);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_addElements__SWIG_2___")]
    public static extern uint ElementBlock_addElements(IntPtr b, int type, int[] nodes, uint count, int[] ids);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_addElements__SWIG_3___")]
    public static extern uint ElementBlock_addElementsWithoutIds(IntPtr b, int type, int[] nodes, uint count);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_NodeBlockId_set___")] public static extern void ElementBlock_NodeBlockId_set(IntPtr b, int id);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_ElementGroupCount_get___")] public static extern uint ElementBlock_ElementGroupCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementGroupType___")] public static extern int ElementBlock_elementGroupType(IntPtr b, uint g);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementGroup___")] public static extern uint ElementBlock_elementGroup(IntPtr b, uint g, IntPtr nodes, IntPtr ids);
    [DllImport(Lib, EntryPoint = P + "new_GeometryBlock___")] public static extern IntPtr new_GeometryBlock(uint count);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_addElementBlockForState___")]
    public static extern uint GeometryBlock_addElementBlockForState(IntPtr b, uint g, int block, int state, int part);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_partCount___")] public static extern uint GeometryBlock_partCount(IntPtr b, uint g, uint s);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_StateCount_get___")] public static extern uint GeometryBlock_StateCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "new_GeometryInfoBlock___")] public static extern IntPtr new_GeometryInfoBlock(uint count);
    [DllImport(Lib, EntryPoint = P + "GeometryInfoBlock_addPartInfo___")] public static extern void GeometryInfoBlock_addPartInfo(IntPtr b, uint g, int part, IntPtr name);
    [DllImport(Lib, EntryPoint = P + "GeometryInfoBlock_partName___")] public static extern IntPtr GeometryInfoBlock_partName(IntPtr b, uint g, uint p);
    [DllImport(Lib, EntryPoint = P + "new_StateInfoBlock___")] public static extern IntPtr new_StateInfoBlock();
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_addStateInfo___")] public static extern uint StateInfoBlock_addStateInfo(IntPtr b, int id, IntPtr name, float value, int type);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_StateCount_get___")] public static extern uint StateInfoBlock_StateCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_stateName___")] public static extern IntPtr StateInfoBlock_stateName(IntPtr b, uint i);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_stateReferenceValue___")] public static extern float StateInfoBlock_stateReferenceValue(IntPtr b, uint i);
    [DllImport(Lib, EntryPoint = P + "new_ResultBlock___")] public static extern IntPtr new_ResultBlock(int id, int type, int mapping);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_ResultId_set___")] public static extern void ResultBlock_ResultId_set(IntPtr b, int id);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_Name_get___")] public static extern IntPtr ResultBlock_Name_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_addResultValuesBlock__SWIG_0___")] public static extern uint ResultBlock_addResultValuesBlock(IntPtr b, int values, int state);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_resultValuesBlocks___")] public static extern IntPtr ResultBlock_resultValuesBlocks(IntPtr b, uint state);
    [DllImport(Lib, EntryPoint = P + "new_ResultValuesBlock___")] public static extern IntPtr new_ResultValuesBlock(int id, int dimension, uint withIds);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_setMapToBlockId___")] public static extern uint ResultValuesBlock_setMapToBlockId(IntPtr b, int id, int type);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_setResultValues__SWIG_1___")] public static extern uint ResultValuesBlock_setResultValues(IntPtr b, IntPtr floats);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_setResultValues__SWIG_0___")] public static extern uint ResultValuesBlock_setResultValuesWithIds(IntPtr b, IntPtr floats, IntPtr ids);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_resultValues___")] public static extern IntPtr ResultValuesBlock_resultValues(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "new_TransformationResultBlock___")] public static extern IntPtr new_TransformationResultBlock(int id);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_ResultId_set___")] public static extern void TransformationResultBlock_ResultId_set(IntPtr b, int id);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_addTransformationResultValuesBlock__SWIG_1___")]
    public static extern uint TransformationResultBlock_add(IntPtr b, int values);
    [DllImport(Lib, EntryPoint = P + "new_TransformationResultValuesBlock___")] public static extern IntPtr new_TransformationResultValuesBlock(int id);
    [DllImport(Lib, EntryPoint = P + "TransformationResultValuesBlock_setMapToBlockId___")] public static extern uint TransformationResultValuesBlock_setMapToBlockId(IntPtr b, int id, int type);
    [DllImport(Lib, EntryPoint = P + "TransformationResultValuesBlock_Matrix_set___")] public static extern void TransformationResultValuesBlock_Matrix_set(IntPtr b, IntPtr m);
    [DllImport(Lib, EntryPoint = P + "TransformationResultValuesBlock_Matrix_get___")] public static extern IntPtr TransformationResultValuesBlock_Matrix_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "new_Case___")] public static extern IntPtr new_Case(IntPtr f, IntPtr name, int id, int database);
    [DllImport(Lib, EntryPoint = P + "delete_Case___")] public static extern void delete_Case(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_setProperties___")] public static extern uint Case_setProperties(IntPtr c, IntPtr properties);
    [DllImport(Lib, EntryPoint = P + "Case_properties___")] public static extern IntPtr Case_properties(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_Snapshot_set___")] public static extern void Case_Snapshot_set(IntPtr c, IntPtr image);
    [DllImport(Lib, EntryPoint = P + "Case_Snapshot_get___")] public static extern IntPtr Case_Snapshot_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_addImage___")] public static extern uint Case_addImage(IntPtr c, IntPtr name, IntPtr image);
    [DllImport(Lib, EntryPoint = P + "Case_image___")] public static extern IntPtr Case_image(IntPtr c, uint i);
    [DllImport(Lib, EntryPoint = P + "Case_imageName___")] public static extern IntPtr Case_imageName(IntPtr c, uint i);
    [DllImport(Lib, EntryPoint = P + "Case_Name_get___")] public static extern IntPtr Case_Name_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_Name_set___")] public static extern void Case_Name_set(IntPtr c, IntPtr name);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementSurface___")] public static extern IntPtr ElementBlock_elementSurface(int type, uint surface);
    [DllImport(Lib, EntryPoint = P + "ElementTypeArr_GetRange___")] public static extern IntPtr ElementTypeArr_GetRange(IntPtr v, int i, int n);
    [DllImport(Lib, EntryPoint = P + "new_ElementTypeArr__SWIG_0___")] public static extern IntPtr new_ElementTypeArr();
    [DllImport(Lib, EntryPoint = P + "delete_ElementTypeArr___")] public static extern void delete_ElementTypeArr(IntPtr v);
}

// Pending exceptions of this thread, raised by either library, thrown once the call has returned.
static class Callbacks
{
    public delegate void Exception([MarshalAs(UnmanagedType.LPUTF8Str)] string message);
    public delegate void Argument([MarshalAs(UnmanagedType.LPUTF8Str)] string message,
                                  [MarshalAs(UnmanagedType.LPUTF8Str)] string paramName);

    [ThreadStatic] static System.Exception pending;

    // Kept in static fields: the libraries call them as long as they are loaded.
    static readonly Exception application = m => Set(new ApplicationException(m));
    static readonly Exception other = m => Set(new SystemException(m));
    static readonly Argument argument = (m, p) => Set(new ArgumentException(m, p));
    static readonly Argument argumentNull = (m, p) => Set(new ArgumentNullException(p, m));
    static readonly Argument argumentOutOfRange = (m, p) => Set(new ArgumentOutOfRangeException(p, m));

    static void Set(System.Exception e) { if (pending == null) pending = e; }

    public static void Register()
    {
        Core.SWIGRegisterExceptionCallbacks_TovCore_module(application, other, other, other, other, other, other, other,
                                                            other, other, other);
        Core.SWIGRegisterExceptionArgumentCallbacks_TovCore_module(argument, argumentNull, argumentOutOfRange);
        Fx.SWIGRegisterExceptionCallbacks_TovWQFx_module(application, other, other, other, other, other, other, other,
                                                          other, other, other);
        Fx.SWIGRegisterExceptionArgumentCallbacks_TovWQFx_module(argument, argumentNull, argumentOutOfRange);
    }

    public static T Check<T>(T result)
    {
        System.Exception e = pending;
        pending = null;
        if (e != null) throw e;
        return result;
    }

    public static void Check() { Check(0); }
}

class NativeStr : IDisposable
{
    public IntPtr Handle;
    public NativeStr(string text) { Handle = Callbacks.Check(Core.new_Str(text)); }
    public static implicit operator IntPtr(NativeStr s) { return s.Handle; }
    public void Dispose() { Core.delete_Str(Handle); Handle = IntPtr.Zero; }

    public static string Text(IntPtr s) { return Marshal.PtrToStringUni(Core.Str_c_str(s)); }

    // A string result: its text, and the string freed through the core library.
    public static string Take(IntPtr s)
    {
        Callbacks.Check();
        if (s == IntPtr.Zero) throw new Exception("expected a string, got null");
        string text = Text(s);
        Core.delete_Str(s);
        return text;
    }
}

static class WQFxClient
{
    static int passed, failed;
    const string Password = "managed-Pa55";
    // Parts of the model left out because the core library does not export what they need yet.
    static readonly HashSet<string> skipped = new HashSet<string>();

    static void Optional(string part, Action build)
    {
        try {
            build();
        } catch (EntryPointNotFoundException e) {
            skipped.Add(part);
            Console.WriteLine("skip " + part + ": " + e.Message);
        }
    }

    static void Check(string name, Action test)
    {
        try {
            test();
            ++passed;
            Console.WriteLine("ok   " + name);
        } catch (Exception e) {
            ++failed;
            Console.WriteLine("FAIL " + name + ": " + e);
        }
    }

    static void Expect(bool condition, string what)
    {
        if (!condition) throw new Exception("expected " + what);
    }

    static IntPtr FloatArr(IEnumerable<float> values)
    {
        IntPtr v = Callbacks.Check(Core.new_FloatArr());
        foreach (float x in values) Core.FloatArr_Add(v, x);
        return Callbacks.Check(v);
    }

    static float[] TakeFloats(IntPtr v)
    {
        Callbacks.Check();
        var values = new float[Core.FloatArr_size(v)];
        for (int i = 0; i < values.Length; ++i) values[i] = Core.FloatArr_getitem(v, i);
        Core.delete_FloatArr(v);
        return values;
    }

    static int[] TakeInts(IntPtr v, bool free = true)
    {
        Callbacks.Check();
        var values = new int[Core.IntArr_size(v)];
        for (int i = 0; i < values.Length; ++i) values[i] = Core.IntArr_getitem(v, i);
        if (free) Core.delete_IntArr(v);
        return values;
    }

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

        IntPtr nodes = Callbacks.Check(Fx.new_NodeBlock(1, 0));
        IntPtr coordinates = FloatArr(Coordinates);
        Expect(Callbacks.Check(Fx.NodeBlock_setNodes(nodes, coordinates)) == 1, "the nodes set");
        Core.delete_FloatArr(coordinates);
        Write(database, nodes);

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
        Optional("matrix", () => {
            IntPtr matrix = Callbacks.Check(Core.new_Mat4d());
            for (int i = 0; i < 16; ++i) Core.Mat4d_setRowCol(matrix, i / 4, i % 4, Matrix[i]);
            Fx.TransformationResultValuesBlock_Matrix_set(matrixBlock, matrix);
            Core.delete_Mat4d(matrix);
        });
        Write(database, Callbacks.Check(matrixBlock));
        Write(database, Callbacks.Check(transformation));

        IntPtr viewCase;
        using (var name = new NativeStr("front")) viewCase = Callbacks.Check(Fx.new_Case(file, name, 0, 0));
        Optional("case objects", () => WriteCaseObjects(viewCase));
        using (var name = new NativeStr("notes"))
        using (var text = new NativeStr("written from C#"))
            Expect(Callbacks.Check(Fx.File_addUserTextFile(file, name, text)) == 1, "the user text file");

        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
        Fx.delete_Case(viewCase);
        Fx.delete_Database(database);
        Fx.delete_File(file);
        Callbacks.Check();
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
        Optional("node coordinates", () => {
            for (int n = 0; n < 8; ++n) {
                IntPtr v = Core.Vec3fArr_getitem(read, n);
                Expect(Core.Vec3f_X_get(v) == Coordinates[3 * n] && Core.Vec3f_Y_get(v) == Coordinates[3 * n + 1] &&
                       Core.Vec3f_Z_get(v) == Coordinates[3 * n + 2], "node " + n);
            }
        });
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
        if (!skipped.Contains("matrix")) {
            IntPtr matrix = Callbacks.Check(Fx.TransformationResultValuesBlock_Matrix_get(matrixBlock));
            for (int i = 0; i < 16; ++i) Expect(Core.Mat4d_rowCol(matrix, i / 4, i % 4) == Matrix[i], "matrix element " + i);
            Core.delete_Mat4d(matrix);
        }
        Fx.delete_Block(matrixBlock);
        Fx.delete_Block(Block(database, 6, 30));

        Expect(Fx.File_FileCaseCount_get(file) == 1, "one case");
        IntPtr viewCase = Fx.File_fileCase(file, 0);
        Expect(NativeStr.Take(Fx.Case_Name_get(viewCase)) == "front", "the case name");
        if (!skipped.Contains("case objects")) ReadCaseObjects(viewCase);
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
            var entries = new List<string> { "WQF.xml", "Database000/Database.xml", "Database000/Database-TOC.xml",
                                             "Case0/Case.xml", "UserData/notes.txt" };
            if (!skipped.Contains("case objects"))
                entries.AddRange(new[] { "Case0/Snapshot.jpeg", "Case0/Textures/PartTexture_steel.raw" });
            foreach (string entry in entries)
                Expect(listing.Replace('\\', '/').Contains(entry), entry + " in\n" + listing);
            Expect(Run("unzip", "-l \"" + path + "\"").Contains("files"), "unzip -l lists the archive");
            Expect(Run("7z", "t -p" + Password + " \"" + path + "\"").Contains("Everything is Ok"), "7z t passes");
            Expect(!Run("7z", "t -pwrong \"" + path + "\"").Contains("Everything is Ok"), "a wrong password fails");
        });
        Check("the file reads back with every value", () => ReadModel(path));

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
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
