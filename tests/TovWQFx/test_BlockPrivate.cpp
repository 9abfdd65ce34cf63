#include <type_traits>

#include <gtest/gtest.h>

#include "ElementBlock_p.h"
#include "GeometryBlock_p.h"
#include "GeometryInfoBlock_p.h"
#include "NodeBlock_p.h"
#include "ResultBlock_p.h"
#include "ResultValuesBlock_p.h"
#include "StateInfoBlock_p.h"
#include "TransformationResultBlock_p.h"
#include "TransformationResultValuesBlock_p.h"

namespace {

using namespace tov::wqfx;

// A private part holds one reference on its lower block and gives it back when it goes: a copy
// would give it back twice.
template <typename Part>
class BlockPrivatePart : public ::testing::Test
{
};
using Parts = ::testing::Types<ElementBlockPrivate, GeometryBlockPrivate, GeometryInfoBlockPrivate, NodeBlockPrivate,
                               ResultBlockPrivate, ResultValuesBlockPrivate, StateInfoBlockPrivate,
                               TransformationResultBlockPrivate, TransformationResultValuesBlockPrivate>;
TYPED_TEST_SUITE(BlockPrivatePart, Parts);

TYPED_TEST(BlockPrivatePart, CannotBeCopied)
{
    EXPECT_FALSE(std::is_copy_constructible<TypeParam>::value);
    EXPECT_FALSE(std::is_copy_assignable<TypeParam>::value);
    EXPECT_FALSE(std::is_move_constructible<TypeParam>::value);
}

}  // namespace
