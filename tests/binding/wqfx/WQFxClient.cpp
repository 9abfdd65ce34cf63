/*
 * Starts the core and result-file libraries once for the test program and moves vectors between
 * C++ and the core library's exported proxies. The global environment runs before the first test
 * and releases the core instance after the last. The vector helpers share three templates that
 * build export names from a proxy name: one fills a new vector, one reads it, and one reads and
 * then frees it. Calls to the result-file library go through wqfx(), which makes sure that the
 * core library is loaded first.
 */
#include "WQFxClient.h"

#include <unistd.h>

#include <cstdlib>

namespace wqfxtest {

namespace {

// Both libraries are started once for the whole test program, as the managed client does.
class Startup : public ::testing::Environment
{
public:
    // Core start-up works once per process, so the tests share this instance. A failed ASSERT
    // leaves the method early with m_instance still null.
    void SetUp() override
    {
        void* instance = cx<void*()>("CoreComponent_initialize__SWIG_2")();
        ASSERT_NE(instance, nullptr);
        // The instance starts without a reference for the client; this one is given back in
        // TearDown.
        addRef(instance);
        ASSERT_EQ(fx<unsigned(void*)>("WQFxComponent_initialize")(instance), 1u);
        EXPECT_NONE_RAISED();
        m_instance = instance;
    }
    void TearDown() override { cx<void(void*)>("delete_Instance")(m_instance); }

private:
    void* m_instance = nullptr;
};

// Registration happens during static initialization, before the tests run. GoogleTest owns the
// environment and deletes it, so the pointer is never used again.
[[maybe_unused]] ::testing::Environment* const s_startup = ::testing::AddGlobalTestEnvironment(new Startup);

}  // namespace

tovtest::Library& core()
{
    return tovtest::coreLibrary();
}

tovtest::Library& wqfx()
{
    core();  // the core library is loaded first, as the client loads it
    return tovtest::wqfxLibrary();
}

namespace {

// With proxy "IntArr" the exports are new_IntArr__SWIG_0 and IntArr_Add. T must be the proxy's
// element type, because the signatures are built from it unchecked. The caller owns the handle.
template <typename T>
void* newVector(const char* proxy, const std::vector<T>& values)
{
    void* v = cx<void*()>(std::string("new_") + proxy + "__SWIG_0")();
    for (T x : values) cx<void(void*, T)>(std::string(proxy) + "_Add")(v, x);
    return v;
}

template <typename T>
std::vector<T> vectorValues(const char* proxy, void* v)
{
    std::vector<T> out;
    unsigned n = cx<unsigned(void*)>(std::string(proxy) + "_size")(v);
    for (unsigned i = 0; i < n; ++i) out.push_back(cx<T(void*, int)>(std::string(proxy) + "_getitem")(v, int(i)));
    return out;
}

// Consumes the handle: the values are copied before the vector is deleted. A null handle fails the
// test and gives an empty list.
template <typename T>
std::vector<T> takeVector(const char* proxy, void* v)
{
    if (!v) {
        ADD_FAILURE() << "expected a vector result, got a null handle";
        return {};
    }
    std::vector<T> out = vectorValues<T>(proxy, v);
    cx<void(void*)>(std::string("delete_") + proxy)(v);
    return out;
}

}  // namespace

void* newIntArr(const std::vector<int>& values)
{
    return newVector("IntArr", values);
}

std::vector<int> intArrValues(void* vector)
{
    return vectorValues<int>("IntArr", vector);
}

void deleteIntArr(void* vector)
{
    cx<void(void*)>("delete_IntArr")(vector);
}

std::vector<int> takeIntArr(void* vector)
{
    return takeVector<int>("IntArr", vector);
}

std::vector<unsigned int> takeUIntArr(void* vector)
{
    return takeVector<unsigned int>("UIntArr", vector);
}

void* newFloatArr(const std::vector<float>& values)
{
    return newVector("FloatArr", values);
}

void deleteFloatArr(void* vector)
{
    cx<void(void*)>("delete_FloatArr")(vector);
}

std::vector<float> takeFloatArr(void* vector)
{
    return takeVector<float>("FloatArr", vector);
}

std::vector<float> takeVec3fArr(void* vector)
{
    std::vector<float> out;
    if (!vector) {
        ADD_FAILURE() << "expected a vector result, got a null handle";
        return out;
    }
    unsigned n = cx<unsigned(void*)>("Vec3fArr_size")(vector);
    for (unsigned i = 0; i < n; ++i) {
        void* v = cx<void*(void*, int)>("Vec3fArr_getitem")(vector, int(i));
        // Flattens the elements: (1,2,3) and (4,5,6) give 1 to 6 in that order. The reads come
        // before the vector is deleted below.
        for (const char* axis : {"Vec3f_X_get", "Vec3f_Y_get", "Vec3f_Z_get"}) out.push_back(cx<float(void*)>(axis)(v));
    }
    cx<void(void*)>("delete_Vec3fArr")(vector);
    return out;
}

int refCount(void* object)
{
    return cx<int(void*)>("RefCountedObject_refCount")(object);
}

void addRef(void* object)
{
    cx<void(void*)>("RefCountedObject_addRef")(object);
}

TempFile::TempFile(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    // The process id keeps test programs running at the same time apart, and an empty TMPDIR
    // counts as unset. Process 42 and name "a.wqfx" give /tmp/tov_binding_42_a.wqfx.
    m_path = std::string(dir && *dir ? dir : "/tmp") + "/tov_binding_" + std::to_string(getpid()) + "_" + name;
    // Clears a leftover from an earlier process with the same id; the result is ignored because
    // usually there is none.
    std::remove(m_path.c_str());
}

TempFile::~TempFile()
{
    std::remove(m_path.c_str());
}

}  // namespace wqfxtest
