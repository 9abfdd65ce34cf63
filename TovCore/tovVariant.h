#pragma once

#include <vector>

#include "tovColors.h"
#include "tovStr.h"
#include "tovVectors.h"

namespace tov {

class VariantPrivate;

// Typed value of one of nine kinds, or none. Copies are deep, arrays included; comparisons
// are exact. A getter of another type than the variant's fails an assertion.
class Variant
{
public:
    // The codes are shared with the framework variant and the case property definitions.
    enum Type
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
    Variant(const Vec3d& val);
    Variant(const Color3f& val);
    Variant(const Str& val);
    Variant(const char* val);  // one unit per byte; null gives the empty string
    Variant(const std::vector<Variant>& val);
    // Any other pointer would silently become a BOOL.
    template <typename T>
    Variant(const T*) = delete;
    Variant(const Variant& other);
    ~Variant();

    Variant& operator=(const Variant& other);

    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const;

    Type type() const;
    bool isValid() const;

    int getInt() const;
    unsigned int getUInt() const;
    double getDouble() const;
    float getFloat() const;
    bool getBool() const;
    Vec3d getVec3d() const;
    Color3f getColor3f() const;
    Str getString() const;
    std::vector<Variant> getArray() const;

private:
    VariantPrivate* m_private;
};

}  // namespace tov
