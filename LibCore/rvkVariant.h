#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rvkString.h"

namespace rvk {

template <typename T> class Vector3;
class Color3f;

// Tagged value of one of nine kinds, or none. Scalars, vectors, colours and strings live as
// their raw bytes under the type code; an array keeps its elements as further variants.
// Copies are deep; comparisons are exact.
class Variant
{
public:
    // The codes are shared with the public variant and the case property definitions.
    enum Type : std::int32_t
    {
        INVALID = 0,
        INT = 1,
        UINT = 2,
        DOUBLE = 3,
        FLOAT = 4,
        BOOL = 5,
        VEC3D = 6,
        COLOR3F = 7,
        STRING = 8,
        ARRAY = 9
    };

public:
    Variant();
    Variant(int val);
    Variant(unsigned int val);
    Variant(double val);
    Variant(float val);
    Variant(bool val);
    Variant(const Vector3<double>& val);
    Variant(const Color3f& val);
    Variant(const String& val);
    Variant(const char* val);
    Variant(const std::vector<Variant>& val);
    // Any other pointer would silently become a BOOL.
    template <typename T>
    Variant(const T*) = delete;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    ~Variant();

    Variant& operator=(Variant other);
    void swap(Variant& other) noexcept;

    Type type() const;
    bool isValid() const;
    static String typeName(int typeCode);

    bool operator==(const Variant& rhs) const;

    int getInt() const;
    unsigned int getUInt() const;
    double getDouble() const;
    float getFloat() const;
    bool getBool() const;
    Vector3<double> getVec3d() const;
    Color3f getColor3f() const;
    String getString() const;
    std::vector<Variant> getArray() const;

private:
    typedef unsigned int uint;

    void assignData(const void* pointerToData, size_t dataSizeInBytes);
    void assignString(const String& val);

    Type m_type;
    std::vector<std::uint8_t> m_data;
    std::vector<Variant> m_arrayData;
};

}  // namespace rvk
