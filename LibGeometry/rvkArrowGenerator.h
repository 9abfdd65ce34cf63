#pragma once

#include <cstdint>

namespace rvk {

class GeometryBuilder;

// A unit arrow along +z from 0 to 1: a cylindrical shaft closed at its foot and a cone head.
// Proportions are relative to the arrow's length.
class ArrowGenerator
{
public:
    ArrowGenerator();

    void setShaftRelativeRadius(float shaftRelativeRadius);
    void setHeadRelativeRadius(float headRelativeRadius);
    void setHeadRelativeLength(float headRelativeLength);
    void setNumSlices(uint32_t numSlices);

    void generate(GeometryBuilder* builder);

private:
    float m_shaftRelativeRadius;
    float m_headRelativeRadius;
    float m_headRelativeLength;
    uint32_t m_numSlices;
};

}  // namespace rvk
