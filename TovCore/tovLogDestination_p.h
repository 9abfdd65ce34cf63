#pragma once

#include <atomic>
#include <exception>

#include "rvkLog.h"
#include "rvkObject.h"
#include "rvkString.h"

#include "tovLogDestination.h"

namespace tov {

// A public destination that fails while the library logs (a managed destination with no log
// method, say) must not unwind through the code that logged, which may be a destructor. The
// adapter keeps the first such failure of the thread here; the exported entry point that led
// to the log takes it when its call has returned and reports it then.
std::exception_ptr takeDeferredLogFailure();

namespace detail {
// How many threads hold a deferred failure.
extern std::atomic<int> g_deferredLogFailures;
}  // namespace detail

// The fast test of every exported call: one relaxed load of a global, no thread-local look-up.
// A thread always sees the failures it stored itself, so false means this thread holds none and
// takeDeferredLogFailure would return null.
inline bool anyDeferredLogFailure()
{
    return detail::g_deferredLogFailures.load(std::memory_order_relaxed) != 0;
}

// Carries the framework's events to a public destination; installed on the loggers by the
// log manager. The framework smart pointer only calls addRef and release, so it can hold the
// public destination.
class LogDestinationAdapter : public rvk::LogDestination
{
public:
    explicit LogDestinationAdapter(tov::LogDestination* destination);
    ~LogDestinationAdapter() override;

    void log(const rvk::LogEvent& logEvent) override;
    rvk::String targetName() override;

private:
    rvk::ref<tov::LogDestination> m_destination;
};

}  // namespace tov
