/*
 * Holds the framework string behind Str, keeping rvkString.h out of the public header.
 */
#pragma once

#include <utility>

#include "rvkString.h"

namespace tov {

class StrPrivate
{
public:
    StrPrivate() {}
    explicit StrPrivate(const rvk::String& str) : m_string(str) {}
    explicit StrPrivate(rvk::String&& str) : m_string(std::move(str)) {}

    rvk::String m_string;
};

}  // namespace tov
