#pragma once

// Conversions between the grid library's value types and the framework's. Stateless; each
// takes its source by constant reference and returns a new value. The framework types are
// only declared here: include their headers where the results are used.

#include <string>
#include <vector>

namespace rvk {
class String;
template<typename T> class Vector3;
template<typename T> class Matrix4;
template<typename T> class Array;
template<typename T> class ref;
class BoundingBox;
class Plane;
class Color3f;
class Color3ub;
}  // namespace rvk

class WQString;
class WQVector;
class WQVectorFloat;
class WQVector4;
class WQMatrix4;
class WQBoundingBox;
class WQByteColor;
class WQRGBColor;
class WQIntArray;
class WQRealArray;
class WQVectorArray;

// Strings. A null or empty grid string gives the empty framework string.
rvk::String WQStringToRvkString(const WQString& sText);
WQString RvkStringToWQString(const rvk::String& sText);
// One 16-bit unit per byte, each byte sign-extended (0xE9 becomes 0xFFE9), as the
// framework's narrow string constructor does; no code page is applied.
std::u16string NarrowToWideString(const std::string& sText);

// Vectors
rvk::Vector3<double> WQVectorToVec3d(const WQVector& vec);
rvk::Vector3<float> WQVectorToVec3f(const WQVector& vec);
rvk::Vector3<double> WQVectorFloatToVec3d(const WQVectorFloat& vec);
rvk::Vector3<float> WQVectorFloatToVec3f(const WQVectorFloat& vec);
WQVector Vec3dToWQVector(const rvk::Vector3<double>& vec);
WQVector Vec3fToWQVector(const rvk::Vector3<float>& vec);

// Matrices: the grid matrix transforms row vectors, the framework's column vectors, so
// both directions transpose; the values are copied exactly.
rvk::Matrix4<double> WQMatrix4ToMat4d(const WQMatrix4& mat);
WQMatrix4 Mat4dToWQMatrix4(const rvk::Matrix4<double>& mat);

// Boxes: an invalid box on either side becomes the other side's empty box.
rvk::BoundingBox WQBoundingBoxToRvkBoundingBox(const WQBoundingBox& box);
WQBoundingBox RvkBoundingBoxToWQBoundingBox(const rvk::BoundingBox& box);

// Planes A x + B y + C z + D = 0 as (x, y, z, w) = (A, B, C, D).
rvk::Plane WQVector4ToPlane(const WQVector4& vec);
WQVector4 PlaneToWQVector4(const rvk::Plane& plane);

// Colours
rvk::Color3ub WQByteColorToColor3ub(const WQByteColor& color);
rvk::Color3f WQByteColorToColor3f(const WQByteColor& color);
rvk::Color3f WQRGBColorToColor3f(const WQRGBColor& color);
// Through WQByteColor(const WQRGBColor&): times 255, rounded to one decimal, truncated.
WQByteColor Color3fToWQByteColor(const rvk::Color3f& color);

// Arrays: a new framework array with one element per used item (never a null handle).
rvk::ref<rvk::Array<rvk::Vector3<float>>> WQVectorArrayToVec3fArray(const WQVectorArray& aValues);
rvk::ref<rvk::Array<float>> WQRealArrayToFloatArray(const WQRealArray& afValues);
WQIntArray IntVectorToWQIntArray(const std::vector<int>& aiValues);
