// WinZip AES entries as the adapter writes and reads them, checked against libzip's own AES.
#include "ZipTestSupport.h"

#include "WQOZipWinZipAes.h"
#include "ForkedChild.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const PASSWORD = "Z1-pass word";

uint16_t Get16(const std::string& s, size_t uiAt)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[uiAt]) | static_cast<unsigned char>(s[uiAt + 1]) << 8);
}

// An entry read through libzip's own reader, which decrypts and inflates it itself; the error
// text instead when it refuses.
std::string LibzipRead(const std::string& sPath, const std::string& sName, const char* szPassword)
{
    int iError = 0;
    zip_t* pZip = zip_open(sPath.c_str(), ZIP_RDONLY, &iError);
    if (!pZip) return "cannot open";
    zip_set_default_password(pZip, szPassword);
    std::string sOut;
    const zip_int64_t iIndex = zip_name_locate(pZip, sName.c_str(), 0);
    const std::string sError = iIndex < 0 ? std::string("not found")
                                          : LibzipReadEntry(pZip, static_cast<zip_uint64_t>(iIndex), &sOut);
    zip_discard(pZip);
    return sError.empty() ? sOut : "error: " + sError;
}

// The stored bytes of an entry as they are in the archive: salt, check, ciphertext, code.
std::string RawEntry(const std::string& sPath, const std::string& sName)
{
    int iError = 0;
    zip_t* pZip = zip_open(sPath.c_str(), ZIP_RDONLY, &iError);
    if (!pZip) return std::string();
    std::string sOut;
    if (zip_file_t* pFile = zip_fopen(pZip, sName.c_str(), ZIP_FL_ENCRYPTED))
    {
        char buffer[65536];
        zip_int64_t iRead;
        while ((iRead = zip_fread(pFile, buffer, sizeof buffer)) > 0) sOut.append(buffer, static_cast<size_t>(iRead));
        zip_fclose(pFile);
    }
    zip_discard(pZip);
    return sOut;
}

struct Entry
{
    const char* szName;
    std::string sData;
    int iLevel;
};

}  // namespace

// What the adapter encrypts, libzip's reader and 7z read with the password, and the headers say
// what an AE-2 entry's must: method 99, the encryption flag, CRC 0, the "AE" field with strength 3
// and the actual method. Each entry has a salt of its own.
TEST_F(ZipTest, EntriesEncryptedHereOpenInOtherReaders)
{
    const std::string sPath = Path("ours.zip");
    const std::vector<Entry> aEntries = {
        {"tiny.txt", "abc", 5},  // below 20 bytes, so without a CRC
        {"Database001\\deflated.dat", Compressible(40000, 2), 5},
        {"Database001\\twin.dat", Compressible(40000, 2), 5},
        // Spooled, several chunks, not a whole number of blocks.
        {"Database001\\large.dat", Incompressible((3 << 20) + 5, 4), 1},
        {"Database001\\stored.dat", Compressible(3000, 1), 0},
        {"empty.dat", "", WQZipArchive::DEFAULT_LEVEL},
    };
    WQZipArchive zip;
    ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    for (const Entry& e : aEntries) ASSERT_TRUE(AddText(zip, e.szName, e.sData, e.iLevel)) << e.szName;
    zip.Close();

    CommandResult check = RunCommand("7z t -p" + Quote(PASSWORD) + " " + Quote(sPath));
    EXPECT_EQ(check.iStatus, 0) << check.sOutput;
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    for (const Entry& e : aEntries)
    {
        std::string sStored = e.szName;
        std::replace(sStored.begin(), sStored.end(), '\\', '/');
        EXPECT_TRUE(LibzipRead(sPath, sStored, PASSWORD) == e.sData) << e.szName;
        EXPECT_TRUE(ReadText(zip, e.szName) == e.sData) << e.szName;
    }
    zip.Close();

    const std::string sFile = ReadFileBytes(sPath);
    int iHeaders = 0;
    for (size_t uiAt = sFile.find("PK\x03\x04"); uiAt != std::string::npos; uiAt = sFile.find("PK\x03\x04", uiAt + 4))
    {
        ++iHeaders;
        const std::string sName = sFile.substr(uiAt + 30, Get16(sFile, uiAt + 26));
        SCOPED_TRACE(sName);
        EXPECT_EQ(Get16(sFile, uiAt + 6) & 1, 1);  // encrypted
        EXPECT_EQ(Get16(sFile, uiAt + 8), 99);
        EXPECT_EQ(sFile.substr(uiAt + 14, 4), std::string(4, '\0'));  // AE-2: no CRC
        const std::string sExtra = sFile.substr(uiAt + 30 + sName.size(), Get16(sFile, uiAt + 28));
        const size_t uiField = sExtra.find("\x01\x99\x07\x00", 0, 4);
        ASSERT_NE(uiField, std::string::npos);
        const bool bStored = sName == "Database001/stored.dat";
        EXPECT_EQ(sExtra.substr(uiField + 4, 7), std::string("\x02\x00" "AE\x03", 5) + (bStored ? std::string(2, '\0') : std::string("\x08\x00", 2)));
    }
    EXPECT_EQ(iHeaders, static_cast<int>(aEntries.size()));

    const std::string sOne = RawEntry(sPath, "Database001/deflated.dat");
    const std::string sTwin = RawEntry(sPath, "Database001/twin.dat");
    ASSERT_EQ(sOne.size(), sTwin.size());
    EXPECT_NE(sOne.substr(0, 16), sTwin.substr(0, 16));
    EXPECT_NE(sOne.substr(18), sTwin.substr(18));
}

// Files whose entries libzip encrypted itself, as every encrypted file was written before, read
// back; so do entries of the weaker AES strengths other writers may use.
TEST_F(ZipTest, EntriesEncryptedByLibzipReadBack)
{
    const std::string sPath = Path("theirs.zip");
    struct Written
    {
        const char* szName;
        std::string sData;
        zip_int32_t iMethod;
        zip_uint16_t uiEncryption;
    };
    const std::vector<Written> aWritten = {
        {"WQF.xml", "<WQF/>", ZIP_CM_DEFLATE, ZIP_EM_AES_256},
        {"Database001/deflated.dat", Compressible(300000, 7), ZIP_CM_DEFLATE, ZIP_EM_AES_256},
        {"Database001/large.dat", Incompressible(2 << 20, 5), ZIP_CM_DEFLATE, ZIP_EM_AES_256},
        {"Database001/stored.dat", Compressible(5000, 3), ZIP_CM_STORE, ZIP_EM_AES_256},
        {"aes128.dat", Compressible(70000, 4), ZIP_CM_DEFLATE, ZIP_EM_AES_128},
        {"aes192.dat", Compressible(70000, 5), ZIP_CM_DEFLATE, ZIP_EM_AES_192},
    };
    {
        int iError = 0;
        zip_t* pZip = zip_open(sPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &iError);
        ASSERT_NE(pZip, nullptr);
        for (const Written& w : aWritten)
        {
            zip_source_t* pSource = zip_source_buffer(pZip, w.sData.data(), w.sData.size(), 0);
            zip_int64_t iIndex = zip_file_add(pZip, w.szName, pSource, ZIP_FL_ENC_UTF_8);
            ASSERT_GE(iIndex, 0);
            const zip_uint64_t uiIndex = static_cast<zip_uint64_t>(iIndex);
            ASSERT_EQ(zip_set_file_compression(pZip, uiIndex, w.iMethod, 6), 0);
            ASSERT_EQ(zip_file_set_encryption(pZip, uiIndex, w.uiEncryption, PASSWORD), 0);
        }
        ASSERT_EQ(zip_close(pZip), 0);
    }

    WQZipArchive zip;
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    for (size_t i = 0; i < aWritten.size(); ++i)
        EXPECT_TRUE(ReadText(zip, static_cast<int>(i)) == aWritten[i].sData) << aWritten[i].szName;
    ASSERT_TRUE(zip.SetPassword("wrong"));
    WQZipMemFile target;
    EXPECT_EQ(ThrownText([&] { zip.ExtractFile(1, target); }), "Wrong password provided");
}

// The keys of a session's entries are derived ahead, in the order stored, while entries are read
// in any order, again, or first with a wrong password: each entry still gets its own keys, and
// keys derived from a wrong password are never used for the right one, nor the other way round.
TEST_F(ZipTest, EncryptedEntriesReadInAnyOrderWithTheirOwnKeys)
{
    const std::string sPath = Path("many.zip");
    std::vector<std::string> aData;
    WQZipArchive zip;
    ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    for (int i = 0; i < 12; ++i)
    {
        aData.push_back(Compressible(1000 + 5000 * static_cast<size_t>(i), i + 1));
        ASSERT_TRUE(AddText(zip, "e" + std::to_string(i) + ".dat", aData.back(), 5));
    }
    zip.Close();

    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    ASSERT_TRUE(zip.SetPassword("wrong"));
    WQZipMemFile target;
    EXPECT_EQ(ThrownText([&] { zip.ExtractFile(7, target); }), "Wrong password provided");
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    for (int i : {11, 0, 5, 5, 3, 10, 1, 2, 4, 6, 7, 8, 9, 0})
        EXPECT_TRUE(ReadText(zip, i) == aData[static_cast<size_t>(i)]) << i;
    ASSERT_TRUE(zip.SetPassword("wrong"));
    EXPECT_EQ(ThrownText([&] { zip.ExtractFile(2, target); }), "Wrong password provided");
    zip.Close();
}

// Keys derived before a fork are the child's too, and either process derives the others itself:
// parent and child both read on, neither waiting for the other.
TEST_F(ZipTest, EncryptedReadsGoOnOnBothSidesOfAFork)
{
    const std::string sPath = Path("forked.zip");
    std::vector<std::string> aData;
    WQZipArchive zip;
    ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    for (int i = 0; i < 100; ++i)
    {
        aData.push_back(Compressible(200 + static_cast<size_t>(i), i + 1));
        ASSERT_TRUE(AddText(zip, "e" + std::to_string(i) + ".dat", aData.back(), 5));
    }
    zip.Close();

    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    ASSERT_TRUE(zip.SetPassword(PASSWORD));
    ASSERT_TRUE(ReadText(zip, 0) == aData[0]);
    const pid_t child = forkChild([&] {
        for (int i = 99; i >= 0; --i) EXPECT_TRUE(ReadText(zip, i) == aData[static_cast<size_t>(i)]) << i;
        zip.Close();
    });
    ASSERT_GT(child, 0);
    for (int i = 1; i < 100; ++i) EXPECT_TRUE(ReadText(zip, i) == aData[static_cast<size_t>(i)]) << i;
    zip.Close();
    EXPECT_EQ(waitForChild(child), 0);
}

// The authentication code covers the whole ciphertext and is checked before anything inflated is
// handed out: a changed byte anywhere, even one inflate would stumble on, is reported as the
// code's failure, and nothing is handed out. A large entry's code is checked beside inflating.
TEST_F(ZipTest, EncryptedEntriesAreAuthenticatedBeforeUse)
{
    struct Data
    {
        const char* szWhat;
        std::string sData;
        int iLevel;
    };
    const Data aData[] = {{"small", Compressible(200000, 6), 5}, {"large", Incompressible(3 << 20, 6), 1}};
    for (const Data& d : aData)
    {
        SCOPED_TRACE(d.szWhat);
        const std::string sPath = Path("aes.zip");
        WQZipArchive zip;
        ASSERT_TRUE(zip.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
        ASSERT_TRUE(zip.SetPassword(PASSWORD));
        zip.Open(sPath, WQZipArchive::OPEN_CREATE);
        ASSERT_TRUE(AddText(zip, "data.dat", d.sData, d.iLevel));
        ASSERT_TRUE(AddText(zip, "other.dat", "the other entry", 5));
        zip.Close();
        const std::string sGood = ReadFileBytes(sPath);
        const size_t uiData = 30 + 8 + 11 + 16 + 2;  // header, name, AE field, salt, check
        const size_t uiCode = sGood.find("PK\x03\x04", 4) - 10;

        struct Case
        {
            const char* szWhat;
            size_t uiFlip;  // 0: none
            const char* szPassword;
            const char* szMessage;
        };
        const Case aCases[] = {
            {"intact", 0, PASSWORD, ""},
            {"no password", 0, "", "No password provided"},
            {"wrong password", 0, "wrong", "Wrong password provided"},
            {"first byte of the ciphertext", uiData, PASSWORD, "CRC error"},
            {"block header inflate would refuse", uiData + 1, PASSWORD, "CRC error"},
            {"last byte of the ciphertext", uiCode - 1, PASSWORD, "CRC error"},
            {"authentication code", uiCode + 9, PASSWORD, "CRC error"},
        };
        for (const Case& c : aCases)
        {
            SCOPED_TRACE(c.szWhat);
            std::string sBad = sGood;
            if (c.uiFlip) sBad[c.uiFlip] = static_cast<char>(sBad[c.uiFlip] ^ 0x40);
            WriteFileBytes(Path("bad.zip"), sBad);
            WQZipArchive reader;
            reader.Open(Path("bad.zip"), WQZipArchive::OPEN_READ_ONLY);
            ASSERT_TRUE(reader.SetPassword(c.szPassword));
            if (!*c.szMessage)
            {
                EXPECT_TRUE(ReadText(reader, 0) == d.sData);
                continue;
            }
            // Damage is told from a wrong password.
            EXPECT_EQ(reader.PasswordFits(0), std::string(c.szPassword) == PASSWORD);
            WQZipMemFile target;
            EXPECT_EQ(ThrownText([&] { reader.ExtractFile(0, target); }), c.szMessage);
            EXPECT_EQ(target.GetLength(), 0u);
            if (std::string(c.szPassword) == PASSWORD)
            {
                EXPECT_EQ(ReadText(reader, 1), "the other entry");
            }
        }
    }
}

// Encrypting or decrypting in pieces of any length gives what one call gives, and so does the
// code: the counter and the keystream of a block begun go on across calls, a cipher set on at a
// later block goes on from there, and the code worked out again from the plain data is the same.
TEST(ZipAesCipher, PiecesOfAnyLengthGiveTheWholeResult)
{
    const std::string sPlain = Incompressible(4096 * 16 * 2 + 37, 9);
    const unsigned char aSalt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::unique_ptr<WQZipAesCipher> pWhole = WQZipAesCipher::ForReading(PASSWORD, 3, aSalt);
    std::string sWhole = sPlain;
    pWhole->Crypt(reinterpret_cast<unsigned char*>(&sWhole[0]), sWhole.size());
    pWhole->Authenticate(reinterpret_cast<const unsigned char*>(sWhole.data()), sWhole.size());
    unsigned char aWholeMac[WQZipAesCipher::MAC_LENGTH];
    pWhole->FinishMac(aWholeMac);
    EXPECT_NE(sWhole.substr(0, 64), sPlain.substr(0, 64));

    const std::vector<std::vector<size_t>> aSplits = {
        {1, 15, 16, 17}, {7, 4096 * 16 - 7, 4096 * 16 + 1}, {31, 2}, {4096 * 16 * 2 + 36}};
    for (const std::vector<size_t>& aSplit : aSplits)
    {
        std::unique_ptr<WQZipAesCipher> pPieces = WQZipAesCipher::ForReading(PASSWORD, 3, aSalt);
        std::string s = sPlain;
        size_t uiAt = 0;
        for (size_t i = 0; uiAt < s.size(); ++i)
        {
            const size_t uiLength = std::min(i < aSplit.size() ? aSplit[i] : size_t(100), s.size() - uiAt);
            unsigned char* p = reinterpret_cast<unsigned char*>(&s[uiAt]);
            pPieces->Crypt(p, uiLength);
            pPieces->Authenticate(p, uiLength);
            uiAt += uiLength;
        }
        EXPECT_TRUE(s == sWhole) << aSplit[0];
        EXPECT_TRUE(pPieces->MacMatches(aWholeMac)) << aSplit[0];

        // Decrypting is the same operation, from the first block again.
        pPieces->Restart();
        pPieces->Crypt(reinterpret_cast<unsigned char*>(&s[0]), s.size());
        EXPECT_TRUE(s == sPlain) << aSplit[0];
    }

    // Going on from a block further on gives the rest of the same keystream.
    std::unique_ptr<WQZipAesCipher> pLater = WQZipAesCipher::ForReading(PASSWORD, 3, aSalt);
    pLater->Seek(4096 * 16 + 32);
    std::string sRest = sPlain.substr(4096 * 16 + 32);
    pLater->Crypt(reinterpret_cast<unsigned char*>(&sRest[0]), sRest.size());
    EXPECT_TRUE(sRest == sWhole.substr(4096 * 16 + 32));

    // The code over the ciphertext made again from the plain data, over several rooms and a part.
    std::unique_ptr<WQZipAesCipher> pAgain = WQZipAesCipher::ForReading(PASSWORD, 3, aSalt);
    std::vector<unsigned char> aRoom(WQZipAesCipher::ROOM_LENGTH);
    pAgain->AuthenticateEncrypted(reinterpret_cast<const unsigned char*>(sPlain.data()), sPlain.size(), aRoom.data());
    EXPECT_TRUE(pAgain->MacMatches(aWholeMac));

    // The password check follows the password.
    EXPECT_TRUE(WQZipAesCipher::ForReading(PASSWORD, 3, aSalt)->VerifierMatches(pWhole->GetHeader() + 16));
    EXPECT_FALSE(WQZipAesCipher::ForReading("other", 3, aSalt)->VerifierMatches(pWhole->GetHeader() + 16));
}

namespace {

std::string SaltOf(const WQZipAesCipher& cipher)
{
    return std::string(reinterpret_cast<const char*>(cipher.GetHeader()), WQZipAesCipher::SaltLength(3));
}

// Takes keys for a count of entries; each salt is added to the set, and its keys are checked to be
// those its salt gives.
void TakeKeys(WQZipAesWriteKeys& keys, int iCount, std::set<std::string>* pSalts)
{
    for (int i = 0; i < iCount; ++i)
    {
        std::unique_ptr<WQZipAesCipher> pCipher = keys.ForWriting(PASSWORD, 3);
        const std::string sSalt = SaltOf(*pCipher);
        EXPECT_TRUE(pSalts->insert(sSalt).second) << "a salt came twice, at key " << i;
        std::unique_ptr<WQZipAesCipher> pRead =
            WQZipAesCipher::ForReading(PASSWORD, 3, reinterpret_cast<const unsigned char*>(sSalt.data()));
        std::string sData = "the same keys both ways";
        pCipher->Crypt(reinterpret_cast<unsigned char*>(&sData[0]), sData.size());
        pRead->Crypt(reinterpret_cast<unsigned char*>(&sData[0]), sData.size());
        EXPECT_EQ(sData, "the same keys both ways") << i;
        EXPECT_TRUE(pRead->VerifierMatches(pCipher->GetHeader() + WQZipAesCipher::SaltLength(3))) << i;
    }
}

}  // namespace

// Keys derived ahead, in batches over the cores, are the keys of their salts, and no salt comes
// twice, through batches of every size, a change of password and a clear.
TEST(ZipAesWriteKeys, EveryEntryGetsAFreshSaltAndItsOwnKeys)
{
    WQZipAesWriteKeys keys;
    std::set<std::string> salts;
    const int iLargest = WQZipAesWriteKeys::Threads() * static_cast<int>(WQZipAesWriteKeys::MAX_PER_THREAD);
    TakeKeys(keys, 3 * iLargest + 1, &salts);
    EXPECT_LT(keys.Ready(), static_cast<size_t>(iLargest));
    std::unique_ptr<WQZipAesCipher> pOther = keys.ForWriting("another password", 3);
    EXPECT_FALSE(WQZipAesCipher::ForReading(PASSWORD, 3, pOther->GetHeader())->VerifierMatches(
        pOther->GetHeader() + WQZipAesCipher::SaltLength(3)));
    keys.Clear();
    EXPECT_EQ(0u, keys.Ready());
    TakeKeys(keys, 5, &salts);
}

// A child process never takes a key its parent derived: both go on taking keys, and no salt of
// one is a salt of the other (shared, they would share a keystream).
TEST(ZipAesWriteKeys, AForkedChildDerivesItsOwn)
{
    WQZipAesWriteKeys keys;
    std::set<std::string> parentSalts;
    TakeKeys(keys, 1, &parentSalts);
    int aiPipe[2];
    ASSERT_EQ(0, pipe(aiPipe));
    const int iEach = WQZipAesWriteKeys::Threads() + 2;
    const pid_t child = forkChild([&] {
        close(aiPipe[0]);
        std::set<std::string> childSalts;
        TakeKeys(keys, iEach, &childSalts);
        for (const std::string& sSalt : childSalts)
            if (write(aiPipe[1], sSalt.data(), sSalt.size()) != static_cast<ssize_t>(sSalt.size())) return 1;
        return 0;
    });
    ASSERT_GT(child, 0);
    close(aiPipe[1]);
    TakeKeys(keys, iEach, &parentSalts);
    std::string sChild;
    char buffer[4096];
    for (ssize_t iRead; (iRead = read(aiPipe[0], buffer, sizeof buffer)) > 0;) sChild.append(buffer, static_cast<size_t>(iRead));
    close(aiPipe[0]);
    EXPECT_EQ(waitForChild(child), 0);
    const size_t uiSalt = WQZipAesCipher::SaltLength(3);
    ASSERT_EQ(sChild.size(), uiSalt * static_cast<size_t>(iEach));
    for (size_t uiAt = 0; uiAt < sChild.size(); uiAt += uiSalt)
        EXPECT_EQ(0u, parentSalts.count(sChild.substr(uiAt, uiSalt))) << "the child took a salt of its parent's";
}

// Other writers leave an AE-2 entry's CRC 0, as the format has it, stored ones too: each is read
// here, vouched for by its authentication code alone, and a changed byte is still refused.
TEST_F(ZipTest, EntriesWithoutACrcFromOtherWritersRead)
{
    const std::string sData = Incompressible(5000, 3);
    WriteFileBytes(Path("a.bin"), sData);
    for (const char* szLevel : {"0", "5"})
    {
        SCOPED_TRACE(std::string("level ") + szLevel);
        const std::string sPath = Path(std::string("theirs") + szLevel + ".zip");
        ASSERT_EQ(RunCommand("cd " + Quote(m_dir.string()) + " && 7z a -tzip -p" + Quote(PASSWORD) +
                             " -mem=AES256 -mx=" + szLevel + " " + Quote(sPath) + " a.bin")
                      .iStatus,
                  0);
        const std::string sFile = ReadFileBytes(sPath);
        ASSERT_EQ(sFile.substr(14, 4), std::string(4, '\0'));
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        ASSERT_TRUE(zip.SetPassword(PASSWORD));
        EXPECT_TRUE(ReadText(zip, "a.bin") == sData);
        zip.Close();

        std::string sBad = sFile;
        const size_t uiCipher = 30 + 5 + Get16(sFile, 28) + 16 + 2;
        sBad[uiCipher + 100] = static_cast<char>(sBad[uiCipher + 100] ^ 1);
        WriteFileBytes(Path("bad.zip"), sBad);
        zip.Open(Path("bad.zip"), WQZipArchive::OPEN_READ_ONLY);
        ASSERT_TRUE(zip.SetPassword(PASSWORD));
        WQZipMemFile target;
        EXPECT_EQ(ThrownText([&] { zip.ExtractFile(0, target); }), "CRC error");
        EXPECT_EQ(target.GetLength(), 0u);
        zip.Close();
    }
}
