/*
 * Exercises WQFxAccess, the session object that creates, reads, appends to, signs and encrypts
 * result files kept as zip archives. Most tests write a file through one session, close it, and
 * look at it through a second session or through the command line tools unzip, 7z and xmllint, so
 * that writer and reader cannot share a mistake unnoticed. Console output is captured where a
 * refusal must also be reported. The last two tests deal with several processes: a forked copy of
 * a writing session, and the partial files that dead writers leave behind.
 */
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "ForkedChild.h"
#include "WQOStringArray.h"
#include "WQOWQFxAccess.h"
#include "WQOZipSessionLock.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

namespace {

// Meant for the plain ASCII names and texts used here; the text ends at the first NUL.
WQString W(const std::string& s)
{
    return WQString(s.c_str());
}

// Narrows each UTF-16 unit to one char, which keeps the text only for ASCII. That is enough for
// the names and texts compared here.
std::string S(const WQString& s)
{
    std::string r;
    for (const char16_t* p = s.AsWideChar(); *p; ++p) r += static_cast<char>(*p);
    return r;
}

// Gives an archive its WQF.xml, the root entry that IsWQFxFile looks for. A null document is
// caught before it is dereferenced and gives false.
bool WriteMain(WQFxAccess& access)
{
    rvk::ref<rvk::XmlDocument> doc = access.CreateMainDocument(W("App"), W("Vendor"), nullptr);
    return doc.notNull() && access.WriteXmlFile(W("WQF.xml"), *doc, false);
}

std::vector<std::string> Listed(const WQStringArray& as)
{
    std::vector<std::string> v;
    for (int i = 0; i < as.GetNumItems(); ++i) v.push_back(S(as[i]));
    return v;
}

// Fixture for the file based tests. MakeFile writes and closes a complete archive, so a test can
// open the returned path at once in whatever mode it needs.
class WQFxAccessTest : public ZipTest
{
protected:
    // A result file with a main document and the given text entries.
    std::string MakeFile(const std::string& sName, const std::vector<std::string>& asEntries, int iLevel = -1)
    {
        // The checks in this method are EXPECT and not ASSERT, because a gtest ASSERT returns
        // without a value and does not compile in a function that returns a string.
        const std::string sPath = Path(sName);
        WQFxAccess access;
        EXPECT_TRUE(access.Open(W(sPath), WQ_ZIP_CREATE));
        access.SetZipOptions(iLevel, 7, 65536, 65536);
        EXPECT_TRUE(WriteMain(access));
        // The text contains the entry's own name, so a reader that finds the wrong entry is
        // noticed: "UserData\notes.txt" holds "text of UserData\notes.txt".
        for (const std::string& sEntry : asEntries) EXPECT_TRUE(access.WriteDataString(W(sEntry), W("text of " + sEntry)));
        EXPECT_TRUE(access.Close());
        return sPath;
    }
};

TEST_F(WQFxAccessTest, CreatedFileIsAValidZipWithSlashNamesAndReadsBack)
{
    const std::string sPath = MakeFile("model.wqfx", {"Database001\\Nodes\\Nodes0001.xml", "UserData\\notes.txt"});

    CommandResult test = RunCommand("unzip -t " + Quote(sPath));
    EXPECT_EQ(0, test.iStatus) << test.sOutput;
    CommandResult list = RunCommand("unzip -l " + Quote(sPath));
    EXPECT_NE(std::string::npos, list.sOutput.find("Database001/Nodes/Nodes0001.xml")) << list.sOutput;
    // The entries were written with backslashes, yet none may appear in the listing: the archive
    // stores slashes.
    EXPECT_EQ(std::string::npos, list.sOutput.find('\\')) << list.sOutput;
    // The status of a shell pipeline is that of its last command, so this one tells whether
    // xmllint could parse the document.
    CommandResult xml = RunCommand("unzip -p " + Quote(sPath) + " WQF.xml | xmllint --noout -");
    EXPECT_EQ(0, xml.iStatus) << xml.sOutput;

    EXPECT_TRUE(WQFxAccess::IsWQFxFile(W(sPath)));
    WQFxAccess access;
    ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_ONLY));
    EXPECT_TRUE(access.HasMainDocument());
    // Looks up with slashes an entry that was written with backslashes; the read below uses
    // backslashes. Both spellings must lead to the same entry.
    EXPECT_TRUE(access.FileExists(W("Database001/Nodes/Nodes0001.xml")));
    WQString sText;
    EXPECT_TRUE(access.ReadDataString(W("UserData\\notes.txt"), &sText));
    EXPECT_EQ("text of UserData\\notes.txt", S(sText));
    EXPECT_EQ(sPath, S(access.GetFilename()));
    EXPECT_TRUE(access.Close());
    EXPECT_TRUE(access.IsClosed());
}

TEST_F(WQFxAccessTest, IsWQFxFileRecognisesOnlyArchivesWithTheRootMainEntry)
{
    // Builds archives with WQZipArchive directly, since MakeFile always adds a root WQF.xml and
    // the cases below need archives without one.
    auto makeZip = [this](const std::string& sName, const std::vector<std::string>& asEntries) {
        WQZipArchive zip;
        zip.Open(Path(sName), WQZipArchive::OPEN_CREATE);
        for (const std::string& sEntry : asEntries) AddText(zip, sEntry, "<WQF/>");
        zip.Close();
        return Path(sName);
    };
    WriteFileBytes(Path("text.wqfx"), "this is not an archive");
    WriteFileBytes(Path("empty.wqfx"), std::string());

    // Shows what the answer depends on. The extension may be in capitals, but it must be wqfx:
    // other.zip has the right entry and still fails. The entry name must match in case and lie in
    // the root, so "wqf.xml" and "A\WQF.xml" do not count.
    struct Case
    {
        std::string sPath;
        bool bExpected;
    } aCases[] = {
        {makeZip("upper.WQFX", {"a.txt", "WQF.xml"}), true},
        {makeZip("case.wqfx", {"wqf.xml"}), false},
        {makeZip("folder.wqfx", {"A\\WQF.xml"}), false},
        {makeZip("other.zip", {"WQF.xml"}), false},
        {Path("text.wqfx"), false},
        {Path("empty.wqfx"), false},
        {Path("missing.wqfx"), false},
    };
    ConsoleCapture console;
    for (const Case& c : aCases) EXPECT_EQ(c.bExpected, WQFxAccess::IsWQFxFile(W(c.sPath))) << c.sPath;
    // The question may be asked of any path, so text files, empty files and missing files give a
    // plain false without a message.
    EXPECT_EQ("", console.text());
}

TEST_F(WQFxAccessTest, OpenRefusesAndReportsBadRequests)
{
    const std::string sPath = MakeFile("a.wqfx", {});
    // Begins like a zip entry but has nothing usable after it, so a look at the first bytes alone
    // would take it for an archive.
    WriteFileBytes(Path("junk.wqfx"), "PK\x03\x04 truncated");
    const std::string sZip = ReadFileBytes(sPath);
    // A zip file keeps its directory at the end, so the first half starts correctly but has lost
    // the list of entries.
    WriteFileBytes(Path("cut.wqfx"), sZip.substr(0, sZip.size() / 2));

    // The mode is an int so that the first row can pass a number that is cast to the enumeration.
    // Each message is searched for as a part of the output, because the text of the file access
    // library that follows some of them is not fixed here.
    struct Case
    {
        std::string sPath;
        int iMode;
        std::string sMessage;
    } aCases[] = {
        {sPath, 7, "File still closed after opening it."},
        {Path("missing.wqfx"), WQ_ZIP_READ_ONLY, "File not found. '" + Path("missing.wqfx") + "'"},
        {Path("missing.wqfx"), WQ_ZIP_READ_WRITE, "File not found. '" + Path("missing.wqfx") + "'"},
        {"  ", WQ_ZIP_CREATE, "No filename specified."},
        {Path("junk.wqfx"), WQ_ZIP_READ_ONLY, "Error opening file. Error returned from file access library : "},
        {Path("cut.wqfx"), WQ_ZIP_READ_WRITE, "Error opening file. Error returned from file access library : "},
        {Path("no-such-dir/x.wqfx"), WQ_ZIP_CREATE, "File creation error. Error returned from file access library : "},
    };
    for (const Case& c : aCases)
    {
        WQFxAccess access;
        ConsoleCapture console;
        EXPECT_FALSE(access.Open(W(c.sPath), static_cast<WQZipAccessMode>(c.iMode))) << c.sPath;
        EXPECT_NE(std::string::npos, console.text().find(c.sMessage)) << console.text();
        EXPECT_TRUE(access.IsClosed());
    }

    WQFxAccess access;
    ASSERT_TRUE(access.Open(W(Path("new.wqfx")), WQ_ZIP_CREATE));
    ASSERT_TRUE(WriteMain(access));
    {
        ConsoleCapture console;
        // Opening on top of an open session is refused and must not disturb it: the file name and
        // the entry already written are checked afterwards.
        EXPECT_FALSE(access.Open(W(sPath), WQ_ZIP_READ_ONLY));
        EXPECT_NE(std::string::npos, console.text().find("The archive is open, close it before opening."));
    }
    EXPECT_EQ(Path("new.wqfx"), S(access.GetFilename()));
    EXPECT_TRUE(access.FileExists(W("WQF.xml")));
    EXPECT_TRUE(access.Close());
    // Closing a session that is already closed succeeds and does nothing.
    EXPECT_TRUE(access.Close());
}

TEST_F(WQFxAccessTest, PasswordEncryptsEveryEntryIncludingTheSignedMainDocument)
{
    const std::string sPath = Path("secret.wqfx");
    {
        WQFxAccess access;
        // Captures the output of the whole writing session, so that the search for the password at
        // its end covers opening, writing, signing and closing.
        ConsoleCapture console;
        EXPECT_FALSE(access.SetPassword(W("pw")));
        EXPECT_NE(std::string::npos, console.text().find("Cannot set password, file is closed"));
        ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_CREATE));
        access.SetZipOptions(5, 7, 65536, 65536);
        // Set before the first entry is written, so that the main document is encrypted too.
        ASSERT_TRUE(access.SetPassword(W("s3cret pw")));
        access.SetCreateDigitalSignature(true);
        ASSERT_TRUE(WriteMain(access));
        ASSERT_TRUE(access.WriteDataString(W("Database001\\Database.xml"), W("db")));
        ASSERT_TRUE(access.Close());
        EXPECT_EQ(std::string::npos, console.text().find("s3cret")) << "a password reached the log";
    }
    CommandResult ok = RunCommand("7z t -p's3cret pw' " + Quote(sPath));
    EXPECT_EQ(0, ok.iStatus) << ok.sOutput;
    CommandResult wrong = RunCommand("7z t -pwrong " + Quote(sPath));
    EXPECT_NE(0, wrong.iStatus) << wrong.sOutput;
    CommandResult slt = RunCommand("7z l -slt -p's3cret pw' " + Quote(sPath));
    // 7z prints "Encrypted = -" for an entry that is not encrypted, so a single such line would
    // mean that some entry was left in the open.
    EXPECT_EQ(std::string::npos, slt.sOutput.find("Encrypted = -")) << slt.sOutput;
    EXPECT_NE(std::string::npos, slt.sOutput.find("AES-256")) << slt.sOutput;
    EXPECT_EQ("", LibzipReadFailures(sPath, "s3cret pw"));

    WQFxAccess reader;
    ASSERT_TRUE(reader.Open(W(sPath), WQ_ZIP_READ_ONLY));
    // Asked before a password is given: whether an archive is encrypted can be told without it.
    EXPECT_TRUE(reader.IsEncrypted());
    ASSERT_TRUE(reader.SetPassword(W("s3cret pw")));
    // Both start as false while true is expected, so an output that is never filled in fails the
    // checks.
    bool bPassword = false, bSigned = false;
    EXPECT_TRUE(reader.GetFileDetails(nullptr, &bSigned, &bPassword, nullptr));
    EXPECT_TRUE(bPassword);
    EXPECT_TRUE(bSigned);
    WQString sText;
    EXPECT_TRUE(reader.ReadDataString(W("Database001\\Database.xml"), &sText));
    EXPECT_EQ("db", S(sText));
    EXPECT_TRUE(reader.VerifyDigitalSignature());
    reader.Close();

    // A wrong password is a read failure that ends the session, never a crash.
    WQFxAccess wrongReader;
    ASSERT_TRUE(wrongReader.Open(W(sPath), WQ_ZIP_READ_ONLY));
    // A wrong password is accepted here, as nothing is decrypted yet. It shows only at the first
    // read.
    ASSERT_TRUE(wrongReader.SetPassword(W("wrong")));
    ConsoleCapture console;
    EXPECT_FALSE(wrongReader.ReadDataString(W("Database001\\Database.xml"), &sText));
    EXPECT_NE(std::string::npos, console.text().find("Error returned from file access library : Wrong password provided"))
        << console.text();
    EXPECT_TRUE(wrongReader.IsClosed());
    console.clear();
    // The failed read has closed the session, so the next one reports that the archive is not open
    // and says nothing of the password.
    EXPECT_FALSE(wrongReader.ReadDataString(W("WQF.xml"), &sText));
    EXPECT_NE(std::string::npos, console.text().find("Archive is not open."));
}

TEST_F(WQFxAccessTest, FileDetailsTellHowTheFileWasWritten)
{
    const std::string sStored = Path("stored.wqfx");
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sStored), WQ_ZIP_CREATE));
        access.SetZipOptions(0, 7, 65536, 65536);
        ASSERT_TRUE(WriteMain(access));
        ASSERT_TRUE(access.WriteDataString(W("Database001\\Nodes\\Nodes0001.txt"), W("1 2 3")));
        ASSERT_TRUE(access.Close());
    }
    struct Case
    {
        std::string sPath;
        bool bCompressed, bSigned, bBinary;
    };
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sStored), WQ_ZIP_READ_ONLY));
        // Start as the opposite of what is expected, so that GetFileDetails has to write all
        // three.
        bool bCompressed = true, bBinary = true, bSigned = true;
        EXPECT_TRUE(access.GetFileDetails(&bCompressed, &bSigned, nullptr, &bBinary));
        EXPECT_FALSE(bCompressed);
        EXPECT_FALSE(bSigned);
        EXPECT_FALSE(bBinary);
    }
    // Level 0 stores every entry.
    CommandResult verbose = RunCommand("unzip -v " + Quote(sStored));
    EXPECT_NE(std::string::npos, verbose.sOutput.find("Stored")) << verbose.sOutput;
    EXPECT_EQ(std::string::npos, verbose.sOutput.find("Defl")) << verbose.sOutput;
    std::vector<Case> aCases;
    {
        // The empty entry counts as compressed; a ".dat" entry tells binary data.
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sStored), WQ_ZIP_READ_WRITE));
        // No data and a length of 0 make an empty entry, which is allowed. Its name alone makes
        // the file count as binary.
        ASSERT_TRUE(access.WriteDataRaw(W("Database001\\Nodes\\Nodes0001.dat"), nullptr, 0, false));
        access.SetCreateDigitalSignature(true);
        ASSERT_TRUE(access.Close());
    }
    // The same file as above, whose details have changed through the append: it was uncompressed,
    // unsigned and without binary data, and is now all three.
    aCases.push_back({sStored, true, true, true});
    aCases.push_back({MakeFile("deflated.wqfx", {"Case1\\Case.xml"}, 9), true, false, false});

    for (const Case& c : aCases)
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(c.sPath), WQ_ZIP_READ_ONLY));
        // Each output is optional, and leaving out all four is still a successful call.
        EXPECT_TRUE(access.GetFileDetails(nullptr, nullptr, nullptr, nullptr));
        // Each flag starts as the opposite of its expected value, so one left unset cannot pass by
        // chance.
        bool bCompressed = !c.bCompressed, bSigned = !c.bSigned, bPassword = true, bBinary = !c.bBinary;
        EXPECT_TRUE(access.GetFileDetails(&bCompressed, &bSigned, &bPassword, &bBinary));
        EXPECT_EQ(c.bCompressed, bCompressed) << c.sPath;
        EXPECT_EQ(c.bSigned, bSigned) << c.sPath;
        EXPECT_EQ(c.bBinary, bBinary) << c.sPath;
        EXPECT_FALSE(bPassword);
    }
}

TEST_F(WQFxAccessTest, FolderListingsMatchWholeFolderNames)
{
    // The names are chosen to be prefixes of one another: UserData and UserData2, A and AB,
    // Database1 and Database001. A listing that compared only the beginning of a name would mix
    // them up.
    const std::string sPath = MakeFile("folders.wqfx", {"UserData\\a.txt", "UserData\\Sub\\b.txt", "UserData2\\c.txt",
                                                        "A\\x.txt", "A\\B\\y.txt", "AB\\z.txt", "C\\w.txt",
                                                        "Database001\\d.xml", "Database003\\d.xml", "Database1\\Sub\\e.xml"});
    WQFxAccess access;
    ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_ONLY));

    // Files come in the order of the archive and not sorted: "A\x.txt" was written before
    // "A\B\y.txt" and stays before it. An empty folder name means the root, which without
    // subfolders holds only WQF.xml.
    struct FilesCase
    {
        std::string sFolder;
        bool bSub;
        std::vector<std::string> asExpected;
    } aFiles[] = {
        {"UserData", false, {"UserData\\a.txt"}},
        {"UserData", true, {"UserData\\a.txt", "UserData\\Sub\\b.txt"}},
        {"A", true, {"A\\x.txt", "A\\B\\y.txt"}},
        {"", false, {"WQF.xml"}},
    };
    for (const FilesCase& c : aFiles)
    {
        WQStringArray as;
        EXPECT_TRUE(access.FindFiles(W(c.sFolder), c.bSub, &as));
        EXPECT_EQ(c.asExpected, Listed(as)) << c.sFolder;
    }

    // Folders come sorted by name, though UserData was written first. Database1, which holds only
    // a subfolder and no file of its own, is not in the root listing, but its subfolder is found
    // when asked for directly.
    struct FoldersCase
    {
        std::string sFolder;
        bool bAll;
        std::vector<std::string> asExpected;
    } aFolders[] = {
        {"", false, {"A", "AB", "C", "Database001", "Database003", "UserData", "UserData2"}},
        {"A", false, {"A\\B"}},
        {"A", true, {"A\\B"}},
        {"Database1", true, {"Database1\\Sub"}},
    };
    for (const FoldersCase& c : aFolders)
    {
        WQStringArray as;
        EXPECT_TRUE(access.FindSubFolders(W(c.sFolder), c.bAll, &as));
        EXPECT_EQ(c.asExpected, Listed(as)) << c.sFolder;
    }

    // Listing every entry, the list is sized once, for what it held and every entry.
    WQStringArray asAll;
    asAll.Append(W("kept"));
    EXPECT_TRUE(access.FindFiles(W(""), true, &asAll));
    // The item that was there before, WQF.xml and the ten entries make 12. An allocation of
    // exactly 12 shows that the array was not grown step by step.
    EXPECT_EQ(12, asAll.GetNumItems());
    EXPECT_EQ(12, asAll.GetNumAllocated());
    EXPECT_EQ(W("kept"), asAll[0]);

    // One more than the highest number found: with 001 and 003 present the answer is 4, and the
    // gap at 2 is not filled. Where no folder has the prefix, counting starts at 1.
    EXPECT_EQ(4, access.GetNextFolderNumber(W(""), W("Database")));
    EXPECT_EQ(1, access.GetNextFolderNumber(W(""), W("Case")));
    EXPECT_RVK_ASSERT(access.FindFiles(W(""), true, nullptr), "pasFilenames");
    EXPECT_RVK_ASSERT(access.FindSubFolders(W(""), true, nullptr), "pasSubFolders");
}

TEST_F(WQFxAccessTest, AppendKeepsEntriesAndMovesRewrittenOnesToTheEnd)
{
    const std::string sPath = MakeFile("append.wqfx", {"Database001\\a.txt", "Database001\\b.txt"});
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_WRITE));
        // Needed because a.txt already exists and is written again below.
        access.SetOverwriteExisting();
        ASSERT_TRUE(access.WriteDataString(W("Database001\\a.txt"), W("new a")));
        ASSERT_TRUE(access.WriteDataString(W("Database001\\c.txt"), W("c")));
        WQString sText;
        // The session reads back its own new text before the file has been committed by Close.
        EXPECT_TRUE(access.ReadDataString(W("Database001\\a.txt"), &sText));
        EXPECT_EQ("new a", S(sText));
        ASSERT_TRUE(access.Close());
    }
    EXPECT_EQ(0, RunCommand("unzip -t " + Quote(sPath)).iStatus);
    WQFxAccess access;
    ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_ONLY));
    WQStringArray as;
    ASSERT_TRUE(access.FindFiles(W(""), true, &as));
    // Both entries were there in the order a, b. The rewritten a.txt now follows b.txt, and c.txt,
    // written after it, comes last.
    EXPECT_EQ((std::vector<std::string>{"WQF.xml", "Database001\\b.txt", "Database001\\a.txt", "Database001\\c.txt"}),
              Listed(as));
}

TEST_F(WQFxAccessTest, MemoryArchiveIsWrittenBackOnClose)
{
    WQFxZipMemFile* pMem = new WQFxZipMemFile();
    // The test's own reference, which keeps the memory file alive from one session to the next;
    // each session takes and drops a reference of its own.
    pMem->AddRef();
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(pMem, WQ_ZIP_CREATE));
        ASSERT_TRUE(WriteMain(access));
        ASSERT_TRUE(access.WriteDataString(W("Case1\\Case.xml"), W("case")));
        access.SetCreateDigitalSignature(true);
        ASSERT_TRUE(access.Close());
        // A session on memory has no path, so there is no file name to give.
        EXPECT_TRUE(access.GetFilename().IsEmpty());
    }
    EXPECT_GT(pMem->GetZipMemFile().GetLength(), 0u);
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(pMem, WQ_ZIP_READ_ONLY));
        WQString sText;
        EXPECT_TRUE(access.ReadDataString(W("Case1\\Case.xml"), &sText));
        EXPECT_EQ("case", S(sText));
        EXPECT_TRUE(access.VerifyDigitalSignature());
        // One reference is the test's and one the open session's. This reader is not closed
        // explicitly, so its destructor has to give back the second, as the count of 1 below
        // confirms.
        EXPECT_EQ(2, pMem->GetRefCount());
    }
    EXPECT_EQ(1, pMem->GetRefCount());
    // Gives back the reference taken at the start, the last one left; pMem must not be used after
    // this.
    pMem->Release();
}

TEST(WQFxZipRawDataTest, HoldsAMallocedBlockAndSwapsWholeItems)
{
    // Pointer and length must agree: both set or both empty. The lambda has an object of its own,
    // so the refused call does not touch the one used below.
    EXPECT_RVK_ASSERT(
        [] {
            WQFxZipRawData raw;
            raw.SetData(nullptr, 5);
        }(),
        "(pMallocedRawData && uiNumBytes > 0) || (!pMallocedRawData && uiNumBytes == 0)");

    WQFxZipRawData raw;
    // Comes from malloc because SetData takes over a malloced block; the test must not free it
    // itself.
    unsigned char* p = static_cast<unsigned char*>(std::malloc(5));
    const unsigned char aub[5] = {1, 2, 3, 4, 5};
    std::memcpy(p, aub, 5);
    raw.SetData(p, 5);
    // Reverses each whole group of 4 bytes. 1 2 3 4 becomes 4 3 2 1, and the fifth byte stays as
    // it is because it does not fill a group.
    raw.SwapBytes(4);
    const unsigned char aubSwapped[5] = {4, 3, 2, 1, 5};
    EXPECT_EQ(0, std::memcmp(raw.GetData(), aubSwapped, 5));
    // With items of 8 bytes the 5 bytes hold no whole item, so nothing changes.
    raw.SwapBytes(8);
    EXPECT_EQ(0, std::memcmp(raw.GetData(), aubSwapped, 5));
    EXPECT_EQ(5u, raw.GetNumBytes());
}

}  // namespace

// A child's copy of its parent's writing session refuses every change with the same message and
// reads on after each: a refusal closes nothing, and the parent's commit holds what it wrote.
TEST_F(WQFxAccessTest, AChildsCopyOfAWritingSessionRefusesEveryChangeAndReadsOn)
{
    const std::string sPath = MakeFile("forked.wqfx", {"UserData\\old.txt"});
    WQFxAccess access;
    ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_WRITE));
    // Written but not yet committed when the process forks, so the child's copy of the session
    // also has this entry pending.
    ASSERT_TRUE(access.WriteDataString(W("UserData\\new.txt"), W("parent")));
    const std::string sRefused = "The session on '" + sPath + "' was begun by the process this one was forked from.";
    const pid_t child = forkChild([&]() -> int {
        ConsoleCapture console;
        // Failed gtest checks in the child would not reach the parent, so faults are gathered as
        // bits of the exit code: 1 new text unreadable, 2 old text unreadable, 4 a change
        // succeeded, 8 message missing, 16 session closed. An exit code of 12 means that a change
        // succeeded without the message.
        int iBad = 0;
        auto readsOn = [&] {
            WQString sText;
            if (!access.ReadDataString(W("UserData\\new.txt"), &sText) || S(sText) != "parent") iBad |= 1;
            if (!access.ReadDataString(W("UserData\\old.txt"), &sText) || S(sText) != "text of UserData\\old.txt")
                iBad |= 2;
        };
        // Writing and closing are tried more than once, because a first refusal that quietly
        // closed the session would make the second attempt end differently.
        const std::function<bool()> aChanges[] = {
            [&] { return access.WriteDataString(W("UserData\\child.txt"), W("child")); },
            [&] {
                rvk::ref<rvk::XmlDocument> doc = access.CreateMainDocument(W("App"), W("Vendor"), nullptr);
                return doc.notNull() && access.WriteXmlFile(W("WQF.xml"), *doc, true);
            },
            [&] { return access.OpenNewFile(W("UserData\\streamed.txt")); },
            [&] { return access.WriteDataString(W("UserData\\child.txt"), W("again")); },
            [&] { return access.Close(); },
            [&] { return access.Close(); },
        };
        for (const std::function<bool()>& change : aChanges)
        {
            // Cleared each time, so that the message found belongs to this change and not to an
            // earlier one.
            console.clear();
            if (change()) iBad |= 4;
            if (console.text().find(sRefused) == std::string::npos) iBad |= 8;
            if (access.IsClosed()) iBad |= 16;
            readsOn();
        }
        return iBad;
    });
    ASSERT_GT(child, 0);
    // Waits for the child before the parent commits, so every refused change, the two Close calls
    // included, comes before the parent's own Close.
    EXPECT_EQ(0, waitForChild(child));
    EXPECT_TRUE(access.Close());

    WQFxAccess back;
    ASSERT_TRUE(back.Open(W(sPath), WQ_ZIP_READ_ONLY));
    WQString sText;
    EXPECT_TRUE(back.ReadDataString(W("UserData\\new.txt"), &sText));
    EXPECT_EQ("parent", S(sText));
    EXPECT_FALSE(back.FileExists(W("UserData\\child.txt")));
    EXPECT_TRUE(back.Close());
}

// Who removes the new file a dead writer left beside its target (".<name>.wqfx-partial-" and ten
// letters or digits): every begin of a writer of that same file, whether the file is there or not,
// an append that finds none included; never a reader, never a writer of another file; never while
// its own writer lives (it holds its lock); and only a writer that may open it for writing.
TEST_F(WQFxAccessTest, LeftoversAreSweptByTheNextWriterOfTheirFile)
{
    const uid_t kNobody = 65534;
    const uid_t kSomeoneElse = 12345;
    const bool bRoot = ::geteuid() == 0;
    bool bSkipped = false;
    // Lets the child that gives up root create and remove files in both directories.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(m_spoolDir.c_str(), 0777), 0);
    enum Leftover
    {
        DEAD,
        LIVE,          // its writer holds its lock
        OTHER_FILE,    // of another target
        OTHER_USERS,   // of a dead writer who was another user: 0600, not the sweeper's
    };
    // One row is one begin of a session beside one leftover. bSwept tells whether the leftover
    // must be gone afterwards, and bFileThere whether the target exists before.
    struct Case
    {
        const char* szWhat;
        Leftover eLeftover;
        bool bFileThere;
        WQZipAccessMode eMode;
        bool bAsNobody;
        bool bSwept;
    };
    const Case aCases[] = {
        {"an append", DEAD, true, WQ_ZIP_READ_WRITE, false, true},
        {"a create", DEAD, true, WQ_ZIP_CREATE, false, true},
        {"a reader", DEAD, true, WQ_ZIP_READ_ONLY, false, false},
        {"an append of a missing file", DEAD, false, WQ_ZIP_READ_WRITE, false, true},
        {"a create of a missing file", DEAD, false, WQ_ZIP_CREATE, false, true},
        {"a reader of a missing file", DEAD, false, WQ_ZIP_READ_ONLY, false, false},
        {"an append, beside a live writer's", LIVE, true, WQ_ZIP_READ_WRITE, false, false},
        {"an append of a missing file, beside a live writer's", LIVE, false, WQ_ZIP_READ_WRITE, false, false},
        {"an append, of another file's", OTHER_FILE, true, WQ_ZIP_READ_WRITE, false, false},
        {"an append of a missing file, of another file's", OTHER_FILE, false, WQ_ZIP_READ_WRITE, false, false},
        {"another user's append, of a dead writer's", DEAD, true, WQ_ZIP_READ_WRITE, true, true},
        {"another user's append, of a third user's", OTHER_USERS, true, WQ_ZIP_READ_WRITE, true, false},
        {"another user's append of a missing file, of a third user's", OTHER_USERS, false, WQ_ZIP_READ_WRITE, true, false},
        {"root's append, of another user's", OTHER_USERS, true, WQ_ZIP_READ_WRITE, false, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Changing the owner of a file and taking on another user's identity need root. Without it
        // these rows are passed over and the others still run.
        if ((c.bAsNobody || c.eLeftover == OTHER_USERS) && !bRoot)
        {
            bSkipped = true;
            continue;
        }
        const std::string sPath = Path("a.wqfx");
        // Removes what the row before left, so that bFileThere alone decides whether the target
        // exists.
        std::filesystem::remove(sPath);
        if (c.bFileThere)
        {
            MakeFile("a.wqfx", {});
            if (bRoot)
            {
                // Makes the target belong to the user of the bAsNobody rows, who has to be able to
                // open it for appending.
                ASSERT_EQ(::chown(sPath.c_str(), kNobody, kNobody), 0);
            }
        }
        // The name has the form a writer gives its partial file: a dot, the target's name, the
        // marker and ten characters. For OTHER_FILE only the target's name differs.
        const std::string sLeftover = Path(std::string(c.eLeftover == OTHER_FILE ? ".b.wqfx" : ".a.wqfx") +
                                           WQZIP_PARTIAL_MARKER + "0123456789");
        WriteFileBytes(sLeftover, "partial");
        // Set explicitly because the umask limits the mode a new file gets. 0666 lets another user
        // open the leftover for writing, 0600 only its owner and root.
        ASSERT_EQ(::chmod(sLeftover.c_str(), c.eLeftover == OTHER_USERS ? 0600 : 0666), 0);
        if (c.eLeftover == OTHER_USERS)
        {
            ASSERT_EQ(::chown(sLeftover.c_str(), kSomeoneElse, kSomeoneElse), 0);
        }
        // Plays the living writer. An flock lock belongs to the open file and not to the process,
        // so it also holds against a second open of the same leftover by this very process. It
        // lasts until the descriptor is closed after the check.
        const int iLive = c.eLeftover == LIVE ? ::open(sLeftover.c_str(), O_RDWR | O_CLOEXEC) : -1;
        if (c.eLeftover == LIVE)
        {
            ASSERT_EQ(::flock(iLive, LOCK_EX), 0);
        }

        // Begins a session and gives it up again: 0 is as expected, 1 means that opening succeeded
        // or failed against expectation, 2 that a missing file was not reported. Only a create may
        // succeed without the file.
        auto begin = [&]() -> int {
            ConsoleCapture console;
            WQFxAccess access;
            const bool bOpened = access.Open(W(sPath), c.eMode);
            if (bOpened != (c.bFileThere || c.eMode == WQ_ZIP_CREATE)) return 1;
            if (!bOpened && console.text().find("File not found. '" + sPath + "'") == std::string::npos) return 2;
            // Ends the session without a commit, since only the sweep at its beginning is of
            // interest.
            if (bOpened) access.Discard();
            return 0;
        };
        // Rows of the other user run in a child, because giving up root cannot be undone and later
        // rows need it. The groups and the group id go first: after setuid the process may no
        // longer change them. An exit code of 99 means that the change of user failed.
        EXPECT_EQ(0, c.bAsNobody ? waitForChild(forkChild([&]() -> int {
                      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 99;
                      return begin();
                  }))
                                 : begin());
        EXPECT_EQ(c.bSwept, !std::filesystem::exists(sLeftover));
        if (iLive >= 0) ::close(iLive);
        // Clears away a leftover that was rightly kept, so that the next row starts with only its
        // own.
        std::filesystem::remove(sLeftover);
    }
    // Reported only after the loop, so that the rows that need no root have been checked before
    // the test counts as skipped.
    if (bSkipped) GTEST_SKIP() << "the rows of other users need root";
}
