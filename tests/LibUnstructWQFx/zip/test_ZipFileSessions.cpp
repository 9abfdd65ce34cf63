// What a file session guarantees beyond this file system's kindness: its lock holds or refuses on
// file systems that emulate flock (NFS), cannot rename without replacing or have no unnamed files,
// no begin takes another session's new file, writers in several processes lose nothing, its
// commit reaches the disk before and after the rename and names what failed, it replaces nothing
// but a regular file, a forked child does not keep its lock, and a reader never loses a race with
// a commit.

#include "ZipTestSupport.h"

#include "ForkedChild.h"
#include "WQOZipDurableReplace.h"
#include "WQOZipReplacingFile.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>

namespace {

// The system calls of the sessions, put back as they were when the test ends.
class SystemCallsOverride
{
public:
    SystemCallsOverride() : m_saved(WQZipSystem()) {}
    ~SystemCallsOverride() { WQZipSystem() = m_saved; }
    const WQZipSystemCalls m_saved;
};

// flock as NFS emulates it: an exclusive lock needs a descriptor open for writing.
int FlockAsOnNfs(int iFd, int iOperation)
{
    if ((iOperation & LOCK_EX) && (::fcntl(iFd, F_GETFL) & O_ACCMODE) == O_RDONLY)
    {
        errno = EBADF;
        return -1;
    }
    return ::flock(iFd, iOperation);
}

// renameat2 of a file system (or kernel) without RENAME_NOREPLACE.
int RenameWithoutNoReplace(int iFrom, const char* szFrom, int iTo, const char* szTo, unsigned int uiFlags)
{
    if (uiFlags & RENAME_NOREPLACE)
    {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(iFrom, szFrom, iTo, szTo, uiFlags);
}

int s_iLockError = 0;
int FlockFailing(int, int)
{
    errno = s_iLockError;
    return -1;
}

// open on a file system without unnamed files.
int OpenWithoutUnnamedFiles(const char* szPath, int iFlags, mode_t mode)
{
    if ((iFlags & O_TMPFILE) == O_TMPFILE)
    {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(szPath, iFlags, mode);
}

// Whether the archive's new file has a name while it is written, for the messages of a test.
const char* NewFileKind(bool bUnnamed)
{
    return bUnnamed ? "unnamed new file" : "named new file";
}

std::string OpenError(WQZipArchive& zip, const std::string& sPath, WQZipArchive::OpenMode eMode)
{
    try
    {
        zip.Open(sPath, eMode);
    }
    catch (const WQZipException& e)
    {
        return e.GetErrorDescription();
    }
    return std::string();
}

std::string CloseError(WQZipArchive& zip)
{
    try
    {
        zip.Close();
    }
    catch (const WQZipException& e)
    {
        return e.GetErrorDescription();
    }
    return std::string();
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> aNames;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) aNames.push_back(entry.path().filename());
    std::sort(aNames.begin(), aNames.end());
    return aNames;
}

// The names in the folder of new files being written.
std::vector<std::string> PartialNames(const std::filesystem::path& folder)
{
    std::vector<std::string> aNames;
    for (const std::string& sName : FolderNames(folder))
        if (sName.find(WQZIP_PARTIAL_MARKER) != std::string::npos) aNames.push_back(sName);
    return aNames;
}

const WQZipArchive::OpenMode kWriters[] = {WQZipArchive::OPEN_CREATE, WQZipArchive::OPEN_READ_WRITE};

class ZipSessionTest : public ZipTest
{
protected:
    std::string MakeArchive(const std::string& sName, const std::string& sText)
    {
        const std::string sPath = Path(sName);
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_CREATE);
        EXPECT_TRUE(AddText(zip, "A", sText));
        zip.Close();
        return sPath;
    }

    std::string ReadBack(const std::string& sPath)
    {
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        std::string sText = ReadText(zip, "A");
        zip.Close();
        return sText;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The lock

TEST_F(ZipSessionTest, TheLockHoldsWhereFlockNeedsAWritableDescriptor)
{
    SystemCallsOverride restore;
    WQZipSystem().pFlock = FlockAsOnNfs;
    const std::string sPath = MakeArchive("shared.zip", "first");
    for (WQZipArchive::OpenMode eFirst : kWriters)
        for (WQZipArchive::OpenMode eSecond : kWriters)
        {
            SCOPED_TRACE(std::to_string(eFirst) + " then " + std::to_string(eSecond));
            WQZipArchive holder;
            holder.Open(sPath, eFirst);
            ASSERT_TRUE(AddText(holder, "A", "holder"));
            EXPECT_TRUE(holder.TakeOpenWarning().empty());
            WQZipArchive other;
            EXPECT_EQ("The file '" + sPath + "' is being written by another session.", OpenError(other, sPath, eSecond));
            holder.Close();
            other.Open(sPath, eSecond);
            ASSERT_TRUE(AddText(other, "A", "next"));
            other.Close();
            EXPECT_EQ("next", ReadBack(sPath));
        }

    // The leftovers of a dead writer are removed under the same rule, a busy one is kept.
    const std::string sStale = Path(std::string(".shared.zip") + WQZIP_PARTIAL_MARKER + "0123456789");
    const std::string sBusy = Path(std::string(".shared.zip") + WQZIP_PARTIAL_MARKER + "abcdefghij");
    WriteFileBytes(sStale, "partial");
    WriteFileBytes(sBusy, "partial");
    const int iBusy = ::open(sBusy.c_str(), O_RDWR);
    ASSERT_EQ(0, ::flock(iBusy, LOCK_EX));
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    zip.CloseAfterException();
    EXPECT_FALSE(std::filesystem::exists(sStale));
    EXPECT_TRUE(std::filesystem::exists(sBusy));
    ::close(iBusy);
}

TEST_F(ZipSessionTest, OnlyAFileSystemWithoutLocksLetsAWriterGoOnUnlocked)
{
    const std::string sPath = MakeArchive("a.zip", "first");
    SystemCallsOverride restore;
    WQZipSystem().pFlock = FlockFailing;
    const struct
    {
        int iError;
        bool bBegins;
    } aCases[] = {{ENOLCK, true}, {EOPNOTSUPP, true}, {ENOSYS, true}, {EBADF, false}, {EIO, false}, {EACCES, false}};
    for (const auto& c : aCases)
        for (WQZipArchive::OpenMode eMode : kWriters)
        {
            SCOPED_TRACE(std::string(std::strerror(c.iError)) + ", mode " + std::to_string(eMode));
            s_iLockError = c.iError;
            WQZipArchive zip;
            const std::string sError = OpenError(zip, sPath, eMode);
            if (c.bBegins)
            {
                ASSERT_EQ("", sError);
                const std::string sWarning = zip.TakeOpenWarning();
                EXPECT_NE(std::string::npos, sWarning.find("keeps no locks")) << sWarning;
                EXPECT_NE(std::string::npos, sWarning.find(sPath)) << sWarning;
                EXPECT_TRUE(zip.TakeOpenWarning().empty());
                ASSERT_TRUE(AddText(zip, "A", "unlocked"));
                zip.Close();
                EXPECT_EQ("unlocked", ReadBack(sPath));
            }
            else
            {
                EXPECT_EQ("Cannot lock '" + sPath + "' for writing: " + std::strerror(c.iError) +
                              "; without the lock another session could write it at the same time.",
                          sError);
                EXPECT_TRUE(zip.IsClosed());
            }
        }
    EXPECT_EQ((std::vector<std::string>{"a.zip", "spool"}), FolderNames(m_dir));
}

// A begin while another session commits is refused, and takes nothing of that session: neither its
// new file, named just before its rename, nor the file the rename makes.
TEST_F(ZipSessionTest, ABeginDuringACommitIsRefusedAndTheCommitStaysWhole)
{
    static std::string s_sTarget;  // empty: no begin in between
    static bool s_bNewFileNamed = false;
    static std::vector<std::string> s_aRefusals;
    SystemCallsOverride restore;
    WQZipSystem().pRenameAt2 = [](int iFrom, const char* szFrom, int iTo, const char* szTo, unsigned int uiFlags) {
        if (!s_sTarget.empty())
        {
            s_bNewFileNamed = ::access(szFrom, F_OK) == 0;
            for (WQZipArchive::OpenMode eMode : kWriters)
            {
                WQZipArchive other;
                s_aRefusals.push_back(OpenError(other, s_sTarget, eMode));
            }
        }
        return ::renameat2(iFrom, szFrom, iTo, szTo, uiFlags);
    };
    for (bool bUnnamed : {true, false})
        for (WQZipArchive::OpenMode eMode : kWriters)
        {
            SCOPED_TRACE(std::string(NewFileKind(bUnnamed)) + ", mode " + std::to_string(eMode));
            WQZipSystem().pOpen = bUnnamed ? restore.m_saved.pOpen : OpenWithoutUnnamedFiles;
            const std::string sPath = MakeArchive("a.zip", "first");
            s_aRefusals.clear();
            s_bNewFileNamed = false;
            WQZipArchive writer;
            writer.Open(sPath, eMode);
            ASSERT_TRUE(AddText(writer, "A", "committed"));
            s_sTarget = sPath;
            EXPECT_EQ("", CloseError(writer));
            s_sTarget.clear();
            EXPECT_TRUE(s_bNewFileNamed);
            const std::string sRefused = "The file '" + sPath + "' is being written by another session.";
            EXPECT_EQ((std::vector<std::string>{sRefused, sRefused}), s_aRefusals);
            EXPECT_EQ("committed", ReadBack(sPath));
            EXPECT_EQ((std::vector<std::string>{"a.zip", "spool"}), FolderNames(m_dir));
            // The next writer begins at once.
            WQZipArchive next;
            EXPECT_EQ("", OpenError(next, sPath, WQZipArchive::OPEN_READ_WRITE));
            next.CloseAfterException();
        }
}

// Where new files have names from the start, a sweep may come between the creation of one and its
// lock; the writer then finds its file gone and makes another, and does not lose its session to it.
TEST_F(ZipSessionTest, ASweepBeforeTheNewFileIsLockedCostsTheWriterNothing)
{
    static std::string s_sTarget;  // empty: no sweep in between
    static std::string s_sSwept;
    SystemCallsOverride restore;
    WQZipSystem().pOpen = [](const char* szPath, int iFlags, mode_t mode) -> int {
        const int iFd = OpenWithoutUnnamedFiles(szPath, iFlags, mode);
        if (iFd >= 0 && (iFlags & O_CREAT) && !s_sTarget.empty())
        {
            // A file of that name appears, and its writer sweeps before this one locks its new file.
            const std::string sTarget = s_sTarget;
            s_sTarget.clear();
            s_sSwept = szPath;
            WriteFileBytes(sTarget, std::string(reinterpret_cast<const char*>(WQZIP_EMPTY_ARCHIVE),
                                                sizeof WQZIP_EMPTY_ARCHIVE));
            WQZipArchive other;
            other.Open(sTarget, WQZipArchive::OPEN_READ_WRITE);
            other.CloseAfterException();
        }
        return iFd;
    };
    const std::string sPath = Path("new.zip");
    s_sTarget = sPath;
    WQZipArchive writer;
    writer.Open(sPath, WQZipArchive::OPEN_CREATE);
    EXPECT_FALSE(std::filesystem::exists(s_sSwept));
    ASSERT_TRUE(AddText(writer, "A", "writer"));
    // The file that appeared is not replaced; nothing is left of either new file.
    EXPECT_EQ("The file '" + sPath + "' was written by another session meanwhile; this session did not replace it.",
              CloseError(writer));
    EXPECT_EQ((std::vector<std::string>{"new.zip", "spool"}), FolderNames(m_dir));
}

// A file that is there but cannot be opened to be locked is not written: another session could
// be writing it.
TEST_F(ZipSessionTest, AWriterThatCannotOpenItsFileRefusesTheBegin)
{
    static std::string s_sTarget;
    static int s_iError = 0;
    const std::string sPath = MakeArchive("a.zip", "first");
    const std::string sBefore = ReadFileBytes(sPath);
    SystemCallsOverride restore;
    // As root, where a mode of 0000 or 0200 does not stop the open.
    WQZipSystem().pOpen = [](const char* szPath, int iFlags, mode_t mode) -> int {
        if (s_sTarget == szPath && !(iFlags & O_CREAT))
        {
            errno = s_iError;
            return -1;
        }
        return ::open(szPath, iFlags, mode);
    };
    s_sTarget = sPath;
    for (int iError : {EACCES, EIO})
        for (WQZipArchive::OpenMode eMode : kWriters)
        {
            SCOPED_TRACE(std::string(std::strerror(iError)) + ", mode " + std::to_string(eMode));
            s_iError = iError;
            WQZipArchive zip;
            EXPECT_EQ("Cannot open '" + sPath + "' to lock it for writing: " + std::strerror(iError) +
                          "; without the lock another session could write it at the same time.",
                      OpenError(zip, sPath, eMode));
            EXPECT_TRUE(zip.IsClosed());
            EXPECT_EQ(sBefore, ReadFileBytes(sPath));
            EXPECT_EQ((std::vector<std::string>{"a.zip", "spool"}), FolderNames(m_dir));
        }
}

// Appenders in several processes, with readers beside them: every append that began is committed
// exactly once, and no read fails.
TEST_F(ZipSessionTest, ConcurrentAppendersAndReadersLoseNothing)
{
    const int APPENDERS = 4, APPENDS = 12, READERS = 2;
    for (bool bUnnamed : {true, false})
    {
        SCOPED_TRACE(NewFileKind(bUnnamed));
        SystemCallsOverride restore;
        if (!bUnnamed) WQZipSystem().pOpen = OpenWithoutUnnamedFiles;
        const std::string sPath = MakeArchive("shared.zip", "first");
        const std::string sBusy = "The file '" + sPath + "' is being written by another session.";
        // A bound on the whole run, should a writer never get its turn.
        const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<pid_t> aAppenders, aReaders;
        for (int iAppender = 0; iAppender < APPENDERS; ++iAppender)
            aAppenders.push_back(forkChild([&]() -> int {
                int iFailures = 0;
                for (int iAppend = 0; iAppend < APPENDS && std::chrono::steady_clock::now() < tGiveUp;)
                {
                    WQZipArchive zip;
                    const std::string sError = OpenError(zip, sPath, WQZipArchive::OPEN_READ_WRITE);
                    if (sError == sBusy)
                    {
                        ::usleep(1000);
                        continue;
                    }
                    const std::string sName = std::to_string(iAppender) + "-" + std::to_string(iAppend);
                    std::string sClose = sError.empty() ? "" : "open: " + sError;
                    if (sClose.empty() && !AddText(zip, sName, sName)) sClose = "add refused";
                    if (sClose.empty()) sClose = CloseError(zip);
                    if (!sClose.empty())
                    {
                        if (iFailures++ < 3) std::fprintf(stderr, "appender %d: %s\n", iAppender, sClose.c_str());
                        zip.CloseAfterException();
                    }
                    ++iAppend;
                }
                return std::min(iFailures, 100);
            }));
        int aDone[2];
        ASSERT_EQ(0, ::pipe(aDone));
        for (int iReader = 0; iReader < READERS; ++iReader)
            aReaders.push_back(forkChild([&]() -> int {
                ::close(aDone[1]);
                ::fcntl(aDone[0], F_SETFL, O_NONBLOCK);
                int iFailures = 0;
                char cByte;
                // Until the appenders are done, when the parent closes its end of the pipe.
                while (::read(aDone[0], &cByte, 1) != 0)
                {
                    WQZipArchive zip;
                    try
                    {
                        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
                        for (const std::string& sName : Names(zip))
                            if (sName != "A" && ReadText(zip, sName) != sName) ++iFailures;
                        zip.Close();
                    }
                    catch (const WQZipException& e)
                    {
                        if (iFailures++ < 3) std::fprintf(stderr, "reader: %s\n", e.GetErrorDescription().c_str());
                        zip.CloseAfterException();
                    }
                    ::usleep(2000);
                }
                return std::min(iFailures, 100);
            }));
        ::close(aDone[0]);
        std::vector<int> aStatus;
        for (pid_t appender : aAppenders) aStatus.push_back(waitForChild(appender));
        ::close(aDone[1]);
        for (pid_t reader : aReaders) aStatus.push_back(waitForChild(reader));
        EXPECT_EQ(std::vector<int>(APPENDERS + READERS, 0), aStatus);

        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        std::vector<std::string> aNames = Names(zip);
        zip.Close();
        std::vector<std::string> aExpected{"A"};
        for (int iAppender = 0; iAppender < APPENDERS; ++iAppender)
            for (int iAppend = 0; iAppend < APPENDS; ++iAppend)
                aExpected.push_back(std::to_string(iAppender) + "-" + std::to_string(iAppend));
        std::sort(aNames.begin(), aNames.end());
        std::sort(aExpected.begin(), aExpected.end());
        EXPECT_EQ(aExpected, aNames);
        EXPECT_EQ((std::vector<std::string>{"shared.zip", "spool"}), FolderNames(m_dir));
        std::filesystem::remove(sPath);
    }
}

// Two creates of a file that is not there yet have nothing to lock: the second commit must not
// replace the first, with or without a rename that refuses to replace.
TEST_F(ZipSessionTest, TheSecondOfTwoCreatesOfANewFileIsRefused)
{
    for (bool bNoReplaceRename : {true, false})
    {
        SCOPED_TRACE(bNoReplaceRename ? "with RENAME_NOREPLACE" : "without RENAME_NOREPLACE");
        SystemCallsOverride restore;
        if (!bNoReplaceRename) WQZipSystem().pRenameAt2 = RenameWithoutNoReplace;
        const std::string sPath = Path("new.zip");
        std::filesystem::remove(sPath);
        WQZipArchive first, second;
        first.Open(sPath, WQZipArchive::OPEN_CREATE);
        second.Open(sPath, WQZipArchive::OPEN_CREATE);
        ASSERT_TRUE(AddText(first, "A", "first"));
        ASSERT_TRUE(AddText(second, "A", "second"));
        first.Close();
        EXPECT_EQ("The file '" + sPath + "' was written by another session meanwhile; this session did not replace it.",
                  CloseError(second));
        EXPECT_TRUE(second.IsClosed());
        EXPECT_EQ("first", ReadBack(sPath));
        EXPECT_EQ((std::vector<std::string>{"new.zip", "spool"}), FolderNames(m_dir));
        // Where nothing raced, a create without RENAME_NOREPLACE commits.
        std::filesystem::remove(sPath);
        first.Open(sPath, WQZipArchive::OPEN_CREATE);
        ASSERT_TRUE(AddText(first, "A", "alone"));
        first.Close();
        EXPECT_EQ("alone", ReadBack(sPath));
        EXPECT_EQ((std::vector<std::string>{"new.zip", "spool"}), FolderNames(m_dir));
    }
}

// A child forked without exec gets copies of the session's descriptors; it must not keep the
// lock once the parent's session has ended, nor commit the parent's session itself.
TEST_F(ZipSessionTest, AChildForkedDuringASessionKeepsNoLock)
{
    const std::string sPath = MakeArchive("a.zip", "first");
    for (WQZipArchive::OpenMode eMode : kWriters)
        for (bool bCommit : {true, false})
        {
            SCOPED_TRACE(std::to_string(eMode) + (bCommit ? ", committed" : ", discarded"));
            WQZipArchive zip;
            zip.Open(sPath, eMode);
            ASSERT_TRUE(AddText(zip, "A", "parent"));
            int go[2];
            ASSERT_EQ(0, ::pipe(go));
            const pid_t child = forkChild([&]() -> int {
                char byte;
                if (::read(go[0], &byte, 1) != 1) return 2;
                // The parent's session is not this process's to commit.
                return CloseError(zip).empty() ? 1 : 0;
            });
            ASSERT_GT(child, 0);
            if (bCommit) zip.Close();
            else zip.CloseAfterException();

            // The child still runs: the next writer must begin all the same.
            WQZipArchive next;
            EXPECT_EQ("", OpenError(next, sPath, WQZipArchive::OPEN_READ_WRITE));
            if (!next.IsClosed())
            {
                EXPECT_TRUE(AddText(next, "A", "next"));
                next.Close();
            }
            EXPECT_EQ(1, ::write(go[1], "x", 1));
            EXPECT_EQ(0, waitForChild(child));
            ::close(go[0]);
            ::close(go[1]);
            EXPECT_EQ("next", ReadBack(sPath));
            EXPECT_EQ((std::vector<std::string>{"a.zip", "spool"}), FolderNames(m_dir));
        }
}

// ---------------------------------------------------------------------------------------------
// The commit

TEST_F(ZipSessionTest, TheCommitSyncsTheFileBeforeItsNameAndTheFolderAfter)
{
    static std::vector<std::string> s_aEvents;
    static int s_iFailing = 0;  // 1: the file's sync fails, 2: the folder's
    SystemCallsOverride restore;
    WQZipSystem().pFsync = [](int iFd) -> int {
        struct stat st;
        if (::fstat(iFd, &st) != 0) return -1;
        const bool bFolder = S_ISDIR(st.st_mode);
        s_aEvents.push_back((bFolder ? "folder " : "file ") + std::to_string(st.st_ino));
        if (s_iFailing == (bFolder ? 2 : 1))
        {
            errno = EIO;
            return -1;
        }
        return ::fsync(iFd);
    };
    WQZipSystem().pRenameAt2 = [](int iFrom, const char* szFrom, int iTo, const char* szTo, unsigned int uiFlags) {
        s_aEvents.push_back(std::string("rename ") + szTo);
        return ::renameat2(iFrom, szFrom, iTo, szTo, uiFlags);
    };
    struct stat stFolder;
    ASSERT_EQ(0, ::stat(m_dir.c_str(), &stFolder));
    const std::string sFolderSync = "folder " + std::to_string(stFolder.st_ino);

    const std::string sPath = Path("a.zip");
    for (WQZipArchive::OpenMode eMode : {WQZipArchive::OPEN_CREATE, WQZipArchive::OPEN_CREATE,
                                         WQZipArchive::OPEN_READ_WRITE})
    {
        SCOPED_TRACE(std::to_string(eMode) + (std::filesystem::exists(sPath) ? " over a file" : " of a new file"));
        s_aEvents.clear();
        WQZipArchive zip;
        zip.Open(sPath, eMode);
        ASSERT_TRUE(AddText(zip, "A", "mode " + std::to_string(eMode)));
        zip.Close();
        struct stat st;
        ASSERT_EQ(0, ::stat(sPath.c_str(), &st));
        EXPECT_EQ((std::vector<std::string>{"file " + std::to_string(st.st_ino), "rename " + sPath, sFolderSync}),
                  s_aEvents);
    }

    // A failed sync of the new file fails the commit and leaves the old file; one of the folder
    // after the rename fails it too, and says that the file was replaced.
    for (WQZipArchive::OpenMode eMode : kWriters)
    {
        SCOPED_TRACE(eMode);
        const std::string sOld = ReadFileBytes(sPath);
        s_iFailing = 1;
        WQZipArchive zip;
        zip.Open(sPath, eMode);
        ASSERT_TRUE(AddText(zip, "A", "lost"));
        EXPECT_EQ("Writing '" + sPath + "' to disk failed: " + std::strerror(EIO) + "; the file stays as it was.",
                  CloseError(zip));
        EXPECT_TRUE(zip.IsClosed());
        EXPECT_EQ(sOld, ReadFileBytes(sPath));
        EXPECT_EQ((std::vector<std::string>{"a.zip", "spool"}), FolderNames(m_dir));

        s_iFailing = 2;
        zip.Open(sPath, eMode);
        ASSERT_TRUE(AddText(zip, "A", "replaced"));
        EXPECT_EQ("The file '" + sPath + "' was replaced, but writing its folder to disk failed: " +
                      std::strerror(EIO) + "; it may not survive a power loss.",
                  CloseError(zip));
        s_iFailing = 0;
        EXPECT_EQ("replaced", ReadBack(sPath));
        EXPECT_EQ((std::vector<std::string>{"a.zip", "spool"}), FolderNames(m_dir));
    }
}

// A call a signal interrupted is made again; the session does not fail for it.
TEST_F(ZipSessionTest, InterruptedCallsAreMadeAgain)
{
    static int s_iInterrupts = 0;  // calls still to interrupt
    SystemCallsOverride restore;
    const auto interrupted = [] {
        if (s_iInterrupts == 0) return false;
        --s_iInterrupts;
        errno = EINTR;
        return true;
    };
    static bool (*s_pInterrupted)() = interrupted;
    const struct
    {
        const char* szCall;
        std::function<void()> replace;
    } aCalls[] = {
        {"open", [] { WQZipSystem().pOpen = [](const char* p, int f, mode_t m) { return s_pInterrupted() ? -1 : ::open(p, f, m); }; }},
        {"fsync", [] { WQZipSystem().pFsync = [](int iFd) { return s_pInterrupted() ? -1 : ::fsync(iFd); }; }},
        {"ftruncate", [] { WQZipSystem().pFtruncate = [](int iFd, off_t i) { return s_pInterrupted() ? -1 : ::ftruncate(iFd, i); }; }},
    };
    const std::string sPath = MakeArchive("a.zip", "first");
    for (const auto& call : aCalls)
        for (WQZipArchive::OpenMode eMode : kWriters)
        {
            SCOPED_TRACE(std::string(call.szCall) + ", mode " + std::to_string(eMode));
            WQZipSystem() = restore.m_saved;
            call.replace();
            const std::string sText = std::string(call.szCall) + " " + std::to_string(eMode);
            // Each of the first calls of the begin, then of the commit, is interrupted twice.
            s_iInterrupts = 2;
            WQZipArchive zip;
            zip.Open(sPath, eMode);
            ASSERT_TRUE(AddText(zip, "A", sText));
            s_iInterrupts = 2;
            EXPECT_EQ("", CloseError(zip));
            EXPECT_EQ(0, s_iInterrupts);
            EXPECT_EQ(sText, ReadBack(sPath));
        }
}

// A commit that fails at any step says which file and why, and leaves the file as it was, its
// permissions included; nothing of the new file stays.
TEST_F(ZipSessionTest, AFailedCommitNamesTheFileAndLeavesItAsItWas)
{
    static int s_iError = 0;
    SystemCallsOverride restore;
    const struct
    {
        const char* szCall;
        int iError;
        std::function<void()> replace;
        std::string sMessage;  // after the file's path
    } aFaults[] = {
        {"fchmod", EPERM, [] { WQZipSystem().pFchmod = [](int, mode_t) { errno = s_iError; return -1; }; },
         "' the permissions of the old one (0600): Operation not permitted; the file stays as it was."},
        {"pwrite", ENOSPC,
         [] { WQZipSystem().pPwrite = [](int, const void*, size_t, off_t) -> ssize_t { errno = s_iError; return -1; }; },
         "' failed: No space left on device; the file stays as it was."},
        {"rename", EIO,
         [] {
             WQZipSystem().pRenameAt2 = [](int, const char*, int, const char*, unsigned int) {
                 errno = s_iError;
                 return -1;
             };
         },
         "': Input/output error; the file stays as it was."},
    };
    const std::string sPath = MakeArchive("a.zip", "first");
    ASSERT_EQ(0, ::chmod(sPath.c_str(), 0600));
    const std::string sBefore = ReadFileBytes(sPath);
    const std::string aPrefixes[] = {"Cannot give the new '", "Writing the new '", "Cannot rename the new file to '"};
    for (size_t i = 0; i < std::size(aFaults); ++i)
        for (WQZipArchive::OpenMode eMode : kWriters)
        {
            const auto& fault = aFaults[i];
            SCOPED_TRACE(std::string(fault.szCall) + ", mode " + std::to_string(eMode));
            WQZipSystem() = restore.m_saved;
            WQZipArchive zip;
            zip.Open(sPath, eMode);
            ASSERT_TRUE(AddText(zip, "A", "lost"));
            s_iError = fault.iError;
            fault.replace();
            EXPECT_EQ(aPrefixes[i] + sPath + fault.sMessage, CloseError(zip));
            WQZipSystem() = restore.m_saved;
            EXPECT_TRUE(zip.IsClosed());
            EXPECT_EQ(sBefore, ReadFileBytes(sPath));
            struct stat st;
            ASSERT_EQ(0, ::stat(sPath.c_str(), &st));
            EXPECT_EQ(0600u, st.st_mode & 07777);
            EXPECT_EQ((std::vector<std::string>{"a.zip", "spool"}), FolderNames(m_dir));
        }
    // Where the permissions can be given, they are kept.
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    ASSERT_TRUE(AddText(zip, "A", "kept"));
    zip.Close();
    struct stat st;
    ASSERT_EQ(0, ::stat(sPath.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
}

// A read that fails is reported as what the system said: for the file of an append, naming it,
// and for the temporary folder entries are kept in, naming that folder.
TEST_F(ZipSessionTest, AFailedReadOrSpoolNamesWhatFailed)
{
    static int s_iError = 0;
    SystemCallsOverride restore;
    const std::string sPath = MakeArchive("a.zip", "first");
    {
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
        s_iError = EIO;
        WQZipSystem().pPread = [](int, void*, size_t, off_t) -> ssize_t {
            errno = s_iError;
            return -1;
        };
        EXPECT_EQ("Reading '" + sPath + "' failed: Input/output error.", ThrownText([&] { ReadText(zip, "A"); }));
        WQZipSystem() = restore.m_saved;
        zip.CloseAfterException();
    }
    {
        // The commit copies the entries the file had.
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
        ASSERT_TRUE(AddText(zip, "B", "more"));
        WQZipSystem().pPread = [](int, void*, size_t, off_t) -> ssize_t {
            errno = s_iError;
            return -1;
        };
        EXPECT_EQ("Reading '" + sPath + "' failed: Input/output error.", CloseError(zip));
        WQZipSystem() = restore.m_saved;
        EXPECT_EQ((std::vector<std::string>{"a.zip", "spool"}), FolderNames(m_dir));
    }
    {
        // Beyond what stays in memory, entries go to the temporary folder.
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
        s_iError = ENOSPC;
        WQZipSystem().pPwrite = [](int, const void*, size_t, off_t) -> ssize_t {
            errno = s_iError;
            return -1;
        };
        EXPECT_EQ("Writing to the temporary folder '" + m_spoolDir.string() + "' failed: No space left on device.",
                  ThrownText([&] { AddText(zip, "B", Incompressible(3 * 1024 * 1024), 0); }));
        WQZipSystem() = restore.m_saved;
        zip.CloseAfterException();
    }
    EXPECT_EQ("first", ReadBack(sPath));
}

// The same order as the system sees it: this test runs itself again under strace, where it
// commits one append and returns.
TEST_F(ZipSessionTest, TheCommitSyncsAsTheSystemSeesIt)
{
    if (const char* szTarget = std::getenv("WQZIP_COMMIT_ONCE"))
    {
        WQZipArchive zip;
        zip.Open(szTarget, WQZipArchive::OPEN_READ_WRITE);
        ASSERT_TRUE(AddText(zip, "A", "traced"));
        zip.Close();
        return;
    }
    if (RunCommand("command -v strace").iStatus != 0) GTEST_SKIP() << "strace is not installed";
    const std::string sPath = MakeArchive("a.zip", "first");
    std::error_code ec;
    const std::string sSelf = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    ASSERT_FALSE(ec);
    const std::string sLog = Path("trace.txt");
    const CommandResult result =
        // The leak checker does not run under a tracer.
        RunCommand("WQZIP_COMMIT_ONCE=" + Quote(sPath) + " ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e trace=fsync,fdatasync,renameat2,renameat,rename -o " +
                   Quote(sLog) + " " + Quote(sSelf) + " --gtest_filter=ZipSessionTest.TheCommitSyncsAsTheSystemSeesIt");
    ASSERT_EQ(0, result.iStatus) << result.sOutput;
    EXPECT_EQ("traced", ReadBack(sPath));

    std::vector<std::string> aCalls;
    std::istringstream trace(ReadFileBytes(sLog));
    for (std::string sLine; std::getline(trace, sLine);)
        if (sLine.find("sync(") != std::string::npos || sLine.find("rename") != std::string::npos) aCalls.push_back(sLine);
    const auto isRename = [&](const std::string& s) { return s.find("\"" + sPath + "\"") != std::string::npos; };
    const auto isFolderSync = [&](const std::string& s) {
        return s.find("sync(") != std::string::npos && s.find("<" + m_dir.string() + ">)") != std::string::npos;
    };
    const auto rename = std::find_if(aCalls.begin(), aCalls.end(), isRename);
    ASSERT_NE(aCalls.end(), rename) << ReadFileBytes(sLog);
    EXPECT_TRUE(std::any_of(aCalls.begin(), rename,
                            [&](const std::string& s) { return s.find("sync(") != std::string::npos && !isFolderSync(s); }))
        << ReadFileBytes(sLog);
    EXPECT_TRUE(std::any_of(rename, aCalls.end(), isFolderSync)) << ReadFileBytes(sLog);
}

// ---------------------------------------------------------------------------------------------
// What may be replaced

TEST_F(ZipSessionTest, OnlyARegularFileIsReplaced)
{
    struct Target
    {
        std::string sName;
        std::string sLeadsTo;  // the file the message names the path leads to; empty when none is checked
        const char* szKind;
        std::function<bool(const std::string&)> make;
    };
    std::vector<Target> aTargets = {
        {"fifo", "", "a FIFO", [](const std::string& s) { return ::mkfifo(s.c_str(), 0666) == 0; }},
        {"link-to-fifo", Path("fifo"), "a FIFO",
         [&](const std::string& s) { return ::symlink(Path("fifo").c_str(), s.c_str()) == 0; }},
        {"socket", "", "a socket",
         [](const std::string& s) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (s.size() >= sizeof address.sun_path) return false;
             std::memcpy(address.sun_path, s.c_str(), s.size() + 1);
             const int iSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bMade = ::bind(iSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(iSocket);
             return bMade;
         }},
        {"loop", "", "a loop of symbolic links",
         [&](const std::string& s) {
             return ::symlink(Path("loop-b").c_str(), s.c_str()) == 0 && ::symlink(s.c_str(), Path("loop-b").c_str()) == 0;
         }},
    };
    // A node of the null device, as a target reached through a link to /dev/null would be.
    if (::geteuid() == 0)
        aTargets.push_back({"null", "", "a character device",
                            [](const std::string& s) { return ::mknod(s.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }});
    else
        std::printf("not root: no device node is made\n");

    for (const Target& target : aTargets) ASSERT_TRUE(target.make(Path(target.sName))) << target.sName;
    const std::vector<std::string> aBefore = FolderNames(m_dir);
    for (const Target& target : aTargets)
        for (WQZipArchive::OpenMode eMode : kWriters)
        {
            SCOPED_TRACE(target.sName + ", mode " + std::to_string(eMode));
            const std::string sPath = Path(target.sName);
            struct stat stBefore;
            ASSERT_EQ(0, ::lstat(sPath.c_str(), &stBefore));
            WQZipArchive zip;
            const std::string sError = OpenError(zip, sPath, eMode);
            std::string sText = "Cannot write '" + sPath + "': it ";
            if (!target.sLeadsTo.empty()) sText += "leads to '" + target.sLeadsTo + "', which ";
            EXPECT_EQ(0u, sError.find(sText)) << sError;
            EXPECT_NE(std::string::npos,
                      sError.find(std::string(target.szKind) + ", and only a regular file is replaced."))
                << sError;
            EXPECT_TRUE(zip.IsClosed());
            struct stat stAfter;
            ASSERT_EQ(0, ::lstat(sPath.c_str(), &stAfter));
            EXPECT_EQ(stBefore.st_ino, stAfter.st_ino);
            EXPECT_EQ(stBefore.st_mode, stAfter.st_mode);
            EXPECT_EQ(aBefore, FolderNames(m_dir));
        }
}

// ---------------------------------------------------------------------------------------------
// Readers

TEST_F(ZipSessionTest, AReaderNeverLosesARaceWithACommit)
{
    // Archives of very different sizes, so that the size of one read with the other's bytes shows.
    const std::string sPath = MakeArchive("a.zip", "small");
    const std::string sLarge = Incompressible(256 * 1024);
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const pid_t writer = forkChild([&]() -> int {
        for (int i = 0; std::chrono::steady_clock::now() < tEnd; ++i)
        {
            WQZipArchive zip;
            zip.Open(sPath, WQZipArchive::OPEN_CREATE);
            if (!AddText(zip, "A", i % 2 ? "small" : sLarge, 0)) return 1;
            zip.Close();
        }
        return 0;
    });
    ASSERT_GT(writer, 0);
    int iOpens = 0;
    std::vector<std::string> aFailures;
    while (std::chrono::steady_clock::now() < tEnd)
    {
        WQZipArchive zip;
        try
        {
            zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
            const std::string sText = ReadText(zip, "A");
            if (sText != "small" && sText != sLarge) aFailures.push_back("wrong content");
            zip.Close();
        }
        catch (const WQZipException& e)
        {
            if (aFailures.size() < 5) aFailures.push_back(e.GetErrorDescription());
            zip.CloseAfterException();
        }
        ++iOpens;
    }
    EXPECT_EQ(0, waitForChild(writer));
    EXPECT_GT(iOpens, 0);
    EXPECT_EQ(std::vector<std::string>{}, aFailures) << iOpens << " opens";
}

// A reader changes nothing in the folder: the leftovers of dead writers are for writers to remove.
TEST_F(ZipSessionTest, AReaderLeavesTheFolderAsItIs)
{
    const std::string sPath = MakeArchive("a.zip", "first");
    const std::string sStale = Path(std::string(".a.zip") + WQZIP_PARTIAL_MARKER + "0123456789");
    WriteFileBytes(sStale, "partial");
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    zip.Close();
    EXPECT_TRUE(std::filesystem::exists(sStale));
    zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    zip.CloseAfterException();
    EXPECT_FALSE(std::filesystem::exists(sStale));
}

// A writer killed at its rename has given its unnamed new file a name already, so it leaves a named
// one, also where the folder has unnamed files; the next writer of the file removes it, and the
// file is what it was.
TEST_F(ZipSessionTest, AWriterKilledAtItsRenameLeavesANamedFileTheNextWriterRemoves)
{
    for (WQZipArchive::OpenMode eMode : kWriters)
    {
        SCOPED_TRACE("mode " + std::to_string(eMode));
        const std::string sPath = MakeArchive("a.zip", "first");
        EXPECT_EQ(0, waitForChild(forkChild([&] {
                      WQZipSystem().pRenameAt2 = [](int, const char*, int, const char*, unsigned int) -> int { ::_exit(0); };
                      WQZipArchive zip;
                      zip.Open(sPath, eMode);
                      AddText(zip, "A", "second");
                      zip.Close();
                      return 1;
                  })));
        EXPECT_EQ(1u, PartialNames(m_dir).size());
        EXPECT_EQ("first", ReadBack(sPath));
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
        EXPECT_TRUE(PartialNames(m_dir).empty());
        zip.CloseAfterException();
        EXPECT_EQ("first", ReadBack(sPath));
    }
}

// ---------------------------------------------------------------------------------------------
// Who may use the new contents, and which file may be replaced

namespace {

const uid_t kNobody = 65534;
const uid_t kSomeoneElse = 12345;

// Runs the work in a child that is the unprivileged user kNobody (group kNobody); its exit status.
template <typename Work>
int AsNobody(Work&& work)
{
    return waitForChild(forkChild([&]() -> int {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 99;
        return work();
    }));
}


}  // namespace

// Where the new file has a name while it is written, nobody but its writer can open it, the old
// file's owner included; the commit then gives it the old file's mode, owner and group as they are
// at the commit, a chmod made during the session included.
TEST_F(ZipSessionTest, TheNewContentsAreTheWritersAloneUntilTheCommit)
{
    static std::filesystem::path s_folder;
    static std::vector<mode_t> s_aModes;  // of the named new file, at each write into it
    const bool bRoot = ::geteuid() == 0;
    SystemCallsOverride restore;
    WQZipSystem().pOpen = OpenWithoutUnnamedFiles;
    WQZipSystem().pPwrite = [](int iFd, const void* pData, size_t uiLength, off_t iOffset) -> ssize_t {
        for (const std::string& sName : PartialNames(s_folder))
        {
            struct stat st;
            if (::lstat((s_folder / sName).c_str(), &st) == 0) s_aModes.push_back(st.st_mode & 07777);
        }
        return ::pwrite(iFd, pData, uiLength, iOffset);
    };
    s_folder = m_dir;
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    for (WQZipArchive::OpenMode eMode : kWriters)
    {
        SCOPED_TRACE("mode " + std::to_string(eMode));
        const std::string sPath = MakeArchive("a.zip", "first");
        ASSERT_EQ(::chmod(sPath.c_str(), 0644), 0);
        if (bRoot)
        {
            ASSERT_EQ(::chown(sPath.c_str(), kNobody, kNobody), 0);
        }
        s_aModes.clear();
        WQZipArchive zip;
        zip.Open(sPath, eMode);
        ASSERT_TRUE(AddText(zip, "A", "the new contents"));
        // A create names its new file at the begin, an append when it writes it at the commit.
        const std::vector<std::string> aPartials = PartialNames(m_dir);
        ASSERT_EQ(aPartials.size(), eMode == WQZipArchive::OPEN_CREATE ? 1u : 0u);
        if (bRoot && !aPartials.empty())
        {
            const std::string sPartial = Path(aPartials[0]);
            EXPECT_EQ(AsNobody([&] { return ::open(sPartial.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1; }), 0);
        }

        ASSERT_EQ(::chmod(sPath.c_str(), 0600), 0);
        zip.Close();
        ASSERT_FALSE(s_aModes.empty());
        for (mode_t mode : s_aModes) EXPECT_EQ(mode, 0600u);
        struct stat st;
        ASSERT_EQ(::stat(sPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (bRoot)
        {
            EXPECT_EQ(std::make_pair(st.st_uid, st.st_gid), std::make_pair(kNobody, kNobody));
        }
        EXPECT_EQ("the new contents", ReadBack(sPath));
    }
}

// The commit gives the new file the old one's mode, owner, group and extended attributes once its
// data is on disk, syncs that too and renames: a chmod (and, as root, a chown), an attribute set
// and one removed stand whether they were made while the data is flushed (then on disk before the
// name), while the new file's inode is synced, or just before the rename (given to the file in
// place then, and synced).
TEST_F(ZipSessionTest, AChangeOfWhoMayUseTheFileDuringTheCommitStands)
{
    enum Moment
    {
        NEVER,
        DATA_SYNC,
        FILE_SYNC,
        RENAME
    };
    static Moment s_eMoment = NEVER;
    static std::string s_sTarget;
    static std::vector<std::string> s_aEvents;
    // The owner shuts the others out and relabels the file, once.
    static auto s_change = [](Moment eNow) {
        if (eNow != s_eMoment) return true;
        s_eMoment = NEVER;
        s_aEvents.push_back("change");
        return ::chmod(s_sTarget.c_str(), 0600) == 0 &&
               (::geteuid() != 0 || ::chown(s_sTarget.c_str(), kNobody, kNobody) == 0) &&
               ::setxattr(s_sTarget.c_str(), "user.late", "set", 3, 0) == 0 &&
               ::removexattr(s_sTarget.c_str(), "user.early") == 0;
    };
    const bool bRoot = ::geteuid() == 0;
    SystemCallsOverride restore;
    WQZipSystem().pFdatasync = [](int iFd) -> int {
        s_aEvents.push_back("data sync");
        return s_change(DATA_SYNC) ? ::fdatasync(iFd) : -1;
    };
    WQZipSystem().pFchmod = [](int iFd, mode_t mode) {
        char szMode[16];
        std::snprintf(szMode, sizeof szMode, "fchmod %04o", static_cast<unsigned int>(mode));
        s_aEvents.push_back(szMode);
        return ::fchmod(iFd, mode);
    };
    WQZipSystem().pFsync = [](int iFd) -> int {
        struct stat st;
        if (::fstat(iFd, &st) != 0) return -1;
        s_aEvents.push_back(S_ISDIR(st.st_mode) ? "folder sync" : "file sync");
        return S_ISDIR(st.st_mode) || s_change(FILE_SYNC) ? ::fsync(iFd) : -1;
    };
    WQZipSystem().pRenameAt2 = [](int iFrom, const char* szFrom, int iTo, const char* szTo, unsigned int uiFlags) {
        if (!s_change(RENAME)) return -1;
        s_aEvents.push_back("rename");
        return ::renameat2(iFrom, szFrom, iTo, szTo, uiFlags);
    };
    struct Case
    {
        const char* szWhen;
        Moment eMoment;
        std::vector<std::string> aEvents;
    };
    const Case aCases[] = {
        {"while the data is flushed", DATA_SYNC,
         {"data sync", "change", "fchmod 0600", "file sync", "rename", "folder sync"}},
        {"while the inode is synced", FILE_SYNC,
         {"data sync", "fchmod 0644", "file sync", "change", "fchmod 0600", "file sync", "rename", "folder sync"}},
        {"just before the rename", RENAME,
         {"data sync", "fchmod 0644", "file sync", "change", "rename", "fchmod 0600", "file sync", "folder sync"}},
    };
    for (const Case& c : aCases)
        for (WQZipArchive::OpenMode eMode : kWriters)
        {
            SCOPED_TRACE(std::string(c.szWhen) + ", mode " + std::to_string(eMode));
            const std::string sPath = MakeArchive("a.zip", "first");
            ASSERT_EQ(::chmod(sPath.c_str(), 0644), 0);
            ASSERT_EQ(::setxattr(sPath.c_str(), "user.early", "set", 3, 0), 0);
            s_sTarget = sPath;
            s_eMoment = c.eMoment;
            s_aEvents.clear();
            WQZipArchive zip;
            zip.Open(sPath, eMode);
            ASSERT_TRUE(AddText(zip, "A", "the new contents"));
            EXPECT_EQ("", CloseError(zip));
            EXPECT_EQ(c.aEvents, s_aEvents);
            struct stat st;
            ASSERT_EQ(::stat(sPath.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            if (bRoot)
            {
                EXPECT_EQ(std::make_pair(st.st_uid, st.st_gid), std::make_pair(kNobody, kNobody));
            }
            char szValue[8];
            EXPECT_EQ(3, ::getxattr(sPath.c_str(), "user.late", szValue, sizeof szValue));
            EXPECT_EQ(-1, ::getxattr(sPath.c_str(), "user.early", szValue, sizeof szValue));
            EXPECT_EQ("the new contents", ReadBack(sPath));
            ::unlink(sPath.c_str());
        }
}

namespace {

// The file's access control list as getfacl gives it (numeric ids, no header), and its extended
// attributes of users as getfattr gives them.
std::string AclText(const std::string& sPath)
{
    return RunCommand("getfacl -cn " + Quote(sPath)).sOutput;
}
std::string UserAttributes(const std::string& sPath)
{
    return RunCommand("getfattr -d --absolute-names " + Quote(sPath)).sOutput;
}

}  // namespace

// A commit gives the new file the old one's access control list and extended attributes in place
// of what the folder's default list gave it, and a new file takes the folder's default list as any
// new file does: read back with getfacl and getfattr, and by the user a list grants or denies.
TEST_F(ZipSessionTest, TheCommitKeepsTheAccessControlList)
{
    if (RunCommand("getfacl --version").iStatus != 0 || RunCommand("getfattr --version").iStatus != 0)
        GTEST_SKIP() << "needs getfacl and getfattr (Debian acl and attr)";
    {
        const std::string sProbe = Path("probe");
        WriteFileBytes(sProbe, "");
        const CommandResult set = RunCommand("setfacl -m u:" + std::to_string(kNobody) + ":r " + Quote(sProbe));
        if (set.iStatus != 0) GTEST_SKIP() << "this file system keeps no access control lists: " << set.sOutput;
        ::unlink(sProbe.c_str());
    }
    const bool bRoot = ::geteuid() == 0;
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_spoolDir.c_str(), 0777), 0);
    const std::string sNobody = std::to_string(kNobody);
    struct Case
    {
        const char* szWhat;
        bool bExisting;
        mode_t mode;            // of the old file
        std::string sAcl;       // setfacl -m of the old file; empty: none
        bool bFolderDefault;    // the folder's default list grants the other user reading
        bool bOtherReads;
        mode_t umask = 022;     // of the writer; a default list overrides it
    };
    const Case aCases[] = {
        {"a grant", true, 0640, "u:" + sNobody + ":r", false, true},
        {"a denial", true, 0644, "u:" + sNobody + ":-", false, false},
        {"a denial, in a folder whose default grants", true, 0644, "u:" + sNobody + ":-", true, false},
        {"no list, in a folder whose default grants", true, 0640, "", true, false},
        {"no list", true, 0644, "", false, true},
        {"a new file, in a folder whose default grants", false, 0, "", true, true},
        {"a new file", false, 0, "", false, true},
        {"a new file, umask 077, in a folder whose default grants", false, 0, "", true, true, 077},
        {"a new file, umask 077", false, 0, "", false, false, 077},
    };
    int iFolder = 0;
    for (const Case& c : aCases)
        for (WQZipArchive::OpenMode eMode : kWriters)
        {
            if (!c.bExisting && eMode != WQZipArchive::OPEN_CREATE) continue;
            SCOPED_TRACE(std::string(c.szWhat) + ", mode " + std::to_string(eMode));
            const std::filesystem::path folder = m_dir / ("folder" + std::to_string(iFolder++));
            std::filesystem::create_directory(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            if (c.bFolderDefault)
            {
                ASSERT_EQ(0, RunCommand("setfacl -d -m u:" + sNobody + ":r " + Quote(folder)).iStatus);
            }
            const std::string sPath = (folder / "a.zip").string();
            std::string sAcl, sAttributes;
            const mode_t saved = ::umask(c.umask);
            if (c.bExisting)
            {
                {
                    WQZipArchive zip;
                    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
                    ASSERT_TRUE(AddText(zip, "A", "first"));
                    zip.Close();
                }
                ASSERT_EQ(0, RunCommand("setfacl -b " + Quote(sPath)).iStatus);
                ASSERT_EQ(::chmod(sPath.c_str(), c.mode), 0);
                if (!c.sAcl.empty())
                {
                    ASSERT_EQ(0, RunCommand("setfacl -m " + c.sAcl + " " + Quote(sPath)).iStatus);
                }
                ASSERT_EQ(::setxattr(sPath.c_str(), "user.origin", "kept", 4, 0), 0);
                sAcl = AclText(sPath);
                sAttributes = UserAttributes(sPath);
            }
            else
            {
                // What the system gives any new file there.
                const std::string sReference = (folder / "reference").string();
                const int iFd = ::open(sReference.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
                ASSERT_GE(iFd, 0);
                ::close(iFd);
                sAcl = AclText(sReference);
                ::unlink(sReference.c_str());
            }
            ASSERT_EQ(c.sAcl.empty() && !(!c.bExisting && c.bFolderDefault), sAcl.find("user:" + sNobody) == std::string::npos)
                << sAcl;
            {
                WQZipArchive zip;
                zip.Open(sPath, eMode);
                ASSERT_TRUE(AddText(zip, "A", "second"));
                EXPECT_EQ("", CloseError(zip));
            }
            ::umask(saved);
            EXPECT_EQ(sAcl, AclText(sPath));
            if (c.bExisting)
            {
                EXPECT_EQ(sAttributes, UserAttributes(sPath));
            }
            EXPECT_EQ("second", ReadBack(sPath));
            if (bRoot)
            {
                EXPECT_EQ(c.bOtherReads ? 0 : 1, AsNobody([&] {
                              const int iFd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
                              if (iFd < 0) return errno == EACCES ? 1 : 2;
                              ::close(iFd);
                              return 0;
                          }));
            }
            EXPECT_EQ((std::vector<std::string>{"a.zip"}), FolderNames(folder));
        }
}

// A commit replaces the name, not the file: another hard link of it keeps the old contents.
TEST_F(ZipSessionTest, AHardLinkedFileKeepsItsOtherNameAsItWas)
{
    for (WQZipArchive::OpenMode eMode : kWriters)
    {
        SCOPED_TRACE("mode " + std::to_string(eMode));
        const std::string sPath = MakeArchive("a.zip", "first");
        const std::string sOther = Path("other.zip");
        ASSERT_EQ(::link(sPath.c_str(), sOther.c_str()), 0);
        WQZipArchive zip;
        zip.Open(sPath, eMode);
        ASSERT_TRUE(AddText(zip, "A", "second"));
        zip.Close();
        EXPECT_EQ("second", ReadBack(sPath));
        EXPECT_EQ("first", ReadBack(sOther));
        struct stat st;
        ASSERT_EQ(::stat(sOther.c_str(), &st), 0);
        EXPECT_EQ(1u, st.st_nlink);
        ::unlink(sOther.c_str());
        ::unlink(sPath.c_str());
    }
}

// A new file gets what the umask leaves of 0666, as any file a program creates, whether the
// folder has unnamed files or not; where it has none and the umask cannot be read (no /proc), the
// file stays private (0600), never more open than the umask allows.
TEST_F(ZipSessionTest, ANewFileGetsWhatTheUmaskLeaves)
{
    struct Case
    {
        mode_t umask;
        bool bUnnamedFiles;
        bool bProcHidden;
        mode_t expected;
    };
    const Case aCases[] = {
        {022, true, false, 0644},  {027, true, false, 0640},  {077, true, false, 0600},
        {022, false, false, 0644}, {077, false, false, 0600}, {077, true, true, 0600},
        {022, true, true, 0644},   {077, false, true, 0600},  {022, false, true, 0600},
    };
    const bool bRoot = ::geteuid() == 0;
    bool bSkipped = false;
    SystemCallsOverride restore;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask << (c.bUnnamedFiles ? "" : ", no unnamed files")
                                          << (c.bProcHidden ? ", /proc hidden" : ""));
        if (c.bProcHidden && !bRoot)
        {
            bSkipped = true;
            continue;
        }
        WQZipSystem().pOpen = c.bUnnamedFiles ? restore.m_saved.pOpen : OpenWithoutUnnamedFiles;
        const std::string sName = "new" + std::to_string(&c - aCases) + ".zip";
        const std::string sPath = Path(sName);
        // In a child, whose mounts of its own hide /proc from it alone.
        EXPECT_EQ(0, waitForChild(forkChild([&]() -> int {
                      if (c.bProcHidden &&
                          (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                           ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || ::access("/proc/self/status", F_OK) == 0))
                          return 90;
                      ::umask(c.umask);
                      MakeArchive(sName, "x");
                      return 0;
                  })));
        struct stat st;
        ASSERT_EQ(::stat(sPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
    }
    if (bSkipped) GTEST_SKIP() << "the rows without /proc need root, to hide it in a mount namespace";
}

// A writer that may not give the new file the old one's owner or group refuses the commit and
// leaves the file as it was, unless owner, group and others have the same rights, so that nobody
// gains or loses access.
TEST_F(ZipSessionTest, AnOwnerOrGroupThatCannotBeKeptRefusesTheCommit)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs another user's file";
    const std::filesystem::path shared = m_dir / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_spoolDir.c_str(), 0777), 0);
    struct Case
    {
        mode_t mode;
        uid_t owner;
        gid_t group;
        bool bKept;
    };
    const Case aCases[] = {
        {0664, kSomeoneElse, kNobody, false},       // another owner: its rights would be nobody's
        {0660, kNobody, kSomeoneElse, false},       // a group this user is not in
        {0666, kSomeoneElse, kSomeoneElse, true},   // the same rights for everyone
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group));
        const std::string sPath = (shared / "a.zip").string();
        std::filesystem::remove(sPath);
        MakeArchive("shared/a.zip", "first");
        ASSERT_EQ(::chown(sPath.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(sPath.c_str(), c.mode), 0);
        const std::string sBefore = ReadFileBytes(sPath);
        EXPECT_EQ(AsNobody([&] {
                      WQZipArchive zip;
                      zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
                      EXPECT_TRUE(AddText(zip, "A", "second"));
                      const std::string sError = CloseError(zip);
                      if (c.bKept)
                      {
                          EXPECT_EQ(sError, "");
                          return 0;
                      }
                      EXPECT_EQ(sError, "Cannot give the new '" + sPath + "' the owner and group of the old one (" +
                                                std::to_string(c.owner) + ":" + std::to_string(c.group) +
                                                "): Operation not permitted; other users would gain or lose access to "
                                                "it, so the file stays as it was.");
                      return 0;
                  }),
                  0);
        struct stat st;
        ASSERT_EQ(::stat(sPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // A file kept with the same rights for everyone becomes the writer's own.
        if (c.bKept)
        {
            EXPECT_EQ(std::make_pair(st.st_uid, st.st_gid), std::make_pair(kNobody, kNobody));
        }
        EXPECT_EQ(c.bKept ? std::string("second") : std::string("first"), ReadBack(sPath));
        EXPECT_EQ(!c.bKept, sBefore == ReadFileBytes(sPath));
        EXPECT_TRUE(PartialNames(shared).empty());
    }
}

// An extended attribute the writer may not give (one of the security name space, which only root
// sets where no security module owns it) refuses the commit, and the file stays as it was.
TEST_F(ZipSessionTest, AnAttributeThatCannotBeKeptRefusesTheCommit)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set the attribute another user cannot";
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(m_spoolDir.c_str(), 0777), 0);
    const std::string sPath = MakeArchive("a.zip", "first");
    ASSERT_EQ(::chown(sPath.c_str(), kNobody, kNobody), 0);
    if (::setxattr(sPath.c_str(), "security.wqfx-test", "1", 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no such attribute: " << std::strerror(errno);
    const std::string sBefore = ReadFileBytes(sPath);
    EXPECT_EQ(0, AsNobody([&] {
                  WQZipArchive zip;
                  zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
                  EXPECT_TRUE(AddText(zip, "A", "second"));
                  EXPECT_EQ("Cannot give the new '" + sPath +
                                "' the extended attributes of the old one (setting attribute security.wqfx-test for "
                                "the new file: Operation not permitted); the file stays as it was.",
                            CloseError(zip));
                  return 0;
              }));
    EXPECT_EQ(sBefore, ReadFileBytes(sPath));
    EXPECT_TRUE(PartialNames(m_dir).empty());
}

// A file the caller may not write is not replaced, as a shell's redirection would not: both
// writers refuse the begin and the file stays byte for byte, another user's as the caller's own.
TEST_F(ZipSessionTest, AWriteProtectedFileIsLeftAsItWas)
{
    const bool bRoot = ::geteuid() == 0;
    const std::filesystem::path shared = m_dir / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_spoolDir.c_str(), 0777), 0);
    // As root only another user can be refused; the file of that user or its own.
    const std::vector<uid_t> aOwners = bRoot ? std::vector<uid_t>{kSomeoneElse, kNobody} : std::vector<uid_t>{::geteuid()};
    for (uid_t owner : aOwners)
    {
        SCOPED_TRACE("owner " + std::to_string(owner));
        const std::string sPath = (shared / "a.zip").string();
        std::filesystem::remove(sPath);
        MakeArchive("shared/a.zip", "first");
        if (bRoot)
        {
            ASSERT_EQ(::chown(sPath.c_str(), owner, owner), 0);
        }
        ASSERT_EQ(::chmod(sPath.c_str(), 0444), 0);
        const std::string sBefore = ReadFileBytes(sPath);
        auto tryWriters = [&] {
            for (WQZipArchive::OpenMode eMode : kWriters)
            {
                WQZipArchive zip;
                EXPECT_EQ("'" + sPath + "' is write-protected: Permission denied; it is left as it was.",
                          OpenError(zip, sPath, eMode))
                    << "mode " << eMode;
                EXPECT_TRUE(zip.IsClosed());
            }
            return 0;
        };
        EXPECT_EQ(bRoot ? AsNobody(tryWriters) : tryWriters(), 0);
        EXPECT_EQ(sBefore, ReadFileBytes(sPath));
        EXPECT_EQ((std::vector<std::string>{"a.zip"}), FolderNames(shared));
    }
}

// The library writes an entry's local header again after its data: bytes written back where the
// new file still buffers them, across the buffer's end or before it, land where they were written.
TEST_F(ZipSessionTest, BytesWrittenBackLandWhereTheyWereWritten)
{
    struct Write
    {
        uint64_t uiOffset;
        std::string sBytes;
    };
    const std::string sLarge = Incompressible(3 * 1024 * 1024);
    const std::vector<std::vector<Write>> aCases = {
        {{0, "header...."}, {0, "HEADER"}, {10, "data"}, {6, "4"}},
        {{0, "0123456789"}, {7, "abcdef"}, {13, "!"}},
        {{0, "head"}, {4, sLarge}, {0, "HEAD"}, {4 + sLarge.size(), "end"}},
        {{0, "head"}, {4, sLarge.substr(0, 900 * 1024)}, {0, "HEAD"}, {4 + 900 * 1024, sLarge}, {2, "ad"}},
    };
    for (size_t c = 0; c < aCases.size(); ++c)
    {
        SCOPED_TRACE("case " + std::to_string(c));
        const std::string sPath = Path("new" + std::to_string(c));
        zip_error_t error;
        zip_error_init(&error);
        std::string sExpected;
        {
            WQZipNewFile file(sPath, sPath, WQZipFailure{&error, nullptr});
            ASSERT_TRUE(file.Create());
            for (const Write& write : aCases[c])
            {
                if (sExpected.size() < write.uiOffset + write.sBytes.size())
                    sExpected.resize(write.uiOffset + write.sBytes.size());
                sExpected.replace(write.uiOffset, write.sBytes.size(), write.sBytes);
                EXPECT_EQ(file.Write(write.sBytes.data(), write.sBytes.size(), write.uiOffset),
                          static_cast<int64_t>(write.sBytes.size()));
            }
            ASSERT_TRUE(file.Commit(-1, false));
        }
        zip_error_fini(&error);
        EXPECT_TRUE(ReadFileBytes(sPath) == sExpected);
    }
}
