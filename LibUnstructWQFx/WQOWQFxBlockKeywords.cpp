/*
 * Converts between the words stored in result descriptors and four enumerations. Three of them
 * read through keyword tables with one shared search and write through a switch; the component
 * uses one word list for both directions, with the enumerator as index. Reading folds the text to
 * upper case, so the keyword tables have to be in upper case. Neither direction reports an unknown
 * word or value; each returns its fallback.
 */
#include "WQOWQFxBlockKeywords.h"

namespace {

struct SKeyword
{
    const char16_t* pszKeyword;  // upper case, as compared
    int iValue;
};

// The first matching row wins. A row whose keyword held a lower-case letter could never match, as
// only the input is folded.
int ValueFromName(const WQString& sName, const SKeyword* pKeywords, int iNumKeywords, int iFallback)
{
    const WQString sUpper = sName.AsUpper();
    for (int i = 0; i < iNumKeywords; i++)
        if (sUpper == pKeywords[i].pszKeyword) return pKeywords[i].iValue;
    return iFallback;
}

// The number of rows is repeated as a literal, 6, in WQFxGetResultTypeFromName; a row added
// without raising it would not be searched.
const SKeyword RESULT_TYPES[] = {
    {u"SCALAR", WQFEM_RESULT_SCALAR},       {u"VECTOR", WQFEM_RESULT_VECTOR},
    {u"DISPLACEMENT", WQFEM_RESULT_DISPLACEMENT}, {u"VISIBILITY", WQFEM_RESULT_VISIBILITY},
    {u"TENSOR", WQFEM_RESULT_TENSOR},       {u"ELEMENT", WQFEM_RESULT_ELEMENT},
};

const SKeyword STRAIN_TYPES[] = {
    {u"ENGINEERING", WQFEM_STRAIN_ENGINEERING},
    {u"STANDARD", WQFEM_STRAIN_STANDARD},
};

// The last three are read only: older files wrote them, no writer produces them.
const SKeyword RESULT_MAPPINGS[] = {
    {u"NODE", WQFEM_RESMAPPING_NODES},
    {u"ELEMENT", WQFEM_RESMAPPING_ELEMENTS},
    {u"ELEMENTNODE", WQFEM_RESMAPPING_ELEMENT_NODES},
    {u"SURFACE", WQFEM_RESMAPPING_ELEMENT_FACES},
    {u"SURFACENODE", WQFEM_RESMAPPING_UNDEFINED},
    {u"POLYGON", WQFEM_RESMAPPING_ELEMENTS},
    {u"POLYGONNODE", WQFEM_RESMAPPING_ELEMENT_NODES},
};

// Written words, indexed by component 0..18; the keyword read is the word in upper case.
const char16_t* const COMPONENT_WORDS[] = {
    u"None",         u"X Component",  u"Y Component",  u"Z Component",  u"Magnitude",
    u"XX Component", u"YY Component", u"ZZ Component", u"XY Component", u"YZ Component",
    u"ZX Component", u"Von Mises",    u"1st Principal", u"2nd Principal", u"3rd Principal",
    u"1st Principal Vector", u"2nd Principal Vector", u"3rd Principal Vector", u"Displacement Vector",
};
const int NUM_COMPONENT_WORDS = static_cast<int>(sizeof(COMPONENT_WORDS) / sizeof(COMPONENT_WORDS[0]));

}  // namespace

WQFEMResultType WQFxGetResultTypeFromName(const WQString& sName)
{
    return static_cast<WQFEMResultType>(ValueFromName(sName, RESULT_TYPES, 6, WQFEM_RESULT_SCALAR));
}

WQString WQFxGetResultTypeName(WQFEMResultType resultType)
{
    switch (resultType)
    {
        case WQFEM_RESULT_SCALAR: return WQString(u"Scalar");
        case WQFEM_RESULT_VECTOR: return WQString(u"Vector");
        case WQFEM_RESULT_DISPLACEMENT: return WQString(u"Displacement");
        case WQFEM_RESULT_VISIBILITY: return WQString(u"Visibility");
        case WQFEM_RESULT_TENSOR: return WQString(u"Tensor");
        case WQFEM_RESULT_ELEMENT: return WQString(u"Element");
    }
    return WQString(u"Unknown");
}

WQFEMStrainType WQFxGetStrainTypeFromName(const WQString& sName)
{
    return static_cast<WQFEMStrainType>(ValueFromName(sName, STRAIN_TYPES, 2, WQFEM_STRAIN_NONE));
}

WQString WQFxGetStrainTypeName(WQFEMStrainType strainType)
{
    switch (strainType)
    {
        case WQFEM_STRAIN_ENGINEERING: return WQString(u"Engineering");
        case WQFEM_STRAIN_STANDARD: return WQString(u"Standard");
        case WQFEM_STRAIN_NONE: break;
    }
    // WQFEM_STRAIN_NONE and unknown values share this word. It is in no STRAIN_TYPES row, so it
    // reads back as none through the fallback.
    return WQString(u"None");
}

WQFEMResultMappingType WQFxGetResultMappingFromName(const WQString& sName)
{
    return static_cast<WQFEMResultMappingType>(ValueFromName(sName, RESULT_MAPPINGS, 7, WQFEM_RESMAPPING_UNDEFINED));
}

// Not an exact inverse of reading: POLYGONNODE reads as element nodes and is written as
// ElementNode, and SURFACENODE reads as undefined and is written as Unknown.
WQString WQFxGetResultMappingName(WQFEMResultMappingType resultMapping)
{
    switch (resultMapping)
    {
        case WQFEM_RESMAPPING_NODES: return WQString(u"Node");
        case WQFEM_RESMAPPING_ELEMENTS: return WQString(u"Element");
        case WQFEM_RESMAPPING_ELEMENT_NODES: return WQString(u"ElementNode");
        case WQFEM_RESMAPPING_ELEMENT_FACES: return WQString(u"Surface");
        case WQFEM_RESMAPPING_UNDEFINED: break;
    }
    return WQString(u"Unknown");
}

WQFEMResultComponent WQFxGetComponentFromName(const WQString& sName)
{
    const WQString sUpper = sName.AsUpper();
    // The index is the enumerator value, so the words must keep the order of WQFEMResultComponent:
    // "xx component" folds to XX COMPONENT, matches index 5 and gives WQFEM_COMP_XX.
    for (int i = 0; i < NUM_COMPONENT_WORDS; i++)
        if (sUpper == WQString(COMPONENT_WORDS[i]).AsUpper()) return static_cast<WQFEMResultComponent>(i);
    return WQFEM_COMP_UNDEFINED;  // "UNKNOWN" and every other text
}

WQString WQFxGetComponentName(WQFEMResultComponent component)
{
    const int iComponent = static_cast<int>(component);
    // WQFEM_COMP_UNDEFINED is 99, beyond the 19 words, so it is written as Unknown and read back
    // as undefined.
    if (iComponent >= 0 && iComponent < NUM_COMPONENT_WORDS) return WQString(COMPONENT_WORDS[iComponent]);
    return WQString(u"Unknown");
}
