/*
 * Translates block, element, mapping, result and reference types between the public block classes
 * and the lower layer's enumerations, and text between Str and WQString. Block and element types
 * are looked up by scanning constant row tables, mappings and result types run through switches,
 * and reference types are cast by number. A value without a counterpart is logged through one
 * shared helper and replaced by a fallback, so a caller gets a usable value back even for a bad
 * one. The checks that refuse a text look at its UTF-16 units before it becomes a WQString, since
 * that step stops at the first zero. Apart from the constant tables, calls share no state.
 */
#include "Convert_p.h"

#include <iterator>

#include "rvkAssert.h"
#include "rvkUtf16.h"
#include "rvkXmlDocument.h"

#include "Log_p.h"

namespace tov {
namespace wqfx {

namespace {

struct BlockTypeRow
{
    Block::BlockType api;
    WQFxBlockType lower;
};

// Each name stands once in either column, so this one table serves both directions and a type
// survives the round trip.
const BlockTypeRow kBlockTypes[] = {
    {Block::NODES, WQFX_BLOCK_NODES},
    {Block::ELEMENTS, WQFX_BLOCK_ELEMENTS},
    {Block::GEOMETRY, WQFX_BLOCK_GEOMETRY},
    {Block::GEOMETRY_INFO, WQFX_BLOCK_GEOMETRY_INFO},
    {Block::RESULT, WQFX_BLOCK_RESULTS},
    {Block::RESULT_VALUES, WQFX_BLOCK_RESULT_VALUES},
    {Block::TRANSFORMATION_RESULT, WQFX_BLOCK_TRANSFORMATION_RESULTS},
    {Block::TRANSFORMATION_RESULT_VALUES, WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES},
    {Block::STATE_INFO, WQFX_BLOCK_STATE_INFO},
};

struct ElementTypeRow
{
    ElementBlock::ElementType api;
    WQFEMElementType lower;
};

// Public to lower; the reverse direction also maps the lower types no public type names.
const ElementTypeRow kElementTypes[] = {
    {ElementBlock::POINTS, WQFEM_POINTS},
    {ElementBlock::BEAMS, WQFEM_BEAMS},
    {ElementBlock::BEAMS_3, WQFEM_BEAMS_3},
    {ElementBlock::TRIANGLES, WQFEM_TRIANGLES},
    {ElementBlock::TRIANGLES_6, WQFEM_TRIANGLES_6},
    {ElementBlock::QUADS, WQFEM_QUADS},
    {ElementBlock::QUADS_8, WQFEM_QUADS_8},
    {ElementBlock::QUADS_9, WQFEM_QUADS_9},
    {ElementBlock::PYRAMIDS, WQFEM_PYRAMIDS},
    {ElementBlock::PYRAMIDS_13, WQFEM_PYRAMIDS_13},
    {ElementBlock::TETRAHEDRONS, WQFEM_TETRAHEDRONS},
    {ElementBlock::TETRAHEDRONS_10, WQFEM_TETRAHEDRONS_10},
    {ElementBlock::HEXAHEDRONS, WQFEM_HEXAHEDRONS},
    {ElementBlock::HEXAHEDRONS_20, WQFEM_HEXAHEDRONS_20},
    {ElementBlock::PENTAHEDRONS, WQFEM_PENTAHEDRONS},
    {ElementBlock::PENTAHEDRONS_15, WQFEM_PENTAHEDRONS_15},
    {ElementBlock::POLYHEDRONS, WQFEM_POLYHEDRONS},
    {ElementBlock::UNKNOWN, WQFEM_UNKNOWN},
};

// Searched after kElementTypes and from lower to public only, so these rows do not reverse:
// WQFEM_SHELL reads as QUADS, and QUADS is written back as WQFEM_QUADS.
const ElementTypeRow kExtraLowerElementTypes[] = {
    {ElementBlock::HEXAHEDRONS, WQFEM_BRICK},
    {ElementBlock::QUADS, WQFEM_THICKSHELL},
    {ElementBlock::QUADS, WQFEM_SHELL},
    {ElementBlock::QUADS, WQFEM_RIGIDSHELL},
    {ElementBlock::UNKNOWN, WQFEM_NULL_ELEMENT},
};

// The message must hold a %1, which takes the number that could not be mapped.
void logInvalid(const char* message, int value)
{
    TOV_WQFX_LOG_ERROR(rvk::String(message).arg(value));
}

}  // namespace

Block::BlockType Convert::apiBinaryIdFromWQFxBlockType(WQFxBlockType blockType)
{
    for (const BlockTypeRow& row : kBlockTypes)
    {
        if (row.lower == blockType) return row.api;
    }
    logInvalid("Invalid type enum %1 given (WQFxBlockType)", static_cast<int>(blockType));
    RVK_FAIL_MSG("Invalid enum value given(WQFxBlockType). Check log for more info.");
    // Reached where the assertion lets execution go on; NODES is also a regular answer, so the log
    // entry is what tells the two apart.
    return Block::NODES;
}

WQFxBlockType Convert::apiWQFxBlockTypeFromBinaryId(Block::BlockType blockType)
{
    for (const BlockTypeRow& row : kBlockTypes)
    {
        if (row.api == blockType) return row.lower;
    }
    logInvalid("Invalid type id %1 given (Block::BlockType).", static_cast<int>(blockType));
    // No row holds WQFX_BLOCK_NONE, so a caller can tell this answer from a mapped type; there is
    // no assertion in this direction.
    return WQFX_BLOCK_NONE;
}

ElementBlock::ElementType Convert::binaryIdFromElementType(WQFEMElementType elementType)
{
    for (const ElementTypeRow& row : kElementTypes)
    {
        if (row.lower == elementType) return row.api;
    }
    for (const ElementTypeRow& row : kExtraLowerElementTypes)
    {
        if (row.lower == elementType) return row.api;
    }
    // WQFEM_UNKNOWN and WQFEM_NULL_ELEMENT have rows and give UNKNOWN silently; a value found in
    // neither table is logged and asserted on.
    logInvalid("Invalid type enum %1 given (WQFEMElementType)", static_cast<int>(elementType));
    RVK_FAIL_MSG("Invalid enum value given(WQFEMElementType). Check log for more info.");
    return ElementBlock::UNKNOWN;
}

WQFEMElementType Convert::elementTypeFromBinaryId(ElementBlock::ElementType elementType)
{
    for (const ElementTypeRow& row : kElementTypes)
    {
        if (row.api == elementType) return row.lower;
    }
    logInvalid("Invalid type id %1 given (ElementBlock::ElementType)", static_cast<int>(elementType));
    return WQFEM_UNKNOWN;
}

ResultBlock::ResultMapping Convert::apiBinaryIdFromResultMappingType(WQFEMResultMappingType mapping)
{
    // Switching on the int sends a number outside the enumeration to the default branch, where it
    // is logged.
    switch (static_cast<int>(mapping))
    {
    case WQFEM_RESMAPPING_NODES: return ResultBlock::NODE_MAPPING;
    case WQFEM_RESMAPPING_ELEMENTS: return ResultBlock::ELEMENT_MAPPING;
    case WQFEM_RESMAPPING_ELEMENT_NODES: return ResultBlock::ELEMENT_NODE_MAPPING;
    case WQFEM_RESMAPPING_ELEMENT_FACES: return ResultBlock::SURFACE_MAPPING;
    default: break;
    }
    logInvalid("Invalid type enum %1 given (WQFEMResultMappingType).", static_cast<int>(mapping));
    return ResultBlock::NODE_MAPPING;
}

WQFEMResultMappingType Convert::apiResultMappingTypeFromBinaryId(ResultBlock::ResultMapping mapping)
{
    switch (static_cast<int>(mapping))
    {
    // -1 becomes undefined without a log entry, while another unmatched number gives the same
    // answer and is logged. The way back differs: WQFEM_RESMAPPING_UNDEFINED has no case in
    // apiBinaryIdFromResultMappingType.
    case -1: return WQFEM_RESMAPPING_UNDEFINED;
    case ResultBlock::NODE_MAPPING: return WQFEM_RESMAPPING_NODES;
    case ResultBlock::ELEMENT_MAPPING: return WQFEM_RESMAPPING_ELEMENTS;
    case ResultBlock::ELEMENT_NODE_MAPPING: return WQFEM_RESMAPPING_ELEMENT_NODES;
    case ResultBlock::SURFACE_MAPPING: return WQFEM_RESMAPPING_ELEMENT_FACES;
    default: break;
    }
    // The message names the lower enumeration, as it always has.
    logInvalid("Invalid type id %1 given (WQFEMResultMappingType).", static_cast<int>(mapping));
    return WQFEM_RESMAPPING_UNDEFINED;
}

ResultBlock::ResultType Convert::apiBinaryIdFromResultType(WQFEMResultType resultType)
{
    switch (static_cast<int>(resultType))
    {
    case WQFEM_RESULT_SCALAR: return ResultBlock::SCALAR;
    case WQFEM_RESULT_VECTOR: return ResultBlock::VECTOR;
    case WQFEM_RESULT_DISPLACEMENT: return ResultBlock::DISPLACEMENT;
    case WQFEM_RESULT_TENSOR: return ResultBlock::TENSOR;
    default: break;
    }
    logInvalid("Invalid type enum %1 given (WQFEMResultType).", static_cast<int>(resultType));
    return ResultBlock::SCALAR;
}

WQFEMResultType Convert::apiResultTypeFromBinaryId(ResultBlock::ResultType resultType)
{
    switch (static_cast<int>(resultType))
    {
    // -1 gives the lower value 0 silently; any other unmatched number is logged and gives
    // WQFEM_RESULT_SCALAR.
    case -1: return static_cast<WQFEMResultType>(0);
    case ResultBlock::SCALAR: return WQFEM_RESULT_SCALAR;
    case ResultBlock::VECTOR: return WQFEM_RESULT_VECTOR;
    case ResultBlock::DISPLACEMENT: return WQFEM_RESULT_DISPLACEMENT;
    case ResultBlock::TENSOR: return WQFEM_RESULT_TENSOR;
    default: break;
    }
    logInvalid("Invalid type id %1 given (ResultBlock::ResultType).", static_cast<int>(resultType));
    return WQFEM_RESULT_SCALAR;
}

StateInfoBlock::ReferenceValueType Convert::binaryIdFromReferenceValueType(WQFEMReferenceType referenceType)
{
    const int value = static_cast<int>(referenceType);
    // The number is carried over as it is, so both enumerations must agree on 0 to 3: a value
    // reordered on one side would change its meaning with no error. A 2 stays 2, while 4 or -1 is
    // logged and becomes OTHER.
    if (value >= 0 && value <= 3) return static_cast<StateInfoBlock::ReferenceValueType>(value);
    logInvalid("Invalid type enum %1 given (WQFEMReferenceType).", value);
    return StateInfoBlock::OTHER;
}

WQFEMReferenceType Convert::referenceValueTypeFromBinaryId(StateInfoBlock::ReferenceValueType referenceType)
{
    const int value = static_cast<int>(referenceType);
    if (value >= 0 && value <= 3) return static_cast<WQFEMReferenceType>(value);
    logInvalid("Invalid type id %1 given (StateInfoBlock::ReferenceValueType).", value);
    return WQFEM_REFERENCE_OTHER;
}

WQString Convert::toWQString(const Str& text)
{
    // The local keeps the buffer alive while WQString reads it. The pointer carries no length, so
    // a text of a, zero, b arrives as a alone.
    const std::u16string units = text.toStdWString();
    return WQString(units.c_str());
}

bool Convert::toStoredText(const Str& text, const rvk::String& what, WQString& stored)
{
    // An empty answer means the text can be stored. On refusal the caller's stored is left as it
    // was.
    const rvk::String unstorable = rvk::unstorableInXml(rvk::String(text.toStdWString()));
    if (!unstorable.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose("The %1 cannot be stored: it holds %2.", {what, unstorable}));
        return false;
    }
    stored = toWQString(text);
    return true;
}

bool Convert::toStoredData(const Str& text, const rvk::String& what, WQString& stored)
{
    size_t position = 0;
    // The check fills position when it finds something; it is used in the message alone.
    const rvk::String unstorable = rvk::unstorableAsUtf8(rvk::String(text.toStdWString()), &position);
    if (!unstorable.isEmpty())
    {
        // A long text is searched in vain without the place.
        TOV_WQFX_LOG_ERROR(rvk::String::compose("The %1 cannot be stored: at index %3 it holds %2.",
                                                {what, unstorable, rvk::String::number(static_cast<unsigned long long>(position))}));
        return false;
    }
    stored = toWQString(text);
    return true;
}

bool Convert::holdsLoneSurrogate(const Str& text)
{
    const std::u16string units = text.toStdWString();
    // Works on UTF-16 units: a high surrogate followed by a low one is a pair and passes, either
    // of them alone does not.
    return rvk::utf16::findLoneSurrogate(units.data(), units.size()) != rvk::utf16::npos;
}

bool Convert::holdsNul(const Str& text)
{
    // Searches the full length of the string, as a search that ended at the first zero would find
    // none.
    return text.toStdWString().find(u'\0') != std::u16string::npos;
}

Str Convert::toStr(const WQString& text)
{
    return Str(text.AsWideChar());
}

Str Convert::entryLeafName(const WQString& entryName, const char16_t* prefix, const char16_t* suffix)
{
    std::u16string name(entryName.AsWideChar(), static_cast<size_t>(entryName.Length()));
    // Either kind of slash ends a folder. A name without one is taken whole.
    const size_t separator = name.find_last_of(u"\\/");
    if (separator != std::u16string::npos) name.erase(0, separator + 1);
    const std::u16string head(prefix);
    const std::u16string tail(suffix);
    // The length test comes first: it keeps the prefix and suffix from overlapping and the
    // subtractions from wrapping below zero. With prefix Part_ and suffix .png, the 11 units of
    // Part_ab.png leave 11 - 5 - 4 = 2, giving ab; Part_.png gives an empty name.
    if (name.size() >= head.size() + tail.size() && name.compare(0, head.size(), head) == 0 &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
        return Str(name.substr(head.size(), name.size() - head.size() - tail.size()));
    const size_t dot = name.rfind(u'.');
    // Cuts at the last dot, so a.b.c becomes a.b. A dot in first place is no extension: .abc stays
    // whole instead of becoming empty.
    if (dot != std::u16string::npos && dot >= 1) name.resize(dot);
    return Str(name);
}

}  // namespace wqfx
}  // namespace tov
