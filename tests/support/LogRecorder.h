/*
 * Collects log messages in memory so that a test can check them afterwards. The constructor saves
 * the named logger's level and destination, then points that logger and its descendants at a
 * nested destination, which appends each event to two vectors in the recorder. The destructor puts
 * the saved pair back.
 */
#pragma once

#include <string>
#include <vector>

#include "rvkLog.h"

// Records the messages of a logger and its descendants at a level while in scope, and then
// gives the logger its earlier level and destination back.
class LogRecorder
{
public:
    explicit LogRecorder(const char* loggerName, int level = rvk::Logger::LEVEL_DEBUG)
        : m_loggerName(loggerName), m_destination(new Destination(this))
    {
        // Read before the recursive setters below overwrite them. Both values come from the named
        // logger alone, and the destructor applies them to its descendants too.
        rvk::Logger* logger = rvk::LogManager::instance()->logger(m_loggerName);
        m_previousLevel = logger->level();
        m_previousDestination = logger->destination();
        rvk::LogManager::instance()->setLevelRecursive(m_loggerName, level);
        rvk::LogManager::instance()->setDestinationRecursive(m_loggerName, m_destination.p());
    }
    ~LogRecorder()
    {
        rvk::LogManager::instance()->setLevelRecursive(m_loggerName, m_previousLevel);
        rvk::LogManager::instance()->setDestinationRecursive(m_loggerName, m_previousDestination.p());
    }

    // The messages as UTF-8, in logging order.
    const std::vector<std::string>& messages() const { return m_messages; }
    // Entry i belongs to messages()[i]: log() appends to both vectors and clear() empties both.
    const std::vector<int>& levels() const { return m_levels; }
    void clear()
    {
        m_messages.clear();
        m_levels.clear();
    }
    // Matches whole messages, not substrings: after "ab", "a", "a", count("a") gives 2.
    size_t count(const std::string& message) const
    {
        size_t n = 0;
        for (const std::string& m : m_messages) n += (m == message) ? 1 : 0;
        return n;
    }
    bool contains(const std::string& message) const { return count(message) != 0; }

private:
    class Destination : public rvk::LogDestination
    {
    public:
        explicit Destination(LogRecorder* owner) : m_owner(owner) {}
        void log(const rvk::LogEvent& logEvent) override
        {
            m_owner->m_messages.push_back(logEvent.message().toUtf8().ptr());
            m_owner->m_levels.push_back(logEvent.level());
        }
        rvk::String targetName() override { return rvk::String("LogRecorder"); }

    private:
        // Not owned; the recorder must outlive every log() call made here.
        LogRecorder* m_owner;
    };

    rvk::String m_loggerName;
    rvk::ref<Destination> m_destination;
    int m_previousLevel;
    rvk::ref<rvk::LogDestination> m_previousDestination;
    std::vector<std::string> m_messages;
    std::vector<int> m_levels;
};
