/*
 * Holds the framework box that a public bounding box owns through its pointer.
 */
#pragma once

#include "rvkBoundingBox.h"

namespace tov {

class BoundingBoxPrivate
{
public:
    BoundingBoxPrivate() = default;
    explicit BoundingBoxPrivate(const rvk::BoundingBox& box) : m_box(box) {}

    rvk::BoundingBox m_box;
};

}  // namespace tov
