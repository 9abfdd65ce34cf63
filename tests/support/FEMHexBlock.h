#pragma once

#include "WQOFEMElements.h"
#include "WQOGeometry.h"

// Hexahedra in an nx x ny x nz block of cubes of the given size, node (i, j, k) at index
// i + (nx+1)(j + (ny+1)k), element (i, j, k) at index i + nx(j + ny k).
struct FEMHexBlock
{
    // Both on the heap and held once, so that a part may hold and release them as well.
    WQDataFEMElements* pElements = new WQDataFEMElements;
    WQDataFEMElements& elements = *pElements;
    WQNodes* pNodes = new WQNodes(false, false);

    FEMHexBlock(int nx, int ny, int nz, double dSize = 1.0)
    {
        pElements->AddRef();
        pNodes->AddRef();
        // Room for everything at once: growing item by item would copy large blocks again and again.
        pNodes->GetNodeArray()->Allocate((nx + 1) * (ny + 1) * (nz + 1), -1, false);
        for (int k = 0; k <= nz; k++)
            for (int j = 0; j <= ny; j++)
                for (int i = 0; i <= nx; i++)
                    pNodes->AddNode(WQVector(i * dSize, j * dSize, k * dSize), -1, -1);
        auto id = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
        if (nx * ny * nz > 0)
            pElements->Reserve(nx * ny * nz, 8 * nx * ny * nz);
        for (int k = 0; k < nz; k++)
            for (int j = 0; j < ny; j++)
                for (int i = 0; i < nx; i++)
                {
                    const int nodes[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                          id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                          id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                    elements.AddElement(WQFEM_HEXAHEDRONS, nodes, 8, -1, -1);
                }
        pNodes->UpdateBoundingBox();
    }
    ~FEMHexBlock()
    {
        pElements->Release();
        pNodes->Release();
    }
    FEMHexBlock(const FEMHexBlock&) = delete;
    FEMHexBlock& operator=(const FEMHexBlock&) = delete;
};
