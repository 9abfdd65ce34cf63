#pragma once

// Type names of the classes that cross the result-file library's boundary, as the null-argument
// and null-handle texts spell them.

#include <vector>

#include "Block.h"
#include "Case.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "GeometryBlock.h"
#include "GeometryInfoBlock.h"
#include "NodeBlock.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "StateInfoBlock.h"
#include "TransformationResultBlock.h"
#include "TransformationResultValuesBlock.h"
#include "WQFxComponent.h"
#include "tovBindingRuntime.h"
#include "tovImage.h"
#include "tovMat4d.h"
#include "tovPropertySet.h"
#include "tovStr.h"
#include "tovVectors.h"

namespace tovbind {

TOVB_TYPE_NAME(tov::Str, "tov::Str")
TOVB_TYPE_NAME(tov::PropertySet, "tov::PropertySet")
TOVB_TYPE_NAME(tov::Vec3f, "tov::Vec3f")
TOVB_TYPE_NAME(tov::Mat4d, "tov::Mat4d")
TOVB_TYPE_NAME(std::vector<int>, "std::vector< int >")
TOVB_TYPE_NAME(std::vector<float>, "std::vector< float >")
TOVB_TYPE_NAME(std::vector<tov::Vec3f>, "std::vector< tov::Vec3f >")
TOVB_TYPE_NAME(std::vector<tov::wqfx::ElementBlock::ElementType>,
               "std::vector< tov::wqfx::ElementBlock::ElementType >")
TOVB_TYPE_NAME(tov::wqfx::WQFxComponent, "tov::wqfx::WQFxComponent")
TOVB_TYPE_NAME(tov::wqfx::FileSettings, "tov::wqfx::FileSettings")
TOVB_TYPE_NAME(tov::wqfx::File, "tov::wqfx::File")
TOVB_TYPE_NAME(tov::wqfx::Database, "tov::wqfx::Database")
TOVB_TYPE_NAME(tov::wqfx::Case, "tov::wqfx::Case")
TOVB_TYPE_NAME(tov::wqfx::Block, "tov::wqfx::Block")
TOVB_TYPE_NAME(tov::wqfx::ElementBlock, "tov::wqfx::ElementBlock")
TOVB_TYPE_NAME(tov::wqfx::NodeBlock, "tov::wqfx::NodeBlock")
TOVB_TYPE_NAME(tov::wqfx::GeometryBlock, "tov::wqfx::GeometryBlock")
TOVB_TYPE_NAME(tov::wqfx::GeometryInfoBlock, "tov::wqfx::GeometryInfoBlock")
TOVB_TYPE_NAME(tov::wqfx::ResultBlock, "tov::wqfx::ResultBlock")
TOVB_TYPE_NAME(tov::wqfx::ResultValuesBlock, "tov::wqfx::ResultValuesBlock")
TOVB_TYPE_NAME(tov::wqfx::StateInfoBlock, "tov::wqfx::StateInfoBlock")
TOVB_TYPE_NAME(tov::wqfx::TransformationResultBlock, "tov::wqfx::TransformationResultBlock")
TOVB_TYPE_NAME(tov::wqfx::TransformationResultValuesBlock, "tov::wqfx::TransformationResultValuesBlock")

// An entry point writes a block type through the address of a 32-bit integer.
static_assert(sizeof(tov::wqfx::Block::BlockType) == sizeof(int), "block types cross as 32-bit integers");

}  // namespace tovbind
