// *OSTRIXGEOMETRY block of the legacy result file.
#include "WQOWQFOstrixGeometryBlock.h"

#include <algorithm>

#include "WQOWQFElementBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFRecordMemory.h"
#include "rvkAssert.h"

namespace {

// Bytes a geometry step needs at least in a binary data section (no optional fields).
constexpr int MIN_STEP_BYTES = 104;

}  // namespace

// Reads, writes and queries a list of geometry steps, where a step names the face-set and element
// blocks that form the model at that point. ParseBlock comes first and finds the steps with their
// ID lists still empty; ReadBlock goes back and fills the lists, and FreeData empties them again
// but keeps the steps. A block can also be built in memory through AddStep and then written. The
// part queries number a step's face sets first and its element blocks after them, and fetch the
// blocks themselves from the parser by ID.
WQFOstrixGeometryBlock::WQFOstrixGeometryBlock(WQFParser* pParser, int iID)
    : WQFStepBlockBase(pParser, iID),
      m_sName(u""),
      m_sDescription(u""),
      m_iDescriptionBlockID(0),
      m_bStateIDsInSteps(false),
      m_bGeometryIDsInSteps(false)
{
    m_blockType = WQF_BLOCK_OSTRIXGEOMETRY;
}

WQFOstrixGeometryBlock::~WQFOstrixGeometryBlock()
{
    // The array holds plain pointers that this block owns, so a step obtained from GetGeometryStep
    // is invalid once the block is gone.
    for (int i = 0; i < m_apSteps.GetSize(); ++i) delete m_apSteps[i];
}

// An index outside the array is a caller error caught by the assertion, not answered with a null
// pointer. Queries that tolerate such an index, like GetNumElementBlocks, test the range
// themselves.
const WQFOstrixGeometryStep* WQFOstrixGeometryBlock::GetGeometryStep(int iStepIndex) const
{
    RVK_ASSERT_MSG((iStepIndex >= 0) && (iStepIndex < GetNumSteps()), "(iStepIndex >= 0) && (iStepIndex < GetNumSteps())");
    return m_apSteps[iStepIndex];
}

WQFOstrixGeometryStep* WQFOstrixGeometryBlock::GetGeometryStep(int iStepIndex)
{
    RVK_ASSERT_MSG((iStepIndex >= 0) && (iStepIndex < GetNumSteps()), "(iStepIndex >= 0) && (iStepIndex < GetNumSteps())");
    return m_apSteps[iStepIndex];
}

WQString WQFOstrixGeometryBlock::GetDescription()
{
    WQFText s(WQFBlock::GetDescription());
    // Names are joined, not formatted: one read from an ASCII file may outgrow the formatter.
    s += WQString(u"\nName: ") + m_sName + WQString::Format("\nNum Steps: %d", GetNumSteps());
    // Step names and ID lists are filled by ReadBlock, so before that the text stops at the step
    // count. At most three steps are listed: a block of 200 shows Idx 1 to 3.
    if (m_bRead)
    {
        for (int i = 0; i < std::min(3, GetNumSteps()); ++i)
        {
            const WQFOstrixGeometryStep* pStep = m_apSteps[i];
            // Prints the raw iGeometryID, so a step without an ID shows -1 here although
            // GetGeometryID would answer with its step number. Idx is one-based, unlike the step
            // index the methods take.
            s += WQString::Format("\nSTEP Idx:%d - Geo:%d, State:%d, StepNum:%d, Name:", i + 1, pStep->iGeometryID,
                                  pStep->iStateID, pStep->iStepNumber) +
                 pStep->sStepName;
            if (pStep->aiIFSBlockIDs.GetNumItems() > 0)
            {
                s += WQString(u"\n%INDEXEDFACESET\n");
                for (int k = 0; k < pStep->aiIFSBlockIDs.GetNumItems(); ++k)
                    s.AppendInt(pStep->aiIFSBlockIDs[k], ", ");
            }
            if (pStep->aiElementBlockIDs.GetNumItems() > 0)
            {
                s += WQString(u"\n%ELEMENTS\n");
                for (int k = 0; k < pStep->aiElementBlockIDs.GetNumItems(); ++k)
                    s.AppendInt(pStep->aiElementBlockIDs[k], ", ");
            }
        }
    }
    return s.Get();
}

// The step number decides both acceptance and position, so iStepNumber must be set before the
// call. On false the caller still owns the step and has to delete it, as ParseBlock does.
bool WQFOstrixGeometryBlock::AddStep(WQFOstrixGeometryStep* pStep)
{
    RVK_ASSERT(pStep);
    if (GetStepByNumber(pStep->iStepNumber))
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("Step %1 in geometry block (ID %2) already defined").arg(pStep->iStepNumber).arg(m_iID));
        return false;
    }
    return m_apSteps.InsertAt(FindInsertIndex(pStep->iStepNumber), pStep, 1);
}

// First pass over the block. A binary block has its header read and its data section skipped; an
// ASCII block is scanned to its end to find the steps, with step names and ID lists left to
// ReadBlock. The two flags are cleared first because an earlier parse may have set them.
bool WQFOstrixGeometryBlock::ParseBlock()
{
    m_bStateIDsInSteps = false;
    m_bGeometryIDsInSteps = false;
    if (!StoreDataPosition()) return false;

    if (!m_pParser->IsAsciiFile())
    {
        WQFOstrixGeometryBlockHeader header;
        // The counter runs along with the header: 4 + 4 bytes of sizes, 80 of name and 4 of step
        // count give 92, the smallest header accepted below.
        m_pParser->ResetByteCounter();
        WQString sName;
        if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iDataSize)) return false;
        if (!ValidateHeaderSize(header.iHeaderSize, 92)) return false;
        if (!m_pParser->ReadC80AsString(&sName) || !m_pParser->ReadOneInt(&header.iNumSteps)) return false;
        // The two optional integers end at bytes 96 and 100. A 92-byte header has neither; a
        // 96-byte one has the state flag, after which the counter stands at 96 and the second test
        // fails; a 100-byte one has both. What a larger header adds beyond 100 is skipped.
        const int iKnown = std::min(header.iHeaderSize, 100);
        // Zeroed because a short header leaves them unread, and a nonzero flag would make
        // ReadBlock look for fields the records do not have.
        header.iWithStateIDs = 0;
        header.iWithGeometryIDs = 0;
        if (m_pParser->GetByteCounter() < iKnown && !m_pParser->ReadOneInt(&header.iWithStateIDs)) return false;
        if (m_pParser->GetByteCounter() < iKnown && !m_pParser->ReadOneInt(&header.iWithGeometryIDs)) return false;
        if (!m_pParser->SkipBytes(header.iHeaderSize - 100)) return false;
        if (!CheckCount(header.iNumSteps, "number of steps") || !CheckDataSectionInFile(header.iDataSize)) return false;
        // Ten steps need at least 1040 bytes, so a header that claims more steps than its data can
        // hold fails before placeholders are made for them. The product is taken in 64 bits so
        // that a large count cannot wrap. A compressed file is exempt, since its stored size does
        // not tell the unpacked size; ReadBlock checks the count there.
        if (!m_pParser->IsCompressed() && static_cast<long long>(header.iNumSteps) * MIN_STEP_BYTES > header.iDataSize)
            return WQF_BLOCK_REPORT(WQString(u"The data section is smaller than the steps its header announces."));
        m_bStateIDsInSteps = header.iWithStateIDs != 0;
        m_bGeometryIDsInSteps = header.iWithGeometryIDs != 0;
        sName.Trim();
        m_sName = sName;
        m_iNumHeaderSteps = header.iNumSteps;
        // The placeholders let GetNumSteps answer before the data is read, and ReadBlock fills
        // these same objects in place. For a compressed file no steps exist until then, and
        // ReadBlock makes them from m_iNumHeaderSteps.
        if (!m_pParser->IsCompressed())
        {
            AppendPlaceholderSteps(&m_apSteps, header.iNumSteps);
        }
        if (!SkipDataSection(header.iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    // A block may list its IDs without any %STEP line, so a step with number 1 and state 1 stands
    // ready from the start.
    WQFOstrixGeometryStep* pCurrent = new WQFOstrixGeometryStep;
    pCurrent->iStepNumber = 1;
    pCurrent->iStateID = 1;
    if (!AddStep(pCurrent))
    {
        delete pCurrent;
        return false;
    }
    // Decides whether %STEP renumbers the waiting step or opens a new one. With the lines %STEP 5,
    // IDs, %STEP 7, IDs, the first %STEP has no ID line before it and turns step 1 into 5; the
    // second follows IDs and adds step 7. ReadBlock repeats this rule, so the two must be changed
    // together.
    bool bIDLineSeen = false;
    for (;;)
    {
        if (EndsBlock(sLine)) break;
        const WQString sWord = sLine.GetFirstWord();
        if (sWord == WQString(u"%NAME"))
            m_sName = GetQuotedText(sLine);
        else if (sWord == WQString(u"%DESCRIPTION"))
        {
            // A # marks a reference to a description block, whose ID is kept for VerifyBlock and
            // the writer; without it the line carries the text itself.
            if (sLine.FindChar(u'#') >= 0)
                m_iDescriptionBlockID = GetReferencedID(sLine);
            else
                m_sDescription = GetQuotedText(sLine);
        }
        else if (sWord == WQString(u"%STEP"))
        {
            const int n = sLine.GetNextWord().AsInt(0);
            if (bIDLineSeen)
            {
                WQFOstrixGeometryStep* pStep = new WQFOstrixGeometryStep;
                pStep->iStepNumber = n;
                // The text form has no directive for a state ID, so the state takes the step
                // number.
                pStep->iStateID = n;
                if (!AddStep(pStep))
                {
                    // A refused step is not in the array, so the destructor would not free it.
                    delete pStep;
                    return false;
                }
                pCurrent = pStep;
            }
            else
            {
                // Renumbering may not collide with another step either.
                WQFStepInfo* pOther = GetStepByNumber(n);
                if (pOther && pOther != pCurrent)
                {
                    WQF_BLOCK_LOG_ERROR(rvk::String("Step %1 in geometry block (ID %2) already defined").arg(n).arg(m_iID));
                    return false;
                }
                pCurrent->iStepNumber = n;
                pCurrent->iStateID = n;
            }
        }
        else if (sWord == WQString(u"%GEOMETRY_ID") || sWord == WQString(u"%STEPNAME") || sWord == WQString(u"%STEPTIME") ||
                 sWord == WQString(u"%INDEXEDFACESET") || sWord == WQString(u"%ELEMENTS"))
        {
        }
        else if (LineStartsWith(sLine, u'%'))
            return WQF_BLOCK_REPORT(WQString(u"Illegal directive found."));
        else
            bIDLineSeen = true;
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // Steps renumbered in place must still ascend, as the second pass walks them in order.
    for (int i = 1; i < m_apSteps.GetSize(); ++i)
        if (m_apSteps[i - 1]->iStepNumber >= m_apSteps[i]->iStepNumber)
            return WQF_BLOCK_REPORT(WQString(u"Step numbers of the geometry block do not ascend."));
    m_bParsed = true;
    return true;
}

// Looks for equal neighbours in a sorted copy and, if it finds any, gives all steps new IDs 1 to n
// by position. IDs 3, 7, 3 sort to 3, 3, 7 and the steps become 1, 2, 3; even the unique 7 is
// replaced. Several steps without an ID all hold -1, count as duplicates and are numbered the same
// way.
void WQFOstrixGeometryBlock::MakeGeometryIDsUnique()
{
    const int n = m_apSteps.GetSize();
    WQIntArray aiIDs;
    // Room for all at once: appending one by one copies the array again every 1024 items.
    if (n > 0) aiIDs.Allocate(n, -1, false);
    bool bAllNegative = true;
    for (int i = 0; i < n; ++i)
    {
        aiIDs.Append(m_apSteps[i]->iGeometryID);
        if (m_apSteps[i]->iGeometryID >= 0) bAllNegative = false;
    }
    // A lone step cannot clash. If it has no ID it keeps -1, and GetGeometryID falls back to the
    // step number.
    if (n < 2) return;
    aiIDs.Sort(true);
    bool bDuplicate = false;
    for (int i = 1; i < n && !bDuplicate; ++i) bDuplicate = aiIDs[i] == aiIDs[i - 1];
    if (!bDuplicate) return;
    for (int i = 0; i < n; ++i) m_apSteps[i]->iGeometryID = i + 1;
    // When no step carried an ID there was nothing to overwrite, so the numbering happens without
    // a warning.
    if (!bAllNegative && m_logger.notNull() && m_logger->isWarningEnabled())
        m_logger->warning(rvk::String("Non-unique Geometry IDs used. IDs are reassigned."),
                          rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__));
}

// Second pass: goes back to the position ParseBlock stored and fills the steps it found. m_bRead
// is set at the very end, so a failed read does not count as done, while a call after success
// returns at once.
bool WQFOstrixGeometryBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    // A compressed file has no step objects before its first read, so there the count from the
    // header decides.
    if (GetNumSteps() < 1 && !(m_pParser->IsCompressed() && m_iNumHeaderSteps > 0))
        return WQF_BLOCK_REPORT(WQString(u"No steps in geometry block"));

    if (!m_pParser->IsAsciiFile())
    {
        if (!SkipHeader()) return false;
        if (!StartDataBlock()) return false;
        bool bOK = true;
        // A step as made, with its empty name; names and ID lists are added as they are read.
        const long long llEmptyStep = WQFPointedRecord<WQFOstrixGeometryStep>() + WQFTextHeap(0);
        long long llMemory = llEmptyStep * m_iNumHeaderSteps;
        // First read of a compressed file. Both checks come before the steps are made, so a count
        // the data cannot hold is refused without allocating for it. After FreeData the steps
        // still exist and this part is passed over.
        if (m_apSteps.GetSize() == 0)
        {
            bOK = CheckDataBlockHolds(static_cast<long long>(m_iNumHeaderSteps) * MIN_STEP_BYTES) && CheckRecordMemory(llMemory);
            if (bOK) AppendPlaceholderSteps(&m_apSteps, m_iNumHeaderSteps);
        }
        for (int i = 0; bOK && i < m_apSteps.GetSize(); ++i)
        {
            WQFOstrixGeometryStep* pStep = m_apSteps[i];
            RVK_ASSERT(pStep);
            int iNumElements = 0;
            int iNumIFS = 0;
            int iUnused = 0;
            // The reads must follow the record: number, 80-byte name, time, element count,
            // face-set count and two unused integers, 104 bytes together. The element count
            // precedes the face-set count, opposite to the order in which parts are numbered.
            bOK = m_pParser->ReadOneInt(&pStep->iStepNumber) && m_pParser->ReadC80AsString(&pStep->sStepName) &&
                  m_pParser->ReadOneFloat(&pStep->fStepTime) && m_pParser->ReadOneInt(&iNumElements) &&
                  m_pParser->ReadOneInt(&iNumIFS) && m_pParser->ReadOneInt(&iUnused) && m_pParser->ReadOneInt(&iUnused);
            // The record holds a state or geometry ID if the header flag says so. Reading one that
            // is not there would consume the first entries of the ID lists; the step number stands
            // in for it.
            if (bOK && m_bStateIDsInSteps) bOK = m_pParser->ReadOneInt(&pStep->iStateID);
            if (bOK && !m_bStateIDsInSteps) pStep->iStateID = pStep->iStepNumber;
            if (bOK && m_bGeometryIDsInSteps) bOK = m_pParser->ReadOneInt(&pStep->iGeometryID);
            if (bOK && !m_bGeometryIDsInSteps) pStep->iGeometryID = pStep->iStepNumber;
            if (!bOK) break;
            if (pStep->iStateID < 0) pStep->iStateID = pStep->iStepNumber;
            // The counts come from the file and size the allocations below, so they are tested
            // first: 3 element blocks and 2 face sets need 20 more bytes. The 4LL keeps the sum
            // from overflowing an int.
            if (iNumElements < 0 || iNumIFS < 0 ||
                !CheckDataBlockHolds(4LL * iNumElements + 4LL * iNumIFS))
            {
                bOK = WQF_BLOCK_REPORT(WQString(u"Illegal block ID count in geometry step ") +
                                       WQString::FromInt(pStep->iStepNumber));
                break;
            }
            // Emptied even when the new count is 0, since a step filled earlier would otherwise
            // keep its old IDs.
            pStep->aiElementBlockIDs.Free();
            pStep->aiIFSBlockIDs.Free();
            if (iNumElements > 0)
            {
                pStep->aiElementBlockIDs.Allocate(iNumElements, -1, true);
                bOK = m_pParser->ReadInts(pStep->aiElementBlockIDs.GetPtr(), iNumElements);
            }
            if (bOK && iNumIFS > 0)
            {
                pStep->aiIFSBlockIDs.Allocate(iNumIFS, -1, true);
                bOK = m_pParser->ReadInts(pStep->aiIFSBlockIDs.GetPtr(), iNumIFS);
            }
            // Swaps the empty name counted at the start for the real one, so the name is not
            // charged twice.
            llMemory += WQFTextHeap(pStep->sStepName.Length()) - WQFTextHeap(0) + WQFArrayHeap<int>(iNumElements) +
                        WQFArrayHeap<int>(iNumIFS);
            // The total is tested at intervals and again after the last step, so a block shorter
            // than one interval is tested too.
            if (bOK && ((i + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || i + 1 == m_apSteps.GetSize()))
                bOK = CheckRecordMemory(llMemory);
        }
        // Runs after a failure as well, so the parser is not left inside the data block.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
    }
    else
    {
        int iStep = 0;
        WQFOstrixGeometryStep* pCurrentStep = m_apSteps[0];
        RVK_ASSERT(pCurrentStep);
        // IDs that come before any %INDEXEDFACESET or %ELEMENTS line go to the face sets of the
        // first step.
        WQIntArray* paiList = &pCurrentStep->aiIFSBlockIDs;
        bool bListIsIFS = true;
        bool bIDLineSeen = false;
        WQString sLine;
        if (!m_pParser->ReadLine(&sLine)) return false;
        for (;;)
        {
            if (EndsBlock(sLine)) break;
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == WQString(u"%STEP"))
            {
                const int n = sLine.GetNextWord().AsInt(0);
                if (bIDLineSeen)
                {
                    if (++iStep >= m_apSteps.GetSize())
                        return WQF_BLOCK_REPORT(WQString(u"The geometry block differs from its first reading."));
                    pCurrentStep = m_apSteps[iStep];
                    // The kind of list carries over to the new step: after %ELEMENTS in step 1,
                    // IDs that directly follow %STEP 2 are element blocks of step 2.
                    paiList = bListIsIFS ? &pCurrentStep->aiIFSBlockIDs : &pCurrentStep->aiElementBlockIDs;
                }
                // Keeps IDs from landing in the wrong step, since AddStep places steps by number
                // and not by their place in the file. With step 5 written before step 3, the array
                // starts with 3, so the line %STEP 5 meets step 3 and the read fails.
                if (pCurrentStep->iStepNumber != n)
                    return WQF_BLOCK_REPORT(WQString(u"Step ") + WQString::FromInt(n) +
                                            WQString(u" of the geometry block does not match its first reading."));
            }
            else if (sWord == WQString(u"%STEPNAME"))
                pCurrentStep->sStepName = GetQuotedText(sLine);
            else if (sWord == WQString(u"%STEPTIME"))
                pCurrentStep->fStepTime = sLine.GetNextWord().AsFloat(0.0f);
            else if (sWord == WQString(u"%GEOMETRY_ID"))
                pCurrentStep->iGeometryID = sLine.GetNextWord().AsInt(0);
            else if (sWord == WQString(u"%INDEXEDFACESET"))
            {
                paiList = &pCurrentStep->aiIFSBlockIDs;
                bListIsIFS = true;
            }
            else if (sWord == WQString(u"%ELEMENTS"))
            {
                paiList = &pCurrentStep->aiElementBlockIDs;
                bListIsIFS = false;
            }
            else if (!LineStartsWith(sLine, u'%'))
            {
                bIDLineSeen = true;
                // The line just read already holds IDs, so it is put back for
                // ReadCommaSeparatedList to start from.
                m_pParser->UnreadLine();
                if (!ReadCommaSeparatedList(paiList)) return false;
            }
            if (!m_pParser->ReadLine(&sLine)) return false;
        }
    }
    // Compares the IDs of all steps, so it has to wait until the last one is filled.
    MakeGeometryIDsUnique();
    m_bRead = true;
    return true;
}

bool WQFOstrixGeometryBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    const int n = GetNumSteps();
    if (n < 1) return WQF_BLOCK_REPORT(WQString(u"No steps in block"));
    // Names are checked before the block header goes out, so a rejected name stops the block
    // before any of it is written.
    if (!CheckNameField(m_sName, u"%NAME") || !CheckNameField(m_sDescription, u"%DESCRIPTION", WQString(), false) ||
        !CheckStepNames())
        return false;
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));

    if (!m_pParser->IsAsciiFile())
    {
        // The size must be known, and fit an int, before writing starts. A step takes 112 bytes,
        // the minimum of 104 plus state and geometry ID, and 4 per block ID: with 2 element blocks
        // and 1 face set that is 124.
        long long llExpected = 0;
        for (int i = 0; i < n; ++i)
            llExpected += 112 + 4LL * (m_apSteps[i]->aiElementBlockIDs.GetNumItems() + m_apSteps[i]->aiIFSBlockIDs.GetNumItems());
        if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many steps for one block"));
        WQFOstrixGeometryBlockHeader header;
        header.szName.Set(m_sName);
        header.iNumSteps = n;
        m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
        for (int i = 0; i < n; ++i)
        {
            const WQFOstrixGeometryStep* pStep = m_apSteps[i];
            RVK_ASSERT(pStep);
            WQFOstrixGeometryStepHeader record;
            record.iStepNumber = pStep->iStepNumber;
            record.szStepName.Set(pStep->sStepName);
            record.fStepTime = pStep->fStepTime;
            record.iNumElementBlockIDs = pStep->aiElementBlockIDs.GetNumItems();
            record.iNumIFSBlockIDs = pStep->aiIFSBlockIDs.GetNumItems();
            record.iStateID = pStep->iStateID;
            record.iGeometryID = pStep->iGeometryID;
            // The record goes out as raw memory, so its size must stay at the 112 bytes counted
            // above and its field order must match the reads in ReadBlock. The element IDs follow
            // before the face-set IDs for the same reason.
            m_pParser->Write(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
            m_pParser->WriteInts(pStep->aiElementBlockIDs.GetPtr(), record.iNumElementBlockIDs);
            m_pParser->WriteInts(pStep->aiIFSBlockIDs.GetPtr(), record.iNumIFSBlockIDs);
        }
        return WriteRecordDataAndEnd(&header, sizeof(header));
    }

    bool bOK = true;
    if (!m_sName.IsBlank()) WriteLineChecked(WQString(u"%NAME \"") + m_sName + WQString(u"\""), &bOK);
    // Description text takes precedence over a block reference, so a block that holds both writes
    // the text.
    if (!m_sDescription.IsBlank())
        WriteLineChecked(WQString(u"%DESCRIPTION \"") + m_sDescription + WQString(u"\""), &bOK);
    else if (m_iDescriptionBlockID > 0)
        WriteLineChecked(WQString::Format("%%DESCRIPTION #%d", m_iDescriptionBlockID), &bOK);
    for (int i = 0; i < n && bOK; ++i)
    {
        const WQFOstrixGeometryStep* pStep = m_apSteps[i];
        RVK_ASSERT(pStep);
        // Format needs %% for a literal percent sign, while the strings joined with + are taken as
        // they are and carry a single one.
        WriteLineChecked(WQString::Format("%%STEP %d", pStep->iStepNumber), &bOK);
        if (!pStep->sStepName.IsBlank())
            WriteLineChecked(WQString(u"%STEPNAME \"") + pStep->sStepName + WQString(u"\""), &bOK);
        // An undefined time, like a negative geometry ID below, is left out, so reading the file
        // back finds no value instead of a made-up one.
        if (!WQIsUndefined(pStep->fStepTime))
            WriteLineChecked(WQString(u"%STEPTIME ") + WQFFloatString(pStep->fStepTime), &bOK);
        if (pStep->iGeometryID >= 0) WriteLineChecked(WQString::Format("%%GEOMETRY_ID %d", pStep->iGeometryID), &bOK);
        // The directive is repeated in a step that has such blocks, so reading back does not
        // depend on the list kind carried over from the step before.
        if (pStep->aiIFSBlockIDs.GetNumItems() > 0)
        {
            WriteLineChecked(WQString(u"%INDEXEDFACESET"), &bOK);
            if (bOK) bOK = WriteCommaSeparatedList(pStep->aiIFSBlockIDs);
        }
        if (pStep->aiElementBlockIDs.GetNumItems() > 0)
        {
            WriteLineChecked(WQString(u"%ELEMENTS"), &bOK);
            if (bOK) bOK = WriteCommaSeparatedList(pStep->aiElementBlockIDs);
        }
    }
    if (!bOK) return false;
    return WriteBlockEnd();
}

// Looks up referenced blocks in the parser, so those blocks must be known to it by now. The
// description reference is available after parsing, the ID lists after ReadBlock; until then the
// lists are not checked and the result can still be true.
bool WQFOstrixGeometryBlock::VerifyBlock()
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Geometry block not parsed."));
    if (m_iDescriptionBlockID > 0 && !m_pParser->GetBlock(WQF_BLOCK_DESCRIPTION, m_iDescriptionBlockID))
        return WQF_BLOCK_REPORT(WQString(u"Description block (*DESCRIPTION) with ID = ") +
                                WQString::FromInt(m_iDescriptionBlockID) + WQString(u" not found in file."));
    if (!m_bRead) return true;
    for (int i = 0; i < m_apSteps.GetSize(); ++i)
    {
        const WQFOstrixGeometryStep* pStep = m_apSteps[i];
        const WQString sStep = WQString(u" Referenced in step ") + WQString::FromInt(pStep->iStepNumber);
        for (int k = 0; k < pStep->aiIFSBlockIDs.GetNumItems(); ++k)
            if (!m_pParser->GetBlock(WQF_BLOCK_INDEXEDFACESET, pStep->aiIFSBlockIDs[k]))
                return WQF_BLOCK_REPORT(WQString(u"Indexed face set (*INDEXEDFACESET) with ID = ") +
                                        WQString::FromInt(pStep->aiIFSBlockIDs[k]) + WQString(u" not found in file.") + sStep);
        for (int k = 0; k < pStep->aiElementBlockIDs.GetNumItems(); ++k)
            if (!m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, pStep->aiElementBlockIDs[k]))
                return WQF_BLOCK_REPORT(WQString(u"Element block (*ELEMENTS) with ID = ") +
                                        WQString::FromInt(pStep->aiElementBlockIDs[k]) + WQString(u" not found in file.") + sStep);
    }
    return true;
}

// Counts references, not distinct blocks: an element block used by 3 steps counts 3 times. After
// parsing but before ReadBlock the lists are empty and add nothing.
int WQFOstrixGeometryBlock::GetNumItems()
{
    if (!m_bParsed) return 0;
    int n = 0;
    for (int i = 0; i < m_apSteps.GetSize(); ++i)
        n += m_apSteps[i]->aiElementBlockIDs.GetNumItems() + m_apSteps[i]->aiIFSBlockIDs.GetNumItems();
    return n;
}

// Drops the ID lists but keeps the steps with their numbers, names, times and IDs, so step lookups
// still work. Clearing m_bRead makes the next ReadBlock fill the lists again.
void WQFOstrixGeometryBlock::FreeData()
{
    for (int i = 0; i < m_apSteps.GetSize(); ++i)
    {
        m_apSteps[i]->aiElementBlockIDs.Free();
        m_apSteps[i]->aiIFSBlockIDs.Free();
    }
    m_bRead = false;
}

WQString WQFOstrixGeometryBlock::GetName() const
{
    return m_sName.IsBlank() ? m_sDescription : m_sName;
}

int WQFOstrixGeometryBlock::GetNumElementBlocks(int iStepIndex) const
{
    // A parsed block has empty lists until ReadBlock, and a 0 from here would mislead. A block
    // built with AddStep was not parsed and passes.
    RVK_ASSERT(!m_bParsed || m_bRead);
    if (iStepIndex < 0 || iStepIndex >= GetNumSteps()) return 0;
    return m_apSteps[iStepIndex]->aiElementBlockIDs.GetNumItems();
}

int WQFOstrixGeometryBlock::GetNumIFSBlocks(int iStepIndex) const
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    if (iStepIndex < 0 || iStepIndex >= GetNumSteps()) return 0;
    return m_apSteps[iStepIndex]->aiIFSBlockIDs.GetNumItems();
}

// Appends to what the caller's array already holds and returns the number added, not the total:
// with 2 items present and 3 steps, the array ends up with 5 and the result is 3.
int WQFOstrixGeometryBlock::GetGeometryIDs(WQIntArray* piGeometryIDs) const
{
    RVK_ASSERT(piGeometryIDs);
    const int iNeeded = piGeometryIDs->GetNumItems() + GetNumSteps();
    if (GetNumSteps() > 0 && piGeometryIDs->GetNumAllocated() < iNeeded) piGeometryIDs->Resize(iNeeded, -1, false);
    for (int i = 0; i < GetNumSteps(); ++i) piGeometryIDs->Append(m_apSteps[i]->GetGeometryID());
    return GetNumSteps();
}

// The first step that lists the block decides; its use in later steps does not change the answer.
int WQFOstrixGeometryBlock::FindGeometryIDOfElementBlock(int iElementBlockID) const
{
    for (int i = 0; i < GetNumSteps(); ++i)
        if (m_apSteps[i]->aiElementBlockIDs.Find(iElementBlockID, 0, true) >= 0) return m_apSteps[i]->GetGeometryID();
    return -1;
}

// Maps a part index to a block ID. With 2 face sets and 3 element blocks, parts 0 and 1 are face
// sets and 2 to 4 are element blocks, so part 3 gives element entry 1. Asking for the wrong kind
// returns -1, which lets callers try one kind and then the other. A null step gives -1 too, so
// callers can pass on the result of GetStepForPartQuery without a test.
int WQFOstrixGeometryBlock::GetPartBlockID(const WQFOstrixGeometryStep* pStep, int iPart, bool bIFS) const
{
    if (!pStep || iPart < 0) return -1;
    const int iNumIFS = pStep->aiIFSBlockIDs.GetNumItems();
    if (iPart < iNumIFS) return bIFS ? pStep->aiIFSBlockIDs[iPart] : -1;
    const int iElement = iPart - iNumIFS;
    if (iElement < pStep->aiElementBlockIDs.GetNumItems()) return bIFS ? -1 : pStep->aiElementBlockIDs[iElement];
    return -1;
}

// Takes a state index, which FindStepIndexForState turns into a step index. The result -1 covers a
// state without a step, a part that is a face set and a part that does not exist.
int WQFOstrixGeometryBlock::GetElementBlockID(int iStateIndex, int iPart) const
{
    const int iStep = FindStepIndexForState(iStateIndex);
    return iStep < 0 ? -1 : GetPartBlockID(m_apSteps[iStep], iPart, false);
}

int WQFOstrixGeometryBlock::GetIFSBlockID(int iStateIndex, int iPart) const
{
    const int iStep = FindStepIndexForState(iStateIndex);
    return iStep < 0 ? -1 : GetPartBlockID(m_apSteps[iStep], iPart, true);
}

// Tries the element blocks, then the face sets. The result 0 covers an unknown part and a block
// absent from the parser alike. The casts rely on GetBlock handing out a block of the type asked
// for.
int WQFOstrixGeometryBlock::GetPartNodeBlockID(int iStateIndex, int iPart) const
{
    const int iElementID = GetElementBlockID(iStateIndex, iPart);
    if (iElementID >= 1)
    {
        const WQFBlock* pBlock = m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, iElementID);
        return pBlock ? static_cast<const WQFElementBlock*>(pBlock)->GetNodeBlockID() : 0;
    }
    const int iIFSID = GetIFSBlockID(iStateIndex, iPart);
    if (iIFSID >= 1)
    {
        const WQFBlock* pBlock = m_pParser->GetBlock(WQF_BLOCK_INDEXEDFACESET, iIFSID);
        return pBlock ? static_cast<const WQFIndexedFaceSetBlock*>(pBlock)->GetNodeBlockID() : 0;
    }
    return 0;
}

// Frees the data of the referenced block, not the reference in the step. Other steps that name the
// same block ID are affected too.
void WQFOstrixGeometryBlock::FreePartData(int iStateIndex, int iPart)
{
    const int iElementID = GetElementBlockID(iStateIndex, iPart);
    WQFBlock* pBlock = nullptr;
    if (iElementID >= 1)
        pBlock = m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, iElementID);
    else
    {
        const int iIFSID = GetIFSBlockID(iStateIndex, iPart);
        if (iIFSID >= 1) pBlock = m_pParser->GetBlock(WQF_BLOCK_INDEXEDFACESET, iIFSID);
    }
    if (pBlock) pBlock->FreeData();
}

// A negative index picks the step with the most parts. If no step has any, FindLargestStep leaves
// iLargest at -1 and the result is null.
const WQFOstrixGeometryStep* WQFOstrixGeometryBlock::GetStepForPartQuery(int iStepIndex) const
{
    if (iStepIndex < 0)
    {
        int iLargest = -1;
        FindLargestStep(&iLargest);
        iStepIndex = iLargest;
    }
    if (iStepIndex < 0 || iStepIndex >= GetNumSteps()) return nullptr;
    return m_apSteps[iStepIndex];
}

// A part found among the face sets is settled there: if its block is absent the name is empty, and
// the element blocks are not tried.
WQString WQFOstrixGeometryBlock::GetPartName(int iPart, int iStepIndex) const
{
    const WQFOstrixGeometryStep* pStep = GetStepForPartQuery(iStepIndex);
    const int iIFSID = GetPartBlockID(pStep, iPart, true);
    if (iIFSID >= 0)
    {
        const WQFBlock* pBlock = m_pParser->GetBlock(WQF_BLOCK_INDEXEDFACESET, iIFSID);
        return pBlock ? static_cast<const WQFIndexedFaceSetBlock*>(pBlock)->GetName() : WQString(u"");
    }
    const int iElementID = GetPartBlockID(pStep, iPart, false);
    const WQFBlock* pBlock = iElementID >= 0 ? m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, iElementID) : nullptr;
    return pBlock ? static_cast<const WQFElementBlock*>(pBlock)->GetName() : WQString(u"");
}

// Resolves the part like GetPartName, but returns the ID stored in its block, which is not the
// index iPart.
int WQFOstrixGeometryBlock::GetPartID(int iPart, int iStepIndex) const
{
    const WQFOstrixGeometryStep* pStep = GetStepForPartQuery(iStepIndex);
    const int iIFSID = GetPartBlockID(pStep, iPart, true);
    if (iIFSID >= 0)
    {
        const WQFBlock* pBlock = m_pParser->GetBlock(WQF_BLOCK_INDEXEDFACESET, iIFSID);
        return pBlock ? static_cast<const WQFIndexedFaceSetBlock*>(pBlock)->GetPartID() : -1;
    }
    const int iElementID = GetPartBlockID(pStep, iPart, false);
    const WQFBlock* pBlock = iElementID >= 0 ? m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, iElementID) : nullptr;
    return pBlock ? static_cast<const WQFElementBlock*>(pBlock)->GetPartID() : -1;
}

// pColor needs room for 3 floats. It is written on success alone, so a caller can put a default
// colour there beforehand.
bool WQFOstrixGeometryBlock::GetPartColor(float* pColor, int iPart, int iStepIndex) const
{
    RVK_ASSERT(pColor);
    const WQFOstrixGeometryStep* pStep = GetStepForPartQuery(iStepIndex);
    const WQFloatColor* pPartColor = nullptr;
    const int iIFSID = GetPartBlockID(pStep, iPart, true);
    if (iIFSID >= 0)
    {
        const WQFBlock* pBlock = m_pParser->GetBlock(WQF_BLOCK_INDEXEDFACESET, iIFSID);
        if (pBlock) pPartColor = static_cast<const WQFIndexedFaceSetBlock*>(pBlock)->GetColor();
    }
    else
    {
        const int iElementID = GetPartBlockID(pStep, iPart, false);
        const WQFBlock* pBlock = iElementID >= 0 ? m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, iElementID) : nullptr;
        if (pBlock) pPartColor = static_cast<const WQFElementBlock*>(pBlock)->GetColor();
    }
    if (!pPartColor) return false;
    pColor[0] = pPartColor->r;
    pColor[1] = pPartColor->g;
    pColor[2] = pPartColor->b;
    return true;
}

// Returns the number of parts; the step index goes out through the optional pointer. The strict
// comparison keeps the first of equals: counts 2, 5, 5 give 5 and index 1. With no parts at all
// the result is 0 and *piStepIndex stays untouched, which GetStepForPartQuery relies on.
int WQFOstrixGeometryBlock::FindLargestStep(int* piStepIndex) const
{
    int iLargest = 0;
    for (int i = 0; i < GetNumSteps(); ++i)
    {
        const int n = m_apSteps[i]->aiIFSBlockIDs.GetNumItems() + m_apSteps[i]->aiElementBlockIDs.GetNumItems();
        if (n > iLargest)
        {
            iLargest = n;
            if (piStepIndex) *piStepIndex = i;
        }
    }
    return iLargest;
}
