#pragma once

// Small geometries, a recording progress object and a log capture for the data model tests.

#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "WQODataFEMGeometry.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOProgress.h"
#include "rvkLog.h"
#include "rvkString.h"

// Two quadrilaterals sharing the edge of nodes 1 and 4:
//   3 - 4 - 5
//   | A | B |
//   0 - 1 - 2
// Node ids are 100 + index, element ids 1200 and 1201. The caller holds one reference.
inline WQDataFEMPart* NewTwoQuadPart(int iPartID)
{
    WQDataFEMPart* pPart = new WQDataFEMPart;
    pPart->AddRef();
    pPart->SetID(iPartID);
    WQNodes* pNodes = new WQNodes(true, false);
    for (int i = 0; i < 6; ++i)
        pNodes->AddNode(WQVector(i % 3, i / 3, 0), 100 + i, -1);
    pNodes->UpdateBoundingBox();
    pPart->SetNodes(pNodes);
    WQDataFEMElements* pElements = new WQDataFEMElements(false, true, false, 0);
    const int aiA[] = {0, 1, 4, 3};
    const int aiB[] = {1, 2, 5, 4};
    pElements->AddElement(WQFEM_QUADS, aiA, 4, 1200, -1);
    pElements->AddElement(WQFEM_QUADS, aiB, 4, 1201, -1);
    pPart->SetElements(pElements);
    return pPart;
}

// A geometry with the given id holding one two-quad part per listed part id; the caller holds
// one reference.
inline WQDataFEMGeometry* NewTwoQuadGeometry(int iGeometryID, const std::vector<int>& partIDs)
{
    WQDataFEMGeometry* pGeometry = new WQDataFEMGeometry;
    pGeometry->AddRef();
    pGeometry->SetID(iGeometryID);
    for (int iPartID : partIDs)
    {
        WQDataFEMPart* pPart = NewTwoQuadPart(iPartID);
        pGeometry->AddPart(pPart);
        pPart->Release();
    }
    return pGeometry;
}

// Fills an empty geometry the way an interface would.
inline void FillTwoQuadGeometry(WQDataFEMGeometry* pGeometry, int iGeometryID, const std::vector<int>& partIDs)
{
    pGeometry->SetID(iGeometryID);
    for (int iPartID : partIDs)
    {
        WQDataFEMPart* pPart = NewTwoQuadPart(iPartID);
        pGeometry->AddPart(pPart);
        pPart->Release();
    }
}

class RecordingProgress : public WQProgress
{
public:
    std::vector<int> percents;

protected:
    void OnPercent(int iPercent) override { percents.push_back(iPercent); }
};

// Captures what the data model logs, at info level, while in scope.
class DataModelLog
{
public:
    DataModelLog() : m_pLogger(rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct")))
    {
        m_iOldLevel = m_pLogger->level();
        m_pLogger->setLevel(rvk::Logger::LEVEL_INFO);
    }
    ~DataModelLog() { m_pLogger->setLevel(m_iOldLevel); }

    const std::string& text() const { return m_capture.text(); }
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
    size_t count(const std::string& s) const
    {
        size_t n = 0;
        for (size_t p = text().find(s); p != std::string::npos; p = text().find(s, p + 1))
            ++n;
        return n;
    }
    void clear() { m_capture.clear(); }

private:
    rvk::Logger* m_pLogger;
    int m_iOldLevel;
    ConsoleCapture m_capture;
};
