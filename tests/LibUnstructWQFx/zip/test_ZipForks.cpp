// A session does not cross a fork: in the child it reads on by itself and changes nothing the
// parent writes, and a fork never waits on a thread of a session, nor leaves the child one to wait on.
#include "ZipTestSupport.h"

#include "ChildKinds.h"
#include "ForkedChild.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <pthread.h>
#include <time.h>


namespace {

const char* const PASSWORD = "fork pass";

// The entry's bytes, or the message that refused them.
std::string ReadOrError(WQZipArchive& zip, int iIndex)
{
    try
    {
        WQZipMemFile target;
        if (!zip.ExtractFile(iIndex, target)) return "error: not there";
        const size_t uiLength = target.GetLength();
        void* pData = target.Detach();
        std::string s(static_cast<const char*>(pData), uiLength);
        std::free(pData);
        return s;
    }
    catch (const WQZipException& e)
    {
        return std::string("error: ") + e.GetErrorDescription();
    }
}

// The message of the exception the call raises; empty when it raises none.
template <typename F>
std::string Refusal(F f)
{
    try
    {
        f();
    }
    catch (const WQZipException& e)
    {
        return e.GetErrorDescription();
    }
    return std::string();
}

void UsePassword(WQZipArchive& zip, bool bEncrypted)
{
    ASSERT_TRUE(zip.SetEncryptionMethod(bEncrypted ? WQZipArchive::ENCRYPTION_AES256 : WQZipArchive::ENCRYPTION_NONE));
    ASSERT_TRUE(zip.SetPassword(bEncrypted ? PASSWORD : ""));
}

}  // namespace

// Parent and child read one session open at the fork at the same time, each all of it, many times
// over: neither moves the other's position in the file.
class ZipForkReadTest : public ZipTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ZipForkReadTest, ParentAndChildReadOneSessionAtOnce)
{
    const bool bEncrypted = GetParam();
    {
        const std::string sPath = Path(bEncrypted ? "encrypted.zip" : "plain.zip");
        std::vector<std::string> aData;
        {
            WQZipArchive zip;
            UsePassword(zip, bEncrypted);
            zip.Open(sPath, WQZipArchive::OPEN_CREATE);
            for (int i = 0; i < 12; ++i)
            {
                aData.push_back(i % 3 == 0 ? Incompressible(24 * 1024, static_cast<unsigned>(i)) : Compressible(48 * 1024, i));
                ASSERT_TRUE(AddText(zip, "e" + std::to_string(i), aData.back(), i % 3 == 0 ? 1 : 5));
            }
            zip.Close();
        }
        WQZipArchive zip;
        UsePassword(zip, bEncrypted);
        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        const int iCount = static_cast<int>(aData.size());
        for (int i = 0; i < iCount; ++i) ASSERT_TRUE(ReadOrError(zip, i) == aData[static_cast<size_t>(i)]) << i;

        int iParentFailures = 0;
        int iChildFailures = 0;
        for (int iFork = 0; iFork < 100; ++iFork)
        {
            const pid_t child = forkChild([&]() -> int {
                int iFailed = 0;
                for (int iPass = 0; iPass < 2; ++iPass)
                    for (int i = 0; i < iCount; ++i)
                        if (ReadOrError(zip, i) != aData[static_cast<size_t>(i)]) ++iFailed;
                zip.Close();
                return std::min(iFailed, 100);
            });
            ASSERT_GT(child, 0);
            for (int iPass = 0; iPass < 2; ++iPass)
                for (int i = iCount - 1; i >= 0; --i)
                {
                    const std::string sRead = ReadOrError(zip, i);
                    if (sRead != aData[static_cast<size_t>(i)])
                    {
                        ++iParentFailures;
                        if (sRead.rfind("error: ", 0) == 0) ADD_FAILURE() << "fork " << iFork << ", entry " << i << ": " << sRead;
                    }
                }
            const int iStatus = waitForChild(child);
            if (iStatus != 0) ++iChildFailures;
            EXPECT_EQ(0, iStatus) << "fork " << iFork;
        }
        zip.Close();
        EXPECT_EQ(0, iParentFailures);
        EXPECT_EQ(0, iChildFailures);
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, ZipForkReadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Encrypted" : "Plain"; });

// A thread reads encrypted sessions, a large entry among them (whose code is checked on a thread
// beside inflating), and closes them, while this one forks: no fork waits for that thread's work,
// and the thread's closes finish.
TEST_F(ZipTest, ForksRaceAThreadClosingEncryptedSessions)
{
    const std::string sPath = Path("encrypted.zip");
    const std::string sLarge = Incompressible(3 << 19, 3);
    const std::string sSmall = Compressible(4000, 1);
    {
        WQZipArchive zip;
        UsePassword(zip, true);
        zip.Open(sPath, WQZipArchive::OPEN_CREATE);
        ASSERT_TRUE(AddText(zip, "large", sLarge, 1));
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(AddText(zip, "small" + std::to_string(i), sSmall, 5));
        zip.Close();
    }

    std::atomic<bool> bStop{false};
    std::atomic<int> iSessions{0};
    std::atomic<int> iThreadFailures{0};
    std::thread reader([&] {
        while (!bStop)
        {
            WQZipArchive zip;
            if (!zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256) || !zip.SetPassword(PASSWORD)) ++iThreadFailures;
            try
            {
                zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
            }
            catch (const WQZipException&)
            {
                ++iThreadFailures;
                continue;
            }
            // A few entries of many, so that the close comes while work for the others may be under way.
            for (int i : {1, 0, 2})
                if (ReadOrError(zip, i) != (i == 0 ? sLarge : sSmall)) ++iThreadFailures;
            zip.Close();
            ++iSessions;
        }
    });

    int iChildFailures = 0;
    for (int iFork = 0; iFork < 100; ++iFork)
    {
        // The child only ends: beside other threads, a child may call only what is safe after a
        // fork, and the C library's time zone lock, which the archive library takes, is not.
        const pid_t child = forkChild([] {});
        ASSERT_GT(child, 0);
        if (waitForChild(child) != 0) ++iChildFailures;
    }
    bStop = true;
    reader.join();
    EXPECT_EQ(0, iChildFailures);
    EXPECT_EQ(0, iThreadFailures.load());
    EXPECT_GT(iSessions.load(), 0);
}

// A child adds to, removes from and closes its copy of a writing session whose entries go past
// the memory budget into the spool file both processes share: each change is refused before it
// touches that file, the child still reads, also after a refusal, and the parent's commit holds
// what the parent wrote.
TEST_F(ZipTest, AChildCannotChangeItsCopyOfAWritingSession)
{
    struct Case
    {
        const char* szWhat;
        WQZipArchive::OpenMode eMode;
        bool bMemory;
        bool bEncrypted;
    };
    const Case aCases[] = {
        {"create", WQZipArchive::OPEN_CREATE, false, false},
        {"create, encrypted", WQZipArchive::OPEN_CREATE, false, true},
        {"append", WQZipArchive::OPEN_READ_WRITE, false, false},
        {"append, encrypted", WQZipArchive::OPEN_READ_WRITE, false, true},
        {"in memory", WQZipArchive::OPEN_CREATE, true, false},
        {"in memory, encrypted", WQZipArchive::OPEN_CREATE, true, true},
    };
    const std::string sFirst = Incompressible(3 << 19, 1);
    const std::string sSecond = Incompressible(3 << 19, 2);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        const std::string sPath = Path("written.zip");
        if (c.eMode == WQZipArchive::OPEN_READ_WRITE)
        {
            WQZipArchive zip;
            zip.Open(sPath, WQZipArchive::OPEN_CREATE);
            ASSERT_TRUE(AddText(zip, "old", "was there"));
            zip.Close();
        }
        WQZipMemFile memory;
        WQZipArchive zip;
        UsePassword(zip, c.bEncrypted);
        if (c.bMemory) zip.Open(memory, c.eMode);
        else zip.Open(sPath, c.eMode);
        ASSERT_TRUE(AddText(zip, "first", sFirst, 1));

        int go[2];
        ASSERT_EQ(0, ::pipe(go));
        const std::string sRefused = std::string("The session on ") +
                                     (c.bMemory ? "the archive in memory" : "'" + sPath + "'") +
                                     " was begun by the process this one was forked from.";
        const pid_t child = forkChild([&]() -> int {
            char byte;
            if (::read(go[0], &byte, 1) != 1) return 100;
            int iBad = 0;
            // Added where the parent's next entry went in the spool.
            if (Refusal([&] { AddText(zip, "child", Incompressible(2 << 20, 9), 1); }) != sRefused) iBad |= 1;
            if (Refusal([&] { zip.RemoveFile(0); }) != sRefused) iBad |= 2;
            if (Refusal([&] { zip.OpenNewFile("streamed", 5); }) != sRefused) iBad |= 4;
            if (ReadOrError(zip, zip.FindFile("first")) != sFirst) iBad |= 8;
            if (Refusal([&] { zip.Close(); }) != sRefused) iBad |= 16;
            // A refusal ends nothing: the child reads on, and each later change is refused alike.
            if (zip.IsClosed() || ReadOrError(zip, zip.FindFile("first")) != sFirst) iBad |= 32;
            if (Refusal([&] { AddText(zip, "child", "small"); }) != sRefused) iBad |= 64;
            if (Refusal([&] { zip.Close(); }) != sRefused) iBad |= 128;
            zip.CloseAfterException();
            return iBad;
        });
        ASSERT_GT(child, 0);
        ASSERT_TRUE(AddText(zip, "second", sSecond, 1));
        EXPECT_EQ(1, ::write(go[1], "x", 1));
        EXPECT_EQ(0, waitForChild(child));
        ::close(go[0]);
        ::close(go[1]);
        zip.Close();

        WQZipArchive back;
        UsePassword(back, c.bEncrypted);
        if (c.bMemory) back.Open(memory, WQZipArchive::OPEN_READ_ONLY);
        else back.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        EXPECT_EQ(c.eMode == WQZipArchive::OPEN_READ_WRITE ? 3 : 2, back.GetCount());
        EXPECT_TRUE(ReadOrError(back, back.FindFile("first")) == sFirst);
        EXPECT_TRUE(ReadOrError(back, back.FindFile("second")) == sSecond);
        EXPECT_EQ(-1, back.FindFile("child"));
        back.Close();
        ::unlink(sPath.c_str());
    }
}

namespace {

// In a fresh process id namespace (which this process's next child opens as its first process),
// runs work as that first process; its status, or kNoNamespace where none can be had.
constexpr int kNoNamespace = 77;
template <typename Work>
int InPidNamespace(Work&& work)
{
    return waitForChild(forkChild([&]() -> int {
        if (::unshare(CLONE_NEWPID) != 0) return kNoNamespace;
        return waitForChild(forkChild(work));
    }));
}

// Makes the next process forked in this one's namespace get the id iPid, where it is free.
bool NextIdIs(pid_t iPid)
{
    const int iFd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
    if (iFd < 0) return false;
    const std::string sLast = std::to_string(iPid - 1);
    const bool bSet = ::write(iFd, sLast.data(), sLast.size()) == static_cast<ssize_t>(sLast.size());
    ::close(iFd);
    return bSet;
}

}  // namespace

// A child of a writer's child that is given the writer's id once the writer has committed and
// ended still holds a copy of the session, not the session: each change and the commit are
// refused, and the file stays what the writer committed, with nothing left beside it.
TEST_F(ZipTest, AGrandchildGivenTheWritersIdChangesNothing)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs a process id namespace and its next id, which only root sets";
    for (WQZipArchive::OpenMode eMode : {WQZipArchive::OPEN_CREATE, WQZipArchive::OPEN_READ_WRITE})
    {
        SCOPED_TRACE(eMode == WQZipArchive::OPEN_CREATE ? "create" : "append");
        const std::string sPath = Path("written.zip");
        if (eMode == WQZipArchive::OPEN_READ_WRITE)
        {
            WQZipArchive zip;
            zip.Open(sPath, WQZipArchive::OPEN_CREATE);
            ASSERT_TRUE(AddText(zip, "old", "was there"));
            zip.Close();
        }
        const std::string sRefused = "The session on '" + sPath + "' was begun by the process this one was forked from.";
        // Exit statuses: 1.. what the grandchild found wrong, 60.. what kept the test from its
        // place, the writer's failures from 90.
        const int iStatus = InPidNamespace([&]() -> int {
            int go[2];
            if (::pipe(go) != 0) return 60;
            const pid_t writer = forkChild([&]() -> int {
                WQZipArchive zip;
                zip.Open(sPath, eMode);
                if (!AddText(zip, "first", "the writer's")) return 90;
                const pid_t heir = forkChild([&]() -> int {
                    const pid_t writerId = ::getppid();
                    char byte;
                    if (::read(go[0], &byte, 1) != 1) return 61;
                    if (!NextIdIs(writerId)) return 62;
                    return waitForChild(forkChild([&]() -> int {
                        if (::getpid() != writerId) return 63;
                        int iBad = 0;
                        if (Refusal([&] { AddText(zip, "grandchild", "stale"); }) != sRefused) iBad |= 1;
                        if (Refusal([&] { zip.Close(); }) != sRefused) iBad |= 2;
                        zip.CloseAfterException();
                        return iBad;
                    }));
                });
                if (heir < 0) return 91;
                if (!AddText(zip, "second", "the writer's too")) return 92;
                zip.Close();
                return 0;
            });
            // Once the writer is gone and its id free, its child's child is given it.
            const int iWriter = waitForChild(writer);
            if (::write(go[1], "x", 1) != 1) return 64;
            int iStatus = 0;
            while (::wait(&iStatus) > 0)
            {
            }
            return iWriter != 0 ? iWriter : (WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 65);
        });
        if (iStatus == kNoNamespace) GTEST_SKIP() << "no new process id namespace here";
        EXPECT_EQ(0, iStatus);
        WQZipArchive back;
        back.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        const std::vector<std::string> aExpected =
            eMode == WQZipArchive::OPEN_CREATE ? std::vector<std::string>{"first", "second"}
                                               : std::vector<std::string>{"old", "first", "second"};
        EXPECT_EQ(aExpected, Names(back));
        EXPECT_EQ("the writer's", ReadText(back, "first"));
        back.Close();
        std::vector<std::string> aLeft;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) aLeft.push_back(entry.path().filename());
        std::sort(aLeft.begin(), aLeft.end());
        EXPECT_EQ((std::vector<std::string>{"spool", "written.zip"}), aLeft);
        ::unlink(sPath.c_str());
    }
}

// One thread writes a file nobody else writes, creating and appending in turn, while this one
// starts children of one kind: whatever a child does with the descriptors it got, no begin of
// that lone writer is refused.
struct ChildrenCase
{
    const char* szKind;
    ChildKind eKind;
    int iChildren;
};

class ZipChildrenTest : public ZipTest, public ::testing::WithParamInterface<ChildrenCase>
{
};

TEST_P(ZipChildrenTest, LeaveALoneWriterItsFile)
{
    const ChildrenCase& c = GetParam();
    const std::string sPath = Path("alone.zip");
    const std::string sText = Compressible(2000, 3);
    std::atomic<bool> bStop{false};
    std::atomic<int> iWritten{0};
    std::mutex mutex;
    std::vector<std::string> asFailures;  // guarded by mutex
    std::thread writer([&] {
        for (int i = 0; !bStop; ++i)
        {
            try
            {
                WriteLoneSession(sPath, i, sText);
                ++iWritten;
            }
            catch (const WQZipException& e)
            {
                std::lock_guard<std::mutex> lock(mutex);
                asFailures.push_back(e.GetErrorDescription());
            }
        }
    });
    const int iBadChildren = startChildren(c.eKind, c.iChildren);
    bStop = true;
    writer.join();
    EXPECT_EQ(0, iBadChildren);
    EXPECT_GT(iWritten.load(), 0);
    EXPECT_EQ(0u, asFailures.size()) << asFailures.size() << " of " << asFailures.size() + iWritten.load()
                                     << " begins failed, the first: " << (asFailures.empty() ? "" : asFailures[0]);
}

// Fewer forks than the rest: a sanitizer's fork copies a large map.
INSTANTIATE_TEST_SUITE_P(EveryKind, ZipChildrenTest,
                         ::testing::Values(ChildrenCase{"ForkAndExit", ChildKind::FORK_AND_EXIT, 200},
                                           ChildrenCase{"ForkAndStay", ChildKind::FORK_AND_STAY, 200},
                                           ChildrenCase{"PosixSpawn", ChildKind::SPAWN, 1000},
                                           ChildrenCase{"VforkAndExec", ChildKind::VFORK_AND_EXEC, 1000},
                                           ChildrenCase{"System", ChildKind::SYSTEM, 800}),
                         [](const ::testing::TestParamInfo<ChildrenCase>& info) { return info.param.szKind; });

namespace {

// The application's own child handler, registered before the archive classes make a session, so
// that it runs before any handler of theirs.
enum class AppHandler
{
    NONE,
    SLOW,    // takes a while
    WAITING  // waits for the parent to say something after its fork returned
};
std::atomic<AppHandler> s_eAppHandler{AppHandler::NONE};
int s_aiToChild[2] = {-1, -1};
int s_aiFromChild[2] = {-1, -1};

void AppChildHandler()
{
    const AppHandler eHandler = s_eAppHandler;
    if (eHandler == AppHandler::NONE) return;
    char cDone = '1';
    if (eHandler == AppHandler::SLOW)
    {
        const timespec wait = {1, 0};
        ::nanosleep(&wait, nullptr);
    }
    else
    {
        pollfd wait = {s_aiToChild[0], POLLIN, 0};
        char cByte;
        if (::poll(&wait, 1, 10000) != 1 || ::read(s_aiToChild[0], &cByte, 1) != 1) cDone = '0';
    }
    (void)!::write(s_aiFromChild[1], &cDone, 1);
}

const int s_iAppHandlerRegistered = ::pthread_atfork(nullptr, nullptr, AppChildHandler);

}  // namespace

// With sessions open of every kind, a fork returns in the parent whatever the application's own
// child handlers do: the parent waits for nothing of the child.
TEST_F(ZipTest, AForkReturnsWhateverTheApplicationsChildHandlersDo)
{
    ASSERT_EQ(0, s_iAppHandlerRegistered);
    const std::string sRead = Path("read.zip");
    {
        WQZipArchive zip;
        zip.Open(sRead, WQZipArchive::OPEN_CREATE);
        ASSERT_TRUE(AddText(zip, "A", "read"));
        zip.Close();
    }
    WQZipArchive reading, appending, creating, memory;
    WQZipMemFile memFile;
    reading.Open(sRead, WQZipArchive::OPEN_READ_ONLY);
    appending.Open(sRead, WQZipArchive::OPEN_READ_WRITE);
    creating.Open(Path("new.zip"), WQZipArchive::OPEN_CREATE);
    memory.Open(memFile, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(creating, "large", Incompressible(3 << 19, 4), 1));

    ASSERT_EQ(0, ::pipe2(s_aiToChild, O_CLOEXEC));
    ASSERT_EQ(0, ::pipe2(s_aiFromChild, O_CLOEXEC | O_NONBLOCK));
    for (AppHandler eHandler : {AppHandler::SLOW, AppHandler::WAITING})
    {
        SCOPED_TRACE(eHandler == AppHandler::SLOW ? "slow handler" : "waiting handler");
        s_eAppHandler = eHandler;
        const pid_t child = forkChild([] {});
        s_eAppHandler = AppHandler::NONE;
        ASSERT_GT(child, 0);
        // The child's handler is still at work, or still waiting, when the parent's fork returned.
        char cDone = 0;
        EXPECT_EQ(-1, ::read(s_aiFromChild[0], &cDone, 1));
        if (eHandler == AppHandler::WAITING)
        {
            EXPECT_EQ(1, ::write(s_aiToChild[1], "x", 1));
        }
        EXPECT_EQ(0, waitForChild(child));
        EXPECT_EQ(1, ::read(s_aiFromChild[0], &cDone, 1));
        EXPECT_EQ('1', cDone);
    }
    for (int iFd : {s_aiToChild[0], s_aiToChild[1], s_aiFromChild[0], s_aiFromChild[1]}) ::close(iFd);
    memory.CloseAfterException();
    creating.CloseAfterException();
    appending.CloseAfterException();
    reading.Close();
}
