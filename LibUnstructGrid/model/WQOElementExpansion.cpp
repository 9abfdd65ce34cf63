/*
 * Turns beam cross sections into triangle meshes and stores which section, orientation and
 * eccentricities belong to each element. A section is created from a type number and a flat array
 * of floats, with two offsets first and the section's own parameters after them. Each concrete
 * class lists its parameters once in Params, and the shared operations read, write, name and scale
 * them through that list. To expand a beam, the end points are moved by their eccentricities and
 * BuildSurface fills a builder while recording one flag per vertex. AppendSurface then adds the
 * result to the caller's arrays, with a start or end tag for each vertex. The store at the end
 * owns the sections added to it and looks them up by element index.
 */
#include "WQOElementExpansion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "WQOFloatArray.h"
#include "WQOStringArray.h"
#include "rvkArray.h"
#include "rvkAssert.h"
#include "rvkGeometryBuilderTriangles.h"
#include "rvkGeometryUtils.h"
#include "rvkMatrix4.h"
#include "rvkVector3.h"

using rvk::GeometryBuilderTriangles;
using rvk::GeometryUtils;
using Vec3f = rvk::Vector3<float>;
using Mat4f = rvk::Matrix4<float>;

// Everything a section needs to build its surface: the beam's end points after the
// eccentricities, and the caller's arguments and outputs.
struct WQBeamSurfaceCall
{
    // The end points are held by value because they are computed for this call: node + scale *
    // eccentricity. A node at z = 0 with eccentricity 2 and scale 0.5 gives z = 1.
    WQVector p1;
    WQVector p2;
    // A reference to the caller's vector, so this struct must not outlive the Expand call that
    // filled it.
    const WQVector& orientation;
    uint32_t uiStartTag;
    uint32_t uiEndTag;
    // The three outputs are references, so BuildSurface can append to them even though it receives
    // the struct as const. Vertices and tags grow together, one tag per vertex.
    std::vector<uint32_t>& auiTriangles;
    std::vector<Vec3f>& aVertices;
    std::vector<uint32_t>& auiVertexTags;
    bool bFaceted;
};

namespace {

// Truncation toward zero; values no int can hold are held to the int range (NaN gives 0),
// since a value read from a file may be anything.
int TruncateToInt(float fValue)
{
    // NaN is the one value that differs from itself. It has to be caught first, because it fails
    // both range checks below and would reach the cast, where the result is undefined.
    if (!(fValue == fValue))
        return 0;
    // The limit is 2^31, which a float holds exactly, whereas INT32_MAX would be rounded up to it.
    // Hence the test is >= and not >. Inside the limits the cast drops the fraction: 2.9 gives 2
    // and -2.9 gives -2.
    if (fValue >= 2147483648.0f)
        return INT32_MAX;
    if (fValue <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(fValue);
}

// Per builder vertex: true when it lies on the far end of the beam.
typedef std::vector<bool> EndFlags;

// Flags are appended in the order in which the builder receives its vertices, so every call that
// adds geometry needs a matching call here straight after it.
void AppendFlags(EndFlags& abAtEnd, int iCount, bool bAtEnd)
{
    abAtEnd.insert(abAtEnd.end(), static_cast<size_t>(iCount), bAtEnd);
}

// A side surface of the round prisms: two shared rings, or four own vertices per slice
// (two at the start, two at the end).
void AppendSideFlags(EndFlags& abAtEnd, bool bFaceted)
{
    // Smooth sides share vertices between slices, so the whole start ring comes first and then the
    // whole end ring: 2 * slices flags.
    if (!bFaceted)
    {
        AppendFlags(abAtEnd, WQ_BEAM_SECTION_NUM_SLICES, false);
        AppendFlags(abAtEnd, WQ_BEAM_SECTION_NUM_SLICES, true);
        return;
    }
    // Faceted sides repeat vertices for each slice, giving the pattern start, start, end, end and
    // 4 * slices flags in total.
    for (int i = 0; i < WQ_BEAM_SECTION_NUM_SLICES; i++)
    {
        AppendFlags(abAtEnd, 2, false);
        AppendFlags(abAtEnd, 2, true);
    }
}

// Adds the side of a round prism along local +z, from z = 0 to fLength. The vertex layout depends
// on bFaceted, so AppendSideFlags must be called with the same value.
void AddSideSurface(float fRadius, float fLength, bool bFaceted, GeometryBuilderTriangles* pBuilder)
{
    if (bFaceted)
        GeometryUtils::createFacetedCylinder(fRadius, fRadius, fLength, 0, 0, WQ_BEAM_SECTION_NUM_SLICES, true, false,
                                             false, 1, pBuilder);
    else
        GeometryUtils::createCylinder(fRadius, fRadius, fLength, 0, 0, WQ_BEAM_SECTION_NUM_SLICES, true, false, false, 1,
                                      pBuilder);
}

// The mapping of the round sections' local frame (axis +z, start at the origin) onto the
// beam, and the beam's length.
Mat4f AxialMapping(const WQBeamSurfaceCall& call, float* pfLength)
{
    // Takes local +z to the beam direction u by turning about z x u through the angle between
    // them. For a beam along +x, u is (1, 0, 0), the axis is (0, 1, 0) and the angle is acos(0), a
    // quarter turn. The section's orientation vector is not used, since a round section looks the
    // same however it is turned about its axis.
    const WQVector along = call.p2 - call.p1;
    *pfLength = static_cast<float>(along.L2Norm());
    const WQVector unit = along.GetNormalized();
    const Vec3f u(static_cast<float>(unit.x), static_cast<float>(unit.y), static_cast<float>(unit.z));
    const Vec3f zAxis(0, 0, 1);
    Vec3f axis = zAxis.cross(u);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN and spoil every vertex, so it is clamped to -1..1 first.
    const float fAngle = std::acos(std::min(1.0f, std::max(-1.0f, zAxis.dot(u))));
    // A beam along -z has no cross-product axis; any axis perpendicular to z gives the half
    // turn, where -I would mirror the surface and turn every triangle inside out.
    if (!axis.normalize() && u.z() < 0)
        axis = Vec3f(1, 0, 0);
    const Vec3f origin(static_cast<float>(call.p1.x), static_cast<float>(call.p1.y), static_cast<float>(call.p1.z));
    // The rotation acts first, while the section still starts at the origin, and the translation
    // then moves it to the start point. In the other order the start point itself would be
    // rotated.
    return Mat4f::fromTranslation(origin) * Mat4f::fromRotation(axis, fAngle);
}

// Appends the builder's triangles (shifted past the vertices already present), its vertices
// (mapped when pMapping is given) and one tag per vertex.
void AppendSurface(const GeometryBuilderTriangles& builder, const Mat4f* pMapping, const EndFlags& abAtEnd,
                   const WQBeamSurfaceCall& call)
{
    // Must be read before any vertex is appended. The builder counts its vertices from 0, so with
    // 8 vertices already present its triangle 0, 1, 2 is stored as 8, 9, 10. This lets many beams
    // share one set of arrays.
    const uint32_t uiBase = static_cast<uint32_t>(call.aVertices.size());
    const rvk::ref<rvk::Array<unsigned int>> triangles = builder.triangles();
    const rvk::ref<rvk::Array<Vec3f>> vertices = builder.vertices();
    // Each vertex takes its tag from the flag with the same index. A mismatch between the geometry
    // and flag calls is caught here, before the outputs change.
    RVK_ASSERT(abAtEnd.size() == vertices->size());

    call.auiTriangles.reserve(call.auiTriangles.size() + triangles->size());
    for (size_t k = 0; k < triangles->size(); k++)
        call.auiTriangles.push_back(uiBase + (*triangles)[k]);

    call.aVertices.reserve(call.aVertices.size() + vertices->size());
    call.auiVertexTags.reserve(call.auiVertexTags.size() + vertices->size());
    for (size_t j = 0; j < vertices->size(); j++)
    {
        // Works on a copy, so the mapping does not alter the builder's own vertices.
        Vec3f vertex = (*vertices)[j];
        if (pMapping)
            vertex.transformPoint(*pMapping);
        call.aVertices.push_back(vertex);
        call.auiVertexTags.push_back(abAtEnd[j] ? call.uiEndTag : call.uiStartTag);
    }
}

// A plate: four section points (y, z), in the order q0..q3.
struct Plate
{
    // Each point is a pair (y, z) relative to the section centre. q0 and q1 share one edge, q2 and
    // q3 the opposite one, with q2 across from q0. Exchanging the two edges keeps the same outline
    // but reverses the winding of the box's triangles, so the order of points matters as well as
    // their positions.
    double q[4][2];
};

// Each plate becomes a closed box from the start to the end of the beam; the offset vector is
// dOffsetY ey + dOffsetZ ez.
void ExpandPlates(const Plate* aPlates, int iNumPlates, double dOffsetY, double dOffsetZ, const WQBeamSurfaceCall& call)
{
    // Builds the beam's own axes. With the beam along +x and the orientation (0, 0, 1), ey is (0,
    // 1, 0) and ez is (0, 0, 1), so the orientation points to the +z side of the section. It need
    // not be perpendicular to the beam, but it must not be parallel to it, because the cross
    // product would then be zero and leave ey without a direction.
    WQVector ex = call.p2 - call.p1;
    ex.Normalize();
    WQVector ey = WQVector::Cross(call.orientation, ex);
    ey.Normalize();
    // Needs no normalizing, being the cross product of two perpendicular unit vectors.
    const WQVector ez = WQVector::Cross(ex, ey);
    const WQVector offset = dOffsetY * ey + dOffsetZ * ez;

    // All plates go into one builder, and AppendSurface runs once after the loop, so vertex
    // numbers and flags keep counting across plates.
    GeometryBuilderTriangles builder;
    EndFlags abAtEnd;
    for (int p = 0; p < iNumPlates; p++)
    {
        Vec3f c[8];
        for (int k = 0; k < 8; k++)
        {
            // Corners 0 to 3 are q0 to q3 at the start and 4 to 7 the same points at the end, so
            // corner 6 is q2 at p2.
            const double* q = aPlates[p].q[k % 4];
            const WQVector& end = (k < 4) ? call.p1 : call.p2;
            // The offset is subtracted: it names the section point that should lie on the beam
            // line. With a height of 20 and an offset of 5 along ez, the section covers z from -15
            // to 5 instead of -10 to 10.
            const WQVector corner = end + q[0] * ey + q[1] * ez - offset;
            c[k] = Vec3f(static_cast<float>(corner.x), static_cast<float>(corner.y), static_cast<float>(corner.z));
        }
        // The box's rings are (q0, q1, q3, q2) at each end.
        GeometryUtils::createBox(c[0], c[1], c[3], c[2], c[4], c[5], c[7], c[6], &builder);
        // Faces: the start, the end, then four sides with corners end, start, start, end.
        AppendFlags(abAtEnd, 4, false);
        // With the 4 start flags above and 4 for each of the four sides below, a box has 24 flags.
        // Its faces share no vertices, so plates have sharp edges whatever bFaceted says.
        AppendFlags(abAtEnd, 4, true);
        for (int s = 0; s < 4; s++)
        {
            abAtEnd.push_back(true);
            abAtEnd.push_back(false);
            abAtEnd.push_back(false);
            abAtEnd.push_back(true);
        }
    }
    // No mapping is passed because the corners are already in model coordinates, unlike those of
    // the round sections.
    AppendSurface(builder, nullptr, abAtEnd, call);
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Base classes
//--------------------------------------------------------------------------------------------------

WQElementExpansion::WQElementExpansion(int iKind, int iSectionType) : m_iKind(iKind), m_iSectionType(iSectionType)
{
}

WQElementExpansion::~WQElementExpansion()
{
}

WQBeamCrossSection::WQBeamCrossSection(int iSectionType)
    : WQElementExpansion(0, iSectionType), m_fOffsetY(0.0f), m_fOffsetZ(0.0f)
{
}

// Appends the offsets in the same order in which SetValues reads them, ahead of any parameters a
// concrete section adds.
void WQBeamCrossSection::GetParameters(WQStringArray& asNames, WQFloatArray& afValues) const
{
    asNames.Append(WQString(u"OffsetY"));
    asNames.Append(WQString(u"OffsetZ"));
    afValues.Append(m_fOffsetY);
    afValues.Append(m_fOffsetZ);
}

void WQBeamCrossSection::SetValues(const WQFloatArray& afValues)
{
    RVK_ASSERT(afValues.GetNumItems() >= 2);
    m_fOffsetY = afValues[0];
    m_fOffsetZ = afValues[1];
}

// Offsets are lengths, so they scale along with the section's dimensions.
void WQBeamCrossSection::Scale(float fFactor)
{
    m_fOffsetY *= fFactor;
    m_fOffsetZ *= fFactor;
}

// A negative radius marks a section that has none; the round sections override this with half
// their diameter.
float WQBeamCrossSection::GetRadius() const
{
    return -1.0f;
}

// The base section has no shape, so the caller's arrays are left as they are.
void WQBeamCrossSection::Expand(const WQVector&, const WQVector&, const WQVector&, const WQVector&, const WQVector&,
                                float, uint32_t, uint32_t, std::vector<uint32_t>&, std::vector<Vec3f>&,
                                std::vector<uint32_t>&, bool) const
{
}

void WQBeamCrossSection::SetOffsets(float fOffsetY, float fOffsetZ)
{
    m_fOffsetY = fOffsetY;
    m_fOffsetZ = fOffsetZ;
}

// Returns a new array that the caller must delete. It holds the listed parameters without the two
// offsets. Exactly one pointer of a Param is expected to be set: pfValue if it is not null,
// otherwise piValue, whose int is stored as a float.
WQFloatArray* WQBeamCrossSection::NewValues(const Param* aParams, int iNumParams) const
{
    WQFloatArray* pafValues = new WQFloatArray();
    for (int i = 0; i < iNumParams; i++)
        pafValues->Append(aParams[i].pfValue ? *aParams[i].pfValue : static_cast<float>(*aParams[i].piValue));
    return pafValues;
}

void WQBeamCrossSection::AppendParameters(const Param* aParams, int iNumParams, WQStringArray& asNames,
                                          WQFloatArray& afValues) const
{
    // The call names the base class on purpose: an unqualified call would reach the concrete
    // section's override, which calls this method again without end.
    WQBeamCrossSection::GetParameters(asNames, afValues);
    for (int i = 0; i < iNumParams; i++)
        asNames.Append(WQString(aParams[i].szName));
    // NewValues hands over ownership, so the temporary array is held here and freed once its
    // values have been copied, even if Append throws.
    const std::unique_ptr<WQFloatArray> pafOwn(NewValues(aParams, iNumParams));
    afValues.Append(*pafOwn);
}

// Counterpart of AppendParameters. Values 0 and 1 are the offsets, so parameter i comes from item
// 2 + i: for a pipe, {0, 0, 100, 5} sets an outer diameter of 100 and a thickness of 5. Items
// beyond the list are ignored. The caller has to check the count beforehand, because the base
// class only asks for two.
void WQBeamCrossSection::TakeValues(const Param* aParams, int iNumParams, const WQFloatArray& afValues)
{
    WQBeamCrossSection::SetValues(afValues);
    for (int i = 0; i < iNumParams; i++)
    {
        if (aParams[i].pfValue)
            *aParams[i].pfValue = afValues[2 + i];
        else
            *aParams[i].piValue = TruncateToInt(afValues[2 + i]);
    }
}

void WQBeamCrossSection::ScaleParams(const Param* aParams, int iNumParams, float fFactor)
{
    WQBeamCrossSection::Scale(fFactor);
    for (int i = 0; i < iNumParams; i++)
    {
        // Int parameters are skipped: they select a variant, such as an orientation, and are not
        // lengths.
        if (aParams[i].pfValue)
            *aParams[i].pfValue *= fFactor;
    }
}

// The operations every concrete section shares, over its parameter list. The count check
// comes first so that a short array changes nothing.
#define WQ_DEFINE_BEAM_SECTION_OPS(Class, iNumValues)                                                  \
    WQFloatArray* Class::GetValues() const                                                             \
    {                                                                                                  \
        Param aParams[MAX_PARAMS];                                                                     \
        return NewValues(aParams, Params(aParams));                                                    \
    }                                                                                                  \
    void Class::GetParameters(WQStringArray& asNames, WQFloatArray& afValues) const                    \
    {                                                                                                  \
        Param aParams[MAX_PARAMS];                                                                     \
        AppendParameters(aParams, Params(aParams), asNames, afValues);                                 \
    }                                                                                                  \
    void Class::SetValues(const WQFloatArray& afValues)                                                \
    {                                                                                                  \
        RVK_ASSERT(afValues.GetNumItems() >= iNumValues);                                              \
        Param aParams[MAX_PARAMS];                                                                     \
        TakeValues(aParams, Params(aParams), afValues);                                                \
    }                                                                                                  \
    void Class::Scale(float fFactor)                                                                   \
    {                                                                                                  \
        Param aParams[MAX_PARAMS];                                                                     \
        ScaleParams(aParams, Params(aParams), fFactor);                                                \
    }                                                                                                  \
    void Class::Expand(const WQVector& startNode, const WQVector& endNode, const WQVector& orientation,  \
                       const WQVector& startEccentricity, const WQVector& endEccentricity,              \
                       float fEccentricityScale, uint32_t uiStartTag, uint32_t uiEndTag,                \
                       std::vector<uint32_t>& auiTriangles, std::vector<Vec3f>& aVertices,              \
                       std::vector<uint32_t>& auiVertexTags, bool bFaceted) const                       \
    {                                                                                                  \
        const double dScale = fEccentricityScale;                                                      \
        const WQBeamSurfaceCall call{startNode + dScale * startEccentricity,                           \
                                     endNode + dScale * endEccentricity,                               \
                                     orientation,                                                      \
                                     uiStartTag,                                                       \
                                     uiEndTag,                                                         \
                                     auiTriangles,                                                     \
                                     aVertices,                                                        \
                                     auiVertexTags,                                                    \
                                     bFaceted};                                                        \
        BuildSurface(call);                                                                            \
    }

//--------------------------------------------------------------------------------------------------
// Round sections
//--------------------------------------------------------------------------------------------------

WQBeamCrossSectionCylinder::WQBeamCrossSectionCylinder()
    : WQBeamCrossSection(WQ_BEAM_SECTION_CYLINDER), m_fOuterDiameter(0.0f)
{
}

// The number is the smallest count SetValues accepts: two offsets plus the entries Params returns,
// here 2 + 1. It must be raised whenever a parameter is added.
WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionCylinder, 3)

int WQBeamCrossSectionCylinder::Params(Param* aParams) const
{
    // Params also serves the const getters, yet its pointers must allow writing for SetValues and
    // Scale. The const methods may therefore only read through them.
    auto* self = const_cast<WQBeamCrossSectionCylinder*>(this);
    aParams[0] = {u"OuterDiameter", &self->m_fOuterDiameter, nullptr};
    return 1;
}

float WQBeamCrossSectionCylinder::GetRadius() const
{
    return m_fOuterDiameter / 2;
}

// Builds the side surface alone, in the local frame, and lets AppendSurface map it onto the beam.
void WQBeamCrossSectionCylinder::BuildSurface(const WQBeamSurfaceCall& call) const
{
    float fLength = 0.0f;
    const Mat4f mapping = AxialMapping(call, &fLength);
    GeometryBuilderTriangles builder;
    EndFlags abAtEnd;
    AddSideSurface(m_fOuterDiameter / 2, fLength, call.bFaceted, &builder);
    AppendSideFlags(abAtEnd, call.bFaceted);
    AppendSurface(builder, &mapping, abAtEnd, call);
}

WQBeamCrossSectionPipe::WQBeamCrossSectionPipe()
    : WQBeamCrossSection(WQ_BEAM_SECTION_PIPE), m_fOuterDiameter(0.0f), m_fThickness(0.0f)
{
}

WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionPipe, 4)

int WQBeamCrossSectionPipe::Params(Param* aParams) const
{
    // The order of this list is the order of the values in the flat array, so swapping two entries
    // would change the meaning of existing data.
    auto* self = const_cast<WQBeamCrossSectionPipe*>(this);
    aParams[0] = {u"OuterDiameter", &self->m_fOuterDiameter, nullptr};
    aParams[1] = {u"Thickness", &self->m_fThickness, nullptr};
    return 2;
}

float WQBeamCrossSectionPipe::GetRadius() const
{
    return m_fOuterDiameter / 2;
}

void WQBeamCrossSectionPipe::BuildSurface(const WQBeamSurfaceCall& call) const
{
    float fLength = 0.0f;
    const Mat4f mapping = AxialMapping(call, &fLength);
    const float fOuter = m_fOuterDiameter / 2;
    // A diameter of 100 and a thickness of 5 give an outer radius of 50 and an inner one of 45.
    const float fInner = m_fOuterDiameter / 2 - m_fThickness;

    GeometryBuilderTriangles builder;
    EndFlags abAtEnd;
    // The inner side is wound like the outer one, facing into the wall.
    AddSideSurface(fOuter, fLength, call.bFaceted, &builder);
    AppendSideFlags(abAtEnd, call.bFaceted);
    AddSideSurface(fInner, fLength, call.bFaceted, &builder);
    AppendSideFlags(abAtEnd, call.bFaceted);

    // The annulus closes the wall at the start. It has two rings of vertices, outer and inner,
    // hence 2 * slices flags.
    GeometryUtils::createAnnulus(fOuter, fInner, WQ_BEAM_SECTION_NUM_SLICES, &builder);
    AppendFlags(abAtEnd, 2 * WQ_BEAM_SECTION_NUM_SLICES, false);
    // Remembers where the second annulus begins. It is created at z = 0 like the first, and only
    // its own vertices may be moved to the far end.
    const uint32_t uiEndRing = builder.vertexCount();
    GeometryUtils::createAnnulus(fOuter, fInner, WQ_BEAM_SECTION_NUM_SLICES, &builder);
    // The range includes its last index, hence the -1. The shift is along local z; the mapping
    // onto the beam follows later for all vertices alike.
    builder.transformVertexRange(uiEndRing, builder.vertexCount() - 1, Mat4f::fromTranslation(Vec3f(0, 0, fLength)));
    AppendFlags(abAtEnd, 2 * WQ_BEAM_SECTION_NUM_SLICES, true);

    AppendSurface(builder, &mapping, abAtEnd, call);
}

WQBeamCrossSectionCone::WQBeamCrossSectionCone()
    : WQBeamCrossSection(WQ_BEAM_SECTION_CONE), m_fOuterDiameter1(0.0f), m_fOuterDiameter2(0.0f)
{
}

WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionCone, 4)

int WQBeamCrossSectionCone::Params(Param* aParams) const
{
    auto* self = const_cast<WQBeamCrossSectionCone*>(this);
    aParams[0] = {u"OuterDiameter1", &self->m_fOuterDiameter1, nullptr};
    aParams[1] = {u"OuterDiameter2", &self->m_fOuterDiameter2, nullptr};
    return 2;
}

float WQBeamCrossSectionCone::GetRadius() const
{
    // Takes the larger end, so the radius covers the section over its whole length.
    return std::max(m_fOuterDiameter1, m_fOuterDiameter2) / 2;
}

void WQBeamCrossSectionCone::BuildSurface(const WQBeamSurfaceCall& call) const
{
    float fLength = 0.0f;
    const Mat4f mapping = AxialMapping(call, &fLength);
    GeometryBuilderTriangles builder;
    EndFlags abAtEnd;
    GeometryUtils::createCone(m_fOuterDiameter1 / 2, fLength, WQ_BEAM_SECTION_NUM_SLICES, true, false, false, &builder);
    // One ring of start flags and then as many end flags. The layout is the same for both values
    // of bFaceted.
    AppendFlags(abAtEnd, WQ_BEAM_SECTION_NUM_SLICES, false);
    AppendFlags(abAtEnd, WQ_BEAM_SECTION_NUM_SLICES, true);
    AppendSurface(builder, &mapping, abAtEnd, call);
}

//--------------------------------------------------------------------------------------------------
// Plate sections. Section points are (y, z); q0 and q1 form the lower edge, q2 and q3 the
// upper one.
//--------------------------------------------------------------------------------------------------

WQBeamCrossSectionIORH::WQBeamCrossSectionIORH()
    : WQBeamCrossSection(WQ_BEAM_SECTION_IORH), m_fHeight(0.0f), m_fWidthTop(0.0f), m_fThicknessTop(0.0f),
      m_fThicknessWeb(0.0f), m_fWidthBottom(0.0f), m_fThicknessBottom(0.0f)
{
}

WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionIORH, 8)

int WQBeamCrossSectionIORH::Params(Param* aParams) const
{
    auto* self = const_cast<WQBeamCrossSectionIORH*>(this);
    aParams[0] = {u"Height", &self->m_fHeight, nullptr};
    aParams[1] = {u"WidthTop", &self->m_fWidthTop, nullptr};
    aParams[2] = {u"ThicknessTop", &self->m_fThicknessTop, nullptr};
    aParams[3] = {u"ThicknessWeb", &self->m_fThicknessWeb, nullptr};
    aParams[4] = {u"WidthBottom", &self->m_fWidthBottom, nullptr};
    aParams[5] = {u"ThicknessBottom", &self->m_fThicknessBottom, nullptr};
    return 6;
}

void WQBeamCrossSectionIORH::BuildSurface(const WQBeamSurfaceCall& call) const
{
    // Widths and the web are halved because they are centred on y = 0, while flange thicknesses
    // are measured inward from the outer edges. A height of 200 with a top flange 100 wide and 10
    // thick puts that flange at y from -50 to 50 and z from 90 to 100.
    const double h = m_fHeight / 2.0, wt = m_fWidthTop / 2.0, wb = m_fWidthBottom / 2.0, tw = m_fThicknessWeb / 2.0;
    const double tt = m_fThicknessTop, tb = m_fThicknessBottom;
    const Plate aPlates[] = {
        {{{wb, -h}, {-wb, -h}, {wb, -h + tb}, {-wb, -h + tb}}},  // bottom flange
        {{{wt, h - tt}, {-wt, h - tt}, {wt, h}, {-wt, h}}},      // top flange
        {{{tw, -h}, {-tw, -h}, {tw, h}, {-tw, h}}},              // web, through both flanges
    };
    ExpandPlates(aPlates, 3, GetOffsetY(), GetOffsetZ(), call);
}

WQBeamCrossSectionBox::WQBeamCrossSectionBox()
    : WQBeamCrossSection(WQ_BEAM_SECTION_BOX), m_fHeight(0.0f), m_fWidth(0.0f), m_fThicknessTop(0.0f),
      m_fThicknessWebs(0.0f), m_fThicknessBottom(0.0f)
{
}

WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionBox, 7)

int WQBeamCrossSectionBox::Params(Param* aParams) const
{
    // Five parameters, which with the two offsets make the 7 required above.
    auto* self = const_cast<WQBeamCrossSectionBox*>(this);
    aParams[0] = {u"Height", &self->m_fHeight, nullptr};
    aParams[1] = {u"Width", &self->m_fWidth, nullptr};
    aParams[2] = {u"ThicknessTop", &self->m_fThicknessTop, nullptr};
    aParams[3] = {u"ThicknessWebs", &self->m_fThicknessWebs, nullptr};
    aParams[4] = {u"ThicknessBottom", &self->m_fThicknessBottom, nullptr};
    return 5;
}

void WQBeamCrossSectionBox::BuildSurface(const WQBeamSurfaceCall& call) const
{
    // The web thickness is kept whole because it is measured inward from each side. A width of 100
    // with webs of 5 puts them at y from 45 to 50 and from -50 to -45, leaving -45 to 45 for the
    // top and bottom plates. The webs take the full height, so the plates meet without
    // overlapping.
    const double h = m_fHeight / 2.0, w = m_fWidth / 2.0, ts = m_fThicknessWebs;
    const double tt = m_fThicknessTop, tb = m_fThicknessBottom;
    const Plate aPlates[] = {
        {{{w, -h}, {w - ts, -h}, {w, h}, {w - ts, h}}},                                // web at +y
        {{{-w + ts, -h}, {-w, -h}, {-w + ts, h}, {-w, h}}},                            // web at -y
        {{{w - ts, h - tt}, {-w + ts, h - tt}, {w - ts, h}, {-w + ts, h}}},            // top, between the webs
        {{{w - ts, -h}, {-w + ts, -h}, {w - ts, -h + tb}, {-w + ts, -h + tb}}},        // bottom
    };
    ExpandPlates(aPlates, 4, GetOffsetY(), GetOffsetZ(), call);
}

WQBeamCrossSectionL::WQBeamCrossSectionL()
    : WQBeamCrossSection(WQ_BEAM_SECTION_L), m_fHeight(0.0f), m_fWidth(0.0f), m_fThicknessWeb(0.0f),
      m_fThicknessFlange(0.0f), m_iOrientation(0)
{
}

WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionL, 7)

int WQBeamCrossSectionL::Params(Param* aParams) const
{
    auto* self = const_cast<WQBeamCrossSectionL*>(this);
    aParams[0] = {u"Height", &self->m_fHeight, nullptr};
    aParams[1] = {u"Width", &self->m_fWidth, nullptr};
    aParams[2] = {u"ThicknessWeb", &self->m_fThicknessWeb, nullptr};
    aParams[3] = {u"ThicknessFlange", &self->m_fThicknessFlange, nullptr};
    // An int entry: the value pointer is null and the int pointer is set, so the value is
    // truncated when read and left alone by Scale.
    aParams[4] = {u"Orientation", nullptr, &self->m_iOrientation};
    return 5;
}

void WQBeamCrossSectionL::BuildSurface(const WQBeamSurfaceCall& call) const
{
    const double h = m_fHeight / 2.0, w = m_fWidth / 2.0, tw = m_fThicknessWeb, tf = m_fThicknessFlange;
    // The flange lies at the bottom and reaches from the web across the rest of the width.
    if (m_iOrientation == 1)
    {
        const Plate aPlates[] = {
            {{{w, -h}, {w - tw, -h}, {w, h}, {w - tw, h}}},                          // web at +y
            {{{w - tw, -h + tf}, {-w, -h + tf}, {w - tw, -h}, {-w, -h}}},            // flange (mirrored)
        };
        ExpandPlates(aPlates, 2, GetOffsetY(), GetOffsetZ(), call);
    }
    else
    {
        const Plate aPlates[] = {
            {{{-w + tw, -h}, {-w, -h}, {-w + tw, h}, {-w, h}}},                      // web at -y
            {{{w, -h + tf}, {-w + tw, -h + tf}, {w, -h}, {-w + tw, -h}}},            // flange (mirrored)
        };
        ExpandPlates(aPlates, 2, GetOffsetY(), GetOffsetZ(), call);
    }
}

WQBeamCrossSectionChannel::WQBeamCrossSectionChannel()
    : WQBeamCrossSection(WQ_BEAM_SECTION_CHANNEL), m_fHeight(0.0f), m_fWidth(0.0f), m_fThicknessWeb(0.0f),
      m_fThicknessFlange(0.0f), m_iOrientation(0)
{
}

WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionChannel, 7)

int WQBeamCrossSectionChannel::Params(Param* aParams) const
{
    auto* self = const_cast<WQBeamCrossSectionChannel*>(this);
    aParams[0] = {u"Height", &self->m_fHeight, nullptr};
    aParams[1] = {u"Width", &self->m_fWidth, nullptr};
    aParams[2] = {u"ThicknessWeb", &self->m_fThicknessWeb, nullptr};
    aParams[3] = {u"ThicknessFlange", &self->m_fThicknessFlange, nullptr};
    aParams[4] = {u"Orientation", nullptr, &self->m_iOrientation};
    return 5;
}

void WQBeamCrossSectionChannel::BuildSurface(const WQBeamSurfaceCall& call) const
{
    // Both flanges start at the web's inner face and run to the opposite side, so they do not
    // overlap the web. A width of 60 and a web of 6 leave flanges 54 long.
    const double h = m_fHeight / 2.0, w = m_fWidth / 2.0, tw = m_fThicknessWeb, tf = m_fThicknessFlange;
    if (m_iOrientation == 1)
    {
        // Web at +y, flanges pointing to -y.
        const Plate aPlates[] = {
            {{{w, -h}, {w - tw, -h}, {w, h}, {w - tw, h}}},
            {{{w - tw, h - tf}, {-w, h - tf}, {w - tw, h}, {-w, h}}},
            {{{w - tw, -h}, {-w, -h}, {w - tw, -h + tf}, {-w, -h + tf}}},
        };
        ExpandPlates(aPlates, 3, GetOffsetY(), GetOffsetZ(), call);
    }
    else
    {
        // Web (mirrored) at -y, flanges pointing to +y.
        const Plate aPlates[] = {
            {{{-w, -h}, {-w + tw, -h}, {-w, h}, {-w + tw, h}}},
            {{{w, h - tf}, {-w + tw, h - tf}, {w, h}, {-w + tw, h}}},
            {{{w, -h}, {-w + tw, -h}, {w, -h + tf}, {-w + tw, -h + tf}}},
        };
        ExpandPlates(aPlates, 3, GetOffsetY(), GetOffsetZ(), call);
    }
}

WQBeamCrossSectionBar::WQBeamCrossSectionBar()
    : WQBeamCrossSection(WQ_BEAM_SECTION_BAR), m_fHeight(0.0f), m_fWidthTop(0.0f), m_fWidthBottom(0.0f)
{
}

WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionBar, 5)

int WQBeamCrossSectionBar::Params(Param* aParams) const
{
    auto* self = const_cast<WQBeamCrossSectionBar*>(this);
    aParams[0] = {u"Height", &self->m_fHeight, nullptr};
    aParams[1] = {u"WidthTop", &self->m_fWidthTop, nullptr};
    aParams[2] = {u"WidthBottom", &self->m_fWidthBottom, nullptr};
    return 3;
}

void WQBeamCrossSectionBar::BuildSurface(const WQBeamSurfaceCall& call) const
{
    // The lower edge uses the bottom width and the upper edge the top width, so unequal widths
    // give a trapezoid. Widths of 40 at the bottom and 20 at the top run from y = -20..20 to
    // -10..10.
    const double h = m_fHeight / 2.0, wt = m_fWidthTop / 2.0, wb = m_fWidthBottom / 2.0;
    const Plate aPlates[] = {{{{wb, -h}, {-wb, -h}, {wt, h}, {-wt, h}}}};
    ExpandPlates(aPlates, 1, GetOffsetY(), GetOffsetZ(), call);
}

WQBeamCrossSectionUnsymmetricI::WQBeamCrossSectionUnsymmetricI()
    : WQBeamCrossSection(WQ_BEAM_SECTION_UNSYMMETRIC_I), m_fHeight(0.0f), m_fThicknessWeb(0.0f), m_fWidthTop(0.0f),
      m_fWidthTopPos(0.0f), m_fThicknessTop(0.0f), m_fWidthBottom(0.0f), m_fWidthBottomPos(0.0f),
      m_fThicknessBottom(0.0f)
{
}

WQ_DEFINE_BEAM_SECTION_OPS(WQBeamCrossSectionUnsymmetricI, 10)

int WQBeamCrossSectionUnsymmetricI::Params(Param* aParams) const
{
    // The longest parameter list in this code: MAX_PARAMS must be at least 8, or the entries below
    // would be written past the end of the array.
    auto* self = const_cast<WQBeamCrossSectionUnsymmetricI*>(this);
    aParams[0] = {u"Height", &self->m_fHeight, nullptr};
    aParams[1] = {u"ThicknessWeb", &self->m_fThicknessWeb, nullptr};
    aParams[2] = {u"WidthTop", &self->m_fWidthTop, nullptr};
    aParams[3] = {u"WidthTopPos", &self->m_fWidthTopPos, nullptr};
    aParams[4] = {u"ThicknessTop", &self->m_fThicknessTop, nullptr};
    aParams[5] = {u"WidthBottom", &self->m_fWidthBottom, nullptr};
    aParams[6] = {u"WidthBottomPos", &self->m_fWidthBottomPos, nullptr};
    aParams[7] = {u"ThicknessBottom", &self->m_fThicknessBottom, nullptr};
    return 8;
}

void WQBeamCrossSectionUnsymmetricI::BuildSurface(const WQBeamSurfaceCall& call) const
{
    const double h = m_fHeight / 2.0, tw = m_fThicknessWeb / 2.0;
    // The position is the flange's +y edge, and the flange extends from there by its full width
    // towards -y. A width of 100 at position 30 covers y from -70 to 30, while position 50 would
    // centre it on the web.
    const double pt = m_fWidthTopPos, wt = m_fWidthTop, tt = m_fThicknessTop;
    const double pb = m_fWidthBottomPos, wb = m_fWidthBottom, tb = m_fThicknessBottom;
    // The bottom flange lies below the web, the top flange within the height.
    const Plate aPlates[] = {
        {{{pb, -h}, {pb - wb, -h}, {pb, -h - tb}, {pb - wb, -h - tb}}},  // bottom flange (mirrored)
        {{{pt, h}, {pt - wt, h}, {pt, h - tt}, {pt - wt, h - tt}}},      // top flange (mirrored)
        {{{tw, -h}, {-tw, -h}, {tw, h}, {-tw, h}}},                      // web
    };
    // OffsetY is negated here, unlike in the other plate sections. As ExpandPlates subtracts the
    // offset, a positive OffsetY moves this section towards +y.
    ExpandPlates(aPlates, 3, -static_cast<double>(GetOffsetY()), GetOffsetZ(), call);
}

#undef WQ_DEFINE_BEAM_SECTION_OPS

//--------------------------------------------------------------------------------------------------
// Factory
//--------------------------------------------------------------------------------------------------

WQBeamCrossSection* WQCreateBeamCrossSection(int iType, const WQFloatArray& afValues)
{
    // Holds the new section until its values have been accepted. A number outside the list returns
    // null quietly, whereas the explicit unknown type fails the assertion.
    std::unique_ptr<WQBeamCrossSection> pSection;
    switch (iType)
    {
    case WQ_BEAM_SECTION_IORH: pSection.reset(new WQBeamCrossSectionIORH()); break;
    case WQ_BEAM_SECTION_PIPE: pSection.reset(new WQBeamCrossSectionPipe()); break;
    case WQ_BEAM_SECTION_BOX: pSection.reset(new WQBeamCrossSectionBox()); break;
    case WQ_BEAM_SECTION_CYLINDER: pSection.reset(new WQBeamCrossSectionCylinder()); break;
    case WQ_BEAM_SECTION_L: pSection.reset(new WQBeamCrossSectionL()); break;
    case WQ_BEAM_SECTION_CHANNEL: pSection.reset(new WQBeamCrossSectionChannel()); break;
    case WQ_BEAM_SECTION_BAR: pSection.reset(new WQBeamCrossSectionBar()); break;
    case WQ_BEAM_SECTION_UNSYMMETRIC_I: pSection.reset(new WQBeamCrossSectionUnsymmetricI()); break;
    case WQ_BEAM_SECTION_CONE: pSection.reset(new WQBeamCrossSectionCone()); break;
    case WQ_BEAM_SECTION_UNKNOWN: RVK_ASSERT(0); return nullptr;
    default: return nullptr;
    }
    // A failing SetValues throws; the section must not leak then.
    pSection->SetValues(afValues);
    // Ownership passes to the caller, for example to be handed on to AddExpansion.
    return pSection.release();
}

//--------------------------------------------------------------------------------------------------
// Store
//--------------------------------------------------------------------------------------------------

WQElementExpansions::WQElementExpansions(bool bWithEccentricities, int iNumEccPerElmt)
    : m_paEccentricities(nullptr),
      m_iNumEccPerElmt(iNumEccPerElmt),
      m_bSingleExpansion(false),
      m_bUserFlag1(false),
      m_bUserFlag2(false)
{
    // Checks the count alone; the eccentricity array itself is created later, by SetNumElements.
    if (bWithEccentricities)
        RVK_ASSERT(iNumEccPerElmt > 0);
}

// The store owns its sections and its eccentricities, so sections handed to AddExpansion must not
// be deleted elsewhere. Empty slots may hold null, which delete accepts.
WQElementExpansions::~WQElementExpansions()
{
    delete m_paEccentricities;
    m_paEccentricities = nullptr;
    for (int i = 0; i < m_apElementExpansions.GetSize(); i++)
    {
        delete m_apElementExpansions[i];
        m_apElementExpansions[i] = nullptr;
    }
}

// Sizes the per-element arrays. Orientations and eccentricities are set back to zero on every
// call, so they must be filled in afterwards; section indices are set to -1 only when
// bResetIndices is true. The sections themselves are kept. Failures show up through assertions,
// not through the return value.
bool WQElementExpansions::SetNumElements(int iNumItems, bool bResetIndices)
{
    RVK_ASSERT(iNumItems >= 0);
    // Widened before multiplying so that the limit check sees the true product: 2 eccentricities
    // for each of 1,200,000,000 elements make 2,400,000,000, which an int cannot hold. Both checks
    // run before anything is changed.
    const int64_t iNumEcc = static_cast<int64_t>(std::max(m_iNumEccPerElmt, 0)) * iNumItems;
    RVK_ASSERT(iNumEcc <= INT32_MAX);

    if (iNumItems > 0)
    {
        m_aiElementExpansions.Allocate(iNumItems, -1, true);
        m_aOrientations.Allocate(iNumItems, -1, true);
        m_aOrientations.SetAll(WQ_ZERO_VECTOR);
        if (bResetIndices)
            m_aiElementExpansions.SetAll(-1);
    }
    else
    {
        m_aiElementExpansions.Free();
        m_aOrientations.Free();
    }

    if (m_iNumEccPerElmt > 0)
    {
        // The new array is completely prepared before the old one is deleted, so if its allocation
        // throws, m_paEccentricities still points to valid data. For zero elements an empty array
        // is stored, not null.
        WQVectorArray* paEccentricities = new WQVectorArray();
        if (iNumEcc > 0)
        {
            paEccentricities->Allocate(static_cast<int>(iNumEcc), -1, true);
            paEccentricities->SetAll(WQ_ZERO_VECTOR);
        }
        delete m_paEccentricities;
        m_paEccentricities = paEccentricities;
    }
    return true;
}

int WQElementExpansions::AddExpansion(WQElementExpansion* pExpansion)
{
    // Holding one section twice would delete it twice.
    if (pExpansion)
    {
        for (int i = 0; i < m_apElementExpansions.GetSize(); i++)
        {
            if (m_apElementExpansions[i] == pExpansion)
                return i;
        }
    }
    // Null is accepted and takes a new slot each time, since the duplicate search above is skipped
    // for it. The returned index is what the per-element index array refers to.
    return m_apElementExpansions.Add(pExpansion);
}

// With bAll the null slots count too; without it only slots that hold a section do.
int WQElementExpansions::GetNumExpansions(bool bAll) const
{
    if (bAll)
        return m_apElementExpansions.GetSize();
    int iNum = 0;
    for (int i = 0; i < m_apElementExpansions.GetSize(); i++)
    {
        if (m_apElementExpansions[i])
            iNum++;
    }
    return iNum;
}

int WQElementExpansions::ElementExpansionSlot(int iElement) const
{
    // In single-expansion mode all elements share slot 0 and the index array is not consulted, so
    // exactly one section must be present.
    if (m_bSingleExpansion)
    {
        RVK_ASSERT(GetNumExpansions() == 1);
        return 0;
    }
    return m_aiElementExpansions.Get(iElement);
}

WQElementExpansion* WQElementExpansions::GetElementExpansion(int iElement)
{
    // A negative slot, such as the -1 written by a reset, means the element has no section and
    // gives null.
    const int iSlot = ElementExpansionSlot(iElement);
    return iSlot < 0 ? nullptr : m_apElementExpansions[iSlot];
}

const WQElementExpansion* WQElementExpansions::GetElementExpansion(int iElement) const
{
    // Same lookup as the version above for a const store; the two need to be changed together.
    const int iSlot = ElementExpansionSlot(iElement);
    return iSlot < 0 ? nullptr : m_apElementExpansions[iSlot];
}

int WQElementExpansions::EccentricityItem(int iElement, int iElementNode) const
{
    // Computed wide so that a wild element index meets the array's range check instead of
    // overflowing into a valid item.
    const int64_t iItem = static_cast<int64_t>(m_iNumEccPerElmt) * iElement + iElementNode;
    // Items are grouped by element: with 2 per element, node 1 of element 3 is item 7. A result
    // outside the int range becomes -1, which is no valid item.
    return (iItem < 0 || iItem > INT32_MAX) ? -1 : static_cast<int>(iItem);
}

const WQVector& WQElementExpansions::GetEccentricity(int iElement, int iElementNode) const
{
    // A node without an eccentricity reads as zero, so callers can ask without checking the count
    // first. SetEccentricity is stricter and asserts for the same nodes.
    if (m_iNumEccPerElmt < 1 || iElementNode < 0 || iElementNode >= m_iNumEccPerElmt)
        return WQ_ZERO_VECTOR;
    RVK_ASSERT(m_paEccentricities);
    // The result refers into the array itself, so it must not be kept across SetNumElements, which
    // deletes that array.
    return m_paEccentricities->Get(EccentricityItem(iElement, iElementNode));
}

void WQElementExpansions::SetEccentricity(int iElement, int iElementNode, const WQVector& eccentricity)
{
    RVK_ASSERT(m_iNumEccPerElmt > iElementNode);
    // A negative node would land in the previous element's slots.
    RVK_ASSERT(iElementNode >= 0);
    // The array exists only after SetNumElements has run with a positive number of eccentricities
    // per element, so that call has to come first.
    RVK_ASSERT(m_paEccentricities);
    m_paEccentricities->Set(EccentricityItem(iElement, iElementNode), eccentricity);
}
