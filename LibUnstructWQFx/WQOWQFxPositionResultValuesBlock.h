#pragma once

// Result values given at arbitrary positions: per position one scalar or one vector, the index
// of an element of the mapped element block and, for vectors, an arrow-style code.

#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOFloatArray.h"
#include "WQOString.h"
#include "WQOVectorArray.h"
#include "WQOWQFxBlock.h"

// Arrow-style codes of the vector types; WQFX_ARROW_STYLE_UNKNOWN has no keyword.
const int WQFX_ARROW_STYLE_UNKNOWN = 999;

// Asserts for a code without keyword.
WQString WQFxArrowStyleToString(int iStyle);
// Case-insensitive, not trimmed; WQFX_ARROW_STYLE_UNKNOWN when no keyword matches.
int WQFxArrowStyleFromString(const WQString& sStyle);

class WQFxPositionResultValuesBlock : public WQFxBlock
{
public:
    WQFxPositionResultValuesBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxPositionResultValuesBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    // Frees the arrays; the descriptor settings stay.
    void Clear() override;

    // 1: scalar results, 3: vector results.
    int GetDimension() const { return m_iDimension; }
    void SetDimension(int iDimension);
    // The element block the element indices refer to; -1 while none is set.
    int GetMapToBlockID() const { return m_iMapToBlockID; }
    void SetMapToBlockID(int iMapToBlockID) { m_iMapToBlockID = iMapToBlockID; }

    bool GetGlobalPositions() const { return m_bGlobalPositions; }
    void SetGlobalPositions(bool bGlobalPositions) { m_bGlobalPositions = bGlobalPositions; }
    bool GetGlobalResults() const { return m_bGlobalResults; }
    void SetGlobalResults(bool bGlobalResults) { m_bGlobalResults = bGlobalResults; }
    const WQByteColor& GetVectorColor() const { return m_vectorColor; }
    void SetVectorColor(const WQByteColor& color) { m_vectorColor = color; }
    float GetScalingFactor() const { return m_fScalingFactor; }
    void SetScalingFactor(float fScalingFactor) { m_fScalingFactor = fScalingFactor; }

    const WQIntArray& GetElementIndices() const { return m_aiElementIndices; }
    const WQVectorFloatArray& GetPositions() const { return m_avPositions; }
    const WQFloatArray& GetScalarResults() const { return m_afScalarResults; }
    const WQVectorFloatArray& GetVectorResults() const { return m_avVectorResults; }
    const WQIntArray& GetVectorTypes() const { return m_aiVectorTypes; }

    // Sizes the arrays of the current dimension, the element indices and the positions to
    // iNumItems items, dropping what they held; nothing for a count below 1.
    void AllocateValues(int iNumItems);
    // Each stores its value and the element index at iIndex, which must lie in the arrays.
    bool SetPosition(int iIndex, const WQVectorFloat& position, int iElementIndex);
    bool SetScalarResult(int iIndex, float fValue, int iElementIndex);
    bool SetVectorResult(int iIndex, const WQVectorFloat& vector, int iElementIndex);
    bool SetVectorType(int iIndex, int iType, int iElementIndex);

private:
    int m_iDimension;
    int m_iMapToBlockID;
    bool m_bGlobalPositions;
    bool m_bGlobalResults;
    WQByteColor m_vectorColor;
    float m_fScalingFactor;
    WQIntArray m_aiElementIndices;
    WQVectorFloatArray m_avPositions;
    WQFloatArray m_afScalarResults;
    WQVectorFloatArray m_avVectorResults;
    WQIntArray m_aiVectorTypes;
};
