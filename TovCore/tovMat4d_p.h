/*
 * Wraps the framework's matrix of doubles, held by value.
 */
#pragma once

#include "rvkMatrix4.h"

namespace tov {

class Mat4dPrivate
{
public:
    rvk::Matrix4<double> m_matrix;
};

}  // namespace tov
