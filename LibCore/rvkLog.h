#pragma once

#include <map>

#include "rvkMutex.h"
#include "rvkObject.h"
#include "rvkString.h"

namespace rvk {

// A place in the source that logs. The texts are not copied: callers pass literals
// (__FILE__, __PRETTY_FUNCTION__) that live as long as the program.
class CodeLocation
{
public:
    CodeLocation();
    CodeLocation(const char* fileName, const char* functionName, int lineNumber);

    const char* fileName() const;
    const char* functionName() const;
    const char* shortFileName() const;
    int lineNumber() const;

    void swap(CodeLocation& other);

private:
    const char* m_fileName;
    const char* m_functionName;
    int m_lineNumber;
};

class LogEvent
{
public:
    LogEvent();
    LogEvent(const String& source, const String& message, int level, const CodeLocation& location);

    const String& source() const { return m_source; }
    const String& message() const { return m_message; }
    int level() const { return m_level; }
    const CodeLocation& location() const { return m_location; }

    void swap(LogEvent& other);

private:
    String m_source;
    String m_message;
    int m_level;
    CodeLocation m_location;
};

// Receives every event that passed a logger's level test; shared between loggers.
class LogDestination : public Object
{
public:
    virtual void log(const LogEvent& logEvent) = 0;
    virtual String targetName() = 0;
};

class Logger : public Object
{
public:
    enum Level
    {
        LEVEL_OFF = 0,
        LEVEL_ERROR = 1,
        LEVEL_WARNING = 2,
        LEVEL_INFO = 3,
        LEVEL_DEBUG = 4
    };

    Logger(const String& name, int logLevel, LogDestination* destination);
    ~Logger() override;

    const String& name() const { return m_name; }
    int level() const { return m_level; }
    void setLevel(int logLevel) { m_level = logLevel; }
    LogDestination* destination() const { return const_cast<LogDestination*>(m_destination.p()); }
    void setDestination(LogDestination* destination);

    void error(const String& message, const CodeLocation& location);
    void warning(const String& message, const CodeLocation& location);
    void info(const String& message, const CodeLocation& location);
    void debug(const String& message, const CodeLocation& location);

    void error(const String& message);
    void warning(const String& message);
    void info(const String& message);

    bool isErrorEnabled() const { return m_level >= LEVEL_ERROR; }
    bool isWarningEnabled() const { return m_level >= LEVEL_WARNING; }
    bool isInfoEnabled() const { return m_level >= LEVEL_INFO; }
    bool isDebugEnabled() const { return m_level >= LEVEL_DEBUG; }

    void log(const String& message, int level, const CodeLocation& location);

private:
    bool passes(int level) const { return m_level >= level && m_destination.notNull(); }

    String m_name;
    int m_level;
    ref<LogDestination> m_destination;
};

// The library's single tree of named loggers. A logger is created on first lookup from the
// settings its parent has at that moment.
class LogManager : public Object
{
public:
    LogManager();
    ~LogManager() override;

    static LogManager* instance();
    static void setInstance(LogManager* logManager);
    static void shutdownInstance();

    Logger* logger(const String& loggerName);
    Logger* rootLogger();

    void setLevelRecursive(const String& baseLoggerName, int logLevel);
    void setDestinationRecursive(const String& baseLoggerName, LogDestination* destination);

private:
    Logger* find(const String& loggerName);
    static String nameOfParentLogger(const String& childLoggerName);
    static bool isSelfOrDescendant(const String& loggerName, const String& baseLoggerName);

    std::map<String, ref<Logger> > m_loggers;
    Mutex m_mutex;
};

// The lines an error event adds after its message in text destinations: the function line when
// the function name is known, then the file line when the file or the line number is known.
String errorLocationLines(const CodeLocation& location);

class LogDestinationConsole : public LogDestination
{
public:
    LogDestinationConsole();

    void log(const LogEvent& logEvent) override;
    String targetName() override;

private:
    void writeToConsole(const char* theString, bool addNewLine);

    Mutex m_mutex;
};

}  // namespace rvk
