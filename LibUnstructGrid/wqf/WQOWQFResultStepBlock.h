#pragma once

// The step result blocks *OSTRIXSCALAR, *OSTRIXVECTOR and *OSTRIXDISPLACEMENT: one result over
// the states, each step naming the *RESULTS blocks that hold its values. WQFResultStepBlock
// holds what the three share; each class adds its directives and header fields.

#include <vector>

#include "WQOLinAlgebra.h"
#include "WQOWQFResultStepListBlock.h"

class WQFResultStepBlock : public WQFResultStepListBlock
{
public:
    WQFResultStepBlock(WQFParser* pParser, int iID);

    WQString GetDescription() override;
    bool VerifyBlock() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return GetNumSteps(); }
    void FreeData() override;
    int GetResultID() const { return m_iResultID >= 0 ? m_iResultID : m_iID; }
    void SetResultID(int iResultID) { m_iResultID = iResultID; }
    const WQString& GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    const WQString& GetDescriptionText() const { return m_sDescription; }
    int GetNumResultBlocks(int iStateIndex) const;
    int GetResultBlockID(int iStateIndex, int iIndex) const;

protected:
    enum DirectiveResult
    {
        DIRECTIVE_HANDLED,
        DIRECTIVE_UNKNOWN,
        DIRECTIVE_FAILED
    };

    // A directive of the first pass other than the step directives; the base takes %NAME,
    // %DESCRIPTION and %RESULT_ID.
    virtual DirectiveResult ParseDirective(const WQString& sWord, WQString& sLine);
    virtual bool AcceptsDescriptionBlock() const { return true; }
    // The binary header: its full size, and the fields after the step count, each read only
    // while the parser's byte counter is below iKnown. *piStateFlag gets the state-ID flag.
    virtual int GetFullHeaderSize() const = 0;
    virtual bool ReadOptionalHeaderFields(int iKnown, int* piStateFlag) = 0;
    virtual bool IsStateFlagSet(int iFlag) const { return iFlag != 0; }
    // The binary header record as raw bytes; its data size is filled in when it is written.
    virtual std::vector<unsigned char> MakeHeaderRecord() const = 0;
    // ASCII directives after the name line.
    virtual void WriteAsciiDirectives(bool* pbOK) = 0;
    virtual WQString GetDescriptionDetails() const = 0;
    // The blocks the steps name, and how the verification calls them.
    virtual WQFBlockType GetStepBlockType() const { return WQF_BLOCK_RESULTS; }
    virtual WQString GetStepBlockLabel() const { return WQString(u"Results block"); }
    virtual bool WritesDescription() const { return true; }

    // Reads an int field of the optional header part when the record reaches it.
    bool ReadOptionalInt(int iKnown, int* piValue);
    bool ReadOptionalFloat(int iKnown, float* pfValue);

    WQString m_sName;
    WQString m_sDescription;
    int m_iDescriptionBlockID;
    int m_iResultID;
    bool m_bStateIDsInSteps;
    // The step count of the binary header (steps of a compressed file are made on reading).
    int m_iNumHeaderSteps;
};

// The scalar and the vector block: a result of a section, with the same header record.
class WQFSectionResultStepBlock : public WQFResultStepBlock
{
public:
    WQFSectionResultStepBlock(WQFParser* pParser, int iID);

    void SetSectionID(int iSectionID) { m_iSectionID = iSectionID; }
    int GetSectionID() const { return m_iSectionID; }
    float GetScaleFactor() const { return m_fScaleFactor; }
    // Whether a *RESULTS block of a step (of every step for -1) has that mapping.
    bool HasResultsWithMapping(int iMapping, int iStateIndex);

protected:
    DirectiveResult ParseDirective(const WQString& sWord, WQString& sLine) override;
    int GetFullHeaderSize() const override { return 104; }
    bool ReadOptionalHeaderFields(int iKnown, int* piStateFlag) override;
    std::vector<unsigned char> MakeHeaderRecord() const override;
    void WriteAsciiDirectives(bool* pbOK) override;
    WQString GetDescriptionDetails() const override;

    float m_fScaleFactor;
    int m_iSectionID;
};

class WQFOstrixScalarBlock : public WQFSectionResultStepBlock
{
public:
    WQFOstrixScalarBlock(WQFParser* pParser, int iID);

    float GetOffset() const { return m_fOffset; }

protected:
    DirectiveResult ParseDirective(const WQString& sWord, WQString& sLine) override;
    bool IsStateFlagSet(int iFlag) const override { return iFlag == 1; }
    void WriteAsciiDirectives(bool* pbOK) override;

    float m_fOffset;
};

class WQFOstrixVectorBlock : public WQFSectionResultStepBlock
{
public:
    WQFOstrixVectorBlock(WQFParser* pParser, int iID);

    const WQVector& GetOffset() const { return m_vOffset; }
    bool IsXValues() const { return m_bXValues; }
    bool IsYValues() const { return m_bYValues; }
    bool IsZValues() const { return m_bZValues; }
    bool IsDeformation() const { return m_bDeformation; }

protected:
    DirectiveResult ParseDirective(const WQString& sWord, WQString& sLine) override;
    void WriteAsciiDirectives(bool* pbOK) override;

    WQVector m_vOffset;
    bool m_bXValues;
    bool m_bYValues;
    bool m_bZValues;
    bool m_bDeformation;
};

class WQFOstrixDisplacementBlock : public WQFResultStepBlock
{
public:
    WQFOstrixDisplacementBlock(WQFParser* pParser, int iID);

    float GetDefaultScaleFactor() const { return m_fDefaultScaleFactor; }
    void SetDefaultScaleFactor(float fScale) { m_fDefaultScaleFactor = fScale; }
    bool IsRelative() const { return m_bRelative; }
    void SetRelative(bool bRelative) { m_bRelative = bRelative; }

protected:
    DirectiveResult ParseDirective(const WQString& sWord, WQString& sLine) override;
    bool AcceptsDescriptionBlock() const override { return false; }
    int GetFullHeaderSize() const override { return 108; }
    bool ReadOptionalHeaderFields(int iKnown, int* piStateFlag) override;
    std::vector<unsigned char> MakeHeaderRecord() const override;
    void WriteAsciiDirectives(bool* pbOK) override;
    WQString GetDescriptionDetails() const override;

    float m_fDefaultScaleFactor;
    bool m_bRelative;
};
