#pragma once

// Internal bridge between the public value types and the framework's. Not for clients.

#include <string>
#include <vector>

#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkMatrix4.h"
#include "rvkString.h"
#include "rvkVector3.h"

#include "tovColors.h"
#include "tovMat4d.h"
#include "tovStr.h"
#include "tovVectors.h"

// ---- Bounding box, plane and ray conversions: the types they name. ----
namespace rvk { class BoundingBox; class Ray; }
namespace tov { class BoundingBox; class Ray; }

namespace tov {

// Static conversions; every result is a new value sharing nothing with its source.
class Convert
{
public:
    static Str fromRvkString(const rvk::String& str);
    static rvk::String toRvkString(const Str& str);

    static Vec3d fromRvkVec3d(const rvk::Vector3<double>& v);
    static Vec3d fromRvkVec3f(const rvk::Vector3<float>& v);
    static rvk::Vector3<double> toRvkVec3d(const Vec3d& v);
    static rvk::Vector3<float> toRvkVec3f(const Vec3d& v);  // rounded to the nearest floats
    static void fromRvkVec3fArray(const rvk::Array<rvk::Vector3<float>>* input, std::vector<Vec3d>* output);

    static rvk::Matrix4<double> toRvkMat4d(const Mat4d& m);

    // An out-of-range framework colour keeps its values; no check fails.
    static Color3f fromRvkColor3f(const rvk::Color3f& c);
    static rvk::Color3f toRvkColor3f(const Color3f& c);
    // Goes through the checking constructor.
    static Color4f fromRvkColor4f(const rvk::Color4f& c);
    static rvk::Color4f toRvkColor4f(const Color4f& c);

    // Through the current C locale's multibyte conversion; "" when it fails.
    static std::string toStdString(const std::u16string& str);
    // One unit per byte, widened as the framework's narrow string constructor does.
    static std::u16string toStdWString(const std::string& str);
    // Widens through a classic-locale wide stream.
    static char16_t toWChar(char c);

    // ---- Bounding box, plane and ray conversions: declared below this line. ----
    // A valid box stays valid and an invalid one converts to the reset box.
    static BoundingBox fromRvkBoundingBox(const rvk::BoundingBox& box);
    static rvk::BoundingBox toRvkBoundingBox(const BoundingBox& box);
    // A new framework ray with the public ray's limits and pick size.
    static rvk::ref<rvk::Ray> toRvkRay(const Ray& ray);
};

}  // namespace tov
