#pragma once

// Internal to the archive classes: the durable replace. The new contents of a file are written
// into a new file in its folder, unnamed where the file system has such files, else named after
// the target (WQZipPartialName); the new file is locked before it has a name, so no other
// session's sweep takes it, and only its owner may open it until the commit gives it what decides
// who may use the file. The commit flushes its data, gives it the file's mode, owner, group,
// access control list and extended attributes as they are then and syncs that too, gives it the
// file's name in one step and syncs the folder, so the file is either as it was or whole and on
// disk.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "WQOZipSessionLock.h"
#include "WQOZipSystemCalls.h"

// Who may use a file: its mode, owner, group and extended attributes (its access control list
// among them), as they are, to tell whether they changed.
struct WQZipFileAudience
{
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<std::pair<std::string, std::string>> aAttributes;  // by name

    // False with errno set.
    bool Read(int iFd);
    bool operator==(const WQZipFileAudience& other) const;
};

class WQZipNewFile
{
public:
    // sPath: the file to replace, links followed; sNamedPath the name the caller gave, for messages.
    WQZipNewFile(const std::string& sNamedPath, const std::string& sPath, const WQZipFailure& failure);
    // Drops a new file not committed.
    ~WQZipNewFile();
    WQZipNewFile(const WQZipNewFile&) = delete;
    WQZipNewFile& operator=(const WQZipNewFile&) = delete;

    // Creates the new file; false with the failure told (a folder that cannot take it).
    bool Create();
    // Restart, Write and Commit are refused in a child forked meanwhile, whose copy of the
    // descriptor may by then be the committed file itself.
    // Empties the new file for a write from the start, creating it first when there is none.
    bool Restart();
    // The bytes at the offset, gathered before they reach the file; the count, or -1.
    int64_t Write(const void* pData, uint64_t uiLength, uint64_t uiOffset);
    // Puts the new file in the place of the file. iOldFd: the file as it was, open and locked,
    // whose mode, owner, group, access control list and extended attributes the new one takes as
    // they are once its data is on disk, or the commit fails; -1 for a new file, which gets what
    // any new file of its folder gets (its default access control list, else what the umask
    // leaves of 0666; 0600 where neither can be learnt). bNoReplace: never over a file that is
    // there (one another writer made).
    bool Commit(int iOldFd, bool bNoReplace);
    // Removes the new file, when there is one. In a child forked meanwhile only its copy of the
    // descriptor goes: the file and its lock stay the parent's.
    void Drop();

private:
    bool IsMine();
    bool FailToCreate(int iError);
    bool FailToLock(int iError);
    bool TakeAudience(int iOldFd, const WQZipFileAudience& audience);
    bool TakeNewFileAudience();
    bool KeepLateChange(int iOldFd, const WQZipFileAudience& given);
    bool GiveMode(mode_t mode, const char* szWhose);
    bool FailToCopy(const std::string& sWhat, const std::string& sWhy, int iError);
    int FailToWrite(int iError);
    void FailToRename(int iError);
    bool Flush();
    bool GiveName(std::string* psNamed);
    bool Rename(const std::string& sNamed, bool bNoReplace);
    bool SyncFolder();

    const std::string m_sNamedPath;
    const std::string m_sPath;
    const WQZipFailure m_failure;
    const WQZipSessionOwner m_owner;
    // The new file: unnamed, or named m_sPartialPath while it is written.
    int m_iFd = -1;
    std::string m_sPartialPath;
    std::vector<unsigned char> m_aBuffer;
    uint64_t m_uiBufferStart = 0;
};
