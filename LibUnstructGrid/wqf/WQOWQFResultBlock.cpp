// *RESULTS block of the legacy result file.
#include "WQOWQFResultBlock.h"

#include <algorithm>

#include "WQOLinAlgebra.h"
#include "rvkAssert.h"

namespace {

// Gives the ASCII directive for a mapping number, or null for a number without one. The number 2,
// for example, matches no case and yields null, which WriteBlockContent uses to refuse an ASCII
// write. Each word here must stay equal to the one ParseBlock compares against, or a written block
// could not be parsed again.
const char16_t* MappingDirective(int iMapping)
{
    switch (iMapping)
    {
    case WQF_RESULTS_PER_NODE: return u"%PER_NODE";
    case WQF_RESULTS_PER_ELEMENT: return u"%PER_ELEMENT";
    case WQF_RESULTS_PER_ELEMENT_NODE: return u"%PER_ELEMENT_NODE";
    case WQF_RESULTS_PER_ELEMENT_FACE: return u"%PER_ELEMENT_FACE";
    default: return nullptr;
    }
}

}  // namespace

// Starts as an empty scalar block without IDs. The map-to ID of -1 means "not set":
// WriteBlockContent refuses the block until SetMapToBlockID or a parse has supplied an ID of 0 or
// more.
WQFResultBlock::WQFResultBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID),
      m_bWithID(false),
      m_iNumResults(0),
      m_iDimension(1),
      m_iMapToBlockID(-1),
      m_iMapping(0),
      m_paiSortedIDs(nullptr)
{
    // The base constructor is called without a type, so the type is set here.
    m_blockType = WQF_BLOCK_RESULTS;
}

WQFResultBlock::~WQFResultBlock()
{
    // The finder was built over m_aiIDs. It goes first, because members are destroyed only after
    // this body has run.
    delete m_paiSortedIDs;
}

WQString WQFResultBlock::GetDescription()
{
    // The result count comes from the loaded arrays, so it shows 0 for a block that is parsed but
    // not yet read.
    return WQFBlock::GetDescription() + WQString::Format("\nNum dim: %d", m_iDimension) +
           WQString::Format("\nNum results: %d", GetNumResults()) + WQString::Format("\nMap to block: #%d", m_iMapToBlockID) +
           WQString::Format("\nMapping type: %d", m_iMapping);
}

// Collects the layout and the number of results but keeps no values; ReadBlock loads those later
// from the position stored here. Binary files give everything in a fixed header, while ASCII files
// are scanned line by line up to the end of the block.
bool WQFResultBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile())
    {
        WQFResultBlockHeader header;
        if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iDataSize)) return false;
        // 28 is the seven 4-byte integers of the header, counting the two sizes just read. A
        // longer header is accepted and its extra bytes are skipped below: a size of 32 skips 4.
        if (!ValidateHeaderSize(header.iHeaderSize, 28)) return false;
        if (!m_pParser->ReadOneInt(&header.iDimension) || !m_pParser->ReadOneInt(&header.iMapToBlockID) ||
            !m_pParser->ReadOneInt(&header.iMappingType) || !m_pParser->ReadOneInt(&header.iWithIDs) ||
            !m_pParser->ReadOneInt(&header.iNumResults))
            return false;
        if (!m_pParser->SkipBytes(header.iHeaderSize - 28)) return false;
        // The count comes from the file and later sizes the read, so it is checked before it is
        // stored.
        if (!CheckCount(header.iNumResults, "number of results")) return false;
        // Only the value 1 turns IDs on; any other number is taken as no IDs.
        m_bWithID = header.iWithIDs == 1;
        m_iDimension = header.iDimension;
        m_iMapToBlockID = header.iMapToBlockID;
        m_iMapping = header.iMappingType;
        m_iNumResults = header.iNumResults;
        if (!SkipDataSection(header.iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    // Turns off only the word count check on value lines. Directives are checked in either case.
    const bool bVerify = !m_pParser->GetSkipBlockVerification();
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    // ASCII files carry no count, so it is built up from the value lines and must restart at zero
    // on each parse.
    m_iNumResults = 0;
    for (;;)
    {
        // The only successful way out of the loop. If the next line cannot be read before the
        // block's end is seen, the parse fails.
        if (EndsBlock(sLine)) break;
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            // -1 marks a directive that is not a mapping. Zero cannot serve for this, because it
            // is the number of the per-node mapping.
            int iMapping = -1;
            if (sWord == WQString(u"%DIMENSION"))
            {
                m_iDimension = sLine.GetNextWord().AsInt(0);
                if (m_iDimension != 1 && m_iDimension != 3)
                    return WQF_BLOCK_REPORT(WQString(u"Wrong number of dimensions. Only 1 and 3 accepted"));
            }
            else if (sWord == WQString(u"%NO_ID"))
                m_bWithID = false;
            else if (sWord == WQString(u"%WITH_ID"))
                m_bWithID = true;
            else if (sWord == WQString(u"%PER_NODE"))
                iMapping = WQF_RESULTS_PER_NODE;
            else if (sWord == WQString(u"%PER_ELEMENT"))
                iMapping = WQF_RESULTS_PER_ELEMENT;
            else if (sWord == WQString(u"%PER_ELEMENT_NODE"))
                iMapping = WQF_RESULTS_PER_ELEMENT_NODE;
            else if (sWord == WQString(u"%PER_ELEMENT_FACE"))
                iMapping = WQF_RESULTS_PER_ELEMENT_FACE;
            else if (sWord == WQString(u"%PER_POLYGON_NODE"))
            {
                if (sLine.FindChar(u'#') < 0)
                    return WQF_BLOCK_REPORT(WQString(u"No node block ID specified in %PER_POLYGON_NODE. Missing #ID."));
                return WQF_BLOCK_REPORT(WQString(u"Resultsmapping %PER_POLYGON_NODE is not implemented."));
            }
            else if (sWord == WQString(u"%PER_FACE"))
                return WQF_BLOCK_REPORT(WQString(u"%PER_FACE results not supported."));
            else if (sWord == WQString(u"%PER_ELEMENT_FACE_NODE"))
                return WQF_BLOCK_REPORT(WQString(u"%PER_ELEMENT_FACE_NODE results not supported."));
            else
                return WQF_BLOCK_REPORT(WQString(u"Unknown Identifier found in block."));
            // Shared tail of the four supported mapping directives: each must name its target
            // block on the same line, as in "%PER_NODE #12". Mapping and block ID are stored
            // together, so they always come from the same directive.
            if (iMapping >= 0)
            {
                if (sLine.FindChar(u'#') < 0)
                    return WQF_BLOCK_REPORT(WQString(u"No node block ID specified in ") + sWord +
                                            WQString(u". Missing #ID."));
                m_iMapToBlockID = GetReferencedID(sLine);
                m_iMapping = iMapping;
            }
        }
        else
        {
            // The check uses the dimension and ID setting seen so far, so those directives must
            // precede the values. With %WITH_ID and dimension 3, the line "17 0.1 0.2 0.3" has 4
            // words, and 4 - 1 = 3 passes; under %NO_ID the same line is refused.
            if (bVerify)
            {
                const int iNumWords = sLine.GetNumWords();
                if (m_bWithID && iNumWords - 1 != m_iDimension)
                    return WQF_BLOCK_REPORT(
                        WQString(u"Error in results values. \nEach line must contain #dim + 1 values when using %WITH_ID"));
                if (!m_bWithID && iNumWords != m_iDimension)
                    return WQF_BLOCK_REPORT(WQString(
                        u"Error in results values. \nEach line must contain #dim values when using %NO_ID (default)"));
            }
            ++m_iNumResults;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_bParsed = true;
    return true;
}

// Loads the values that ParseBlock counted, and does nothing if they are already loaded. m_bRead
// is set only at the end, so a failed read can be tried again.
bool WQFResultBlock::ReadBlock()
{
    if (m_bRead) return true;
    // The stored position lies in front of the header or directives, so these have to be passed
    // again before the values.
    if (!SeekToDataPosition() || !SkipHeader()) return false;
    // An empty block opens no data section and still counts as read, with empty arrays.
    if (m_iNumResults > 0)
    {
        if (!StartDataBlock()) return false;
        // The null pointer tells ReadData that the records hold no IDs.
        WQIntArray* paiIDs = m_bWithID ? &m_aiIDs : nullptr;
        const bool bOK = m_iDimension == 1 ? ReadData(&m_afResults, 1, m_iNumResults, paiIDs)
                                           : ReadData(&m_aVectorResults, m_iNumResults, paiIDs);
        // The data block is closed before the result is examined, so the parser is not left inside
        // it when the read failed.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK)
        {
            // Partly filled arrays are dropped, so that their item counts cannot pass for a
            // complete result.
            m_afResults.Free();
            m_aVectorResults.Free();
            m_aiIDs.Free();
            return WQF_BLOCK_REPORT(WQString(u"Error reading 1D results from WQF file"));
        }
        if (m_bWithID)
        {
            // The index refers to the IDs just loaded, so an older one is replaced and the new one
            // is built only after the array is full.
            delete m_paiSortedIDs;
            m_paiSortedIDs = new WQIntArrayFinder(&m_aiIDs);
            m_paiSortedIDs->BuildIndex();
        }
    }
    m_bRead = true;
    return true;
}

bool WQFResultBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    const int n = GetNumResults();
    if (m_iDimension != 1 && m_iDimension != 3) return WQF_BLOCK_REPORT(WQString(u"Result has illegal dimension."));
    if (m_iMapToBlockID < 0) return WQF_BLOCK_REPORT(WQString(u"No map to block ID (node or element) specified."));
    // Looked up before anything is written. Binary output stores the number itself and needs no
    // directive, so a mapping of 2 can be written there but not in ASCII.
    const char16_t* szMapping = MappingDirective(m_iMapping);
    // The ASCII form has no directive for any other mapping: refuse rather than write a block
    // that reads back with another meaning.
    if (m_pParser->IsAsciiFile() && !szMapping)
        return WQF_BLOCK_REPORT(WQString(u"Result mapping cannot be written in ASCII: ") + WQString::FromInt(m_iMapping));
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    // Decided by the IDs actually held, not by m_bWithID: the setters fill m_aiIDs without
    // touching that flag.
    const bool bWithIDs = m_aiIDs.GetNumItems() > 0;
    if (bWithIDs && m_aiIDs.GetNumItems() != n) return WQF_BLOCK_REPORT(WQString(u"Num IDs differs from num. results"));

    if (!m_pParser->IsAsciiFile())
    {
        WQFResultBlockHeader header;
        header.iDimension = m_iDimension;
        header.iMapToBlockID = m_iMapToBlockID;
        header.iMappingType = m_iMapping;
        header.iWithIDs = bWithIDs ? 1 : 0;
        header.iNumResults = n;
        // Each record takes 4 bytes for a scalar or 12 for a vector, plus 4 for an ID. 1000
        // vectors with IDs give 1000 * 16 = 16000 bytes. The product is formed in 64 bits because
        // the data size is a 32-bit int: at 16 bytes per record, 134217727 results still fit and
        // one more is refused.
        const long long llExpected = static_cast<long long>(n) * ((m_iDimension == 1 ? 4 : 12) + (bWithIDs ? 4 : 0));
        if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many results for one block"));
        m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
        if (m_iDimension == 1)
        {
            // With IDs the records are interleaved, ID first and then its value; without them the
            // array is written in one call.
            if (bWithIDs)
                for (int i = 0; i < n; ++i)
                {
                    m_pParser->Write(m_aiIDs[i]);
                    m_pParser->Write(m_afResults[i]);
                }
            else
                m_pParser->WriteFloats(m_afResults.GetPtr(), n);
        }
        else
        {
            const WQVector* pValues = m_aVectorResults.GetPtr();
            if (bWithIDs)
                for (int i = 0; i < n; ++i)
                {
                    m_pParser->Write(m_aiIDs[i]);
                    m_pParser->Write(pValues[i]);
                }
            else
                m_pParser->WriteVectors(pValues, n);
        }
        return WriteRecordDataAndEnd(&header, sizeof(header));
    }

    bool bOK = true;
    // The directives go ahead of the values because ParseBlock checks each value line against the
    // settings read before it.
    WriteLineChecked(WQString(bWithIDs ? u"%WITH_ID" : u"%NO_ID"), &bOK);
    WriteLineChecked(WQString(m_iDimension == 1 ? u"%DIMENSION 1" : u"%DIMENSION 3"), &bOK);
    WriteLineChecked(WQString(szMapping) + WQString::Format(" #%d", m_iMapToBlockID), &bOK);
    for (int i = 0; i < n && bOK; ++i)
    {
        WQFText sLine;
        if (bWithIDs) sLine.AppendInt(m_aiIDs[i], " ");
        if (m_iDimension == 1)
            sLine.AppendFloat(m_afResults[i]);
        else
            sLine.AppendVector(m_aVectorResults[i].x, m_aVectorResults[i].y, m_aVectorResults[i].z);
        bOK = m_pParser->WriteLine(sLine.Get());
    }
    if (!bOK) return false;
    return WriteBlockEnd();
}

// Checks the reference to the target block, so the blocks of the file must be known to the parser
// by then. Only the per-node and per-element mappings are looked up.
bool WQFResultBlock::VerifyBlock()
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Results block not parsed."));
    if (m_iMapping == WQF_RESULTS_PER_NODE && !m_pParser->GetBlock(WQF_BLOCK_NODES, m_iMapToBlockID))
        return WQF_BLOCK_REPORT(WQString(u"Node block (*NODES) with id = ") + WQString::FromInt(m_iMapToBlockID) +
                                WQString(u" not found in file"));
    if (m_iMapping == WQF_RESULTS_PER_ELEMENT && !m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, m_iMapToBlockID))
        return WQF_BLOCK_REPORT(WQString(u"Element block (*ELEMENTS) with id = ") + WQString::FromInt(m_iMapToBlockID) +
                                WQString(u" not found in file"));
    return true;
}

int WQFResultBlock::GetNumItems()
{
    // A parsed block has to be read first, since its arrays are still empty. A block filled
    // through the setters was never parsed and passes.
    RVK_ASSERT(!m_bParsed || m_bRead);
    return GetNumResults();
}

// Releases the values but keeps the parse results and the stored position, so ReadBlock can load
// the block again. The finder must go along with the IDs it indexes.
void WQFResultBlock::FreeData()
{
    m_aiIDs.Free();
    m_afResults.Free();
    m_aVectorResults.Free();
    delete m_paiSortedIDs;
    m_paiSortedIDs = nullptr;
    m_bRead = false;
}

int WQFResultBlock::GetNumResults() const
{
    return m_iDimension == 1 ? m_afResults.GetNumItems() : m_aVectorResults.GetNumItems();
}

// Asks for the target block under a given mapping; -1 accepts whichever mapping the block has. For
// a per-node block mapped to #12, asking with 0 or -1 gives 12 and asking with 1 gives -1.
int WQFResultBlock::GetMapToBlockID(int iMapping) const
{
    return (iMapping == -1 || iMapping == m_iMapping) ? m_iMapToBlockID : -1;
}

bool WQFResultBlock::HasIDs() const
{
    // Between parse and read the ID array is still empty, so the flag from the file answers.
    if (m_bParsed && !m_bRead) return m_bWithID;
    // Allocated room counts too, so a block prepared with IDs reports them before the first one is
    // added.
    return m_aiIDs.GetNumItems() > 0 || m_aiIDs.GetNumAllocated() > 0;
}

// Returns an index into the value array. With five results and no IDs, 4 gives 4 and 5 gives -1.
int WQFResultBlock::FindResultIndex(int iID)
{
    RVK_ASSERT(iID >= 0);
    RVK_ASSERT(!m_bParsed || m_bRead);
    if (HasIDs()) return WQFFindIndexByID(m_aiIDs, &m_paiSortedIDs, iID);
    // Without IDs an item is named by its zero-based position.
    return iID < GetNumResults() ? iID : -1;
}

// The dimension picks the array to allocate, so SetDimension has to come first. AddResult appends
// only into room reserved beforehand and never grows an array.
void WQFResultBlock::AllocateResults(int iNumResults, bool bWithIDs, bool bSetNumItems)
{
    RVK_ASSERT(iNumResults >= 1);
    if (m_iDimension == 1)
        m_afResults.Allocate(iNumResults, -1, bSetNumItems);
    else
        m_aVectorResults.Allocate(iNumResults, -1, bSetNumItems);
    if (bWithIDs) m_aiIDs.Allocate(iNumResults, -1, bSetNumItems);
}

bool WQFResultBlock::AddResult(float fValue, int iID)
{
    if (m_iDimension != 1 || m_afResults.GetNumItems() >= m_afResults.GetNumAllocated()) return false;
    m_afResults.Add(fValue);
    // A negative ID means the result has none, and the ID array is left alone.
    if (iID >= 0)
    {
        if (m_aiIDs.GetNumItems() >= m_aiIDs.GetNumAllocated()) return false;
        m_aiIDs.Add(iID);
    }
    return true;
}

bool WQFResultBlock::AddResult(const WQVector& value, int iID)
{
    if (m_iDimension == 1 || m_aVectorResults.GetNumItems() >= m_aVectorResults.GetNumAllocated()) return false;
    m_aVectorResults.Add(value);
    if (iID >= 0)
    {
        if (m_aiIDs.GetNumItems() >= m_aiIDs.GetNumAllocated()) return false;
        m_aiIDs.Add(iID);
    }
    return true;
}

// Overwrites an existing result. The index is checked against the items present, not the allocated
// room, so new entries have to come through AddResult or a bulk call.
bool WQFResultBlock::SetResult(int iIndex, float fValue, int iID)
{
    if (m_iDimension != 1 || iIndex < 0 || iIndex >= m_afResults.GetNumItems()) return false;
    m_afResults[iIndex] = fValue;
    if (iID >= 0)
    {
        if (iIndex >= m_aiIDs.GetNumItems()) return false;
        m_aiIDs[iIndex] = iID;
    }
    return true;
}

bool WQFResultBlock::SetResult(int iIndex, const WQVector& value, int iID)
{
    if (m_iDimension == 1 || iIndex < 0 || iIndex >= m_aVectorResults.GetNumItems()) return false;
    m_aVectorResults[iIndex] = value;
    if (iID >= 0)
    {
        if (iIndex >= m_aiIDs.GetNumItems()) return false;
        m_aiIDs[iIndex] = iID;
    }
    return true;
}

// Replaces all values from plain arrays; piIDs, if given, must hold iNumResults entries. Null
// leaves the ID array as it is.
bool WQFResultBlock::SetResults(const float* pfResult, int iNumResults, const int* piIDs)
{
    RVK_ASSERT(pfResult);
    if (iNumResults < 1) return false;
    if (m_iDimension == 1)
        m_afResults.SetData(pfResult, iNumResults, 0);
    else
        m_aVectorResults.SetFloatData(pfResult, iNumResults, 0);
    if (piIDs) m_aiIDs.SetData(piIDs, iNumResults, 0);
    return true;
}

// Scalar form: refused unless the dimension is already 1, so that the values land in the array
// GetNumResults counts.
bool WQFResultBlock::SetResults(const WQFloatArray& afResults, const WQIntArray* paiIDs)
{
    if (m_iDimension != 1) return false;
    m_afResults = afResults;
    if (paiIDs) m_aiIDs = *paiIDs;
    return true;
}

bool WQFResultBlock::SetResults(const WQVectorArray& aResults, const WQIntArray* paiIDs)
{
    if (m_iDimension != 3) return false;
    m_aVectorResults = aResults;
    if (paiIDs) m_aiIDs = *paiIDs;
    return true;
}
