/*
 * Puts WQZipArchive through whole sessions on files and on memory buffers and compares what comes
 * back with what went in. A session runs from Open through adding, removing and reading to Close,
 * which commits it, or to CloseAfterException, which drops it; indices shift in between, so the
 * tests look entries up again by name. Many archives are then reopened or handed to unzip, zipinfo
 * or 7z, so that a writer and reader sharing the same mistake would still be noticed. For streams
 * no ordinary compressor would produce, DeflateBits packs the raw bits and OneEntryArchive wraps
 * them in handmade zip headers.
 */
#include "ZipTestSupport.h"
#include "WQOZipReplacingFile.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

using Names_t = std::vector<std::string>;

// One archive is checked twice, within the session that wrote it and after reopening, because
// callers may read entries back before Close has committed them.
TEST_F(ZipTest, EntriesWrittenAreVisibleBeforeClose)
{
    const std::string sPath = Path("a.zip");
    const std::string sMain = "<WQF/>";
    const std::string sData = Compressible(20000);
    WQZipArchive zip;
    EXPECT_TRUE(zip.IsClosed());
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    EXPECT_FALSE(zip.IsClosed());
    ASSERT_TRUE(AddText(zip, "WQF.xml", sMain));
    ASSERT_TRUE(AddText(zip, "Database001\\Database.xml", sData, 9));
    ASSERT_TRUE(AddText(zip, "Database001/Nodes/Nodes0001.dat", "raw", 0));

    EXPECT_EQ(zip.GetCount(), 3);
    // Names are handed out with backslashes whichever separator they were added with: the third
    // entry went in with '/' and comes back with '\\'.
    EXPECT_EQ(Names(zip), (Names_t{"WQF.xml", "Database001\\Database.xml", "Database001\\Nodes\\Nodes0001.dat"}));
    // Either separator finds the entry; the match is exact and whole-path.
    EXPECT_EQ(zip.FindFile("Database001\\Database.xml"), 1);
    EXPECT_EQ(zip.FindFile("Database001/Database.xml"), 1);
    EXPECT_EQ(zip.FindFile("Database001\\Nodes\\Nodes0001.dat"), 2);
    EXPECT_EQ(zip.FindFile("wqf.xml"), -1);
    EXPECT_EQ(zip.FindFile("Database.xml"), -1);
    EXPECT_EQ(zip.FindFile("Database001"), -1);

    EXPECT_EQ(ReadText(zip, 0), sMain);
    EXPECT_EQ(ReadText(zip, 1), sData);
    EXPECT_EQ(ReadText(zip, 2), "raw");
    WQZipEntryInfo info;
    ASSERT_TRUE(zip.GetFileInfo(1, info));
    EXPECT_EQ(info.GetUncompressedSize(), sData.size());
    // The ratio is the compressed size as a percentage of the uncompressed one, so a stored entry
    // has 100 and this entry has to take less than half the room of sData.
    EXPECT_LT(info.GetCompressionRatio(), 50.0f);
    EXPECT_FALSE(info.IsEncrypted());
    // With three entries the valid indices are 0 to 2. Index 3 is one past the end and -1 is what
    // FindFile returns for a miss, so an unchecked lookup ends in false here.
    EXPECT_FALSE(zip.GetFileInfo(3, info));
    EXPECT_FALSE(zip.GetFileInfo(-1, info));
    WQZipMemFile target;
    EXPECT_FALSE(zip.ExtractFile(3, target));

    zip.Close();
    EXPECT_TRUE(zip.IsClosed());
    // A closed archive answers as an empty one; it does not throw and keeps no entries of the last
    // session.
    EXPECT_EQ(zip.GetCount(), 0);
    EXPECT_EQ(zip.FindFile("WQF.xml"), -1);

    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(Names(zip), (Names_t{"WQF.xml", "Database001\\Database.xml", "Database001\\Nodes\\Nodes0001.dat"}));
    EXPECT_EQ(ReadText(zip, "Database001/Database.xml"), sData);
    ASSERT_TRUE(zip.GetFileInfo(1, info));
    EXPECT_EQ(info.GetUncompressedSize(), sData.size());
    EXPECT_LT(info.GetCompressionRatio(), 50.0f);
    // Nothing can be written to a read-only archive.
    EXPECT_FALSE(AddText(zip, "x", "y"));
    EXPECT_FALSE(zip.RemoveFile(0));
    EXPECT_FALSE(zip.OpenNewFile("x", 5));
    zip.Close();

    CommandResult test = RunCommand("unzip -t " + Quote(sPath));
    EXPECT_EQ(test.iStatus, 0) << test.sOutput;
    CommandResult list = RunCommand("unzip -l " + Quote(sPath));
    EXPECT_NE(list.sOutput.find("Database001/Database.xml"), std::string::npos) << list.sOutput;
    EXPECT_NE(list.sOutput.find("Database001/Nodes/Nodes0001.dat"), std::string::npos) << list.sOutput;
    // Backslashes exist only on the caller's side. The zip format separates folders with '/', and
    // other tools would take a backslash for a part of the name.
    EXPECT_EQ(list.sOutput.find('\\'), std::string::npos) << list.sOutput;
}

// Indices are positions in the current list, not lasting handles: removing an entry moves the
// later ones down by one, and replacing an entry moves it to the end.
TEST_F(ZipTest, RemoveShiftsIndicesAndReAddingGoesLast)
{
    const std::string sPath = Path("order.zip");
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    for (const char* pszName : {"A", "B", "C", "D"}) ASSERT_TRUE(AddText(zip, pszName, std::string("old ") + pszName));

    // Of A, B, C, D at 0 to 3, removing 0 leaves B at 0 and C at 1, so an index taken before the
    // removal now means another entry.
    ASSERT_TRUE(zip.RemoveFile(0));
    EXPECT_EQ(Names(zip), (Names_t{"B", "C", "D"}));
    EXPECT_EQ(zip.FindFile("A"), -1);
    EXPECT_EQ(zip.FindFile("C"), 1);
    // Reading by the shifted index proves that the data moved along with the name.
    EXPECT_EQ(ReadText(zip, 0), "old B");

    ASSERT_TRUE(AddText(zip, "A", "new A"));
    EXPECT_EQ(Names(zip), (Names_t{"B", "C", "D", "A"}));
    // Adding a name that exists replaces it, at the end.
    ASSERT_TRUE(AddText(zip, "C", "new C"));
    // C stood at 1 in B, C, D, A; taking it out and appending the new one gives B, D, A, C.
    EXPECT_EQ(Names(zip), (Names_t{"B", "D", "A", "C"}));
    EXPECT_EQ(ReadText(zip, "C"), "new C");
    EXPECT_FALSE(zip.RemoveFile(4));
    zip.Close();

    // Committed entries behave the same in a later session.
    zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    EXPECT_EQ(Names(zip), (Names_t{"B", "D", "A", "C"}));
    ASSERT_TRUE(AddText(zip, "B", "new B"));
    // Replacing B has already made the order D, A, C, B, so D is looked up again instead of using
    // the position it had when the archive was opened.
    ASSERT_TRUE(zip.RemoveFile(zip.FindFile("D")));
    EXPECT_EQ(Names(zip), (Names_t{"A", "C", "B"}));
    zip.Close();

    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(Names(zip), (Names_t{"A", "C", "B"}));
    EXPECT_EQ(ReadText(zip, 0), "new A");
    EXPECT_EQ(ReadText(zip, 1), "new C");
    EXPECT_EQ(ReadText(zip, 2), "new B");
    zip.Close();

    // zipinfo -1 prints bare names in the order of the central directory, which shows that the
    // order is in the file itself and not just in the reader.
    CommandResult list = RunCommand("zipinfo -1 " + Quote(sPath));
    EXPECT_EQ(list.sOutput, "A\nC\nB\n");
}

// The entry already in the file has to stay readable at three moments: before something is
// appended, while the new entry is pending, and after the commit.
TEST_F(ZipTest, AppendKeepsEntriesAndAddsNewOnes)
{
    const std::string sPath = Path("append.zip");
    const std::string sFirst = Compressible(5000, 1);
    WQZipArchive writer;
    writer.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(writer, "WQF.xml", sFirst));
    writer.Close();

    WQZipArchive appender;
    appender.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    EXPECT_EQ(appender.GetCount(), 1);
    EXPECT_EQ(ReadText(appender, 0), sFirst);
    ASSERT_TRUE(AddText(appender, "UserData\\notes.txt", "hello"));
    EXPECT_EQ(ReadText(appender, "UserData\\notes.txt"), "hello");
    EXPECT_EQ(ReadText(appender, 0), sFirst);
    appender.Close();

    WQZipArchive reader;
    reader.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(Names(reader), (Names_t{"WQF.xml", "UserData\\notes.txt"}));
    EXPECT_EQ(ReadText(reader, 0), sFirst);
    EXPECT_EQ(ReadText(reader, 1), "hello");
    reader.Close();
    EXPECT_EQ(RunCommand("unzip -t " + Quote(sPath)).iStatus, 0);
}

// Levels run from -1 to 9, where 0 stores and the others deflate. The values just outside, 10 and
// -2, are refused for whole and for streamed entries.
TEST_F(ZipTest, LevelsStoreOrDeflate)
{
    const std::string sPath = Path("levels.zip");
    const std::string sData = Compressible(30000, 3);
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    for (int iLevel = -1; iLevel <= 9; ++iLevel)
        ASSERT_TRUE(AddText(zip, "L" + std::to_string(iLevel) + ".txt", sData, iLevel)) << iLevel;
    EXPECT_FALSE(AddText(zip, "bad.txt", sData, 10));
    EXPECT_FALSE(AddText(zip, "bad.txt", sData, -2));
    EXPECT_FALSE(zip.OpenNewFile("bad.txt", 10));
    // Entries are compressed when written; the archive keeps those bytes as they are.
    std::vector<uint64_t> aPendingSizes;
    // Sizes are collected by index: level -1 is at 0, so level n is at n + 1. They can be compared
    // after reopening because Close keeps the order.
    for (int i = 0; i < zip.GetCount(); ++i)
    {
        WQZipEntryInfo info;
        ASSERT_TRUE(zip.GetFileInfo(i, info));
        aPendingSizes.push_back(info.GetCompressedSize());
    }
    zip.Close();

    CommandResult verbose = RunCommand("unzip -v " + Quote(sPath));
    ASSERT_EQ(verbose.iStatus, 0) << verbose.sOutput;
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    for (int iLevel = -1; iLevel <= 9; ++iLevel)
    {
        const std::string sName = "L" + std::to_string(iLevel) + ".txt";
        size_t uiLine = verbose.sOutput.find(sName);
        ASSERT_NE(uiLine, std::string::npos) << sName;
        // Cuts out the listing's line from its start up to the first letter of the name, which
        // holds the method column. With the preceding newline at 100 and the name at 160,
        // substr(101, 60) covers 101 to 160.
        std::string sLine = verbose.sOutput.substr(verbose.sOutput.rfind('\n', uiLine) + 1, uiLine - verbose.sOutput.rfind('\n', uiLine));
        // unzip writes a letter for the kind of deflate after the colon, and it varies with the
        // level, so only the part before it is compared.
        EXPECT_NE(sLine.find(iLevel == 0 ? "Stored" : "Defl:"), std::string::npos) << sLine;

        int iIndex = zip.FindFile(sName);
        WQZipEntryInfo info;
        ASSERT_TRUE(zip.GetFileInfo(iIndex, info));
        if (iLevel == 0) EXPECT_FLOAT_EQ(info.GetCompressionRatio(), 100.0f);
        else EXPECT_LT(info.GetCompressionRatio(), 40.0f) << iLevel;
        // Equal sizes before and after Close show that committing did not compress the entry again
        // at some other level.
        EXPECT_EQ(info.GetCompressedSize(), aPendingSizes[iIndex]) << iLevel;
        EXPECT_EQ(ReadText(zip, iIndex), sData) << iLevel;
    }
    zip.Close();
    EXPECT_EQ(RunCommand("unzip -t " + Quote(sPath)).iStatus, 0);
}

// A streamed entry goes through OpenNewFile, WriteNewFile as often as needed, and CloseNewFile.
// Calls out of that order return false and leave the archive as it is.
TEST_F(ZipTest, StreamedEntryCollectsItsPieces)
{
    const std::string sPath = Path("stream.zip");
    WQZipArchive zip;
    EXPECT_FALSE(zip.OpenNewFile("closed.txt", 5));
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(zip, "Data.txt", "old"));
    ASSERT_TRUE(AddText(zip, "Other.txt", "other"));

    EXPECT_FALSE(zip.WriteNewFile("x", 1));
    EXPECT_FALSE(zip.CloseNewFile());
    ASSERT_TRUE(zip.OpenNewFile("Data.txt", 5));
    // Only one streamed entry can be open at a time. The refusal must not disturb the first, since
    // the writes below still have to land in Data.txt.
    EXPECT_FALSE(zip.OpenNewFile("Second.txt", 5));
    std::string sExpected;
    for (int i = 0; i < 1000; ++i)
    {
        // Lines of differing length, such as "1.500000 3" for i = 3, so that a lost or swapped
        // piece shows up in the comparison.
        std::string sLine = std::to_string(i * 0.5) + " " + std::to_string(i) + "\n";
        ASSERT_TRUE(zip.WriteNewFile(sLine.data(), sLine.size()));
        sExpected += sLine;
    }
    ASSERT_TRUE(zip.CloseNewFile());
    EXPECT_FALSE(zip.CloseNewFile());
    // Closing the stream replaced the old Data.txt, and like an entry added whole it went to the
    // end.
    EXPECT_EQ(Names(zip), (Names_t{"Other.txt", "Data.txt"}));
    EXPECT_EQ(ReadText(zip, "Data.txt"), sExpected);

    // One left open when the archive closes is not written.
    ASSERT_TRUE(zip.OpenNewFile("Unfinished.txt", 5));
    ASSERT_TRUE(zip.WriteNewFile("abc", 3));
    zip.Close();
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(Names(zip), (Names_t{"Other.txt", "Data.txt"}));
    EXPECT_EQ(ReadText(zip, "Data.txt"), sExpected);
    EXPECT_FALSE(zip.WriteNewFile("abc", 3));
}

TEST_F(ZipTest, EmptyEntriesAndEmptyArchives)
{
    const std::string sPath = Path("empty.zip");
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    WQZipMemFile nothing;
    // Three ways to an entry without data: a deflating level, storing, and a stream closed without
    // a single write.
    ASSERT_TRUE(zip.AddNewFile(nothing, "deflated", WQZipArchive::DEFAULT_LEVEL));
    ASSERT_TRUE(zip.AddNewFile(nothing, "stored", 0));
    ASSERT_TRUE(zip.OpenNewFile("streamed", 5));
    ASSERT_TRUE(zip.CloseNewFile());
    for (int i = 0; i < 3; ++i)
    {
        WQZipEntryInfo info;
        ASSERT_TRUE(zip.GetFileInfo(i, info));
        EXPECT_EQ(info.GetUncompressedSize(), 0u);
        // Without uncompressed bytes there is nothing to divide by; the ratio is defined as 0
        // here, even for the stored entry, where any data at all would give 100.
        EXPECT_EQ(info.GetCompressionRatio(), 0.0f);
        EXPECT_EQ(ReadText(zip, i), "");
    }
    zip.Close();
    EXPECT_EQ(RunCommand("unzip -t " + Quote(sPath)).iStatus, 0);
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    ASSERT_EQ(zip.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadText(zip, i), "");
    zip.Close();

    // An archive closed without entries is still an archive, also when its last entry was removed.
    const std::string sNone = Path("none.zip");
    zip.Open(sNone, WQZipArchive::OPEN_CREATE);
    // This Close has to write a file although nothing was added, because opening with
    // OPEN_READ_WRITE below throws when there is none.
    zip.Close();
    zip.Open(sNone, WQZipArchive::OPEN_READ_WRITE);
    EXPECT_EQ(zip.GetCount(), 0);
    ASSERT_TRUE(AddText(zip, "x", "y"));
    zip.Close();
    zip.Open(sNone, WQZipArchive::OPEN_READ_WRITE);
    ASSERT_TRUE(zip.RemoveFile(0));
    zip.Close();
    zip.Open(sNone, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(zip.GetCount(), 0);
    zip.Close();
}

// After a dropped session the file must hold what the last Close committed, with neither the
// addition nor the removal applied, and the object must be usable for another Open.
TEST_F(ZipTest, CloseAfterExceptionDropsTheSession)
{
    const std::string sPath = Path("discard.zip");
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(zip, "A", "a"));
    zip.Close();

    zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    // Deflate cannot shrink this data, so about 3 MiB are pending when the session is dropped, and
    // the check for leftover spool files has a large entry behind it.
    ASSERT_TRUE(AddText(zip, "B", Incompressible(3 << 20)));
    ASSERT_TRUE(zip.RemoveFile(0));
    zip.CloseAfterException();
    EXPECT_TRUE(zip.IsClosed());
    EXPECT_TRUE(SpoolFiles().empty());
    EXPECT_EQ(zip.GetCount(), 0);
    EXPECT_EQ(zip.FindFile("B"), -1);
    EXPECT_FALSE(AddText(zip, "C", "c"));
    // Both ways of closing may be called on an archive already closed, so error handling can call
    // them without first asking whether it is open.
    EXPECT_NO_THROW(zip.CloseAfterException());
    EXPECT_NO_THROW(zip.Close());

    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(Names(zip), (Names_t{"A"}));
    EXPECT_EQ(ReadText(zip, 0), "a");
    zip.Close();

    // An archive object destroyed while open is discarded as well.
    {
        // Leaves its scope without Close. The destructor has to discard and not commit, or an
        // exception passing through would save a half-written archive.
        WQZipArchive other;
        other.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
        ASSERT_TRUE(AddText(other, "Lost", "lost"));
    }
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(Names(zip), (Names_t{"A"}));
}

// Close can throw, and even then it has to release everything: the archive counts as closed, the
// spool files are gone, and further adding is refused.
TEST_F(ZipTest, FailedCloseLeavesTheArchiveClosed)
{
    const std::filesystem::path folder = m_dir / "gone";
    std::filesystem::create_directory(folder);
    WQZipArchive zip;
    zip.Open((folder / "a.zip").string(), WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(zip, "A", Incompressible(2 << 20), 0));
    // The target folder disappears between adding and committing, so Close has nowhere to put the
    // finished file.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(ThrownText([&] { zip.Close(); }).empty());
    EXPECT_TRUE(zip.IsClosed());
    EXPECT_TRUE(SpoolFiles().empty());
    EXPECT_FALSE(AddText(zip, "B", "b"));
}

TEST_F(ZipTest, OpenFailuresCarryTheLibraryText)
{
    WQZipArchive zip;
    struct Case
    {
        std::string sPath;
        WQZipArchive::OpenMode eMode;
        const char* pszText;
    };
    WriteFileBytes(Path("garbage.zip"), Incompressible(5000));
    // Creating fails in Open already when the folder is missing or the target is itself a folder,
    // before work is put into entries. OPEN_READ_WRITE does not create: an absent file fails as it
    // does for reading.
    const Case aCases[] = {
        {Path("missing/new.zip"), WQZipArchive::OPEN_CREATE, "Cannot create a file in the folder of '"},
        {m_dir.string(), WQZipArchive::OPEN_CREATE, "is a folder, and only a regular file is replaced."},
        {Path("absent.zip"), WQZipArchive::OPEN_READ_ONLY, "No such file"},
        {Path("absent.zip"), WQZipArchive::OPEN_READ_WRITE, "No such file"},
        {Path("garbage.zip"), WQZipArchive::OPEN_READ_ONLY, "Not a zip archive"},
        {Path("garbage.zip"), WQZipArchive::OPEN_READ_WRITE, "Not a zip archive"},
    };
    for (const Case& c : aCases)
    {
        try
        {
            zip.Open(c.sPath, c.eMode);
            ADD_FAILURE() << c.sPath << " opened";
        }
        catch (const WQZipException& e)
        {
            // Every message names the file.
            EXPECT_NE(e.GetErrorDescription().find(c.pszText), std::string::npos) << e.GetErrorDescription();
            EXPECT_NE(e.GetErrorDescription().find("'" + c.sPath + "'"), std::string::npos) << e.GetErrorDescription();
        }
        // One object goes through all the cases, so a failed Open must leave nothing behind that
        // would make the next one fail for another reason.
        EXPECT_TRUE(zip.IsClosed());
    }
    // Creating leaves an existing file as it is until Close replaces it whole.
    const std::string sPath = Path("replaced.zip");
    WriteFileBytes(sPath, "not an archive");
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    EXPECT_EQ(zip.GetCount(), 0);
    // Opening an archive that is already open throws and keeps the running session, which still
    // takes the entry added below.
    EXPECT_THROW(zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY), WQZipException);
    EXPECT_FALSE(zip.IsClosed());
    ASSERT_TRUE(AddText(zip, "A", "a"));
    // The entry is pending at this point, yet the old bytes are still in place; a crash before
    // Close would lose only the new session.
    EXPECT_EQ(ReadFileBytes(sPath), "not an archive");
    zip.Close();
    EXPECT_EQ(RunCommand("unzip -t " + Quote(sPath)).iStatus, 0);

    // A session dropped after an error, created or appended, leaves the file as it was.
    const std::string sCommitted = ReadFileBytes(sPath);
    for (WQZipArchive::OpenMode eMode : {WQZipArchive::OPEN_CREATE, WQZipArchive::OPEN_READ_WRITE})
    {
        zip.Open(sPath, eMode);
        ASSERT_TRUE(AddText(zip, "B", Incompressible(3 << 20)));
        zip.CloseAfterException();
        EXPECT_EQ(ReadFileBytes(sPath), sCommitted);
    }
    // Nothing of the sessions stays beside the file or in the temporary folder.
    std::vector<std::string> aLeft;
    // A directory is iterated in no particular order, hence the sort before comparing. The
    // "missing" folder must not turn up either: a failed create does not make folders.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) aLeft.push_back(entry.path().filename());
    std::sort(aLeft.begin(), aLeft.end());
    EXPECT_EQ(aLeft, (std::vector<std::string>{"garbage.zip", "replaced.zip", "spool"}));
    EXPECT_TRUE(SpoolFiles().empty());
}

// A leftover is recognised by its name and by nobody holding a lock on it. The test covers both
// halves: names that nearly match, and a matching name whose file is locked.
TEST_F(ZipTest, UnfinishedFilesOfDeadWritersAreRemovedByTheNextWriter)
{
    const std::string sPath = Path("a.zip");
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(zip, "A", "a"));
    zip.Close();
    // As a writer on a file system without unnamed files leaves it when it dies, and one that
    // is still writing. Those of another file are its own writers' to remove.
    const std::string sStale = Path(std::string(".a.zip") + WQZIP_PARTIAL_MARKER + "0123456789");
    const std::string sBusy = Path(std::string(".a.zip") + WQZIP_PARTIAL_MARKER + "abcdefghij");
    WriteFileBytes(sStale, "partial");
    WriteFileBytes(sBusy, "partial");
    // Near misses that must survive: one without the marker, one belonging to b.zip, and one with
    // eleven characters after the marker where the real names have ten.
    const std::vector<std::string> aOthers = {Path(".a.zip-not-ours"), Path(std::string(".b.zip") + WQZIP_PARTIAL_MARKER + "0123456789"),
                                              Path(std::string(".a.zip") + WQZIP_PARTIAL_MARKER + "0123456789x")};
    for (const std::string& sOther : aOthers) WriteFileBytes(sOther, "other");
    int iBusy = ::open(sBusy.c_str(), O_RDONLY);
    ASSERT_GE(iBusy, 0);
    // An flock lock belongs to the open file description, so it also shuts out another open of the
    // same file within this process. That lets the test play the second writer without a child
    // process.
    ASSERT_EQ(::flock(iBusy, LOCK_EX), 0);

    zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    zip.CloseAfterException();
    EXPECT_FALSE(std::filesystem::exists(sStale));
    EXPECT_TRUE(std::filesystem::exists(sBusy));
    for (const std::string& sOther : aOthers) EXPECT_TRUE(std::filesystem::exists(sOther)) << sOther;

    // A file that is not there yet has its leftovers swept by its next begin all the same, also
    // by an append that finds no file to append to.
    const std::string sNewStale = Path(std::string(".new.zip") + WQZIP_PARTIAL_MARKER + "0123456789");
    const std::string sNewBusy = Path(std::string(".new.zip") + WQZIP_PARTIAL_MARKER + "abcdefghij");
    // Renaming keeps the file and with it the lock held through iBusy, so the file stays busy
    // under its new name.
    ASSERT_EQ(::rename(sBusy.c_str(), sNewBusy.c_str()), 0);
    for (WQZipArchive::OpenMode eMode : {WQZipArchive::OPEN_READ_WRITE, WQZipArchive::OPEN_CREATE})
    {
        SCOPED_TRACE(eMode);
        // Written again in each round, since the round before has swept it.
        WriteFileBytes(sNewStale, "partial");
        // The appending open throws and the creating one succeeds, but both must have swept by
        // then. The CloseAfterException below then meets a closed archive in the first round and
        // an open one in the second.
        if (eMode == WQZipArchive::OPEN_CREATE) zip.Open(Path("new.zip"), eMode);
        else EXPECT_THROW(zip.Open(Path("new.zip"), eMode), WQZipException);
        EXPECT_FALSE(std::filesystem::exists(sNewStale));
        EXPECT_TRUE(std::filesystem::exists(sNewBusy));
        zip.CloseAfterException();
    }
    EXPECT_FALSE(std::filesystem::exists(Path("new.zip")));
    ::close(iBusy);
}

// The same buffer is target of one session and source of the next, and Close puts the finished
// archive into it just as it would replace a file.
TEST_F(ZipTest, MemoryArchiveRoundTrip)
{
    WQZipMemFile memory;
    WQZipArchive zip;
    zip.Open(memory, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(zip, "WQF.xml", "<WQF/>"));
    ASSERT_TRUE(AddText(zip, "Case1\\Case.xml", Compressible(10000)));
    EXPECT_EQ(ReadText(zip, 1), Compressible(10000));
    zip.Close();
    // 22 bytes is the length of an archive without entries, so anything longer has content; the
    // signature checked next is that of a first local header.
    ASSERT_GT(memory.GetLength(), 22u);
    EXPECT_EQ(std::memcmp(memory.GetData(), "PK\x03\x04", 4), 0);

    zip.Open(memory, WQZipArchive::OPEN_READ_WRITE);
    EXPECT_EQ(Names(zip), (Names_t{"WQF.xml", "Case1\\Case.xml"}));
    ASSERT_TRUE(AddText(zip, "WQF.xml", "<WQF a=\"1\"/>"));
    zip.Close();

    zip.Open(memory, WQZipArchive::OPEN_READ_ONLY);
    // Replacing WQF.xml in the second session moved it behind Case.xml, so the two indices have
    // changed places.
    EXPECT_EQ(Names(zip), (Names_t{"Case1\\Case.xml", "WQF.xml"}));
    EXPECT_EQ(ReadText(zip, 0), Compressible(10000));
    EXPECT_EQ(ReadText(zip, 1), "<WQF a=\"1\"/>");
    zip.Close();

    const std::string sPath = Path("memory.zip");
    WriteFileBytes(sPath, std::string(static_cast<const char*>(memory.GetData()), memory.GetLength()));
    EXPECT_EQ(RunCommand("unzip -t " + Quote(sPath)).iStatus, 0);

    // An archive added to an archive is an entry like any other, and its bytes stay the caller's.
    WQZipMemFile outer;
    zip.Open(outer, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(zip.AddNewFile(memory, "inner.zip", WQZipArchive::DEFAULT_LEVEL));
    zip.Close();
    EXPECT_EQ(memory.GetLength(), ReadFileBytes(sPath).size());

    WQZipMemFile empty;
    zip.Open(empty, WQZipArchive::OPEN_CREATE);
    zip.Close();
    // Just the end record with an empty comment: 4 + 4 + 2 + 2 + 4 + 4 + 2 = 22 bytes, the fields
    // OneEntryArchive writes last.
    EXPECT_EQ(empty.GetLength(), 22u);
    zip.Open(empty, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(zip.GetCount(), 0);
}

// Attach borrows the caller's buffer and Detach gives up whatever buffer is held, so who frees the
// pointer depends on whether a write came in between.
TEST_F(ZipTest, MemFileOwnership)
{
    char szCaller[] = "caller";
    WQZipMemFile file;
    file.Attach(szCaller, 6);
    EXPECT_EQ(file.GetLength(), 6u);
    // Without a write the very same pointer comes back, and it must not be freed here as it is an
    // array on the stack.
    EXPECT_EQ(file.Detach(), szCaller);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.Detach(), nullptr);

    // Writing to an attached buffer copies it first; the caller's bytes stay untouched.
    file.Attach(szCaller, 6);
    // The write goes behind the six attached bytes, not over the first of them, giving "caller!".
    file.Write("!", 1);
    EXPECT_STREQ(szCaller, "caller");
    ASSERT_EQ(file.GetLength(), 7u);
    // Now the buffer is the file's own copy. Detach passes its ownership to the caller, who
    // releases it with std::free.
    void* pOwned = file.Detach();
    EXPECT_NE(pOwned, szCaller);
    EXPECT_EQ(std::string(static_cast<char*>(pOwned), 7), "caller!");
    std::free(pOwned);
}

TEST(ZipFolderPart, FolderOfName)
{
    const std::pair<const char*, const char*> aCases[] = {
        {"WQF.xml", ""},
        {"Database001\\Database.xml", "Database001"},
        {"Database001/Nodes/Nodes0001.dat", "Database001\\Nodes"},
        {"Case1\\Textures/t.jpg", "Case1\\Textures"},
        {"\\Lead\\x.txt", "Lead"},
        {"Folder\\", "Folder"},
        {"/x", ""},
        {"", ""},
    };
    // The folder is what stands before the last separator, with separators turned into backslashes
    // and a leading one dropped: "\\Lead\\x.txt" gives "Lead", while "/x" has nothing left and
    // gives "".
    for (const auto& c : aCases) EXPECT_EQ(WQZipArchive::GetFolderPart(c.first), c.second) << c.first;
}

TEST_F(ZipTest, NonAsciiNamesUseUtf8)
{
    const std::string sPath = Path("utf8.zip");
    // The literal is split after \x9f because a hex escape takes in all hex digits that follow,
    // and the next letter, e, is one.
    const std::string sName = "Case\xc3\xa9\\Gr\xc3\xb6\xc3\x9f" "e \xe4\xb8\xad.txt";
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(zip, sName, "x"));
    zip.Close();
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(Names(zip), (Names_t{sName}));
    EXPECT_EQ(zip.FindFile(sName), 0);
    zip.Close();
    // Bit 11 of the general purpose flags marks a UTF-8 name.
    const std::string sBytes = ReadFileBytes(sPath);
    ASSERT_GT(sBytes.size(), 8u);
    // The flags are a little-endian 16-bit field at offset 6 of the local header, so bit 11 is bit
    // 3 of the second byte: offset 7, mask 0x08.
    EXPECT_TRUE(static_cast<unsigned char>(sBytes[7]) & 0x08);
}

namespace {

// Bits into bytes, least significant first, as deflate packs them.
class DeflateBits
{
public:
    // For header fields and other plain numbers: Put(1, 2) emits a 1 and then a 0. Huffman codes
    // must go through PutCode, as the wrong order would give a different code.
    void Put(uint32_t uiValue, int iBits)
    {
        for (int i = 0; i < iBits; ++i) PutBit((uiValue >> i) & 1);
    }
    // Huffman codes go most significant bit first.
    void PutCode(uint32_t uiCode, int iBits)
    {
        for (int i = iBits - 1; i >= 0; --i) PutBit((uiCode >> i) & 1);
    }
    // The fixed code of deflate: bytes 0 to 143 have eight bits, 0x30 to 0xbf, and bytes 144 to
    // 255 have nine, 0x190 to 0x1ff. The nine-bit ones are what makes a stream longer than its
    // data.
    void Literal(unsigned char c) { c < 144 ? PutCode(0x30 + c, 8) : PutCode(0x190 + (c - 144), 9); }
    // Complete at any moment: a byte is appended as zeros when its first bit is put, so the last
    // one is already padded and no flush is needed.
    std::string m_sBytes;

private:
    void PutBit(uint32_t uiBit)
    {
        if (m_iBit == 0) m_sBytes.push_back('\0');
        if (uiBit) m_sBytes.back() = static_cast<char>(m_sBytes.back() | (1 << m_iBit));
        m_iBit = (m_iBit + 1) % 8;
    }
    int m_iBit = 0;
};

// Writes the lowest byte first, so 0x04034b50 with 4 bytes becomes 50 4b 03 04, which reads "PK"
// and then 3 and 4. iBytes may be at most 4, the width of the value.
void PutLittleEndian(std::string& s, uint32_t uiValue, int iBytes)
{
    for (int i = 0; i < iBytes; ++i) s.push_back(static_cast<char>((uiValue >> (8 * i)) & 0xff));
}

// A one-entry archive holding the raw deflate stream as the entry's data.
std::string OneEntryArchive(const std::string& sName, const std::string& sDeflated, const std::string& sData)
{
    // Taken over the plain data, not the stream, so that a stream damaged by the caller no longer
    // agrees with it once inflated.
    const uint32_t uiCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(sData.data()),
                                                       static_cast<uInt>(sData.size())));
    // The 26 bytes that the local header and the directory record have in common, in the same
    // order. The local header is complete with them; the directory record has a field before and
    // several after.
    auto common = [&](std::string& s) {
        PutLittleEndian(s, 20, 2);      // version needed
        PutLittleEndian(s, 0, 2);       // flags
        PutLittleEndian(s, 8, 2);       // deflate
        PutLittleEndian(s, 0, 2);       // time
        // The day is in bits 0 to 4, the month in bits 5 to 8 and the years since 1980 above: 0x21
        // is 1 + (1 << 5).
        PutLittleEndian(s, 0x21, 2);    // date: 1980-01-01
        PutLittleEndian(s, uiCrc, 4);
        PutLittleEndian(s, static_cast<uint32_t>(sDeflated.size()), 4);
        PutLittleEndian(s, static_cast<uint32_t>(sData.size()), 4);
        PutLittleEndian(s, static_cast<uint32_t>(sName.size()), 2);
        PutLittleEndian(s, 0, 2);       // extra field
    };
    std::string s;
    PutLittleEndian(s, 0x04034b50, 4);
    common(s);
    s += sName + sDeflated;
    // The end record needs the directory's start, so the length is noted before the directory is
    // appended: 30 + name + stream.
    const uint32_t uiDirectory = static_cast<uint32_t>(s.size());
    PutLittleEndian(s, 0x02014b50, 4);
    PutLittleEndian(s, 20, 2);          // made by
    common(s);
    PutLittleEndian(s, 0, 2);           // comment
    PutLittleEndian(s, 0, 2);           // disk
    PutLittleEndian(s, 0, 2);           // internal attributes
    PutLittleEndian(s, 0, 4);           // external attributes
    PutLittleEndian(s, 0, 4);           // local header offset
    s += sName;
    // Has to be worked out before the end record is appended, or that record would be counted in.
    const uint32_t uiDirectorySize = static_cast<uint32_t>(s.size()) - uiDirectory;
    PutLittleEndian(s, 0x06054b50, 4);
    PutLittleEndian(s, 0, 4);           // disks
    // The number of entries is stored twice, for this disk and for the whole archive.
    PutLittleEndian(s, 1, 2);
    PutLittleEndian(s, 1, 2);
    PutLittleEndian(s, uiDirectorySize, 4);
    PutLittleEndian(s, uiDirectory, 4);
    PutLittleEndian(s, 0, 2);
    return s;
}

}  // namespace

// A large entry is inflated inside its own room first; a valid stream whose end grows by more
// than that room's slack (fixed codes for bytes that do not compress, after long runs) still
// reads back whole, and a damaged one is reported as a damaged entry.
TEST_F(ZipTest, LargeEntriesWhoseStreamEndGrowsReadBackWhole)
{
    // 128 MiB of zeros as one literal and matches of 258 at distance 1, then 8 MiB of bytes of
    // nine-bit codes, which take an eighth more room than they give.
    const size_t uiMatches = (size_t(128) << 20) / 258, uiTail = size_t(8) << 20;
    DeflateBits bits;
    bits.Put(0, 1);   // not the last block
    bits.Put(1, 2);   // fixed codes
    // A match at distance 1 repeats the byte before it, so one zero must exist before the first
    // match.
    bits.Literal(0);
    for (size_t i = 0; i < uiMatches; ++i)
    {
        // Codes 280 to 287 have eight bits starting at 0xc0, so 285 is 0xc5. Neither it nor
        // distance code 0 has extra bits, so 13 bits stand for 258 zeros.
        bits.PutCode(0xc5, 8);  // length code 285: 258
        bits.PutCode(0, 5);     // distance code 0: 1
    }
    bits.PutCode(0, 7);  // end of block
    bits.Put(1, 1);
    bits.Put(1, 2);
    // uiMatches is 134217728 / 258 = 520223 rounded down, which with the literal makes 134217535
    // zeros, 193 short of 128 MiB; the tail takes the entry past that size.
    std::string sData(1 + 258 * uiMatches, '\0');
    for (size_t i = 0; i < uiTail; ++i)
    {
        // The remainder is 0 to 111, so the bytes stay within 144 to 255, where the codes have
        // nine bits; i = 3 gives 111 and so 255. The 8 MiB tail thus takes 9 MiB of stream.
        const unsigned char c = static_cast<unsigned char>(144 + (i * 37 + (i >> 9)) % 112);
        bits.Literal(c);
        sData.push_back(static_cast<char>(c));
    }
    bits.PutCode(0, 7);
    ASSERT_LT(bits.m_sBytes.size(), sData.size());

    struct Case
    {
        const char* szWhat;
        long lFlip;  // a byte of the stream flipped: from its start, or from its end when negative
    };
    // (A flip among the runs of zeros may well give the same zeros.)
    const Case aCases[] = {{"intact", 0}, {"damaged block header", 1}, {"damaged at the end", -1000}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        std::string sDeflated = bits.m_sBytes;
        const bool bDamaged = c.lFlip != 0;
        if (bDamaged)
        {
            // Positive positions count from 1 because 0 means no damage: 1 is the first byte, and
            // -1000 is the byte 1000 before the end, well inside the tail.
            const size_t uiAt = c.lFlip > 0 ? static_cast<size_t>(c.lFlip - 1) : sDeflated.size() - static_cast<size_t>(-c.lFlip);
            // In the first byte, 0x06 covers the two bits of the block type and turns fixed codes
            // (1) into dynamic ones (2), so what follows is read as code tables. Near the end,
            // 0x10 changes one bit of the tail's codes.
            sDeflated[uiAt] = static_cast<char>(sDeflated[uiAt] ^ (c.lFlip > 0 ? 0x06 : 0x10));
        }
        const std::string sPath = Path("grows.zip");
        // Sizes and CRC describe the intact data in every case, so the damage is in the stream
        // alone.
        WriteFileBytes(sPath, OneEntryArchive("big.bin", sDeflated, sData));
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        if (!bDamaged)
            EXPECT_TRUE(ReadText(zip, "big.bin") == sData);
        else
            EXPECT_THROW(ReadText(zip, "big.bin"), WQZipException);
        zip.CloseAfterException();
    }
}

// Entries of 128 MiB and more are deflated and inflated a slice at a time; they read back whole,
// also encrypted, and other tools accept them.
TEST_F(ZipTest, VeryLargeEntriesRoundTripAsStreams)
{
    std::string sData(size_t(128) << 20, '\0');
    // The low byte of i * 7 repeats every 256 bytes and i >> 11 changes it every 2048, so the data
    // compresses but slices put together in the wrong order would be noticed.
    for (size_t i = 0; i < sData.size(); ++i) sData[i] = static_cast<char>((i * 7) ^ (i >> 11));
    for (const char* szPassword : {"", "secret"})
    {
        SCOPED_TRACE(szPassword);
        const std::string sPath = Path(std::string("large") + szPassword + ".zip");
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_CREATE);
        if (*szPassword)
        {
            // Method and password are set after Open here, but still before the first entry is
            // added.
            ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
            ASSERT_TRUE(zip.SetPassword(szPassword));
        }
        ASSERT_TRUE(AddText(zip, "big.bin", sData, 1));
        // A small entry behind the big one shows that the big one's size was recorded correctly
        // and the next entry starts where it should.
        ASSERT_TRUE(AddText(zip, "small.txt", "after it", 1));
        EXPECT_TRUE(ReadText(zip, "big.bin") == sData);
        zip.Close();
        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        EXPECT_TRUE(ReadText(zip, "big.bin") == sData);
        EXPECT_EQ("after it", ReadText(zip, "small.txt"));
        zip.Close();
        // unzip cannot decrypt AES entries, so the encrypted archive goes to 7z.
        const std::string sCheck = *szPassword ? "7z t -p" + std::string(szPassword) + " " : "unzip -t ";
        CommandResult check = RunCommand(sCheck + Quote(sPath));
        EXPECT_EQ(check.iStatus, 0) << check.sOutput;
        if (*szPassword)
        {
            EXPECT_EQ(LibzipReadFailures(sPath, szPassword), "");
            // Authenticated whole before the stream is inflated: a changed byte amid it is refused.
            std::string sBad = ReadFileBytes(sPath);
            // The big entry makes up nearly the whole file, so its middle is certain to lie in
            // that entry's ciphertext and not in a header.
            sBad[sBad.size() / 2] = static_cast<char>(sBad[sBad.size() / 2] ^ 0x01);
            WriteFileBytes(Path("bad.zip"), sBad);
            zip.Open(Path("bad.zip"), WQZipArchive::OPEN_READ_ONLY);
            WQZipMemFile target;
            // A failed authentication code is reported with the same text as a failed checksum, so
            // callers have one message for damaged data.
            EXPECT_EQ(ThrownText([&] { zip.ExtractFile(zip.FindFile("big.bin"), target); }), "CRC error");
            EXPECT_EQ(target.GetLength(), 0u);
            zip.Close();
        }
    }
}
