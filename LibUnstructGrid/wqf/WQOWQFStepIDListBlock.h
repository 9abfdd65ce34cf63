#pragma once

// What *OSTRIXVISIBILITY and *OSTRIXPOSITIONRESULT share: a result over the states whose steps,
// as found in a file, each list the IDs of the *RESULTS blocks holding the step's values. The
// steps are kept in plain per-step arrays; Base is the block base the class derives from.

#include <vector>

#include "WQOWQFResultStepListBlock.h"

template <class Base>
class WQFStepIDListBlock : public Base
{
public:
    WQFStepIDListBlock(WQFParser* pParser, int iID);

    bool VerifyBlock() override;
    void FreeData() override;

    // The steps found by the first pass.
    int GetNumFileSteps() const { return m_iNumSteps; }
    // A step of a read block; null when the block is not read or the index is outside.
    const WQFResultStepInfo* GetFileStep(int iStepIndex) const;
    // Of the step covering the zero-based state index: its ID count (-1 without such a step),
    // or its ID at iIndex (-1 when there is none).
    int GetNumResultBlocks(int iStateIndex) const;
    int GetResultBlockID(int iStateIndex, int iIndex) const;

    const WQString& GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    const WQString& GetDescriptionText() const { return m_sDescription; }
    void SetDescriptionText(const WQString& sDescription) { m_sDescription = sDescription; }
    int GetDescriptionBlockID() const { return m_iDescriptionBlockID; }

protected:
    using Base::m_bParsed;
    using Base::m_bRead;
    using Base::m_pParser;

    enum DirectiveResult
    {
        DIRECTIVE_HANDLED,
        DIRECTIVE_UNKNOWN
    };

    // A first-pass directive of the block's own (the shared ones are %NAME, %DESCRIPTION and
    // the step directives).
    virtual DirectiveResult ParseOwnDirective(const WQString& sWord, const WQString& sLine) = 0;
    // The answer of the first pass to a directive nobody knows.
    virtual bool RejectDirective() = 0;

    int FindFileStepForState(int iStateIndex) const;

    // After StoreDataPosition: the directives and the per-step ID counts of the ASCII form.
    bool ParseAsciiSteps();
    // After SeekToDataPosition: the steps of the ASCII form.
    bool ReadAsciiSteps();
    // After SkipHeader: the steps of the binary data section.
    bool ReadBinarySteps();

    WQString m_sName;
    WQString m_sDescription;
    int m_iDescriptionBlockID;
    int m_iNumSteps;
    std::vector<int> m_aiNumResultBlockIDs;
    std::vector<WQFResultStepInfo> m_aSteps;
};

extern template class WQFStepIDListBlock<WQFBlock>;
extern template class WQFStepIDListBlock<WQFResultStepListBlock>;
