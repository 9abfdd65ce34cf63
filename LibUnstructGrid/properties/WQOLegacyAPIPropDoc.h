#pragma once

// Documentation of the legacy property IDs and group classes: for every documented property its
// ID, value type, symbolic name, default value text and description. The property table is one
// object of the library, built while the library loads and read-only afterwards; the class
// table is constant data.

#include "WQOTemplateArray.h"
#include "WQOString.h"

// One documented property. The type follows from the name's second word ("WQ_PB_..." is a bool).
class WQLegacyPropertyDocEntry
{
public:
    WQLegacyPropertyDocEntry();

    int GetPropertyID() const { return m_iPropertyID; }
    int GetType() const { return m_iType; }
    const WQString& GetName() const { return m_sName; }
    const WQString& GetDefaultValue() const { return m_sDefaultValue; }
    const WQString& GetDescription() const { return m_sDescription; }
    unsigned int GetNameHash() const { return m_uiNameHash; }

private:
    friend class WQLegacyAPIPropDoc;

    int m_iPropertyID;
    int m_iType;
    WQString m_sName;
    WQString m_sDefaultValue;
    WQString m_sDescription;  // line breaks written as "<br>"
    unsigned int m_uiNameHash;
};

class WQLegacyAPIPropDoc
{
public:
    using EntryArray = WQOArray<WQLegacyPropertyDocEntry*, WQLegacyPropertyDocEntry*>;

    WQLegacyAPIPropDoc();
    WQLegacyAPIPropDoc(const WQLegacyAPIPropDoc&) = delete;
    WQLegacyAPIPropDoc& operator=(const WQLegacyAPIPropDoc&) = delete;
    ~WQLegacyAPIPropDoc();

    // Appends a row; no check for a repeated ID or name.
    void AddProperty(int iPropertyID, int iType, WQString sName, WQString sDefaultValue, WQString sDescription);

    int GetNumProperties() const { return m_aProperties.GetSize(); }
    const EntryArray& GetProperties() const { return m_aProperties; }

    // "Int", "Float" ... for the value types 1 to 12, "N/A" otherwise.
    static WQString GetTypeName(int iType);
    // The first entry of that name, or null.
    const WQLegacyPropertyDocEntry* FindPropertyByName(const WQString& sName) const;

private:
    void AddAllProperties();
    void SetTypesFromNames();

    EntryArray m_aProperties;
};

// The library's table; never null.
const WQLegacyAPIPropDoc* WQGetLegacyAPIPropDoc();
// "N/A" when the table or the class rows do not document the number.
WQString WQGetLegacyPropertyName(int iPropertyID);
WQString WQGetLegacyClassName(int iClassType);

// One row of the class documentation, UTF-16 in fixed arrays padded with zeros.
struct WQLegacyClassDoc
{
    int iClassType;
    char16_t szName[41];
    char16_t szCode[41];
    char16_t szContexts[401];  // one entry per context integer, separated by "<br>"
    char16_t szDescription[501];
};

constexpr int WQ_NUM_LEGACY_CLASS_DOCS = 27;
extern const WQLegacyClassDoc WQ_LEGACY_CLASS_DOCS[WQ_NUM_LEGACY_CLASS_DOCS];

// One row of the property catalogue the table is built from.
struct WQLegacyPropertyDocRow
{
    int iPropertyID;
    const char16_t* szName;
    const char16_t* szDefaultValue;  // empty where the catalogue gives none
    const char16_t* szDescription;
};

constexpr int WQ_NUM_LEGACY_PROPERTY_ROWS = 594;
extern const WQLegacyPropertyDocRow WQ_LEGACY_PROPERTY_ROWS[WQ_NUM_LEGACY_PROPERTY_ROWS];
