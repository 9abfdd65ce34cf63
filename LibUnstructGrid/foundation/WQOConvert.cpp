/*
 * Copies strings, vectors, matrices, boxes, planes, colours and arrays between the grid library
 * and the framework, keeping no state between calls. The larger converters are built on the small
 * ones: boxes pass their two corners through the vector converters, and the vector array passes
 * its items through the one to float. Conversions to float round, so converting such a result back
 * need not recover the source.
 */
#include "WQOConvert.h"

#include "rvkArray.h"
#include "rvkBoundingBox.h"
#include "rvkColor.h"
#include "rvkMatrix4.h"
#include "rvkObject.h"
#include "rvkPlane.h"
#include "rvkString.h"
#include "rvkVector3.h"
#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOBoundingBox.h"
#include "WQODoubleArray.h"
#include "WQOLinAlgebra.h"
#include "WQOString.h"
#include "WQOVectorArray.h"

//--------------------------------------------------------------------------------------------------
// Strings
//--------------------------------------------------------------------------------------------------

rvk::String WQStringToRvkString(const WQString& sText)
{
    return rvk::String(sText.AsWideChar());
}

WQString RvkStringToWQString(const rvk::String& sText)
{
    return WQString(sText.c_str());
}

std::u16string NarrowToWideString(const std::string& sText)
{
    std::u16string sWide;
    sWide.reserve(sText.size());
    for (char c : sText)
    {
        // The cast to signed char comes first because the signedness of plain char depends on the
        // platform; without it a byte of 0x80 could widen to 0x0080 instead of 0xFF80.
        sWide.push_back(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
    }
    return sWide;
}

//--------------------------------------------------------------------------------------------------
// Vectors
//--------------------------------------------------------------------------------------------------

rvk::Vector3<double> WQVectorToVec3d(const WQVector& vec)
{
    return rvk::Vector3<double>(vec.x, vec.y, vec.z);
}

rvk::Vector3<float> WQVectorToVec3f(const WQVector& vec)
{
    return rvk::Vector3<float>(static_cast<float>(vec.x), static_cast<float>(vec.y), static_cast<float>(vec.z));
}

rvk::Vector3<double> WQVectorFloatToVec3d(const WQVectorFloat& vec)
{
    return rvk::Vector3<double>(vec.x, vec.y, vec.z);
}

rvk::Vector3<float> WQVectorFloatToVec3f(const WQVectorFloat& vec)
{
    return rvk::Vector3<float>(vec.x, vec.y, vec.z);
}

WQVector Vec3dToWQVector(const rvk::Vector3<double>& vec)
{
    return WQVector(vec.x(), vec.y(), vec.z());
}

WQVector Vec3fToWQVector(const rvk::Vector3<float>& vec)
{
    return WQVector(vec.x(), vec.y(), vec.z());
}

//--------------------------------------------------------------------------------------------------
// Matrices, boxes, planes
//--------------------------------------------------------------------------------------------------

rvk::Matrix4<double> WQMatrix4ToMat4d(const WQMatrix4& mat)
{
    rvk::Matrix4<double> result;
    for (int i = 0; i < 4; ++i)
    {
        // Row j of the grid matrix becomes column j of the result: v[12] (j = 3, i = 0) lands at
        // row 0, column 3.
        for (int j = 0; j < 4; ++j) result.setRowCol(i, j, mat.v[4 * j + i]);
    }
    return result;
}

// Exact in both directions, so a matrix survives a round trip through the framework.
WQMatrix4 Mat4dToWQMatrix4(const rvk::Matrix4<double>& mat)
{
    WQMatrix4 result;
    for (int i = 0; i < 4; ++i)
    {
        // The same index formula as in WQMatrix4ToMat4d, with source and target swapped; the two
        // must change together to stay inverse.
        for (int j = 0; j < 4; ++j) result.v[4 * j + i] = mat.rowCol(i, j);
    }
    return result;
}

// The corners are kept in double: rounding them to float could leave points outside the box.
rvk::BoundingBox WQBoundingBoxToRvkBoundingBox(const WQBoundingBox& box)
{
    rvk::BoundingBox result;
    // An empty box has min at +1e30 and max at -1e30; added as plain points, these would give a
    // huge valid box instead of an empty one.
    if (box.IsValid())
    {
        result.add(WQVectorToVec3d(box.GetMin()));
        result.add(WQVectorToVec3d(box.GetMax()));
    }
    return result;
}

WQBoundingBox RvkBoundingBoxToWQBoundingBox(const rvk::BoundingBox& box)
{
    WQBoundingBox result;
    // Starts from the empty corners so that the first Add sets both of them and no earlier corner
    // value can widen the result.
    result.Reset();
    if (box.isValid())
    {
        result.Add(Vec3dToWQVector(box.min()));
        result.Add(Vec3dToWQVector(box.max()));
    }
    return result;
}

rvk::Plane WQVector4ToPlane(const WQVector4& vec)
{
    return rvk::Plane(vec.x, vec.y, vec.z, vec.w);
}

// D keeps its sign here, while WQBoundingBox::TestPlanes subtracts its fourth value: the plane z =
// 5 is (0, 0, 1, -5) here and (0, 0, 1, 5) there.
WQVector4 PlaneToWQVector4(const rvk::Plane& plane)
{
    return WQVector4(plane.A(), plane.B(), plane.C(), plane.D());
}

//--------------------------------------------------------------------------------------------------
// Colours
//--------------------------------------------------------------------------------------------------

rvk::Color3ub WQByteColorToColor3ub(const WQByteColor& color)
{
    return rvk::Color3ub(color.r, color.g, color.b);
}

rvk::Color3f WQByteColorToColor3f(const WQByteColor& color)
{
    return rvk::Color3f(rvk::Color3ub(color.r, color.g, color.b));
}

rvk::Color3f WQRGBColorToColor3f(const WQRGBColor& color)
{
    return rvk::Color3f(color.r, color.g, color.b);
}

WQByteColor Color3fToWQByteColor(const rvk::Color3f& color)
{
    // 0.5 scales to 127.5 and truncates to 127, while a channel that scales to 99.99999 is first
    // rounded to 100.0 and so gives 100, not 99.
    return WQByteColor(WQRGBColor(color.r(), color.g(), color.b()));
}

//--------------------------------------------------------------------------------------------------
// Arrays
//--------------------------------------------------------------------------------------------------

rvk::ref<rvk::Array<rvk::Vector3<float>>> WQVectorArrayToVec3fArray(const WQVectorArray& aValues)
{
    rvk::ref<rvk::Array<rvk::Vector3<float>>> result = new rvk::Array<rvk::Vector3<float>>();
    const int n = aValues.GetNumItems();
    if (n > 0)
    {
        // Sized first because the loop fills elements by index; with no items the array stays as
        // constructed.
        result->resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) result->set(static_cast<size_t>(i), WQVectorToVec3f(aValues[i]));
    }
    return result;
}

rvk::ref<rvk::Array<float>> WQRealArrayToFloatArray(const WQRealArray& afValues)
{
    rvk::ref<rvk::Array<float>> result = new rvk::Array<float>();
    const int n = afValues.GetNumItems();
    if (n > 0)
    {
        result->resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) result->set(static_cast<size_t>(i), static_cast<float>(afValues[i]));
    }
    return result;
}

WQIntArray IntVectorToWQIntArray(const std::vector<int>& aiValues)
{
    WQIntArray aiResult;
    // data() of an empty vector may be null, so SetData is skipped and the array stays as
    // constructed.
    if (!aiValues.empty()) aiResult.SetData(aiValues.data(), static_cast<int>(aiValues.size()), 0);
    return aiResult;
}
