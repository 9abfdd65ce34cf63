#pragma once

#include "rvkLog.h"
#include "rvkObject.h"
#include "rvkString.h"

#include "tovLogDestination.h"

namespace tov {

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
