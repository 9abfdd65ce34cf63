#include "WQOWQFxDescriptorSink.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "rvkXmlDocument.h"

namespace {

// A heap block's overhead.
const size_t ALLOCATION_COST = 32;
// A pointer in a list that grows by doubling: up to two slots.
const size_t LIST_SLOT_COST = 2 * sizeof(void*);
// An entry of a hash index from an ID to a position: its node, with the allocator's overhead,
// and its bucket.
const size_t INDEX_ENTRY_COST = sizeof(void*) + sizeof(std::pair<const int, int>) + sizeof(size_t) + ALLOCATION_COST +
                                sizeof(void*);
// An int appended to an array, with the array's growth.
const size_t ARRAY_VALUE_COST = 2 * sizeof(int);
// What a record takes where it is kept, beside its own object: the read's list and the block's
// list of records, the block's list of state positions (state info only) and its indexes by ID
// (two for a state info, one for a result).
const size_t STATE_INFO_STORAGE = ALLOCATION_COST + 2 * LIST_SLOT_COST + ARRAY_VALUE_COST + 2 * INDEX_ENTRY_COST;
const size_t RESULT_STATE_STORAGE = ALLOCATION_COST + 2 * LIST_SLOT_COST + INDEX_ENTRY_COST;
const size_t GEOMETRY_STATE_STORAGE = ALLOCATION_COST + 2 * LIST_SLOT_COST;

bool IsNamed(const char* szName, const char* szExpected)
{
    return std::strcmp(szName, szExpected) == 0;
}

}  // namespace

WQFxBlockType WQFxDescriptorCost::RecordKind(const char* szRoot)
{
    const WQFxBlockType kinds[] = {WQFX_BLOCK_STATE_INFO, WQFX_BLOCK_GEOMETRY, WQFX_BLOCK_RESULTS};
    for (WQFxBlockType kind : kinds)
        if (IsNamed(szRoot, WQFxGetBlockTypeName(kind))) return kind;
    return WQFX_BLOCK_NONE;
}

size_t WQFxDescriptorCost::Kept(size_t uiDepth, const char* szName, const char** attributes)
{
    switch (m_kind)
    {
    case WQFX_BLOCK_STATE_INFO:
        if (uiDepth == 2 && IsNamed(szName, "State"))
        {
            // The name is kept in UTF-16: at most two bytes for each byte of its UTF-8.
            const char* szStateName = rvk::xmlAttribute(attributes, "Name");
            const size_t uiNameBytes = szStateName ? 2 * std::strlen(szStateName) + ALLOCATION_COST : 0;
            return sizeof(WQFxStateInfo) + STATE_INFO_STORAGE + uiNameBytes;
        }
        return uiDepth == 5 ? ARRAY_VALUE_COST : 0;
    case WQFX_BLOCK_RESULTS:
        if (uiDepth == 2 && IsNamed(szName, "State")) return sizeof(WQFxResultState) + RESULT_STATE_STORAGE;
        return uiDepth == 4 ? ARRAY_VALUE_COST : 0;
    case WQFX_BLOCK_GEOMETRY:
        if (uiDepth == 1)
        {
            const char* szCount = rvk::xmlAttribute(attributes, "GeometryCountPerState");
            const std::string sCount(szCount ? szCount : "");
            const int iCount = rvk::xmlIntValue(szCount ? &sCount : nullptr, 1, &m_bCurrentForm);
            // A count out of range is refused: nothing is kept for it.
            m_uiGeometryCount = iCount < 0 || iCount > WQFxGeometryBlock::MAX_GEOMETRY_COUNT_PER_STATE
                                    ? 0
                                    : static_cast<size_t>(iCount);
            return 0;
        }
        // Each state holds an ID and a list of parts for every geometry of the count.
        if (uiDepth == 2 && IsNamed(szName, "State"))
            return sizeof(WQFxGeometryState) + GEOMETRY_STATE_STORAGE + 2 * ALLOCATION_COST +
                   m_uiGeometryCount * (sizeof(int) + sizeof(WQFxGeometryPartList));
        return uiDepth == (m_bCurrentForm ? 4u : 3u) ? 2 * sizeof(WQFxGeometryPart) : 0;
    default:
        return 0;
    }
}

WQFxEntryCost::WQFxEntryCost(const std::string& sRoot)
    : m_bTOC(sRoot == "DatabaseTOC"),
      m_bRecords(WQFxDescriptorCost::RecordKind(sRoot.c_str()) != WQFX_BLOCK_NONE),
      m_records(WQFxDescriptorCost::RecordKind(sRoot.c_str()))
{
}

size_t WQFxEntryCost::nodeCost() const
{
    return m_bRecords ? rvk::XML_RECORD_NODE_COST : rvk::XML_NODE_COST;
}

size_t WQFxEntryCost::keptCost(size_t uiDepth, const char* szName, const char** attributes)
{
    if (m_bTOC) return uiDepth == 2 ? WQFxDatabase::TOCRecordCost(szName, attributes) : 0;
    return m_records.Kept(uiDepth, szName, attributes);
}

bool WQFxDescriptorSink::element(size_t uiDepth, const char* szName, const char** attributes, rvk::String&)
{
    if (uiDepth == 1)
    {
        m_asRoot.push_back(szName);
        for (const char** attribute = attributes; attribute[0]; ++attribute) m_asRoot.push_back(*attribute);
        Root(attributes);
    }
    else if (!m_bRefused)
    {
        Element(uiDepth, szName, attributes);
    }
    return true;
}

void WQFxDescriptorSink::text(size_t uiDepth, const std::string& sText)
{
    if (!m_bRefused) Text(uiDepth, sText);
}

void WQFxDescriptorSink::end(size_t uiDepth)
{
    if (!m_bRefused) End(uiDepth);
}

void WQFxDescriptorSink::Refuse(const rvk::String& sMessage)
{
    if (m_bRefused) return;
    m_bRefused = true;
    m_sRefusal = sMessage;
}

const std::string* WQFxDescriptorSink::Attribute(const char** attributes, const char* szName, std::string& sHolder)
{
    const char* szValue = rvk::xmlAttribute(attributes, szName);
    if (!szValue) return nullptr;
    sHolder = szValue;
    return &sHolder;
}

void WQFxIntArrayRecord::Start(size_t uiDepth, WQIntArray* paiValues)
{
    m_uiDepth = uiDepth;
    m_paiValues = paiValues;
    m_bInValue = false;
}

void WQFxIntArrayRecord::Element(size_t uiDepth)
{
    if (!m_paiValues || uiDepth != m_uiDepth + 1) return;
    m_bInValue = true;
    m_bHasText = false;
    m_sText.clear();
}

void WQFxIntArrayRecord::Text(size_t uiDepth, const std::string& sText)
{
    if (!m_bInValue || uiDepth != m_uiDepth + 1 || m_bHasText) return;
    m_bHasText = true;
    m_sText = sText;
}

void WQFxIntArrayRecord::End(size_t uiDepth)
{
    if (!m_paiValues) return;
    if (uiDepth == m_uiDepth + 1 && m_bInValue)
    {
        m_paiValues->Append((m_bHasText ? rvk::String::fromUtf8(m_sText.c_str()) : rvk::String()).toInt());
        m_bInValue = false;
    }
    else if (uiDepth == m_uiDepth)
    {
        m_paiValues = nullptr;
    }
}
