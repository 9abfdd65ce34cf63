// The answers a file session gives: a begin that fails leaves nothing open, a file without a
// readable main document does not open, one writer at a time per target, group membership across
// lookups, commits through symbolic links, and the access object discarding what it was not told
// to commit.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "Block.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "ForkedChild.h"
#include "GeometryBlock.h"
#include "NodeBlock.h"
#include "StateInfoBlock.h"
#include "WQOWQFxAccess.h"
#include "WqfxTestSupport.h"
#include "rvkXmlDocument.h"
#include "tovRefCountedObject.h"

using tov::PtrRef;
using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::Database;
using tov::wqfx::ElementBlock;
using tov::wqfx::File;
using tov::wqfx::FileSettings;
using tov::wqfx::GeometryBlock;
using tov::wqfx::NodeBlock;
using tov::wqfx::StateInfoBlock;

namespace {

// The helpers build archives on disk and read them back in sessions of their own, so a test
// compares what was committed, not what an open object still holds. They return values, and
// GoogleTest's ASSERT macros need a void function, so a failed step is recorded with EXPECT and
// the helper runs on.
class FileSessionTest : public WqfxTest
{
protected:
    // A closed file with one user text file and, with a model, database 1 holding a triangle and state 1.
    std::string makeFile(const std::string& name, bool withModel = false, const FileSettings& settings = FileSettings())
    {
        const std::string archive = path(name);
        PtrRef<File> file(new File);
        EXPECT_TRUE(file->create(Str(archive), settings));
        EXPECT_TRUE(file->addUserTextFile(Str("notes"), Str("first")));
        if (withModel)
        {
            PtrRef<Database> database(new Database(file.get(), Str("model"), 1));
            PtrRef<NodeBlock> nodes(new NodeBlock(1, false));
            // Nine floats are three nodes of x, y and z: (0,0,0), (1,0,0) and (0,1,0). The
            // triangle added below names them by position as 0, 1, 2.
            EXPECT_TRUE(nodes->setNodes(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
            EXPECT_TRUE(database->writeBlock(nodes.get()));
            PtrRef<ElementBlock> elements(new ElementBlock(2, false, false));
            // The blocks refer to each other by id: these elements use node block 1, and the
            // geometry further down names element block 2. Changing an id here means changing it
            // in both places.
            elements->setNodeBlockId(1);
            EXPECT_TRUE(elements->addElements(ElementBlock::TRIANGLES, std::vector<int>{0, 1, 2}));
            EXPECT_TRUE(database->writeBlock(elements.get()));
            // State 1 is the one state in the file. The group tests rely on states 2 and 3 being
            // absent until they add them.
            PtrRef<StateInfoBlock> states(new StateInfoBlock);
            EXPECT_TRUE(states->addStateInfo(1, Str("one"), 0.5f, StateInfoBlock::TIME));
            EXPECT_TRUE(database->writeBlock(states.get()));
            PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
            EXPECT_TRUE(geometry->setElementBlocks(0, {2}, {}));
            EXPECT_TRUE(database->writeBlock(geometry.get()));
        }
        // Closing is what commits the file, so the caller gets the path of a finished archive with
        // no session left on it.
        EXPECT_TRUE(file->close());
        return archive;
    }

    // The user text "notes" of a file, read back through the API.
    std::string notes(const std::string& archive)
    {
        PtrRef<File> file(new File);
        // A marker instead of an empty string, so a comparison that fails tells a file that did
        // not open from one without the text.
        if (!file->open(Str(archive))) return "<not opened>";
        std::string text;
        // The loop runs on after a match, so with several entries of that name the last one is
        // returned.
        for (size_t i = 0; i < file->userTextFileCount(); ++i)
            if (file->userTextFileName(i).toUtf8() == "notes") text = file->userTextFileContent(i).toUtf8();
        EXPECT_TRUE(file->close());
        return text;
    }

    // An archive holding the given main document (none when null) and one more entry.
    std::string makeArchive(const std::string& name, const std::string* mainDocument)
    {
        const std::string archive = path(name);
        // Going through the access object rather than File makes it possible to write an archive
        // whose main document is damaged or absent.
        WQFxAccess access;
        EXPECT_TRUE(access.Open(WQString(archive.c_str()), WQ_ZIP_CREATE));
        // Null and empty are different cases: null writes no entry, while a pointer to an empty
        // string writes an entry of zero bytes.
        if (mainDocument)
        {
            // The length is passed along with the bytes, so a document with a NUL in the middle is
            // handed over whole instead of ending at the NUL.
            EXPECT_TRUE(access.WriteDataRaw(WQString(u"WQF.xml"), mainDocument->data(),
                                            static_cast<unsigned int>(mainDocument->size()), false));
        }
        const std::string other = "abc";
        // With a null main document this is the sole entry, so the archive still has content and
        // lacks just the main document.
        EXPECT_TRUE(access.WriteDataRaw(WQString(u"UserData\\notes.txt"), other.data(), 3, false));
        EXPECT_TRUE(access.Close());
        return archive;
    }
};

// ---------------------------------------------------------------------------------------------
// Begins that fail

TEST_F(FileSessionTest, ABeginThatFailsLeavesNothingForCloseToReport)
{
    const std::string notArchive = path("junk.wqfx");
    std::ofstream(notArchive) << "this is not an archive";
    const std::string folder = path("folder.wqfx");
    std::filesystem::create_directory(folder);
    // A lambda called on the spot keeps the settings with the password local; the begins below use
    // plain FileSettings.
    const std::string encrypted = [&] {
        FileSettings settings;
        settings.password = Str("secret");
        return makeFile("encrypted.wqfx", false, settings);
    }();

    // Wrapping each begin in a function lets create, open and openForAppend, which take different
    // arguments, run through the same checks.
    struct Begin
    {
        const char* what;
        std::function<bool(File&)> call;
    };
    // The lambdas capture the paths above by reference, so the table has to stay within this test.
    // The /proc row fails for root too, which a folder merely made read-only would not.
    const Begin begins[] = {
        {"create in a missing folder", [&](File& f) { return f.create(strPath("missing/new.wqfx"), FileSettings()); }},
        {"create on a folder", [&](File& f) { return f.create(Str(folder), FileSettings()); }},
        {"create where nothing can be written", [&](File& f) { return f.create(Str("/proc/new.wqfx"), FileSettings()); }},
        {"open a missing file", [&](File& f) { return f.open(strPath("missing.wqfx")); }},
        {"append to a missing file", [&](File& f) { return f.openForAppend(strPath("missing.wqfx")); }},
        {"open a folder", [&](File& f) { return f.open(Str(folder)); }},
        {"append to a folder", [&](File& f) { return f.openForAppend(Str(folder)); }},
        {"open a file that is no archive", [&](File& f) { return f.open(Str(notArchive)); }},
        {"append to a file that is no archive", [&](File& f) { return f.openForAppend(Str(notArchive)); }},
        {"open an encrypted file without its password", [&](File& f) { return f.open(Str(encrypted)); }},
        {"append with a wrong password", [&](File& f) { return f.openForAppend(Str(encrypted), Str("wrong")); }},
    };
    for (const Begin& begin : begins)
    {
        SCOPED_TRACE(begin.what);
        PtrRef<File> file(new File);
        EXPECT_FALSE(begin.call(*file.get()));
        // No access object is left behind, which is the direct sign that no session is open.
        EXPECT_EQ(nullptr, file->wqfxAccess());
        // The failed begin logs messages of its own. Clearing them makes sure the text checked
        // next comes from close.
        clearLog();
        EXPECT_FALSE(file->close());
        EXPECT_TRUE(logged(kNothingToClose)) << log();
        EXPECT_FALSE(file->addUserTextFile(Str("notes"), Str("lost")));
        EXPECT_TRUE(logged(kNoFileForUserText)) << log();

        // An object whose begin failed after another session ends that one first, and the next
        // begin works.
        PtrRef<File> reused(new File);
        // The same begin is now tried on an object that already has a good session, to show that
        // the failure does not leave that earlier session open.
        ASSERT_TRUE(reused->create(strPath("reused.wqfx"), FileSettings()));
        EXPECT_FALSE(begin.call(*reused.get()));
        // False here means the session from the first create is gone as well; had it survived the
        // failed begin, this close would have had something to commit.
        EXPECT_FALSE(reused->close());
        EXPECT_TRUE(reused->create(strPath("reused.wqfx"), FileSettings()));
        EXPECT_TRUE(reused->close());
    }
    // The whole listing is compared, so a leftover working file, a new missing.wqfx or a folder
    // named missing would fail the test.
    EXPECT_EQ((std::set<std::string>{"encrypted.wqfx", "folder.wqfx", "junk.wqfx", "reused.wqfx"}), folderNames(m_dir));
}

// A main document that cannot be read, or is not one, makes the file fail to open for reading
// and for appending, with the reason; an appending session on it writes nothing.
TEST_F(FileSessionTest, AFileWithoutAReadableMainDocumentDoesNotOpen)
{
    // The damaged documents are derived from one that File itself wrote, so each differs from a
    // good document by the damage alone.
    std::string whole;
    {
        const std::string good = makeFile("good.wqfx");
        whole = entryText(good, "WQF.xml");
        // Guards the cases below: with a very short document, half of it could be nothing or could
        // miss the element that gets the NUL.
        ASSERT_GT(whole.size(), 100u);
    }
    const std::string half = whole.substr(0, whole.size() / 2);
    std::string withNul = whole;
    // Offset 3 falls inside the tag name and overwrites the l, giving <Fi, a NUL, then eInfo>. The
    // length stays the same, so a reader that stops at the NUL sees a document cut short.
    withNul[whole.find("<FileInfo>") + 3] = '\0';
    const std::string empty;
    const std::string notXml = "WQF, but not as XML";
    // Well-formed XML, so it passes the parser and is turned down for its root element alone.
    const std::string otherRoot = "<?xml version=\"1.0\"?><Database/>";

    struct Damage
    {
        const char* what;
        const std::string* document;
        const char* message;
    };
    // Two stages can refuse a document. One message is for a document that is absent or does not
    // parse, the other for one that was read but has no WQF root. The empty document belongs to
    // the second kind, as the table shows.
    const char* const unreadable = "Error reading main document (WQF.xml) file.";
    const char* const noRoot = "Error validating main document file, <WQF> missing";
    const Damage damages[] = {
        {"missing", nullptr, unreadable},
        {"empty", &empty, noRoot},
        {"cut in half", &half, unreadable},
        {"holding a NUL", &withNul, unreadable},
        {"not XML", &notXml, unreadable},
        {"another root", &otherRoot, noRoot},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        const std::string archive = makeArchive("damaged.wqfx", damage.document);
        const std::string before = fileBytes(archive);
        for (bool append : {false, true})
        {
            SCOPED_TRACE(append ? "append" : "open");
            PtrRef<File> file(new File);
            clearLog();
            EXPECT_FALSE(append ? file->openForAppend(Str(archive)) : file->open(Str(archive)));
            EXPECT_TRUE(logged(damage.message)) << log();
            // Beginning to append reports its failure with the same text as create, so the log
            // line alone does not tell the two apart.
            EXPECT_TRUE(logged(append ? "Error creating file." : "Error opening file.")) << log();
            EXPECT_EQ(0u, file->databaseCount());
            EXPECT_FALSE(file->addUserTextFile(Str("more"), Str("lost")));
            EXPECT_FALSE(file->close());
        }
        // Comparing inside EXPECT_TRUE keeps a failure from printing two binary archives, which
        // EXPECT_EQ would do.
        EXPECT_TRUE(fileBytes(archive) == before);
        // The next case uses the same name, so the file is removed to let it start from a new
        // archive instead of an existing one.
        std::filesystem::remove(archive);
    }
}

// A database that fails to read ends the open: nothing stays open and the database read is
// dropped from the registry.
TEST_F(FileSessionTest, AnOpenThatFailsPartWayLeavesNothingOpen)
{
    const std::string archive = makeFile("model.wqfx", true);
    // The main document still lists the database, but the entry describing it is taken out. The
    // open therefore gets past the main document and fails one step later. The test needs the 7z
    // command on the machine.
    ASSERT_EQ(0, runCommand("7z d " + quote(archive) + " 'Database001/Database.xml'").status);
    const std::string before = fileBytes(archive);
    for (bool append : {false, true})
    {
        PtrRef<File> file(new File);
        clearLog();
        EXPECT_FALSE(append ? file->openForAppend(Str(archive)) : file->open(Str(archive)));
        EXPECT_TRUE(logged("Error reading database (index 0) from file.")) << log();
        // The list keeps its one entry for the database while the object behind it is gone. The
        // count is asserted first because the next line uses index 0.
        ASSERT_EQ(1u, file->databaseCount());
        EXPECT_EQ(nullptr, file->database(0));
        EXPECT_FALSE(file->close());
    }
    EXPECT_TRUE(fileBytes(archive) == before);
}

// ---------------------------------------------------------------------------------------------
// One writer at a time

struct Writer
{
    const char* what;
    bool create;
};
// Both ways of beginning to write. Tests that loop over this table twice cover four pairs: append
// then append, append then create, create then append, create then create.
const Writer kWriters[] = {{"openForAppend", false}, {"create", true}};

bool beginWriting(File& file, const Writer& writer, const Str& archive)
{
    return writer.create ? file.create(archive, FileSettings()) : file.openForAppend(archive);
}

TEST_F(FileSessionTest, ASecondWriterInTheSameProcessIsRefused)
{
    for (const Writer& first : kWriters)
        for (const Writer& second : kWriters)
        {
            SCOPED_TRACE(std::string(first.what) + " then " + second.what);
            // The file has to exist before the first writer begins, because the lock is on the
            // existing file. Two creates of a new file both succeed, as a later test shows.
            const std::string archive = makeFile("shared.wqfx");
            PtrRef<File> holder(new File);
            ASSERT_TRUE(beginWriting(*holder.get(), first, Str(archive)));
            ASSERT_TRUE(holder->addUserTextFile(Str("notes"), Str("holder")));

            PtrRef<File> other(new File);
            clearLog();
            EXPECT_FALSE(beginWriting(*other.get(), second, Str(archive)));
            EXPECT_TRUE(logged("The file '" + archive + "' is being written by another session.")) << log();
            // The refusal comes in two lines: the reason above, then the general failure, which
            // says creating even when the second writer asked to append.
            EXPECT_TRUE(logged("Error creating file. File: '" + archive + "'")) << log();
            EXPECT_FALSE(other->close());
            // A reader is not a writer: it sees the file as last committed.
            PtrRef<File> reader(new File);
            // Opened while the holder still has uncommitted text, so the writer's lock must not
            // keep out a session that just reads.
            ASSERT_TRUE(reader->open(Str(archive)));
            EXPECT_TRUE(reader->close());

            EXPECT_TRUE(holder->close());
            // The holder's text arrived, so neither the refused writer nor the reader disturbed
            // its commit.
            EXPECT_EQ("holder", notes(archive));
            // Once the holder closed, the file takes its next writer.
            ASSERT_TRUE(beginWriting(*other.get(), second, Str(archive)));
            // This is the object that was refused before, so a refusal must leave it fit for
            // another begin.
            EXPECT_TRUE(other->addUserTextFile(Str("notes"), Str("next")));
            EXPECT_TRUE(other->close());
            EXPECT_EQ("next", notes(archive));
            std::filesystem::remove(archive);
        }
}

TEST_F(FileSessionTest, ASecondWriterInAnotherProcessIsRefused)
{
    const std::string archive = makeFile("shared.wqfx");
    // The archive is carried over from one round to the next. Both the holder and the child write
    // notes again, so an earlier round's text cannot pass for the new one.
    for (const Writer& first : kWriters)
    {
        SCOPED_TRACE(first.what);
        PtrRef<File> holder(new File);
        ASSERT_TRUE(beginWriting(*holder.get(), first, Str(archive)));
        ASSERT_TRUE(holder->addUserTextFile(Str("notes"), Str(first.what)));

        // GoogleTest failures recorded in a forked child do not reach the parent, so the child
        // reports through its return value: the number of writers that got in, expected to be 0.
        const pid_t refused = forkChild([&]() -> int {
            int begun = 0;
            for (const Writer& second : kWriters)
            {
                PtrRef<File> other(new File);
                if (beginWriting(*other.get(), second, Str(archive))) ++begun;
                other->close();
            }
            return begun;
        });
        // The child must be finished before the holder closes. Otherwise its attempts could come
        // after the lock was released and succeed.
        EXPECT_EQ(0, waitForChild(refused));
        EXPECT_TRUE(holder->close());

        // And the other way round: a writer in another process keeps this one out.
        int ready[2], done[2];
        // Two pipes fix the order of events. The child writes to ready once it has tried to begin,
        // then waits on done until the parent has made its own attempts, so the two sessions are
        // sure to overlap.
        ASSERT_EQ(0, ::pipe(ready));
        ASSERT_EQ(0, ::pipe(done));
        const pid_t writing = forkChild([&]() -> int {
            PtrRef<File> other(new File);
            const bool begun = beginWriting(*other.get(), first, Str(archive));
            // The byte carries the result of the begin. The return codes keep the failures apart:
            // 1 for the session, 2 for the write to ready, 3 for the read from done.
            char byte = begun ? 1 : 0;
            if (::write(ready[1], &byte, 1) != 1) return 2;
            if (::read(done[0], &byte, 1) != 1) return 3;
            // The child closes its file itself, since a session that is just let go commits
            // nothing.
            return begun && other->addUserTextFile(Str("notes"), Str("child")) && other->close() ? 0 : 1;
        });
        char byte = 0;
        // Blocks until the child has begun. Trying earlier could let this process take the file
        // first.
        ASSERT_EQ(1, ::read(ready[0], &byte, 1));
        EXPECT_EQ(1, byte);
        PtrRef<File> other(new File);
        EXPECT_FALSE(beginWriting(*other.get(), kWriters[0], Str(archive)));
        EXPECT_FALSE(beginWriting(*other.get(), kWriters[1], Str(archive)));
        // Lets the child go on to write and commit; its value is not looked at. Sent before the
        // two attempts above, it could let the child close and free the file too early.
        EXPECT_EQ(1, ::write(done[1], &byte, 1));
        EXPECT_EQ(0, waitForChild(writing));
        for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
        EXPECT_EQ("child", notes(archive));
    }
}

// A child's copy of a file open for writing refuses every change alike and reads on after each;
// its close is refused the same way; the parent's close then commits what the parent wrote.
TEST_F(FileSessionTest, AChildsCopyReadsOnAfterEveryRefusedChange)
{
    const std::string archive = makeFile("forked.wqfx");
    const std::string refused = "The session on '" + archive + "' was begun by the process this one was forked from.";
    for (const Writer& writer : kWriters)
    {
        SCOPED_TRACE(writer.what);
        PtrRef<File> file(new File);
        ASSERT_TRUE(beginWriting(*file.get(), writer, Str(archive)));
        // This text is still uncommitted when the process forks, so the child can find it just in
        // its copy of the open session, not in the archive.
        ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("parent")));
        const pid_t child = forkChild([&]() -> int {
            // A bit for each kind of failure, so the exit status names them together: 1 a change
            // was accepted, 2 its refusal was not logged, 4 the parent's text could not be read, 8
            // the close succeeded, 16 its refusal was not logged. A status of 6 would mean 2 and
            // 4.
            int bad = 0;
            // Repeated because the first refusal might leave the copy in a state where a later
            // change or read behaves differently.
            for (int i = 0; i < 3; ++i)
            {
                // Without this, the message from the previous round would satisfy the check even
                // if the present refusal said nothing.
                clearLog();
                if (file->addUserTextFile(Str("child" + std::to_string(i)), Str("child"))) bad |= 1;
                if (!logged(refused)) bad |= 2;
                bool read = false;
                for (size_t j = 0; j < file->userTextFileCount(); ++j)
                    if (file->userTextFileName(j).toUtf8() == "notes") read = file->userTextFileContent(j).toUtf8() == "parent";
                if (!read) bad |= 4;
            }
            clearLog();
            if (file->close()) bad |= 8;
            if (!logged(refused)) bad |= 16;
            return bad;
        });
        EXPECT_EQ(0, waitForChild(child));
        // The child has already tried to close its copy by now, so success here shows that the
        // attempt did not end or spoil the parent's session.
        EXPECT_TRUE(file->close());
        EXPECT_EQ("parent", notes(archive));
    }
}

// Two creates of a file that does not exist yet have nothing to lock: the first to close
// commits, and the second is told that its file was not written.
TEST_F(FileSessionTest, ASecondCreateOfANewFileDoesNotReplaceTheFirst)
{
    const std::string archive = path("new.wqfx");
    PtrRef<File> first(new File);
    PtrRef<File> second(new File);
    ASSERT_TRUE(first->create(Str(archive), FileSettings()));
    ASSERT_TRUE(second->create(Str(archive), FileSettings()));
    ASSERT_TRUE(first->addUserTextFile(Str("notes"), Str("first")));
    ASSERT_TRUE(second->addUserTextFile(Str("notes"), Str("second")));
    EXPECT_TRUE(first->close());
    clearLog();
    // The clash shows up here, at the commit, and close is the one call that reports it. A caller
    // that ignores its result would take the second text for saved.
    EXPECT_FALSE(second->close());
    EXPECT_TRUE(logged("Error writing file.")) << log();
    EXPECT_TRUE(logged("The file '" + archive + "' was written by another session meanwhile; this session did not "
                       "replace it."))
        << log();
    EXPECT_EQ("first", notes(archive));
    // The second session's working data must be gone too, not left beside the file under another
    // name.
    EXPECT_EQ(std::set<std::string>{"new.wqfx"}, folderNames(m_dir));
}

// ---------------------------------------------------------------------------------------------
// Group membership

std::vector<int> groupStates(const std::string& archive, int groupId)
{
    PtrRef<File> file(new File);
    EXPECT_TRUE(file->open(Str(archive)));
    // The value -1 stands for a group that was not found, which keeps it apart from a group found
    // with an empty list.
    std::vector<int> ids{-1};
    PtrRef<Block> block = file->database(0)->blockById(Block::STATE_INFO, 1);
    const StateInfoBlock* states = dynamic_cast<const StateInfoBlock*>(block.get());
    EXPECT_NE(nullptr, states);
    // The EXPECT above does not stop the function, so the null check keeps a failed lookup from
    // being dereferenced.
    for (size_t i = 0; states && i < states->groupCount(); ++i)
        if (states->groupId(i) == groupId) ids = states->groupStateIds(i);
    // The reference is given up before the close, so no block outlives the session it came from.
    block = nullptr;
    EXPECT_TRUE(file->close());
    return ids;
}

// A group written with states still to come keeps them for the whole session, whatever lookups
// of the block come and go; a group that was never written leaves nothing behind it.
TEST_F(FileSessionTest, PendingGroupMembershipLivesAsLongAsTheSession)
{
    for (bool heldThroughout : {true, false})
    {
        SCOPED_TRACE(heldThroughout ? "one lookup held throughout" : "lookups come and go");
        const std::string archive = makeFile("groups.wqfx", true);
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->openForAppend(Str(archive)));
        Database* database = file->database(0);
        ASSERT_NE(nullptr, database);
        // Each call looks the block up afresh. The cast pointer is wrapped in its own reference
        // before the local one goes, so the caller's reference alone decides how long the result
        // lives.
        auto lookUp = [&]() {
            PtrRef<Block> block = database->blockById(Block::STATE_INFO, 1);
            return PtrRef<StateInfoBlock>(dynamic_cast<StateInfoBlock*>(block.get()));
        };

        PtrRef<StateInfoBlock> held = lookUp();
        ASSERT_NE(nullptr, held.get());
        // State 2 does not exist yet, as the file has just state 1. This membership has to wait
        // inside the session until the state is added.
        ASSERT_TRUE(held->addGroupInfo(100, Str("written"), {2}));
        ASSERT_TRUE(database->writeBlock(held.get()));
        // Added but never written: gone with the lookup that added it.
        ASSERT_TRUE(held->addGroupInfo(200, Str("dropped"), {3}));
        // With no reference left, the block goes and takes the unwritten group 200 with it. In the
        // other round the reference stays, and the next lookup still sees that group.
        if (!heldThroughout) held = nullptr;

        PtrRef<StateInfoBlock> again = lookUp();
        ASSERT_NE(nullptr, again.get());
        if (!heldThroughout)
        {
            // A new lookup finds the written group, with state 2 listed even though that state is
            // still missing.
            EXPECT_EQ(1u, again->groupCount());
            EXPECT_EQ(std::vector<int>{2}, again->groupStateIds(0));
        }
        ASSERT_TRUE(again->addStateInfo(2, Str("two"), 1.0f, StateInfoBlock::TIME));
        ASSERT_TRUE(again->addStateInfo(3, Str("three"), 2.0f, StateInfoBlock::TIME));
        // This write stores whatever the looked-up block holds. When the first lookup was held
        // throughout, that includes group 200, which had not been written before.
        ASSERT_TRUE(database->writeBlock(again.get()));
        held = nullptr;
        again = nullptr;
        ASSERT_TRUE(file->close());

        EXPECT_EQ(std::vector<int>{2}, groupStates(archive, 100));
        // Group 200 ends with state 3 if its block was held until the second write, and is not
        // found, giving -1, if the block was let go first.
        EXPECT_EQ(heldThroughout ? std::vector<int>{3} : std::vector<int>{-1}, groupStates(archive, 200));
        std::filesystem::remove(archive);
    }
}

// ---------------------------------------------------------------------------------------------
// Symbolic links

// A session through a link commits into the file the link names, in that file's folder, and the
// link stays a link.
TEST_F(FileSessionTest, CommittingThroughASymbolicLinkKeepsTheLink)
{
    std::filesystem::create_directory(m_dir / "data");
    std::filesystem::create_directory(m_dir / "links");
    const std::string real = makeFile("data/real.wqfx");
    const std::string link = path("links/link.wqfx");
    // A relative target is resolved from the folder of the link, so from links this reaches
    // data/real.wqfx. The chained link below adds a second hop to the same file.
    std::filesystem::create_symlink("../data/real.wqfx", link);
    const std::string chained = path("links/chained.wqfx");
    std::filesystem::create_symlink("link.wqfx", chained);

    PtrRef<File> file(new File);
    ASSERT_TRUE(file->openForAppend(Str(link)));
    ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("appended")));
    EXPECT_TRUE(file->close());
    // A commit that put its result at the path it was given would leave a regular file here and
    // the old text in the real one. This check and the next rule out both.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ("appended", notes(real));

    // The same File object is used again after its close, this time with create and through two
    // links.
    ASSERT_TRUE(file->create(Str(chained), FileSettings()));
    ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("created")));
    EXPECT_TRUE(file->close());
    EXPECT_TRUE(std::filesystem::is_symlink(chained));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ("created", notes(real));

    // A link to a file still to be made: the create makes that file.
    const std::string dangling = path("links/dangling.wqfx");
    std::filesystem::create_symlink("../data/later.wqfx", dangling);
    ASSERT_TRUE(file->create(Str(dangling), FileSettings()));
    ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("later")));
    EXPECT_TRUE(file->close());
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ("later", notes(path("data/later.wqfx")));

    // Neither folder may hold anything else, so working files must be gone from the link's side as
    // well as from the side of the real file.
    EXPECT_EQ((std::set<std::string>{"chained.wqfx", "dangling.wqfx", "link.wqfx"}), folderNames(m_dir / "links"));
    EXPECT_EQ((std::set<std::string>{"later.wqfx", "real.wqfx"}), folderNames(m_dir / "data"));

    // A link's writer holds the file it names: a writer through its other name is refused.
    ASSERT_TRUE(file->openForAppend(Str(link)));
    PtrRef<File> other(new File);
    // Refusal here shows that the lock follows the file and not the spelling of its path.
    EXPECT_FALSE(other->openForAppend(Str(real)));
    EXPECT_TRUE(file->close());
}

// ---------------------------------------------------------------------------------------------
// The access object

// Letting go of an access object open for writing commits nothing, as for a File.
TEST_F(FileSessionTest, DestroyingAnAccessObjectDiscardsItsSession)
{
    const std::string created = path("created.wqfx");
    {
        // The braces matter: the object is destroyed at their end without a call to Close, and
        // that is the event being tested.
        WQFxAccess access;
        ASSERT_TRUE(access.Open(WQString(created.c_str()), WQ_ZIP_CREATE));
        ASSERT_TRUE(access.WriteMainDocument(*access.CreateMainDocument(WQString(u"App"), WQString(u"Vendor"), nullptr)));
    }
    // Open with the create flag and a written main document are not enough to make the file
    // appear.
    EXPECT_FALSE(std::filesystem::exists(created));

    const std::string existing = makeFile("existing.wqfx");
    const std::string before = fileBytes(existing);
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(WQString(existing.c_str()), WQ_ZIP_READ_WRITE));
        ASSERT_TRUE(access.WriteDataString(WQString(u"UserData\\more.txt"), WQString(u"dropped")));
    }
    // Byte equality also shows that the added entry was not written into the existing archive
    // along the way.
    EXPECT_TRUE(fileBytes(existing) == before);
    EXPECT_EQ(std::set<std::string>{"existing.wqfx"}, folderNames(m_dir));
}

}  // namespace
