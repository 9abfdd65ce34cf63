/*
 * Settles the choices that WQFResultStepBlock leaves to a concrete block: header size, optional
 * fields, block type and label of the step entries, and which parts are written. The public
 * accessors only give the inherited result block queries a name that fits transformations.
 */
#pragma once

// *OSTRIXTRANSFORMATION: the part transformations over the states; each step names the
// *TRANSFORMATIONRESULT blocks that hold the transformations of that step.

#include "WQOWQFResultStepBlock.h"

class WQFOstrixTransformationBlock : public WQFResultStepBlock
{
public:
    WQFOstrixTransformationBlock(WQFParser* pParser, int iID);

    WQString GetDescription() override;

    int GetNumTransformationResults(int iStateIndex) const { return GetNumResultBlocks(iStateIndex); }
    int GetTransformationResultID(int iStateIndex, int iIndex) const { return GetResultBlockID(iStateIndex, iIndex); }

protected:
    bool AcceptsDescriptionBlock() const override { return false; }
    // Must agree with the struct that MakeHeaderRecord copies out.
    int GetFullHeaderSize() const override { return 100; }
    bool ReadOptionalHeaderFields(int iKnown, int* piStateFlag) override;
    std::vector<unsigned char> MakeHeaderRecord() const override;
    // Nothing is added to the ASCII form, in line with the description being refused and not
    // written.
    void WriteAsciiDirectives(bool*) override {}
    WQString GetDescriptionDetails() const override { return WQString(u""); }
    WQFBlockType GetStepBlockType() const override { return WQF_BLOCK_TRANSFORMATIONRESULT; }
    WQString GetStepBlockLabel() const override { return WQString(u"Transformation results block"); }
    bool WritesDescription() const override { return false; }
};
