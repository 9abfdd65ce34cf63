#pragma once

// *TRANSFORMATIONS, *VIEWPOINTS and *OSTRIXCOMMANDS: per-step data that is no result field. The
// three are parsed, read and verified but never written; the command block exists only in the
// ASCII form.

#include <vector>

#include "WQOLinAlgebra.h"
#include "WQOStringArray.h"
#include "WQOWQFBlocks.h"

// Rows 0 to 3, columns 0 to 2 of the matrix from twelve values in reading order; column 3 is
// (0, 0, 0, 1).
void WQFSetMatrixFromRows(WQMatrix4* pMatrix, const float* pfRows);

struct WQFTransformationItem
{
    // The *ELEMENTS or *INDEXEDFACESET block the matrix applies to (blocks with IDs only).
    int iBlockID = 0;
    WQMatrix4 matrix = WQMatrix4(0.0);
};

struct WQFTransformationStep : public WQFStepInfo
{
    std::vector<WQFTransformationItem> aElementItems;
    std::vector<WQFTransformationItem> aIFSItems;
};

class WQFTransformationBlock : public WQFBlock
{
public:
    WQFTransformationBlock(WQFParser* pParser, int iID);

    bool VerifyBlock() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    int GetNumItems() override { return m_iNumSteps; }
    void FreeData() override;

    const WQString& GetName() const { return m_sName; }
    bool HasIDs() const { return m_bWithID; }
    // Null when the block is not read or the index is outside.
    const WQFTransformationStep* GetTransformationStep(int iStepIndex) const;

private:
    bool ParseAscii();
    bool ReadAscii();
    bool ReadBinary();

    WQString m_sName;
    bool m_bWithID;
    int m_iNumSteps;
    std::vector<WQFTransformationStep> m_aSteps;
};

struct WQFViewpointStep : public WQFStepInfo
{
    WQVector eye = WQVector(0.0, 0.0, 0.0);
    WQVector referencePoint = WQVector(0.0, 0.0, 0.0);
    WQVector up = WQVector(0.0, 0.0, 0.0);
};

class WQFViewpointBlock : public WQFBlock
{
public:
    WQFViewpointBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    int GetNumItems() override { return m_iNumSteps; }
    void FreeData() override;

    const WQString& GetName() const { return m_sName; }
    // Reads the block when needed; false for a step outside the block or a failed read.
    bool GetViewpoint(int iStep, WQVector* pEye, WQVector* pVRP, WQVector* pVUP);
    const WQFViewpointStep* GetViewpointStep(int iStepIndex) const;

private:
    bool ParseAscii();
    bool ReadAscii();
    bool ReadBinary();

    WQString m_sName;
    int m_iNumSteps;
    std::vector<WQFViewpointStep> m_aSteps;
};

struct WQFCommandStep : public WQFStepInfo
{
    WQStringArray asCommands;
};

// Command lines are kept as text; nothing runs them.
class WQFOstrixCommandBlock : public WQFBlock
{
public:
    WQFOstrixCommandBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlock() override;
    int GetNumItems() override { return m_iNumSteps; }
    void FreeData() override;

    const WQString& GetName() const { return m_sName; }
    bool IsStartup() const { return m_bStartup; }
    // Per step the number of command lines, found by the first pass.
    int GetNumCommands(int iStepIndex) const;
    const WQFCommandStep* GetCommandStep(int iStepIndex) const;

private:
    int m_iNumSteps;
    WQString m_sName;
    std::vector<int> m_aiNumCommands;
    std::vector<WQFCommandStep> m_aSteps;
    bool m_bStartup;
};
