#pragma once

// Fixed tables between the public enumerations of the result-file API and the lower block
// layer's numbers, and the string conversions between the two layers.

#include "ElementBlock.h"
#include "ResultBlock.h"
#include "StateInfoBlock.h"
#include "WQODataMetaData.h"
#include "WQOFEMElement.h"
#include "WQOString.h"
#include "WQOWQFxBlock.h"
#include "rvkString.h"
#include "tovStr.h"

namespace tov {
namespace wqfx {

class Convert
{
public:
    // A lower block or element type outside its table fails an assertion; any other value
    // outside its table is logged and replaced by a neutral value.
    static Block::BlockType apiBinaryIdFromWQFxBlockType(WQFxBlockType blockType);
    static WQFxBlockType apiWQFxBlockTypeFromBinaryId(Block::BlockType blockType);

    static ElementBlock::ElementType binaryIdFromElementType(WQFEMElementType elementType);
    static WQFEMElementType elementTypeFromBinaryId(ElementBlock::ElementType elementType);

    static ResultBlock::ResultMapping apiBinaryIdFromResultMappingType(WQFEMResultMappingType mapping);
    static WQFEMResultMappingType apiResultMappingTypeFromBinaryId(ResultBlock::ResultMapping mapping);

    static ResultBlock::ResultType apiBinaryIdFromResultType(WQFEMResultType resultType);
    static WQFEMResultType apiResultTypeFromBinaryId(ResultBlock::ResultType resultType);

    static StateInfoBlock::ReferenceValueType binaryIdFromReferenceValueType(WQFEMReferenceType referenceType);
    static WQFEMReferenceType referenceValueTypeFromBinaryId(StateInfoBlock::ReferenceValueType referenceType);

    static WQString toWQString(const Str& text);
    // Text bound for an XML entry. The lower layer's strings end at a NUL, so a text holding one
    // is refused (false, with a message naming what the text is) instead of cut there; so is a
    // text holding a character XML cannot hold.
    static bool toStoredText(const Str& text, const rvk::String& what, WQString& stored);
    // Text bound for a data entry of its own (a description, a user text), stored as standard
    // UTF-8 up to a zero byte: a text holding a NUL or a surrogate without its pair is refused
    // (false, with a message naming what the text is, the character and its index).
    static bool toStoredData(const Str& text, const rvk::String& what, WQString& stored);
    // A surrogate without its partner: such a text cannot name an entry or a file.
    static bool holdsLoneSurrogate(const Str& text);
    static bool holdsNul(const Str& text);
    static Str toStr(const WQString& text);
    // The name a caller gave to an entry named folder\prefix + name + suffix, as it was given.
    // An entry of another form gives its last part without the extension.
    static Str entryLeafName(const WQString& entryName, const char16_t* prefix, const char16_t* suffix);

private:
    Convert() = delete;
};

}  // namespace wqfx
}  // namespace tov
