/*
 * Keeps a list of named parts for each global geometry index and moves it between memory and the
 * block's XML descriptor. ReadBlock sizes the outer list from the stored count and then fills it
 * element by element, while WriteBlock walks the same list to build a new document. The base
 * class's read flag ties the calls together: once it is set, ReadBlock returns without parsing,
 * until Clear drops both the data and the flag.
 */
#include "WQOWQFxGeometryInfoBlock.h"

#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

// The width of the counts in the index checks.
typedef int WQint;

namespace {

// The count comes from a file and sizes the list at once; beyond this it can only be a broken
// descriptor.
const int MAX_GEOMETRY_COUNT_PER_STATE = 1000000;

}  // namespace

// Replaces an entry that is already there; the list does not grow here, so the slot must come from
// the sizing constructor or AddPartInfo.
void WQFxGeometryInfo::SetPartInfo(int iIndex, const WQFxPartInfo& partInfo)
{
    RVK_ASSERT(iIndex >= 0 && iIndex < static_cast<WQint>(m_partInfos.size()));
    m_partInfos[iIndex] = partInfo;
}

WQFxPartInfo WQFxGeometryInfo::GetPartInfo(int iIndex) const
{
    RVK_ASSERT(iIndex >= 0 && iIndex < static_cast<WQint>(m_partInfos.size()));
    return m_partInfos[iIndex];
}

WQFxGeometryInfoBlock::WQFxGeometryInfoBlock(WQFxDatabase* pDatabase, int iID) : WQFxBlock(pDatabase, iID)
{
    m_blockType = WQFX_BLOCK_GEOMETRY_INFO;
}

WQFxGeometryInfoBlock::~WQFxGeometryInfoBlock()
{
    Clear();
}

void WQFxGeometryInfoBlock::Clear()
{
    m_geometryInfos.clear();
    // With the flag down, the next ReadBlock parses the descriptor again instead of returning at
    // once.
    m_bRead = false;
}

void WQFxGeometryInfoBlock::SetGeometryCountPerState(int iCount)
{
    // A negative count becomes 0, since resize takes an unsigned size and -5 would turn into a
    // huge one. Growing adds geometries without parts.
    m_geometryInfos.resize(iCount > 0 ? iCount : 0);
}

// Returns a copy, so changes to it reach the block only through SetGeometryInfo.
WQFxGeometryInfo WQFxGeometryInfoBlock::GetGeometryInfo(int iGeometryIndex) const
{
    RVK_ASSERT(iGeometryIndex >= 0 && iGeometryIndex < GetGeometryCountPerState());
    return m_geometryInfos[iGeometryIndex];
}

void WQFxGeometryInfoBlock::SetGeometryInfo(int iGeometryIndex, const WQFxGeometryInfo& geometryInfo)
{
    RVK_ASSERT(iGeometryIndex >= 0 && iGeometryIndex < GetGeometryCountPerState());
    m_geometryInfos[iGeometryIndex] = geometryInfo;
}

bool WQFxGeometryInfoBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }

    // The default of -1 makes a missing attribute fail the range check below, while a stored 0 is
    // a valid block without geometries.
    const int iCount = pRoot->getAttributeInt("GeometryCountPerState", -1);
    if (iCount < 0 || iCount > MAX_GEOMETRY_COUNT_PER_STATE)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("GeometryInfo::GeometryCountPerState invalid"));
        return false;
    }
    // Must come before the loop, which indexes the list directly.
    SetGeometryCountPerState(iCount);

    for (rvk::XmlElement* pGeometry = pRoot->firstChildElement("Geometry"); pGeometry;
         pGeometry = pGeometry->nextSiblingElement("Geometry"))
    {
        const int iIndex = pGeometry->getAttributeInt("Index", -1);
        // With a count of 3, indexes 0 to 2 pass; 3 or a missing index ends the read with false.
        if (iIndex < 0 || iIndex >= iCount)
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("GeometryInfo::Geometry::Index invalid"));
            return false;
        }
        for (rvk::XmlElement* pPart = pGeometry->firstChildElement("Part"); pPart;
             pPart = pPart->nextSiblingElement("Part"))
        {
            const WQString sPartName(pPart->getAttributeString("PartName", rvk::String("")));
            const int iPartID = pPart->getAttributeInt("PartID", -1);
            const bool bBoundaryCondition = pPart->getAttributeBool("BoundaryCondition", false);
            // Parts are appended in document order, so two Geometry elements with the same index
            // add to one list.
            m_geometryInfos[iIndex].AddPartInfo(iPartID, sPartName, bBoundaryCondition);
        }
    }

    // Set only once the whole descriptor is parsed, so a failed read does not count as loaded.
    m_bRead = true;
    return true;
}

bool WQFxGeometryInfoBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    pRoot->setAttributeInt("GeometryCountPerState", GetGeometryCountPerState());

    // A geometry without parts still gets its element, so the indexes written run from 0 to the
    // count minus one.
    for (int g = 0; g < GetGeometryCountPerState(); g++)
    {
        rvk::XmlElement* pGeometry = pRoot->addChildElement("Geometry", rvk::String());
        pGeometry->setAttributeInt("Index", g);
        for (const WQFxPartInfo& partInfo : m_geometryInfos[g].m_partInfos)
        {
            rvk::XmlElement* pPart = pGeometry->addChildElement("Part", rvk::String());
            pPart->setAttributeInt("PartID", partInfo.GetPartID());
            pPart->setAttributeString("PartName", partInfo.GetPartName().ToRvkString());
            pPart->setAttributeBool("BoundaryCondition", partInfo.GetBoundaryCondition());
        }
    }

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

