// The *OSTRIXSTATEINFO block of the legacy result file.
#include "WQOWQFOstrixStateInfoBlock.h"

#include <cstring>
#include <new>

#include "WQOWQFRecordMemory.h"
#include "rvkAssert.h"

namespace {

// A state record must hold the fields up to the reference value; shorter fields than the full
// record keep their defaults.
constexpr int MIN_STATE_RECORD_SIZE = 100;
// Two leading integers, state ID, step, an 80-byte name and the reference value make 100 bytes;
// reference type, group and parent add 4 each.
constexpr int FULL_STATE_RECORD_SIZE = 112;

struct ReferenceTypeRow
{
    const char16_t* szDirective;
    int iType;
};

// Serves both directions: the reader turns a directive into its number and the writer does the
// reverse. A new type needs a row here and an entry in the reader's list of known directives.
const ReferenceTypeRow s_aReferenceTypes[] = {
    {u"%REF_TIME", 0}, {u"%REF_FREQUENCY", 1}, {u"%REF_LOADCASE", 2}, {u"%REF_OTHER", 3}};

}  // namespace

// Keeps a list of result states, with ID, step, name, reference value and parent, and moves it
// between memory and file. ParseBlock finds out how many states there are; ReadBlock makes that
// many objects, fills them by position and then supplies missing IDs and names. FreeData discards
// the objects but keeps the count, so the block can be read again. States added through
// AddStateInfo belong to the block and are written by WriteBlockContent.
WQFOstrixStateInfoBlock::WQFOstrixStateInfoBlock(WQFParser* pParser, int iID) : WQFBlock(pParser, iID), m_iNumStates(0)
{
    m_blockType = WQF_BLOCK_OSTRIXSTATEINFO;
}

WQFOstrixStateInfoBlock::~WQFOstrixStateInfoBlock()
{
    DeleteStateInfos();
}

// Pointers to states handed out earlier are invalid after this. The array is emptied as well, or a
// second call would delete the same objects again.
void WQFOstrixStateInfoBlock::DeleteStateInfos()
{
    for (int i = 0; i < m_apStateInfo.GetSize(); ++i) delete m_apStateInfo[i];
    m_apStateInfo.SetSize(0);
}

// Prefers the objects in memory and otherwise gives the count from parsing, so the number is
// available before ReadBlock and after FreeData too.
int WQFOstrixStateInfoBlock::GetNumItems()
{
    return m_apStateInfo.GetSize() > 0 ? m_apStateInfo.GetSize() : m_iNumStates;
}

void WQFOstrixStateInfoBlock::FreeData()
{
    DeleteStateInfos();
    m_bRead = false;
}

const WQFOstrixStateInfo* WQFOstrixStateInfoBlock::GetStateInfo(int iIndex) const
{
    RVK_ASSERT_MSG(iIndex >= 0 && iIndex < GetNumStateInfos(), "iIndex >= 0 && iIndex < GetNumStateInfos()");
    return m_apStateInfo[iIndex];
}

WQFOstrixStateInfo* WQFOstrixStateInfoBlock::GetStateInfo(int iIndex)
{
    RVK_ASSERT_MSG(iIndex >= 0 && iIndex < GetNumStateInfos(), "iIndex >= 0 && iIndex < GetNumStateInfos()");
    return m_apStateInfo[iIndex];
}

// With duplicate IDs the first state in storage order wins.
int WQFOstrixStateInfoBlock::FindStateInfoIndex(int iStateID) const
{
    for (int i = 0; i < m_apStateInfo.GetSize(); ++i)
        if (m_apStateInfo[i]->iStateID == iStateID) return i;
    return -1;
}

const WQFOstrixStateInfo* WQFOstrixStateInfoBlock::GetStateInfoByID(int iStateID) const
{
    const int iIndex = FindStateInfoIndex(iStateID);
    return iIndex < 0 ? nullptr : m_apStateInfo[iIndex];
}

WQFOstrixStateInfo* WQFOstrixStateInfoBlock::GetStateInfoByID(int iStateID)
{
    const int iIndex = FindStateInfoIndex(iStateID);
    return iIndex < 0 ? nullptr : m_apStateInfo[iIndex];
}

const WQFOstrixStateInfo* WQFOstrixStateInfoBlock::GetStateInfoByStep(int iStep) const
{
    for (int i = 0; i < m_apStateInfo.GetSize(); ++i)
        if (m_apStateInfo[i]->iStep == iStep) return m_apStateInfo[i];
    return nullptr;
}

WQFOstrixStateInfo* WQFOstrixStateInfoBlock::GetStateInfoByStep(int iStep)
{
    return const_cast<WQFOstrixStateInfo*>(static_cast<const WQFOstrixStateInfoBlock*>(this)->GetStateInfoByStep(iStep));
}

// Appends without looking for an equal ID or step. On false the caller still owns the state, which
// is why the readers delete it then.
bool WQFOstrixStateInfoBlock::AddStateInfo(WQFOstrixStateInfo* pStateInfo)
{
    RVK_ASSERT(pStateInfo);
    return m_apStateInfo.Add(pStateInfo) >= 0;
}

// The last state in storage order, which need not have the highest step.
int WQFOstrixStateInfoBlock::GetLastStep() const
{
    const int n = m_apStateInfo.GetSize();
    return n < 1 ? -1 : m_apStateInfo[n - 1]->iStep;
}

// Tries n + 1 first, which suits IDs counted from 1: with 1, 2, 3 it gives 4. With 2, 3, 4 the 4
// is taken, and the search from 0 returns 0.
int WQFOstrixStateInfoBlock::GetFreeStateID() const
{
    const int n = m_apStateInfo.GetSize();
    if (FindStateInfoIndex(n + 1) < 0) return n + 1;
    // One state already occupies n + 1, so at most n - 1 of the n IDs tried here can be taken and
    // a free one turns up.
    for (int iID = 0; iID < n; ++iID)
        if (FindStateInfoIndex(iID) < 0) return iID;
    return n + 1;
}

//--------------------------------------------------------------------------------------------------
// Reading

bool WQFOstrixStateInfoBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    // The ASCII branch counts upwards, so a second parse would otherwise add to the old count.
    m_iNumStates = 0;
    if (!m_pParser->IsAsciiFile())
    {
        int iCount = 0;
        if (!ParseCountHeader(&iCount, "number of states")) return false;
        m_iNumStates = iCount;
        m_bParsed = true;
        return true;
    }
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        // A state begins with its %STATE_ID line, so counting these lines is enough; the values
        // wait for ReadAsciiRecords.
        if (sLine.GetFirstWord() == WQString(u"%STATE_ID")) ++m_iNumStates;
    }
    m_bParsed = true;
    return true;
}

bool WQFOstrixStateInfoBlock::ReadBinaryRecords()
{
    // A state as made, with its empty name; names are added as they are read.
    const long long llEmptyState = WQFPointedRecord<WQFOstrixStateInfo>() + WQFTextHeap(0);
    long long llMemory = llEmptyState * m_iNumStates;
    // 50 states need at least 5000 bytes. A count the data cannot hold is refused here, before
    // objects are made for it.
    if (!CheckDataBlockHolds(static_cast<long long>(m_iNumStates) * MIN_STATE_RECORD_SIZE) || !CheckRecordMemory(llMemory))
        return false;
    // Room for every state at once: the array's own step stops growing at 1024.
    m_apStateInfo.Reserve(m_apStateInfo.GetSize() + m_iNumStates);
    for (int i = 0; i < m_iNumStates; ++i)
    {
        WQFOstrixStateInfo* pInfo = new (std::nothrow) WQFOstrixStateInfo;
        if (!pInfo || !AddStateInfo(pInfo))
        {
            // After a failed allocation the pointer is null and delete does nothing; after a
            // failed add the state is not in the array and would be lost.
            delete pInfo;
            return WQF_BLOCK_REPORT(WQString(u"Error allocating memory"));
        }
    }
    for (int i = 0; i < m_iNumStates; ++i)
    {
        WQFOstrixStateInfoHeader record;
        if (!m_pParser->ReadOneInt(&record.iHeaderSize) || !m_pParser->ReadOneInt(&record.iReserved)) return false;
        if (!ValidateHeaderSize(record.iHeaderSize, MIN_STATE_RECORD_SIZE)) return false;
        // Fields that lie beyond a short record are not read: they belong to the next record.
        const int iSize = record.iHeaderSize;
        if (!m_pParser->ReadOneInt(&record.iStateID) || !m_pParser->ReadOneInt(&record.iStep) ||
            !m_pParser->ReadC80(record.szStateName.sz) || !m_pParser->ReadOneFloat(&record.fReferenceValue))
            return false;
        // The record's own size tells how far it reaches: 104 bytes include the reference type,
        // 108 also the group and 112 also the parent.
        if (iSize >= 104 && !m_pParser->ReadOneInt(&record.iReferenceType)) return false;
        if (iSize >= 108 && !m_pParser->ReadOneInt(&record.iGroup)) return false;
        if (iSize >= FULL_STATE_RECORD_SIZE && !m_pParser->ReadOneInt(&record.iParentStateID)) return false;
        // A record of 120 bytes has 8 more than are read here; skipping them puts the next read at
        // the start of the following record.
        if (iSize > FULL_STATE_RECORD_SIZE && !m_pParser->SkipBytes(iSize - FULL_STATE_RECORD_SIZE)) return false;

        // A name that fills all 80 bytes has no terminator, so one is added in a buffer one byte
        // larger before decoding.
        char szName[81];
        std::memcpy(szName, record.szStateName.sz, 80);
        szName[80] = '\0';
        WQFOstrixStateInfo* pInfo = m_apStateInfo[i];
        pInfo->iStateID = record.iStateID;
        pInfo->iStep = record.iStep;
        pInfo->sName = m_pParser->DecodeText(szName);
        if (pInfo->sName.IsNull()) pInfo->sName = WQString(u"");
        llMemory += WQFTextHeap(pInfo->sName.Length()) - WQFTextHeap(0);
        if (((i + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || i + 1 == m_iNumStates) && !CheckRecordMemory(llMemory)) return false;
        pInfo->fReferenceValue = record.fReferenceValue;
        pInfo->iReferenceType = record.iReferenceType;
        pInfo->bGroup = record.iGroup != 0;
        pInfo->iParent = record.iParentStateID;
    }
    return true;
}

bool WQFOstrixStateInfoBlock::ReadAsciiRecords()
{
    // The first pass counted the states' lines.
    m_apStateInfo.Reserve(m_apStateInfo.GetSize() + m_iNumStates);
    for (int i = 0; i < m_iNumStates; ++i)
    {
        WQFOstrixStateInfo* pInfo = new (std::nothrow) WQFOstrixStateInfo;
        if (!pInfo || !AddStateInfo(pInfo))
        {
            delete pInfo;
            return WQF_BLOCK_REPORT(WQString(u"Error allocating memory"));
        }
    }
    // No state is open yet; the first %STATE_ID line moves this to 0.
    int iCurrent = -1;
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        const WQString sWord = sLine.GetFirstWord();
        if (sWord == WQString(u"%STATE_ID"))
        {
            if (++iCurrent >= m_apStateInfo.GetSize())
                return WQF_BLOCK_REPORT(WQString(u"The block differs from its first reading."));
            m_apStateInfo[iCurrent]->iStateID = sLine.GetNextWord().AsInt(0);
            continue;
        }
        // Other directives are passed over, even ahead of the first state, while a known one there
        // is an error. A new directive needs an entry in this list and a branch below; with the
        // entry alone it would reach the table search and be dropped without notice.
        const bool bKnown = sWord == WQString(u"%STEP") || sWord == WQString(u"%STATE_NAME") ||
                            sWord == WQString(u"%REF_VALUE") || sWord == WQString(u"%REF_TIME") ||
                            sWord == WQString(u"%REF_FREQUENCY") || sWord == WQString(u"%REF_LOADCASE") ||
                            sWord == WQString(u"%REF_OTHER") || sWord == WQString(u"%GROUP") ||
                            sWord == WQString(u"%PARENT");
        if (!bKnown) continue;
        if (iCurrent < 0) return WQF_BLOCK_REPORT(WQString(u"STATE_ID not defined before ") + sWord);
        WQFOstrixStateInfo* pInfo = m_apStateInfo[iCurrent];
        if (sWord == WQString(u"%STEP"))
            pInfo->iStep = sLine.GetNextWord().AsInt(0);
        else if (sWord == WQString(u"%STATE_NAME"))
            pInfo->sName = GetQuotedText(sLine);
        else if (sWord == WQString(u"%REF_VALUE"))
            pInfo->fReferenceValue = sLine.GetNextWord().AsFloat(0.0f);
        else if (sWord == WQString(u"%GROUP"))
            pInfo->bGroup = true;
        else if (sWord == WQString(u"%PARENT"))
            pInfo->iParent = sLine.GetNextWord().AsInt(0);
        else
            for (const ReferenceTypeRow& row : s_aReferenceTypes)
                if (sWord == WQString(row.szDirective)) pInfo->iReferenceType = row.iType;
    }
    return true;
}

bool WQFOstrixStateInfoBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    if (m_iNumStates == 0) return true;
    // Both readers append new objects and then fill from index 0, so states left over from a
    // failed read would be filled in place of the new ones.
    DeleteStateInfos();

    if (!m_pParser->IsAsciiFile())
    {
        if (!SkipHeader()) return false;
        if (!StartDataBlock()) return false;
        const bool bOK = ReadBinaryRecords();
        // Done before the result is tested, so a failed read does not leave the parser inside the
        // data block.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
    }
    else if (!ReadAsciiRecords())
        return false;

    for (int i = 0; i < m_apStateInfo.GetSize(); ++i)
    {
        WQFOstrixStateInfo* pInfo = m_apStateInfo[i];
        // The ID comes first because the default name uses it: ID -1, step 7 and a blank name
        // become ID 7 and "State 7".
        if (pInfo->iStateID < 0) pInfo->iStateID = pInfo->iStep;
        if (pInfo->sName.IsBlank()) pInfo->sName = WQString::Format("State %d", pInfo->iStateID);
    }
    m_bRead = true;
    return true;
}

//--------------------------------------------------------------------------------------------------
// Writing

bool WQFOstrixStateInfoBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    const int n = m_apStateInfo.GetSize();
    if (n < 1) return WQF_BLOCK_REPORT(WQString(u"No state info in block"));
    // Done ahead of the header, so a rejected name stops the block before any of it is written.
    for (int i = 0; i < n; ++i)
    {
        const WQFOstrixStateInfo* pInfo = m_apStateInfo[i];
        if (pInfo && !CheckNameField(pInfo->sName, u"%STATE_NAME",
                                     WQString(u" of state ") + WQString::FromInt(pInfo->iStateID)))
            return false;
    }
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));

    if (!m_pParser->IsAsciiFile())
    {
        // Keeps the product below within an int: 0x7FFFFFFF / 112 allows 19173961 states.
        if (n > 0x7FFFFFFF / FULL_STATE_RECORD_SIZE) return WQF_BLOCK_REPORT(WQString(u"Too many states for one block"));
        m_pParser->StartWriteDataBlock(n * FULL_STATE_RECORD_SIZE);
        for (int i = 0; i < n; ++i)
        {
            const WQFOstrixStateInfo* pInfo = m_apStateInfo[i];
            RVK_ASSERT(pInfo);
            WQFOstrixStateInfoHeader record;
            record.iStateID = pInfo->iStateID;
            record.iStep = pInfo->iStep;
            record.szStateName.Set(pInfo->sName);
            record.fReferenceValue = pInfo->fReferenceValue;
            record.iReferenceType = pInfo->iReferenceType;
            record.iGroup = pInfo->bGroup ? 1 : 0;
            record.iParentStateID = pInfo->iParent;
            // Written as raw memory, so the record must stay at 112 bytes with its fields in the
            // order ReadBinaryRecords reads them.
            m_pParser->Write(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
        }
        WQFOstrixStateInfoBlockHeader header;
        header.iNumStates = n;
        return WriteRecordDataAndEnd(&header, sizeof(header));
    }

    for (int i = 0; i < n; ++i)
    {
        const WQFOstrixStateInfo* pInfo = m_apStateInfo[i];
        RVK_ASSERT(pInfo);
        // Has to lead the lines of a state, as ReadAsciiRecords opens a new state here and rejects
        // the other known directives before the first one.
        m_pParser->WriteLineFormatted("%%STATE_ID %d", pInfo->iStateID);
        if (pInfo->iStep > 0) m_pParser->WriteLineFormatted("%%STEP %d", pInfo->iStep);
        // A blank name gets no line; ReadBlock then makes one up from the state ID.
        if (!pInfo->sName.IsBlank()) m_pParser->WriteLine(WQString(u"%STATE_NAME \"") + pInfo->sName + WQString(u"\""));
        if (!WQIsUndefined(pInfo->fReferenceValue))
            m_pParser->WriteLine(WQString(u"%REF_VALUE ") + WQFFloatString(pInfo->fReferenceValue));
        // A type without a row in the table gets no line.
        for (const ReferenceTypeRow& row : s_aReferenceTypes)
            if (row.iType == pInfo->iReferenceType) m_pParser->WriteLine(WQString(row.szDirective));
        if (pInfo->bGroup) m_pParser->WriteLine(WQString(u"%GROUP"));
        // A negative parent stands for none, while 0 is written like any other ID.
        if (pInfo->iParent >= 0) m_pParser->WriteLineFormatted("%%PARENT %d", pInfo->iParent);
    }
    return WriteBlockEnd();
}
