// A managed program that starts other programs (each start forks this process) while a thread of
// its own reads an encrypted result file over and over: no start waits for that thread, and every
// read gives back what was written.

using System;
using static Harness;
using System.Diagnostics;
using System.Threading;

static class ForkClient
{
    const string Password = "fork-Pa55";
    const int Texts = 40;

    static string Text(int i) { return new string((char)('a' + i % 26), 2000 + i); }

    static void Write(string path)
    {
        IntPtr settings = Callbacks.Check(Fx.new_FileSettings());
        IntPtr file = Callbacks.Check(Fx.new_File());
        using (var password = new NativeStr(Password))
        using (var name = new NativeStr(path)) {
            Fx.FileSettings_Password_set(settings, password);
            Expect(Callbacks.Check(Fx.File_create(file, name, settings)) == 1, "the file created");
        }
        Fx.delete_FileSettings(settings);
        for (int i = 0; i < Texts; ++i)
            using (var name = new NativeStr("text" + i))
            using (var text = new NativeStr(Text(i)))
                Expect(Callbacks.Check(Fx.File_addUserTextFile(file, name, text)) == 1, "user text " + i);
        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
        Fx.delete_File(file);
    }

    static int Main()
    {
        Callbacks.Register();
        IntPtr instance = Callbacks.Check(Core.initialize());
        Core.addRef(instance);
        Callbacks.Check(Fx.WQFxComponent_initialize(instance));
        string path = System.IO.Path.Combine(System.IO.Path.GetTempPath(),
                                             "tov_fork_" + Process.GetCurrentProcess().Id + ".wqfx");
        Check("an encrypted file is written", () => Write(path));
        Check("200 programs start while a thread reads the encrypted file", () => {
            bool stop = false;
            int sessions = 0;
            string failure = null;
            var reader = new Thread(() => {
                try {
                    for (int n = 0; !Volatile.Read(ref stop); ++n) {
                        IntPtr file = Callbacks.Check(Fx.new_File());
                        using (var name = new NativeStr(path))
                        using (var password = new NativeStr(Password))
                            Expect(Callbacks.Check(Fx.File_openWithPassword(file, name, password)) == 1, "the file opened");
                        int i = n % Texts;
                        Expect(NativeStr.Take(Fx.File_userTextFileContent(file, (uint)i)) == Text(i), "user text " + i);
                        Expect(Callbacks.Check(Fx.File_close(file)) == 1, "the file closed");
                        Fx.delete_File(file);
                        ++sessions;
                    }
                } catch (Exception e) {
                    failure = e.Message;
                }
            });
            reader.Start();
            for (int i = 0; i < 200; ++i)
                using (var p = Process.Start(new ProcessStartInfo("/bin/true") { UseShellExecute = false })) {
                    p.WaitForExit();
                    Expect(p.ExitCode == 0, "the program ran");
                }
            Volatile.Write(ref stop, true);
            reader.Join();
            Expect(failure == null, "the reads to succeed: " + failure);
            Expect(sessions > 0, "a session read");
        });
        System.IO.File.Delete(path);
        Core.delete_Instance(instance);
        return Summary();
    }
}
