#pragma once

// *TRANSFORMATIONS, *VIEWPOINTS and *OSTRIXCOMMANDS: per-step data that is no result field. The
// three are parsed, read and verified but never written; the command block exists only in the
// ASCII form.

#include <deque>
#include <vector>

#include "WQOLinAlgebra.h"
#include "WQOStringArray.h"
#include "WQOWQFBlocks.h"

// Rows 0 to 3, columns 0 to 2 of the matrix from twelve values in reading order; column 3 is
// (0, 0, 0, 1).
void WQFSetMatrixFromRows(WQMatrix4* pMatrix, const float* pfRows);

// What the three blocks share: a name, the step count of the first pass and the steps the second
// pass reads.
template <class Step>
class WQFPlainStepBlock : public WQFBlock
{
public:
    WQFPlainStepBlock(WQFParser* pParser, int iID) : WQFBlock(pParser, iID), m_sName(u""), m_iNumSteps(0) {}

    bool ReadBlock() override
    {
        if (m_bRead) return true;
        if (!SeekToDataPosition()) return false;
        if (m_pParser->IsAsciiFile()) return ReadAscii();
        if (!SkipHeader()) return false;
        return ReadBinary();
    }
    int GetNumItems() override { return m_iNumSteps; }
    void FreeData() override
    {
        m_aSteps.clear();
        m_bRead = false;
    }

    const WQString& GetName() const { return m_sName; }
    // Null when the block is not read or the index is outside.
    const Step* GetStep(int iStepIndex) const
    {
        if (iStepIndex < 0 || iStepIndex >= static_cast<int>(m_aSteps.size())) return nullptr;
        return &m_aSteps[static_cast<size_t>(iStepIndex)];
    }

protected:
    virtual bool ReadAscii() = 0;
    virtual bool ReadBinary() = 0;
    // The binary header record {size, data size, name, [flag,] number of steps} of iRecordSize
    // bytes at least; steps of at least iStepBytes each must fit the data section.
    bool ParseHeaderRecord(int iRecordSize, int iStepBytes, int* piFlag)
    {
        int iSize = 0;
        int iDataSize = 0;
        int iNumSteps = 0;
        WQString sName;
        if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
        if (!ValidateHeaderSize(iSize, iRecordSize)) return false;
        if (!m_pParser->ReadC80AsString(&sName)) return false;
        if (piFlag && !m_pParser->ReadOneInt(piFlag)) return false;
        if (!m_pParser->ReadOneInt(&iNumSteps) || !m_pParser->SkipBytes(iSize - iRecordSize)) return false;
        if (!CheckHeaderCount(iNumSteps, "number of steps", iStepBytes, iDataSize)) return false;
        m_iNumSteps = iNumSteps;
        sName.Trim();
        m_sName = sName;
        if (!SkipDataSection(iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    WQString m_sName;
    int m_iNumSteps;
    std::vector<Step> m_aSteps;
};

struct WQFTransformationItem
{
    // The *ELEMENTS or *INDEXEDFACESET block the matrix applies to (blocks with IDs only).
    int iBlockID = 0;
    WQMatrix4 matrix = WQMatrix4(0.0);
};

// The matrices in pieces: a small compressed file may hold millions of them, each almost three
// times its bytes in memory, which one array would have to hold in one allocation.
struct WQFTransformationStep : public WQFStepInfo
{
    std::deque<WQFTransformationItem> aElementItems;
    std::deque<WQFTransformationItem> aIFSItems;
};

class WQFTransformationBlock : public WQFPlainStepBlock<WQFTransformationStep>
{
public:
    WQFTransformationBlock(WQFParser* pParser, int iID);

    bool VerifyBlock() override;
    bool ParseBlock() override;
    bool WriteBlockContent() override;

    bool HasIDs() const { return m_bWithID; }

protected:
    bool ReadAscii() override;
    bool ReadBinary() override;

private:
    bool ParseAscii();

    bool m_bWithID;
};

struct WQFViewpointStep : public WQFStepInfo
{
    WQVector eye = WQVector(0.0, 0.0, 0.0);
    WQVector referencePoint = WQVector(0.0, 0.0, 0.0);
    WQVector up = WQVector(0.0, 0.0, 0.0);
};

class WQFViewpointBlock : public WQFPlainStepBlock<WQFViewpointStep>
{
public:
    WQFViewpointBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool WriteBlockContent() override;

    // Reads the block when needed; false for a step outside the block or a failed read.
    bool GetViewpoint(int iStep, WQVector* pEye, WQVector* pVRP, WQVector* pVUP);

protected:
    bool ReadAscii() override;
    bool ReadBinary() override;

private:
    bool ParseAscii();
};

struct WQFCommandStep : public WQFStepInfo
{
    WQStringArray asCommands;
};

// Command lines are kept as text; nothing runs them.
class WQFOstrixCommandBlock : public WQFPlainStepBlock<WQFCommandStep>
{
public:
    WQFOstrixCommandBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool WriteBlockContent() override;

    bool IsStartup() const { return m_bStartup; }
    // Per step the number of command lines, found by the first pass.
    int GetNumCommands(int iStepIndex) const;

protected:
    bool ReadAscii() override;
    // A binary file never gets this far: its parse fails.
    bool ReadBinary() override { return false; }

private:
    std::vector<int> m_aiNumCommands;
    bool m_bStartup;
};
