#pragma once

#include <cstddef>

// Creates the block object for a block type read from a database's table of contents or found
// by scanning its folder.

#include "WQOWQFxBlock.h"

class WQFxBlockFactory
{
public:
    // A new block of the type's class, bound to pDatabase, with no reference yet (the caller
    // takes the first). Null when the allocation fails. A type
    // without a class (HasBlockClass false) fails the assertion "0".
    static WQFxBlock* CreateBlock(WQFxBlockType blockType, WQFxDatabase* pDatabase, int iID);

    // False for the table rows that have no class and for values outside the table, so that
    // readers can refuse them before creating.
    static bool HasBlockClass(WQFxBlockType blockType);

    // True for the classes whose ReadMetaData reads their descriptor (the database's finders and
    // its parse rely on it); the blocks of the other classes need not exist until asked for.
    static bool ReadsMetaData(WQFxBlockType blockType);
    // The size of the object CreateBlock makes for a type that reads its metadata when it is
    // recorded (0 for the others, made when first asked for).
    static size_t MetaDataBlockBytes(WQFxBlockType blockType);
};
