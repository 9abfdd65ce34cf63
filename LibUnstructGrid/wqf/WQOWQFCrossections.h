#pragma once

// *CROSSECTIONS: the beam cross sections of a model, each with its shape type, the shape's
// parameters, up to three eccentricity vectors and an offset in local Y and Z.

#include <deque>

#include "WQOFloatArray.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFBlocks.h"

// Shape types; the same numbers are the binary codes.
constexpr int WQF_CROSSECTION_NONE = -999;

struct WQFCrossectionData
{
    int iType = WQF_CROSSECTION_NONE;
    WQFloatArray afParameters;
    WQVector aEccentricities[3] = {WQVector(0.0, 0.0, 0.0), WQVector(0.0, 0.0, 0.0), WQVector(0.0, 0.0, 0.0)};
    float fOffsetY = 0.0f;
    float fOffsetZ = 0.0f;

    bool HasEccentricities() const { return GetNumEccentricities() > 0; }
    // The number of vectors up to the last one that is not exactly zero.
    int GetNumEccentricities() const;
    bool HasOffsets() const;
};

class WQFCrossections : public WQFBlock
{
public:
    WQFCrossections(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumCrossections; }
    void FreeData() override { m_bRead = false; }

    void SetNumCrossections(int iNum);
    int GetNumCrossections() const { return static_cast<int>(m_aCrossections.size()); }
    const WQFCrossectionData& GetCrossection(int iCSIndex) const;
    void SetType(int iType, int iCSIndex);
    void SetParameters(const WQFloatArray& afParameters, int iCSIndex);
    void SetEccentricities(const WQVector& v1, const WQVector& v2, const WQVector& v3, int iCSIndex);
    void SetOffsets(float fY, float fZ, int iCSIndex);
    WQVector GetEccentricity(int iIndex, int iCSIndex) const;
    float GetOffsetY(int iCSIndex) const;
    float GetOffsetZ(int iCSIndex) const;

    // The shape keyword of a type ("NONE" for any type outside the table), and the type of a
    // keyword (false for an unknown one).
    static WQString GetTypeKeyword(int iType);
    static bool GetTypeFromKeyword(const WQString& sKeyword, int* piType);

private:
    bool ReadBinarySection(WQFCrossectionData* pSection);
    bool CheckParameterLine(const WQString& sLine);
    // The line after an eccentricity or offset directive, with the word counts it may have.
    bool ReadValueLine(WQString* psLine, const int* piCounts, int iNumCounts, const char16_t* szDirective);
    WQFCrossectionData* CheckedSection(int iCSIndex);
    const WQFCrossectionData* CheckedSection(int iCSIndex) const;

    int m_iNumCrossections;
    // In pieces: a small compressed file may hold millions of cross sections, each many times its
    // bytes in memory, which one array would have to hold in one allocation.
    std::deque<WQFCrossectionData> m_aCrossections;
};
