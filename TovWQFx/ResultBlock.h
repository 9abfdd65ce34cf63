#pragma once

#include <cstddef>
#include <vector>

#include "Block.h"
#include "tovStr.h"

class WQFxResultBlock;

namespace tov {
namespace wqfx {

class ResultBlockPrivate;

class ResultBlock : public Block
{
public:
    enum ResultType : int
    {
        SCALAR = 0,
        VECTOR = 1,
        DISPLACEMENT = 2,
        TENSOR = 3
    };

    // The numbers are the stored mapping codes shifted by one; there is no value 2.
    enum ResultMapping : int
    {
        NODE_MAPPING = 0,
        ELEMENT_MAPPING = 1,
        ELEMENT_NODE_MAPPING = 3,
        SURFACE_MAPPING = 4
    };

    // For writing: a new block without states whose result id is still unset. An invalid type
    // or mapping, or a displacement mapped other than to nodes, is logged and replaced, and no
    // database writes the block.
    ResultBlock(int blockId, ResultType type, ResultMapping mapping);
    // Around a block read from a file; takes one reference on it.
    ResultBlock(WQFxResultBlock* block, int blockId);
    ~ResultBlock() override;

    Str name() const;
    void setName(const Str& name);

    int resultId() const;
    // A blank name becomes the default one, "<Type> result <id>".
    void setResultId(int resultId);

    bool relativeDisplacementResults() const;
    void setRelativeDisplacementResults(bool relativeDisplacementResults);
    float defaultDisplacementScaleFactor() const;
    void setDefaultDisplacementScaleFactor(float scaleFactor);

    ResultType type() const;
    ResultMapping mapping() const;

    // Reading addresses the per-state records by position, writing by state id.
    size_t stateCount() const;
    // The largest size_t when stateId is negative or no record has it.
    size_t stateIndex(int stateId) const;
    // -1 when stateIndex is out of range.
    int stateId(size_t stateIndex) const;
    // Empty when stateIndex is out of range.
    std::vector<int> resultValuesBlocks(size_t stateIndex) const;

    bool addResultValuesBlock(int resultValuesBlockId, int stateId = 1);
    // Replaces the whole list of the given state.
    bool setResultValuesBlocks(const std::vector<int>& resultValuesBlockIds, int stateId = 1);

    bool checkValidity() const override;
    WQFxBlock* wqfxBlock() const override;

private:
    ResultBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
