/*
 * Moves beam cross sections between an owning list in memory and the "CrossSection" elements of
 * the block's XML. One keyword table translates the type codes in both directions: reading reports
 * an unknown keyword as an error, while writing asserts that the code is known. WriteBlock sets
 * the type as the first attribute and the parameters after it, and ReadBlock relies on that order.
 * A successful read sets m_bRead, which turns further reads into no-ops until Clear frees the
 * objects and resets it.
 */
#include "WQOWQFxCrossSectionsBlock.h"

#include <cfloat>
#include <vector>

#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include <memory>

namespace {

struct CrossSectionKeyword
{
    int iType;
    const char16_t* szKeyword;
};

// Keywords must be in upper case, because the lookup upper-cases the text it is given and would
// never match anything else. UNKNOWN is an ordinary entry, so that type survives writing and
// reading.
const CrossSectionKeyword s_aCrossSectionKeywords[] = {
    {WQFX_CROSS_SECTION_IORH, u"IORH"},
    {WQFX_CROSS_SECTION_PIPE, u"PIPE"},
    {WQFX_CROSS_SECTION_BOX, u"BOX"},
    {WQFX_CROSS_SECTION_CYLINDER, u"CYLINDER"},
    {WQFX_CROSS_SECTION_L, u"L"},
    {WQFX_CROSS_SECTION_CHANNEL, u"CHANNEL"},
    {WQFX_CROSS_SECTION_BAR, u"BAR"},
    {WQFX_CROSS_SECTION_UNSYMMETRIC_I, u"UNSYMMETRIC_I"},
    {WQFX_CROSS_SECTION_CONE, u"CONE"},
    {WQFX_CROSS_SECTION_UNKNOWN, u"UNKNOWN"},
};

// The lookup without the assertion, for text read from a file.
bool FindCrossSectionType(const WQString& sType, int* piType)
{
    // For example, " box " becomes "BOX" and yields WQFX_CROSS_SECTION_BOX. When nothing matches,
    // *piType keeps the value the caller gave it.
    const WQString sKey = sType.AsTrimmed().AsUpper();
    for (const CrossSectionKeyword& keyword : s_aCrossSectionKeywords)
    {
        if (sKey == WQString(keyword.szKeyword))
        {
            *piType = keyword.iType;
            return true;
        }
    }
    return false;
}

}  // namespace

WQString WQFxCrossSectionTypeToString(int iType)
{
    // The loop does not stop at a match, so for a code listed twice the last keyword would win,
    // whereas FindCrossSectionType takes the first. Codes and keywords should each stay unique.
    const char16_t* szKeyword = nullptr;
    for (const CrossSectionKeyword& keyword : s_aCrossSectionKeywords)
    {
        if (keyword.iType == iType)
            szKeyword = keyword.szKeyword;
    }
    RVK_ASSERT(szKeyword);
    return WQString(szKeyword);
}

int WQFxCrossSectionTypeFromString(const WQString& sType)
{
    // The preset is what comes back for an unrecognised text if the assertion does not stop the
    // program.
    int iType = WQFX_CROSS_SECTION_UNKNOWN;
    const bool bKeyword = FindCrossSectionType(sType, &iType);
    RVK_ASSERT(bKeyword);
    return iType;
}

WQFxCrossSectionsBlock::WQFxCrossSectionsBlock(WQFxDatabase* pDatabase, int iID) : WQFxBlock(pDatabase, iID)
{
    m_blockType = WQFX_BLOCK_CROSS_SECTIONS;
}

WQFxCrossSectionsBlock::~WQFxCrossSectionsBlock()
{
    // The array holds plain pointers, so the objects have to be deleted explicitly. Within a
    // destructor this call runs this class's own Clear, even for a derived object.
    Clear();
}

bool WQFxCrossSectionsBlock::AddCrossSection(WQFxCrossSectionData* pCrossSection)
{
    // On false the object still belongs to the caller; ReadBlock then frees it through its
    // unique_ptr.
    return m_apCrossSections.Add(pCrossSection) >= 0;
}

bool WQFxCrossSectionsBlock::ReadBlock()
{
    // Without this test a second call would append the same cross sections again.
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }

    // A root without such children is an empty block and reads successfully.
    for (rvk::XmlElement* pElem = pRoot->firstChildElement("CrossSection"); pElem;
         pElem = pElem->nextSiblingElement("CrossSection"))
    {
        // File contents must not trip an assertion: an unknown or absent type is a read error.
        int iType = 0;
        if (!FindCrossSectionType(WQString(pElem->getAttributeString("Type", rvk::String())), &iType))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading cross section parameters"));
            return false;
        }

        std::vector<rvk::String> asNames;
        std::vector<rvk::String> asValues;
        pElem->getAttributes(asNames, asValues);
        if (asNames.size() != asValues.size())
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading cross section parameters"));
            return false;
        }

        std::unique_ptr<WQFxCrossSectionData> crossSection(new WQFxCrossSectionData);
        WQFxCrossSectionData* pCrossSection = crossSection.get();
        pCrossSection->m_iType = iType;
        // The first attribute is taken to be "Type", whatever its name.
        for (size_t i = 1; i < asNames.size(); i++)
        {
            // Both lists grow together, which keeps them parallel. Attributes Type="PIPE" r="2"
            // t="0.5" give the names r and t with the values 2 and 0.5.
            pCrossSection->m_asParameterNames.Append(WQString(asNames[i]));
            pCrossSection->m_afParameters.Append(asValues[i].toFloat(FLT_MAX));
        }
        if (!AddCrossSection(pCrossSection))
            return false;
        // The block owns the object from here on; without the release it would be deleted twice.
        crossSection.release();
    }

    // Set only after the last element, so a read that failed midway does not pass for complete
    // data.
    m_bRead = true;
    return true;
}

bool WQFxCrossSectionsBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;

    for (int i = 0; i < m_apCrossSections.GetSize(); i++)
    {
        const WQFxCrossSectionData* pCrossSection = m_apCrossSections.GetAt(i);
        RVK_ASSERT(pCrossSection);
        rvk::XmlElement* pElem = pRoot->addChildElement("CrossSection", rvk::String());
        if (!pElem)
            return false;
        // Must be set before the parameters, because ReadBlock skips the first attribute as the
        // type.
        pElem->setAttributeString("Type", WQFxCrossSectionTypeToString(pCrossSection->m_iType));
        // The loop below counts the values but also indexes the names, so the lists must be
        // equally long.
        RVK_ASSERT(pCrossSection->m_afParameters.GetNumItems() == pCrossSection->m_asParameterNames.GetNumItems());
        for (int k = 0; k < pCrossSection->m_afParameters.GetNumItems(); k++)
            pElem->setAttributeFloat(pCrossSection->m_asParameterNames[k], pCrossSection->m_afParameters[k]);
    }

    // The document is complete in memory before this call; the early returns above leave without
    // writing the descriptor.
    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxCrossSectionsBlock::Clear()
{
    for (int i = 0; i < m_apCrossSections.GetSize(); i++)
    {
        delete m_apCrossSections.GetAt(i);
        // Leaves no pointer to a deleted object in the array before it is emptied.
        m_apCrossSections.SetAt(i, nullptr);
    }
    m_apCrossSections.RemoveAll();
    // Emptied data must be read again.
    m_bRead = false;
}
