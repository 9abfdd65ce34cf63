/*
 * Stores the framework variant by value behind the public variant's pointer.
 */
#pragma once

#include "rvkVariant.h"

namespace tov {

class VariantPrivate
{
public:
    explicit VariantPrivate(rvk::Variant variant) : m_variant(variant) {}

    rvk::Variant m_variant;
};

}  // namespace tov
