#pragma once

// Bookkeeping of the legacy blocks that keep their steps in plain per-step arrays (visibility,
// transformations, viewpoints, commands, position-result steps): counting steps in the first
// ASCII pass, walking them in the second, and the small readers both passes share.

#include <vector>

#include "WQOWQFBlocks.h"

// The most steps one of these blocks may hold in the ASCII form.
constexpr int WQF_MAX_PLAIN_STEPS = 10000;
// The most values all steps of one block may list together ("a-b" ranges expanded).
constexpr long long WQF_MAX_STEP_LIST_VALUES = 16LL * WQF_MAX_LIST_VALUES;

// First ASCII pass of the blocks whose "%STEP" lines before the first data line all describe
// the first step: a new step begins at "%STEP" only once a data line has been seen.
class WQFStepCounter
{
public:
    WQFStepCounter() : m_allCounts(1, 0), m_llTotal(0), m_bBeforeData(true) {}

    // False when the block would get more than WQF_MAX_PLAIN_STEPS steps.
    bool OnStep();
    // Adds the values of one data line to the current step; false when the step would hold more
    // than WQF_MAX_LIST_VALUES, or the block more than WQF_MAX_STEP_LIST_VALUES.
    bool OnData(long long llNumValues);

    int GetNumSteps() const { return static_cast<int>(m_allCounts.size()); }
    std::vector<int> GetCounts() const { return std::vector<int>(m_allCounts.begin(), m_allCounts.end()); }

private:
    std::vector<long long> m_allCounts;
    long long m_llTotal;
    bool m_bBeforeData;
};

// Second ASCII pass: "%STEP", "%STEPNAME" and "%STEPTIME" applied to the steps the first pass
// counted. A "%STEP" moves on to the next step once data has been seen (AFTER_DATA) or after
// any earlier "%STEP" (AFTER_STEP); it never moves beyond the counted steps.
template <class Step>
class WQFStepCursor
{
public:
    enum Mode
    {
        AFTER_DATA,
        AFTER_STEP
    };
    enum Result
    {
        NOT_A_STEP_DIRECTIVE,
        HANDLED,
        BEYOND_COUNTED_STEPS
    };

    WQFStepCursor(std::vector<Step>* paSteps, Mode mode)
        : m_paSteps(paSteps), m_mode(mode), m_iStep(0), m_bMoveOn(false), m_end(END_NONE)
    {
    }

    // The next line of the block that is no step directive, with its first word; the step
    // directives on the way are applied. False at the next block's header line (pushed back for
    // the parser) or the end of the input, and when a line cannot be read or a "%STEP" goes
    // beyond the counted steps; EndedWell tells which.
    bool NextLine(WQFParser* pParser, WQString* psLine, WQString* psWord)
    {
        for (;;)
        {
            m_end = END_FAILED;
            if (!pParser->ReadLine(psLine)) return false;
            m_end = END_BLOCK;
            if (psLine->IsEmpty()) return false;
            if ((*psLine)[0] == u'*')
            {
                pParser->UnreadLine();
                return false;
            }
            *psWord = psLine->GetFirstWord();
            const Result result = Apply(*psWord, *psLine);
            m_end = result == BEYOND_COUNTED_STEPS ? END_BEYOND_COUNTED_STEPS : END_NONE;
            if (result != HANDLED) return result == NOT_A_STEP_DIRECTIVE;
        }
    }
    bool EndedWell() const { return m_end == END_BLOCK; }
    bool WentBeyondCountedSteps() const { return m_end == END_BEYOND_COUNTED_STEPS; }

    Result Apply(const WQString& sWord, WQString& sLine)
    {
        if (sWord == WQString(u"%STEP"))
        {
            if (m_bMoveOn) ++m_iStep;
            if (m_mode == AFTER_STEP) m_bMoveOn = true;
            if (m_iStep >= static_cast<int>(m_paSteps->size())) return BEYOND_COUNTED_STEPS;
            Step& step = Current();
            step.iStepNumber = sLine.GetNextWord().AsInt(0);
            step.sStepName = WQString(u"");
            step.fStepTime = WQ_UNDEFINED_FLOAT;
            return HANDLED;
        }
        const bool bName = sWord == WQString(u"%STEPNAME");
        if (!bName && sWord != WQString(u"%STEPTIME")) return NOT_A_STEP_DIRECTIVE;
        if (m_iStep >= static_cast<int>(m_paSteps->size())) return BEYOND_COUNTED_STEPS;
        if (bName)
            Current().sStepName = WQFGetQuotedText(sLine);
        else
            Current().fStepTime = sLine.GetNextWord().AsFloat(0.0f);
        return HANDLED;
    }

    // A data line of the current step; false when there is no such step.
    bool OnData()
    {
        if (m_mode == AFTER_DATA) m_bMoveOn = true;
        return m_iStep < static_cast<int>(m_paSteps->size());
    }

    int GetIndex() const { return m_iStep; }
    Step& Current() { return (*m_paSteps)[static_cast<size_t>(m_iStep)]; }

private:
    enum End
    {
        END_NONE,
        END_BLOCK,
        END_FAILED,
        END_BEYOND_COUNTED_STEPS
    };

    std::vector<Step>* m_paSteps;
    Mode m_mode;
    int m_iStep;
    bool m_bMoveOn;
    End m_end;
};

// The message for a block that the second pass finds other than the first pass did.
WQString WQFDiffersFromFirstReading();

// Reads iNumRows ASCII data lines of three floats each (0 for a word that is no number) into
// pfValues. False, with *pbStructure set, when a directive, a block line or the end of the
// input comes first; false without it when a line cannot be read.
bool WQFReadRowLines(WQFParser* pParser, float* pfValues, int iNumRows, bool* pbStructure);

// The message naming the first of the IDs without a block of the given type (by default
// *RESULTS) in the parser's store, or an empty text when every one is there.
WQString WQFFindMissingResultBlock(WQFParser* pParser, const WQIntArray& aiIDs, int iStepNumber,
                                   WQFBlockType type = WQF_BLOCK_RESULTS,
                                   const WQString& sLabel = WQString(u"Results block"));
