// The block base and the fixed tables between the public enumerations and the lower layer.

#include <gtest/gtest.h>

#include <string>

#include "AssertCapture.h"
#include "Block.h"
#include "Convert_p.h"
#include "WQOWQFxBlockFactory.h"
#include "WqfxTestSupport.h"

namespace {

using tov::wqfx::Block;
using tov::wqfx::Convert;
using tov::wqfx::ElementBlock;
using tov::wqfx::ResultBlock;
using tov::wqfx::StateInfoBlock;

// A block kind over any lower block, to exercise the base on its own.
class ProbeBlock : public Block
{
public:
    // The base constructor gets only the id and runs before m_lower is set, so whatever it checks
    // or logs cannot depend on the lower block.
    ProbeBlock(int blockId, WQFxBlockType lowerType)
        : Block(blockId), m_lower(WQFxBlockFactory::CreateBlock(lowerType, nullptr, blockId))
    {
        // This reference keeps the lower block for the probe's lifetime; the destructor gives it
        // back. Dropping either call would unbalance the count.
        WQRefCountClass::AddRef(m_lower);
    }
    ~ProbeBlock() override { WQRefCountClass::Release(m_lower); }
    // The base's only way to the lower block. The pointer is lent: callers get no reference of
    // their own from this call.
    WQFxBlock* wqfxBlock() const override { return m_lower; }

private:
    WQFxBlock* m_lower;
};

class WqfxBlockBase : public WqfxTest
{
};

TEST_F(WqfxBlockBase, NegativeIdIsLoggedAndFailsTheCheck)
{
    // A negative id does not stop construction. The block exists, keeps -5 and logs the problem,
    // and it is checkValidity() that later reports failure.
    tov::PtrRef<ProbeBlock> block = new ProbeBlock(-5, WQFX_BLOCK_NODES);
    EXPECT_TRUE(logged("Negative block id -5 supplied."));
    EXPECT_EQ(block->blockId(), -5);

    // Without this the line logged by the constructor would satisfy the next check, even if
    // checkValidity() logged nothing.
    clearLog();
    EXPECT_FALSE(block->checkValidity());
    EXPECT_TRUE(logged("Negative block id -5 supplied."));

    // 0 is the lowest id that is accepted, and it must pass without a word in the log.
    tov::PtrRef<ProbeBlock> valid = new ProbeBlock(0, WQFX_BLOCK_NODES);
    clearLog();
    EXPECT_TRUE(valid->checkValidity());
    EXPECT_EQ(log(), "");
}

TEST_F(WqfxBlockBase, KindIsReadFromTheLowerBlock)
{
    const struct
    {
        WQFxBlockType lower;
        Block::BlockType api;
    } rows[] = {
        {WQFX_BLOCK_NODES, Block::NODES},
        {WQFX_BLOCK_ELEMENTS, Block::ELEMENTS},
        {WQFX_BLOCK_GEOMETRY, Block::GEOMETRY},
        {WQFX_BLOCK_GEOMETRY_INFO, Block::GEOMETRY_INFO},
        {WQFX_BLOCK_RESULTS, Block::RESULT},
        {WQFX_BLOCK_RESULT_VALUES, Block::RESULT_VALUES},
        {WQFX_BLOCK_TRANSFORMATION_RESULTS, Block::TRANSFORMATION_RESULT},
        {WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES, Block::TRANSFORMATION_RESULT_VALUES},
        {WQFX_BLOCK_STATE_INFO, Block::STATE_INFO},
    };
    for (const auto& row : rows)
    {
        // The probe hands its base no kind, only the id 3, so blockType() has to go through
        // wqfxBlock() and translate what it finds there.
        tov::PtrRef<ProbeBlock> block = new ProbeBlock(3, row.lower);
        EXPECT_EQ(block->blockType(), row.api) << row.lower;
        // This function takes the public value and returns the lower one, so each row is checked
        // in both directions.
        EXPECT_EQ(Convert::apiWQFxBlockTypeFromBinaryId(row.api), row.lower);
    }

    // A lower kind no public class wraps is a broken file.
    tov::PtrRef<ProbeBlock> faceSet = new ProbeBlock(3, WQFX_BLOCK_INDEXED_FACE_SET);
    const std::string text = failureText([&] { faceSet->blockType(); });
    EXPECT_NE(text.find("Invalid enum value given(WQFxBlockType). Check log for more info."), std::string::npos);
}

// The two directions fail differently. A public value without a row yields WQFX_BLOCK_NONE and a
// log line, while a lower value without one ends in an exception.
TEST_F(WqfxBlockBase, BlockTypesOutsideTheTables)
{
    EXPECT_EQ(Convert::apiWQFxBlockTypeFromBinaryId(static_cast<Block::BlockType>(9)), WQFX_BLOCK_NONE);
    EXPECT_TRUE(logged("Invalid type id 9 given (Block::BlockType)."));

    for (int lower : {1, 6, 13, 22, -1, 999999})
    {
        // Cleared in each round so that a line from an earlier value cannot pass for this one.
        clearLog();
        const std::string text =
            thrownText([&] { Convert::apiBinaryIdFromWQFxBlockType(static_cast<WQFxBlockType>(lower)); });
        // The exception's text is the same for every bad value; only the log carries the number.
        // For 6 it must say "Invalid type enum 6 given (WQFxBlockType)", hence the two checks.
        EXPECT_NE(text.find("Invalid enum value given(WQFxBlockType). Check log for more info."), std::string::npos)
            << lower;
        EXPECT_TRUE(logged("Invalid type enum " + std::to_string(lower) + " given (WQFxBlockType)")) << lower;
    }
}

TEST_F(WqfxBlockBase, ElementTypesBothWays)
{
    // Every public type survives the trip down and back.
    for (int api = ElementBlock::POINTS; api <= ElementBlock::UNKNOWN; ++api)
    {
        const auto type = static_cast<ElementBlock::ElementType>(api);
        // The inner call goes down and the outer one comes back up. The opposite round trip would
        // not hold, because several lower types share one public type.
        EXPECT_EQ(Convert::binaryIdFromElementType(Convert::elementTypeFromBinaryId(type)), type) << api;
    }
    EXPECT_EQ(Convert::elementTypeFromBinaryId(ElementBlock::POINTS), WQFEM_POINTS);
    EXPECT_EQ(Convert::elementTypeFromBinaryId(ElementBlock::POLYHEDRONS), WQFEM_POLYHEDRONS);
    EXPECT_EQ(log(), "");

    // Going up loses detail: THICKSHELL, SHELL and RIGIDSHELL all become QUADS, and QUADS can go
    // back down to only one of them.
    const struct
    {
        WQFEMElementType lower;
        ElementBlock::ElementType api;
    } shared[] = {
        {WQFEM_BRICK, ElementBlock::HEXAHEDRONS},    {WQFEM_THICKSHELL, ElementBlock::QUADS},
        {WQFEM_SHELL, ElementBlock::QUADS},          {WQFEM_RIGIDSHELL, ElementBlock::QUADS},
        {WQFEM_NULL_ELEMENT, ElementBlock::UNKNOWN}, {WQFEM_PYRAMIDS, ElementBlock::PYRAMIDS},
    };
    for (const auto& row : shared) EXPECT_EQ(Convert::binaryIdFromElementType(row.lower), row.api) << row.lower;

    // 18 lies outside the range walked above, where every value converted silently. It falls back
    // to WQFEM_UNKNOWN with a log line, whereas the unlisted lower values below raise an
    // exception.
    EXPECT_EQ(Convert::elementTypeFromBinaryId(static_cast<ElementBlock::ElementType>(18)), WQFEM_UNKNOWN);
    EXPECT_TRUE(logged("Invalid type id 18 given (ElementBlock::ElementType)"));

    for (int lower : {23, -1})
    {
        const std::string text =
            thrownText([&] { Convert::binaryIdFromElementType(static_cast<WQFEMElementType>(lower)); });
        EXPECT_NE(text.find("Invalid enum value given(WQFEMElementType). Check log for more info."), std::string::npos);
        EXPECT_TRUE(logged("Invalid type enum " + std::to_string(lower) + " given (WQFEMElementType)"));
    }
}

TEST_F(WqfxBlockBase, ResultAndReferenceTablesFallBackToNeutralValues)
{
    // -1 is the unset value and passes silently.
    EXPECT_EQ(Convert::apiResultMappingTypeFromBinaryId(static_cast<ResultBlock::ResultMapping>(-1)),
              WQFEM_RESMAPPING_UNDEFINED);
    // Unset and unlisted values differ here: -1 gives 0 silently, while 4 in the table below gives
    // 1 and a log line. For mappings both give WQFEM_RESMAPPING_UNDEFINED, which is 99, so only
    // the log tells them apart.
    EXPECT_EQ(Convert::apiResultTypeFromBinaryId(static_cast<ResultBlock::ResultType>(-1)), 0);
    EXPECT_EQ(Convert::apiResultMappingTypeFromBinaryId(ResultBlock::SURFACE_MAPPING), WQFEM_RESMAPPING_ELEMENT_FACES);
    EXPECT_EQ(Convert::apiResultTypeFromBinaryId(ResultBlock::TENSOR), WQFEM_RESULT_TENSOR);
    EXPECT_EQ(Convert::apiBinaryIdFromResultType(WQFEM_RESULT_DISPLACEMENT), ResultBlock::DISPLACEMENT);
    EXPECT_EQ(Convert::binaryIdFromReferenceValueType(WQFEM_REFERENCE_LOADCASE), StateInfoBlock::LOAD_CASE);
    EXPECT_EQ(log(), "");

    // The conversions run while this array is being built, so all their log lines exist before the
    // loop starts. The log is not cleared between rows, so each message must be unique to its row.
    // Results are held as int to let different enumerations share one table.
    const struct
    {
        int result;
        int expected;
        const char* message;
    } rows[] = {
        {Convert::apiResultMappingTypeFromBinaryId(static_cast<ResultBlock::ResultMapping>(2)), 99,
         "Invalid type id 2 given (WQFEMResultMappingType)."},
        {Convert::apiBinaryIdFromResultMappingType(WQFEM_RESMAPPING_UNDEFINED), ResultBlock::NODE_MAPPING,
         "Invalid type enum 99 given (WQFEMResultMappingType)."},
        {Convert::apiResultTypeFromBinaryId(static_cast<ResultBlock::ResultType>(4)), 1,
         "Invalid type id 4 given (ResultBlock::ResultType)."},
        {Convert::apiBinaryIdFromResultType(WQFEM_RESULT_VISIBILITY), ResultBlock::SCALAR,
         "Invalid type enum 4 given (WQFEMResultType)."},
        {Convert::binaryIdFromReferenceValueType(static_cast<WQFEMReferenceType>(4)), StateInfoBlock::OTHER,
         "Invalid type enum 4 given (WQFEMReferenceType)."},
        {Convert::referenceValueTypeFromBinaryId(static_cast<StateInfoBlock::ReferenceValueType>(4)), 3,
         "Invalid type id 4 given (StateInfoBlock::ReferenceValueType)."},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.result, row.expected) << row.message;
        EXPECT_TRUE(logged(row.message)) << row.message;
    }
}

TEST(WqfxConvertStrings, WideTextPassesBothWays)
{
    EXPECT_TRUE(Convert::toStr(WQString()).isEmpty());
    EXPECT_EQ(Convert::toWQString(tov::Str()).Length(), 0);

    // The last character lies beyond U+FFFF and takes a surrogate pair in UTF-16, so these 10
    // characters fill 11 units. A conversion that dropped or split a pair would show here.
    const char16_t text[] = u"Zähler \u03a9 \U0001F600";
    const WQString wq = Convert::toWQString(tov::Str(text));
    // Wrapped in strings to compare the characters; bare pointers would be compared by address.
    EXPECT_EQ(std::u16string(wq.AsWideChar()), std::u16string(text));
    EXPECT_EQ(Convert::toStr(wq), tov::Str(text));
}

}  // namespace
