// A managed client of the core library: it declares the entry points it calls, registers its
// exception and string callbacks, and turns pending exceptions into thrown managed exceptions
// after each call.

using System;
using static Harness;
using System.Collections.Generic;
using System.Runtime.InteropServices;

static class Native
{
    const string Lib = "TorvaneModelKitCore_impl";
    const string P = "CSharp_TorvanefTorvaneModelKit_";

    public delegate void ExceptionDelegate([MarshalAs(UnmanagedType.LPUTF8Str)] string message);
    public delegate void ExceptionArgumentDelegate([MarshalAs(UnmanagedType.LPUTF8Str)] string message,
                                                   [MarshalAs(UnmanagedType.LPUTF8Str)] string paramName);
    public delegate IntPtr StringDelegate(IntPtr utf8);
    public delegate IntPtr TargetNameDelegate();
    public delegate void LogDelegate(IntPtr logEvent);

    [DllImport(Lib)] public static extern void SWIGRegisterExceptionCallbacks_TovCore_module(
        ExceptionDelegate application, ExceptionDelegate arithmetic, ExceptionDelegate divideByZero,
        ExceptionDelegate indexOutOfRange, ExceptionDelegate invalidCast, ExceptionDelegate invalidOperation,
        ExceptionDelegate io, ExceptionDelegate nullReference, ExceptionDelegate outOfMemory,
        ExceptionDelegate overflow, ExceptionDelegate system);
    [DllImport(Lib)] public static extern void SWIGRegisterExceptionArgumentCallbacks_TovCore_module(
        ExceptionArgumentDelegate argument, ExceptionArgumentDelegate argumentNull,
        ExceptionArgumentDelegate argumentOutOfRange);
    [DllImport(Lib)] public static extern void SWIGRegisterStringCallback_TovCore_module(StringDelegate callback);

    [DllImport(Lib, EntryPoint = P + "new_Str__SWIG_1___")] public static extern IntPtr new_Str_copy(IntPtr other);
    [DllImport(Lib, EntryPoint = P + "new_Str__SWIG_2___", CharSet = CharSet.Unicode)]
    public static extern IntPtr new_Str([MarshalAs(UnmanagedType.LPWStr)] string text);
    [DllImport(Lib, EntryPoint = P + "delete_Str___")] public static extern void delete_Str(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "Str_c_str___")] public static extern IntPtr Str_c_str(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "Str_toUtf8___")] public static extern IntPtr Str_toUtf8(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "Str_Size_get___")] public static extern uint Str_Size_get(IntPtr s);

    [DllImport(Lib, EntryPoint = P + "RefCountedObject_addRef___")] public static extern void RefCountedObject_addRef(IntPtr o);
    [DllImport(Lib, EntryPoint = P + "RefCountedObject_refCount___")] public static extern int RefCountedObject_refCount(IntPtr o);
    [DllImport(Lib, EntryPoint = P + "CoreComponent_initialize__SWIG_2___")] public static extern IntPtr CoreComponent_initialize();
    [DllImport(Lib, EntryPoint = P + "CoreComponent_logManager___")] public static extern IntPtr CoreComponent_logManager();
    [DllImport(Lib, EntryPoint = P + "Instance_SWIGUpcast___")] public static extern IntPtr Instance_SWIGUpcast(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "delete_Instance___")] public static extern void delete_Instance(IntPtr i);

    [DllImport(Lib, EntryPoint = P + "new_LogDestination___")] public static extern IntPtr new_LogDestination();
    [DllImport(Lib, EntryPoint = P + "delete_LogDestination___")] public static extern void delete_LogDestination(IntPtr d);
    [DllImport(Lib, EntryPoint = P + "LogDestination_director_connect___")]
    public static extern void LogDestination_director_connect(IntPtr d, TargetNameDelegate targetName, LogDelegate log);
    [DllImport(Lib, EntryPoint = P + "LogManager_setDestination___")] public static extern void LogManager_setDestination(IntPtr m, IntPtr d);
    [DllImport(Lib, EntryPoint = P + "LogManager_setLevel___")] public static extern void LogManager_setLevel(IntPtr m, IntPtr source, int level);
    [DllImport(Lib, EntryPoint = P + "LogManager_logInfo___")] public static extern void LogManager_logInfo(IntPtr m, IntPtr source, IntPtr message);
    [DllImport(Lib, EntryPoint = P + "LogEvent_Source_get___")] public static extern IntPtr LogEvent_Source_get(IntPtr e);
    [DllImport(Lib, EntryPoint = P + "LogEvent_Level_get___")] public static extern int LogEvent_Level_get(IntPtr e);
    [DllImport(Lib, EntryPoint = P + "LogEvent_Message_get___")] public static extern IntPtr LogEvent_Message_get(IntPtr e);

    [DllImport(Lib, EntryPoint = P + "new_Image__SWIG_0___")] public static extern IntPtr new_Image();
    [DllImport(Lib, EntryPoint = P + "delete_Image___")] public static extern void delete_Image(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "Image_setFromRgb___")] public static extern void Image_setFromRgb(IntPtr i, byte[] rgb, uint w, uint h);
    [DllImport(Lib, EntryPoint = P + "Image_getAsRgba___")] public static extern void Image_getAsRgba(IntPtr i, [In, Out] byte[] buffer, uint size);
    [DllImport(Lib, EntryPoint = P + "Image_ByteCount_get___")] public static extern uint Image_ByteCount_get(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "new_SymmetricTensor__SWIG_0___")] public static extern IntPtr new_SymmetricTensor();
    [DllImport(Lib, EntryPoint = P + "delete_SymmetricTensor___")] public static extern void delete_SymmetricTensor(IntPtr t);
    [DllImport(Lib, EntryPoint = P + "SymmetricTensor_XX_set___")] public static extern void SymmetricTensor_XX_set(IntPtr t, float v);
    [DllImport(Lib, EntryPoint = P + "SymmetricTensor_XX_get___")] public static extern float SymmetricTensor_XX_get(IntPtr t);
    [DllImport(Lib, EntryPoint = P + "SymmetricTensor_trace___")] public static extern double SymmetricTensor_trace(IntPtr t);
    [DllImport(Lib, EntryPoint = P + "new_Color3f__SWIG_2___")] public static extern IntPtr new_Color3f(float r, float g, float b);

    [DllImport(Lib, EntryPoint = P + "new_FloatArr__SWIG_0___")] public static extern IntPtr new_FloatArr();
    [DllImport(Lib, EntryPoint = P + "delete_FloatArr___")] public static extern void delete_FloatArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "FloatArr_Add___")] public static extern void FloatArr_Add(IntPtr v, float x);
    [DllImport(Lib, EntryPoint = P + "FloatArr_size___")] public static extern uint FloatArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "FloatArr_getitem___")] public static extern float FloatArr_getitem(IntPtr v, int index);
    [DllImport(Lib, EntryPoint = P + "FloatArr_GetRange___")] public static extern IntPtr FloatArr_GetRange(IntPtr v, int index, int count);

    [DllImport(Lib, EntryPoint = P + "new_Vec3fArr__SWIG_0___")] public static extern IntPtr new_Vec3fArr();
    [DllImport(Lib, EntryPoint = P + "delete_Vec3fArr___")] public static extern void delete_Vec3fArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3fArr_Add___")] public static extern void Vec3fArr_Add(IntPtr v, IntPtr x);
    [DllImport(Lib, EntryPoint = P + "Vec3fArr_size___")] public static extern uint Vec3fArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3fArr_getitem___")] public static extern IntPtr Vec3fArr_getitem(IntPtr v, int index);
    [DllImport(Lib, EntryPoint = P + "new_Vec3f__SWIG_2___")] public static extern IntPtr new_Vec3f(float x, float y, float z);
    [DllImport(Lib, EntryPoint = P + "delete_Vec3f___")] public static extern void delete_Vec3f(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3f_Y_get___")] public static extern float Vec3f_Y_get(IntPtr v);

    [DllImport(Lib, EntryPoint = P + "Str_split__SWIG_1___")] public static extern IntPtr Str_split(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "delete_StrArr___")] public static extern void delete_StrArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "StrArr_Add___")] public static extern void StrArr_Add(IntPtr v, IntPtr x);
    [DllImport(Lib, EntryPoint = P + "StrArr_size___")] public static extern uint StrArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "StrArr_getitem___")] public static extern IntPtr StrArr_getitem(IntPtr v, int index);

    [DllImport(Lib, EntryPoint = P + "new_StrImageMap__SWIG_0___")] public static extern IntPtr new_StrImageMap();
    [DllImport(Lib, EntryPoint = P + "delete_StrImageMap___")] public static extern void delete_StrImageMap(IntPtr m);
    [DllImport(Lib, EntryPoint = P + "StrImageMap_setitem___")] public static extern void StrImageMap_setitem(IntPtr m, IntPtr key, IntPtr image);
    [DllImport(Lib, EntryPoint = P + "StrImageMap_getitem___")] public static extern IntPtr StrImageMap_getitem(IntPtr m, IntPtr key);
    [DllImport(Lib, EntryPoint = P + "StrImageMap_size___")] public static extern uint StrImageMap_size(IntPtr m);
    [DllImport(Lib, EntryPoint = P + "StrImageMap_create_iterator_begin___")] public static extern IntPtr StrImageMap_create_iterator_begin(IntPtr m);
    [DllImport(Lib, EntryPoint = P + "StrImageMap_get_next_key___")] public static extern IntPtr StrImageMap_get_next_key(IntPtr m, IntPtr it);
    [DllImport(Lib, EntryPoint = P + "StrImageMap_destroy_iterator___")] public static extern void StrImageMap_destroy_iterator(IntPtr m, IntPtr it);
}

// The pending exception of this thread, thrown once the entry point has returned.
static class Pending
{
    [ThreadStatic] static Exception pending;

    // Kept in static fields: the library calls them as long as it is loaded.
    static readonly Native.ExceptionDelegate application = m => Set(new ApplicationException(m));
    static readonly Native.ExceptionDelegate arithmetic = m => Set(new ArithmeticException(m));
    static readonly Native.ExceptionDelegate divideByZero = m => Set(new DivideByZeroException(m));
    static readonly Native.ExceptionDelegate indexOutOfRange = m => Set(new IndexOutOfRangeException(m));
    static readonly Native.ExceptionDelegate invalidCast = m => Set(new InvalidCastException(m));
    static readonly Native.ExceptionDelegate invalidOperation = m => Set(new InvalidOperationException(m));
    static readonly Native.ExceptionDelegate io = m => Set(new System.IO.IOException(m));
    static readonly Native.ExceptionDelegate nullReference = m => Set(new NullReferenceException(m));
    static readonly Native.ExceptionDelegate outOfMemory = m => Set(new OutOfMemoryException(m));
    static readonly Native.ExceptionDelegate overflow = m => Set(new OverflowException(m));
    static readonly Native.ExceptionDelegate system = m => Set(new SystemException(m));
    static readonly Native.ExceptionArgumentDelegate argument = (m, p) => Set(new ArgumentException(m, p));
    static readonly Native.ExceptionArgumentDelegate argumentNull = (m, p) => Set(new ArgumentNullException(p, m));
    static readonly Native.ExceptionArgumentDelegate argumentOutOfRange = (m, p) => Set(new ArgumentOutOfRangeException(p, m));
    static readonly Native.StringDelegate makeString = utf8 =>
        GCHandle.ToIntPtr(GCHandle.Alloc(Utf8(utf8)));

    static void Set(Exception e) { if (pending == null) pending = e; }

    static string Utf8(IntPtr p)
    {
        int n = 0;
        while (Marshal.ReadByte(p, n) != 0) ++n;
        byte[] bytes = new byte[n];
        Marshal.Copy(p, bytes, 0, n);
        return System.Text.Encoding.UTF8.GetString(bytes);
    }

    public static void Register()
    {
        Native.SWIGRegisterExceptionCallbacks_TovCore_module(application, arithmetic, divideByZero, indexOutOfRange,
            invalidCast, invalidOperation, io, nullReference, outOfMemory, overflow, system);
        Native.SWIGRegisterExceptionArgumentCallbacks_TovCore_module(argument, argumentNull, argumentOutOfRange);
        Native.SWIGRegisterStringCallback_TovCore_module(makeString);
    }

    public static T Check<T>(T result)
    {
        Exception e = pending;
        pending = null;
        if (e != null) throw e;
        return result;
    }

    public static void Check() { Check(0); }

    public static string TakeManagedString(IntPtr handle)
    {
        GCHandle h = GCHandle.FromIntPtr(handle);
        string s = (string)h.Target;
        h.Free();
        return s;
    }
}

class NativeStr : IDisposable
{
    public IntPtr Handle;
    public NativeStr(string text) { Handle = Pending.Check(Native.new_Str(text)); }
    public NativeStr(IntPtr handle) { Handle = handle; }
    public override string ToString() { return Marshal.PtrToStringUni(Pending.Check(Native.Str_c_str(Handle))); }
    public void Dispose() { Native.delete_Str(Handle); Handle = IntPtr.Zero; }
}

static class CoreClient
{

    static readonly List<string> received = new List<string>();
    static readonly Native.LogDelegate onLog = e => {
        using (var source = new NativeStr(Native.LogEvent_Source_get(e)))
        using (var message = new NativeStr(Native.LogEvent_Message_get(e)))
            received.Add(source + "|" + Native.LogEvent_Level_get(e) + "|" + message);
    };

    static int Main()
    {
        Pending.Register();

        Check("a text outside the Basic Multilingual Plane round-trips", () => {
            string text = "x\U0001F600\u00e9";
            using (var s = new NativeStr(text)) {
                Expect(s.ToString() == text, "the same text back");
                Expect(Native.Str_Size_get(s.Handle) == 4, "four UTF-16 units");
            }
        });

        Check("toUtf8 goes through the string callback", () => {
            // toUtf8 encodes each UTF-16 unit on its own, so only texts of the Basic Multilingual
            // Plane reach a managed string unchanged this way.
            string text = "caf\u00e9 \u20ac";
            using (var s = new NativeStr(text))
                Expect(Pending.TakeManagedString(Pending.Check(Native.Str_toUtf8(s.Handle))) == text, "the text decoded from UTF-8");
        });

        Check("a null string argument throws ArgumentNullException", () => {
            var e = Throws<ArgumentNullException>(() => Pending.Check(Native.new_Str_copy(IntPtr.Zero)));
            Expect(e.Message.StartsWith("tov::Str const & type is null"), "the null-argument text, got " + e.Message);
        });

        Check("core start-up hands over the instance and refuses a second start", () => {
            IntPtr instance = Pending.Check(Native.CoreComponent_initialize());
            IntPtr baseHandle = Native.Instance_SWIGUpcast(instance);
            Expect(Pending.Check(Native.RefCountedObject_refCount(baseHandle)) == 0, "count 0 at hand-over");
            Native.RefCountedObject_addRef(baseHandle);
            Pending.Check();
            var e = Throws<ApplicationException>(() => Pending.Check(Native.CoreComponent_initialize()));
            Expect(e.Message.Contains("Core Component cannot be initialized more than once per process."), "the refusal text");
            Native.delete_Instance(instance);
        });

        Check("a managed log destination receives what the library logs", () => {
            IntPtr manager = Pending.Check(Native.CoreComponent_logManager());
            IntPtr director = Pending.Check(Native.new_LogDestination());
            Native.LogDestination_director_connect(director, null, onLog);
            Native.LogManager_setDestination(manager, director);
            using (var all = new NativeStr(""))
            using (var source = new NativeStr("tov.managed"))
            using (var message = new NativeStr("hello \u00e9")) {
                Native.LogManager_setLevel(manager, all.Handle, 3);
                Native.LogManager_logInfo(manager, source.Handle, message.Handle);
                Pending.Check();
                Native.LogManager_setLevel(manager, all.Handle, 2);
            }
            Native.LogManager_setDestination(manager, IntPtr.Zero);
            Native.delete_LogDestination(director);
            Expect(received.Count == 1 && received[0] == "tov.managed|3|hello \u00e9", "one event, got " + string.Join(";", received));
        });

        Check("image pixels cross as managed byte buffers", () => {
            IntPtr image = Pending.Check(Native.new_Image());
            Native.Image_setFromRgb(image, new byte[] {1, 2, 3, 4, 5, 6}, 2, 1);
            Expect(Pending.Check(Native.Image_ByteCount_get(image)) == 8, "8 bytes of RGBA");
            byte[] rgba = new byte[8];
            Native.Image_getAsRgba(image, rgba, 8);
            Pending.Check();
            Expect(string.Join(",", rgba) == "1,2,3,255,4,5,6,255", "the pixels with opaque alpha, got " + string.Join(",", rgba));
            var e = Throws<ArgumentNullException>(() => { Native.Image_getAsRgba(image, null, 8); Pending.Check(); });
            Expect(e.Message.StartsWith("unsigned char * type is null"), "the null-buffer text, got " + e.Message);
            Native.delete_Image(image);
        });

        Check("tensor components cross as floats and colours check their range", () => {
            IntPtr t = Pending.Check(Native.new_SymmetricTensor());
            Native.SymmetricTensor_XX_set(t, 0.1f);
            Expect(Pending.Check(Native.SymmetricTensor_XX_get(t)) == 0.1f, "the float back");
            Expect(Pending.Check(Native.SymmetricTensor_trace(t)) == (double)0.1f, "the widened float as trace");
            Native.delete_SymmetricTensor(t);
            var e = Throws<ApplicationException>(() => Pending.Check(Native.new_Color3f(0.5f, 1.5f, 0f)));
            Expect(e.Message.Contains("Green component must be in the 0.0 -> 1.0 range"), "the range text, got " + e.Message);
        });

        Check("a FloatArr is built and read, and a bad range throws", () => {
            IntPtr v = Pending.Check(Native.new_FloatArr());
            try {
                foreach (float x in new[] { 0.5f, 1.5f, 2.5f }) { Native.FloatArr_Add(v, x); Pending.Check(); }
                Expect(Pending.Check(Native.FloatArr_size(v)) == 3, "three elements");
                Expect(Pending.Check(Native.FloatArr_getitem(v, 2)) == 2.5f, "the last element");
                var e = Throws<ArgumentOutOfRangeException>(() => Pending.Check(Native.FloatArr_GetRange(v, -1, -1)));
                Expect(e.ParamName == "index", "parameter index, got " + e.ParamName);
                var r = Throws<ArgumentException>(() => Pending.Check(Native.FloatArr_GetRange(v, 4, 0)));
                Expect(r.Message.StartsWith("invalid range"), "invalid range, got " + r.Message);
                Expect(Pending.Check(Native.FloatArr_size(v)) == 3, "unchanged");
            } finally {
                Native.delete_FloatArr(v);
            }
        });

        Check("a Vec3fArr is built and read", () => {
            IntPtr v = Pending.Check(Native.new_Vec3fArr());
            try {
                var e = Throws<ArgumentOutOfRangeException>(() => Pending.Check(Native.Vec3fArr_getitem(v, 0)));
                Expect(e.ParamName == "index", "parameter index, got " + e.ParamName);
                IntPtr element = Pending.Check(Native.new_Vec3f(1, 2, 3));
                Native.Vec3fArr_Add(v, element);
                Pending.Check();
                Native.delete_Vec3f(element);
                Expect(Pending.Check(Native.Vec3fArr_size(v)) == 1, "one element");
                Expect(Pending.Check(Native.Vec3f_Y_get(Pending.Check(Native.Vec3fArr_getitem(v, 0)))) == 2, "y of the copy");
            } finally {
                Native.delete_Vec3fArr(v);
            }
        });

        Check("a StrArr from split holds its own strings", () => {
            IntPtr parts;
            using (var s = new NativeStr("two words"))
                parts = Pending.Check(Native.Str_split(s.Handle));
            try {
                using (var more = new NativeStr("more")) { Native.StrArr_Add(parts, more.Handle); Pending.Check(); }
                Expect(Pending.Check(Native.StrArr_size(parts)) == 3, "three strings");
                var texts = new List<string>();
                for (int i = 0; i < 3; ++i) texts.Add(new NativeStr(Pending.Check(Native.StrArr_getitem(parts, i))).ToString());
                Expect(string.Join(",", texts) == "two,words,more", "the parts, got " + string.Join(",", texts));
                var e = Throws<ArgumentNullException>(() => { Native.StrArr_Add(parts, IntPtr.Zero); Pending.Check(); });
                Expect(e.Message.StartsWith("tov::Str const & type is null"), "the null-element text, got " + e.Message);
            } finally {
                Native.delete_StrArr(parts);
            }
        });

        Check("a StrImageMap hands its keys out in order", () => {
            IntPtr map = Pending.Check(Native.new_StrImageMap());
            // The map only stores image addresses, so any memory stands in for an image here.
            IntPtr image = Marshal.AllocHGlobal(16);
            try {
                foreach (string key in new[] { "b", "B", "a", "ab" })
                    using (var k = new NativeStr(key)) { Native.StrImageMap_setitem(map, k.Handle, image); Pending.Check(); }
                using (var k = new NativeStr("a"))
                    Expect(Pending.Check(Native.StrImageMap_getitem(map, k.Handle)) == image, "the stored image");
                var keys = new List<string>();
                IntPtr it = Pending.Check(Native.StrImageMap_create_iterator_begin(map));
                for (uint i = 0, n = Pending.Check(Native.StrImageMap_size(map)); i < n; ++i)
                    keys.Add(new NativeStr(Pending.Check(Native.StrImageMap_get_next_key(map, it))).ToString());
                var end = Throws<ArgumentOutOfRangeException>(() => Pending.Check(Native.StrImageMap_get_next_key(map, it)));
                Expect(end.ParamName == "iterator", "parameter iterator, got " + end.ParamName);
                Native.StrImageMap_destroy_iterator(map, it);
                Expect(string.Join(",", keys) == "B,a,ab,b", "the key order, got " + string.Join(",", keys));
                using (var k = new NativeStr("c")) {
                    var e = Throws<ArgumentOutOfRangeException>(() => Pending.Check(Native.StrImageMap_getitem(map, k.Handle)));
                    Expect(e.ParamName == "key not found", "parameter key not found, got " + e.ParamName);
                }
            } finally {
                Native.delete_StrImageMap(map);
                Marshal.FreeHGlobal(image);
            }
        });

        return Summary();
    }
}
