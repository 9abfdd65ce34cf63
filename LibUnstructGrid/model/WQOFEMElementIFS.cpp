/*
 * Feeds the polygons of one finite element into a WQIFS, taking local node lists from the static
 * description table and node indices from the caller. The full form adds the table's polygons,
 * optionally those of one surface only; the corner form adds a single reduced polygon. Types
 * without polygons succeed with nothing added.
 */
#include "WQOFEMElement.h"
#include "WQOIFSGeometry.h"

bool WQFEMAddElementPolygonsToIFS(WQFEMElementType type, const int* piNodeIndices, WQIFS* pIFS, int iElementIndex,
                                  int iSurface, bool bCornerForm)
{
    RVK_ASSERT(piNodeIndices);
    RVK_ASSERT(pIFS);
    RVK_ASSERT(WQFEMIsValidElementType(type));
    const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[type];
    if (type == WQFEM_UNKNOWN || !desc.pPolygons || desc.ubNumPolygons == 0)
        return true;

    if (!bCornerForm)
    {
        for (int i = 0; i < desc.ubNumPolygons; i++)
        {
            const WQFEMElementPolygon& polygon = desc.pPolygons[i];
            // -1 takes the polygons of all surfaces. The loop goes on after a match because
            // several polygons may carry the same surface number.
            if (iSurface != -1 && iSurface != polygon.ubSurface)
                continue;
            if (!pIFS->AddPolygonFromNodes(piNodeIndices, polygon.aubNodes, polygon.ubNumNodes, iElementIndex,
                                           polygon.ubSurface))
                return false;
        }
        return true;
    }

    // Without a surface number the table's first polygon stands for the whole element, except for
    // the three-node beam.
    if (iSurface < 0)
    {
        if (type == WQFEM_BEAMS_3)
        {
            // The corner form of a three-node beam is the line between its end nodes.
            static const unsigned char aubEnds[2] = {0, 2};
            return pIFS->AddPolygonFromNodes(piNodeIndices, aubEnds, 2, iElementIndex, 255);
        }
        const WQFEMElementPolygon& polygon = desc.pPolygons[0];
        return pIFS->AddPolygonFromNodes(piNodeIndices, polygon.aubNodes, polygon.ubNumNodes, iElementIndex,
                                         polygon.ubSurface);
    }

    const WQFEMElementSurface* pSurface = WQFEMGetElementCornerSurface(type, static_cast<unsigned char>(iSurface));
    RVK_ASSERT(pSurface);
    return pIFS->AddPolygonFromNodes(piNodeIndices, pSurface->aubNodes, pSurface->ubNumNodes, iElementIndex,
                                     static_cast<unsigned char>(iSurface));
}
