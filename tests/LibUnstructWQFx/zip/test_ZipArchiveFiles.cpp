// Encryption, the spool of large entries, and archives that are damaged or forged.
#include "ZipTestSupport.h"

#include "WQOZipPendingStore.h"

#include <zip.h>
#include <zlib.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// The space in it means a command line has to pass it through Quote, or the shell would split it
// into two arguments.
const char* const PASSWORD = "Z1-pass word";

// Appends the low byte first, the byte order of every ZIP header field, whatever the byte order of
// the machine: 0x1234 becomes 34 12.
void Put16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

// Low half first, so the order stays little-endian over all four bytes: 0x04034b50 comes out as 50
// 4b 03 04, the "PK\x03\x04" the tests search for.
void Put32(std::string& s, uint32_t v)
{
    Put16(s, static_cast<uint16_t>(v & 0xffff));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

// Overwrites four bytes in place, low byte first, and leaves the length alone, so every other
// offset in the archive stays valid. There is no range check: uiAt + 4 must not exceed the size of
// s.
void Set32(std::string& s, size_t uiAt, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[uiAt + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// An archive of stored entries written byte by byte, so names and sizes can be what no writer
// of ours would produce.
struct StoredEntry
{
    // Goes into both headers exactly as given, a backslash included.
    std::string sName;
    std::string sData;
    // Written to the uncompressed size field of both headers. The compressed size and the CRC are
    // taken from sData, so an entry lies about its size only where this differs from sData.size().
    uint32_t uiDeclaredSize;
    uint16_t uiFlags = 0;  // general purpose bits
};

// Local headers and data go straight to the output while the matching central records collect in
// sCentral; these are appended afterwards, followed by the end record. Counts and name lengths are
// cut to 16 bits and sizes and offsets to 32, so it suits small archives only.
std::string BuildStoredArchive(const std::vector<StoredEntry>& aEntries)
{
    std::string sOut, sCentral;
    for (const StoredEntry& e : aEntries)
    {
        uint32_t uiCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.sData.data()),
                                                     static_cast<uInt>(e.sData.size())));
        // Taken before the local header is appended, because the central record must point at the
        // start of that header. After a first entry "huge.dat" holding "abcd" the next offset is
        // 30 + 8 + 4 = 42.
        uint32_t uiOffset = static_cast<uint32_t>(sOut.size());
        Put32(sOut, 0x04034b50);
        Put16(sOut, 20);
        Put16(sOut, e.uiFlags);
        Put16(sOut, 0);
        Put32(sOut, 0x00210000);
        Put32(sOut, uiCrc);
        Put32(sOut, static_cast<uint32_t>(e.sData.size()));
        // Lands 22 bytes into the local header; the same value lands 24 bytes into the central
        // record, which has one more version field. ForgedSizesAreRefused patches real archives at
        // these two offsets.
        Put32(sOut, e.uiDeclaredSize);
        Put16(sOut, static_cast<uint16_t>(e.sName.size()));
        Put16(sOut, 0);
        sOut += e.sName + e.sData;

        Put32(sCentral, 0x02014b50);
        Put16(sCentral, 20);
        Put16(sCentral, 20);
        Put16(sCentral, e.uiFlags);
        Put16(sCentral, 0);
        Put32(sCentral, 0x00210000);
        Put32(sCentral, uiCrc);
        Put32(sCentral, static_cast<uint32_t>(e.sData.size()));
        Put32(sCentral, e.uiDeclaredSize);
        Put16(sCentral, static_cast<uint16_t>(e.sName.size()));
        Put16(sCentral, 0);
        Put16(sCentral, 0);
        Put16(sCentral, 0);
        Put16(sCentral, 0);
        Put32(sCentral, 0);
        Put32(sCentral, uiOffset);
        sCentral += e.sName;
    }
    // Must be read before sCentral is appended, as the end record needs the place where the
    // directory begins.
    uint32_t uiCentralOffset = static_cast<uint32_t>(sOut.size());
    sOut += sCentral;
    Put32(sOut, 0x06054b50);
    Put16(sOut, 0);
    Put16(sOut, 0);
    // The count is written twice, once for this disk and once for the whole archive; with a single
    // disk they are equal.
    Put16(sOut, static_cast<uint16_t>(aEntries.size()));
    Put16(sOut, static_cast<uint16_t>(aEntries.size()));
    Put32(sOut, static_cast<uint32_t>(sCentral.size()));
    Put32(sOut, uiCentralOffset);
    Put16(sOut, 0);
    return sOut;
}

// Gives back the technical listing as text, whatever status 7z ended with. The callers look for
// its "Method =", "Path =" and "Encrypted =" lines.
std::string SevenZipMethods(const std::string& sPath)
{
    return RunCommand("7z l -slt -p" + Quote(PASSWORD) + " " + Quote(sPath)).sOutput;
}

}  // namespace

// Follows one password-protected archive through its whole life: entries pending in the session,
// the closed file as 7z and libzip see it, a second object reading it, and a reopened session that
// changes it and then drops the password.
TEST_F(ZipTest, AesEntriesRoundTrip)
{
    const std::string sPath = Path("aes.zip");
    const std::string sData = Compressible(40000, 5);
    const std::string sLarge = Incompressible(2 << 20, 3);
    WQZipArchive zip;
    ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    EXPECT_EQ(zip.GetPassword(), PASSWORD);
    ASSERT_TRUE(AddText(zip, "WQF.xml", "<WQF/>"));
    // The same data at level 0 and at level 5, so that the 7z listing further down has to show
    // both a stored and a deflated AES-256 entry.
    ASSERT_TRUE(AddText(zip, "Database001\\stored.dat", sData, 0));
    ASSERT_TRUE(AddText(zip, "Database001\\deflated.dat", sData, 5));
    ASSERT_TRUE(AddText(zip, "Database001\\large.dat", sLarge, 1));
    ASSERT_TRUE(AddText(zip, "Database001\\empty.dat", "", WQZipArchive::DEFAULT_LEVEL));
    ASSERT_TRUE(zip.OpenNewFile("Database001\\streamed.txt", 5));
    ASSERT_TRUE(zip.WriteNewFile("1 2 3\n", 6));
    ASSERT_TRUE(zip.CloseNewFile());
    // Asked before Close, so the pending entries must already count as encrypted, the empty and
    // the streamed one among them.
    for (int i = 0; i < zip.GetCount(); ++i)
    {
        WQZipEntryInfo info;
        ASSERT_TRUE(zip.GetFileInfo(i, info));
        EXPECT_TRUE(info.IsEncrypted()) << info.GetFileName();
    }
    EXPECT_EQ(ReadText(zip, "Database001\\deflated.dat"), sData);
    EXPECT_EQ(ReadText(zip, "Database001\\large.dat"), sLarge);
    std::vector<uint64_t> aPendingSizes;
    for (int i = 0; i < zip.GetCount(); ++i)
    {
        WQZipEntryInfo info;
        ASSERT_TRUE(zip.GetFileInfo(i, info));
        // Kept in index order while the entries are still pending, to be compared by the same
        // index with the sizes in the closed file.
        aPendingSizes.push_back(info.GetCompressedSize());
    }
    zip.Close();

    CommandResult good = RunCommand("7z t -p" + Quote(PASSWORD) + " " + Quote(sPath));
    EXPECT_EQ(good.iStatus, 0) << good.sOutput;
    EXPECT_EQ(LibzipReadFailures(sPath, PASSWORD), "");
    // A wrong password has to make 7z fail; otherwise the good run above would say nothing about
    // the encryption.
    CommandResult bad = RunCommand("7z t -pwrong " + Quote(sPath));
    EXPECT_NE(bad.iStatus, 0) << bad.sOutput;
    std::string sMethods = SevenZipMethods(sPath);
    EXPECT_NE(sMethods.find("Method = AES-256 Deflate"), std::string::npos) << sMethods;
    EXPECT_NE(sMethods.find("Method = AES-256 Store"), std::string::npos) << sMethods;

    // Reading needs the password.
    {
        WQZipArchive reader;
        reader.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        WQZipEntryInfo info;
        // Index 2 is deflated.dat, the third entry added. Its flags and size can be had before any
        // password is set; only extracting needs one.
        ASSERT_TRUE(reader.GetFileInfo(2, info));
        EXPECT_TRUE(info.IsEncrypted());
        EXPECT_EQ(info.GetUncompressedSize(), sData.size());
        // Encrypted as they were compressed: nothing compressed again.
        for (int i = 0; i < reader.GetCount(); ++i)
        {
            WQZipEntryInfo committed;
            ASSERT_TRUE(reader.GetFileInfo(i, committed));
            EXPECT_EQ(committed.GetCompressedSize(), aPendingSizes[i]) << committed.GetFileName();
        }
        WQZipMemFile target;
        EXPECT_NE(ThrownText([&] { reader.ExtractFile(2, target); }).find("No password"), std::string::npos);
        ASSERT_TRUE(reader.SetPassword("wrong"));
        EXPECT_FALSE(ThrownText([&] { reader.ExtractFile(2, target); }).empty());
        // The same target is used for both failed attempts, and neither may leave bytes in it.
        EXPECT_EQ(target.GetLength(), 0u);
        ASSERT_TRUE(reader.SetPassword(PASSWORD));
        EXPECT_EQ(ReadText(reader, 2), sData);
        EXPECT_EQ(ReadText(reader, "Database001\\streamed.txt"), "1 2 3\n");
        EXPECT_EQ(ReadText(reader, "Database001\\empty.dat"), "");
    }

    // Method and password stay set on the object across close and open.
    zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    // Read straight after Open with no new SetPassword, which works only if the object kept the
    // password through Close.
    EXPECT_EQ(ReadText(zip, "Database001\\stored.dat"), sData);
    ASSERT_TRUE(AddText(zip, "WQF.xml", "<WQF signed=\"1\"/>"));
    zip.Close();
    EXPECT_EQ(RunCommand("7z t -p" + Quote(PASSWORD) + " " + Quote(sPath)).iStatus, 0);
    EXPECT_EQ(LibzipReadFailures(sPath, PASSWORD), "");
    sMethods = SevenZipMethods(sPath);
    size_t uiMain = sMethods.find("Path = WQF.xml");
    ASSERT_NE(uiMain, std::string::npos) << sMethods;
    EXPECT_NE(sMethods.find("Encrypted = +", uiMain), std::string::npos) << sMethods;

    // Without a password entries are written in the clear again.
    zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
    // The empty password affects what is added from here on; the entries already in the archive
    // are not rewritten by this test.
    ASSERT_TRUE(zip.SetPassword(""));
    ASSERT_TRUE(AddText(zip, "UserData\\plain.txt", "plain"));
    WQZipEntryInfo info;
    ASSERT_TRUE(zip.GetFileInfo(zip.FindFile("UserData\\plain.txt"), info));
    EXPECT_FALSE(info.IsEncrypted());
    zip.Close();
    // unzip is given no password, so getting the text back shows it was stored in the clear. The
    // name was added with a backslash and is found here with a slash.
    EXPECT_EQ(RunCommand("unzip -p " + Quote(sPath) + " UserData/plain.txt").sOutput, "plain");
}

// The archive lives in a WQZipMemFile, which is declared before the archive object and so outlives
// it. Its bytes are copied to a file only because the outside tools need a path.
TEST_F(ZipTest, MemoryArchiveWithPassword)
{
    WQZipMemFile memory;
    WQZipArchive zip;
    ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    zip.Open(memory, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(zip, "secret.txt", Compressible(3000)));
    zip.Close();
    const std::string sPath = Path("memory-aes.zip");
    // The length is passed explicitly since archive bytes contain zeros, at which a plain C string
    // would end.
    WriteFileBytes(sPath, std::string(static_cast<const char*>(memory.GetData()), memory.GetLength()));
    EXPECT_EQ(RunCommand("7z t -p" + Quote(PASSWORD) + " " + Quote(sPath)).iStatus, 0);
    EXPECT_EQ(LibzipReadFailures(sPath, PASSWORD), "");
    // Opens the same memory object again; the password set before the first Open is still in
    // force.
    zip.Open(memory, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(ReadText(zip, 0), Compressible(3000));
}

// Watches the spool from two sides: SpoolFiles for anything with a name in the folder, and
// UnnamedSpoolSizes for the nameless files that are open.
TEST_F(ZipTest, LargeEntriesAreSpooledAndTheSpoolGoes)
{
    const std::string sPath = Path("spool.zip");
    const std::string sLarge = Incompressible(3 << 20, 7);
    const std::string sStreamed = Incompressible(2 << 20, 8);
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(AddText(zip, "small" + std::to_string(i), Incompressible(20000, i)));
    // Small entries stay in memory.
    EXPECT_TRUE(SpoolFiles().empty());

    ASSERT_TRUE(AddText(zip, "large.dat", sLarge, 1));
    // The spool has no name in the temporary folder: nothing of it can outlive the process.
    EXPECT_TRUE(SpoolFiles().empty());
    std::vector<uint64_t> aSpool = UnnamedSpoolSizes();
    // An ASSERT rather than an EXPECT, because the next line indexes the vector.
    ASSERT_EQ(aSpool.size(), 1u);
    // Random data does not shrink when deflated, so the spool must hold at least the 3 MiB of the
    // entry; headers of the deflate stream may make it larger.
    EXPECT_GE(aSpool[0], sLarge.size());
    EXPECT_EQ(ReadText(zip, "large.dat"), sLarge);

    ASSERT_TRUE(zip.OpenNewFile("streamed.dat", 5));
    // Two writes of very different length, 1000 bytes and then the rest, must join into one entry
    // without a seam.
    ASSERT_TRUE(zip.WriteNewFile(sStreamed.data(), 1000));
    ASSERT_TRUE(zip.WriteNewFile(sStreamed.data() + 1000, sStreamed.size() - 1000));
    ASSERT_TRUE(zip.CloseNewFile());
    // One spool file per session.
    aSpool = UnnamedSpoolSizes();
    ASSERT_EQ(aSpool.size(), 1u);
    // Both entries have to be in the one file, at least 3 MiB + 2 MiB = 5242880 bytes.
    EXPECT_GE(aSpool[0], sLarge.size() + sStreamed.size());
    EXPECT_EQ(ReadText(zip, "streamed.dat"), sStreamed);

    // A spooled entry replaced by itself is read from its new place.
    ASSERT_TRUE(AddText(zip, "large.dat", sLarge, 0));
    EXPECT_EQ(ReadText(zip, "large.dat"), sLarge);
    zip.Close();
    // Close has to let go of the spool even though the archive object itself is still alive.
    EXPECT_TRUE(UnnamedSpoolSizes().empty());

    EXPECT_EQ(RunCommand("unzip -t " + Quote(sPath)).iStatus, 0);
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    // Ten small entries, large.dat and streamed.dat: adding large.dat a second time replaced it
    // and did not add a thirteenth.
    EXPECT_EQ(zip.GetCount(), 12);
    EXPECT_EQ(ReadText(zip, "large.dat"), sLarge);
    EXPECT_EQ(ReadText(zip, "streamed.dat"), sStreamed);
    EXPECT_EQ(ReadText(zip, "small9"), Incompressible(20000, 9));
    zip.Close();
    EXPECT_TRUE(SpoolFiles().empty());
}

namespace {

// Entries from uiFrom bytes are deflated in pieces of uiPiece while this lives.
struct PiecesFrom
{
    // Initialised before the constructor body runs, so it holds the settings as they were and not
    // the new ones.
    WQZipLargeEntrySettings m_saved = WQZipLargeEntries();
    // Assigns through the reference that WQZipLargeEntries returns, so the change reaches every
    // archive object in the process, not just one.
    PiecesFrom(uint64_t uiFrom, size_t uiPiece) { WQZipLargeEntries() = {uiFrom, uiPiece}; }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so later
    // tests do not inherit the small limits.
    ~PiecesFrom() { WQZipLargeEntries() = m_saved; }
};

}  // namespace

// Large entries are deflated in pieces on several threads; the pieces make one stream that reads
// back whole, here and in other tools, and compresses about as well as one stream would, with
// matches reaching back across the pieces.
TEST_F(ZipTest, LargeEntriesDeflatedInPiecesRoundTrip)
{
    // Bytes repeated at a distance deflate reaches but a piece alone would not.
    std::string sRepeated;
    while (sRepeated.size() < 600000) sRepeated += Incompressible(20000, 5);
    // 400000 bytes in which compressible stretches surround random ones, so that pieces of both
    // kinds, and pieces holding some of each, go into one stream.
    const std::string sMixed = Compressible(150000) + Incompressible(100000, 6) + Compressible(150000, 3);
    struct Case
    {
        const char* szWhat;
        size_t uiPiece;
        const std::string* pData;
        // Only this many bytes of *pData are used, which lets one string serve for several
        // lengths.
        size_t uiLength;
    };
    // Pieces of 1000 bytes are far shorter than deflate's 32 KiB window, so matches have to reach
    // back over many of them. 400000 bytes in pieces of 40000 make exactly ten, with no remainder,
    // and 1 << 20 is more than the whole of sMixed, which leaves a single piece.
    const Case aCases[] = {
        {"pieces shorter than the window", 1000, &sMixed, sMixed.size()},
        {"many pieces, the last short", 40000, &sRepeated, sRepeated.size()},
        {"whole pieces only", 40000, &sRepeated, 400000},
        {"one piece", 1 << 20, &sMixed, sMixed.size()},
    };
    // Each case runs twice; the empty string stands for the run without encryption, and
    // *szPassword tells the two apart below.
    for (const char* szPassword : {"", "secret"})
        for (const Case& c : aCases)
        {
            SCOPED_TRACE(std::string(c.szWhat) + (*szPassword ? ", encrypted" : ""));
            const std::string sData = c.pData->substr(0, c.uiLength);
            // Serves as capacity on the way into compress2 and as the compressed length on the way
            // out, so after the call it is the yardstick for the size check. The level there is 5,
            // as in the AddText it is measured against.
            uLongf uiWhole = compressBound(static_cast<uLong>(sData.size()));
            std::vector<unsigned char> aWhole(uiWhole);
            ASSERT_EQ(compress2(aWhole.data(), &uiWhole, reinterpret_cast<const Bytef*>(sData.data()),
                                static_cast<uLong>(sData.size()), 5),
                      Z_OK);

            const std::string sPath = Path("pieces.zip");
            WQZipArchive zip;
            zip.Open(sPath, WQZipArchive::OPEN_CREATE);
            if (*szPassword)
            {
                // Set after Open here, but still before the first entry is added, as encryption
                // applies to entries when they are added.
                ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
                ASSERT_TRUE(zip.SetPassword(szPassword));
            }
            {
                // The limit of 65536 bytes is below the length of every case, so big.bin always
                // takes the path in pieces. The scope ends before small.txt is added, which then
                // goes in under the usual settings.
                PiecesFrom pieces(64 * 1024, c.uiPiece);
                ASSERT_TRUE(AddText(zip, "big.bin", sData, 5));
            }
            ASSERT_TRUE(AddText(zip, "small.txt", "after it", 5));
            WQZipEntryInfo info;
            ASSERT_TRUE(zip.GetFileInfo(0, info));
            // What AES-256 adds to an entry's data: 16 bytes of salt, 2 to check the password and
            // 10 of authentication code. It is taken off before comparing with zlib. The allowance
            // in that comparison is one percent plus 64 bytes a piece: 400000 bytes in pieces of
            // 1000 may cost 64 * 401 = 25664 bytes beyond the percent.
            const uint64_t uiOverhead = *szPassword ? 28 : 0;
            // Against zlib's own stream in one go: each piece adds a flush and a block header.
            EXPECT_LE(info.GetCompressedSize() - uiOverhead,
                      uiWhole + uiWhole / 100 + 64 * (sData.size() / c.uiPiece + 1));
            // Compared inside EXPECT_TRUE, so a mismatch reports a plain false and does not print
            // hundreds of kilobytes.
            EXPECT_TRUE(ReadText(zip, "big.bin") == sData);
            zip.Close();

            const std::string sCheck = *szPassword ? "7z t -p" + std::string(szPassword) + " " : "unzip -t ";
            CommandResult check = RunCommand(sCheck + Quote(sPath));
            EXPECT_EQ(check.iStatus, 0) << check.sOutput;
            if (*szPassword)
            {
                EXPECT_EQ(LibzipReadFailures(sPath, szPassword), "");
            }
            zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
            EXPECT_TRUE(ReadText(zip, "big.bin") == sData);
            // Stands behind big.bin in the file, so it reads back only if the length recorded for
            // the joined pieces is right.
            EXPECT_EQ(ReadText(zip, "small.txt"), "after it");
            zip.Close();
        }
}

// A spool that cannot take a large entry's pieces fails the add, with every worker ended; the
// session then ends as after any other error.
// With a password, what reaches the spool is ciphertext only, whichever way an entry is stored:
// at level 0, deflated in one call, or in pieces (deflate keeps random data as it is). The entries
// still read back during the session and from the file.
TEST_F(ZipTest, AnEncryptedSessionSpoolsNoPlaintext)
{
    // Pieces start at 3 MiB: the two entries of 2 MiB stay below that and the one of 4 MiB is cut
    // into four pieces of 1 MiB.
    PiecesFrom pieces(3 << 20, 1 << 20);
    struct Case
    {
        const char* szName;
        size_t uiSize;
        int iLevel;
    };
    const Case aCases[] = {{"stored.dat", 2 << 20, 0}, {"deflated.dat", 2 << 20, 6}, {"pieces.dat", 4 << 20, 1}};
    const std::string sPath = Path("secret.zip");
    WQZipArchive zip;
    ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
    ASSERT_TRUE(zip.SetPassword("spool pw"));
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    std::vector<std::string> aData;
    for (const Case& c : aCases)
    {
        // The seeds come out as 11, 12 and 13, so the entries differ and a sample found in the
        // spool would belong to one of them.
        aData.push_back(Incompressible(c.uiSize, static_cast<unsigned>(aData.size() + 11)));
        ASSERT_TRUE(AddText(zip, c.szName, aData.back(), c.iLevel)) << c.szName;
    }
    // The spool has no name to open, so it is looked up among the process's own descriptors, whose
    // links still begin with the spool folder. Opening the /proc path gives a fresh read position,
    // so the archive's own descriptor is not moved.
    std::string sSpool;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        // Takes the error instead of an exception; a descriptor whose link cannot be read is
        // passed over.
        std::error_code ec;
        const std::string sTarget = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && sTarget.rfind(m_spoolDir.string() + "/", 0) == 0) sSpool += ReadFileBytes(entry.path().string());
    }
    // Without this the search below would pass on an empty spool. The entries come to 8 MiB, and
    // at least 7 MiB of it must have been found.
    ASSERT_GE(sSpool.size(), (8u << 20) - (1u << 20));
    for (size_t i = 0; i < aData.size(); ++i)
    {
        SCOPED_TRACE(aCases[i].szName);
        // Samples of 64 bytes from the start, the middle and the end; for 2 MiB these lie at 0,
        // 1048576 and 2097088. Random data would stand in the spool byte for byte if it were not
        // encrypted.
        for (size_t uiAt : {size_t(0), aData[i].size() / 2, aData[i].size() - 64})
            EXPECT_EQ(sSpool.find(aData[i].substr(uiAt, 64)), std::string::npos) << "plaintext at " << uiAt;
        EXPECT_TRUE(ReadText(zip, aCases[i].szName) == aData[i]);
    }
    zip.Close();

    EXPECT_EQ(RunCommand("7z t -p'spool pw' " + Quote(sPath)).iStatus, 0);
    EXPECT_EQ(LibzipReadFailures(sPath, "spool pw"), "");
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    ASSERT_TRUE(zip.SetPassword("spool pw"));
    for (size_t i = 0; i < aData.size(); ++i) EXPECT_TRUE(ReadText(zip, aCases[i].szName) == aData[i]) << aCases[i].szName;
    zip.Close();
}

// Provokes a real write error by lowering the process's file size limit while a large entry is
// added. The limit and the signal handler belong to the whole process, so both are put back before
// anything is checked.
TEST_F(ZipTest, LargeEntryFailingToSpoolFailsTheAdd)
{
    const std::string sData = Incompressible(2 << 20, 9);
    WQZipArchive zip;
    zip.Open(Path("full.zip"), WQZipArchive::OPEN_CREATE);
    std::string sText;
    {
        PiecesFrom pieces(64 * 1024, 64 * 1024);
        rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an ordinary error that the archive can report.
        void (*pOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // 512 KiB against 2 MiB of data in 32 pieces, so the failure comes while pieces are still
        // to be written. Only the soft limit is lowered, which is what allows raising it again
        // without privileges.
        limited.rlim_cur = 512 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        // ThrownText hands the exception back as text, so control reaches the two restoring calls
        // below.
        sText = ThrownText([&] { AddText(zip, "big.bin", sData, 1); });
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, pOldHandler);
    }
    EXPECT_NE(sText.find("File too large"), std::string::npos) << sText;
    // The failed add must not leave a half-made entry behind. The session is then ended with
    // CloseAfterException, not with Close.
    EXPECT_EQ(zip.FindFile("big.bin"), -1);
    zip.CloseAfterException();
}

TEST_F(ZipTest, DamagedArchivesFailCleanly)
{
    const std::string sPath = Path("good.zip");
    WQZipArchive writer;
    writer.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(writer, "Database001\\a.dat", Compressible(50000)));
    ASSERT_TRUE(AddText(writer, "b.dat", Incompressible(50000), 0));
    writer.Close();
    const std::string sGood = ReadFileBytes(sPath);

    // Nothing at all, a bare signature, the length of one local header, half the file, a cut that
    // reaches past the 22-byte end record into the directory, and a single missing byte.
    const size_t aLengths[] = {0, 4, 30, sGood.size() / 2, sGood.size() - 30, sGood.size() - 1};
    for (size_t uiLength : aLengths)
    {
        const std::string sCut = Path("cut" + std::to_string(uiLength) + ".zip");
        WriteFileBytes(sCut, sGood.substr(0, uiLength));
        WQZipArchive zip;
        // Two outcomes are accepted: Open throws with a description, or it succeeds and shows no
        // entries. Only the empty file is excused from the count, and anything it did list would
        // still have to throw when extracted.
        try
        {
            zip.Open(sCut, WQZipArchive::OPEN_READ_ONLY);
            // What opens must not yield data it does not have.
            for (int i = 0; i < zip.GetCount(); ++i)
            {
                WQZipMemFile target;
                EXPECT_THROW(zip.ExtractFile(i, target), WQZipException) << uiLength;
            }
            EXPECT_TRUE(uiLength == 0 || zip.GetCount() == 0) << uiLength;
        }
        catch (const WQZipException& e)
        {
            EXPECT_FALSE(e.GetErrorDescription().empty());
        }
    }

    // A changed byte of compressed or stored data is caught at the end of the read.
    const size_t uiSecondData = sGood.find("b.dat") + 5 + 100;
    // Offset 88 lies past the first entry's 30-byte header and its name, inside deflated data; the
    // other offset lies about 100 bytes into the stored data of b.dat. The directory is untouched,
    // so Open is expected to succeed.
    for (size_t uiAt : {size_t(30 + 18 + 40), uiSecondData})
    {
        std::string sBad = sGood;
        sBad[uiAt] = static_cast<char>(sBad[uiAt] ^ 0x55);
        const std::string sBadPath = Path("flipped.zip");
        WriteFileBytes(sBadPath, sBad);
        WQZipArchive zip;
        zip.Open(sBadPath, WQZipArchive::OPEN_READ_ONLY);
        WQZipMemFile target;
        int iIndex = uiAt == uiSecondData ? 1 : 0;
        EXPECT_FALSE(ThrownText([&] { zip.ExtractFile(iIndex, target); }).empty()) << uiAt;
        // The damage shows only once the data has been read, so whatever was unpacked by then must
        // not remain in the target.
        EXPECT_EQ(target.GetLength(), 0u);
        // The archive stays usable for the other entry.
        EXPECT_EQ(ReadText(zip, 1 - iIndex).size(), 50000u);
    }
}

TEST_F(ZipTest, ForgedSizesAreRefused)
{
    // A deflated entry whose headers claim another uncompressed size.
    const std::string sPath = Path("deflated.zip");
    WQZipArchive writer;
    writer.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(writer, "x.dat", Compressible(100000)));
    writer.Close();
    const std::string sGood = ReadFileBytes(sPath);
    const size_t uiCentral = sGood.find("PK\x01\x02");
    ASSERT_NE(uiCentral, std::string::npos);

    // The true size is 100000: one claim close to 4 GiB, one moderately too large, one a single
    // byte short, and zero.
    for (uint32_t uiDeclared : {0xFFFFFFF0u, 150000u, 99999u, 0u})
    {
        std::string sForged = sGood;
        // Both copies of the size are changed alike, so the headers agree with each other and only
        // the data contradicts them.
        Set32(sForged, 22, uiDeclared);
        Set32(sForged, uiCentral + 24, uiDeclared);
        const std::string sForgedPath = Path("forged.zip");
        WriteFileBytes(sForgedPath, sForged);
        WQZipArchive zip;
        zip.Open(sForgedPath, WQZipArchive::OPEN_READ_ONLY);
        WQZipEntryInfo info;
        ASSERT_TRUE(zip.GetFileInfo(0, info));
        // Opening succeeds and the claim is reported as it stands; the refusal is expected at
        // extraction.
        EXPECT_EQ(info.GetUncompressedSize(), uiDeclared);
        WQZipMemFile target;
        EXPECT_FALSE(ThrownText([&] { zip.ExtractFile(0, target); }).empty()) << uiDeclared;
        EXPECT_EQ(target.GetLength(), 0u);
    }

    // Stored entries, one claiming 4 GiB, next to a sound one whose name keeps a backslash.
    const std::string sStoredPath = Path("stored.zip");
    // The first entry declares far more than its 4 bytes, the second only 4 of its 8, and the
    // third tells the truth.
    WriteFileBytes(sStoredPath, BuildStoredArchive({{"huge.dat", "abcd", 0xFFFFFFF0u},
                                                    {"short.dat", "abcdefgh", 4u},
                                                    {"Folder\\file.txt", "sound", 5u}}));
    WQZipArchive zip;
    zip.Open(sStoredPath, WQZipArchive::OPEN_READ_ONLY);
    ASSERT_EQ(zip.GetCount(), 3);
    WQZipMemFile target;
    EXPECT_NE(ThrownText([&] { zip.ExtractFile(0, target); }).find("declared size"), std::string::npos);
    EXPECT_FALSE(ThrownText([&] { zip.ExtractFile(1, target); }).empty());
    EXPECT_EQ(Names(zip)[2], "Folder\\file.txt");
    // FindFile takes either separator for a name stored with a backslash, while Names gives it
    // back unchanged.
    EXPECT_EQ(zip.FindFile("Folder/file.txt"), 2);
    EXPECT_EQ(zip.FindFile("Folder\\file.txt"), 2);
    EXPECT_EQ(ReadText(zip, 2), "sound");
}

TEST_F(ZipTest, EntriesOfOtherMethodsAreReadPiecewise)
{
    // Written by the archive library itself with another method, so the data is inflated as it is
    // read rather than in one piece.
    const std::string sPath = Path("bzip2.zip");
    const std::string sData = Compressible(200000, 9);
    {
        int iError = 0;
        zip_t* pZip = zip_open(sPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &iError);
        ASSERT_NE(pZip, nullptr);
        // The last argument, 0, leaves sData with the test. libzip reads from it as late as
        // zip_close, so the string has to live until then.
        zip_source_t* pSource = zip_source_buffer(pZip, sData.data(), sData.size(), 0);
        zip_int64_t iIndex = zip_file_add(pZip, "x.dat", pSource, 0);
        ASSERT_GE(iIndex, 0);
        ASSERT_EQ(zip_set_file_compression(pZip, static_cast<zip_uint64_t>(iIndex), ZIP_CM_BZIP2, 0), 0);
        // The compressing and writing happen here, so the file does not exist in usable form
        // before this succeeds.
        ASSERT_EQ(zip_close(pZip), 0);
    }
    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    EXPECT_EQ(ReadText(zip, 0), sData);
    zip.Close();

    const std::string sGood = ReadFileBytes(sPath);
    const size_t uiCentral = sGood.find("PK\x01\x02");
    ASSERT_NE(uiCentral, std::string::npos);
    // 201000, 199999 and 0 against a true 200000. All three must fail with the message about the
    // declared size, not with a decompression error.
    for (uint32_t uiDeclared : {uint32_t(sData.size() + 1000), uint32_t(sData.size() - 1), 0u})
    {
        std::string sForged = sGood;
        Set32(sForged, 22, uiDeclared);
        Set32(sForged, uiCentral + 24, uiDeclared);
        WriteFileBytes(Path("forged.zip"), sForged);
        zip.Open(Path("forged.zip"), WQZipArchive::OPEN_READ_ONLY);
        WQZipMemFile target;
        EXPECT_NE(ThrownText([&] { zip.ExtractFile(0, target); }).find("declared size"), std::string::npos)
            << uiDeclared;
        zip.Close();
    }
    std::string sFlipped = sGood;
    // Past the 30-byte header and the 5 characters of "x.dat", then 200 bytes into the compressed
    // data.
    sFlipped[30 + 5 + 200] ^= 0x11;
    WriteFileBytes(Path("flipped.zip"), sFlipped);
    zip.Open(Path("flipped.zip"), WQZipArchive::OPEN_READ_ONLY);
    WQZipMemFile target;
    EXPECT_FALSE(ThrownText([&] { zip.ExtractFile(0, target); }).empty());
}

TEST_F(ZipTest, TamperedEncryptedEntriesAreRefused)
{
    const std::string sPath = Path("aes-tampered.zip");
    WQZipArchive zip;
    ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    ASSERT_TRUE(AddText(zip, "deflated.dat", Compressible(50000), 5));
    ASSERT_TRUE(AddText(zip, "stored.dat", Incompressible(50000), 0));
    zip.Close();
    const std::string sGood = ReadFileBytes(sPath);
    // The search starts at 4 to step over the first entry's own signature at offset 0, and so
    // finds where the second entry begins.
    const size_t uiSecond = sGood.find("PK\x03\x04", 4);
    ASSERT_NE(uiSecond, std::string::npos);
    const size_t uiCentral = sGood.find("PK\x01\x02");
    ASSERT_NE(uiCentral, std::string::npos);
    // A byte of each entry's encrypted data, and of its authentication code, which ends the data.
    const std::pair<size_t, int> aCases[] = {
        {200, 0}, {uiSecond - 3, 0}, {uiSecond + 200, 1}, {uiCentral - 3, 1}};
    // c.first is the offset to damage and c.second the entry it belongs to. Three bytes before the
    // next header falls within the 10-byte authentication code that closes an entry.
    for (const auto& c : aCases)
    {
        std::string sBad = sGood;
        // A single flipped bit must be enough, for the deflated entry and for the stored one.
        sBad[c.first] ^= 0x01;
        WriteFileBytes(Path("bad.zip"), sBad);
        zip.Open(Path("bad.zip"), WQZipArchive::OPEN_READ_ONLY);
        WQZipMemFile target;
        EXPECT_FALSE(ThrownText([&] { zip.ExtractFile(c.second, target); }).empty()) << c.first;
        EXPECT_EQ(target.GetLength(), 0u);
        zip.Close();
    }
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    // The undamaged file still reads with the same object and password, so the refusals above came
    // from the flipped bits.
    EXPECT_EQ(ReadText(zip, 0), Compressible(50000));
}

// Strong encryption (bits 0 and 6) is a method libzip cannot decrypt: refused before the entry
// is opened, with or without a password.
TEST_F(ZipTest, EntriesOfAnUnsupportedEncryptionMethodAreRefused)
{
    const std::string sPath = Path("strong.zip");
    // 0x41 is 1 + 64, bits 0 and 6. The declared size 6 is the true length of "<WQF/>", so the
    // flags are the only thing to object to.
    WriteFileBytes(sPath, BuildStoredArchive({{"WQF.xml", "<WQF/>", 6, 0x41}}));
    for (const char* szPassword : {"", PASSWORD})
    {
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        if (*szPassword) { ASSERT_TRUE(zip.SetPassword(szPassword)); }
        WQZipMemFile target;
        const std::string sError = ThrownText([&] { zip.ExtractFile(0, target); });
        // The same message is required in both runs, so the method has to be judged before the
        // absence of a password is.
        EXPECT_NE(std::string::npos, sError.find("Encryption method not supported")) << sError;
    }
}
