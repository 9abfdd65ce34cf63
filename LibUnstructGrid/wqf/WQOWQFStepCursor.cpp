// Step bookkeeping shared by the legacy blocks with plain per-step arrays.
#include "WQOWQFStepCursor.h"

bool WQFStepCounter::OnStep()
{
    // The constructor has already made the first step, so a "%STEP" before any data adds none.
    // "%STEP", data, "%STEP", data gives two steps.
    if (m_bBeforeData) return true;
    if (GetNumSteps() >= WQF_MAX_PLAIN_STEPS) return false;
    m_allCounts.push_back(0);
    return true;
}

// A negative count adds nothing, but the line still ends the part that describes the first step.
// The counts are updated even when the result is false.
bool WQFStepCounter::OnData(long long llNumValues)
{
    m_bBeforeData = false;
    const long long llAdded = llNumValues < 0 ? 0 : llNumValues;
    long long& llCount = m_allCounts.back();
    llCount += llAdded;
    m_llTotal += llAdded;
    return llCount <= WQF_MAX_LIST_VALUES && m_llTotal <= WQF_MAX_STEP_LIST_VALUES;
}

WQString WQFDiffersFromFirstReading()
{
    return WQString(u"The block differs from its first reading.");
}

bool WQFReadRowLines(WQFParser* pParser, float* pfValues, int iNumRows, bool* pbStructure)
{
    *pbStructure = false;
    WQString sLine;
    for (int iRow = 0; iRow < iNumRows; ++iRow)
    {
        if (!pParser->ReadLine(&sLine)) return false;
        if (sLine.IsEmpty() || sLine[0] == u'%' || sLine[0] == u'*')
        {
            // A block line belongs to the parser.
            if (!sLine.IsEmpty() && sLine[0] == u'*') pParser->UnreadLine();
            *pbStructure = true;
            return false;
        }
        // Row 2 starts at pfValues[6], so the caller must provide room for 3 * iNumRows floats.
        // Rows read before a failure stay filled.
        float* pfRow = pfValues + 3 * iRow;
        pfRow[0] = sLine.GetFirstWord().AsFloat(0.0f);
        pfRow[1] = sLine.GetNextWord().AsFloat(0.0f);
        pfRow[2] = sLine.GetNextWord().AsFloat(0.0f);
    }
    return true;
}

// Stops at the first missing ID, so one message names one block even when several are missing. An
// empty list gives the empty text.
WQString WQFFindMissingResultBlock(WQFParser* pParser, const WQIntArray& aiIDs, int iStepNumber, WQFBlockType type,
                                   const WQString& sLabel)
{
    for (int k = 0; k < aiIDs.GetNumItems(); ++k)
    {
        if (pParser->GetBlock(type, aiIDs[k])) continue;
        return sLabel + WQString(u" (") + WQFGetKeywordFromBlockType(type) + WQString(u") with ID = ") + WQString::FromInt(aiIDs[k]) +
               WQString(u" not found in file.") + WQString(u" Referenced in step ") + WQString::FromInt(iStepNumber);
    }
    return WQString(u"");
}
