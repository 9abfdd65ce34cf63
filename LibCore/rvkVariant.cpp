/*
 * Stores a value of one of several kinds behind a type code and gives it back only as that kind.
 * Constructors set the code and copy the value into a byte vector, or into a vector of variants
 * for arrays, so at most one of the two holds anything. Getters assert the code and byte count
 * before rebuilding the value, without converting between kinds. Copying, moving and assignment
 * carry the code and both containers together, and equality compares codes first.
 */
#include "rvkVariant.h"

#include <cstring>
#include <utility>

#include "rvkAssert.h"
#include "rvkColor.h"
#include "rvkVector3.h"

namespace rvk {

Variant::Variant() : m_type(INVALID)
{
}

Variant::Variant(int val) : m_type(INT)
{
    assignData(&val, sizeof(val));
}

Variant::Variant(unsigned int val) : m_type(UINT)
{
    assignData(&val, sizeof(val));
}

Variant::Variant(double val) : m_type(DOUBLE)
{
    assignData(&val, sizeof(val));
}

Variant::Variant(float val) : m_type(FLOAT)
{
    assignData(&val, sizeof(val));
}

Variant::Variant(bool val) : m_type(BOOL)
{
    // Stored as one byte of 0 or 1 whatever the size of bool, which is what getBool checks for.
    const std::uint8_t byte = val ? 1 : 0;
    assignData(&byte, 1);
}

Variant::Variant(const Vector3<double>& val) : m_type(VEC3D)
{
    // Components go through a plain array in x, y, z order, the order getVec3d reads them back in.
    const double xyz[3] = {val.x(), val.y(), val.z()};
    assignData(xyz, sizeof(xyz));
}

Variant::Variant(const Color3f& val) : m_type(COLOR3F)
{
    const float rgb[3] = {val.r(), val.g(), val.b()};
    assignData(rgb, sizeof(rgb));
}

Variant::Variant(const String& val) : m_type(STRING)
{
    assignString(val);
}

Variant::Variant(const char* val) : m_type(STRING)
{
    assignString(String(val));
}

Variant::Variant(const std::vector<Variant>& val) : m_type(ARRAY), m_arrayData(val)
{
}

Variant::Variant(const Variant& other) : m_type(other.m_type), m_data(other.m_data), m_arrayData(other.m_arrayData)
{
}

// Starting out INVALID and swapping leaves the source INVALID and empty, with no allocation.
Variant::Variant(Variant&& other) noexcept : m_type(INVALID)
{
    swap(other);
}

Variant::~Variant()
{
}

// The parameter is already a copy or a moved value, so self-assignment works, and a copy that
// throws leaves this object unchanged. The old contents are freed with the parameter.
Variant& Variant::operator=(Variant other)
{
    swap(other);
    return *this;
}

void Variant::swap(Variant& other) noexcept
{
    std::swap(m_type, other.m_type);
    m_data.swap(other.m_data);
    m_arrayData.swap(other.m_arrayData);
}

Variant::Type Variant::type() const
{
    return m_type;
}

bool Variant::isValid() const
{
    return m_type != INVALID;
}

// Takes an int rather than Type, so a code outside the enum can be passed and gets the fallback
// text.
String Variant::typeName(int typeCode)
{
    switch (typeCode)
    {
        case INVALID: return String("Invalid");
        case INT:     return String("Int");
        case UINT:    return String("Uint");
        case DOUBLE:  return String("Double");
        case FLOAT:   return String("Float");
        case BOOL:    return String("Bool");
        case VEC3D:   return String("Vec3d");
        case COLOR3F: return String("Color3f");
        case STRING:  return String("String");
        case ARRAY:   return String("Array");
    }
    return String("Unhandled enum");
}

bool Variant::operator==(const Variant& rhs) const
{
    // Kinds are not converted for comparison: INT 1 and DOUBLE 1.0 differ.
    if (m_type != rhs.m_type)
    {
        return false;
    }

    switch (m_type)
    {
        case INVALID: return true;
        case INT:     return getInt() == rhs.getInt();
        case UINT:    return getUInt() == rhs.getUInt();
        // Compared as numbers, not bytes: 0.0 equals -0.0, and a NaN is unequal even to itself.
        case DOUBLE:  return getDouble() == rhs.getDouble();
        case FLOAT:   return getFloat() == rhs.getFloat();
        case BOOL:    return getBool() == rhs.getBool();
        case VEC3D:   return getVec3d() == rhs.getVec3d();
        case COLOR3F: return getColor3f() == rhs.getColor3f();
        // Same units exactly when the same bytes; no copies needed.
        case STRING:  return m_data == rhs.m_data;
        // Compares lengths, then elements through this same operator, so nested arrays are
        // followed to any depth.
        case ARRAY:   return m_arrayData == rhs.m_arrayData;
    }

    RVK_FAIL_MSG("Unhandled variant type");
}

int Variant::getInt() const
{
    RVK_ASSERT(m_type == INT);
    RVK_ASSERT(m_data.size() == sizeof(int));
    int val;
    // Copying the bytes out avoids reading the byte buffer through an int pointer, which the
    // aliasing rules forbid. The other numeric getters do the same.
    std::memcpy(&val, m_data.data(), sizeof(val));
    return val;
}

unsigned int Variant::getUInt() const
{
    RVK_ASSERT(m_type == UINT);
    RVK_ASSERT(m_data.size() == sizeof(uint));
    uint val;
    std::memcpy(&val, m_data.data(), sizeof(val));
    return val;
}

double Variant::getDouble() const
{
    RVK_ASSERT(m_type == DOUBLE);
    RVK_ASSERT(m_data.size() == sizeof(double));
    double val;
    std::memcpy(&val, m_data.data(), sizeof(val));
    return val;
}

float Variant::getFloat() const
{
    RVK_ASSERT(m_type == FLOAT);
    RVK_ASSERT(m_data.size() == sizeof(float));
    float val;
    std::memcpy(&val, m_data.data(), sizeof(val));
    return val;
}

bool Variant::getBool() const
{
    RVK_ASSERT(m_type == BOOL);
    RVK_ASSERT(m_data.size() == 1);
    return m_data[0] == 1;
}

Vector3<double> Variant::getVec3d() const
{
    RVK_ASSERT(m_type == VEC3D);
    RVK_ASSERT(m_data.size() == 3*sizeof(double));
    double xyz[3];
    std::memcpy(xyz, m_data.data(), sizeof(xyz));
    return Vector3<double>(xyz[0], xyz[1], xyz[2]);
}

Color3f Variant::getColor3f() const
{
    RVK_ASSERT(m_type == COLOR3F);
    RVK_ASSERT(m_data.size() == 3*sizeof(float));
    float rgb[3];
    std::memcpy(rgb, m_data.data(), sizeof(rgb));
    return Color3f(rgb[0], rgb[1], rgb[2]);
}

String Variant::getString() const
{
    RVK_ASSERT(m_type == STRING);
    // An empty string is stored as no bytes at all, so there is nothing to copy.
    if (m_data.empty())
    {
        return String();
    }

    // Two bytes make one unit: 6 stored bytes give a string of 3 units. No terminator is stored,
    // so the length comes from the byte count alone.
    std::u16string units(m_data.size() / 2, u'\0');
    std::memcpy(&units[0], m_data.data(), units.size() * sizeof(char16_t));
    return String(units);
}

std::vector<Variant> Variant::getArray() const
{
    RVK_ASSERT(m_type == ARRAY);
    return m_arrayData;
}

void Variant::assignData(const void* pointerToData, size_t dataSizeInBytes)
{
    // Bytes and array elements are never held together; this must run on a variant without
    // elements.
    RVK_ASSERT(m_arrayData.size() == 0);
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(pointerToData);
    m_data.assign(bytes, bytes + dataSizeInBytes);
    RVK_ASSERT(m_data.size() == dataSizeInBytes);
}

// For an empty string m_data stays empty, and the STRING code alone tells it from an invalid
// variant.
void Variant::assignString(const String& val)
{
    if (!val.isEmpty())
    {
        assignData(val.c_str(), val.size() * sizeof(char16_t));
    }
}

}  // namespace rvk
