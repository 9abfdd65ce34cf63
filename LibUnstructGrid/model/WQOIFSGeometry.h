#pragma once

// Indexed face sets: polygons whose vertices are indices into a node set the face set does not
// hold. All connects lie in one flat array; where a polygon starts and how many vertices it has
// come either from per-polygon arrays or, for a uniform face set of 1..4 vertices per polygon,
// from the polygon type alone. Optional per-polygon source indices and sub-indices record where
// each polygon came from (element and element surface), and an optional flag array holds one
// byte per source item.
//
// Two ways to fill one: size it with Allocate and add into the reserved room (AddPolygon,
// AddPolygonRemoveDuplicates, AddPolygonFromNodes assert the room instead of growing), or use
// the growing adders (AppendPolygon, AddPolygons, Append).

#include <vector>

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOByteArray.h"
#include "WQOFEMElement.h"
#include "WQOTemplateArray.h"
#include "rvkArray.h"
#include "rvkObject.h"

class WQNodes;
class WQPolygon;
class WQBoundingBox;
struct WQIntHashEntry;

enum WQPolygonType : int
{
    WQ_POLYTYPE_UNKNOWN = 0,
    WQ_POLYTYPE_POINTS = 1,
    WQ_POLYTYPE_LINES = 2,
    WQ_POLYTYPE_TRIANGLES = 3,
    WQ_POLYTYPE_QUADS = 4,
    WQ_POLYTYPE_MIXED = 255,
};

class WQIFS : public WQRefCountClass
{
public:
    WQIFS();
    WQIFS(const WQIFS& other);
    ~WQIFS() override;
    WQIFS& operator=(const WQIFS&) = delete;

    bool CopyFrom(const WQIFS& other);
    // Keeps the polygon type.
    void Clear();

    // Building
    bool Allocate(int iNumPolygons, int iNumConnects, bool bWithSourceIndices, int iNumSourceFlags,
                  bool bWithSourceSubIndices, bool bUniformPolygons, bool bSetNumPolygons);
    void ReservePolygons(int iNumPolygons);
    void AddPolygon(const int* piConnects, unsigned char iNumVerticesInPolygon, int iSourceIndex);
    bool AddPolygonRemoveDuplicates(bool bRemoveDuplicates, bool bAcceptLine, const int* piConnects,
                                    unsigned char ubNumVerticesInPolygon, int iSourceIndex);
    // Vertex k is piNodes[piVertices[k]]: element-local positions mapped to global nodes.
    bool AddPolygonFromNodes(const int* piNodes, const unsigned char* piVertices, unsigned char iNumVerticesInPolygon,
                             int iSourceIndex, unsigned char ubSurface);
    bool AppendPolygon(const int* piConnects, unsigned char ubNumVertices, int iSourceIndex);
    void AddPolygons(const WQPolygon* pPolygons, int iNumPolygons);
    void AddPolygon(const WQPolygon& polygon);
    bool Append(const WQIFS& other, int iNodeOffset);
    bool Append(const WQOArray<WQIFS*, WQIFS*>& apIFS, const WQIntArray& aiNodeOffsets);

    // Plain access
    int GetNumPolygons() const { return m_iNumPolygons; }
    void SetNumPolygons(int iNumPolygons) { m_iNumPolygons = iNumPolygons; }
    int GetNumConnects() const { return m_aiConnects.GetNumItems(); }
    WQIntArray& GetConnects() { return m_aiConnects; }
    const WQIntArray& GetConnects() const { return m_aiConnects; }
    void SetConnects(const WQIntArray& aiConnects) { m_aiConnects = aiConnects; }
    WQIntArray* GetPolygonStartArray() { return m_paiPolygonStart; }
    const WQIntArray* GetPolygonStartArray() const { return m_paiPolygonStart; }
    const WQUbyteArray* GetNumVerticesArray() const { return m_paubNumVerticesInPolygon; }
    // Takes ownership; the polygon count becomes the array's item count.
    void SetPolygonStart(WQIntArray* paiPolygonStart);
    WQIntArray* GetSourceIndices() { return m_paiSourceIndices; }
    const WQIntArray* GetSourceIndices() const { return m_paiSourceIndices; }
    // Takes ownership; handing back the held array changes nothing.
    void SetSourceIndices(WQIntArray* paiSourceIndices);
    int GetSourceIndex(int iPolyIndex) const
    {
        return m_paiSourceIndices ? m_paiSourceIndices->Get(iPolyIndex) : -1;
    }
    unsigned char* GetSourceSubIndices() { return m_paubSourceSubIndices ? m_paubSourceSubIndices->GetPtr() : nullptr; }
    const unsigned char* GetSourceSubIndices() const
    {
        return m_paubSourceSubIndices ? m_paubSourceSubIndices->GetPtr() : nullptr;
    }
    unsigned char GetSourceSubIndex(int iPolyIndex) const
    {
        return m_paubSourceSubIndices ? m_paubSourceSubIndices->Get(iPolyIndex) : 255;
    }
    int GetNumSourceFlags() const { return m_paubSourceFlags ? m_paubSourceFlags->GetNumItems() : 0; }
    unsigned char* GetSourceFlags() { return m_paubSourceFlags ? m_paubSourceFlags->GetPtr() : nullptr; }
    const unsigned char* GetSourceFlags() const { return m_paubSourceFlags ? m_paubSourceFlags->GetPtr() : nullptr; }
    // The flag array adopts the buffer (allocated with the arrays' allocator) and its length.
    void SetSourceFlags(unsigned char* pubFlags, int iNumFlags);
    void SetSourceFlag(int iSourceIndex, unsigned char ubFlag);
    int GetPolygonType() const { return m_polygonType; }
    void SetPolygonType(int polygonType) { m_polygonType = polygonType; }

    // Per polygon and derived data
    int GetPolygonStart(int iPolyIndex) const;
    int GetNumVerticesInPolygon(int iPolyIndex) const;
    int* GetPolygonConnects(int iPolyIndex);
    const int* GetPolygonConnects(int iPolyIndex) const;
    void GetPolygon(int iIndex, WQPolygon* pPolygon) const;
    int GetPolygonFromConnectIndex(int iConnectIndex) const;
    // Entry n: the number of polygons with n vertices.
    void GetPolygonCounts(WQIntArray* paiPolyCounts) const;
    bool ComputePolygonStarts();
    bool ComputeNumVerticesInPolygon();
    bool UpdatePolygonType();
    bool UpdatePolygonTypeIfUnknown();
    // Starts from an empty box.
    bool GetBoundingBox(const WQNodes* pNodes, WQBoundingBox* pBox) const;
    // Extends the given box; true when it grew.
    bool GetPolygonBoundingBox(int iPolyIndex, const WQNodes* pNodes, WQBoundingBox* pBox) const;

    // Editing
    bool SetPolygon(int iIndex, const WQPolygon& polygon);
    bool RemovePolygon(int iIndex);
    bool RemovePolygons(int iStartIndex, int iNumPolygons);
    // Renumbers the vertices to the nodes used and copies those into pUsedNodes (may be pNodes).
    bool RemoveUnusedNodes(const WQNodes* pNodes, WQNodes* pUsedNodes);
    bool RemoveDuplicateVertices(bool bRemoveDuplicates);
    bool SortPolygonsByType();
    // aiOrder[i] is the old index of the polygon that goes to position i.
    bool ReorderPolygons(const WQIntArray& aiOrder);
    // Drops every polygon whose vertex set another polygon shares.
    bool RemoveCoincidentPolygons();
    int GetPolygonHashKey(int iPolyIndex, int iNumBuckets) const;
    void MarkCoincidentPolygons(WQUbyteArray* paubVisiblePolys, const WQIntHashEntry* pBucket) const;
    bool HasSameVertices(int iPolyIndexA, int iPolyIndexB) const;

private:
    // Gives a face set that holds polygons but no per-polygon arrays its starts and counts, so
    // that polygons added after them can be located.
    void MakePerPolygonArrays();
    // Adds the other's per-polygon entries and connects into room reserved by the caller.
    void AppendPolygonsOf(const WQIFS& other, int iNodeOffset);

    int m_iNumPolygons;
    WQIntArray m_aiConnects;
    int m_polygonType;
    WQIntArray* m_paiPolygonStart;
    WQUbyteArray* m_paubNumVerticesInPolygon;
    WQIntArray* m_paiSourceIndices;
    WQUbyteArray* m_paubSourceSubIndices;
    WQUbyteArray* m_paubSourceFlags;
};

// Turns a face set's polygons into the index lists of drawing primitives. Holds no reference:
// the face set must outlive the builder.
class WQIFSIndexBuilder
{
public:
    explicit WQIFSIndexBuilder(const WQIFS* pIFS) : m_pIFS(pIFS) {}

    // Fans of the polygons of three or more vertices. paEltIndices gets one source index per
    // triangle (the polygon index without source indices), paPolygonNodeIndices the three
    // positions in the connects of each triangle's corners. Null when nothing was made; the
    // optional arrays then keep their contents.
    rvk::ref<rvk::Array<unsigned int>> BuildTriangleIndices(rvk::Array<unsigned int>* paEltIndices,
                                                            rvk::Array<unsigned int>* paPolygonNodeIndices) const;
    rvk::ref<rvk::Array<unsigned int>> BuildLineIndices(rvk::Array<unsigned int>* paEltIndices) const;
    rvk::ref<rvk::Array<unsigned int>> BuildPointIndices(rvk::Array<unsigned int>* paEltIndices) const;

private:
    rvk::ref<rvk::Array<unsigned int>> BuildSimpleIndices(int iNumVertices,
                                                          rvk::Array<unsigned int>* paEltIndices) const;

    const WQIFS* m_pIFS;
};

// The element-type table's face-set builder: adds one element's polygons (or, in corner form,
// its corner surface iSurface; -1 for line and point types) with the element index as source.
bool WQFEMAddElementPolygonsToIFS(WQFEMElementType type, const int* piNodeIndices, WQIFS* pIFS, int iElementIndex,
                                  int iSurface, bool bCornerForm);
