// A reader reads the archive's directory itself: what it lists and reads is what the library's
// own directory (a writing session's) gives, for archives of other writers too.
#include "ZipTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Everything a session tells of its entries: name, sizes, encryption, and the bytes or the refusal.
std::vector<std::string> Described(WQZipArchive& zip)
{
    // Each entry becomes one string, so two sessions compare with a single vector equality and a
    // mismatch prints the entry that differs.
    std::vector<std::string> aItems;
    for (int i = 0; i < zip.GetCount(); ++i)
    {
        WQZipEntryInfo info;
        EXPECT_TRUE(zip.GetFileInfo(i, info));
        // FindFile looks the listed name up again, so the string also holds the index that name
        // resolves to, not only the loop's own index.
        std::string sItem = info.GetFileName() + " " + std::to_string(info.GetUncompressedSize()) + " " +
                            std::to_string(info.GetCompressedSize()) + (info.IsEncrypted() ? " encrypted " : " plain ") +
                            std::to_string(zip.FindFile(info.GetFileName())) + (zip.PasswordFits(i) ? " fits " : " no ");
        WQZipMemFile target;
        // Only the fact of a refusal is kept, not its wording. A wrong password thus gives
        // "refused" in both modes, and the lists stay comparable even if the two readers word
        // their errors differently.
        const std::string sError = RefusalOf([&] { zip.ExtractFile(i, target); });
        // The explicit length keeps null bytes of binary entries; a plain C string would end at
        // the first one.
        sItem += sError.empty() ? std::string(static_cast<const char*>(target.GetData()), target.GetLength()) : "refused";
        aItems.push_back(sItem);
    }
    return aItems;
}

// Opens the archive in the given mode, describes it and ends the session without changing the
// file. An empty password means that none is set.
std::vector<std::string> DescribedBy(const std::string& sPath, WQZipArchive::OpenMode eMode, const std::string& sPassword)
{
    WQZipArchive zip;
    if (!sPassword.empty())
    {
        EXPECT_TRUE(zip.SetPassword(sPassword));
    }
    zip.Open(sPath, eMode);
    std::vector<std::string> aItems = Described(zip);
    EXPECT_EQ(-1, zip.FindFile("not there"));
    // A read and write session is discarded rather than committed, so the archive the next call
    // opens is the same one.
    if (eMode == WQZipArchive::OPEN_READ_ONLY) zip.Close();
    else zip.CloseAfterException();
    EXPECT_TRUE(zip.IsClosed());
    return aItems;
}

}  // namespace

TEST_F(ZipTest, AReaderListsAndReadsWhatTheLibrarysDirectoryHolds)
{
    const std::string sFolder = Path("in");
    std::filesystem::create_directories(sFolder + "/Database001/Nodes");
    WriteFileBytes(sFolder + "/WQF.xml", Compressible(3000));
    WriteFileBytes(sFolder + "/Database001/Nodes/Nodes0001.dat", Incompressible(70000));
    WriteFileBytes(sFolder + "/Database001/Nodes/Nodes0001.xml", Compressible(500, 3));
    WriteFileBytes(sFolder + "/empty.txt", "");
    const std::string sFiles = "WQF.xml Database001/Nodes/Nodes0001.dat Database001/Nodes/Nodes0001.xml empty.txt";
    // The tools run inside the folder, so the archive stores relative names such as
    // "Database001/Nodes/Nodes0001.dat" and not the path of the test's folder.
    const std::string sIn = "cd " + Quote(sFolder) + " && ";

    struct Case
    {
        const char* szName;
        std::string sCommand;  // writes the archive named by %s
        std::string sPassword;
    };
    const std::string sOut = Path("out.zip");
    // The zip options reach different parts of the directory: -n .dat stores files of that suffix
    // undeflated, -z takes an archive comment from standard input, -fz forces zip64 records. The
    // last row has a password that does not fit, so there the two modes must agree on what is
    // refused.
    const Case aCases[] = {
        {"deflated and stored, with a comment", sIn + "zip -q -n .dat " + Quote(sOut) + " " + sFiles +
                                                     " && echo remark | zip -q -z " + Quote(sOut), ""},
        {"zip64 headers", sIn + "zip -q -fz " + Quote(sOut) + " " + sFiles, ""},
        {"traditional encryption", sIn + "zip -q -P secret " + Quote(sOut) + " " + sFiles, "secret"},
        {"AES by another writer", sIn + "7z a -tzip -bso0 -psecret -mem=AES256 " + Quote(sOut) + " " + sFiles, "secret"},
        {"AES with the wrong password", sIn + "7z a -tzip -bso0 -psecret -mem=AES256 " + Quote(sOut) + " " + sFiles,
         "wrong"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Both zip and 7z update an archive that exists, so without this a row would inherit
        // entries of the row before.
        std::filesystem::remove(sOut);
        ASSERT_EQ(0, RunCommand(c.sCommand).iStatus) << c.sCommand;
        const std::vector<std::string> aByLibrary = DescribedBy(sOut, WQZipArchive::OPEN_READ_WRITE, c.sPassword);
        // The count is checked first because two empty lists would also compare equal.
        ASSERT_EQ(4u, aByLibrary.size());
        EXPECT_EQ(aByLibrary, DescribedBy(sOut, WQZipArchive::OPEN_READ_ONLY, c.sPassword));
    }

    // And our own, plain, stored and encrypted, with names the writer keeps in both separators.
    for (const std::string& sPassword : {std::string(), std::string("secret")})
    {
        SCOPED_TRACE(sPassword);
        WQZipArchive writer;
        if (!sPassword.empty())
        {
            ASSERT_TRUE(writer.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
            ASSERT_TRUE(writer.SetPassword(sPassword));
        }
        writer.Open(sOut, WQZipArchive::OPEN_CREATE);
        // The backslashes in this name and the slashes in the next let both modes show how they
        // list and find each form.
        ASSERT_TRUE(AddText(writer, "Database001\\Nodes\\Nodes0001.dat", Incompressible(70000), 0));
        ASSERT_TRUE(AddText(writer, "Database001/a.xml", Compressible(9000)));
        ASSERT_TRUE(AddText(writer, "b", ""));
        writer.Close();
        const std::vector<std::string> aByLibrary = DescribedBy(sOut, WQZipArchive::OPEN_READ_WRITE, sPassword);
        ASSERT_EQ(3u, aByLibrary.size());
        EXPECT_EQ(aByLibrary, DescribedBy(sOut, WQZipArchive::OPEN_READ_ONLY, sPassword));
    }

    // A comment that holds an end record of its own, one that would fit before the comment's end.
    std::string sBytes = ReadFileBytes(sOut);
    const size_t uiEnd = sBytes.rfind(std::string("PK\x05\x06", 4));
    // An end record without a comment is 22 bytes long, so this proves that the archive has no
    // comment yet and that the record found is the real one.
    ASSERT_EQ(sBytes.size() - 22, uiEnd);
    // The fake is a complete end record of 22 bytes (4 + 4 + 4 + 10) that claims 7 entries and a
    // comment of length 0, followed by 23 bytes of text. A search from the end of the file meets
    // it before the real one. The lengths given to std::string keep the embedded nulls.
    const std::string sFake = std::string("PK\x05\x06", 4) + std::string(4, '\0') + std::string("\x07\0\x07\0", 4) +
                              std::string(10, '\0') + "and more of the comment";
    // The comment length is a 16-bit field at offset 20 of the end record. The fake has 22 + 23 =
    // 45 bytes, so the low byte is enough and the high byte stays 0.
    sBytes[uiEnd + 20] = static_cast<char>(sFake.size());
    sBytes += sFake;
    WriteFileBytes(sOut, sBytes);
    // Still three entries: the 7 of the fake must not be believed.
    const std::vector<std::string> aByLibrary = DescribedBy(sOut, WQZipArchive::OPEN_READ_WRITE, "secret");
    ASSERT_EQ(3u, aByLibrary.size());
    EXPECT_EQ(aByLibrary, DescribedBy(sOut, WQZipArchive::OPEN_READ_ONLY, "secret"));
}

// A directory whose numbers do not fit the file is refused at the open or at the entry; nothing
// is read from outside the entry's stored bytes.
TEST_F(ZipTest, AReaderRefusesADirectoryThatDoesNotFitTheFile)
{
    const std::string sPath = Path("good.zip");
    {
        WQZipArchive writer;
        writer.Open(sPath, WQZipArchive::OPEN_CREATE);
        ASSERT_TRUE(AddText(writer, "a.dat", Compressible(20000)));
        ASSERT_TRUE(AddText(writer, "b.dat", Incompressible(3000), 0));
        writer.Close();
    }
    const std::string sGood = ReadFileBytes(sPath);
    const size_t uiEnd = sGood.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(std::string::npos, uiEnd);
    const size_t uiDirectory = sGood.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(std::string::npos, uiDirectory);
    const size_t uiSecond = sGood.find(std::string("PK\x01\x02", 4), uiDirectory + 1);
    ASSERT_NE(std::string::npos, uiSecond);
    // Writes little-endian, as zip fields are. 0x00030003 becomes the bytes 03 00 03 00, which at
    // offset 8 of the end record sets both 16-bit entry counts to 3, where the directory holds 2.
    auto put32 = [](std::string& s, size_t uiAt, uint32_t uiValue) {
        for (int i = 0; i < 4; ++i) s[uiAt + i] = static_cast<char>(uiValue >> (8 * i));
    };
    struct Case
    {
        const char* szName;
        size_t uiAt;
        uint32_t uiValue;
        bool bRefusedAtOpen;
        int iEntry;  // the entry then refused when read
    };
    // In the end record, offset 8 holds the entry counts, 12 the directory's size and 16 its
    // offset. In a directory record, 20 is the stored size, 28 the name length and 42 the local
    // header offset. The same size of 0x01000000 (16 MiB) is refused at the open for the first
    // entry, as it runs into the second, but only at the read for the last entry, which has none
    // after it.
    const Case aCases[] = {
        {"directory offset past its end", uiEnd + 16, uint32_t(uiEnd), true, 0},
        {"directory size past the end record", uiEnd + 12, uint32_t(uiEnd), true, 0},
        {"more entries than the directory holds", uiEnd + 8, 0x00030003u, true, 0},
        {"a local header offset into the directory", uiDirectory + 42, uint32_t(uiDirectory), false, 0},
        {"a local header offset past it", uiDirectory + 42, 0xFFFFFFF0u, true, 0},
        {"a stored size past the directory", uiSecond + 20, 0x01000000u, false, 1},
        {"a stored size into the next entry", uiDirectory + 20, 0x01000000u, true, 0},
        {"two records of one local header", uiSecond + 42, 0, true, 0},
        {"a name longer than the directory", uiDirectory + 28, 0x0000FFFFu, true, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Each case starts from the good bytes, so just one patched field can cause the refusal.
        std::string sBad = sGood;
        put32(sBad, c.uiAt, c.uiValue);
        const std::string sBadPath = Path("bad.zip");
        WriteFileBytes(sBadPath, sBad);
        WQZipArchive zip;
        const std::string sOpen = RefusalOf([&] { zip.Open(sBadPath, WQZipArchive::OPEN_READ_ONLY); });
        EXPECT_EQ(c.bRefusedAtOpen, !sOpen.empty()) << sOpen;
        if (!sOpen.empty())
        {
            EXPECT_NE(std::string::npos, sOpen.find("'" + sBadPath + "'")) << sOpen;
            EXPECT_TRUE(zip.IsClosed());
            // No session is open after a refusal, so there is no entry to read.
            continue;
        }
        WQZipMemFile target;
        EXPECT_FALSE(RefusalOf([&] { zip.ExtractFile(c.iEntry, target); }).empty());
        // A refused entry must not leave part of its bytes in the target.
        EXPECT_EQ(0u, target.GetLength());
        zip.Close();
    }
}

// Records sharing stored bytes would make one stored byte stand for many entries: every way the
// archive is opened refuses them alike, and only them.
TEST_F(ZipTest, EveryOpenRefusesRecordsThatShareStoredBytes)
{
    const std::string sPath = Path("shared.zip");
    {
        WQZipArchive writer;
        writer.Open(sPath, WQZipArchive::OPEN_CREATE);
        for (const char* szName : {"a.dat", "b.dat", "c.dat"}) ASSERT_TRUE(AddText(writer, szName, Compressible(5000)));
        writer.Close();
    }
    const std::string sGood = ReadFileBytes(sPath);
    std::vector<size_t> aRecords;
    for (size_t uiAt = sGood.find(std::string("PK\x01\x02", 4)); uiAt != std::string::npos;
         uiAt = sGood.find(std::string("PK\x01\x02", 4), uiAt + 1))
        aRecords.push_back(uiAt);
    // The records are found by signature alone; the count shows that no entry's data happened to
    // contain it, and the helpers below index up to 2.
    ASSERT_EQ(3u, aRecords.size());
    auto offsetOf = [&](size_t uiRecord) {
        uint32_t uiValue = 0;
        // Without the cast to unsigned char a byte of 0x80 or more could be sign-extended, and
        // 0x90 would set all the higher bits of the offset too.
        for (int i = 0; i < 4; ++i) uiValue |= uint32_t(static_cast<unsigned char>(sGood[aRecords[uiRecord] + 42 + i])) << (8 * i);
        return uiValue;
    };
    auto withOffset = [&](size_t uiRecord, uint32_t uiValue) {
        std::string s = sGood;
        for (int i = 0; i < 4; ++i) s[aRecords[uiRecord] + 42 + i] = static_cast<char>(uiValue >> (8 * i));
        return s;
    };
    struct Case
    {
        const char* szName;
        std::string sBytes;
        const char* szRefusal;  // null: opens
    };
    // The messages count entries from 1, in the directory's order, so records 0 and 2 are "entries
    // 1 and 3". The offset + 31 lies just past the 30 fixed bytes of a local header, inside the
    // first entry's name: an overlap that comparing offsets for equality would miss.
    const Case aCases[] = {
        {"as written", sGood, nullptr},
        // Out of the directory's order but apart: sorted, nothing shared.
        {"the records' order swapped", [&] {
             std::string s = withOffset(0, offsetOf(2));
             // Copied from the good bytes, since record 0 of s already holds the third entry's
             // offset; taking it from there would leave both records at one entry.
             for (int i = 0; i < 4; ++i) s[aRecords[2] + 42 + i] = sGood[aRecords[0] + 42 + i];
             return s;
         }(), nullptr},
        {"the last record naming the first entry", withOffset(2, offsetOf(0)), "entries 1 and 3 of its directory share stored bytes"},
        {"the first record naming the second entry", withOffset(0, offsetOf(1)), "entries 1 and 2 of its directory share stored bytes"},
        {"a record starting inside an entry", withOffset(1, offsetOf(0) + 31), "entries 1 and 2 of its directory share stored bytes"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const std::string sCasePath = Path("case.zip");
        WriteFileBytes(sCasePath, c.sBytes);
        // The same bytes are opened from memory as well, so each case runs four times: two modes,
        // each from a file and from memory.
        WQZipMemFile memory;
        memory.Write(c.sBytes.data(), c.sBytes.size());
        for (WQZipArchive::OpenMode eMode : {WQZipArchive::OPEN_READ_ONLY, WQZipArchive::OPEN_READ_WRITE})
        {
            for (bool bInMemory : {false, true})
            {
                SCOPED_TRACE(std::string(eMode == WQZipArchive::OPEN_READ_ONLY ? "read only" : "read and write") +
                             (bInMemory ? ", in memory" : ", a file"));
                WQZipArchive zip;
                const std::string sRefusal = RefusalOf([&] {
                    if (bInMemory) zip.Open(memory, eMode);
                    else zip.Open(sCasePath, eMode);
                });
                if (!c.szRefusal)
                {
                    EXPECT_EQ("", sRefusal);
                    EXPECT_EQ(3, zip.GetCount());
                    if (eMode == WQZipArchive::OPEN_READ_ONLY) zip.Close();
                    else zip.CloseAfterException();
                    continue;
                }
                EXPECT_NE(std::string::npos, sRefusal.find(c.szRefusal)) << sRefusal;
                // An archive in memory has no path that the message could name.
                if (!bInMemory)
                {
                    EXPECT_NE(std::string::npos, sRefusal.find("'" + sCasePath + "'")) << sRefusal;
                }
                EXPECT_TRUE(zip.IsClosed());
            }
        }
        // Refused or opened and discarded, no session may have changed the file.
        EXPECT_EQ(c.sBytes, ReadFileBytes(sCasePath));
    }
}
