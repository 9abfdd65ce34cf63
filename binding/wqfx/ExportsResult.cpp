// Entry points of result and result values blocks.

#include "tovWQFxBindingTypes.h"

using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::ResultBlock;
using tov::wqfx::ResultValuesBlock;
// Exposes ResultBlock and ResultValuesBlock to a foreign-language client as flat functions, one
// macro line for each. In a TOVB_METHOD line come the exported name, the class, the result type,
// the expression to run on self, and last the types of a0, a1 and so on, in that order. The two
// classes are joined by integer ids, not pointers: a client makes a values block, fills it, and
// adds its id to a result block together with a state id. IntVector is only an alias, so the type
// name registered for std::vector<int> serves it too.
typedef std::vector<int> IntVector;

// Where a member can be called with fewer arguments, the pair of names ending in SWIG_0 and SWIG_1
// covers both forms, and the shorter one spells out the missing value here: state 1, item id -1,
// or an empty item id vector. So ResultBlock_addResultValuesBlock__SWIG_1___ called with 11 runs
// addResultValuesBlock(11, 1). Members that answer bool hand their refusal back as false.
// ResultBlock_Name_set___ has no result to carry that, so it goes through raiseRefusal, which
// raises an argument exception with the last error logged during the call, or with the entry
// point's own name if none was captured.
TOVB_NEW(new_ResultBlock___, ResultBlock, (a0, a1, a2), int, ResultBlock::ResultType, ResultBlock::ResultMapping)
TOVB_DELETE(delete_ResultBlock___, ResultBlock)
TOVB_METHOD(ResultBlock_resultValuesBlocks___, ResultBlock, IntVector, self.resultValuesBlocks(a0), size_t)
TOVB_METHOD(ResultBlock_setResultValuesBlocks__SWIG_0___, ResultBlock, bool, self.setResultValuesBlocks(a0, a1),
            const IntVector&, int)
TOVB_METHOD(ResultBlock_setResultValuesBlocks__SWIG_1___, ResultBlock, bool, self.setResultValuesBlocks(a0, 1),
            const IntVector&)
TOVB_METHOD(ResultBlock_addResultValuesBlock__SWIG_0___, ResultBlock, bool, self.addResultValuesBlock(a0, a1), int,
            int)
TOVB_METHOD(ResultBlock_addResultValuesBlock__SWIG_1___, ResultBlock, bool, self.addResultValuesBlock(a0, 1), int)
TOVB_METHOD(ResultBlock_setDefaultDisplacementScaleFactor___, ResultBlock, void,
            self.setDefaultDisplacementScaleFactor(a0), float)
TOVB_METHOD(ResultBlock_defaultDisplacementScaleFactor___, ResultBlock, float, self.defaultDisplacementScaleFactor())
TOVB_METHOD(ResultBlock_stateIndex___, ResultBlock, size_t, self.stateIndex(a0), int)
TOVB_METHOD(ResultBlock_stateId___, ResultBlock, int, self.stateId(a0), size_t)
TOVB_METHOD(ResultBlock_checkValidity___, ResultBlock, bool, self.checkValidity())
TOVB_REFUSING_METHOD(ResultBlock_Name_set___, ResultBlock, self.setName(a0), const Str&)
TOVB_METHOD(ResultBlock_Name_get___, ResultBlock, Str, self.name())
TOVB_METHOD(ResultBlock_ResultId_set___, ResultBlock, void, self.setResultId(a0), int)
TOVB_METHOD(ResultBlock_ResultId_get___, ResultBlock, int, self.resultId())
TOVB_METHOD(ResultBlock_RelativeDisplacementResults_set___, ResultBlock, void,
            self.setRelativeDisplacementResults(a0), bool)
TOVB_METHOD(ResultBlock_RelativeDisplacementResults_get___, ResultBlock, bool, self.relativeDisplacementResults())
TOVB_METHOD(ResultBlock_Type_get___, ResultBlock, ResultBlock::ResultType, self.type())
TOVB_METHOD(ResultBlock_Mapping_get___, ResultBlock, ResultBlock::ResultMapping, self.mapping())
TOVB_METHOD(ResultBlock_StateCount_get___, ResultBlock, size_t, self.stateCount())
TOVB_UPCAST(ResultBlock_SWIGUpcast___, ResultBlock, Block)

TOVB_NEW(new_ResultValuesBlock___, ResultValuesBlock, (a0, a1, a2), int, ResultValuesBlock::ResultValueDimension, bool)
TOVB_DELETE(delete_ResultValuesBlock___, ResultValuesBlock)
TOVB_METHOD(ResultValuesBlock_mapToBlockId___, ResultValuesBlock, int, self.mapToBlockId())
TOVB_METHOD(ResultValuesBlock_setMapToBlockId___, ResultValuesBlock, bool, self.setMapToBlockId(a0, a1), int,
            Block::BlockType)
TOVB_METHOD(ResultValuesBlock_mapToItemIds___, ResultValuesBlock, IntVector, self.mapToItemIds())
TOVB_METHOD(ResultValuesBlock_resultValues___, ResultValuesBlock, std::vector<float>, self.resultValues())
TOVB_METHOD(ResultValuesBlock_setResultValues__SWIG_0___, ResultValuesBlock, bool, self.setResultValues(a0, a1),
            const std::vector<float>&, const IntVector&)
TOVB_METHOD(ResultValuesBlock_setResultValues__SWIG_1___, ResultValuesBlock, bool,
            self.setResultValues(a0, IntVector()), const std::vector<float>&)
TOVB_METHOD(ResultValuesBlock_allocateResultValues___, ResultValuesBlock, bool, self.allocateResultValues(a0), int)
TOVB_METHOD(ResultValuesBlock_addResultValue1d__SWIG_0___, ResultValuesBlock, bool, self.addResultValue1d(a0, a1),
            float, int)
TOVB_METHOD(ResultValuesBlock_addResultValue1d__SWIG_1___, ResultValuesBlock, bool, self.addResultValue1d(a0, -1),
            float)
TOVB_METHOD(ResultValuesBlock_addResultValue3d__SWIG_0___, ResultValuesBlock, bool,
            self.addResultValue3d(a0, a1, a2, a3), float, float, float, int)
TOVB_METHOD(ResultValuesBlock_addResultValue3d__SWIG_1___, ResultValuesBlock, bool,
            self.addResultValue3d(a0, a1, a2, -1), float, float, float)
TOVB_METHOD(ResultValuesBlock_checkValidity___, ResultValuesBlock, bool, self.checkValidity())
TOVB_METHOD(ResultValuesBlock_HasMapToItemIds_get___, ResultValuesBlock, bool, self.hasMapToItemIds())
TOVB_METHOD(ResultValuesBlock_Dimension_get___, ResultValuesBlock, ResultValuesBlock::ResultValueDimension,
            self.dimension())
TOVB_UPCAST(ResultValuesBlock_SWIGUpcast___, ResultValuesBlock, Block)
