/*
 * Checks an MD5 digest class against known results, then the signature that an archive carries
 * about its own contents. That signature is the upper-case MD5 of the contents of entries in
 * folders beginning with "Database" or "Case", taken in archive order, with a salt appended. The
 * fixture writes an archive with signing switched on or off, and the signature is made when the
 * archive is closed. Later steps reopen the file to read the stored value or verify it, so nothing
 * is compared before a successful close. Other tests change entries, salts or the main document
 * between those steps to show what breaks a signature and what a failed close leaves behind.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOMD5.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDigitalSignature.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

namespace {

WQString W(const std::string& s)
{
    return WQString(s.c_str());
}

// Narrows each 16-bit character to its low byte and stops at the first zero, so it is only
// faithful for plain single-byte text such as the names and hex digits used here.
std::string S(const WQString& s)
{
    std::string r;
    for (const char16_t* p = s.AsWideChar(); *p; ++p) r += static_cast<char>(*p);
    return r;
}

// Gives the digest as 32 lower-case hex digits. Signatures are upper case, so comparisons with
// them go through Upper.
std::string Md5Hex(const std::string& s)
{
    WQMD5 md5;
    md5.Update(s.data(), s.size());
    unsigned char aub[16];
    md5.Final(aub);
    char sz[33];
    // Each call writes two digits and a terminator, and the next call overwrites that terminator.
    // The last one lands in sz[32], which is why the buffer has 33 characters.
    for (int i = 0; i < 16; ++i) std::snprintf(sz + 2 * i, 3, "%02x", aub[i]);
    return sz;
}

std::string Upper(std::string s)
{
    // toupper is undefined for negative values other than EOF, so the character goes through
    // unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(WQMD5Test, MatchesTheReferenceVectors)
{
    struct Case
    {
        std::string sInput, sDigest;
    } aCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : aCases) EXPECT_EQ(c.sDigest, Md5Hex(c.sInput)) << c.sInput;

    // Fed in uneven pieces, the digest is the same.
    const std::string s = Compressible(1000);
    WQMD5 md5;
    // Pieces of 37 bytes do not line up with the 64-byte blocks of MD5, so the buffering between
    // Update calls is exercised. 1000 bytes make 27 pieces of 37 and a last one of 1, which the
    // min cuts to size.
    for (size_t i = 0; i < s.size(); i += 37) md5.Update(s.data() + i, std::min<size_t>(37, s.size() - i));
    unsigned char aub[16];
    md5.Final(aub);
    char sz[33];
    for (int i = 0; i < 16; ++i) std::snprintf(sz + 2 * i, 3, "%02x", aub[i]);
    EXPECT_EQ(Md5Hex(s), sz);
}

TEST(WQODigitalSignatureTest, SaltDefaultsToTheFixedTextAndCanBeSet)
{
    const WQString sDefault(WQFX_DEFAULT_CHECKSUM_SALT);
    // Pins the length of the default salt. A changed salt would make files signed with the old one
    // fail to verify.
    ASSERT_EQ(47, sDefault.Length());
    for (int i = 0; i < sDefault.Length(); ++i) EXPECT_TRUE(sDefault[i] >= 32 && sDefault[i] < 127);

    WQODigitalSignature checksum;
    const std::string sSignature = S(checksum.ComputeSignature(W("abc")));
    // The salt follows the text: the digest is taken over "abc" and then the salt, not the other
    // way round.
    EXPECT_EQ(Upper(Md5Hex("abc" + S(sDefault))), sSignature);
    EXPECT_EQ(32u, sSignature.size());
    EXPECT_EQ(std::string::npos, sSignature.find_first_not_of("0123456789ABCDEF"));

    WQODigitalSignature salted(W("another salt"));
    EXPECT_EQ(Upper(Md5Hex("abcanother salt")), S(salted.ComputeSignature(W("abc"))));

    // A new access object starts with the same default, so files can be signed and verified
    // without setting a salt.
    WQFxAccess access;
    EXPECT_TRUE(access.GetChecksumSalt() == sDefault);
}

class WQFxSignatureTest : public ZipTest
{
protected:
    // Writes a file with the entries, in order; the entry text is its name unless given.
    std::string MakeFile(const std::string& sName, const std::vector<std::pair<std::string, std::string>>& aEntries,
                         bool bSign = true)
    {
        const std::string sPath = Path(sName);
        WQFxAccess access;
        EXPECT_TRUE(access.Open(W(sPath), WQ_ZIP_CREATE));
        // Must come before Close, because the signature is computed and stored there; no step here
        // stores one explicitly.
        access.SetCreateDigitalSignature(bSign);
        rvk::ref<rvk::XmlDocument> doc = access.CreateMainDocument(W("App"), W("Vendor"), nullptr);
        EXPECT_TRUE(access.WriteXmlFile(W("WQF.xml"), *doc, false));
        for (const auto& entry : aEntries) EXPECT_TRUE(access.WriteDataString(W(entry.first), W(entry.second)));
        EXPECT_TRUE(access.Close());
        return sPath;
    }

    // Returns the signature as it stands in the file, without recomputing it. Reading also
    // succeeds for an unsigned file, which gives an empty string.
    std::string StoredSignature(const std::string& sPath)
    {
        WQFxAccess access;
        EXPECT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_ONLY));
        WQString sSignature;
        EXPECT_TRUE(access.ReadDigitalSignature(&sSignature));
        return S(sSignature);
    }

    // Uses a new access object with the default salt, so a file signed with another salt gives
    // false here.
    bool Verifies(const std::string& sPath)
    {
        WQFxAccess access;
        EXPECT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_ONLY));
        return access.VerifyDigitalSignature();
    }
};

// Seven entries, of which five are signed. The folder match ignores case and looks only at the
// beginning, so "DATABASE002", "case2\Textures" and even "Casebook" count, while "UserData" and
// the root entries do not.
TEST_F(WQFxSignatureTest, ChecksumCoversDatabaseAndCaseEntriesInArchiveOrder)
{
    const std::string sPath = MakeFile("signed.wqfx", {{"Database001\\Database.xml", "db one"},
                                                       {"UserData\\note.txt", "not signed"},
                                                       {"DATABASE002\\x.dat", "db two"},
                                                       {"Case1\\Case.xml", "case one"},
                                                       {"case2\\Textures\\t.raw", "texture"},
                                                       {"Casebook\\b.txt", "book"},
                                                       {"Root.txt", "root"}});
    const std::string sSignature = StoredSignature(sPath);
    ASSERT_EQ(32u, sSignature.size());
    EXPECT_TRUE(Verifies(sPath));

    // Recomputed outside: the signed entries as unzip extracts them, in archive order, then the salt.
    CommandResult list = RunCommand("unzip -Z1 " + Quote(sPath));
    ASSERT_EQ(0, list.iStatus) << list.sOutput;
    // The braces group the commands so that their outputs run together into a single md5sum.
    std::string sCommand = "{ ";
    size_t uiStart = 0;
    int iSigned = 0;
    while (uiStart < list.sOutput.size())
    {
        size_t uiEnd = list.sOutput.find('\n', uiStart);
        const std::string sName = list.sOutput.substr(uiStart, uiEnd - uiStart);
        uiStart = uiEnd + 1;
        // Takes the part before the last slash: "case2/Textures/t.raw" gives "CASE2/TEXTURES". A
        // name without a slash gives an empty folder, which leaves out Root.txt and WQF.xml.
        const std::string sFolder = Upper(sName.substr(0, sName.rfind('/') == std::string::npos ? 0 : sName.rfind('/')));
        if (sFolder.rfind("DATABASE", 0) == 0 || sFolder.rfind("CASE", 0) == 0)
        {
            sCommand += "unzip -p " + Quote(sPath) + " " + Quote(sName) + "; ";
            ++iSigned;
        }
    }
    EXPECT_EQ(5, iSigned);
    // printf '%s' adds no newline after the salt; an extra byte would change the digest.
    sCommand += "printf '%s' " + Quote(S(WQString(WQFX_DEFAULT_CHECKSUM_SALT))) + "; } | md5sum";
    CommandResult md5 = RunCommand(sCommand);
    ASSERT_EQ(0, md5.iStatus) << md5.sOutput;
    // md5sum prints the 32 digits in lower case, followed by a file name column that is cut off
    // here.
    EXPECT_EQ(sSignature, Upper(md5.sOutput.substr(0, 32)));

    // One changed byte of a signed entry no longer verifies; a changed main document still does.
    std::string sBytes = ReadFileBytes(sPath);
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_WRITE));
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        ASSERT_TRUE(access.ReadAndValidateMainDocumentFile(doc.p()));
        // The document was read from the archive with its signature in it, so writing it back
        // keeps the stored value. The main document lies outside the signed folders and can change
        // freely.
        WQFxAccess::GetFileInfoElement(doc.p(), W("VendorName"))->setValueText("Changed");
        ASSERT_TRUE(access.WriteMainDocument(*doc));
        ASSERT_TRUE(access.Close());
    }
    EXPECT_TRUE(Verifies(sPath));
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_WRITE));
        // The length of 9 takes in the terminating zero of the eight-character literal.
        ASSERT_TRUE(access.WriteDataRaw(W("Case1\\Case.xml"), "case onE", 9, true));
        ASSERT_TRUE(access.Close());
    }
    EXPECT_FALSE(Verifies(sPath));
    // Signing was not switched on for this access, so Close left the old signature in place. The
    // mismatch therefore comes from the contents alone.
    EXPECT_EQ(sSignature, StoredSignature(sPath));
}

TEST_F(WQFxSignatureTest, OnlyContentsAndTheirOrderCount)
{
    // The first two files hold "one" then "two" under different names and must agree. The third
    // has the same entries as the first in reverse order and must differ.
    const std::string sA = StoredSignature(MakeFile("a.wqfx", {{"Database001\\a", "one"}, {"Case1\\b", "two"}}));
    const std::string sNames = StoredSignature(MakeFile("b.wqfx", {{"Database009\\x", "one"}, {"CaseZ\\y", "two"}}));
    const std::string sSwapped = StoredSignature(MakeFile("c.wqfx", {{"Case1\\b", "two"}, {"Database001\\a", "one"}}));
    EXPECT_EQ(sA, sNames);
    EXPECT_NE(sA, sSwapped);

    // Without signed entries the checksum is that of the salt alone.
    const std::string sNone = StoredSignature(MakeFile("d.wqfx", {{"UserData\\u.txt", "user"}}));
    EXPECT_EQ(Upper(Md5Hex(S(WQString(WQFX_DEFAULT_CHECKSUM_SALT)))), sNone);
}

TEST_F(WQFxSignatureTest, UnsignedFilesAndAppendsKeepTheirState)
{
    const std::string sPath = MakeFile("plain.wqfx", {{"Database001\\a", "one"}}, false);
    EXPECT_EQ("", StoredSignature(sPath));
    EXPECT_FALSE(Verifies(sPath));

    // An appended signed file is signed again over its new contents.
    const std::string sSigned = MakeFile("append.wqfx", {{"Database001\\a", "one"}});
    const std::string sBefore = StoredSignature(sSigned);
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sSigned), WQ_ZIP_READ_WRITE));
        access.SetOverwriteExisting();
        bool bSigned = false;
        ASSERT_TRUE(access.GetFileDetails(nullptr, &bSigned, nullptr, nullptr));
        EXPECT_TRUE(bSigned);
        // Opening for append does not by itself renew a signature. Without this call the stored
        // value would still describe the contents before the append, and verification would fail.
        access.SetCreateDigitalSignature(bSigned);
        ASSERT_TRUE(access.WriteDataString(W("Database001\\b"), W("two")));
        ASSERT_TRUE(access.Close());
    }
    EXPECT_NE(sBefore, StoredSignature(sSigned));
    EXPECT_TRUE(Verifies(sSigned));
    EXPECT_EQ(0, RunCommand("unzip -t " + Quote(sSigned)).iStatus);

    // A file written with another salt verifies only with that salt.
    const std::string sSalted = Path("salted.wqfx");
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sSalted), WQ_ZIP_CREATE));
        // The salt has to be in place before Close, where the signature is computed.
        access.SetChecksumSalt(W("a different salt"));
        access.SetCreateDigitalSignature(true);
        ASSERT_TRUE(access.WriteMainDocument(*access.CreateMainDocument(W("a"), W("v"), nullptr)));
        ASSERT_TRUE(access.WriteDataString(W("Database001\\a"), W("one")));
        ASSERT_TRUE(access.Close());
        // The same object is opened again and still holds its salt, so it verifies the file.
        // Verifies below starts from the default salt and must fail.
        ASSERT_TRUE(access.Open(W(sSalted), WQ_ZIP_READ_ONLY));
        EXPECT_TRUE(access.VerifyDigitalSignature());
    }
    EXPECT_FALSE(Verifies(sSalted));
}

TEST_F(WQFxSignatureTest, StoreAddsAMissingElementAndNeedsFileInfo)
{
    const std::string sPath = Path("store.wqfx");
    WQFxAccess access;
    ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_CREATE));
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    // The document has a FileInfo element but no signature element, so storing has to create one.
    doc->createRootElement("WQF", -1, "")->addChildElement("FileInfo", "");
    ASSERT_TRUE(access.WriteMainDocument(*doc));
    ASSERT_TRUE(access.StoreDigitalSignature(W("0123456789ABCDEF0123456789ABCDEF")));
    WQString sRead;
    ASSERT_TRUE(access.ReadDigitalSignature(&sRead));
    EXPECT_EQ("0123456789ABCDEF0123456789ABCDEF", S(sRead));

    // Without FileInfo there is no place for the signature, and storing reports failure.
    rvk::ref<rvk::XmlDocument> bare = rvk::XmlDocument::create();
    bare->createRootElement("WQF", -1, "");
    ASSERT_TRUE(access.WriteMainDocument(*bare));
    ConsoleCapture console;
    EXPECT_FALSE(access.StoreDigitalSignature(W("X")));
    EXPECT_NE(std::string::npos, console.text().find("No <FileInfo> present"));
    EXPECT_RVK_ASSERT(access.CreateDigitalSignature(nullptr), "psSignature");

    // Signing at close fails when the main document is gone: the close reports it.
    access.SetCreateDigitalSignature(true);
    ASSERT_TRUE(access.WriteDataRaw(W("WQF.xml"), "not xml", 7, true));
    // Drops the earlier message, so that the search below sees only what Close reports.
    console.clear();
    EXPECT_FALSE(access.Close());
    // A failed close still leaves the object closed.
    EXPECT_TRUE(access.IsClosed());
    EXPECT_NE(std::string::npos, console.text().find("Error reading main document (WQF.xml) file."));
    // Nothing was committed: a new file whose close failed is not there.
    EXPECT_FALSE(std::filesystem::exists(sPath));
}

TEST_F(WQFxSignatureTest, OneCommitCarriesTheSignatureAndAFailedSigningChangesNothing)
{
    const std::string sPath = MakeFile("one.wqfx", {{"Database001\\a", "one"}, {"Case1\\b", "two"}});
    // The main document, rewritten with the signature, comes last.
    {
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
        // MakeFile writes WQF.xml first. Its place at the end shows that signing at close replaced
        // it after the other entries.
        EXPECT_EQ(Names(zip), (std::vector<std::string>{"Database001\\a", "Case1\\b", "WQF.xml"}));
    }
    EXPECT_TRUE(Verifies(sPath));

    // An append whose signing fails leaves the file as it was, byte for byte.
    const std::string sBefore = ReadFileBytes(sPath);
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(W(sPath), WQ_ZIP_READ_WRITE));
        access.SetCreateDigitalSignature(true);
        ASSERT_TRUE(access.WriteDataString(W("Database001\\c"), W("three")));
        // Signing must read the main document to put the signature in, so unreadable contents make
        // Close fail after another entry has already been added.
        ASSERT_TRUE(access.WriteDataRaw(W("WQF.xml"), "not xml", 7, true));
        ConsoleCapture console;
        EXPECT_FALSE(access.Close());
    }
    EXPECT_EQ(ReadFileBytes(sPath), sBefore);
    // Lists the folder to show that the failed append left no extra file beside the archive. The
    // entry named "spool" is left out of the comparison.
    EXPECT_EQ(std::vector<std::string>{"one.wqfx"}, [this] {
        std::vector<std::string> aNames;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            if (entry.path().filename() != "spool") aNames.push_back(entry.path().filename());
        return aNames;
    }());
}

}  // namespace
