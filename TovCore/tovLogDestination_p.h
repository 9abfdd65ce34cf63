#pragma once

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
