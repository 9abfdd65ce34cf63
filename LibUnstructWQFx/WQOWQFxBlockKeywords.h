#pragma once

// Words stored in result descriptors for four enumerations. Reading ignores case and falls back
// to a fixed value for an unknown word; writing falls back to a fixed word for an unknown value.

#include "WQODataMetaData.h"  // WQFEMResultType, WQFEMResultMappingType
#include "WQOString.h"

enum WQFEMStrainType : int
{
    WQFEM_STRAIN_NONE = 0,
    WQFEM_STRAIN_ENGINEERING = 1,
    WQFEM_STRAIN_STANDARD = 2
};

// A component or invariant derived from a base result.
enum WQFEMResultComponent : int
{
    WQFEM_COMP_NONE = 0,
    WQFEM_COMP_X = 1,
    WQFEM_COMP_Y = 2,
    WQFEM_COMP_Z = 3,
    WQFEM_COMP_MAGNITUDE = 4,
    WQFEM_COMP_XX = 5,
    WQFEM_COMP_YY = 6,
    WQFEM_COMP_ZZ = 7,
    WQFEM_COMP_XY = 8,
    WQFEM_COMP_YZ = 9,
    WQFEM_COMP_ZX = 10,
    WQFEM_COMP_VON_MISES = 11,
    WQFEM_COMP_PRINCIPAL_1 = 12,
    WQFEM_COMP_PRINCIPAL_2 = 13,
    WQFEM_COMP_PRINCIPAL_3 = 14,
    WQFEM_COMP_PRINCIPAL_VECTOR_1 = 15,
    WQFEM_COMP_PRINCIPAL_VECTOR_2 = 16,
    WQFEM_COMP_PRINCIPAL_VECTOR_3 = 17,
    WQFEM_COMP_DISPLACEMENT_VECTOR = 18,
    WQFEM_COMP_UNDEFINED = 99
};

// Unknown word: scalar. Unknown value: "Unknown".
WQFEMResultType WQFxGetResultTypeFromName(const WQString& sName);
WQString WQFxGetResultTypeName(WQFEMResultType resultType);

// Unknown word: none. Unknown value: "None".
WQFEMStrainType WQFxGetStrainTypeFromName(const WQString& sName);
WQString WQFxGetStrainTypeName(WQFEMStrainType strainType);

// Unknown word: undefined (99). Unknown value: "Unknown".
WQFEMResultMappingType WQFxGetResultMappingFromName(const WQString& sName);
WQString WQFxGetResultMappingName(WQFEMResultMappingType resultMapping);

// Unknown word: undefined (99). Unknown value: "Unknown".
WQFEMResultComponent WQFxGetComponentFromName(const WQString& sName);
WQString WQFxGetComponentName(WQFEMResultComponent component);
