/*
 * Wraps framework log events and destinations for the public interface, and carries framework
 * events back to public destinations. A framework logger calls LogDestinationAdapter::log, which
 * copies the event into a public LogEvent and passes it to the client's destination. An exception
 * thrown there is parked in a thread-local slot, and takeDeferredLogFailure later hands it over on
 * the same thread. A global counter of filled slots tells callers cheaply whether looking at their
 * slot is worthwhile, so the slot and the counter must change together.
 */
#include "tovLogDestination.h"

#include "rvkLog.h"
#include "rvkLogDestinationFile.h"

#include "tovConvert.h"
#include "tovLogDestination_p.h"

namespace tov {

// ---------------------------------------------------------------------------------------------
// LogEvent

LogEvent::LogEvent(const rvk::LogEvent& event) : m_event(new rvk::LogEvent(event)) {}

LogEvent::LogEvent(const LogEvent& other) : m_event(new rvk::LogEvent(*other.m_event)) {}

LogEvent::~LogEvent()
{
    delete m_event;
}

LogEvent& LogEvent::operator=(const LogEvent& other)
{
    // Copying first and swapping afterwards leaves this event unchanged if the copy throws, and
    // makes self-assignment harmless.
    rvk::LogEvent copy(*other.m_event);
    m_event->swap(copy);
    return *this;
}

Str LogEvent::source() const
{
    return Convert::fromRvkString(m_event->source());
}

int LogEvent::level() const
{
    return m_event->level();
}

Str LogEvent::message() const
{
    return Convert::fromRvkString(m_event->message());
}

// ---------------------------------------------------------------------------------------------
// LogDestination

LogDestination::~LogDestination() {}

// ---------------------------------------------------------------------------------------------
// LogDestinationFile

// The framework destination is owned outright and never given to a logger, so it keeps its
// count of 0 and is deleted directly.
LogDestinationFile::LogDestinationFile(const Str& fileName)
    : m_destination(new rvk::LogDestinationFile(Convert::toRvkString(fileName)))
{
}

LogDestinationFile::~LogDestinationFile()
{
    delete m_destination;
}

Str LogDestinationFile::targetName() const
{
    return Convert::fromRvkString(m_destination->targetName());
}

void LogDestinationFile::log(const LogEvent& logEvent)
{
    m_destination->log(*logEvent.m_event);
}

// ---------------------------------------------------------------------------------------------
// LogDestinationConsole

LogDestinationConsole::LogDestinationConsole() : m_destination(new rvk::LogDestinationConsole) {}

LogDestinationConsole::~LogDestinationConsole()
{
    delete m_destination;
}

Str LogDestinationConsole::targetName() const
{
    return Str("Console");
}

void LogDestinationConsole::log(const LogEvent& logEvent)
{
    m_destination->log(*logEvent.m_event);
}

// ---------------------------------------------------------------------------------------------
// LogDestinationAdapter

LogDestinationAdapter::LogDestinationAdapter(tov::LogDestination* destination) : m_destination(destination) {}

LogDestinationAdapter::~LogDestinationAdapter() {}

namespace detail {
std::atomic<int> g_deferredLogFailures(0);
}  // namespace detail

namespace {

// A thread that ends holding a failure gives its count back, so the other threads' calls keep
// their fast path.
struct DeferredLogFailure
{
    std::exception_ptr failure;

    ~DeferredLogFailure()
    {
        if (failure) detail::g_deferredLogFailures.fetch_sub(1, std::memory_order_relaxed);
    }
};

// Each thread has a single slot, so an exception is reported on the thread whose logging raised it
// and the slot needs no lock.
thread_local DeferredLogFailure t_deferredLogFailure;

}  // namespace

std::exception_ptr takeDeferredLogFailure()
{
    DeferredLogFailure& slot = t_deferredLogFailure;
    if (!slot.failure) return nullptr;
    std::exception_ptr failure = std::move(slot.failure);
    // The slot must end up null, because its destructor tests it and would otherwise subtract this
    // thread's count a second time.
    slot.failure = nullptr;
    // Relaxed order is enough: the exception itself stays in thread-local storage, so the counter
    // publishes no other data.
    detail::g_deferredLogFailures.fetch_sub(1, std::memory_order_relaxed);
    return failure;
}

void LogDestinationAdapter::log(const rvk::LogEvent& logEvent)
{
    if (m_destination.isNull()) return;

    try {
        // The event is copied inside the try, so a failure to make the copy is deferred just like
        // one thrown by the destination.
        const LogEvent event(logEvent);
        m_destination->log(event);
    } catch (...) {
        DeferredLogFailure& slot = t_deferredLogFailure;
        // Only the first failure is kept. If two events fail before the slot is taken, the second
        // exception is dropped and the counter rises by 1, not 2, which matches the single
        // subtraction made later.
        if (!slot.failure)
        {
            slot.failure = std::current_exception();
            detail::g_deferredLogFailures.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

rvk::String LogDestinationAdapter::targetName()
{
    if (m_destination.isNull()) return rvk::String();
    return Convert::toRvkString(m_destination->targetName());
}

}  // namespace tov
