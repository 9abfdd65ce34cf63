// The *TRANSFORMATIONS, *VIEWPOINTS and *OSTRIXCOMMANDS blocks of the legacy result file.
#include "WQOWQFTransformationBlock.h"

#include "WQOWQFRecordMemory.h"
#include "WQOWQFStepCursor.h"
#include "rvkAssert.h"

namespace {

// Binary step records without their items: number, name, time (and the two item counts of a
// transformation step, or the three vectors of a viewpoint step).
constexpr int TRANSFORMATION_STEP_BYTES = 96;
// 4 + 80 + 4 bytes for number, name and time, then 36 for three vectors of three floats. A
// transformation step has 8 bytes of counts in place of the vectors, hence 96.
constexpr int VIEWPOINT_STEP_BYTES = 124;

// A transformation step as read: each of its two lists holds a node and a map even when empty.
long long TransformationStepMemory(int iNameLength, long long llNumElementItems, long long llNumIFSItems)
{
    // sizeof covers the step and its list objects; the heap terms add what the name and the items
    // take outside it. Called with zeros, this is the cost of an empty step, which ReadBinary
    // charges before any step is read.
    return static_cast<long long>(sizeof(WQFTransformationStep)) + WQFTextHeap(iNameLength) +
           WQFDequeHeap<WQFTransformationItem>(llNumElementItems) + WQFDequeHeap<WQFTransformationItem>(llNumIFSItems);
}

long long ViewpointStepMemory(int iNameLength)
{
    // A viewpoint step has no lists, so only the length of its name changes the cost.
    return static_cast<long long>(sizeof(WQFViewpointStep)) + WQFTextHeap(iNameLength);
}

const char16_t* const kMatrixLines = u"A matrix needs four lines of three values.";

// The steps as a second pass starts them: the first one numbered 1 at the time 0.
template <class Step>
void ResetSteps(std::vector<Step>* paSteps, int iNumSteps)
{
    // Assigning replaces the steps of any earlier read. The steps after the first keep the values
    // of Step(), and with a count of zero there is no first step to set.
    paSteps->assign(static_cast<size_t>(iNumSteps), Step());
    if (iNumSteps > 0)
    {
        (*paSteps)[0].iStepNumber = 1;
        (*paSteps)[0].fStepTime = 0.0f;
    }
}

}  // namespace

// pfRows must hold 12 values, three for each row: row 3, column 1 comes from pfRows[10]. The file
// does not store the last column, which is filled with 0, 0, 0, 1.
void WQFSetMatrixFromRows(WQMatrix4* pMatrix, const float* pfRows)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c) (*pMatrix)[r][c] = pfRows[3 * r + c];
        (*pMatrix)[r][3] = r == 3 ? 1.0 : 0.0;
    }
}

//==================================================================================================
// WQFTransformationBlock
//==================================================================================================

WQFTransformationBlock::WQFTransformationBlock(WQFParser* pParser, int iID)
    : WQFPlainStepBlock<WQFTransformationStep>(pParser, iID), m_bWithID(false)
{
    m_blockType = WQF_BLOCK_TRANSFORMATIONS;
}

bool WQFTransformationBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (m_pParser->IsAsciiFile()) return ParseAscii();

    int iWithIDs = 0;
    const bool bOK = ParseHeaderRecord(96, TRANSFORMATION_STEP_BYTES, &iWithIDs);
    // Any nonzero value counts as "with IDs". ReadBinary depends on this flag for the size of an
    // item, so a wrong flag would shift every value after the first.
    m_bWithID = iWithIDs != 0;
    return bOK;
}

// First pass: counts the steps and checks the layout without keeping a matrix. iNumValues counts
// the values of the current step, and its remainder by 13 (an ID and 12 values) or 12 tells where
// in an item the next line stands.
bool WQFTransformationBlock::ParseAscii()
{
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    m_iNumSteps = 0;
    int iNumValues = 0;
    bool bBeforeFirstStep = true;
    while (!EndsBlock(sLine))
    {
        if (LineStartsWith(sLine, u'%'))
        {
            // The second pass does not look at the ID directives again; it works with the flag as
            // this pass leaves it.
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == u"%NAME")
                m_sName = GetQuotedText(sLine);
            else if (sWord == u"%WITH_ID")
                m_bWithID = true;
            else if (sWord == u"%NO_ID")
                m_bWithID = false;
            else if (sWord == u"%STEP")
            {
                // The new step is counted first, but the check below concerns the step that has
                // just ended. Two items with IDs make 26 values and pass, and so does a step
                // without items, as 0 leaves no remainder.
                ++m_iNumSteps;
                if (!bBeforeFirstStep && iNumValues % (m_bWithID ? 13 : 12) != 0)
                    return WQF_BLOCK_REPORT(WQString(u"12 or 13 values must be specified for matrix in each step."));
                iNumValues = 0;
                bBeforeFirstStep = false;
            }
            else if (sWord != u"%INDEXEDFACESET" && sWord != u"%ELEMENTS" && sWord != u"%STEPNAME" && sWord != u"%STEPTIME")
                return WQF_BLOCK_REPORT(WQString(u"Illegal directive found."));
        }
        else
        {
            // Such lines belong to no counted step.
            if (bBeforeFirstStep) return WQF_BLOCK_REPORT(WQString(u"Data lines found before the first %STEP."));
            const int iNumWords = sLine.GetNumWords();
            // A remainder of 0 means that a new item begins, so this line must be its ID. The
            // count then goes 1, 4, 7, 10, 13 over the four matrix rows, and the next line is an
            // ID again.
            if (m_bWithID && iNumValues % 13 == 0)
            {
                if (iNumWords != 1) return WQF_BLOCK_REPORT(WQString(u"The block ID must be specifed on a separate line."));
                iNumValues += 1;
            }
            else
            {
                if (iNumWords != 3) return WQF_BLOCK_REPORT(WQString(u"3 values must be specified on each line."));
                iNumValues += 3;
            }
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // No %STEP follows the last step, so its values are checked here. A block without steps passes
    // too.
    if (iNumValues % (m_bWithID ? 13 : 12) != 0)
        return WQF_BLOCK_REPORT(WQString(u"12 or 13 values must be specified for each step."));
    m_bParsed = true;
    return true;
}

// Second pass: stores what ParseAscii counted. Any disagreement with that count is reported as a
// file that differs from its first reading.
bool WQFTransformationBlock::ReadAscii()
{
    m_aSteps.assign(static_cast<size_t>(m_iNumSteps), WQFTransformationStep());
    for (int i = 0; i < m_iNumSteps; ++i)
    {
        // Start values for each step: the third one has number 3 and time 2. The other blocks of
        // this kind use ResetSteps, which presets only their first step.
        m_aSteps[static_cast<size_t>(i)].iStepNumber = i + 1;
        m_aSteps[static_cast<size_t>(i)].fStepTime = static_cast<float>(i);
    }
    // The cursor works on m_aSteps through a pointer, so the vector must keep its size while the
    // loop runs.
    WQFStepCursor<WQFTransformationStep> cursor(&m_aSteps, WQFStepCursor<WQFTransformationStep>::AFTER_STEP);
    // Items go to the element list until %INDEXEDFACESET appears. The choice holds until the next
    // of the two directives, across a new %STEP as well.
    bool bFaceSets = false;
    WQString sLine;
    WQString sWord;
    while (cursor.NextLine(m_pParser, &sLine, &sWord))
    {
        if (LineStartsWith(sLine, u'%'))
        {
            if (sWord == u"%INDEXEDFACESET")
                bFaceSets = true;
            else if (sWord == u"%ELEMENTS")
                bFaceSets = false;
            continue;
        }
        // The cursor must accept the line before Current() is used below; a refusal means there is
        // no counted step to take it.
        if (!cursor.OnData()) return WQF_BLOCK_REPORT(WQFDiffersFromFirstReading());
        WQFTransformationItem item;
        // With IDs, the line just read is the ID and the matrix starts on the next one. Without,
        // it is already the first matrix row and has to be put back, or the matrix would lose that
        // row and take one of the next item.
        if (m_bWithID)
            item.iBlockID = sWord.AsInt(0);
        else
            m_pParser->UnreadLine();
        float afRows[12];
        bool bStructure = false;
        // bStructure separates lines of the wrong form, which are reported here, from a read that
        // failed for another reason, which only returns false.
        if (!WQFReadRowLines(m_pParser, afRows, 4, &bStructure))
            return bStructure ? WQF_BLOCK_REPORT(WQString(kMatrixLines)) : false;
        WQFSetMatrixFromRows(&item.matrix, afRows);
        WQFTransformationStep& step = cursor.Current();
        (bFaceSets ? step.aIFSItems : step.aElementItems).push_back(item);
    }
    // The loop ends both at the end of the block and on a failure, so the cursor has to be asked
    // which it was. Only too many steps get a message here.
    if (!cursor.EndedWell())
        return cursor.WentBeyondCountedSteps() ? WQF_BLOCK_REPORT(WQFDiffersFromFirstReading()) : false;
    m_bRead = true;
    return true;
}

bool WQFTransformationBlock::ReadBinary()
{
    if (!StartDataBlock()) return false;
    const long long llEmptyStep = TransformationStepMemory(0, 0, 0);
    // All steps are charged as empty ones up front. The total is corrected step by step as names
    // and item counts become known.
    long long llMemory = llEmptyStep * m_iNumSteps;
    // Both checks come before the allocation, so a step count that the data cannot back up does
    // not get to size the vector: 1000 steps need at least 96000 bytes.
    bool bOK = CheckDataBlockHolds(static_cast<long long>(TRANSFORMATION_STEP_BYTES) * m_iNumSteps) && CheckRecordMemory(llMemory);
    if (bOK) m_aSteps.assign(static_cast<size_t>(m_iNumSteps), WQFTransformationStep());
    // Twelve floats of 4 bytes, and 4 more for the ID.
    const long long llItemBytes = m_bWithID ? 52 : 48;
    for (int i = 0; bOK && i < m_iNumSteps; ++i)
    {
        WQFTransformationStep& step = m_aSteps[static_cast<size_t>(i)];
        int iNumElementItems = 0;
        int iNumIFSItems = 0;
        bOK = m_pParser->ReadOneInt(&step.iStepNumber) && m_pParser->ReadC80AsString(&step.sStepName) &&
              m_pParser->ReadOneFloat(&step.fStepTime) && m_pParser->ReadOneInt(&iNumElementItems) &&
              m_pParser->ReadOneInt(&iNumIFSItems);
        if (!bOK) break;
        // The counts are added as long long, since two large ints could overflow. With IDs, 2
        // element items and 3 face set items need 5 x 52 = 260 bytes.
        if (iNumElementItems < 0 || iNumIFSItems < 0 ||
            !CheckDataBlockHolds(llItemBytes * (static_cast<long long>(iNumElementItems) + iNumIFSItems)))
        {
            bOK = WQF_BLOCK_REPORT(WQString(u"Illegal transformation count in step ") + WQString::FromInt(step.iStepNumber));
            break;
        }
        // The cost of the empty step is taken off because the starting total already contains it.
        llMemory += TransformationStepMemory(step.sStepName.Length(), iNumElementItems, iNumIFSItems) - llEmptyStep;
        if (!CheckRecordMemory(llMemory))
        {
            bOK = false;
            break;
        }
        // The lists get their full size only after the data and memory checks have accepted the
        // counts.
        step.aElementItems.resize(static_cast<size_t>(iNumElementItems));
        step.aIFSItems.resize(static_cast<size_t>(iNumIFSItems));
        // The file holds all element items of a step before its face set items, so the order of
        // this list matters.
        for (std::deque<WQFTransformationItem>* paItems : {&step.aElementItems, &step.aIFSItems})
        {
            for (WQFTransformationItem& item : *paItems)
            {
                float afRows[12];
                // A failed ID read also skips the matrix read. The breaks then leave both inner
                // loops, and bOK in the outer condition stops the steps.
                if (m_bWithID && !m_pParser->ReadOneInt(&item.iBlockID)) bOK = false;
                if (bOK && !m_pParser->ReadFloats(afRows, 12)) bOK = false;
                if (!bOK) break;
                WQFSetMatrixFromRows(&item.matrix, afRows);
            }
            if (!bOK) break;
        }
    }
    // Reached on failure too, so an open data block is finished before the result is returned.
    if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
    if (!bOK) return false;
    m_bRead = true;
    return true;
}

bool WQFTransformationBlock::VerifyBlock()
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed."));
    // Without a read there are no items to check, and without IDs there is nothing to look up;
    // both count as verified.
    if (!m_bRead || !m_bWithID) return true;
    for (const WQFTransformationStep& step : m_aSteps)
    {
        // Each list is looked up under its own block type, so an element block does not satisfy a
        // face set item with the same ID.
        for (const WQFTransformationItem& item : step.aIFSItems)
            if (!m_pParser->GetBlock(WQF_BLOCK_INDEXEDFACESET, item.iBlockID))
                return WQF_BLOCK_REPORT(WQString(u"Indexed face set block (*INDEXEDFACESET) with ID = ") +
                                        WQString::FromInt(item.iBlockID) + WQString(u" not found in file."));
        for (const WQFTransformationItem& item : step.aElementItems)
            if (!m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, item.iBlockID))
                return WQF_BLOCK_REPORT(WQString(u"Element block (*ELEMENTS) with ID = ") + WQString::FromInt(item.iBlockID) +
                                        WQString(u" not found in file."));
    }
    return true;
}

bool WQFTransformationBlock::WriteBlockContent()
{
    return WQF_BLOCK_REPORT(WQString(u"WQFTransformationBlock::WriteBlock, not implemented yet"));
}

//==================================================================================================
// WQFViewpointBlock
//==================================================================================================

WQFViewpointBlock::WQFViewpointBlock(WQFParser* pParser, int iID) : WQFPlainStepBlock<WQFViewpointStep>(pParser, iID)
{
    m_blockType = WQF_BLOCK_VIEWPOINTS;
}

bool WQFViewpointBlock::GetViewpoint(int iStep, WQVector* pEye, WQVector* pVRP, WQVector* pVUP)
{
    RVK_ASSERT_MSG(pEye && pVRP && pVUP, "pEye && pVRP && pVUP");
    // The range is checked against the count from parsing, so a bad index is refused without
    // reading the block. On every false return the three outputs stay untouched.
    if (iStep < 0 || iStep >= m_iNumSteps) return false;
    if (!ReadBlock()) return false;
    const WQFViewpointStep* pStep = GetStep(iStep);
    RVK_ASSERT_MSG(pStep, "m_ppViewpoints[iStep]");
    *pEye = pStep->eye;
    *pVRP = pStep->referencePoint;
    *pVUP = pStep->up;
    return true;
}

bool WQFViewpointBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (m_pParser->IsAsciiFile()) return ParseAscii();

    // No flag is requested from this header, as a viewpoint step has a fixed layout.
    return ParseHeaderRecord(92, VIEWPOINT_STEP_BYTES, nullptr);
}

// First pass: every step must have exactly three lines of three values. A transformation step may
// hold several matrices, but a viewpoint step is a single view.
bool WQFViewpointBlock::ParseAscii()
{
    const WQString sNineValues(u"9 values (3 vectors) must be specified for each step.");
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    m_iNumSteps = 0;
    int iNumValues = 0;
    bool bBeforeFirstStep = true;
    while (!EndsBlock(sLine))
    {
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == u"%STEP")
            {
                ++m_iNumSteps;
                // This looks back at the step just ended; the first %STEP has none before it and
                // is let through.
                if (!bBeforeFirstStep && iNumValues != 9) return WQF_BLOCK_REPORT(sNineValues);
                iNumValues = 0;
                bBeforeFirstStep = false;
            }
            else if (sWord != u"%STEPNAME" && sWord != u"%STEPTIME")
                return WQF_BLOCK_REPORT(WQString(u"Illegal directive found."));
        }
        else
        {
            if (bBeforeFirstStep) return WQF_BLOCK_REPORT(WQString(u"Data lines found before the first %STEP."));
            if (sLine.GetNumWords() != 3) return WQF_BLOCK_REPORT(WQString(u"3 values must be specified on each line."));
            iNumValues += 3;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // Checks the last step. A block without any %STEP still has a count of 0 here and is refused.
    if (iNumValues != 9) return WQF_BLOCK_REPORT(sNineValues);
    m_bParsed = true;
    return true;
}

bool WQFViewpointBlock::ReadAscii()
{
    ResetSteps(&m_aSteps, m_iNumSteps);
    WQFStepCursor<WQFViewpointStep> cursor(&m_aSteps, WQFStepCursor<WQFViewpointStep>::AFTER_STEP);
    WQString sLine;
    WQString sWord;
    while (cursor.NextLine(m_pParser, &sLine, &sWord))
    {
        if (LineStartsWith(sLine, u'%')) continue;
        if (!cursor.OnData()) return WQF_BLOCK_REPORT(WQFDiffersFromFirstReading());
        // The line just fetched is the first of the three rows, so it goes back for
        // WQFReadRowLines to read all three together.
        m_pParser->UnreadLine();
        float afRows[9];
        bool bStructure = false;
        if (!WQFReadRowLines(m_pParser, afRows, 3, &bStructure))
            return bStructure ? WQF_BLOCK_REPORT(WQString(u"A viewpoint needs three lines of three values.")) : false;
        WQFViewpointStep& step = cursor.Current();
        // The rows come in the order eye, reference point, up vector; ReadBinary reads its vectors
        // in the same order.
        step.eye.Set(afRows[0], afRows[1], afRows[2]);
        step.referencePoint.Set(afRows[3], afRows[4], afRows[5]);
        step.up.Set(afRows[6], afRows[7], afRows[8]);
    }
    if (!cursor.EndedWell())
        return cursor.WentBeyondCountedSteps() ? WQF_BLOCK_REPORT(WQFDiffersFromFirstReading()) : false;
    m_bRead = true;
    return true;
}

bool WQFViewpointBlock::ReadBinary()
{
    if (!StartDataBlock()) return false;
    const long long llEmptyStep = ViewpointStepMemory(0);
    long long llMemory = llEmptyStep * m_iNumSteps;
    // As with the transformations, the step count has to fit the data and the memory limit before
    // the vector is sized by it.
    bool bOK = CheckDataBlockHolds(static_cast<long long>(VIEWPOINT_STEP_BYTES) * m_iNumSteps) && CheckRecordMemory(llMemory);
    if (bOK) ResetSteps(&m_aSteps, m_iNumSteps);
    for (int i = 0; bOK && i < m_iNumSteps; ++i)
    {
        WQFViewpointStep& step = m_aSteps[static_cast<size_t>(i)];
        bOK = m_pParser->ReadOneInt(&step.iStepNumber) && m_pParser->ReadC80AsString(&step.sStepName) &&
              m_pParser->ReadOneFloat(&step.fStepTime) && m_pParser->ReadOneVector(&step.eye) &&
              m_pParser->ReadOneVector(&step.referencePoint) && m_pParser->ReadOneVector(&step.up);
        if (!bOK) break;
        llMemory += ViewpointStepMemory(step.sStepName.Length()) - llEmptyStep;
        // Only the names add to the total here, so it is checked at intervals and not for each
        // step. The last step is checked in any case, so the final total does not go untested.
        if ((i + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || i + 1 == m_iNumSteps) bOK = CheckRecordMemory(llMemory);
    }
    if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
    if (!bOK) return false;
    m_bRead = true;
    return true;
}

bool WQFViewpointBlock::WriteBlockContent()
{
    return WQF_BLOCK_REPORT(WQString(u"WQFViewpointBlock::WriteBlock, not implemented yet"));
}

//==================================================================================================
// WQFOstrixCommandBlock
//==================================================================================================

WQFOstrixCommandBlock::WQFOstrixCommandBlock(WQFParser* pParser, int iID)
    : WQFPlainStepBlock<WQFCommandStep>(pParser, iID), m_bStartup(false)
{
    m_blockType = WQF_BLOCK_OSTRIXCOMMANDS;
}

// The counts come from the first pass, so they are available before the commands are read. An
// index outside gives 0, which makes ReadAscii refuse a line there.
int WQFOstrixCommandBlock::GetNumCommands(int iStepIndex) const
{
    if (iStepIndex < 0 || iStepIndex >= static_cast<int>(m_aiNumCommands.size())) return 0;
    return m_aiNumCommands[static_cast<size_t>(iStepIndex)];
}

bool WQFOstrixCommandBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(u"This block exists only in ASCII files."));

    // The counter gathers the number of steps and the command lines of each, one per line that is
    // not a directive.
    WQFStepCounter counter;
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    while (!EndsBlock(sLine))
    {
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == u"%STARTUP")
                m_bStartup = true;
            else if (sWord == u"%NAME")
                m_sName = GetQuotedText(sLine);
            else if (sWord == u"%STEP")
            {
                if (!counter.OnStep()) return WQF_BLOCK_REPORT(WQString(u"Too many steps in Geometry block"));
            }
            else if (sWord != u"%STEPNAME" && sWord != u"%STEPTIME")
                return WQF_BLOCK_REPORT(WQString(u"Illegal directive found."));
        }
        else if (!counter.OnData(1))
            return WQF_BLOCK_REPORT(WQString(u"Too many command lines in one step."));
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // The counts are taken over only once the whole block has been passed, so a parse that fails
    // leaves the previous ones in place.
    m_iNumSteps = counter.GetNumSteps();
    m_aiNumCommands = counter.GetCounts();
    m_bParsed = true;
    return true;
}

bool WQFOstrixCommandBlock::ReadAscii()
{
    ResetSteps(&m_aSteps, m_iNumSteps);
    WQFStepCursor<WQFCommandStep> cursor(&m_aSteps, WQFStepCursor<WQFCommandStep>::AFTER_DATA);
    WQString sLine;
    WQString sWord;
    while (cursor.NextLine(m_pParser, &sLine, &sWord))
    {
        if (LineStartsWith(sLine, u'%')) continue;
        const int iStep = cursor.GetIndex();
        // OnData comes first because Current() needs a step that can take the line. The second
        // test holds a step to its counted lines: with 3 counted, a fourth finds 3 already stored
        // and is refused.
        if (!cursor.OnData() || cursor.Current().asCommands.GetNumItems() >= GetNumCommands(iStep))
            return WQF_BLOCK_REPORT(WQFDiffersFromFirstReading());
        cursor.Current().asCommands.Append(sLine);
    }
    // A failed read returns false without a message here; only steps beyond the counted ones are
    // reported as a difference between the two readings.
    if (!cursor.EndedWell())
        return cursor.WentBeyondCountedSteps() ? WQF_BLOCK_REPORT(WQFDiffersFromFirstReading()) : false;
    m_bRead = true;
    return true;
}

bool WQFOstrixCommandBlock::WriteBlockContent()
{
    return WQF_BLOCK_REPORT(WQString(u"WQFOstrixCommandBlock::WriteBlock, not implemented yet"));
}
