/*
 * Holds the counted reference that keeps the framework log manager alive for LogManager.
 */
#pragma once

#include "rvkLog.h"
#include "rvkObject.h"

namespace tov {

class LogManagerPrivate
{
public:
    explicit LogManagerPrivate(rvk::LogManager* manager) : m_manager(manager) {}

    rvk::ref<rvk::LogManager> m_manager;
};

}  // namespace tov
