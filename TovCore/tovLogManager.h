#pragma once

#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace rvk {
class CodeLocation;
class LogManager;
}  // namespace rvk

namespace tov {

class LogDestination;
class LogManagerPrivate;

// The public face of the library's framework log manager and its tree of dotted loggers.
// Settings made here reach only this library's loggers.
class LogManager : public RefCountedObject
{
public:
    explicit LogManager(rvk::LogManager* manager);
    ~LogManager() override;

    // The named logger and every logger below it get the level; "" reaches every logger.
    void setLevel(const Str& source, int level);
    // Every logger writes to the destination from now on; null silences them all.
    void setDestination(LogDestination* destination);

    void logError(const Str& source, const Str& message);
    void logWarning(const Str& source, const Str& message);
    void logInfo(const Str& source, const Str& message);
    void logDebug(const Str& source, const Str& message);

    void logError(const Str& source, const Str& message, const rvk::CodeLocation& location);
    void logWarning(const Str& source, const Str& message, const rvk::CodeLocation& location);
    void logInfo(const Str& source, const Str& message, const rvk::CodeLocation& location);
    void logDebug(const Str& source, const Str& message, const rvk::CodeLocation& location);

    // The framework manager behind this one; the caller gets no reference.
    rvk::LogManager* frameworkLogManager() const;
    rvk::LogManager* rvkLogManager() const;

private:
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    LogManagerPrivate* m_private;
};

}  // namespace tov
