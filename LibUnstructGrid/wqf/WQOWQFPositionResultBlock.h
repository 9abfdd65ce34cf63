#pragma once

// *POSITIONRESULTS: results at free positions in space, each a scalar or a vector, optionally
// tied to an element; *OSTRIXPOSITIONRESULT: such a result over the states, each step naming
// the *RESULTS blocks that hold its values.

#include "WQOFloatArray.h"
#include "WQOVectorArray.h"
#include "WQOWQFResultStepListBlock.h"
#include "WQOWQFStepIDListBlock.h"

// How each result refers to an element.
enum WQFItemReference : int
{
    WQF_ITEMREFERENCE_NONE = 0,
    WQF_ITEMREFERENCE_ID = 1,
    WQF_ITEMREFERENCE_INDEX = 2,
};

// The arrow style of a keyword (upper case compared), or 999.
int WQFGetArrowStyleFromKeyword(const WQString& sKeyword);
// The keyword of a style of the table; any other style is a broken precondition.
WQString WQFGetKeywordFromArrowStyle(int iStyle);
bool WQFIsArrowStyle(int iStyle);

class WQFPositionResultBlock : public WQFBlock
{
public:
    WQFPositionResultBlock(WQFParser* pParser, int iID);

    bool VerifyBlock() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumResults; }
    void FreeData() override;

    void SetDimension(int iDimension) { m_iDimension = iDimension; }
    int GetDimension() const { return m_iDimension; }
    void SetMappingType(int iMappingType) { m_iMappingType = iMappingType; }
    int GetMappingType() const { return m_iMappingType; }
    void SetMapToType(int iMapToType) { m_iMapToType = iMapToType; }
    int GetMapToType() const { return m_iMapToType; }
    void SetMapToBlockID(int iBlockID) { m_iMapToBlockID = iBlockID; }
    int GetMapToBlockID() const { return m_iMapToBlockID; }
    void SetGlobalPositions(bool bGlobal) { m_bGlobalPositions = bGlobal; }
    bool IsGlobalPositions() const { return m_bGlobalPositions; }
    void SetGlobalResults(bool bGlobal) { m_bGlobalResults = bGlobal; }
    bool IsGlobalResults() const { return m_bGlobalResults; }
    void SetScalingFactor(float fFactor) { m_fScalingFactor = fFactor; }
    float GetScalingFactor() const { return m_fScalingFactor; }
    void SetVectorColor(const WQByteColor& color) { m_vectorColor = color; }
    const WQByteColor& GetVectorColor() const { return m_vectorColor; }

    void AllocateResults(int iNumResults, bool bWithIDs, bool bSetNumItems);
    bool SetItemID(int iIndex, int iID);
    bool SetPosition(int iIndex, const WQVector& position);
    bool SetScalarResult(int iIndex, float fValue, int iID);
    bool SetVectorResult(int iIndex, const WQVector& vector, int iID);
    bool SetVectorType(int iIndex, int iArrowStyle);

    const WQIntArray& GetIDs() const { return m_aiIDs; }
    const WQVectorArray& GetPositions() const { return m_aPositions; }
    const WQFloatArray& GetScalarResults() const { return m_afScalarResults; }
    const WQVectorArray& GetVectorResults() const { return m_aVectorResults; }
    const WQIntArray& GetVectorTypes() const { return m_aiVectorTypes; }

private:
    bool HasIDs() const { return m_iMappingType == WQF_ITEMREFERENCE_ID || m_iMappingType == WQF_ITEMREFERENCE_INDEX; }
    // Bytes of one result in the binary data section.
    int GetItemBytes() const;
    bool ParseDirective(const WQString& sWord, WQString& sLine);
    // One ASCII data line into the item; false when the line does not hold a result.
    bool ScanLine(WQString sLine, int iIndex);
    bool WriteAscii();
    bool WriteBinary();

    int m_iDimension;
    int m_iNumResults;
    int m_iMapToType;
    int m_iMapToBlockID;
    int m_iMappingType;
    bool m_bGlobalPositions;
    bool m_bGlobalResults;
    WQByteColor m_vectorColor;
    float m_fScalingFactor;
    WQIntArray m_aiIDs;
    WQVectorArray m_aPositions;
    WQFloatArray m_afScalarResults;
    WQVectorArray m_aVectorResults;
    WQIntArray m_aiVectorTypes;
};

// Two sets of steps: those added through AddStep, which WriteBlock writes, and those found in a
// file (WQFStepIDListBlock), which the state lookups and VerifyBlock use, and which WriteBlock
// writes when none were added.
class WQFOstrixPositionResultBlock : public WQFStepIDListBlock<WQFResultStepListBlock>
{
public:
    WQFOstrixPositionResultBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumSteps; }

    void SetResultID(int iResultID) { m_iResultID = iResultID; }
    int GetResultID() const { return m_iResultID; }

protected:
    DirectiveResult ParseOwnDirective(const WQString& sWord, const WQString& sLine) override;
    bool RejectDirective() override;
    // A block read from a file, with no steps added, writes the steps it read.
    int GetNumStepsToWrite() const override;
    const WQFResultStepInfo* GetStepToWrite(int iStepIndex) const override;

private:
    bool WritesFileSteps() const { return GetNumSteps() == 0 && m_bRead; }

    int m_iResultID;
};
