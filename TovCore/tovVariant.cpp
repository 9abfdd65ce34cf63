/*
 * Implements the public variant as a thin shell around the framework's variant. Constructors
 * convert the argument where the two libraries' types differ and allocate a VariantPrivate around
 * the result; getters convert back the same way. type() translates the framework's kind code, and
 * the getters assert on it before they read. Every Variant has a private object of its own, so
 * copying allocates a new one and assignment overwrites the value inside the existing one.
 */
#include "tovVariant.h"

#include "rvkAssert.h"
#include "rvkColor.h"
#include "rvkString.h"
#include "rvkVector3.h"

#include "tovConvert.h"
#include "tovPropertyConvert.h"
#include "tovVariant_p.h"

namespace tov {

Variant::Variant() : m_private(new VariantPrivate(rvk::Variant())) {}

Variant::Variant(int val) : m_private(new VariantPrivate(rvk::Variant(val))) {}

Variant::Variant(unsigned int val) : m_private(new VariantPrivate(rvk::Variant(val))) {}

Variant::Variant(double val) : m_private(new VariantPrivate(rvk::Variant(val))) {}

Variant::Variant(float val) : m_private(new VariantPrivate(rvk::Variant(val))) {}

Variant::Variant(bool val) : m_private(new VariantPrivate(rvk::Variant(val))) {}

Variant::Variant(const Vec3d& val) : m_private(new VariantPrivate(rvk::Variant(Convert::toRvkVec3d(val)))) {}

Variant::Variant(const Color3f& val) : m_private(new VariantPrivate(rvk::Variant(Convert::toRvkColor3f(val)))) {}

Variant::Variant(const Str& val) : m_private(new VariantPrivate(rvk::Variant(Convert::toRvkString(val)))) {}

// The null test comes before the pointer reaches rvk::String, so a null argument still builds a
// string variant and not an invalid one.
Variant::Variant(const char* val) : m_private(new VariantPrivate(rvk::Variant(val ? rvk::String(val) : rvk::String()))) {}

Variant::Variant(const std::vector<Variant>& val)
    : m_private(new VariantPrivate(rvk::Variant(PropertyConvert::toRvkVariantArray(val))))
{
}

// Allocates a second private object; sharing the other's pointer would make both destructors
// delete it.
Variant::Variant(const Variant& other) : m_private(new VariantPrivate(other.m_private->m_variant)) {}

Variant::~Variant()
{
    delete m_private;
}

Variant& Variant::operator=(const Variant& other)
{
    // The framework assignment copies first, so assigning a variant to itself keeps it.
    m_private->m_variant = other.m_private->m_variant;
    return *this;
}

bool Variant::operator==(const Variant& other) const
{
    return m_private->m_variant == other.m_private->m_variant;
}

bool Variant::operator!=(const Variant& other) const
{
    return !(*this == other);
}

// A framework kind without a case here drops out of the switch to the assertion, so a new kind
// needs a line here as well as an enum value.
Variant::Type Variant::type() const
{
    switch (m_private->m_variant.type())
    {
        case rvk::Variant::INVALID: return INVALID;
        case rvk::Variant::INT: return INT;
        case rvk::Variant::UINT: return UINT;
        case rvk::Variant::DOUBLE: return DOUBLE;
        case rvk::Variant::FLOAT: return FLOAT;
        case rvk::Variant::BOOL: return BOOL;
        case rvk::Variant::VEC3D: return VEC3D;
        case rvk::Variant::COLOR3F: return COLOR3F;
        case rvk::Variant::STRING: return STRING;
        case rvk::Variant::ARRAY: return ARRAY;
    }

    RVK_ASSERT(0);
    return INVALID;
}

// Goes through type(), so a framework kind with no mapping does not count as valid either.
bool Variant::isValid() const
{
    return type() != INVALID;
}

// The getters do not convert between number kinds: a variant built from the int 3 has type INT,
// and getDouble() on it fails the assertion instead of giving 3.0.
int Variant::getInt() const
{
    RVK_ASSERT(type() == INT);
    return m_private->m_variant.getInt();
}

unsigned int Variant::getUInt() const
{
    RVK_ASSERT(type() == UINT);
    return m_private->m_variant.getUInt();
}

double Variant::getDouble() const
{
    RVK_ASSERT(type() == DOUBLE);
    return m_private->m_variant.getDouble();
}

float Variant::getFloat() const
{
    RVK_ASSERT(type() == FLOAT);
    return m_private->m_variant.getFloat();
}

bool Variant::getBool() const
{
    RVK_ASSERT(type() == BOOL);
    return m_private->m_variant.getBool();
}

Vec3d Variant::getVec3d() const
{
    RVK_ASSERT(type() == VEC3D);
    return Convert::fromRvkVec3d(m_private->m_variant.getVec3d());
}

Color3f Variant::getColor3f() const
{
    RVK_ASSERT(type() == COLOR3F);
    return Convert::fromRvkColor3f(m_private->m_variant.getColor3f());
}

Str Variant::getString() const
{
    RVK_ASSERT(type() == STRING);
    return Convert::fromRvkString(m_private->m_variant.getString());
}

// Builds a new vector on each call, so a loop over the items should keep the result rather than
// call this for every index.
std::vector<Variant> Variant::getArray() const
{
    RVK_ASSERT(type() == ARRAY);
    return PropertyConvert::fromRvkVariantArray(m_private->m_variant.getArray());
}

}  // namespace tov
