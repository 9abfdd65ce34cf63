#pragma once

namespace tov {

class TimerPrivate;

// Stopwatch running from construction; all times in seconds.
class Timer
{
public:
    Timer();
    ~Timer();

    double time() const;  // since construction or the last restart()
    double lapTime();     // since the previous lapTime() (or the start); starts a new lap
    void restart();

private:
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    TimerPrivate* m_private;
};

}  // namespace tov
