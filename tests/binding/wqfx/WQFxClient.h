#pragma once

// The result-file library as its managed client uses it: loaded next to the core library, both
// started once per process, with a few conveniences over the exported entry points.

#include "BindingClient.h"

#include <cstdio>
#include <string>
#include <vector>

namespace wqfxtest {

using tovtest::Kind;

tovtest::Library& core();
tovtest::Library& wqfx();

// The entry point of the result-file library by its short name (without the trailing "___").
template <typename Sig>
Sig* fx(const std::string& name)
{
    return wqfx().fn<Sig>(name + "___");
}

// The same for the core library.
template <typename Sig>
Sig* cx(const std::string& name)
{
    return core().fn<Sig>(name + "___");
}

// Vectors made and freed through the core library's proxies: the result-file library reads them
// in place, writes into output vectors and hands back new ones, all on one heap with one layout.
void* newIntArr(const std::vector<int>& values = {});
std::vector<int> intArrValues(void* vector);
void deleteIntArr(void* vector);
// Reads a vector result, frees it and returns its values.
std::vector<int> takeIntArr(void* vector);
std::vector<unsigned int> takeUIntArr(void* vector);
void* newFloatArr(const std::vector<float>& values);
void deleteFloatArr(void* vector);
std::vector<float> takeFloatArr(void* vector);
// The x, y, z of each element of a vector of three-float vectors, which is then freed.
std::vector<float> takeVec3fArr(void* vector);

// Core reference counting through the core library's entry points.
int refCount(void* object);
void addRef(void* object);

// A string handle that frees itself.
class Str
{
public:
    explicit Str(const std::u16string& text) : m_handle(tovtest::newStr(text)) {}
    ~Str() { tovtest::deleteStr(m_handle); }
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    operator void*() const { return m_handle; }

private:
    void* m_handle;
};

// A file name in the test's temporary folder, removed when the test ends.
class TempFile
{
public:
    explicit TempFile(const std::string& name);
    ~TempFile();
    const std::string& path() const { return m_path; }
    std::u16string path16() const { return std::u16string(m_path.begin(), m_path.end()); }

private:
    std::string m_path;
};

// Block type numbers as they cross.
enum BlockType { NODES = 0, ELEMENTS, GEOMETRY, GEOMETRY_INFO, RESULT, RESULT_VALUES, TRANSFORMATION_RESULT,
                 TRANSFORMATION_RESULT_VALUES, STATE_INFO };

}  // namespace wqfxtest
