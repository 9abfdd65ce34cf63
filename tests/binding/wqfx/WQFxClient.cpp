#include "WQFxClient.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace wqfxtest {

namespace {

// Both libraries are started once for the whole test program, as the managed client does.
class Startup : public ::testing::Environment
{
public:
    void SetUp() override
    {
        void* instance = cx<void*()>("CoreComponent_initialize__SWIG_2")();
        ASSERT_NE(instance, nullptr);
        addRef(instance);
        ASSERT_EQ(fx<unsigned(void*)>("WQFxComponent_initialize")(instance), 1u);
        EXPECT_NONE_RAISED();
        m_instance = instance;
    }
    void TearDown() override { cx<void(void*)>("delete_Instance")(m_instance); }

private:
    void* m_instance = nullptr;
};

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

bool coreExports(const std::string& shortName)
{
    return dlsym(core().handle(), ("CSharp_TorvanefTorvaneModelKit_" + shortName).c_str()) != nullptr;
}

void* newIntArr(const std::vector<int>& values)
{
    return new std::vector<int>(values);
}

std::vector<int> intArrValues(void* vector)
{
    return *static_cast<std::vector<int>*>(vector);
}

void deleteIntArr(void* vector)
{
    delete static_cast<std::vector<int>*>(vector);
}

std::vector<int> takeIntArr(void* vector)
{
    if (!vector) {
        ADD_FAILURE() << "expected a vector result, got a null handle";
        return {};
    }
    std::vector<int> values = intArrValues(vector);
    deleteIntArr(vector);
    return values;
}

std::vector<unsigned int> takeUIntArr(void* vector)
{
    if (!vector) {
        ADD_FAILURE() << "expected a vector result, got a null handle";
        return {};
    }
    auto* v = static_cast<std::vector<unsigned int>*>(vector);
    std::vector<unsigned int> values = *v;
    delete v;
    return values;
}

void* newFloatArr(const std::vector<float>& values)
{
    return new std::vector<float>(values);
}

std::vector<float> takeFloatArr(void* vector)
{
    if (!vector) {
        ADD_FAILURE() << "expected a vector result, got a null handle";
        return {};
    }
    auto* v = static_cast<std::vector<float>*>(vector);
    std::vector<float> values = *v;
    delete v;
    return values;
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
    m_path = std::string(dir && *dir ? dir : "/tmp") + "/tov_binding_" + std::to_string(getpid()) + "_" + name;
    std::remove(m_path.c_str());
}

TempFile::~TempFile()
{
    std::remove(m_path.c_str());
}

}  // namespace wqfxtest
