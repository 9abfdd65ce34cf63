/*
 * Keeps one framework timer behind a private type, held through rvk::ref.
 */
#pragma once

#include "rvkObject.h"
#include "rvkTimer.h"

namespace tov {

class TimerPrivate
{
public:
    rvk::ref<rvk::Timer> m_timer;
};

}  // namespace tov
