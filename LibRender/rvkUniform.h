/*
 * Holds named shader values as flat int or float arrays behind one abstract interface, so
 * uploading code needs no knowledge of the concrete class. A reader asks type() first, then takes
 * valueCount() and the matching pointer: intPtr() for integers, floatPtr() for the float, vector
 * and matrix types. The name is given at construction and has no setter, whereas the values can be
 * replaced later through set and setArray.
 */
#pragma once

#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkMatrix4.h"
#include "rvkObject.h"
#include "rvkString.h"
#include "rvkVector2.h"
#include "rvkVector3.h"
#include "rvkVector4.h"

namespace rvk {

// A named value for a GLSL program; the program uploads it from its type, count and values.
class Uniform : public Object
{
public:
    // Tells how to split the flat data: in GLSL a vec3 takes three floats and a mat4 sixteen.
    enum Type
    {
        UNDEFINED = 0,
        INT = 1,
        FLOAT = 2,
        FLOAT_VEC2 = 3,
        FLOAT_VEC3 = 4,
        FLOAT_VEC4 = 5,
        FLOAT_MAT4 = 6
    };

    explicit Uniform(const char* name);

    const char* name() const { return m_name.ptr(); }

    virtual Type type() const { return m_type; }
    virtual int valueCount() const = 0;
    // Not pure, since a subclass overrides just the pointer that fits its data: UniformInt has
    // intPtr(), the two float classes have floatPtr().
    virtual const float* floatPtr() const;
    virtual const int* intPtr() const;

protected:
    // Protected so that subclasses can set it; the setters of UniformFloat accept values of
    // different widths.
    Type m_type;

private:
    CharArray m_name;
};

class UniformInt : public Uniform
{
public:
    explicit UniformInt(const char* name);
    UniformInt(const char* name, int value);

    void set(int value);
    void setArray(const Array<int>& values);

    int valueCount() const override;
    const int* intPtr() const override;

private:
    Array<int> m_data;
};

class UniformFloat : public Uniform
{
public:
    explicit UniformFloat(const char* name);
    UniformFloat(const char* name, float value);
    UniformFloat(const char* name, const Vector2<float>& value);
    UniformFloat(const char* name, const Vector3<float>& value);
    UniformFloat(const char* name, const Vector4<float>& value);
    UniformFloat(const char* name, const Color3f& value);
    UniformFloat(const char* name, const Color4f& value);

    void set(float value);
    void set(const Vector2<float>& value);
    void set(const Vector3<float>& value);
    void set(const Vector4<float>& value);
    void set(const Color3f& color);
    void set(const Color4f& color);
    void setArray(const Array<float>& values);
    void setArray(const Array<Vector3<float>>& values);
    void setArray(const Array<Vector4<float>>& values);

    int valueCount() const override;
    const float* floatPtr() const override;

private:
    void setValues(Type type, const float* values, size_t count);

    Array<float> m_data;
};

class UniformMatrixf : public Uniform
{
public:
    explicit UniformMatrixf(const char* name);
    UniformMatrixf(const char* name, const Matrix4<float>& matrix);

    void set(const Matrix4<float>& matrix);
    void setArray(const Array<Matrix4<float>>& values);

    int valueCount() const override;
    const float* floatPtr() const override;

private:
    Array<float> m_data;
};

}  // namespace rvk
