#pragma once

// Node sets and the single-item records of the finite-element geometry.
//
// WQNodes holds one part's node coordinates, optional per-node IDs and source indices, and a
// cached bounding box behind a dirty flag. Coordinate edits mark the box dirty; only
// UpdateBoundingBox, SetBoundingBox, Interpolate and assignment from a clean set make it
// clean. WQNode, WQElement and WQPolygon carry single nodes, elements and polygons in and out
// of the containers; the element and polygon records own their arrays and copy deeply.

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBoundingBox.h"
#include "WQOFEMElement.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"
#include "rvkArray.h"
#include "rvkVector3.h"

//==================================================================================================
// WQNode
//==================================================================================================

class WQNode
{
public:
    // The coordinate starts at the origin.
    WQNode() : m_iID(-1), m_coordinate(0.0, 0.0, 0.0), m_iSourceIndex(-1) {}
    WQNode(double x, double y, double z, int iID, int iSourceIndex)
        : m_iID(iID), m_coordinate(x, y, z), m_iSourceIndex(iSourceIndex) {}
    WQNode(const WQVector& coordinate, int iID, int iSourceIndex)
        : m_iID(iID), m_coordinate(coordinate), m_iSourceIndex(iSourceIndex) {}

    void Set(const WQVector& coordinate, int iID, int iSourceIndex)
    {
        m_coordinate = coordinate;
        m_iID = iID;
        m_iSourceIndex = iSourceIndex;
    }
    void SetID(int iID) { m_iID = iID; }
    void SetSourceIndex(int iSourceIndex) { m_iSourceIndex = iSourceIndex; }

    WQVector GetCoordinate() const { return m_coordinate; }
    int GetID() const { return m_iID; }
    int GetSourceIndex() const { return m_iSourceIndex; }

    void Translate(const WQVector& offset) { m_coordinate += offset; }

private:
    int m_iID;
    WQVector m_coordinate;
    int m_iSourceIndex;
};

//==================================================================================================
// WQNodes
//==================================================================================================

class WQNodes : public WQRefCountClass
{
public:
    // An empty set with the optional arrays asked for; the box starts dirty.
    WQNodes(bool bWithIDs, bool bWithSourceIndices);
    // Adopts the arrays (the last two may be null); their sizes are not checked.
    WQNodes(WQVectorArray* pNodeArray, WQIntArray* paiIDs, WQIntArray* paiSourceIndices);
    // Adopts the buffers as owned storage (the caller must not free them); a null ID or
    // source-index buffer gives no such array.
    WQNodes(WQVector* pNodes, int iNumItems, int* piIDs, int* piSourceIndices);
    ~WQNodes() override;

    // Deep copy, box and flag included; an optional array the other lacks becomes absent.
    WQNodes& operator=(const WQNodes& other);
    WQNodes(const WQNodes&) = delete;

    // Reading
    int GetNumNodes() const { return m_paNodes ? m_paNodes->GetNumItems() : 0; }
    bool IsValidIndex(int iIndex) const { return iIndex >= 0 && iIndex < GetNumNodes(); }
    const WQVector& Get(int iIndex) const { return m_paNodes->Get(iIndex); }
    // -1 when the set has no such array.
    int GetNodeID(int iIndex) const { return m_paiIDs ? m_paiIDs->Get(iIndex) : -1; }
    int GetSourceIndex(int iIndex) const { return m_paiSourceIndices ? m_paiSourceIndices->Get(iIndex) : -1; }
    void GetNode(int iIndex, WQNode* pNode) const;
    bool HasIDs() const { return m_paiIDs != nullptr; }
    bool HasSourceIndices() const { return m_paiSourceIndices != nullptr; }
    WQVectorArray* GetNodeArray() { return m_paNodes; }
    const WQVectorArray* GetNodeArray() const { return m_paNodes; }
    // Node i at position i; null without coordinates.
    WQVector* GetCoordinatePtr() { return m_paNodes ? m_paNodes->GetPtr() : nullptr; }
    const WQVector* GetCoordinatePtr() const { return m_paNodes ? m_paNodes->GetPtr() : nullptr; }
    // The first node carrying the ID (linear search); -1 when none or without IDs.
    int GetIndexFromID(int iID) const;

    // Single nodes
    int AddNode(const WQVector& coordinate, int iID, int iSourceIndex);
    void AddNodes(const WQNode* pNodes, int iNumNodes);
    // The ID and source index are written only when they are >= 0.
    void SetNode(int iIndex, const WQNode& node);
    void SetCoordinate(int iIndex, const WQVector& coordinate)
    {
        m_paNodes->Set(iIndex, coordinate);
        m_boundingBox.SetDirty(true);
    }
    void SetNodeID(int iIndex, int iID)
    {
        RVK_ASSERT(m_paiIDs);
        m_paiIDs->Set(iIndex, iID);
    }
    void SetSourceIndex(int iIndex, int iSourceIndex)
    {
        RVK_ASSERT(m_paiSourceIndices);
        m_paiSourceIndices->Set(iIndex, iSourceIndex);
    }
    // Inserts before an existing node; a set with an optional array needs a value for it, a
    // set without refuses one.
    bool InsertNode(int iIndex, const WQVector& coordinate, int iID, int iSourceIndex);
    bool InsertNode(int iIndex, const WQNode& node);
    bool RemoveNode(int iIndex);
    bool RemoveNodes(int iStartIndex, int iNumNodes);

    // The whole set
    // Items added by growing are not initialised.
    virtual bool SetNumNodes(int iNumNodes);
    void SetNodeArray(WQVectorArray* pNodeArray);
    bool SetNodes(const WQVectorArray& aNodes);
    void AttachNodeData(WQVector* pData, int iNumItems);
    void SetSharedNodeData(WQVector* pData, int iNumItems);
    void AttachIDData(int* piIDs, int iNumItems);
    void SetSharedIDData(int* piIDs, int iNumItems);
    void SetIDArray(WQIntArray* paiIDs);
    bool SetIDs(const WQIntArray& aiIDs);
    void AttachSourceIndexData(int* piIndexArray, int iNumItems);
    void SetSharedSourceIndexData(int* piIndexArray, int iNumItems);
    void SetSourceIndexArray(WQIntArray* paiSourceIndices);
    bool SetSourceIndices(const WQIntArray& aiSourceIndices);
    void Translate(const WQVector& offset);
    void Scale(double dFactor);
    void Scale(double dX, double dY, double dZ);
    // Coordinates nodes0 + (nodes1 - nodes0) * dT; with bCopyIDs the IDs and source indices
    // of nodes0, otherwise none.
    bool Interpolate(const WQNodes& nodes0, const WQNodes& nodes1, double dT, bool bCopyIDs);

    // The cached box
    void InvalidateBoundingBox() { m_boundingBox.SetDirty(true); }
    void UpdateBoundingBox();
    // Null for a set without nodes (pBox untouched); recomputes a dirty box.
    const WQBoundingBox* GetBoundingBox(WQBoundingBox* pBox);
    // As above, but a dirty box fails an assertion instead of being recomputed.
    const WQBoundingBox* GetBoundingBox(WQBoundingBox* pBox) const;
    void SetBoundingBox(const WQBoundingBox& box);

private:
    WQVectorArray* m_paNodes;
    WQIntArray* m_paiIDs;
    WQIntArray* m_paiSourceIndices;
    WQBoundingBox m_boundingBox;
};

// The coordinates of a node set as float 3-vectors for the renderer. Holds no reference:
// the node set must outlive the view.
class WQNodesValueArray : public rvk::ValueArray<rvk::Vector3<float>>
{
public:
    explicit WQNodesValueArray(const WQNodes* pNodes) : m_pNodes(pNodes) {}

    rvk::Vector3<float> val(size_t index) const override;
    size_t size() const override;

private:
    const WQNodes* m_pNodes;
};

//==================================================================================================
// WQElement
//==================================================================================================

inline constexpr int WQ_NUM_ELEMENT_USER_PROPERTIES = 3;

// One element: its nodes either as indices into a node set (or node IDs before
// ConvertNodeIDsToIndices) or as node records, never both. The containers read the members
// directly.
class WQElement
{
public:
    WQElement();
    WQElement(const WQElement& other);
    ~WQElement();
    // Copies the user properties, then the nodes through the matching Set; a source without
    // nodes leaves the target's type, ID, global index and nodes alone.
    WQElement& operator=(const WQElement& other);

    // False, with nothing changed, unless aiNodes holds the type's node count.
    bool Set(WQFEMElementType type, const WQIntArray& aiNodes, int iID, int iGlobalIndex);
    // Without the count check; the index array then holds exactly the given indices.
    bool Set(WQFEMElementType type, const int* piNodes, int iNumNodes, int iID, int iGlobalIndex);
    // Copies the type's node count of records.
    bool Set(WQFEMElementType type, const WQNode* pNodes, int iID, int iGlobalIndex);
    void SetNodeIndices(const WQIntArray& aiNodes);
    // Takes over an array allocated with new[]; the element deletes it.
    void AdoptNodes(WQNode* pNodes);

    WQFEMElementType GetType() const { return m_type; }
    int GetID() const { return m_iID; }
    int GetGlobalIndex() const { return m_iGlobalIndex; }
    const WQIntArray* GetConnects() const { return m_paiNodes; }
    const WQNode* GetNodes() const { return m_pNodes; }
    // The node count of the type.
    int GetNumNodes() const;
    int GetUserProperty(int iProperty) const;
    void SetUserProperty(int iProperty, int iValue);

    // Replaces node IDs by the node set's indices; false, unchanged, at the first unknown ID.
    bool ConvertNodeIDsToIndices(const WQNodes* pNodes);

    WQFEMElementType m_type;
    int m_iID;
    int m_iGlobalIndex;
    int m_aiUserProperties[WQ_NUM_ELEMENT_USER_PROPERTIES];
    WQIntArray* m_paiNodes;
    WQNode* m_pNodes;

private:
    void FreeNodeIndices();
    void FreeNodeRecords();
};

//==================================================================================================
// WQPolygon
//==================================================================================================

// One polygon of at most 255 vertices: vertex indices or vertex records, never both.
class WQPolygon
{
public:
    WQPolygon();
    WQPolygon(const WQPolygon& other);
    ~WQPolygon();
    WQPolygon& operator=(const WQPolygon& other);

    void SetConnects(const WQIntArray& connects);
    void SetConnects(const int* piConnects, unsigned char ubNumConnects);
    // i0, then each of i1 .. i5 that is >= 0.
    void SetConnects(int i0, int i1, int i2, int i3, int i4, int i5);
    void SetNodes(const WQNode* pNodes, unsigned char ubNumNodes);
    // Takes over an array allocated with new[]; the polygon deletes it.
    void AdoptNodes(WQNode* pNodes, unsigned char ubNumNodes);

    // The vertex count of whichever form the polygon holds.
    unsigned char GetNumNodes() const;
    const WQIntArray* GetConnects() const { return m_paiConnects; }
    int GetSourceIndex() const { return m_iSourceIndex; }
    void SetSourceIndex(int iSourceIndex) { m_iSourceIndex = iSourceIndex; }

    WQIntArray* m_paiConnects;
    WQNode* m_pNodes;
    unsigned char m_ubNumNodes;
    int m_iSourceIndex;

private:
    void FreeConnects();
    void FreeNodeRecords();
};
