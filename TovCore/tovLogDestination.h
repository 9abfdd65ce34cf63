#pragma once

#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace rvk {
class LogEvent;
class LogDestinationFile;
class LogDestinationConsole;
}  // namespace rvk

namespace tov {

// One logged message, as a destination receives it.
class LogEvent
{
public:
    explicit LogEvent(const rvk::LogEvent& event);
    LogEvent(const LogEvent& other);
    ~LogEvent();

    LogEvent& operator=(const LogEvent& other);

    Str source() const;   // the dotted name of the logger
    int level() const;    // 1 error, 2 warning, 3 info, 4 debug
    Str message() const;

private:
    // The code location has no getter; the built-in destinations read the event itself.
    friend class LogDestinationFile;
    friend class LogDestinationConsole;

    rvk::LogEvent* m_event;
};

// Where the library's log messages go. Clients may derive their own; a destination receives
// events synchronously on the logging thread and must serialize itself.
class LogDestination : public RefCountedObject
{
public:
    ~LogDestination() override;

    virtual Str targetName() const = 0;
    virtual void log(const LogEvent& logEvent) = 0;
};

// Writes one line per event to a text file, emptied at the first event written.
class LogDestinationFile : public LogDestination
{
public:
    explicit LogDestinationFile(const Str& fileName);
    ~LogDestinationFile() override;

    Str targetName() const override;  // the file name
    void log(const LogEvent& logEvent) override;

private:
    LogDestinationFile(const LogDestinationFile&) = delete;
    LogDestinationFile& operator=(const LogDestinationFile&) = delete;

    rvk::LogDestinationFile* m_destination;
};

// Writes each event to the console, as the framework's default destination does.
class LogDestinationConsole : public LogDestination
{
public:
    LogDestinationConsole();
    ~LogDestinationConsole() override;

    Str targetName() const override;  // "Console"
    void log(const LogEvent& logEvent) override;

private:
    LogDestinationConsole(const LogDestinationConsole&) = delete;
    LogDestinationConsole& operator=(const LogDestinationConsole&) = delete;

    rvk::LogDestinationConsole* m_destination;
};

}  // namespace tov
