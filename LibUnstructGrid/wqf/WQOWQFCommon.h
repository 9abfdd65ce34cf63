#pragma once

// Definitions shared by the legacy result-file (WQF) parser and its blocks: the block types and
// their keywords and binary codes, the fixed-size binary records, and the code maps.

#include <charconv>
#include <cstring>
#include <string>

#include "WQOBaseTypes.h"
#include "WQOFEMElement.h"
#include "WQOString.h"
#include "rvkNumberText.h"

// Types 0 .. 36 index the keyword table; the binary block code is type + 1001. The numbers are
// stored in files: never renumber.
enum WQFBlockType : int
{
    WQF_BLOCK_NODES = 0,
    WQF_BLOCK_DUMMY1 = 1,
    WQF_BLOCK_COLORS = 2,
    WQF_BLOCK_MATERIALS = 3,
    WQF_BLOCK_DESCRIPTION = 4,
    WQF_BLOCK_INDEXEDFACESET = 5,
    WQF_BLOCK_ELEMENTS = 6,
    WQF_BLOCK_OSTRIXGEOMETRY = 7,
    WQF_BLOCK_RESULTS = 8,
    WQF_BLOCK_OSTRIXSCALAR = 9,
    WQF_BLOCK_OSTRIXVECTOR = 10,
    WQF_BLOCK_OSTRIXVISIBILITY = 11,
    WQF_BLOCK_TRANSFORMATIONS = 12,
    WQF_BLOCK_VIEWPOINTS = 13,
    WQF_BLOCK_OSTRIXCOMMANDS = 14,
    WQF_BLOCK_2DPLOTSERIES = 15,
    WQF_BLOCK_PARTATTRIBUTES = 16,
    WQF_BLOCK_SETTINGS = 17,
    WQF_BLOCK_ITEMS = 18,
    WQF_BLOCK_TEXTURES = 19,
    WQF_BLOCK_USER = 20,
    WQF_BLOCK_INTERNALSTRING = 21,
    WQF_BLOCK_POSITIONRESULTS = 22,
    WQF_BLOCK_OSTRIXPOSITIONRESULT = 23,
    WQF_BLOCK_DUMMY2 = 24,
    WQF_BLOCK_TRANSFORMATIONRESULT = 25,
    WQF_BLOCK_OSTRIXTRANSFORMATION = 26,
    WQF_BLOCK_CROSSECTIONS = 27,
    WQF_BLOCK_DIRECTIONS = 28,
    WQF_BLOCK_PROPERTIES = 29,
    WQF_BLOCK_OSTRIXSTATEINFO = 30,
    WQF_BLOCK_OSTRIXDISPLACEMENT = 31,
    WQF_BLOCK_SET = 32,
    WQF_BLOCK_2DPLOTDATA = 33,
    WQF_BLOCK_ELEMENTPROPERTIES = 34,
    WQF_BLOCK_PROPERTIES_NEW = 35,
    WQF_BLOCK_UNKNOWN = 36,
    WQF_BLOCK_ILLEGAL = 500,
};

constexpr int WQF_NUM_BLOCK_TYPES = 37;
constexpr int WQF_BLOCK_CODE_OFFSET = 1001;
constexpr int WQF_MIN_BLOCK_CODE = 1001;
constexpr int WQF_MAX_BLOCK_CODE = 1500;
constexpr int WQF_BLOCK_END_MARKER = -999;
constexpr int WQF_MAGIC_1 = 231272;
constexpr int WQF_MAGIC_2 = -160871;
constexpr int WQF_MAGIC_3 = 251271;
// Header records are refused from this size on.
constexpr int WQF_MAX_HEADER_SIZE = 1025;
// Compressed files store data sections below this size as they are.
constexpr int WQF_MIN_COMPRESS_SIZE = 4097;

// The keyword table: exact, case-sensitive keywords.
WQFBlockType WQFGetBlockTypeFromKeyword(const WQString& sKeyword);
WQString WQFGetKeywordFromBlockType(WQFBlockType type);
int WQFBlockTypeToCode(WQFBlockType type);
// 1001 .. 1500 give code - 1001 capped at *UNKNOWN; any other code the illegal type.
WQFBlockType WQFBlockTypeFromCode(int iCode);

// Element file codes. 22 reads back as the polyhedron, so the type survives a round trip.
WQFEMElementType WQFElementTypeFromCode(int iCode);
int WQFElementTypeToCode(WQFEMElementType type);
// Cross-section type codes 0 .. 8 and -999 map to themselves, anything else to -999.
int WQFCrossSectionTypeFromCode(int iCode);
int WQFCrossSectionTypeToCode(int iType);

// The bytes a text of the file is written as: the current locale's multibyte form, or UTF-8 when
// the locale cannot convert the text (as the reader takes bytes the locale refuses).
std::string WQFEncodeText(const WQString& sText);

// A float of an ASCII file as text (rvk::exactPrintfNumberText): "%g" ("%f" with bFixed) when that
// reads back to the same float, else the "%g" form of the least precision that does. Such a text
// also reads back when taken as a double narrowed to a float, as the reader takes it.
WQString WQFFloatString(float fValue, bool bFixed = false);

// The range (step) that a zero-based state index falls in; see the step blocks.
int WQFFindRangeIndex(int iIndex, const int* piRangeStarts, int iNumRanges);

//==================================================================================================
// Fixed-size binary records. Written as raw bytes in native order; read field by field through
// the parser so that files of the other byte order are swapped.
//==================================================================================================

#pragma pack(push, 1)

// Zero-filled 80-byte text field; at most 79 bytes of text so a terminating zero is always there.
constexpr size_t WQF_C80_TEXT_BYTES = 79;
struct WQFC80
{
    char sz[80];
    WQFC80() { std::memset(sz, 0, sizeof(sz)); }
    void Set(const WQString& sText);
};

struct WQFNodeBlockHeader
{
    int iHeaderSize = 16;
    int iDataSize = 0;
    int iWithIDs = 0;
    int iNumNodes = 0;
};

struct WQFIndexedFaceSetBlockHeader
{
    int iHeaderSize = 124;
    int iDataSize = 0;
    int iNodeBlockID = 0;
    WQFC80 szName;
    float afColor[3] = {-1.0f, -1.0f, -1.0f};
    int iWithIDs = 0;
    int iNumPolygons = 0;
    int iNumConnects = 0;
    int iPartID = -1;
    int iNodeMapping = 255;
};

struct WQFElementBlockHeader
{
    int iHeaderSize = 124;
    int iDataSize = 0;
    int iNodeBlockID = 0;
    WQFC80 szName;
    float afColor[3] = {-1.0f, -1.0f, -1.0f};
    int iWithIDs = 0;
    int iNumElementGroups = 0;
    int iGroupRecords = 0;
    int iPartID = -1;
    int iNodeMapping = 255;
};

struct WQFElementGroupHeader
{
    int iHeaderSize = 20;
    int iElementCode = 0;
    int iNumElements = 0;
    int iCrossSectionsID = 0;
    int iDirectionsID = 0;
};

struct WQFOstrixGeometryBlockHeader
{
    int iHeaderSize = 100;
    int iDataSize = 0;
    WQFC80 szName;
    int iNumSteps = 0;
    int iWithStateIDs = 1;
    int iWithGeometryIDs = 1;
};

struct WQFOstrixGeometryStepHeader
{
    int iStepNumber = 0;
    WQFC80 szStepName;
    float fStepTime = 0.0f;
    int iNumElementBlockIDs = 0;
    int iNumIFSBlockIDs = 0;
    int iReserved1 = 0;
    int iReserved2 = -1;
    int iStateID = -1;
    int iGeometryID = -1;
};

struct WQFResultBlockHeader
{
    int iHeaderSize = 28;
    int iDataSize = 0;
    int iDimension = 1;
    int iMapToBlockID = 0;
    int iMappingType = 0;
    int iWithIDs = 0;
    int iNumResults = 0;
};

struct WQFOstrixScalarBlockHeader
{
    int iHeaderSize = 104;
    int iDataSize = 0;
    WQFC80 szName;
    int iNumSteps = 0;
    int iResultID = -1;
    int iSectionID = -1;
    int iWithStateIDs = 1;
};
using WQFOstrixVectorBlockHeader = WQFOstrixScalarBlockHeader;

struct WQFOstrixDisplacementBlockHeader
{
    int iHeaderSize = 108;
    int iDataSize = 0;
    WQFC80 szName;
    int iNumSteps = 0;
    int iResultID = -1;
    int iWithStateIDs = 1;
    float fScaleFactor = 1.0f;
    int iRelative = 0;
};

struct WQFOstrixTransformationBlockHeader
{
    int iHeaderSize = 100;
    int iDataSize = 0;
    WQFC80 szName;
    int iNumSteps = 0;
    int iResultID = -1;
    int iWithStateIDs = 1;
};

// The step record of the scalar, vector, displacement and transformation step blocks.
struct WQFOstrixScalarStepHeader
{
    int iStepNumber = 0;
    WQFC80 szStepName;
    float fStepTime = 0.0f;
    int iNumIDs = 0;
    int iStateID = -1;
};
using WQFOstrixVectorStepHeader = WQFOstrixScalarStepHeader;
using WQFOstrixDisplacementStepHeader = WQFOstrixScalarStepHeader;
using WQFOstrixTransformationStepHeader = WQFOstrixScalarStepHeader;

struct WQFOstrixPositionResultBlockHeader
{
    int iHeaderSize = 96;
    int iDataSize = 0;
    int iResultID = -1;
    WQFC80 szName;
    int iNumSteps = 0;
};

struct WQFOstrixPositionResultStepHeader
{
    int iStepNumber = 0;
    WQFC80 szStepName;
    float fStepTime = 0.0f;
    int iNumIDs = 0;
};

struct WQFOstrixVisibilityBlockHeader
{
    int iHeaderSize = 96;
    int iDataSize = 0;
    WQFC80 szName;
    int iDefaultVisible = 0;
    int iNumSteps = 0;
};

struct WQFTransformationBlockHeader
{
    int iHeaderSize = 96;
    int iDataSize = 0;
    WQFC80 szName;
    int iWithIDs = 0;
    int iNumSteps = 0;
};

struct WQFViewpointBlockHeader
{
    int iHeaderSize = 92;
    int iDataSize = 0;
    WQFC80 szName;
    int iNumSteps = 0;
};

struct WQFTextureBlockHeader
{
    int iHeaderSize = 100;
    int iDataSize = 0;
    WQFC80 szName;
    int iWidth = -1;
    int iHeight = -1;
    int iCategory = 0;
};

struct WQF2DPlotSeriesBlockHeader
{
    int iHeaderSize = 276;
    int iDataSize = 0;
    WQFC80 szPlotName;
    WQFC80 szXAxisName;
    WQFC80 szYAxisName;
    float afAxis[6] = {WQ_UNDEFINED_FLOAT, WQ_UNDEFINED_FLOAT, WQ_UNDEFINED_FLOAT,
                       WQ_UNDEFINED_FLOAT, WQ_UNDEFINED_FLOAT, WQ_UNDEFINED_FLOAT};
    int iNumSeries = 0;
};

struct WQFPositionResultBlockHeader
{
    int iHeaderSize = 52;
    int iDataSize = 0;
    int iDimension = 1;
    int iMapsToElements = -1;
    int iElementBlockID = -1;
    int iMappingType = 0;
    int iGlobalPositions = 1;
    int iGlobalResults = 1;
    int iNumResults = 0;
    int aiColor[3] = {255, 255, 255};
    float fScalingFactor = 1.0f;
};

struct WQFTransformationResultBlockHeader
{
    int iHeaderSize = 16;
    int iDataSize = 0;
    int iIFSBlockID = -1;
    int iElementBlockID = -1;
};

struct WQF2DPlotDataBlockHeader
{
    int iHeaderSize = 96;
    int iDataSize = 0;
    WQFC80 szName;
    int iNumVariables = 0;
    int iNumValuesPerVariable = 0;
};

struct WQFCrossectionsBlockHeader
{
    int iHeaderSize = 12;
    int iDataSize = 0;
    int iNumCrossections = 0;
};

struct WQFCrossectionHeader
{
    int iHeaderSize = 20;
    int iType = 0;
    int iNumParameters = 0;
    int iNumEccentricities = 0;
    int iWithYZOffsets = 0;
};

struct WQFDirectionsBlockHeader
{
    int iHeaderSize = 12;
    int iDataSize = 0;
    int iNumDirections = 0;
};

struct WQFPropertiesBlockHeader
{
    int iHeaderSize = 20;
    int iDataSize = 0;
    int iClassType = 0;
    int iNumValues = 0;
    int iContextSize = 0;
};

struct WQFPropertyValueHeader
{
    int iHeaderSize = 16;
    int iPayloadSize = 0;
    int iPropertyID = -1;
    int iValueType = 0;
};

struct WQFOstrixStateInfoBlockHeader
{
    int iHeaderSize = 12;
    int iDataSize = 0;
    int iNumStates = 0;
};

struct WQFOstrixStateInfoHeader
{
    int iHeaderSize = 112;
    int iReserved = 0;
    int iStateID = -1;
    int iStep = -1;
    WQFC80 szStateName;
    float fReferenceValue = WQ_UNDEFINED_FLOAT;
    int iReferenceType = 0;
    int iGroup = 0;
    int iParentStateID = -1;
};

struct WQFSetBlockHeader
{
    int iHeaderSize = 112;
    int iDataSize = 0;
    int iSetID = -1;
    WQFC80 szName;
    int iItemType = 4;
    int iWithIDs = 0;
    int iNumItemBlocks = 0;
    int iGeometryID = -1;
    int iTotalNumItems = 0;
};

struct WQFSetItemHeader
{
    int iHeaderSize = 12;
    int iBlockID = -1;
    int iNumItems = 0;
};

struct WQFElementPropertiesBlockHeader
{
    int iHeaderSize = 96;
    int iDataSize = 0;
    int iNumPropertyIDs = 0;
    int iElementBlockID = -1;
    WQFC80 szName;
};

// Step layouts that nothing reads or writes; part of the record set.
struct WQFOstrixVisibilityStepHeader
{
    int iStepNumber = 0;
    WQFC80 szStepName;
    float fStepTime = 0.0f;
    int iReserved = 0;
};

struct WQFTransformationStepHeader
{
    int iStepNumber = 0;
    WQFC80 szStepName;
    float fStepTime = 0.0f;
    int iReserved1 = 0;
    int iReserved2 = 0;
};

struct WQFViewpointStepHeader
{
    int iStepNumber = 0;
    WQFC80 szStepName;
    float fStepTime = 0.0f;
};

#pragma pack(pop)

static_assert(sizeof(WQFC80) == 80, "text field");
static_assert(sizeof(WQFNodeBlockHeader) == 16, "node header");
static_assert(sizeof(WQFIndexedFaceSetBlockHeader) == 124, "face set header");
static_assert(sizeof(WQFElementBlockHeader) == 124, "element header");
static_assert(sizeof(WQFElementGroupHeader) == 20, "element group header");
static_assert(sizeof(WQFOstrixGeometryBlockHeader) == 100, "geometry header");
static_assert(sizeof(WQFOstrixGeometryStepHeader) == 112, "geometry step");
static_assert(sizeof(WQFResultBlockHeader) == 28, "result header");
static_assert(sizeof(WQFOstrixScalarBlockHeader) == 104, "scalar header");
static_assert(sizeof(WQFOstrixDisplacementBlockHeader) == 108, "displacement header");
static_assert(sizeof(WQFOstrixTransformationBlockHeader) == 100, "transformation step block header");
static_assert(sizeof(WQFOstrixScalarStepHeader) == 96, "result step");
static_assert(sizeof(WQFOstrixPositionResultBlockHeader) == 96, "position result header");
static_assert(sizeof(WQFOstrixPositionResultStepHeader) == 92, "position result step");
static_assert(sizeof(WQFOstrixVisibilityBlockHeader) == 96, "visibility header");
static_assert(sizeof(WQFTransformationBlockHeader) == 96, "transformation header");
static_assert(sizeof(WQFViewpointBlockHeader) == 92, "viewpoint header");
static_assert(sizeof(WQFTextureBlockHeader) == 100, "texture header");
static_assert(sizeof(WQF2DPlotSeriesBlockHeader) == 276, "2D plot series header");
static_assert(sizeof(WQFPositionResultBlockHeader) == 52, "position result header");
static_assert(sizeof(WQFTransformationResultBlockHeader) == 16, "transformation result header");
static_assert(sizeof(WQF2DPlotDataBlockHeader) == 96, "2D plot data header");
static_assert(sizeof(WQFCrossectionsBlockHeader) == 12, "cross-sections header");
static_assert(sizeof(WQFCrossectionHeader) == 20, "cross-section record");
static_assert(sizeof(WQFDirectionsBlockHeader) == 12, "directions header");
static_assert(sizeof(WQFPropertiesBlockHeader) == 20, "properties header");
static_assert(sizeof(WQFPropertyValueHeader) == 16, "property value record");
static_assert(sizeof(WQFOstrixStateInfoBlockHeader) == 12, "state info header");
static_assert(sizeof(WQFOstrixStateInfoHeader) == 112, "state record");
static_assert(sizeof(WQFSetBlockHeader) == 112, "set header");
static_assert(sizeof(WQFSetItemHeader) == 12, "set item record");
static_assert(sizeof(WQFElementPropertiesBlockHeader) == 96, "element properties header");
static_assert(sizeof(WQFOstrixVisibilityStepHeader) == 92, "visibility step");
static_assert(sizeof(WQFTransformationStepHeader) == 96, "transformation step");
static_assert(sizeof(WQFViewpointStepHeader) == 88, "viewpoint step");

// Text put together piece by piece in time linear in its length (adding to a WQString copies
// the whole text each time it outgrows its buffer).
class WQFText
{
public:
    WQFText() = default;
    explicit WQFText(const WQString& s) { *this += s; }

    WQFText& operator+=(const WQString& s)
    {
        if (const char16_t* p = s.AsWideChar()) m_s.append(p, static_cast<size_t>(s.Length()));
        return *this;
    }
    // The value in decimal, as "%d" writes it, then szAfter (plain ASCII).
    WQFText& AppendInt(int iValue, const char* szAfter = "")
    {
        char szDigits[16];
        const char* pEnd = std::to_chars(szDigits, szDigits + sizeof(szDigits), iValue).ptr;
        for (const char* p = szDigits; p < pEnd; ++p) m_s.push_back(static_cast<char16_t>(*p));
        for (const char* p = szAfter; *p; ++p) m_s.push_back(static_cast<char16_t>(*p));
        return *this;
    }
    // The value as WQFFloatString writes it, then szAfter (plain ASCII).
    WQFText& AppendFloat(float fValue, const char* szAfter = "", bool bFixed = false)
    {
        for (char c : rvk::exactPrintfNumberText(fValue, bFixed ? 'f' : 'g')) m_s.push_back(static_cast<char16_t>(c));
        for (const char* p = szAfter; *p; ++p) m_s.push_back(static_cast<char16_t>(*p));
        return *this;
    }
    // The three components narrowed to floats, separated by blanks.
    WQFText& AppendVector(double dX, double dY, double dZ, bool bFixed = false)
    {
        AppendFloat(static_cast<float>(dX), " ", bFixed).AppendFloat(static_cast<float>(dY), " ", bFixed);
        return AppendFloat(static_cast<float>(dZ), "", bFixed);
    }
    bool IsEmpty() const { return m_s.empty(); }
    void Clear() { m_s.clear(); }
    WQString Get() const { return WQString(m_s.c_str()); }

private:
    std::u16string m_s;
};
