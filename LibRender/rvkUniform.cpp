/*
 * Holds named shader uniform values on the CPU as a flat array plus a type tag. Every set or
 * setArray replaces tag and data together, and valueCount uses the tag to turn the number of
 * stored scalars into a number of uniform elements. Until the first set the type is UNDEFINED and
 * the count is 0. Integer data is read through intPtr, float and matrix data through floatPtr.
 */
#include "rvkUniform.h"

namespace rvk {

Uniform::Uniform(const char* name) : m_type(UNDEFINED)
{
    // Tested before the String is built from it; an empty name is refused as well.
    RVK_ASSERT(name);
    String s(name);
    RVK_ASSERT(!s.isEmpty());
    m_name = s.toAscii();
}

// Reached when a uniform without float data, such as UniformInt, is asked for floats; intPtr below
// is its counterpart.
const float* Uniform::floatPtr() const
{
    RVK_FAIL_MSG("Must be implemented in derived class");
}

const int* Uniform::intPtr() const
{
    RVK_FAIL_MSG("Must be implemented in derived class");
}

// ---------------------------------------------------------------------------------------------

UniformInt::UniformInt(const char* name) : Uniform(name)
{
}

UniformInt::UniformInt(const char* name, int value) : Uniform(name)
{
    set(value);
}

void UniformInt::set(int value)
{
    m_type = INT;
    m_data.assign(&value, 1);
}

void UniformInt::setArray(const Array<int>& values)
{
    // An empty array is refused, so a uniform that has been set has at least one value.
    RVK_ASSERT(values.size() > 0);
    m_type = INT;
    m_data.assign(values.ptr(), values.size());
}

int UniformInt::valueCount() const
{
    if (m_type == UNDEFINED) return 0;
    RVK_ASSERT(m_type == INT);
    return static_cast<int>(m_data.size());
}

const int* UniformInt::intPtr() const
{
    return m_data.ptr();
}

// ---------------------------------------------------------------------------------------------

UniformFloat::UniformFloat(const char* name) : Uniform(name)
{
}

UniformFloat::UniformFloat(const char* name, float value) : Uniform(name)
{
    set(value);
}

UniformFloat::UniformFloat(const char* name, const Vector2<float>& value) : Uniform(name)
{
    set(value);
}

UniformFloat::UniformFloat(const char* name, const Vector3<float>& value) : Uniform(name)
{
    set(value);
}

UniformFloat::UniformFloat(const char* name, const Vector4<float>& value) : Uniform(name)
{
    set(value);
}

UniformFloat::UniformFloat(const char* name, const Color3f& value) : Uniform(name)
{
    set(value);
}

UniformFloat::UniformFloat(const char* name, const Color4f& value) : Uniform(name)
{
    set(value);
}

// The count is in floats, not vectors, and must be a multiple of the type's component count, or
// valueCount would round down.
void UniformFloat::setValues(Type type, const float* values, size_t count)
{
    m_type = type;
    m_data.assign(values, count);
}

void UniformFloat::set(float value)
{
    setValues(FLOAT, &value, 1);
}

void UniformFloat::set(const Vector2<float>& value)
{
    setValues(FLOAT_VEC2, value.ptr(), 2);
}

void UniformFloat::set(const Vector3<float>& value)
{
    setValues(FLOAT_VEC3, value.ptr(), 3);
}

void UniformFloat::set(const Vector4<float>& value)
{
    setValues(FLOAT_VEC4, value.ptr(), 4);
}

void UniformFloat::set(const Color3f& color)
{
    // Stored as FLOAT_VEC3, so a Color3f ends up just like a Vector3 with the same components.
    const float rgb[3] = {color.r(), color.g(), color.b()};
    setValues(FLOAT_VEC3, rgb, 3);
}

void UniformFloat::set(const Color4f& color)
{
    setValues(FLOAT_VEC4, color.ptr(), 4);
}

// Each float is an element of its own: eight floats count as eight FLOAT values, not as two
// vectors.
void UniformFloat::setArray(const Array<float>& values)
{
    RVK_ASSERT(values.size() > 0);
    setValues(FLOAT, values.ptr(), values.size());
}

void UniformFloat::setArray(const Array<Vector3<float>>& values)
{
    const size_t numValues = values.size();
    RVK_ASSERT(numValues > 0);
    // Reads on from the first vector's components through the whole array, which relies on vectors
    // of exactly three packed floats. Two vectors give 6 floats.
    setValues(FLOAT_VEC3, values.ptr()->ptr(), 3 * numValues);
}

void UniformFloat::setArray(const Array<Vector4<float>>& values)
{
    const size_t numValues = values.size();
    RVK_ASSERT(numValues > 0);
    setValues(FLOAT_VEC4, values.ptr()->ptr(), 4 * numValues);
}

// Twelve stored floats count as 12, 6, 4 or 3 elements for FLOAT, FLOAT_VEC2, FLOAT_VEC3 and
// FLOAT_VEC4.
int UniformFloat::valueCount() const
{
    const int count = static_cast<int>(m_data.size());
    switch (m_type)
    {
        case FLOAT: return count;
        case FLOAT_VEC2: return count / 2;
        case FLOAT_VEC3: return count / 3;
        case FLOAT_VEC4: return count / 4;
        default: return 0;
    }
}

const float* UniformFloat::floatPtr() const
{
    return m_data.ptr();
}

// ---------------------------------------------------------------------------------------------

UniformMatrixf::UniformMatrixf(const char* name) : Uniform(name)
{
}

UniformMatrixf::UniformMatrixf(const char* name, const Matrix4<float>& matrix) : Uniform(name)
{
    set(matrix);
}

void UniformMatrixf::set(const Matrix4<float>& matrix)
{
    m_type = FLOAT_MAT4;
    // The 16 floats go in the order the matrix holds them; nothing is transposed here.
    m_data.assign(matrix.ptr(), 16);
}

void UniformMatrixf::setArray(const Array<Matrix4<float>>& values)
{
    const size_t numValues = values.size();
    RVK_ASSERT(numValues > 0);
    m_type = FLOAT_MAT4;
    // The store gets its full size before the copy, 32 floats for two matrices, which valueCount
    // divides back to 2.
    m_data.resize(16 * numValues);
    m_data.copyData(values.ptr()->ptr(), 16 * numValues, 0);
}

int UniformMatrixf::valueCount() const
{
    if (m_type != FLOAT_MAT4) return 0;
    return static_cast<int>(m_data.size()) / 16;
}

const float* UniformMatrixf::floatPtr() const
{
    return m_data.ptr();
}

}  // namespace rvk
