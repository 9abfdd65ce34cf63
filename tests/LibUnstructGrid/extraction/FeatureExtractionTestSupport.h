#pragma once

// Small extraction results and a trivial scalar mapper for the drawable, picking and probing tests.

#include <memory>
#include <vector>

#include "ExtractionSupport.h"
#include "rvkScalarMapper.h"

namespace fertest {

constexpr double UNDEFINED = 1.7976931348623157e308;

// The value as the first texture coordinate, -1 for the undefined value; a grey of the value.
class LinearMapper : public rvk::ScalarMapper
{
public:
    rvk::Vector2<float> textureCoordFromScalar(double value) const override
    {
        return rvk::Vector2<float>(value == UNDEFINED ? -1.0f : static_cast<float>(value), 0.5f);
    }
    rvk::Color3ub colorFromScalar(double value) const override
    {
        const unsigned char v = value == UNDEFINED ? 0 : static_cast<unsigned char>(value);
        return rvk::Color3ub(v, v, 255);
    }
};

inline rvk::ref<rvk::Array<unsigned int>> UInts(const std::vector<unsigned int>& v)
{
    if (v.empty())
        return nullptr;
    return new rvk::Array<unsigned int>(v.data(), v.size());
}

inline rvk::ref<rvk::Array<rvk::Vector3<float>>> Vertices(const std::vector<rvk::Vector3<float>>& v)
{
    return new rvk::Array<rvk::Vector3<float>>(v.data(), v.size());
}

template <typename T>
std::vector<T> ArrayValues(const rvk::Array<T>* a)
{
    std::vector<T> v;
    if (a)
        for (size_t i = 0; i < a->size(); i++)
            v.push_back(a->get(i));
    return v;
}

inline void SetScalars(WQFeatureExtractionResult* pRes, int iMapping, const std::vector<double>& values)
{
    pRes->pDataScl = new WQDataPartScalarResult;
    pRes->pDataScl->SetResultMapping(iMapping);
    pRes->pDataScl->SetResults(new WQRealArray(MakeReals(values)));
}

inline void SetVectors(WQFeatureExtractionResult* pRes, int iMapping, const std::vector<WQVector>& vectors)
{
    pRes->pDataVec = new WQDataPartVectorResult;
    pRes->pDataVec->SetResultMapping(iMapping);
    WQVectorArray* pVectors = new WQVectorArray;
    for (const WQVector& v : vectors)
        pVectors->Append(v);
    pRes->pDataVec->SetVectors(pVectors);
}

// The unit square in z = 0 as two triangles (0, 1, 2) and (0, 2, 3) of element 7, and the
// segment (4, 5) from (2, 0, 0) to (2, 1, 0) of element 9.
inline std::unique_ptr<WQFeatureExtractionResult> SquareAndSegment(bool bSegment = true)
{
    std::unique_ptr<WQFeatureExtractionResult> res(new WQFeatureExtractionResult);
    res->vertexArray = Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
    res->trianglesIndices = UInts({0, 1, 2, 0, 2, 3});
    res->trianglesElementIndices = UInts({7, 7});
    if (bSegment)
    {
        res->linesIndices = UInts({4, 5});
        res->linesElementIndices = UInts({9});
    }
    return res;
}

}  // namespace fertest
