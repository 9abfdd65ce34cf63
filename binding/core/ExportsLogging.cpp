// Entry points of log destinations (the director included), log events, the log manager and the
// assertion manager.

#include "tovAssertManager.h"
#include "tovBindingDirector.h"
#include "tovBindingTypes.h"
#include "tovLogManager.h"

using tov::AssertManager;
using tov::LogDestination;
using tov::LogDestinationConsole;
using tov::LogDestinationFile;
using tov::LogEvent;
using tov::LogManager;
using tov::Str;

// Answers a native request for the name by calling the client's callback and copying the Str
// behind the handle it returns. The callback must have been set through connect first.
tov::Str SwigDirector_LogDestination::targetName() const
{
    // Built before the callback runs, so the null path below still has a valid,
    // default-constructed value to return.
    Str name;
    // There is no base implementation to fall back on, so a missing callback ends in an exception
    // that names the member.
    if (!m_targetName) throw Swig::DirectorPureVirtualException("tov::LogDestination::targetName");
    const void* handle = m_targetName();
    // A null handle can't be dereferenced. It is reported as a pending argument error and not
    // thrown, so the native caller carries on with the default name.
    if (!handle) {
        tovbind::setPendingExceptionArgument(tovbind::ArgumentNull, "Unexpected null return for type tov::Str", nullptr);
        return name;
    }
    // Copies the text out of the client's object. The handle is not deleted here, so the object
    // behind it stays the client's to release.
    name = *static_cast<const Str*>(handle);
    return name;
}

// Forwards one event to the client. Like targetName, it throws if no callback has been set.
void SwigDirector_LogDestination::log(const tov::LogEvent& logEvent)
{
    if (!m_log) throw Swig::DirectorPureVirtualException("tov::LogDestination::log");
    // The callback type takes a non-const pointer, hence the cast. No copy is made: the client
    // receives the address of the caller's own event, so it can't count on that address once the
    // caller has let go of the event.
    m_log(const_cast<tov::LogEvent*>(&logEvent));
}

// Sets both callbacks together; a later call replaces the earlier pair. Null is accepted here and
// shows up only when the matching member is called and throws.
void SwigDirector_LogDestination::connect(TargetNameCallback targetName, LogCallback log)
{
    // Only the function addresses are stored, so the client must keep both callbacks alive for as
    // long as native code may call this destination.
    m_targetName = targetName;
    m_log = log;
}

// Creates the director subclass and not a plain LogDestination, so that virtual calls reach the
// client's callbacks. The client creates the object, connects the callbacks and only then hands it
// to LogManager_setDestination; logging before the connection ends in the exceptions above. The
// remaining entry points work on the base type.
TOVB_NEW(new_LogDestination___, SwigDirector_LogDestination, ())
TOVB_DELETE(delete_LogDestination___, LogDestination)
TOVB_METHOD(LogDestination_targetName___, LogDestination, Str, self.targetName())
TOVB_METHOD(LogDestination_log___, LogDestination, void, self.log(a0), const LogEvent&)
TOVB_UPCAST(LogDestination_SWIGUpcast___, LogDestination, tov::RefCountedObject)

extern "C" TOVB_API void TOVB_NAME(LogDestination_director_connect___)(
    void* handle, SwigDirector_LogDestination::TargetNameCallback targetName,
    SwigDirector_LogDestination::LogCallback log)
{
    // The handle is first read as a LogDestination address, then the dynamic cast asks whether the
    // object really is a director. A null handle or another kind, such as a LogDestinationConsole,
    // yields null, and the call then does nothing and reports no error.
    auto* director = dynamic_cast<SwigDirector_LogDestination*>(static_cast<LogDestination*>(handle));
    if (director) director->connect(targetName, log);
}

// The castFromBaseClass entry points return null when the object is of another kind: a console
// destination passed to the file version gives null. The upcasts here lead to LogDestination, from
// which a further upcast reaches RefCountedObject. Of the two throwParamAssertException forms,
// suffix 1 takes a bool and suffix 0 an address; the cast to const void* keeps the latter on the
// pointer overload.
TOVB_NEW(new_LogDestinationFile___, LogDestinationFile, (a0), const Str&)
TOVB_DELETE(delete_LogDestinationFile___, LogDestinationFile)
TOVB_METHOD(LogDestinationFile_targetName___, LogDestinationFile, Str, self.targetName())
TOVB_METHOD(LogDestinationFile_log___, LogDestinationFile, void, self.log(a0), const LogEvent&)
TOVB_FUNC(LogDestinationFile_castFromBaseClass___, LogDestinationFile*,
          dynamic_cast<LogDestinationFile*>(static_cast<LogDestination*>(a0)), void*)
TOVB_UPCAST(LogDestinationFile_SWIGUpcast___, LogDestinationFile, LogDestination)

TOVB_NEW(new_LogDestinationConsole___, LogDestinationConsole, ())
TOVB_DELETE(delete_LogDestinationConsole___, LogDestinationConsole)
TOVB_METHOD(LogDestinationConsole_targetName___, LogDestinationConsole, Str, self.targetName())
TOVB_METHOD(LogDestinationConsole_log___, LogDestinationConsole, void, self.log(a0), const LogEvent&)
TOVB_FUNC(LogDestinationConsole_castFromBaseClass___, LogDestinationConsole*,
          dynamic_cast<LogDestinationConsole*>(static_cast<LogDestination*>(a0)), void*)
TOVB_UPCAST(LogDestinationConsole_SWIGUpcast___, LogDestinationConsole, LogDestination)

TOVB_METHOD(LogEvent_Source_get___, LogEvent, Str, self.source())
TOVB_METHOD(LogEvent_Level_get___, LogEvent, int, self.level())
TOVB_METHOD(LogEvent_Message_get___, LogEvent, Str, self.message())
TOVB_DELETE(delete_LogEvent___, LogEvent)

TOVB_METHOD(LogManager_setLevel___, LogManager, void, self.setLevel(a0, a1), const Str&, int)
TOVB_METHOD(LogManager_setDestination___, LogManager, void, self.setDestination(static_cast<LogDestination*>(a0)), void*)
TOVB_METHOD(LogManager_logError___, LogManager, void, self.logError(a0, a1), const Str&, const Str&)
TOVB_METHOD(LogManager_logWarning___, LogManager, void, self.logWarning(a0, a1), const Str&, const Str&)
TOVB_METHOD(LogManager_logInfo___, LogManager, void, self.logInfo(a0, a1), const Str&, const Str&)
TOVB_METHOD(LogManager_logDebug___, LogManager, void, self.logDebug(a0, a1), const Str&, const Str&)
TOVB_DELETE(delete_LogManager___, LogManager)
TOVB_UPCAST(LogManager_SWIGUpcast___, LogManager, tov::RefCountedObject)

TOVB_FUNC(AssertManager_setParamAssertThrowsException___, void, AssertManager::setParamAssertThrowsException(a0), bool)
TOVB_FUNC(AssertManager_paramAssertThrowsException___, bool, AssertManager::paramAssertThrowsException())
TOVB_FUNC(AssertManager_throwParamAssertException__SWIG_1___, void,
          AssertManager::throwParamAssertException(a0, a1, a2, a3, a4), bool, const char*, int, const char*, const char*)
TOVB_FUNC(AssertManager_throwParamAssertException__SWIG_0___, void,
          AssertManager::throwParamAssertException(static_cast<const void*>(a0), a1, a2, a3, a4), void*, const char*,
          int, const char*, const char*)
TOVB_FUNC(AssertManager_handleParamAssert___, void, AssertManager::handleParamAssert(a0, a1, a2, a3, a4), void*,
          const char*, int, const char*, const char*)
TOVB_DELETE(delete_AssertManager___, AssertManager)
TOVB_UPCAST(AssertManager_SWIGUpcast___, AssertManager, tov::RefCountedObject)
