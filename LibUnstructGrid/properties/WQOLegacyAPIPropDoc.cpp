/*
 * Keeps a table of documented properties and answers lookups in it by name and by ID, along with
 * type and class names as text. The table's constructor copies the static rows into heap entries,
 * then works out each entry's type and name hash from its name. The free functions at the end
 * share one table, built on first use and handed out as const, while class names come straight
 * from their own static rows.
 */
#include "WQOLegacyAPIPropDoc.h"

#include "WQOPropertyValue.h"
#include "WQOUtils.h"
#include "rvkAssert.h"

WQLegacyPropertyDocEntry::WQLegacyPropertyDocEntry()
    : m_iPropertyID(-1), m_iType(WQ_PT_UNDEFINED), m_sName(u""), m_sDefaultValue(u""), m_sDescription(u""),
      m_uiNameHash(0)
{
}

WQLegacyAPIPropDoc::WQLegacyAPIPropDoc()
{
    // The order matters: the second call walks the entries the first one made. Run the other way
    // round, types would stay undefined and hashes 0, so lookups by name would fail.
    AddAllProperties();
    SetTypesFromNames();
}

WQLegacyAPIPropDoc::~WQLegacyAPIPropDoc()
{
    // The array holds plain pointers, so the entries allocated in AddProperty are released here.
    for (int i = 0; i < m_aProperties.GetSize(); ++i)
    {
        delete m_aProperties[i];
        m_aProperties[i] = nullptr;
    }
}

// Leaves the name hash at 0. An entry added after SetTypesFromNames has run would need its hash
// set before FindPropertyByName could match it.
void WQLegacyAPIPropDoc::AddProperty(int iPropertyID, int iType, WQString sName, WQString sDefaultValue,
                                     WQString sDescription)
{
    WQLegacyPropertyDocEntry* pEntry = new WQLegacyPropertyDocEntry;
    pEntry->m_iPropertyID = iPropertyID;
    pEntry->m_iType = iType;
    pEntry->m_sName = sName;
    pEntry->m_sDefaultValue = sDefaultValue;
    pEntry->m_sDescription = sDescription;
    m_aProperties.Add(pEntry);
}

void WQLegacyAPIPropDoc::AddAllProperties()
{
    for (const WQLegacyPropertyDocRow& row : WQ_LEGACY_PROPERTY_ROWS)
        AddProperty(row.iPropertyID, WQ_PT_UNDEFINED, row.szName, row.szDefaultValue, row.szDescription);
}

void WQLegacyAPIPropDoc::SetTypesFromNames()
{
    // Several codes may share a type, as PP, PN and PG do, so the code can't be recovered from the
    // type.
    static const struct
    {
        const char16_t* szCode;
        int iType;
    } s_typeCodes[] = {
        {u"PI", WQ_PT_INT},         {u"PF", WQ_PT_FLOAT},       {u"PB", WQ_PT_BOOL},
        {u"PS", WQ_PT_STRING},      {u"PV", WQ_PT_VECTOR},      {u"PM", WQ_PT_MATRIX4},
        {u"PR", WQ_PT_RESULT_ID},   {u"PC", WQ_PT_BYTE_COLOR},  {u"PT", WQ_PT_RGBA_COLOR},
        {u"PA", WQ_PT_PART_ITEM},   {u"PP", WQ_PT_REF_POINTER}, {u"PN", WQ_PT_REF_POINTER},
        {u"PG", WQ_PT_REF_POINTER},
    };

    for (int i = 0; i < m_aProperties.GetSize(); ++i)
    {
        WQLegacyPropertyDocEntry* pEntry = m_aProperties[i];
        WQString sName = pEntry->m_sName;
        // The first word is skipped and the second is the type code: a name of the form X_PI_Y
        // yields PI and so WQ_PT_INT. The split runs on a copy of the name.
        sName.GetFirstWord(u'_');
        const WQString sTypeCode = sName.GetNextWord(u'_');
        int iType = WQ_PT_UNDEFINED;
        for (const auto& code : s_typeCodes)
        {
            if (sTypeCode == code.szCode)
            {
                iType = code.iType;
                break;
            }
        }
        // A new row whose code is not in the table above trips this assert.
        RVK_ASSERT(iType != WQ_PT_UNDEFINED);
        pEntry->m_iType = iType;
        // Must be the same hash function that FindPropertyByName applies to its argument.
        pEntry->m_uiNameHash = WQHashText(pEntry->m_sName);
    }
}

// Both colour types give the same text, so the result is for display and does not identify a type.
WQString WQLegacyAPIPropDoc::GetTypeName(int iType)
{
    switch (iType)
    {
        case WQ_PT_INT: return WQString("Int");
        case WQ_PT_FLOAT: return WQString("Float");
        case WQ_PT_BOOL: return WQString("Bool");
        case WQ_PT_VECTOR: return WQString("Vector");
        case WQ_PT_MATRIX4: return WQString("Matrix");
        case WQ_PT_STRING: return WQString("String");
        case WQ_PT_BYTE_COLOR: return WQString("Color");
        case WQ_PT_RESULT_ID: return WQString("ResultID");
        case WQ_PT_REF_POINTER: return WQString("Pointer");
        case WQ_PT_RAW: return WQString("Raw data");
        case WQ_PT_RGBA_COLOR: return WQString("Color");
        case WQ_PT_PART_ITEM: return WQString("PartItem");
        default: return WQString("N/A");
    }
}

// Returns null for an unknown name. The entry stays owned by the table.
const WQLegacyPropertyDocEntry* WQLegacyAPIPropDoc::FindPropertyByName(const WQString& sName) const
{
    // The hash only narrows the search: two names may share one.
    const unsigned int uiHash = WQHashText(sName);
    for (int i = 0; i < m_aProperties.GetSize(); ++i)
    {
        const WQLegacyPropertyDocEntry* pEntry = m_aProperties[i];
        if (pEntry && pEntry->m_uiNameHash == uiHash && pEntry->m_sName == sName)
            return pEntry;
    }
    return nullptr;
}

//--------------------------------------------------------------------------------------------------
// The library's table

const WQLegacyAPIPropDoc* WQGetLegacyAPIPropDoc()
{
    // Built by the first call, which the load-time object below makes; any earlier caller (another
    // unit's load-time code) builds it on demand instead of reading an unbuilt object. Destroyed at
    // unload in the reverse order of construction, so whoever was built after it goes first.
    static const WQLegacyAPIPropDoc s_propDoc;
    return &s_propDoc;
}

namespace {

[[maybe_unused]] const WQLegacyAPIPropDoc* const s_pLoadTimePropDoc = WQGetLegacyAPIPropDoc();

}  // namespace

// Scans in row order, so the first entry wins if an ID occurs twice.
WQString WQGetLegacyPropertyName(int iPropertyID)
{
    const WQLegacyAPIPropDoc* pAPIProperties = WQGetLegacyAPIPropDoc();
    RVK_ASSERT(pAPIProperties);
    const WQLegacyAPIPropDoc::EntryArray& aProperties = pAPIProperties->GetProperties();
    for (int i = 0; i < aProperties.GetSize(); ++i)
    {
        const WQLegacyPropertyDocEntry* pEntry = aProperties[i];
        if (pEntry && pEntry->GetPropertyID() == iPropertyID)
            return pEntry->GetName();
    }
    return WQString("N/A");
}

// Does not touch the property table, so calling it never causes that to be built.
WQString WQGetLegacyClassName(int iClassType)
{
    for (const WQLegacyClassDoc& classDoc : WQ_LEGACY_CLASS_DOCS)
    {
        if (classDoc.iClassType == iClassType)
            return WQString(classDoc.szName);
    }
    return WQString("N/A");
}
