#include "tovConvert.h"

#include <cwchar>
#include <locale>
#include <sstream>

#include "rvkAssert.h"

namespace tov {

Str Convert::fromRvkString(const rvk::String& str)
{
    return Str(str.toStdWString());
}

rvk::String Convert::toRvkString(const Str& str)
{
    return rvk::String(str.toStdWString());
}

Vec3d Convert::fromRvkVec3d(const rvk::Vector3<double>& v)
{
    return Vec3d(v.x(), v.y(), v.z());
}

Vec3d Convert::fromRvkVec3f(const rvk::Vector3<float>& v)
{
    return Vec3d(v.x(), v.y(), v.z());
}

rvk::Vector3<double> Convert::toRvkVec3d(const Vec3d& v)
{
    return rvk::Vector3<double>(v.x(), v.y(), v.z());
}

rvk::Vector3<float> Convert::toRvkVec3f(const Vec3d& v)
{
    return rvk::Vector3<float>(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}

void Convert::fromRvkVec3fArray(const rvk::Array<rvk::Vector3<float>>* input, std::vector<Vec3d>* output)
{
    RVK_ASSERT(input);
    RVK_ASSERT(output);

    const size_t count = input->size();
    output->clear();
    output->reserve(count);
    for (size_t i = 0; i < count; ++i) output->push_back(fromRvkVec3f(input->get(i)));
}

rvk::Matrix4<double> Convert::toRvkMat4d(const Mat4d& m)
{
    rvk::Matrix4<double> result;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col) result.setRowCol(row, col, m.rowCol(row, col));
    }
    return result;
}

Color3f Convert::fromRvkColor3f(const rvk::Color3f& c)
{
    if (c.isValid()) return Color3f(c.r(), c.g(), c.b());

    // Out of range (or not a number): keep the values, bypassing the check.
    Color3f result;
    result.r() = c.r();
    result.g() = c.g();
    result.b() = c.b();
    return result;
}

rvk::Color3f Convert::toRvkColor3f(const Color3f& c)
{
    return rvk::Color3f(c.r(), c.g(), c.b());
}

Color4f Convert::fromRvkColor4f(const rvk::Color4f& c)
{
    return Color4f(c.r(), c.g(), c.b(), c.a());
}

rvk::Color4f Convert::toRvkColor4f(const Color4f& c)
{
    return rvk::Color4f(c.r(), c.g(), c.b(), c.a());
}

std::string Convert::toStdString(const std::u16string& str)
{
    // Each unit on its own, as the locale's wide character of the same value.
    std::wstring wide;
    wide.reserve(str.size());
    for (char16_t unit : str) wide.push_back(static_cast<wchar_t>(unit));

    const size_t maxBytes = 4 * str.size();
    std::vector<char> buffer(maxBytes + 1, '\0');
    const wchar_t* source = wide.c_str();
    std::mbstate_t state{};
    if (std::wcsrtombs(buffer.data(), &source, maxBytes, &state) == static_cast<size_t>(-1)) return std::string();
    buffer[maxBytes] = '\0';
    return std::string(buffer.data());
}

std::u16string Convert::toStdWString(const std::string& str)
{
    return rvk::String(str).toStdWString();
}

char16_t Convert::toWChar(char c)
{
    // The classic locale widens ASCII to itself; skip the stream on the common path (every
    // arg() call passes its fill character here).
    if (static_cast<unsigned char>(c) < 0x80) return static_cast<char16_t>(c);

    std::wostringstream stream;
    stream.imbue(std::locale::classic());
    stream << c;
    const std::wstring text = stream.str();

    // This platform's classic locale has no wide form for a byte above 0x7F (the stream writes
    // nothing); such a byte keeps its unsigned value, as in the framework's character
    // constructor, rather than becoming a 0 unit.
    if (text.empty() || static_cast<std::uint32_t>(text[0]) > 0xFFFF)
        return static_cast<char16_t>(static_cast<unsigned char>(c));
    return static_cast<char16_t>(text[0]);
}

}  // namespace tov

// ---- Bounding box, plane and ray conversions ----

#include "rvkBoundingBox.h"
#include "rvkRay.h"
#include "tovBoundingBox.h"
#include "tovRay.h"
#include "tovRay_p.h"

namespace tov {

BoundingBox Convert::fromRvkBoundingBox(const rvk::BoundingBox& box)
{
    if (!box.isValid()) return BoundingBox();
    return BoundingBox(fromRvkVec3d(box.min()), fromRvkVec3d(box.max()));
}

rvk::BoundingBox Convert::toRvkBoundingBox(const BoundingBox& box)
{
    if (!box.isValid()) return rvk::BoundingBox();
    return rvk::BoundingBox(toRvkVec3d(box.minimum()), toRvkVec3d(box.maximum()));
}

rvk::ref<rvk::Ray> Convert::toRvkRay(const Ray& ray)
{
    rvk::ref<rvk::Ray> result = new rvk::Ray;
    *result = *ray.internal_private().m_ray;
    return result;
}

}  // namespace tov
