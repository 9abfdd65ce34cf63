/*
 * Measures elapsed time on a steady clock and prints labelled readings. Timer keeps a start tick
 * and a separate lap tick, and divides tick differences by a frequency fixed at construction, so
 * reading the total time leaves the lap untouched. DebugTimer owns an optional Timer, and a null
 * one makes its reporting calls return at once. When enabled, its messages pass through one
 * numbering step and then go to Trace.
 */
#include "rvkTimer.h"

#include "rvkString.h"
#include "rvkTrace.h"

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace rvk {

namespace {

using Clock = std::chrono::steady_clock;

int64_t ticksNow()
{
    return static_cast<int64_t>(Clock::now().time_since_epoch().count());
}

int64_t ticksPerSecond()
{
    // A clock coarser than a tick per second reports no frequency.
    return static_cast<int64_t>(Clock::period::den / Clock::period::num);
}

}  // namespace

struct Timer::TimerState
{
    int64_t frequency = 0;
    int64_t start = 0;
    int64_t lapStart = 0;
};

Timer::Timer() : m_timerState(new TimerState)
{
    m_timerState->frequency = ticksPerSecond();
    restart();
}

Timer::~Timer()
{
    delete m_timerState;
}

void Timer::restart()
{
    RVK_ASSERT(m_timerState);
    // One reading sets both marks, so total and first lap start at the same tick.
    const int64_t now = ticksNow();
    m_timerState->start = now;
    m_timerState->lapStart = now;
}

double Timer::time() const
{
    // The zero frequency check also keeps the division below from dividing by zero.
    if (!m_timerState || m_timerState->frequency == 0) return 0.0;
    return static_cast<double>(ticksNow() - m_timerState->start) / static_cast<double>(m_timerState->frequency);
}

double Timer::lapTime()
{
    if (!m_timerState || m_timerState->frequency == 0) return 0.0;
    // The same reading ends this lap and begins the next, so no time is lost between laps.
    const int64_t now = ticksNow();
    const double seconds = static_cast<double>(now - m_timerState->lapStart) / static_cast<double>(m_timerState->frequency);
    m_timerState->lapStart = now;
    return seconds;
}

// DebugTimer

DebugTimer::DebugTimer(const char* prefix, int mode) : m_timer(nullptr), m_prefix(nullptr), m_messageCount(0)
{
    // Leaving m_timer null is what marks the object as disabled.
    if (mode != 0) return;
    m_timer = new Timer;
    if (prefix) m_prefix = new String(prefix);
}

DebugTimer::~DebugTimer()
{
    delete m_prefix;
    // Never handed to a ref, so its count is 0 and it is deleted directly.
    delete m_timer;
}

// Numbers start at 0 and rise with each message composed: the third, with prefix "Load" and
// message "done", reads "2: Load: done". A null prefix or message is left out with its separator.
String DebugTimer::composedMessage(const char* message)
{
    String text = String::number(m_messageCount);
    m_messageCount++;
    if (m_prefix) text += String(": ") + *m_prefix;
    if (message) text += String(": ") + String(message);
    return text;
}

void DebugTimer::restart(const char* message)
{
    if (!m_timer) return;
    m_timer->restart();
    // A silent restart uses up no message number.
    if (message) Trace::show(composedMessage(message));
}

void DebugTimer::reportTime(const char* message)
{
    if (!m_timer) return;
    // The time is taken before the text is built, so formatting is not measured.
    const double seconds = m_timer->time();
    Trace::show(composedMessage(message) + String(": ") + String::number(seconds, 'f', 6) + String(" sec"));
}

void DebugTimer::reportTimeMS(const char* message)
{
    if (!m_timer) return;
    const double ms = m_timer->time() * 1000.0;
    Trace::show(composedMessage(message) + String(": ") + String::number(ms, 'f', 3) + String(" ms"));
}

void DebugTimer::reportLapTime(const char* message)
{
    if (!m_timer) return;
    const double seconds = m_timer->lapTime();
    Trace::show(composedMessage(message) + String(": ") + String::number(seconds, 'f', 6) + String(" sec"));
}

void DebugTimer::reportLapTimeMS(const char* message)
{
    if (!m_timer) return;
    const double ms = m_timer->lapTime() * 1000.0;
    Trace::show(composedMessage(message) + String(": ") + String::number(ms, 'f', 3) + String(" ms"));
}

void DebugTimer::echoMessage(const char* format, ...)
{
    if (!m_timer) return;
    char buffer[Trace::MAX_FORMATTED_LENGTH + 1];
    va_list args;
    va_start(args, format);
    Trace::formatInto(buffer, sizeof(buffer), format, args);
    va_end(args);
    Trace::show(composedMessage(buffer));
}

}  // namespace rvk
