#pragma once

// Internal to the archive classes: one writer at a time. A writing session holds an advisory lock
// (flock) on the file it replaces, and on its own new file from before that file has a name until
// it takes the file's place; a process forked during a session keeps neither.

#include <string>

#include <sys/types.h>

#include "WQOZipSystemCalls.h"

extern const char* const WQZIP_PARTIAL_MARKER;

enum class WQZipLockState
{
    LOCKED,
    UNSUPPORTED,  // the file system keeps no such locks: a single writer goes on without
    HELD,         // another session holds it
    FAILED        // any other error: the lock cannot be trusted, so the begin is refused
};

struct WQZipLockResult
{
    WQZipLockState eState;
    int iError;
};

// The session's exclusive lock on the open file, without waiting.
WQZipLockResult WQZipLock(int iFd);

// A name beside sPath for a new file of its writers: the target's name, the marker and a random
// suffix. Only such names of the target are swept.
std::string WQZipPartialName(const std::string& sPath);
// Whether sPath (not followed when a link) names the file open as iFd.
bool WQZipNamesFile(const std::string& sPath, int iFd);

// What a file that is not regular is, for a message, and the message refusing to replace it.
const char* WQZipKindOf(mode_t mode);
std::string WQZipNotReplaceable(const std::string& sPath, const std::string& sTarget, const char* szKind);

// The lock of one writing session on the file sPath names (links already followed; sNamedPath is
// the name the caller gave, for messages).
class WQZipSessionLock
{
public:
    WQZipSessionLock(const std::string& sNamedPath, const std::string& sPath, const WQZipFailure& failure);
    ~WQZipSessionLock();
    WQZipSessionLock(const WQZipSessionLock&) = delete;
    WQZipSessionLock& operator=(const WQZipSessionLock&) = delete;

    // Opens the file as it is now and takes the lock; false with the failure told when another
    // session holds it, the caller may not write the file, or the file is there but cannot be
    // opened or locked. bMustExist false: a missing file is no error (nothing to lock then). Only
    // a file system that keeps no locks lets the session go on unlocked, with a warning in the
    // notes. Under the lock, or when there is no file yet, removes the new files the file's dead
    // writers left beside it.
    bool Acquire(bool bMustExist);
    // The file as it was, open and locked; -1 when there was none.
    int Fd() const { return m_iFd; }
    bool FoundNoFile() const { return m_bFoundNoFile; }

    // In the child of a fork: the file stays open, without the parent's lock. Only calls that are
    // safe after a fork.
    void LeaveToParent();

private:
    const std::string m_sNamedPath;
    const std::string m_sPath;
    const WQZipFailure m_failure;
    int m_iFd = -1;
    bool m_bFoundNoFile = false;
};

// Every session of the process, of every kind, for a fork: the one set of fork handlers of the
// archive classes serves them all. In a child forked without exec, before fork returns in either
// process, each lets go of what is the parent's (the locks belong to the open file descriptions,
// which the child's copies would keep after the parent's session ends) and refuses from then on to
// change anything; the parent waits for that. The handlers join no thread and allocate nothing.
// Watched from WQZipWatchForks until WQZipUnwatchForks.
class WQZipForkAware
{
public:
    // In the child, with only calls that are safe after a fork.
    virtual void LeaveToParent() = 0;

protected:
    ~WQZipForkAware() = default;
};
void WQZipWatchForks(WQZipForkAware* pSession);
void WQZipUnwatchForks(WQZipForkAware* pSession);
