/*
 * Forwards the public logging calls to a framework log manager, converting each string on the way.
 * The four short log methods add an empty code location and call their longer overloads, which
 * look up the logger by its source name and pass the text on. setLevel and setDestination act on
 * whole branches of the logger tree, and setDestination puts an adapter between the framework and
 * the public destination.
 */
#include "tovLogManager.h"

#include "rvkLog.h"
#include "rvkString.h"

#include "tovConvert.h"
#include "tovLogDestination.h"
#include "tovLogDestination_p.h"
#include "tovLogManager_p.h"

namespace tov {

LogManager::LogManager(rvk::LogManager* manager) : m_private(new LogManagerPrivate(manager)) {}

LogManager::~LogManager()
{
    delete m_private;
}

void LogManager::setLevel(const Str& source, int level)
{
    const rvk::String name = Convert::toRvkString(source);
    // Creating the logger first gives it its parent's destination before the level is set.
    m_private->m_manager->logger(name);
    // The level also reaches the loggers below the name: setting "tov" changes "tov.version" too.
    m_private->m_manager->setLevelRecursive(name, level);
}

void LogManager::setDestination(LogDestination* destination)
{
    if (destination)
    {
        // The adapter takes its own reference on the public destination, and the local reference
        // keeps the adapter alive while the loggers are given it.
        rvk::ref<rvk::LogDestination> adapter = new LogDestinationAdapter(destination);
        m_private->m_manager->setDestinationRecursive(rvk::String(), adapter.p());
    }
    else
    {
        // The empty name is the root of the tree, so the null destination reaches the loggers
        // below it as well.
        m_private->m_manager->setDestinationRecursive(rvk::String(), nullptr);
    }
}

// The source names the logger exactly as in setLevel, so the levels set there apply to any
// source text.
void LogManager::logError(const Str& source, const Str& message)
{
    logError(source, message, rvk::CodeLocation());
}

void LogManager::logWarning(const Str& source, const Str& message)
{
    logWarning(source, message, rvk::CodeLocation());
}

void LogManager::logInfo(const Str& source, const Str& message)
{
    logInfo(source, message, rvk::CodeLocation());
}

void LogManager::logDebug(const Str& source, const Str& message)
{
    logDebug(source, message, rvk::CodeLocation());
}

void LogManager::logError(const Str& source, const Str& message, const rvk::CodeLocation& location)
{
    // Both strings are converted before the logger is called, so a message costs this work even if
    // its level is switched off.
    const rvk::String text = Convert::toRvkString(message);
    m_private->m_manager->logger(Convert::toRvkString(source))->error(text, location);
}

void LogManager::logWarning(const Str& source, const Str& message, const rvk::CodeLocation& location)
{
    const rvk::String text = Convert::toRvkString(message);
    m_private->m_manager->logger(Convert::toRvkString(source))->warning(text, location);
}

void LogManager::logInfo(const Str& source, const Str& message, const rvk::CodeLocation& location)
{
    const rvk::String text = Convert::toRvkString(message);
    m_private->m_manager->logger(Convert::toRvkString(source))->info(text, location);
}

void LogManager::logDebug(const Str& source, const Str& message, const rvk::CodeLocation& location)
{
    const rvk::String text = Convert::toRvkString(message);
    m_private->m_manager->logger(Convert::toRvkString(source))->debug(text, location);
}

rvk::LogManager* LogManager::frameworkLogManager() const
{
    // Both accessors return the same pointer, which stays valid at least as long as this object
    // holds its reference.
    return rvkLogManager();
}

rvk::LogManager* LogManager::rvkLogManager() const
{
    return const_cast<rvk::LogManager*>(m_private->m_manager.p());
}

}  // namespace tov
