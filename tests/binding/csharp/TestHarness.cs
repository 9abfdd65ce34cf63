// The checks the managed clients share: each check runs on its own, and the run ends with the
// "N passed, M failed" line that CTest reads.

using System;

static class Harness
{
    static int passed, failed;

    public static void Check(string name, Action test)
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

    public static void Expect(bool condition, string what)
    {
        if (!condition) throw new Exception("expected " + what);
    }

    public static T Throws<T>(Action call) where T : Exception
    {
        try { call(); } catch (T e) { return e; }
        throw new Exception("expected " + typeof(T).Name);
    }

    public static int Summary()
    {
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
