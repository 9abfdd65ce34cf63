/*
 * Stores a group of precomputed particle traces as references: the case, group and result IDs, and
 * for each trace the IDs of the blocks with its positions, time stamps and map scalars. Those
 * blocks are not loaded here. ReadBlock turns the descriptor's Trace elements into objects, and
 * WriteBlock writes them back under the same attribute names. The group owns its traces, from
 * AddTrace until Clear deletes them.
 */
#include "WQOWQFxParticleTraceGroupBlock.h"

#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include <memory>

WQFxPrecomputedParticleTraceGroupBlock::WQFxPrecomputedParticleTraceGroupBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID), m_iCaseID(-1), m_iGroupID(-1), m_iVectorResultId(-1), m_iMapScalarResultId(-1)
{
    m_blockType = WQFX_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP;
}

WQFxPrecomputedParticleTraceGroupBlock::~WQFxPrecomputedParticleTraceGroupBlock()
{
    Clear();
}

// Takes over pTrace in either case: when the array refuses it, it is deleted here, so the caller
// must not use or delete it after a false result.
bool WQFxPrecomputedParticleTraceGroupBlock::AddTrace(WQFxPrecomputedParticleTrace* pTrace)
{
    if (m_apTraces.Add(pTrace) >= 0)
        return true;
    delete pTrace;
    return false;
}

bool WQFxPrecomputedParticleTraceGroupBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return false;

    m_iCaseID = pRoot->getAttributeInt("CaseID", -1);
    // A missing GroupID reads as 0, while the other three IDs fall back to -1.
    m_iGroupID = pRoot->getAttributeInt("GroupID", 0);
    m_iVectorResultId = pRoot->getAttributeInt("VectorResultId", -1);
    m_iMapScalarResultId = pRoot->getAttributeInt("MapScalarResultId", -1);

    for (const rvk::XmlElement* pTraceElem = pRoot->firstChildElement("Trace"); pTraceElem;
         pTraceElem = pTraceElem->nextSiblingElement("Trace"))
    {
        std::unique_ptr<WQFxPrecomputedParticleTrace> trace(new WQFxPrecomputedParticleTrace);
        WQFxPrecomputedParticleTrace* pTrace = trace.get();
        pTrace->m_iPositionsBlockID = pTraceElem->getAttributeInt("PositionsBlockID", -1);
        pTrace->m_iTimeStampsBlockID = pTraceElem->getAttributeInt("TimeStampsBlockID", -1);
        pTrace->m_iMapScalarsBlockID = pTraceElem->getAttributeInt("MapScalarsBlockID", -1);
        // The unique_ptr guards the trace only while it is being filled. AddTrace has already
        // deleted a refused one, so returning is enough.
        if (!AddTrace(trace.release()))
            return false;
    }

    m_bRead = true;
    return true;
}

bool WQFxPrecomputedParticleTraceGroupBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    pRoot->setAttributeInt("CaseID", m_iCaseID);
    pRoot->setAttributeInt("GroupID", m_iGroupID);
    pRoot->setAttributeInt("VectorResultId", m_iVectorResultId);
    pRoot->setAttributeInt("MapScalarResultId", m_iMapScalarResultId);

    // Traces are written in array order, which ReadBlock restores. They go into the document in
    // memory, and WriteDescriptor stores it only once all are in.
    for (int i = 0; i < m_apTraces.GetSize(); i++)
    {
        const WQFxPrecomputedParticleTrace* pTrace = m_apTraces.GetAt(i);
        RVK_ASSERT(pTrace);
        rvk::XmlElement* pTraceElem = pRoot->addChildElement("Trace", rvk::String());
        if (!pTraceElem)
            return false;
        pTraceElem->setAttributeInt("PositionsBlockID", pTrace->m_iPositionsBlockID);
        pTraceElem->setAttributeInt("TimeStampsBlockID", pTrace->m_iTimeStampsBlockID);
        pTraceElem->setAttributeInt("MapScalarsBlockID", pTrace->m_iMapScalarsBlockID);
    }

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

// The array holds plain pointers, so each trace is deleted before the size is set to 0. The
// group's own IDs stay until ReadBlock sets them again.
void WQFxPrecomputedParticleTraceGroupBlock::Clear()
{
    for (int i = 0; i < m_apTraces.GetSize(); i++)
    {
        delete m_apTraces[i];
        m_apTraces[i] = nullptr;
    }
    m_apTraces.SetSize(0, -1);
    m_bRead = false;
}
