/*
 * Wraps a framework timer that the constructor creates inside the private object; reading, lapping
 * and restarting are handed to it.
 */
#include "tovTimer.h"

#include "tovTimer_p.h"

namespace tov {

Timer::Timer() : m_private(new TimerPrivate)
{
    m_private->m_timer = new rvk::Timer;
}

Timer::~Timer()
{
    delete m_private;
}

double Timer::time() const
{
    const rvk::Timer* timer = m_private->m_timer.p();
    return timer->time();
}

double Timer::lapTime()
{
    return m_private->m_timer->lapTime();
}

void Timer::restart()
{
    m_private->m_timer->restart();
}

}  // namespace tov
