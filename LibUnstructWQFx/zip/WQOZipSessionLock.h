#pragma once

// Internal to the archive classes: one writer at a time. A writing session holds an advisory lock
// (flock) on the file it replaces, and on its own new file from before that file has a name until
// it takes the file's place. The lock belongs to the open file description, which every process
// forked meanwhile shares until it execs or ends: so a lock is let go by an explicit unlock, never
// by a close, and only by the process that took it. A copy of a descriptor then holds nothing.

#include <cstdint>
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
// Lets go of the lock the descriptor's file description holds, for every process sharing it, and
// closes the descriptor.
void WQZipUnlockAndClose(int iFd);

// The process that began a session. A session is this process's own only there: a child forked
// meanwhile holds a copy of it, whose bytes must never reach a file or lock the parent still uses.
// Each process has a random mark in memory that fork wipes (MADV_WIPEONFORK), so a child, and
// any later process given the same id, reads another mark than the one the session recorded.
class WQZipSessionOwner
{
public:
    WQZipSessionOwner();
    bool IsThisProcess() const;

private:
    uint64_t m_uiMark;
};
// The message refusing a change to a session begun by another process; sWhat names the archive.
std::string WQZipInheritedSessionText(const std::string& sWhat);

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
    // Unlocks, in the process that took the lock, and closes.
    ~WQZipSessionLock();
    WQZipSessionLock(const WQZipSessionLock&) = delete;
    WQZipSessionLock& operator=(const WQZipSessionLock&) = delete;

    // Opens the file as it is now and takes the lock; false with the failure told when another
    // session holds it, the caller may not write the file, or the file is there but cannot be
    // opened or locked. bMustExist false: a missing file is no error (nothing to lock then). Only
    // a file system that keeps no locks lets the session go on unlocked, with a warning in the
    // notes. Under the lock, or when there is no file yet (also when that fails the begin),
    // removes the new files the file's dead writers left beside it.
    bool Acquire(bool bMustExist);
    // The file as it was, open and locked; -1 when there was none. A child reads it through the
    // descriptor it inherited, at offsets of its own.
    int Fd() const { return m_iFd; }
    bool FoundNoFile() const { return m_bFoundNoFile; }

private:
    const std::string m_sNamedPath;
    const std::string m_sPath;
    const WQZipFailure m_failure;
    const WQZipSessionOwner m_owner;
    int m_iFd = -1;
    bool m_bFoundNoFile = false;
};
