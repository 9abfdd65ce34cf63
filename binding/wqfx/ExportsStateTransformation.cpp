// Entry points of state info, transformation result and transformation result values blocks.

#include "tovWQFxBindingTypes.h"

using tov::Mat4d;
using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::StateInfoBlock;
using tov::wqfx::TransformationResultBlock;
using tov::wqfx::TransformationResultValuesBlock;
// Exposes state descriptions and rigid or other matrix transformations per state to a
// foreign-language client as flat functions. A StateInfoBlock lists the states and groups of
// states. A TransformationResultBlock lists, for a state, the ids of its values blocks, and each
// TransformationResultValuesBlock holds one matrix and the id and type of the block that it moves.
// The three refer to each other by integer ids alone, so the client has to use the same state ids
// and block ids throughout. The upcast lines let a derived handle be used where a Block is
// expected.
typedef std::vector<int> IntVector;

// State indexes and state ids are different numbers here: stateIndex turns an int id into a size_t
// index, stateId goes the other way, and groups list ids. The SWIG_1 forms fill in state 1, so
// adding values block 31 alone runs addTransformationResultValuesBlock(31, 1).
// TransformationResultValuesBlock_mapToBlockId___ also writes the target's type through its
// pointer argument, which relies on the block type being as wide as an int, as the header asserts.
// Name_set goes through raiseRefusal because it has no result in which to report a refusal.
TOVB_NEW(new_StateInfoBlock___, StateInfoBlock, ())
TOVB_DELETE(delete_StateInfoBlock___, StateInfoBlock)
TOVB_METHOD(StateInfoBlock_addStateInfo___, StateInfoBlock, bool, self.addStateInfo(a0, a1, a2, a3), int, const Str&,
            float, StateInfoBlock::ReferenceValueType)
TOVB_METHOD(StateInfoBlock_stateIndex___, StateInfoBlock, size_t, self.stateIndex(a0), int)
TOVB_METHOD(StateInfoBlock_stateId___, StateInfoBlock, int, self.stateId(a0), size_t)
TOVB_METHOD(StateInfoBlock_stateName___, StateInfoBlock, Str, self.stateName(a0), size_t)
TOVB_METHOD(StateInfoBlock_stateReferenceValue___, StateInfoBlock, float, self.stateReferenceValue(a0), size_t)
TOVB_METHOD(StateInfoBlock_stateReferenceValueType___, StateInfoBlock, StateInfoBlock::ReferenceValueType,
            self.stateReferenceValueType(a0), size_t)
TOVB_METHOD(StateInfoBlock_addGroupInfo___, StateInfoBlock, bool, self.addGroupInfo(a0, a1, a2), int, const Str&,
            const IntVector&)
TOVB_METHOD(StateInfoBlock_groupCount___, StateInfoBlock, size_t, self.groupCount())
TOVB_METHOD(StateInfoBlock_groupId___, StateInfoBlock, int, self.groupId(a0), size_t)
TOVB_METHOD(StateInfoBlock_groupName___, StateInfoBlock, Str, self.groupName(a0), size_t)
TOVB_METHOD(StateInfoBlock_groupStateIds___, StateInfoBlock, IntVector, self.groupStateIds(a0), size_t)
TOVB_METHOD(StateInfoBlock_checkValidity___, StateInfoBlock, bool, self.checkValidity())
TOVB_METHOD(StateInfoBlock_StateCount_get___, StateInfoBlock, size_t, self.stateCount())
TOVB_UPCAST(StateInfoBlock_SWIGUpcast___, StateInfoBlock, Block)

TOVB_NEW(new_TransformationResultBlock___, TransformationResultBlock, (a0), int)
TOVB_DELETE(delete_TransformationResultBlock___, TransformationResultBlock)
TOVB_METHOD(TransformationResultBlock_transformationResultValuesBlocks___, TransformationResultBlock, IntVector,
            self.transformationResultValuesBlocks(a0), size_t)
TOVB_METHOD(TransformationResultBlock_transformationResultValuesBlockCount___, TransformationResultBlock, int,
            self.transformationResultValuesBlockCount(a0), size_t)
TOVB_METHOD(TransformationResultBlock_addTransformationResultValuesBlock__SWIG_0___, TransformationResultBlock, bool,
            self.addTransformationResultValuesBlock(a0, a1), int, int)
TOVB_METHOD(TransformationResultBlock_addTransformationResultValuesBlock__SWIG_1___, TransformationResultBlock, bool,
            self.addTransformationResultValuesBlock(a0, 1), int)
TOVB_METHOD(TransformationResultBlock_setTransformationResultValuesBlocks__SWIG_0___, TransformationResultBlock, bool,
            self.setTransformationResultValuesBlocks(a0, a1), const IntVector&, int)
TOVB_METHOD(TransformationResultBlock_setTransformationResultValuesBlocks__SWIG_1___, TransformationResultBlock, bool,
            self.setTransformationResultValuesBlocks(a0, 1), const IntVector&)
TOVB_METHOD(TransformationResultBlock_stateIndex___, TransformationResultBlock, size_t, self.stateIndex(a0), int)
TOVB_METHOD(TransformationResultBlock_stateId___, TransformationResultBlock, int, self.stateId(a0), size_t)
TOVB_METHOD(TransformationResultBlock_checkValidity___, TransformationResultBlock, bool, self.checkValidity())
TOVB_REFUSING_METHOD(TransformationResultBlock_Name_set___, TransformationResultBlock, self.setName(a0), const Str&)
TOVB_METHOD(TransformationResultBlock_Name_get___, TransformationResultBlock, Str, self.name())
TOVB_METHOD(TransformationResultBlock_ResultId_set___, TransformationResultBlock, void, self.setResultId(a0), int)
TOVB_METHOD(TransformationResultBlock_ResultId_get___, TransformationResultBlock, int, self.resultId())
TOVB_METHOD(TransformationResultBlock_StateCount_get___, TransformationResultBlock, size_t, self.stateCount())
TOVB_UPCAST(TransformationResultBlock_SWIGUpcast___, TransformationResultBlock, Block)

TOVB_NEW(new_TransformationResultValuesBlock___, TransformationResultValuesBlock, (a0), int)
TOVB_DELETE(delete_TransformationResultValuesBlock___, TransformationResultValuesBlock)
TOVB_METHOD(TransformationResultValuesBlock_mapToBlockId___, TransformationResultValuesBlock, int,
            self.mapToBlockId(a0), Block::BlockType*)
TOVB_METHOD(TransformationResultValuesBlock_setMapToBlockId___, TransformationResultValuesBlock, bool,
            self.setMapToBlockId(a0, a1), int, Block::BlockType)
TOVB_METHOD(TransformationResultValuesBlock_checkValidity___, TransformationResultValuesBlock, bool,
            self.checkValidity())
TOVB_METHOD(TransformationResultValuesBlock_Matrix_set___, TransformationResultValuesBlock, void, self.setMatrix(a0),
            const Mat4d&)
TOVB_METHOD(TransformationResultValuesBlock_Matrix_get___, TransformationResultValuesBlock, Mat4d, self.matrix())
TOVB_UPCAST(TransformationResultValuesBlock_SWIGUpcast___, TransformationResultValuesBlock, Block)
