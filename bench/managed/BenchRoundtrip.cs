// The model of bench_wqfx_roundtrip written and read through the two libraries' entry points
// from a managed client: the client's arrays cross into core vectors element by element, the
// connectivity in chunks as plain arrays, and everything read comes back through the vectors'
// getters. Prints the managed write and read times (data generation not counted).
//
//   mono BenchRoundtrip.exe [directory] [lattice edge, default 100]

using System;
using System.Diagnostics;

static class BenchRoundtrip
{
    const int Level = 5, States = 10, Chunk = 65536;
    const int NodeBlockId = 1, ElementBlockId = 2, ScalarBlockId = 3, VectorBlockId = 4;
    const int ScalarValuesBase = 100, VectorValuesBase = 200;
    static int n;

    static int Count { get { return n * n * n; } }

    static void Position(int i, float[] xyz, int at)
    {
        double h = 1.0 / n, x = h * (i % n), y = h * ((i / n) % n), z = h * (i / (n * n));
        xyz[at] = (float)(x + 0.01 * Math.Sin(6.0 * y + 2.0 * z));
        xyz[at + 1] = (float)(y + 0.01 * Math.Sin(5.0 * z + 3.0 * x));
        xyz[at + 2] = (float)(z + 0.01 * Math.Sin(4.0 * x + 1.0 * y));
    }

    static void Hexahedron(int e, int[] nodes, int at)
    {
        int i = e % n, j = (e / n) % n, k = e / (n * n), i1 = (i + 1) % n, j1 = (j + 1) % n, k1 = (k + 1) % n;
        Func<int, int, int, int> index = (a, b, c) => a + n * (b + n * c);
        int[] corners = { index(i, j, k), index(i1, j, k), index(i1, j1, k), index(i, j1, k),
                          index(i, j, k1), index(i1, j, k1), index(i1, j1, k1), index(i, j1, k1) };
        Array.Copy(corners, 0, nodes, at, 8);
    }

    static float[] Values(int state, bool scalar)
    {
        var values = new float[(scalar ? 1 : 3) * Count];
        var p = new float[3];
        double t = 0.1 * state;
        for (int i = 0; i < Count; ++i) {
            Position(i, p, 0);
            if (scalar) {
                values[i] = (float)(20.0 + 80.0 * p[0] + 30.0 * p[1] * p[2] + 5.0 * state * Math.Sin(3.0 * p[0] + p[1]));
            } else {
                values[3 * i] = (float)(-Math.Sin(t) * (p[1] - 0.5));
                values[3 * i + 1] = (float)(Math.Sin(t) * (p[0] - 0.5));
                values[3 * i + 2] = (float)(0.2 * t * Math.Cos(2.0 * p[2]));
            }
        }
        return values;
    }

    static readonly Stopwatch write = new Stopwatch(), read = new Stopwatch();

    static void Fail(string what)
    {
        Console.Error.WriteLine("BenchRoundtrip: " + what);
        Environment.Exit(1);
    }

    static IntPtr FloatArr(float[] values)
    {
        IntPtr v = Core.new_FloatArr();
        foreach (float x in values) Core.FloatArr_Add(v, x);
        return v;
    }

    static void Write(IntPtr database, IntPtr block)
    {
        if (Callbacks.Check(Fx.Database_writeBlock(database, block)) != 1) Fail("a block was refused");
        Fx.delete_Block(block);
    }

    static void WriteModel(string path)
    {
        write.Start();
        IntPtr settings = Fx.new_FileSettings();
        IntPtr file = Fx.new_File();
        IntPtr database;
        using (var name = new NativeStr(path))
            if (Callbacks.Check(Fx.File_create(file, name, settings)) != 1) Fail("create failed");
        using (var name = new NativeStr("Benchmark")) database = Fx.new_Database(file, name, 1);
        write.Stop();

        var coordinates = new float[3 * Count];
        for (int i = 0; i < Count; ++i) Position(i, coordinates, 3 * i);
        write.Start();
        IntPtr nodes = Fx.new_NodeBlock(NodeBlockId, 0);
        IntPtr v = FloatArr(coordinates);
        Callbacks.Check(Fx.NodeBlock_setNodes(nodes, v));
        Core.delete_FloatArr(v);
        Write(database, nodes);
        write.Stop();
        coordinates = null;

        var chunk = new int[8 * Chunk];
        IntPtr elements = Fx.new_ElementBlock(ElementBlockId, 0, 0);
        Fx.ElementBlock_NodeBlockId_set(elements, NodeBlockId);
        for (int first = 0; first < Count; first += Chunk) {
            int count = Math.Min(Chunk, Count - first);
            for (int e = 0; e < count; ++e) Hexahedron(first + e, chunk, 8 * e);
            write.Start();
            if (Fx.ElementBlock_addElementsWithoutIds(elements, 12, chunk, (uint)(8 * count)) != 1) Fail("addElements refused");
            write.Stop();
        }
        write.Start();
        Write(database, elements);

        IntPtr states = Fx.new_StateInfoBlock();
        IntPtr geometry = Fx.new_GeometryBlock(1);
        IntPtr scalar = Fx.new_ResultBlock(ScalarBlockId, 0, 0), vector = Fx.new_ResultBlock(VectorBlockId, 1, 0);
        using (var empty = new NativeStr(""))
            for (int s = 1; s <= States; ++s) Fx.StateInfoBlock_addStateInfo(states, s, empty, 0.1f * s, 0);
        Fx.GeometryBlock_addElementBlockForState(geometry, 0, ElementBlockId, 1, -1);
        Fx.ResultBlock_ResultId_set(scalar, 1);
        Fx.ResultBlock_ResultId_set(vector, 2);
        for (int s = 1; s <= States; ++s) {
            Fx.ResultBlock_addResultValuesBlock(scalar, ScalarValuesBase + s, s);
            Fx.ResultBlock_addResultValuesBlock(vector, VectorValuesBase + s, s);
        }
        Write(database, states);
        Write(database, geometry);
        Write(database, scalar);
        Write(database, vector);
        write.Stop();

        for (int s = 1; s <= States; ++s)
            foreach (bool isScalar in new[] { true, false }) {
                float[] values = Values(s, isScalar);
                write.Start();
                IntPtr block = Fx.new_ResultValuesBlock((isScalar ? ScalarValuesBase : VectorValuesBase) + s, isScalar ? 1 : 3, 0);
                Fx.ResultValuesBlock_setMapToBlockId(block, NodeBlockId, 0);
                IntPtr data = FloatArr(values);
                Callbacks.Check(Fx.ResultValuesBlock_setResultValues(block, data));
                Core.delete_FloatArr(data);
                Write(database, block);
                write.Stop();
            }

        write.Start();
        if (Callbacks.Check(Fx.File_close(file)) != 1) Fail("close failed");
        Fx.delete_Database(database);
        Fx.delete_File(file);
        Fx.delete_FileSettings(settings);
        write.Stop();
    }

    static IntPtr Lookup(IntPtr database, int type, int id)
    {
        IntPtr block = Callbacks.Check(Fx.Database_blockById(database, type, id));
        if (block == IntPtr.Zero) Fail("a block could not be read back");
        Core.addRef(block);
        return block;
    }

    static double sum;

    static void ReadModel(string path)
    {
        read.Start();
        IntPtr file = Fx.new_File();
        using (var name = new NativeStr(path))
            if (Callbacks.Check(Fx.File_open(file, name)) != 1) Fail("open failed");
        IntPtr database = Fx.File_database(file, 0);

        IntPtr nodes = Lookup(database, 0, NodeBlockId);
        IntPtr coordinates = Callbacks.Check(Fx.NodeBlock_nodes(nodes));
        int count = (int)Core.Vec3fArr_size(coordinates);
        if (count != Count) Fail("wrong node count");
        for (int i = 0; i < count; ++i) {
            IntPtr p = Core.Vec3fArr_getitem(coordinates, i);
            sum += Core.Vec3f_X_get(p) + Core.Vec3f_Y_get(p) + Core.Vec3f_Z_get(p);
        }
        Core.delete_Vec3fArr(coordinates);
        Fx.delete_Block(nodes);

        IntPtr elements = Lookup(database, 1, ElementBlockId);
        IntPtr connectivity = Core.new_IntArr();
        if (Fx.ElementBlock_elementGroup(elements, 0, connectivity, IntPtr.Zero) != 1) Fail("wrong element groups");
        count = (int)Core.IntArr_size(connectivity);
        if (count != 8 * Count) Fail("wrong element count");
        for (int i = 0; i < count; ++i) sum += Core.IntArr_getitem(connectivity, i);
        Core.delete_IntArr(connectivity);
        Fx.delete_Block(elements);

        for (int s = 1; s <= States; ++s)
            foreach (bool isScalar in new[] { true, false }) {
                IntPtr block = Lookup(database, 5, (isScalar ? ScalarValuesBase : VectorValuesBase) + s);
                IntPtr values = Callbacks.Check(Fx.ResultValuesBlock_resultValues(block));
                count = (int)Core.FloatArr_size(values);
                if (count != (isScalar ? 1 : 3) * Count) Fail("wrong result value count");
                for (int i = 0; i < count; ++i) sum += Core.FloatArr_getitem(values, i);
                Core.delete_FloatArr(values);
                Fx.delete_Block(block);
            }
        Fx.File_close(file);
        Fx.delete_File(file);
        read.Stop();
    }

    static int Main(string[] args)
    {
        if (Array.IndexOf(args, "--help") >= 0 || Array.IndexOf(args, "-h") >= 0)
        {
            Console.WriteLine("usage: BenchRoundtrip [directory] [lattice edge]");
            return 0;
        }
        string directory = args.Length > 0 ? args[0] : "/tmp";
        n = args.Length > 1 ? int.Parse(args[1]) : 100;
        string path = System.IO.Path.Combine(directory, "bench_managed-" + Process.GetCurrentProcess().Id + ".wqfx");
        Callbacks.Register();
        IntPtr instance = Callbacks.Check(Core.initialize());
        Core.addRef(instance);
        Callbacks.Check(Fx.WQFxComponent_initialize(instance));

        Console.WriteLine(Count + " nodes, " + Count + " hexahedra, " + States + " states of a scalar and a vector result, level " + Level);
        WriteModel(path);
        ReadModel(path);
        System.IO.File.Delete(path);
        Console.WriteLine("managed write         {0,8:F3} s", write.Elapsed.TotalSeconds);
        Console.WriteLine("managed read          {0,8:F3} s", read.Elapsed.TotalSeconds);
        Console.WriteLine("checksum              {0}", sum);
        return 0;
    }
}
