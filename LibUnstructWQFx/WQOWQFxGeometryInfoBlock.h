/*
 * Holds the part name tables as nested value types: a block has one info per geometry, and an info
 * has one entry per part. Everything is stored by value in vectors, so copies are independent and
 * no pointers need releasing. The geometry count is the size of the outer vector and has no field
 * of its own that could drift from it.
 */
#pragma once

// The names of the parts of each geometry, per global geometry index; all of it lives in the
// descriptor.

#include <vector>

#include "WQOString.h"
#include "WQOWQFxBlock.h"

struct WQFxPartInfo
{
    // An ID of -1 marks an entry not yet filled in; ReadBlock also uses it for a part stored
    // without an ID.
    WQFxPartInfo() : m_iPartID(-1), m_partName(u""), m_bBoundaryCondition(false) {}
    WQFxPartInfo(int iPartID, const WQString& partName, bool bBoundaryCondition)
        : m_iPartID(iPartID), m_partName(partName), m_bBoundaryCondition(bBoundaryCondition)
    {
    }

    int GetPartID() const { return m_iPartID; }
    const WQString& GetPartName() const { return m_partName; }
    bool GetBoundaryCondition() const { return m_bBoundaryCondition; }

    int m_iPartID;
    WQString m_partName;
    bool m_bBoundaryCondition;
};

struct WQFxGeometryInfo
{
    WQFxGeometryInfo() {}
    // Creates default entries to be filled through SetPartInfo; AddPartInfo would append behind
    // them. A negative number gives an empty list.
    explicit WQFxGeometryInfo(int iNumParts) : m_partInfos(iNumParts > 0 ? iNumParts : 0) {}

    int GetNumParts() const { return static_cast<int>(m_partInfos.size()); }
    void AddPartInfo(int iPartID, const WQString& partName, bool bBoundaryCondition)
    {
        m_partInfos.push_back(WQFxPartInfo(iPartID, partName, bBoundaryCondition));
    }
    void AddPartInfo(const WQFxPartInfo& partInfo) { m_partInfos.push_back(partInfo); }
    void SetPartInfo(int iIndex, const WQFxPartInfo& partInfo);
    WQFxPartInfo GetPartInfo(int iIndex) const;

    // In order of insertion. Part IDs are not checked for duplicates, and the position in the list
    // is independent of the ID.
    std::vector<WQFxPartInfo> m_partInfos;
};

class WQFxGeometryInfoBlock : public WQFxBlock
{
public:
    WQFxGeometryInfoBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxGeometryInfoBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    // Keeps the infos below the new count.
    void SetGeometryCountPerState(int iCount);
    int GetGeometryCountPerState() const { return static_cast<int>(m_geometryInfos.size()); }
    WQFxGeometryInfo GetGeometryInfo(int iGeometryIndex) const;
    void SetGeometryInfo(int iGeometryIndex, const WQFxGeometryInfo& geometryInfo);

private:
    // Indexed by global geometry index.
    std::vector<WQFxGeometryInfo> m_geometryInfos;
};
