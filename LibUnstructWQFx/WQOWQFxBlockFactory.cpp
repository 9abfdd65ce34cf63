/*
 * Maps a block type number to the class that holds such a block, and creates it. HasBlockClass
 * answers first whether a class exists; CreateBlock then makes the object or returns null.
 * ReadsMetaData and MetaDataBlockBytes name the same three types, those whose objects are made as
 * soon as they are recorded. These four lists of types are kept in step by hand, so a new type has
 * to be entered in each one that concerns it.
 */
#include "WQOWQFxBlockFactory.h"

#include <new>

#include "rvkAssert.h"

#include "WQOWQFxCrossSectionsBlock.h"
#include "WQOWQFxElementBlock.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxGeometryInfoBlock.h"
#include "WQOWQFxIFSBlock.h"
#include "WQOWQFxNodeBlock.h"
#include "WQOWQFxParticleTraceGroupBlock.h"
#include "WQOWQFxPlotDataBlock.h"
#include "WQOWQFxPositionResultValuesBlock.h"
#include "WQOWQFxPrecomputedCuttingPlaneBlock.h"
#include "WQOWQFxPrecomputedIsoBlocks.h"
#include "WQOWQFxPrecomputedItemBlock.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WQOWQFxSetBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "WQOWQFxTransformationBlocks.h"

bool WQFxBlockFactory::HasBlockClass(WQFxBlockType blockType)
{
    switch (blockType)
    {
        case WQFX_BLOCK_TEXTURE:
        case WQFX_BLOCK_USER:
        case WQFX_BLOCK_DIRECTIONS:
        case WQFX_BLOCK_PER_ELEMENT_PROPERTIES:
            return false;
        // Of the 23 table numbers the four above are refused and the other 19 pass;
        // WQFX_BLOCK_NONE, 999999, and negative numbers fail the range test.
        default:
            return blockType >= 0 && blockType < WQFX_NUM_BLOCK_TYPES;
    }
}

bool WQFxBlockFactory::ReadsMetaData(WQFxBlockType blockType)
{
    return blockType == WQFX_BLOCK_RESULTS || blockType == WQFX_BLOCK_SET ||
           blockType == WQFX_BLOCK_TRANSFORMATION_RESULTS;
}

size_t WQFxBlockFactory::MetaDataBlockBytes(WQFxBlockType blockType)
{
    // A type added to ReadsMetaData needs its size here too, or its object would be counted as 0
    // bytes.
    switch (blockType)
    {
        case WQFX_BLOCK_RESULTS: return sizeof(WQFxResultBlock);
        case WQFX_BLOCK_SET: return sizeof(WQFxSetBlock);
        case WQFX_BLOCK_TRANSFORMATION_RESULTS: return sizeof(WQFxTransformationResultsBlock);
        default: return 0;
    }
}

WQFxBlock* WQFxBlockFactory::CreateBlock(WQFxBlockType blockType, WQFxDatabase* pDatabase, int iID)
{
    // The nothrow form turns a failed allocation of the object itself into null; an exception from
    // a constructor still passes through. The cases are the 19 types for which HasBlockClass is
    // true.
    switch (blockType)
    {
        case WQFX_BLOCK_NODES: return new (std::nothrow) WQFxNodeBlock(pDatabase, iID);
        case WQFX_BLOCK_INDEXED_FACE_SET: return new (std::nothrow) WQFxIndexedFaceSetBlock(pDatabase, iID);
        case WQFX_BLOCK_ELEMENTS: return new (std::nothrow) WQFxElementBlock(pDatabase, iID);
        case WQFX_BLOCK_GEOMETRY: return new (std::nothrow) WQFxGeometryBlock(pDatabase, iID);
        case WQFX_BLOCK_RESULT_VALUES: return new (std::nothrow) WQFxResultValuesBlock(pDatabase, iID);
        case WQFX_BLOCK_RESULTS: return new (std::nothrow) WQFxResultBlock(pDatabase, iID);
        case WQFX_BLOCK_CROSS_SECTIONS: return new (std::nothrow) WQFxCrossSectionsBlock(pDatabase, iID);
        case WQFX_BLOCK_STATE_INFO: return new (std::nothrow) WQFxStateInfoBlock(pDatabase, iID);
        case WQFX_BLOCK_SET: return new (std::nothrow) WQFxSetBlock(pDatabase, iID);
        case WQFX_BLOCK_PLOT2D: return new (std::nothrow) WQFx2DPlotDataBlock(pDatabase, iID);
        case WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES:
            return new (std::nothrow) WQFxTransformationResultValuesBlock(pDatabase, iID);
        case WQFX_BLOCK_TRANSFORMATION_RESULTS:
            return new (std::nothrow) WQFxTransformationResultsBlock(pDatabase, iID);
        case WQFX_BLOCK_PRECOMPUTED_ITEM: return new (std::nothrow) WQFxPrecomputedItemBlock(pDatabase, iID);
        case WQFX_BLOCK_POSITION_RESULT_VALUES:
            return new (std::nothrow) WQFxPositionResultValuesBlock(pDatabase, iID);
        case WQFX_BLOCK_GEOMETRY_INFO: return new (std::nothrow) WQFxGeometryInfoBlock(pDatabase, iID);
        case WQFX_BLOCK_PRECOMPUTED_CUTTING_PLANE:
            return new (std::nothrow) WQFxPrecomputedCuttingPlaneBlock(pDatabase, iID);
        case WQFX_BLOCK_PRECOMPUTED_ISOSURFACE:
            return new (std::nothrow) WQFxPrecomputedIsosurfaceBlock(pDatabase, iID);
        case WQFX_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP:
            return new (std::nothrow) WQFxPrecomputedParticleTraceGroupBlock(pDatabase, iID);
        case WQFX_BLOCK_PRECOMPUTED_ISOVOLUME:
            return new (std::nothrow) WQFxPrecomputedIsovolumeBlock(pDatabase, iID);
        // Callers that test HasBlockClass first do not get here. If the assertion lets execution
        // go on, the result is null, the same as for a failed allocation.
        default:
            // The classless rows and values outside the table.
            RVK_ASSERT(0);
            return nullptr;
    }
}
