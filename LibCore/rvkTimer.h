#pragma once

#include "rvkObject.h"

namespace rvk {

class String;

// Reference-counted stopwatch on the monotonic clock; runs from construction.
class Timer : public Object
{
public:
    Timer();
    ~Timer() override;

    void restart();
    double time() const;  // seconds since the start
    double lapTime();     // seconds since the lap start; starts a new lap

private:
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    struct TimerState;
    TimerState* m_timerState;
};

// Named stopwatch reporting through Trace. Any mode other than 0 disables it for its life.
class DebugTimer
{
public:
    DebugTimer(const char* prefix, int mode);
    ~DebugTimer();

    void restart(const char* message = nullptr);
    void reportTime(const char* message = nullptr);
    void reportTimeMS(const char* message = nullptr);
    void reportLapTime(const char* message = nullptr);
    void reportLapTimeMS(const char* message = nullptr);
    void echoMessage(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    DebugTimer(const DebugTimer&) = delete;
    DebugTimer& operator=(const DebugTimer&) = delete;

    String composedMessage(const char* message);

    Timer* m_timer;
    String* m_prefix;
    int m_messageCount;
};

}  // namespace rvk
