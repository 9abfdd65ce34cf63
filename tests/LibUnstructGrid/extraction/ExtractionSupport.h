/*
 * Supplies extraction tests with input and turns the output into values that are easy to compare.
 * HexPart builds the mesh and computes node fields from coordinates; the free functions copy
 * library arrays into standard vectors or read vertices and triangle normals from a result.
 */
#pragma once

// Small FEM parts and readers of extraction results shared by the extraction tests.

#include <functional>
#include <memory>
#include <vector>

#include "FEMHexBlock.h"
#include "WQODataFEMGeometry.h"
#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "WQOFeatureExtractionResult.h"
#include "WQOVectorArray.h"

// A part over a block of unit hexahedra (see FEMHexBlock for the numbering).
struct HexPart
{
    // Declared before part, so it is destroyed after it: part is given the elements and nodes of
    // this block.
    FEMHexBlock block;
    WQDataFEMPart part;

    HexPart(int nx, int ny, int nz) : block(nx, ny, nz)
    {
        part.SetID(3);
        part.SetElements(block.pElements);
        part.SetNodes(block.pNodes);
    }
    const WQNodes& Nodes() const { return *block.pNodes; }
    int NumNodes() const { return block.pNodes->GetNumNodes(); }
    // One value per node from its coordinate.
    WQRealArray NodeField(const std::function<double(const WQVector&)>& f) const
    {
        WQRealArray a;
        // Appending in index order makes value i belong to node i.
        for (int i = 0; i < NumNodes(); i++)
            a.Append(f(block.pNodes->Get(i)));
        return a;
    }
};

inline WQRealArray MakeReals(const std::vector<double>& values)
{
    WQRealArray a;
    for (double v : values)
        a.Append(v);
    return a;
}

// A null array gives an empty vector, so a caller cannot tell the two apart.
inline std::vector<unsigned int> UIntValues(const rvk::ref<rvk::Array<unsigned int>>& a)
{
    std::vector<unsigned int> v;
    if (a.notNull())
        for (size_t i = 0; i < a->size(); i++)
            v.push_back(a->get(i));
    return v;
}

inline std::vector<int> IntValues(const WQIntArray& a)
{
    std::vector<int> v;
    for (int i = 0; i < a.GetNumItems(); i++)
        v.push_back(a[i]);
    return v;
}

inline std::vector<double> ScalarValues(const WQFeatureExtractionResult& res)
{
    std::vector<double> v;
    if (res.pDataScl)
        for (int i = 0; i < res.pDataScl->GetResults()->GetNumItems(); i++)
            v.push_back(res.pDataScl->GetResults()->Get(i));
    return v;
}

inline WQVector ResultVertex(const WQFeatureExtractionResult& res, unsigned int i)
{
    const rvk::Vector3<float>& p = res.vertexArray->get(i);
    return WQVector(p.x(), p.y(), p.z());
}

// The normal of triangle t (not normalised).
inline WQVector TriangleNormal(const WQFeatureExtractionResult& res, int t)
{
    const WQVector a = ResultVertex(res, res.trianglesIndices->get(3 * t));
    const WQVector b = ResultVertex(res, res.trianglesIndices->get(3 * t + 1));
    const WQVector c = ResultVertex(res, res.trianglesIndices->get(3 * t + 2));
    // The direction follows the order of the corners: (0,0,0), (1,0,0), (1,1,0) gives (0,0,1). The
    // length is twice the area, so a triangle without area gives zero.
    return WQVector::Cross(b - a, c - a);
}
