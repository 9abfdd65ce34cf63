#pragma once

// Expansion of beam elements into surfaces: a cross section is swept from a beam's start
// node to its end node and appended as triangles to the caller's vertex, index and tag lists.
// WQElementExpansions is the store of one element set: the sections it owns and, per element,
// the section it uses, its orientation vector and its eccentricities.
//
// Plate sections work in the section frame: ex along the beam, ey = normalised(O x ex) for
// the orientation vector O, ez = ex x ey; a section point (y, z) lies at P + y ey + z ez
// minus the offset vector. Round sections are built along +z and turned onto the beam; they
// ignore the orientation vector and the offsets.

#include <cstdint>
#include <vector>

#include "WQOArray.h"
#include "WQOLinAlgebra.h"
#include "WQOTemplateArray.h"
#include "WQOVectorArray.h"

namespace rvk {
template<typename T> class Vector3;
}

class WQFloatArray;
class WQStringArray;
struct WQBeamSurfaceCall;

enum WQBeamCrossSectionType
{
    WQ_BEAM_SECTION_IORH = 0,
    WQ_BEAM_SECTION_PIPE = 1,
    WQ_BEAM_SECTION_BOX = 2,
    WQ_BEAM_SECTION_CYLINDER = 3,
    WQ_BEAM_SECTION_L = 4,
    WQ_BEAM_SECTION_CHANNEL = 5,
    WQ_BEAM_SECTION_BAR = 6,
    WQ_BEAM_SECTION_UNSYMMETRIC_I = 7,
    WQ_BEAM_SECTION_CONE = 8,
    WQ_BEAM_SECTION_UNKNOWN = -999
};

// Number of slices of the round sections.
const int WQ_BEAM_SECTION_NUM_SLICES = 8;

class WQElementExpansion
{
public:
    virtual ~WQElementExpansion();

    // The section's own parameters, without the offsets; the caller owns the array.
    virtual WQFloatArray* GetValues() const = 0;
    // Appends the names and the values of all parameters, offsets first; clears neither.
    virtual void GetParameters(WQStringArray& asNames, WQFloatArray& afValues) const = 0;
    // Offsets from items 0 and 1, the own parameters from item 2 on; too few items fail an
    // assertion and change nothing.
    virtual void SetValues(const WQFloatArray& afValues) = 0;
    virtual void Scale(float fFactor) = 0;

    int GetKind() const { return m_iKind; }
    int GetSectionType() const { return m_iSectionType; }

protected:
    WQElementExpansion(int iKind, int iSectionType);

private:
    int m_iKind;
    int m_iSectionType;
};

class WQBeamCrossSection : public WQElementExpansion
{
public:
    void GetParameters(WQStringArray& asNames, WQFloatArray& afValues) const override;
    void SetValues(const WQFloatArray& afValues) override;
    void Scale(float fFactor) override;

    // -1 for sections that are not round.
    virtual float GetRadius() const;

    // Appends the swept surface: triangle corners shifted by the vertex count found in
    // aVertices, the vertices, and per vertex the tag of the beam end it lies on. The beam
    // runs from start + s ecc1 to end + s ecc2 with s = fEccentricityScale. bFaceted gives
    // the side faces of the round prisms vertices of their own.
    virtual void Expand(const WQVector& startNode, const WQVector& endNode, const WQVector& orientation,
                        const WQVector& startEccentricity, const WQVector& endEccentricity,
                        float fEccentricityScale, uint32_t uiStartTag, uint32_t uiEndTag,
                        std::vector<uint32_t>& auiTriangles, std::vector<rvk::Vector3<float>>& aVertices,
                        std::vector<uint32_t>& auiVertexTags, bool bFaceted) const;

    void SetOffsets(float fOffsetY, float fOffsetZ);
    float GetOffsetY() const { return m_fOffsetY; }
    float GetOffsetZ() const { return m_fOffsetZ; }

protected:
    explicit WQBeamCrossSection(int iSectionType);

    // One parameter of a concrete section: its name and its field, a float or the int
    // "Orientation".
    struct Param
    {
        const char16_t* szName;
        float* pfValue;
        int* piValue;
    };
    static const int MAX_PARAMS = 8;

    WQFloatArray* NewValues(const Param* aParams, int iNumParams) const;
    void AppendParameters(const Param* aParams, int iNumParams, WQStringArray& asNames, WQFloatArray& afValues) const;
    // The caller has checked the item count.
    void TakeValues(const Param* aParams, int iNumParams, const WQFloatArray& afValues);
    void ScaleParams(const Param* aParams, int iNumParams, float fFactor);

private:
    float m_fOffsetY;
    float m_fOffsetZ;
};

// The concrete sections, created by WQCreateBeamCrossSection; the comment above each class
// lists its parameters after the offsets, in value-array order.
#define WQ_BEAM_SECTION_CLASS_BODY(Class)                                                              \
public:                                                                                               \
    Class();                                                                                          \
    WQFloatArray* GetValues() const override;                                                         \
    void GetParameters(WQStringArray& asNames, WQFloatArray& afValues) const override;               \
    void SetValues(const WQFloatArray& afValues) override;                                            \
    void Scale(float fFactor) override;                                                               \
    void Expand(const WQVector& startNode, const WQVector& endNode, const WQVector& orientation,       \
                const WQVector& startEccentricity, const WQVector& endEccentricity, float fEccentricityScale, \
                uint32_t uiStartTag, uint32_t uiEndTag, std::vector<uint32_t>& auiTriangles,          \
                std::vector<rvk::Vector3<float>>& aVertices, std::vector<uint32_t>& auiVertexTags,     \
                bool bFaceted) const override;                                                        \
                                                                                                      \
private:                                                                                              \
    int Params(Param* aParams) const;                                                                 \
    void BuildSurface(const WQBeamSurfaceCall& call) const;

// Height, WidthTop, ThicknessTop, ThicknessWeb, WidthBottom, ThicknessBottom
class WQBeamCrossSectionIORH : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionIORH)
    float m_fHeight, m_fWidthTop, m_fThicknessTop, m_fThicknessWeb, m_fWidthBottom, m_fThicknessBottom;
};

// OuterDiameter, Thickness; closed at both ends by flat rings.
class WQBeamCrossSectionPipe : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionPipe)
public:
    float GetRadius() const override;

private:
    float m_fOuterDiameter, m_fThickness;
};

// Height, Width, ThicknessTop, ThicknessWebs, ThicknessBottom
class WQBeamCrossSectionBox : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionBox)
    float m_fHeight, m_fWidth, m_fThicknessTop, m_fThicknessWebs, m_fThicknessBottom;
};

// OuterDiameter; the side of the prism only.
class WQBeamCrossSectionCylinder : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionCylinder)
public:
    float GetRadius() const override;

private:
    float m_fOuterDiameter;
};

// Height, Width, ThicknessWeb, ThicknessFlange, Orientation (1: web at +y, else at -y)
class WQBeamCrossSectionL : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionL)
    float m_fHeight, m_fWidth, m_fThicknessWeb, m_fThicknessFlange;
    int m_iOrientation;
};

// Height, Width, ThicknessWeb, ThicknessFlange, Orientation (1: web at +y, else at -y)
class WQBeamCrossSectionChannel : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionChannel)
    float m_fHeight, m_fWidth, m_fThicknessWeb, m_fThicknessFlange;
    int m_iOrientation;
};

// Height, WidthTop, WidthBottom: a trapezoid.
class WQBeamCrossSectionBar : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionBar)
    float m_fHeight, m_fWidthTop, m_fWidthBottom;
};

// Height, ThicknessWeb, WidthTop, WidthTopPos, ThicknessTop, WidthBottom, WidthBottomPos,
// ThicknessBottom; the positions give the +y edge of each flange. Its offset vector is
// -OffsetY ey + OffsetZ ez.
class WQBeamCrossSectionUnsymmetricI : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionUnsymmetricI)
    float m_fHeight, m_fThicknessWeb, m_fWidthTop, m_fWidthTopPos, m_fThicknessTop, m_fWidthBottom,
        m_fWidthBottomPos, m_fThicknessBottom;
};

// OuterDiameter1, OuterDiameter2: a pointed cone from the start to the end node whose base
// has the first diameter.
class WQBeamCrossSectionCone : public WQBeamCrossSection
{
    WQ_BEAM_SECTION_CLASS_BODY(WQBeamCrossSectionCone)
public:
    float GetRadius() const override;

private:
    float m_fOuterDiameter1, m_fOuterDiameter2;
};

#undef WQ_BEAM_SECTION_CLASS_BODY

// A new section of the type (owned by the caller) filled by SetValues(afValues); null for a
// number that is no type. -999, the unknown type, fails an assertion.
WQBeamCrossSection* WQCreateBeamCrossSection(int iType, const WQFloatArray& afValues);

class WQElementExpansions
{
public:
    // iNumEccPerElmt eccentricity vectors per element (none when below 1); with
    // bWithEccentricities it must be positive.
    WQElementExpansions(bool bWithEccentricities, int iNumEccPerElmt);
    ~WQElementExpansions();

    WQElementExpansions(const WQElementExpansions&) = delete;
    WQElementExpansions& operator=(const WQElementExpansions&) = delete;

    // Resizes the per-element data, discarding it: zero orientations and eccentricities,
    // and with bResetIndices no expansion for any element.
    bool SetNumElements(int iNumItems, bool bResetIndices);

    // Takes ownership and returns the slot; -1 when the store cannot grow, and the caller
    // keeps the expansion. An expansion that is already held keeps its slot.
    int AddExpansion(WQElementExpansion* pExpansion);
    // bAll false counts only the non-null slots.
    int GetNumExpansions(bool bAll = true) const;
    WQElementExpansion* GetExpansion(int iIndex) { return m_apElementExpansions[iIndex]; }
    const WQElementExpansion* GetExpansion(int iIndex) const { return m_apElementExpansions[iIndex]; }

    // Null when the element has none (negative index).
    WQElementExpansion* GetElementExpansion(int iElement);
    const WQElementExpansion* GetElementExpansion(int iElement) const;
    void SetElementExpansionIndex(int iElement, int iExpansionIndex) { m_aiElementExpansions.Set(iElement, iExpansionIndex); }

    const WQVector& GetOrientation(int iElement) const { return m_aOrientations.Get(iElement); }
    void SetOrientation(int iElement, const WQVector& orientation) { m_aOrientations.Set(iElement, orientation); }

    // The zero vector for an element node without a stored eccentricity.
    const WQVector& GetEccentricity(int iElement, int iElementNode) const;
    void SetEccentricity(int iElement, int iElementNode, const WQVector& eccentricity);

    bool IsSingleExpansion() const { return m_bSingleExpansion; }
    void SetSingleExpansion(bool bSingle) { m_bSingleExpansion = bSingle; }
    bool GetUserFlag1() const { return m_bUserFlag1; }
    void SetUserFlag1(bool bFlag) { m_bUserFlag1 = bFlag; }
    bool GetUserFlag2() const { return m_bUserFlag2; }
    void SetUserFlag2(bool bFlag) { m_bUserFlag2 = bFlag; }

    WQIntArray& GetElementExpansionIndices() { return m_aiElementExpansions; }
    const WQIntArray& GetElementExpansionIndices() const { return m_aiElementExpansions; }
    WQVectorArray& GetOrientations() { return m_aOrientations; }
    const WQVectorArray& GetOrientations() const { return m_aOrientations; }
    WQVectorArray* GetEccentricities() { return m_paEccentricities; }
    const WQVectorArray* GetEccentricities() const { return m_paEccentricities; }
    int GetNumEccPerElement() const { return m_iNumEccPerElmt; }

private:
    int ElementExpansionSlot(int iElement) const;
    int EccentricityItem(int iElement, int iElementNode) const;

    WQOArray<WQElementExpansion*, WQElementExpansion*> m_apElementExpansions;
    WQIntArray m_aiElementExpansions;
    WQVectorArray m_aOrientations;
    WQVectorArray* m_paEccentricities;
    int m_iNumEccPerElmt;
    bool m_bSingleExpansion;
    bool m_bUserFlag1;
    bool m_bUserFlag2;
};
