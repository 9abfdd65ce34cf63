/*
 * Checks the built-in documentation table of the legacy properties and classes against expected
 * rows from LegacyPropertyCatalogueRows.h. The tests reach the one shared table through Doc(),
 * walk its entries by index and compare ID, name, type, name hash and texts. Lookups are tested
 * both ways: an unknown ID or class type gives the text "N/A", while an unknown name gives a null
 * pointer. Nothing here changes the table, so the tests do not depend on their order. Adding or
 * removing a property means updating the literal counts here as well as the expected rows.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

#include "LegacyPropertyCatalogueRows.h"
#include "WQOLegacyAPIPropDoc.h"
#include "WQOLegacyAPIProperties.h"
#include "WQOPropertyValue.h"
#include "WQOString.h"
#include "WQOUtils.h"
#include "WQTestObjects.h"

namespace {

// Wraps the UTF-16 text in a WQString and leaves the conversion to the WQString overload, so raw
// table fields compare directly with narrow strings.
std::string AsciiText(const char16_t* sz)
{
    return AsciiText(WQString(sz));
}

const WQLegacyAPIPropDoc& Doc()
{
    return *WQGetLegacyAPIPropDoc();
}

}  // namespace

TEST(LegacyAPIPropDoc, TableHoldsEveryCatalogueRowInOrder)
{
    constexpr int kNumRows = sizeof(kExpectedPropertyRows) / sizeof(kExpectedPropertyRows[0]);
    // Fixes the size of the expected list at compile time; a row lost from the header would
    // otherwise just shorten the loop below.
    static_assert(kNumRows == 594, "expected rows");
    ASSERT_NE(nullptr, WQGetLegacyAPIPropDoc());
    // Two calls must give the same table, since entries are compared by address further down.
    EXPECT_EQ(WQGetLegacyAPIPropDoc(), WQGetLegacyAPIPropDoc());
    // Must stop the test on a mismatch, because the loop indexes the table up to kNumRows.
    ASSERT_EQ(kNumRows, Doc().GetNumProperties());

    for (int i = 0; i < kNumRows; ++i)
    {
        const ExpectedPropertyRow& expected = kExpectedPropertyRows[i];
        const WQLegacyPropertyDocEntry* pEntry = Doc().GetProperties()[i];
        ASSERT_NE(nullptr, pEntry) << i;
        EXPECT_EQ(expected.iID, pEntry->GetPropertyID()) << i;
        EXPECT_EQ(expected.szName, AsciiText(pEntry->GetName())) << expected.iID;
        EXPECT_EQ(expected.iType, pEntry->GetType()) << expected.szName;
        // The stored hash has to match what WQHashText gives for the name, or a lookup that hashes
        // its argument would miss the entry.
        EXPECT_EQ(WQHashText(pEntry->GetName()), pEntry->GetNameHash()) << expected.szName;
        EXPECT_FALSE(pEntry->GetDescription().IsBlank()) << expected.szName;
        EXPECT_FALSE(pEntry->GetDescription().IsNull()) << expected.szName;
        // A default may be empty but not null; the description above may be neither.
        EXPECT_FALSE(pEntry->GetDefaultValue().IsNull()) << expected.szName;

        EXPECT_EQ(expected.szName, AsciiText(WQGetLegacyPropertyName(expected.iID))) << expected.iID;
        // Comparing addresses also catches a duplicate name, where the lookup could return a
        // different entry with the same text.
        EXPECT_EQ(pEntry, Doc().FindPropertyByName(WQString(expected.szName))) << expected.szName;
    }
}

TEST(LegacyAPIPropDoc, CountsByValueType)
{
    std::map<int, int> counts;
    std::set<int> ids;
    std::set<std::string> names;
    for (int i = 0; i < Doc().GetNumProperties(); ++i)
    {
        const WQLegacyPropertyDocEntry* pEntry = Doc().GetProperties()[i];
        ++counts[pEntry->GetType()];
        ids.insert(pEntry->GetPropertyID());
        names.insert(AsciiText(pEntry->GetName()));
    }
    // The eleven counts add up to 594, the size of the table. Comparing whole maps also fails if a
    // type outside this list turns up.
    const std::map<int, int> expected = {
        {WQ_PT_BOOL, 179},       {WQ_PT_INT, 121},        {WQ_PT_FLOAT, 118},     {WQ_PT_BYTE_COLOR, 62},
        {WQ_PT_STRING, 44},      {WQ_PT_VECTOR, 31},      {WQ_PT_RESULT_ID, 19},  {WQ_PT_REF_POINTER, 9},
        {WQ_PT_PART_ITEM, 8},    {WQ_PT_MATRIX4, 2},      {WQ_PT_RGBA_COLOR, 1}};
    EXPECT_EQ(expected, counts);
    // As many distinct IDs and names as rows means that neither has duplicates.
    EXPECT_EQ(594u, ids.size());
    EXPECT_EQ(594u, names.size());
    // A std::set is sorted, so its first and last elements are the smallest and largest ID.
    EXPECT_EQ(1001, *ids.begin());
    EXPECT_EQ(24007, *ids.rbegin());
}

TEST(LegacyAPIPropDoc, TextsOfTellingRows)
{
    struct Case
    {
        int iID;
        const char* szDefault;
        const char* szDescription;
    };
    // The texts are compared character by character, so spelling, <br> marks and the tab in the
    // 20015 row must match the table exactly.
    const Case cases[] = {
        {1001, "", "The name of the view. Can be shown in the 3D view and in the info box."},
        {1007, "4 (ALL)", "Type of state info to show. Legal values:<br>0: NONE, 1: AUTO, 2: REFERENCEVALUE, 3: TEXT, 4: ALL"},
        {18007, "NULL", "A pointer to the IFS surface. WQF: Integer storing the BlockID of the WQFIndexedFaceSetBlock."},
        {19004, "2 (TOP_RIGTH)", "The position of the view text item. The position can be any of the following values: "
                                 "0:TOP_LEFT, 1:TOP_CENTER, 2: TOP_RIGTH, 3: MIDDLE_LEFT, 4: CENTER, 5: MIDDLE_RIGHT, "
                                 "6: BOTTOM_LEFT, 7: BOTTOM_CENTER, 8: BOTTOM_RIGHT"},
        {20015, "0 (NONE)", "The type of anchor. Legal values:<br>0: NONE, 1: NODE, 2: POLYGON, 4: ELEMENT, "
                            "5: ELEMENT_NODE,\t9: PART, 11: 3D_COORDINATE, 12: 2D_COORDINATE"},
        {16025, "", "DEPRECATED"},
        {13034, "", "DEPRECATED"},
    };
    for (const Case& c : cases)
    {
        const WQLegacyPropertyDocEntry* pEntry = nullptr;
        // Scans by ID and stops at the first match, as pEntry is then no longer null.
        for (int i = 0; i < Doc().GetNumProperties() && !pEntry; ++i)
        {
            if (Doc().GetProperties()[i]->GetPropertyID() == c.iID)
                pEntry = Doc().GetProperties()[i];
        }
        ASSERT_NE(nullptr, pEntry) << c.iID;
        EXPECT_EQ(c.szDefault, AsciiText(pEntry->GetDefaultValue())) << c.iID;
        EXPECT_EQ(c.szDescription, AsciiText(pEntry->GetDescription())) << c.iID;
    }

    // Every bool row names its default and every int row's default is a number (maybe with its
    // meaning after it) or none; only the deprecated rows say "DEPRECATED". 47 rows have no
    // default text, the deprecated ones among them.
    int iNumDeprecated = 0;
    int iNumWithoutDefault = 0;
    for (int i = 0; i < Doc().GetNumProperties(); ++i)
    {
        const WQLegacyPropertyDocEntry* pEntry = Doc().GetProperties()[i];
        const bool bDeprecated = pEntry->GetDescription() == WQString(u"DEPRECATED");
        const std::string sDefault = AsciiText(pEntry->GetDefaultValue());
        iNumDeprecated += bDeprecated ? 1 : 0;
        iNumWithoutDefault += sDefault.empty() ? 1 : 0;
        if (pEntry->GetType() == WQ_PT_BOOL)
        {
            EXPECT_TRUE(sDefault == "WQ_TRUE" || sDefault == "WQ_FALSE") << AsciiText(pEntry->GetName());
        }
        if (pEntry->GetType() == WQ_PT_INT && !sDefault.empty())
        {
            // Skips a leading minus before testing for a digit: "-1" is tested at index 1, "4
            // (ALL)" at index 0, and a lone "-" fails the size check. The cast is needed because
            // std::isdigit is undefined for negative char values.
            const size_t uiDigit = sDefault[0] == '-' ? 1 : 0;
            EXPECT_TRUE(uiDigit < sDefault.size() && std::isdigit(static_cast<unsigned char>(sDefault[uiDigit])))
                << AsciiText(pEntry->GetName()) << ": " << sDefault;
        }
        // Together with the bool check above, this also means that no deprecated row can have the
        // type bool.
        if (bDeprecated)
        {
            EXPECT_TRUE(sDefault.empty()) << AsciiText(pEntry->GetName());
        }
    }
    // The 9 deprecated rows are part of the 47, which leaves 38 other rows without a default.
    EXPECT_EQ(9, iNumDeprecated);
    EXPECT_EQ(47, iNumWithoutDefault);
}

TEST(LegacyAPIPropDoc, UndocumentedIDsGiveNA)
{
    // The first six IDs are gaps inside the documented range; 1000 and 24008 lie just outside its
    // ends, 1001 and 24007.
    for (int iID : {1031, 8009, 9014, 12015, 12018, 16007, 0, -1, 1000, 24008, 50000})
        EXPECT_EQ("N/A", AsciiText(WQGetLegacyPropertyName(iID))) << iID;
    EXPECT_EQ("WQ_PC_PA_PART_COLOR", AsciiText(WQGetLegacyPropertyName(16056)));
    // A deprecated row, which still keeps its name.
    EXPECT_EQ("WQ_PC_PA_AMBIENT_FRONT", AsciiText(WQGetLegacyPropertyName(16025)));
    EXPECT_EQ(nullptr, Doc().FindPropertyByName(WQString(u"WQ_PB_VS_NOT_A_PROPERTY")));
    EXPECT_EQ(nullptr, Doc().FindPropertyByName(WQString(u"")));
}

TEST(LegacyAPIPropDoc, FindByNameComparesTheNameAfterTheHash)
{
    // A different name with the same 32-bit hash as a catalogue name.
    const WQString sCatalogueName(u"WQ_PC_FS_BOUNDING_BOX_COLOR");
    const WQString sCollidingName(u"WQ_PI_ZZ_TMLGHS");
    // Precondition of the test: if the hash function changes, this fails first and a new colliding
    // name has to be found.
    ASSERT_EQ(WQHashText(sCatalogueName), WQHashText(sCollidingName));
    EXPECT_EQ(nullptr, Doc().FindPropertyByName(sCollidingName));
    // The real owner of the hash must still be found by its own name.
    const WQLegacyPropertyDocEntry* pEntry = Doc().FindPropertyByName(sCatalogueName);
    ASSERT_NE(nullptr, pEntry);
    EXPECT_EQ(6007, pEntry->GetPropertyID());
}

TEST(LegacyAPIPropDoc, TypeNames)
{
    // The position in the array is the type number. Types 7 and 11 share the name "Color", so a
    // name does not identify a type; 0 and 13 are the nearest numbers without a name of their own.
    const char* const aszNames[] = {"N/A",    "Int",   "Float",    "Bool",    "Vector",   "Matrix", "String",
                                    "Color",  "ResultID", "Pointer", "Raw data", "Color",  "PartItem", "N/A"};
    for (int iType = 0; iType <= 13; ++iType)
        EXPECT_EQ(aszNames[iType], AsciiText(WQLegacyAPIPropDoc::GetTypeName(iType))) << iType;
    EXPECT_EQ("N/A", AsciiText(WQLegacyAPIPropDoc::GetTypeName(-1)));
}

TEST(LegacyAPIPropDoc, ClassRows)
{
    constexpr int kNumClasses = sizeof(kExpectedClassRows) / sizeof(kExpectedClassRows[0]);
    static_assert(kNumClasses == 27, "expected class rows");
    std::set<std::string> codes;
    for (int i = 0; i < kNumClasses; ++i)
    {
        const ExpectedClassRow& expected = kExpectedClassRows[i];
        const WQLegacyClassDoc& row = WQ_LEGACY_CLASS_DOCS[i];
        EXPECT_EQ(expected.iClassType, row.iClassType) << i;
        EXPECT_EQ(expected.szName, AsciiText(row.szName)) << i;
        EXPECT_EQ(expected.szCode, AsciiText(row.szCode)) << i;
        EXPECT_EQ(expected.szName, AsciiText(WQGetLegacyClassName(expected.iClassType)));
        EXPECT_NE(u'\0', row.szDescription[0]) << expected.szName;
        codes.insert(expected.szCode);

        // The context texts number one entry per context integer of the class.
        const std::string sContexts = AsciiText(row.szContexts);
        // Ties the text to the context count. With 3 contexts it must start with "0: ", contain
        // "<br>1: " and "<br>2: ", and have no "<br>3: ".
        const int iNumContexts = WQLegacyPropertyGroupAPI::GetNumContextsForClass(row.iClassType);
        EXPECT_EQ(0u, sContexts.find("0: ")) << expected.szName;
        for (int k = 1; k < iNumContexts; ++k)
            EXPECT_NE(std::string::npos, sContexts.find("<br>" + std::to_string(k) + ": ")) << expected.szName << k;
        EXPECT_EQ(std::string::npos, sContexts.find("<br>" + std::to_string(iNumContexts) + ": ")) << expected.szName;
    }
    EXPECT_EQ(27u, codes.size());
    EXPECT_EQ("WQ_CT_VIEW_TEXT", AsciiText(WQGetLegacyClassName(122)));
    // 100 and 129 do have a context count, as the property group tests show, but no documented
    // name.
    for (int iClassType : {100, 106, 129, -1, 500})
        EXPECT_EQ("N/A", AsciiText(WQGetLegacyClassName(iClassType))) << iClassType;

    // Every property name carries one of the class codes as its third word, or IV (iso volumes,
    // which have no class row).
    for (const ExpectedPropertyRow& property : kExpectedPropertyRows)
    {
        const std::string sName = property.szName;
        // Names have the form WQ_PC_PA_...: the class code takes characters 6 and 7, and the
        // underscore at 8 proves that it is two letters long.
        const std::string sCode = sName.substr(6, 2);
        EXPECT_EQ('_', sName[8]) << sName;
        EXPECT_TRUE(codes.count(sCode) == 1 || (sCode == "IV" && property.iID / 1000 == 24)) << sName;
    }
}

TEST(LegacyAPIPropDoc, TypeComesFromTheSecondWordOnly)
{
    struct Case
    {
        const char16_t* szName;
        int iType;
    };
    // The first two names show why position matters: PT is the class code in one and the type code
    // in the other. PP and PN both lead to the pointer type.
    for (const Case& c : {Case{u"WQ_PS_PT_DESCRIPTION", WQ_PT_STRING}, Case{u"WQ_PT_WQ_BACKGROUND_COLOR", WQ_PT_RGBA_COLOR},
                          Case{u"WQ_PA_AN_NOTE_ANC_PART_ITEM", WQ_PT_PART_ITEM}, Case{u"WQ_PB_PA_VISIBLE", WQ_PT_BOOL},
                          Case{u"WQ_PB_PA_HIGHLIGH", WQ_PT_BOOL}, Case{u"WQ_PV_MI_ORIETATION_PLANE_1", WQ_PT_VECTOR},
                          Case{u"WQ_PP_CU_PART_IFS_PTR", WQ_PT_REF_POINTER}, Case{u"WQ_PN_CU_NODES_PTR", WQ_PT_REF_POINTER}})
    {
        const WQLegacyPropertyDocEntry* pEntry = Doc().FindPropertyByName(WQString(c.szName));
        ASSERT_NE(nullptr, pEntry) << AsciiText(c.szName);
        EXPECT_EQ(c.iType, pEntry->GetType()) << AsciiText(c.szName);
    }
}
