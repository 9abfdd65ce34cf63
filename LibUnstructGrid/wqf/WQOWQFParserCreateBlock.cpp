// The block factory of the legacy result-file parser: one case per block class.
#include "WQOWQF2DPlotBlock.h"
#include "WQOWQFColorBlock.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFOstrixVisibilityBlock.h"
#include "WQOWQFPositionResultBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFTextureBlock.h"
#include "WQOWQFTransformationBlock.h"
#include "WQOWQFTransformationResultBlock.h"
#include "WQOWQFParser.h"
#include "WQOWQFCrossections.h"
#include "WQOWQFDirections.h"
#include "WQOWQFElementPropertiesBlock.h"
#include "WQOWQFOstrixStateInfoBlock.h"
#include "WQOWQFOstrixTransformationBlock.h"
#include "WQOWQFPropertiesBlock.h"
#include "WQOWQFSetBlock.h"

// Turns a block type and an ID into a new block object bound to this parser. The switch picks the
// class. A type without a case leaves the switch and is then range-checked: a value outside the
// enumeration is logged and gives null, while a legal one becomes a WQFUnknownBlock that still
// carries its type. The object is returned as a raw pointer from new and is not registered
// anywhere here, so the caller has to take it over. A new block class needs its own case,
// otherwise its type silently ends up as an unknown block.
WQFBlock* WQFParser::CreateBlock(WQFBlockType type, int iID)
{
    switch (type)
    {
    case WQF_BLOCK_NODES: return new WQFNodeBlock(this, iID);
    case WQF_BLOCK_COLORS: return new WQFColorBlock(this, iID);
    case WQF_BLOCK_MATERIALS: return new WQFMaterialBlock(this, iID);
    case WQF_BLOCK_DESCRIPTION: return new WQFDescriptionBlock(this, iID);
    case WQF_BLOCK_INDEXEDFACESET: return new WQFIndexedFaceSetBlock(this, iID);
    case WQF_BLOCK_ELEMENTS: return new WQFElementBlock(this, iID);
    case WQF_BLOCK_OSTRIXGEOMETRY: return new WQFOstrixGeometryBlock(this, iID);
    case WQF_BLOCK_RESULTS: return new WQFResultBlock(this, iID);
    case WQF_BLOCK_OSTRIXSCALAR: return new WQFOstrixScalarBlock(this, iID);
    case WQF_BLOCK_OSTRIXVECTOR: return new WQFOstrixVectorBlock(this, iID);
    case WQF_BLOCK_OSTRIXDISPLACEMENT: return new WQFOstrixDisplacementBlock(this, iID);
    case WQF_BLOCK_OSTRIXTRANSFORMATION: return new WQFOstrixTransformationBlock(this, iID);
    case WQF_BLOCK_CROSSECTIONS: return new WQFCrossections(this, iID);
    case WQF_BLOCK_DIRECTIONS: return new WQFDirections(this, iID);
    // One class for both keywords; the block keeps the type it was found under.
    case WQF_BLOCK_PROPERTIES:
    case WQF_BLOCK_PROPERTIES_NEW: return new WQFPropertiesBlock(this, iID, type);
    case WQF_BLOCK_OSTRIXSTATEINFO: return new WQFOstrixStateInfoBlock(this, iID);
    case WQF_BLOCK_SET: return new WQFSetBlock(this, iID);
    case WQF_BLOCK_ELEMENTPROPERTIES: return new WQFElementPropertiesBlock(this, iID);
    case WQF_BLOCK_OSTRIXVISIBILITY: return new WQFOstrixVisibilityBlock(this, iID);
    case WQF_BLOCK_TRANSFORMATIONS: return new WQFTransformationBlock(this, iID);
    case WQF_BLOCK_VIEWPOINTS: return new WQFViewpointBlock(this, iID);
    case WQF_BLOCK_OSTRIXCOMMANDS: return new WQFOstrixCommandBlock(this, iID);
    case WQF_BLOCK_2DPLOTSERIES: return new WQF2DPlotSeriesBlock(this, iID);
    // Stored under *UNKNOWN; the last two always under the same ID.
    case WQF_BLOCK_PARTATTRIBUTES: return new WQFUnknownBlock(this, iID, type);
    // The ID passed in is ignored here and in the next case. A caller asking for settings under ID
    // 7 still gets a block created with 1002, so later lookups must not rely on the argument.
    case WQF_BLOCK_SETTINGS: return new WQFUnknownBlock(this, 1002, type);
    case WQF_BLOCK_ITEMS: return new WQFUnknownBlock(this, 1001, type);
    case WQF_BLOCK_TEXTURES: return new WQFTextureBlock(this, iID);
    case WQF_BLOCK_USER: return new WQFUserBlock(this, iID);
    case WQF_BLOCK_INTERNALSTRING: return new WQFInternalStringBlock(this, iID);
    case WQF_BLOCK_POSITIONRESULTS: return new WQFPositionResultBlock(this, iID);
    case WQF_BLOCK_OSTRIXPOSITIONRESULT: return new WQFOstrixPositionResultBlock(this, iID);
    case WQF_BLOCK_TRANSFORMATIONRESULT: return new WQFTransformationResultBlock(this, iID);
    case WQF_BLOCK_2DPLOTDATA: return new WQF2DPlotDataBlock(this, iID);
    default: break;
    }
    // Only types without a case arrive here. Legal values run from 0 to WQF_NUM_BLOCK_TYPES - 1,
    // so the count itself is already refused. The test must stay ahead of the fallback below,
    // which would otherwise wrap a meaningless number in a block.
    if (type < 0 || type >= WQF_NUM_BLOCK_TYPES)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("Illegal block type"));
        // Null is returned for an illegal type only, so callers that pass a type computed from
        // input have to test the result.
        return nullptr;
    }
    // No class (yet) for this type, or a placeholder keyword from a file (*DUMMY1, *DUMMY2,
    // *UNKNOWN): its content is passed over and nothing is kept.
    return new WQFUnknownBlock(this, iID, type);
}
