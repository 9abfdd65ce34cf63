// Start-up of the result-file library through its entry points, in a process of its own: the
// component refuses files until it is initialized with the core library's start-up handle.

#include "BindingClient.h"

using namespace tovtest;

namespace {

// Adds the trailing underscores, while Library::fn adds the prefix. Sig must match the export
// exactly, because the cast behind it checks nothing.
template <typename Sig>
Sig* fx(const std::string& name)
{
    return wqfxLibrary().fn<Sig>(name + "___");
}

}  // namespace

// The uninitialized state can be seen just once per process, so the refusals are checked before
// the component is started, and the same file handle is then used again.
TEST(BindingWQFxStartup, FilesWaitForTheComponentToBeInitialized)
{
    // Loads the core library before the first fx call loads the result-file library.
    coreLibrary();
    raised().clear();
    EXPECT_EQ(fx<unsigned()>("WQFxComponent_isInitialized")(), 0u);
    void* file = fx<void*()>("new_File")();
    void* name = newStr(u"/nonexistent/x.wqfx");
    void* settings = fx<void*()>("new_FileSettings")();
    EXPECT_EQ(fx<unsigned(void*, void*)>("File_open")(file, name), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "WQFx Component has not been properly initialized.");
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(file, name, settings), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "WQFx Component has not been properly initialized.");
    // The name handle stands in for the password too; the call is refused before either matters.
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("File_openForAppendWithPassword")(file, name, name), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "WQFx Component has not been properly initialized.");

    // A null instance is refused with one exception and leaves the component uninitialized, so a
    // proper start is still possible below.
    EXPECT_EQ(fx<unsigned(void*)>("WQFxComponent_initialize")(nullptr), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "instance");
    EXPECT_EQ(fx<unsigned()>("WQFxComponent_isInitialized")(), 0u);

    // Library::symbol takes the full export name, unlike fn, so the prefix and the trailing
    // underscores are added here.
    auto core = [](const char* shortName) { return coreLibrary().symbol(std::string("CSharp_TorvanefTorvaneModelKit_") + shortName + "___"); };
    void* instance = reinterpret_cast<void* (*)()>(core("CoreComponent_initialize__SWIG_2"))();
    ASSERT_NE(instance, nullptr);
    // Takes the client's own reference, which delete_Instance gives back at the end.
    reinterpret_cast<void (*)(void*)>(core("RefCountedObject_addRef"))(instance);
    EXPECT_EQ(fx<unsigned(void*)>("WQFxComponent_initialize")(instance), 1u);
    EXPECT_EQ(fx<unsigned()>("WQFxComponent_isInitialized")(), 1u);
    EXPECT_NONE_RAISED();
    EXPECT_EQ(fx<unsigned(void*, void*)>("File_open")(file, name), 0u);  // refused by the file now, not the component
    // The path does not exist, so open answers 0, but that failure is told by the return value
    // alone and raises nothing.
    EXPECT_NONE_RAISED();

    fx<void(void*)>("delete_File")(file);
    fx<void(void*)>("delete_FileSettings")(settings);
    deleteStr(name);
    reinterpret_cast<void (*)(void*)>(core("delete_Instance"))(instance);
    EXPECT_NONE_RAISED();
}
