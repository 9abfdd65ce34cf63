/*
 * Builds an arrow of length one along +z out of a cylinder and a cone, both written into the
 * caller's builder. The setters only store proportions, which generate reads when it runs. The
 * builder's vertex count before and after the cone marks which vertices to shift, so whatever the
 * builder held earlier stays where it was.
 */
#include "rvkArrowGenerator.h"

#include "rvkGeometryBuilder.h"
#include "rvkGeometryUtils.h"
#include "rvkMatrix4.h"

namespace rvk {

ArrowGenerator::ArrowGenerator()
    : m_shaftRelativeRadius(0.025f), m_headRelativeRadius(0.085f), m_headRelativeLength(0.25f), m_numSlices(20)
{
}

void ArrowGenerator::setShaftRelativeRadius(float shaftRelativeRadius)
{
    m_shaftRelativeRadius = shaftRelativeRadius;
}

void ArrowGenerator::setHeadRelativeRadius(float headRelativeRadius)
{
    m_headRelativeRadius = headRelativeRadius;
}

void ArrowGenerator::setHeadRelativeLength(float headRelativeLength)
{
    m_headRelativeLength = headRelativeLength;
}

void ArrowGenerator::setNumSlices(uint32_t numSlices)
{
    m_numSlices = numSlices;
}

void ArrowGenerator::generate(GeometryBuilder* builder)
{
    // Shaft and head add up to 1: the default head length of 0.25 leaves 0.75 for the shaft.
    const float shaftLength = 1.0f - m_headRelativeLength;
    GeometryUtils::createCylinder(m_shaftRelativeRadius, m_shaftRelativeRadius, shaftLength, 0.0f, 0.0f, m_numSlices,
                                  true, true, false, 1, builder);

    // The head is made at the origin and moved onto the end of the shaft.
    const uint32_t first = builder->vertexCount();
    GeometryUtils::createCone(m_headRelativeRadius, m_headRelativeLength, m_numSlices, true, true, true, builder);
    const uint32_t last = builder->vertexCount() - 1;
    builder->transformVertexRange(first, last, Matrix4<float>::fromTranslation(Vector3<float>(0.0f, 0.0f, shaftLength)));
}

}  // namespace rvk
