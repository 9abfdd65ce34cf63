/*
 * Routes messages from named loggers to destinations. LogManager creates loggers on demand and
 * keeps them by name, with dots separating the levels of the hierarchy. A message that passes its
 * logger's level becomes a LogEvent, which the logger's destination formats and writes. A new
 * logger copies level and destination from its parent once, so later changes reach existing
 * descendants only through the recursive setters. One shared manager is created at first use and
 * can be replaced or shut down.
 */
#include "rvkLog.h"

#include <cstring>
#include <string>

#include "rvkAssert.h"
#include "rvkConsole.h"

namespace rvk {

namespace {

const char s_emptyText[] = "";

}  // namespace

// ---------------------------------------------------------------------------------------------
// CodeLocation

CodeLocation::CodeLocation() : m_fileName(s_emptyText), m_functionName(s_emptyText), m_lineNumber(-1) {}

// Keeps the pointers, not the text, so both strings must outlive this object and every copy of it,
// as __FILE__ literals do.
CodeLocation::CodeLocation(const char* fileName, const char* functionName, int lineNumber)
    : m_fileName(fileName), m_functionName(functionName), m_lineNumber(lineNumber)
{
}

const char* CodeLocation::fileName() const
{
    return m_fileName ? m_fileName : s_emptyText;
}

const char* CodeLocation::functionName() const
{
    return m_functionName ? m_functionName : s_emptyText;
}

const char* CodeLocation::shortFileName() const
{
    if (!m_fileName) return s_emptyText;

    const char* slash = std::strrchr(m_fileName, '/');
    const char* backslash = std::strrchr(m_fileName, '\\');
    const char* separator = slash;
    // Takes whichever separator comes last, since a path may mix both kinds: "C:\src/a.cpp" gives
    // "a.cpp". With neither present the whole name is returned, and the result points into the
    // original string.
    if (!separator || (backslash && backslash > separator)) separator = backslash;

    return separator ? separator + 1 : m_fileName;
}

int CodeLocation::lineNumber() const
{
    return m_lineNumber;
}

void CodeLocation::swap(CodeLocation& other)
{
    std::swap(m_fileName, other.m_fileName);
    std::swap(m_functionName, other.m_functionName);
    std::swap(m_lineNumber, other.m_lineNumber);
}

// ---------------------------------------------------------------------------------------------
// LogEvent

LogEvent::LogEvent() : m_level(Logger::LEVEL_ERROR) {}

LogEvent::LogEvent(const String& source, const String& message, int level, const CodeLocation& location)
    : m_source(source), m_message(message), m_level(level), m_location(location)
{
}

void LogEvent::swap(LogEvent& other)
{
    m_source.swap(other.m_source);
    m_message.swap(other.m_message);
    std::swap(m_level, other.m_level);
    m_location.swap(other.m_location);
}

// ---------------------------------------------------------------------------------------------
// Logger

Logger::Logger(const String& name, int logLevel, LogDestination* destination)
    : m_name(name), m_level(logLevel), m_destination(destination)
{
}

Logger::~Logger() {}

void Logger::setDestination(LogDestination* destination)
{
    // The holder takes the new reference before it drops the old one.
    m_destination = destination;
}

void Logger::error(const String& message, const CodeLocation& location)
{
    if (passes(LEVEL_ERROR)) log(message, LEVEL_ERROR, location);
}

void Logger::warning(const String& message, const CodeLocation& location)
{
    if (passes(LEVEL_WARNING)) log(message, LEVEL_WARNING, location);
}

void Logger::info(const String& message, const CodeLocation& location)
{
    if (passes(LEVEL_INFO)) log(message, LEVEL_INFO, location);
}

void Logger::debug(const String& message, const CodeLocation& location)
{
    if (passes(LEVEL_DEBUG)) log(message, LEVEL_DEBUG, location);
}

void Logger::error(const String& message)
{
    error(message, CodeLocation());
}

void Logger::warning(const String& message)
{
    warning(message, CodeLocation());
}

void Logger::info(const String& message)
{
    info(message, CodeLocation());
}

void Logger::log(const String& message, int level, const CodeLocation& location)
{
    // error() and its siblings have tested the level already; this repeats the test for calls that
    // come straight to log().
    if (!passes(level)) return;

    LogEvent logEvent(m_name, message, level, location);
    m_destination->log(logEvent);
}

// ---------------------------------------------------------------------------------------------
// LogManager

namespace {

// Constant-initialized, so a lookup from another library file's static initializer finds it null
// rather than racing its construction.
LogManager* s_instance = nullptr;

// Releases the instance when the library is unloaded (without the instance lock).
struct InstanceRelease
{
    ~InstanceRelease()
    {
        // s_instance is cleared before the release, so it never points at a manager that is being
        // destroyed.
        LogManager* manager = s_instance;
        s_instance = nullptr;
        Object::release(manager);
    }
} s_instanceRelease;

Mutex& instanceLock()
{
    // Built on first use, because instance() may be called from another file's static initializer.
    static Mutex lock;
    return lock;
}

}  // namespace

LogManager::LogManager()
{
    // The holder keeps the destination alive until the root logger has its own reference. The root
    // is stored under String(), the name rootLogger() asks for.
    ref<LogDestination> console = new LogDestinationConsole;
    m_loggers[String()] = new Logger(String(), Logger::LEVEL_WARNING, console.p());
}

LogManager::~LogManager() {}

LogManager* LogManager::instance()
{
    Mutex::ScopedLock lock(instanceLock());
    if (!s_instance)
    {
        s_instance = new LogManager;
        // This reference belongs to s_instance. Callers get a plain pointer, which may stop being
        // valid once setInstance() or shutdownInstance() releases the manager.
        s_instance->addRef();
    }
    return s_instance;
}

void LogManager::setInstance(LogManager* logManager)
{
    Mutex::ScopedLock lock(instanceLock());
    // Counting the new manager before the old one is released keeps it alive when both are the
    // same object.
    if (logManager) logManager->addRef();
    LogManager* previous = s_instance;
    s_instance = logManager;
    Object::release(previous);
}

void LogManager::shutdownInstance()
{
    // A later instance() call creates a fresh manager, with only the root logger in it.
    setInstance(nullptr);
}

Logger* LogManager::logger(const String& loggerName)
{
    Mutex::ScopedLock lock(m_mutex);

    Logger* existing = find(loggerName);
    if (existing) return existing;

    // Only the direct parent is looked up. For "a.b.c" that is "a.b"; if it does not exist yet,
    // the settings come from the root, even when "a" exists.
    ref<Logger> parentLogger = find(nameOfParentLogger(loggerName));
    // The root never goes missing; the guard only keeps a lookup of it from recursing.
    if (parentLogger.isNull() && !loggerName.isEmpty())
    {
        // m_mutex is still held here and rootLogger() takes it again, so this step needs a Mutex
        // that one thread may lock twice.
        parentLogger = rootLogger();
    }
    RVK_ASSERT(parentLogger.notNull());

    ref<Logger> newLogger = new Logger(loggerName, parentLogger->level(), parentLogger->destination());
    m_loggers[loggerName] = newLogger;
    // The map entry holds a reference, so the logger outlives the local holder; the caller does
    // not get a reference of its own.
    return newLogger.p();
}

Logger* LogManager::rootLogger()
{
    return logger(String());
}

void LogManager::setLevelRecursive(const String& baseLoggerName, int logLevel)
{
    Mutex::ScopedLock lock(m_mutex);
    // Reaches only loggers that exist now. One created later takes its level from its parent or
    // the root at that moment.
    for (auto& entry : m_loggers)
    {
        if (isSelfOrDescendant(entry.first, baseLoggerName)) entry.second->setLevel(logLevel);
    }
}

void LogManager::setDestinationRecursive(const String& baseLoggerName, LogDestination* destination)
{
    Mutex::ScopedLock lock(m_mutex);
    for (auto& entry : m_loggers)
    {
        if (isSelfOrDescendant(entry.first, baseLoggerName)) entry.second->setDestination(destination);
    }
}

Logger* LogManager::find(const String& loggerName)
{
    auto it = m_loggers.find(loggerName);
    return it != m_loggers.end() ? it->second.p() : nullptr;
}

String LogManager::nameOfParentLogger(const String& childLoggerName)
{
    const char16_t* text = childLoggerName.c_str();
    // Searches from the end, so only the last part is cut off: "tov.rvk" gives "tov", and "tov",
    // having no dot, gives the root's name.
    for (size_t i = childLoggerName.size(); i > 0; --i)
    {
        if (text[i - 1] == u'.') return String(std::u16string(text, i - 1));
    }
    return String();
}

bool LogManager::isSelfOrDescendant(const String& loggerName, const String& baseLoggerName)
{
    if (baseLoggerName.isEmpty()) return true;

    const size_t baseSize = baseLoggerName.size();
    if (loggerName.size() < baseSize) return false;
    if (loggerName.toStdWString().compare(0, baseSize, baseLoggerName.toStdWString()) != 0) return false;
    // A matching prefix is not enough, the name must end there or go on with a dot: base "tov"
    // covers "tov" and "tov.rvk" but not "tovx".
    return loggerName.size() == baseSize || loggerName[baseSize] == u'.';
}

// ---------------------------------------------------------------------------------------------
// LogDestinationConsole

String errorLocationLines(const CodeLocation& location)
{
    String lines;
    const char* functionName = location.functionName();
    if (std::strlen(functionName) > 0)
    {
        lines += String("\n        -func: %1").arg(String(functionName));
    }

    const char* shortFileName = location.shortFileName();
    if (std::strlen(shortFileName) > 0 || location.lineNumber() >= 0)
    {
        lines += String("\n        -file: %1(%2)").arg(String(shortFileName)).arg(location.lineNumber());
    }
    return lines;
}

LogDestinationConsole::LogDestinationConsole() {}

void LogDestinationConsole::log(const LogEvent& logEvent)
{
    String text;
    switch (logEvent.level())
    {
        case Logger::LEVEL_ERROR:
        {
            // Only errors carry their code location. The four prefixes are all seven characters
            // wide, so the messages line up.
            text = String("ERROR: ") + logEvent.message();
            text += errorLocationLines(logEvent.location());
            break;
        }
        case Logger::LEVEL_WARNING: text = String("warn:  ") + logEvent.message(); break;
        case Logger::LEVEL_INFO: text = String("info:  ") + logEvent.message(); break;
        case Logger::LEVEL_DEBUG: text = String("debug: ") + logEvent.message(); break;
        default: break;
    }

    // Format outside the lock; the lock only keeps whole lines from interleaving.
    const CharArray ascii = text.toAscii();
    Mutex::ScopedLock lock(m_mutex);
    writeToConsole(ascii.ptr(), true);
}

String LogDestinationConsole::targetName()
{
    return String("Console");
}

void LogDestinationConsole::writeToConsole(const char* theString, bool addNewLine)
{
    RVK_ASSERT(theString);

    // One write per line, so lines of different destinations do not interleave either.
    std::string line(theString);
    // The newline joins the text before the single write, because a second Console::write() would
    // let another thread's output in between.
    if (addNewLine) line += '\n';
    Console::write(line.data(), line.size());
}

}  // namespace rvk
