// One reader of an existing archive in every mode: what a read session sees is what an append
// session sees and what its commit keeps, and where readers would part on a directory, the
// archive is refused with a message naming what and where.
#include "ZipTestSupport.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

void Put16(std::string& s, uint32_t uiValue)
{
    s.push_back(static_cast<char>(uiValue & 0xFF));
    s.push_back(static_cast<char>((uiValue >> 8) & 0xFF));
}

void Put32(std::string& s, uint32_t uiValue)
{
    Put16(s, uiValue & 0xFFFF);
    Put16(s, uiValue >> 16);
}

void Set32(std::string& s, size_t uiAt, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i) s[uiAt + i] = static_cast<char>(uiValue >> (8 * i));
}

void Set16(std::string& s, size_t uiAt, uint32_t uiValue)
{
    for (int i = 0; i < 2; ++i) s[uiAt + i] = static_cast<char>(uiValue >> (8 * i));
}

uint32_t Crc(const std::string& s)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// A stored entry as a test writes it, extra fields given whole.
struct Piece
{
    std::string sName;
    std::string sData;
    std::string sCentralExtra;
    uint32_t uiFlags = 0;
};

// What a local header and a directory record both give: version needed, flags, method, time,
// CRC, sizes and the name's length.
void PutCommon(std::string& s, const Piece& piece)
{
    Put16(s, 10);
    Put16(s, piece.uiFlags);
    Put16(s, 0);
    Put32(s, 0x5a210000);
    Put32(s, Crc(piece.sData));
    Put32(s, static_cast<uint32_t>(piece.sData.size()));
    Put32(s, static_cast<uint32_t>(piece.sData.size()));
    Put16(s, static_cast<uint32_t>(piece.sName.size()));
}

// Local headers and data of the pieces, from byte uiBase of the file on.
struct Laid
{
    std::string sBytes;
    std::vector<uint32_t> aOffsets;
};

Laid Lay(const std::vector<Piece>& aPieces, uint32_t uiBase = 0)
{
    Laid laid;
    for (const Piece& piece : aPieces)
    {
        laid.aOffsets.push_back(uiBase + static_cast<uint32_t>(laid.sBytes.size()));
        std::string& s = laid.sBytes;
        Put32(s, 0x04034b50);
        PutCommon(s, piece);
        Put16(s, 0);
        s += piece.sName + piece.sData;
    }
    return laid;
}

// The directory of the pieces laid at the offsets; aRecords gets where each record begins in it.
std::string Directory(const std::vector<Piece>& aPieces, const std::vector<uint32_t>& aOffsets,
                      std::vector<size_t>* paRecords = nullptr)
{
    std::string s;
    for (size_t i = 0; i < aPieces.size(); ++i)
    {
        const Piece& piece = aPieces[i];
        if (paRecords) paRecords->push_back(s.size());
        Put32(s, 0x02014b50);
        Put16(s, 0x0314);
        PutCommon(s, piece);
        Put16(s, static_cast<uint32_t>(piece.sCentralExtra.size()));
        Put16(s, 0);
        Put16(s, 0);
        Put16(s, 0);
        Put32(s, 0x81a40000);
        Put32(s, aOffsets[i]);
        s += piece.sName + piece.sCentralExtra;
    }
    return s;
}

std::string EndRecord(size_t uiCount, size_t uiSize, size_t uiOffset, const std::string& sComment = "")
{
    std::string s;
    Put32(s, 0x06054b50);
    Put32(s, 0);
    Put16(s, static_cast<uint32_t>(uiCount));
    Put16(s, static_cast<uint32_t>(uiCount));
    Put32(s, static_cast<uint32_t>(uiSize));
    Put32(s, static_cast<uint32_t>(uiOffset));
    Put16(s, static_cast<uint32_t>(sComment.size()));
    return s + sComment;
}

// A whole archive of stored pieces; where its records and its end record lie.
struct Archive
{
    std::string sBytes;
    std::vector<size_t> aRecords;
    size_t uiEnd = 0;
};

Archive Build(const std::vector<Piece>& aPieces)
{
    Archive archive;
    const Laid laid = Lay(aPieces);
    std::vector<size_t> aRecords;
    const std::string sDirectory = Directory(aPieces, laid.aOffsets, &aRecords);
    for (size_t uiAt : aRecords) archive.aRecords.push_back(laid.sBytes.size() + uiAt);
    archive.uiEnd = laid.sBytes.size() + sDirectory.size();
    archive.sBytes = laid.sBytes + sDirectory + EndRecord(aPieces.size(), sDirectory.size(), laid.sBytes.size());
    return archive;
}

// The Unicode path field: version, CRC of the stored name, the name in UTF-8.
std::string UnicodePath(uint32_t uiVersion, uint32_t uiCrc, const std::string& sName)
{
    std::string s;
    Put16(s, 0x7075);
    Put16(s, static_cast<uint32_t>(5 + sName.size()));
    s.push_back(static_cast<char>(uiVersion));
    Put32(s, uiCrc);
    return s + sName;
}

// Names and bytes of every entry, or the refusal of the one that does not read.
std::vector<std::string> Listed(WQZipArchive& zip)
{
    std::vector<std::string> aItems;
    for (int i = 0; i < zip.GetCount(); ++i)
    {
        WQZipEntryInfo info;
        EXPECT_TRUE(zip.GetFileInfo(i, info));
        EXPECT_EQ(i, zip.FindFile(info.GetFileName()));
        WQZipMemFile target;
        const std::string sError = RefusalOf([&] { zip.ExtractFile(i, target); });
        aItems.push_back(info.GetFileName() + "=" +
                         (sError.empty() ? std::string(static_cast<const char*>(target.GetData()), target.GetLength())
                                         : "refused: " + sError));
    }
    return aItems;
}

enum class Way
{
    READ_FILE,
    APPEND_FILE,
    READ_MEMORY,
    APPEND_MEMORY
};
const Way EVERY_WAY[] = {Way::READ_FILE, Way::APPEND_FILE, Way::READ_MEMORY, Way::APPEND_MEMORY};

const char* Named(Way eWay)
{
    switch (eWay)
    {
    case Way::READ_FILE: return "read session";
    case Way::APPEND_FILE: return "append session";
    case Way::READ_MEMORY: return "read session in memory";
    default: return "append session in memory";
    }
}

// What a session opened that way lists, or its refusal; an append session adds nothing and is
// closed, so the file stays as it was.
std::string OpenedAs(Way eWay, const std::string& sPath, const std::string& sPassword, std::vector<std::string>* paItems)
{
    WQZipArchive zip;
    if (!sPassword.empty()) zip.SetPassword(sPassword);
    WQZipMemFile memory;
    const std::string sBytes = ReadFileBytes(sPath);
    memory.Write(sBytes.data(), sBytes.size());
    const bool bAppend = eWay == Way::APPEND_FILE || eWay == Way::APPEND_MEMORY;
    const WQZipArchive::OpenMode eMode = bAppend ? WQZipArchive::OPEN_READ_WRITE : WQZipArchive::OPEN_READ_ONLY;
    const std::string sRefusal = RefusalOf([&] {
        if (eWay == Way::READ_MEMORY || eWay == Way::APPEND_MEMORY) zip.Open(memory, eMode);
        else zip.Open(sPath, eMode);
    });
    if (!sRefusal.empty())
    {
        EXPECT_TRUE(zip.IsClosed());
        return sRefusal;
    }
    *paItems = Listed(zip);
    zip.Close();
    return std::string();
}

// The Python helper that describes an archive as the standard library reads it.
const char* PYTHON_DESCRIBE = R"PY(
import hashlib, struct, sys, zipfile
path, password = sys.argv[1], sys.argv[2].encode()
raw = open(path, 'rb').read()
made = {0x0001, 0x9901, 0x7075, 0x6375}
def carried(extra):
    out, i = b'', 0
    while i + 4 <= len(extra):
        tag, n = struct.unpack('<HH', extra[i:i + 4])
        if tag not in made: out += extra[i:i + 4 + n]
        i += 4 + n
    return out.hex()
with zipfile.ZipFile(path) as z:
    for info in z.infolist():
        at = info.header_offset
        n, m = struct.unpack('<HH', raw[at + 26:at + 30])
        stored = raw[at + 30 + n + m:at + 30 + n + m + info.compress_size]
        local = raw[at + 30 + n:at + 30 + n + m]
        try:
            data = z.read(info, pwd=password or None).hex()
        except Exception as e:
            data = 'unread'
        print('\t'.join(str(x) for x in [info.filename, info.file_size, data, info.compress_type, info.CRC,
              info.compress_size, info.date_time, info.external_attr, info.create_system, info.internal_attr,
              info.flag_bits & 0x0007, carried(info.extra), carried(local), info.comment.hex(),
              hashlib.sha256(stored).hexdigest()]))
)PY";

// Per entry: name, size, bytes read (hex, or "unread"), then what its records keep.
std::vector<std::vector<std::string>> DescribedByPython(const std::string& sScript, const std::string& sPath,
                                                        const std::string& sPassword)
{
    const CommandResult result = RunCommand("python3 " + Quote(sScript) + " " + Quote(sPath) + " " + Quote(sPassword));
    EXPECT_EQ(0, result.iStatus) << result.sOutput;
    std::vector<std::vector<std::string>> aEntries;
    std::istringstream lines(result.sOutput);
    for (std::string sLine; std::getline(lines, sLine);)
    {
        std::vector<std::string> aFields;
        std::istringstream fields(sLine);
        for (std::string sField; std::getline(fields, sField, '\t');) aFields.push_back(sField);
        aEntries.push_back(aFields);
    }
    return aEntries;
}

std::string Hex(const std::string& s)
{
    static const char* DIGITS = "0123456789abcdef";
    std::string sHex;
    for (unsigned char c : s) sHex += std::string{DIGITS[c >> 4], DIGITS[c & 15]};
    return sHex;
}

}  // namespace

// Each way of opening a damaged directory refuses it with the same message, which names what is
// wrong and where, and leaves the file as it was.
TEST_F(ZipTest, DirectoriesReadersPartOnAreRefusedNamingWhatAndWhere)
{
    std::string sExtra;
    Put16(sExtra, 0x000a);
    Put16(sExtra, 4);
    sExtra += "abcd";
    const Archive good = Build({{"a.txt", "alpha", ""}, {"b.txt", "beta", sExtra}, {"c.txt", "gamma", ""}});
    const size_t uiA = good.aRecords[0], uiB = good.aRecords[1], uiC = good.aRecords[2], uiEnd = good.uiEnd;
    auto with = [&](auto change) {
        std::string s = good.sBytes;
        change(s);
        return s;
    };
    const size_t uiDirectorySize = uiEnd - uiA;
    struct Case
    {
        const char* szName;
        std::string sBytes;
        std::string sRefusal;
    };
    const Case aCases[] = {
        {"an entry count short of the records", with([&](std::string& s) { Set16(s, uiEnd + 8, 2), Set16(s, uiEnd + 10, 2); }),
         "the 2 records its end record gives fill " + std::to_string(uiC - uiA) + " of the " +
             std::to_string(uiDirectorySize) + " bytes of its directory"},
        {"bytes left after the last record", with([&](std::string& s) {
             s.insert(uiEnd, 4, '\0');
             Set32(s, uiEnd + 4 + 12, static_cast<uint32_t>(uiDirectorySize + 4));
         }),
         "the 3 records its end record gives fill " + std::to_string(uiDirectorySize) + " of the " +
             std::to_string(uiDirectorySize + 4) + " bytes of its directory"},
        {"a directory shorter than its records", with([&](std::string& s) {
             Set32(s, uiEnd + 12, static_cast<uint32_t>(uiDirectorySize - 10));
         }),
         "record 3 of its directory runs past the " + std::to_string(uiDirectorySize - 10) + " bytes its end record gives"},
        {"an extra field past its record", with([&](std::string& s) { Set16(s, uiB + 46 + 5 + 2, 5); }),
         "an extra field of entry 2 ('b.txt') runs past its record"},
        {"a size of 0xFFFFFFFF", with([&](std::string& s) { Set32(s, uiA + 24, 0xFFFFFFFFu); }),
         "entry 1 ('a.txt') gives its size as 0xFFFFFFFF without a Zip64 field"},
        {"a stored size of 0xFFFFFFFF", with([&](std::string& s) { Set32(s, uiB + 20, 0xFFFFFFFFu); }),
         "entry 2 ('b.txt') gives its stored size as 0xFFFFFFFF without a Zip64 field"},
        {"an offset of 0xFFFFFFFF", with([&](std::string& s) { Set32(s, uiC + 42, 0xFFFFFFFFu); }),
         "entry 3 ('c.txt') gives its header offset as 0xFFFFFFFF without a Zip64 field"},
        {"method 99 without its field", with([&](std::string& s) { Set16(s, uiA + 10, 99); }),
         "entry 1 ('a.txt') is WinZip AES encrypted (method 99) without its AES field"},
        {"a NUL in a name", with([&](std::string& s) { s[uiB + 46 + 1] = '\0'; }), "the name of entry 2 holds a NUL byte"},
        {"the archive twice over", good.sBytes + good.sBytes,
         "two end records, at bytes " + std::to_string(uiEnd) + " and " + std::to_string(good.sBytes.size() + uiEnd) +
             ", each give a directory"},
    };
    const std::string sPath = Path("case.zip");
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        WriteFileBytes(sPath, c.sBytes);
        for (Way eWay : EVERY_WAY)
        {
            SCOPED_TRACE(Named(eWay));
            std::vector<std::string> aItems;
            const std::string sRefusal = OpenedAs(eWay, sPath, "", &aItems);
            EXPECT_NE(std::string::npos, sRefusal.find("Zip archive inconsistent: " + c.sRefusal)) << sRefusal;
            if (eWay == Way::READ_FILE || eWay == Way::APPEND_FILE)
            {
                EXPECT_NE(std::string::npos, sRefusal.find("'" + sPath + "'")) << sRefusal;
            }
        }
        EXPECT_EQ(c.sBytes, ReadFileBytes(sPath));
    }
    WriteFileBytes(sPath, good.sBytes);
    for (Way eWay : EVERY_WAY)
    {
        std::vector<std::string> aItems;
        EXPECT_EQ("", OpenedAs(eWay, sPath, "", &aItems)) << Named(eWay);
        EXPECT_EQ((std::vector<std::string>{"a.txt=alpha", "b.txt=beta", "c.txt=gamma"}), aItems) << Named(eWay);
    }
}

// A file whose tail holds the end records of two directories over the same entries, each fitting
// the file: every way of opening it refuses it alike, and an append leaves it as it was. With one
// of the two not giving a directory, every way reads the other, each entry as its own bytes.
TEST_F(ZipTest, AFileOfTwoDirectoriesReadsOneWayOrNone)
{
    const std::vector<Piece> aPieces = {{"a.txt", "the first", ""}, {"b.txt", "the second", ""}, {"c.txt", "third", ""}};
    const Laid laid = Lay(aPieces);
    // Model A: every entry. Model B, in A's comment: a.txt naming the second entry's bytes.
    const std::string sA = Directory(aPieces, laid.aOffsets);
    const std::string sB = Directory({{"a.txt", "the second", ""}}, {laid.aOffsets[1]});
    const size_t uiAAt = laid.sBytes.size();
    const size_t uiBAt = uiAAt + sA.size() + 22;
    const std::string sTwoFaced = laid.sBytes + sA + EndRecord(3, sA.size(), uiAAt, sB + EndRecord(1, sB.size(), uiBAt));
    // The same with B's end record counting one record more than B holds.
    const std::string sOneFace = laid.sBytes + sA + EndRecord(3, sA.size(), uiAAt, sB + EndRecord(2, sB.size(), uiBAt));

    const std::string sPath = Path("two.zip");
    WriteFileBytes(sPath, sTwoFaced);
    for (Way eWay : EVERY_WAY)
    {
        SCOPED_TRACE(Named(eWay));
        std::vector<std::string> aItems;
        const std::string sRefusal = OpenedAs(eWay, sPath, "", &aItems);
        EXPECT_NE(std::string::npos, sRefusal.find("two end records, at bytes " + std::to_string(uiAAt + sA.size()) + " and " +
                                                   std::to_string(uiBAt + sB.size()) + ", each give a directory"))
            << sRefusal;
    }
    {
        WQZipArchive zip;
        EXPECT_FALSE(RefusalOf([&] { zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE); }).empty());
        EXPECT_EQ("", RefusalOf([&] { zip.Close(); }));
    }
    EXPECT_EQ(sTwoFaced, ReadFileBytes(sPath));

    WriteFileBytes(sPath, sOneFace);
    const std::vector<std::string> aExpected = {"a.txt=the first", "b.txt=the second", "c.txt=third"};
    for (Way eWay : EVERY_WAY)
    {
        SCOPED_TRACE(Named(eWay));
        std::vector<std::string> aItems;
        EXPECT_EQ("", OpenedAs(eWay, sPath, "", &aItems));
        EXPECT_EQ(aExpected, aItems);
    }
    // An append keeps the model whole, and adds to it.
    {
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
        ASSERT_TRUE(AddText(zip, "d.txt", "fourth"));
        EXPECT_EQ("the first", ReadText(zip, "a.txt"));
        zip.Close();
    }
    std::vector<std::string> aItems;
    EXPECT_EQ("", OpenedAs(Way::READ_FILE, sPath, "", &aItems));
    std::vector<std::string> aAppended = aExpected;
    aAppended.push_back("d.txt=fourth");
    EXPECT_EQ(aAppended, aItems);
    EXPECT_EQ("", LibzipReadFailures(sPath, nullptr));
}

// The Unicode path field names an entry whose stored name is in another encoding, as long as the
// CRC it carries is the stored name's; every way of opening reads the same names, and an append
// keeps them.
TEST_F(ZipTest, TheUnicodePathFieldNamesItsEntryWhileItsCrcFits)
{
    const std::string sStored = "caf\x82.txt";  // code page 437
    const std::string sUtf8 = "caf\xc3\xa9.txt";
    struct Case
    {
        const char* szName;
        std::string sField;
        std::string sListed;  // empty: refused
        std::string sRefusal;
    };
    const Case aCases[] = {
        {"a field that fits", UnicodePath(1, Crc(sStored), sUtf8), sUtf8, ""},
        {"a field of another name's CRC", UnicodePath(1, Crc("other"), sUtf8), sStored, ""},
        {"a field of another version", UnicodePath(2, Crc(sStored), sUtf8), sStored, ""},
        {"a field that is not UTF-8", UnicodePath(1, Crc(sStored), "caf\xff.txt"), "",
         "the Unicode path of entry 1 ('" + sStored + "') is not a name in UTF-8"},
        {"a field cut short", std::string("\x75\x70\x03\x00\x01\x00\x00", 7), "",
         "the Unicode path field of entry 1 ('" + sStored + "') is cut short"},
    };
    const std::string sPath = Path("names.zip");
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        WriteFileBytes(sPath, Build({{sStored, "named", c.sField}, {"plain.txt", "plain", ""}}).sBytes);
        for (Way eWay : EVERY_WAY)
        {
            SCOPED_TRACE(Named(eWay));
            std::vector<std::string> aItems;
            const std::string sRefusal = OpenedAs(eWay, sPath, "", &aItems);
            if (c.sListed.empty())
            {
                EXPECT_NE(std::string::npos, sRefusal.find(c.sRefusal)) << sRefusal;
                continue;
            }
            EXPECT_EQ("", sRefusal);
            EXPECT_EQ((std::vector<std::string>{c.sListed + "=named", "plain.txt=plain"}), aItems);
        }
        if (c.sListed.empty()) continue;
        WQZipArchive zip;
        zip.Open(sPath, WQZipArchive::OPEN_READ_WRITE);
        ASSERT_TRUE(AddText(zip, "new.txt", "new"));
        zip.Close();
        std::vector<std::string> aItems;
        EXPECT_EQ("", OpenedAs(Way::READ_FILE, sPath, "", &aItems));
        EXPECT_EQ((std::vector<std::string>{c.sListed + "=named", "plain.txt=plain", "new.txt=new"}), aItems);
    }

    // A name flagged UTF-8 that is not reads as its bytes; an append, whose writer takes no such
    // name, refuses it at its open, naming the entry.
    WriteFileBytes(sPath, Build({{"a\x80.txt", "flagged", "", 0x0800}}).sBytes);
    std::vector<std::string> aItems;
    EXPECT_EQ("", OpenedAs(Way::READ_FILE, sPath, "", &aItems));
    EXPECT_EQ((std::vector<std::string>{"a\x80.txt=flagged"}), aItems);
    EXPECT_NE(std::string::npos, OpenedAs(Way::APPEND_FILE, sPath, "", &aItems).find("entry 1 ('a\x80.txt') cannot be kept"));
}

// Archives of other writers: what the SDK reads is what Python's zipfile reads, or a refusal
// naming the entry; an append keeps every entry's stored bytes and records as they were (an entry
// of traditional encryption checked against its time is encrypted again), and the result opens
// in the other readers.
TEST_F(ZipTest, OtherWritersArchivesReadAsTheyReadThemAndAppendsKeepThem)
{
    const std::string sScript = Path("describe.py");
    WriteFileBytes(sScript, PYTHON_DESCRIBE);
    const std::string sFolder = Path("in");
    std::filesystem::create_directories(sFolder + "/Database001");
    WriteFileBytes(sFolder + "/WQF.xml", Compressible(3000));
    WriteFileBytes(sFolder + "/Database001/Nodes0001.dat", Incompressible(70000));
    WriteFileBytes(sFolder + "/empty.txt", "");
    const std::string sFiles = "WQF.xml Database001/Nodes0001.dat empty.txt";
    const std::string sIn = "cd " + Quote(sFolder) + " && ";
    const std::string sOut = Path("out.zip");
    // Entries of the files, one more written whole, comments on two; to a pipe, with data descriptors.
    const std::string sWriter = Path("write.py");
    WriteFileBytes(sWriter, "import sys, zipfile\n"
                            "out, method = sys.argv[1], getattr(zipfile, sys.argv[2])\n"
                            "z = zipfile.ZipFile(sys.stdout.buffer if out == '-' else out, 'w', method)\n"
                            "for name in sys.argv[3:]: z.write(name)\n"
                            "z.writestr('comment.txt', b'commented')\n"
                            "z.infolist()[0].comment = b'first'\n"
                            "z.infolist()[-1].comment = b'last'\n"
                            "z.close()\n");
    auto python = [&](const std::string& sOutArg, const char* szMethod) {
        return "python3 " + Quote(sWriter) + " " + sOutArg + " " + szMethod + " " + sFiles;
    };
    struct Case
    {
        const char* szName;
        std::string sCommand;
        std::string sPassword;
    };
    const Case aCases[] = {
        {"Python stored", sIn + python(Quote(sOut), "ZIP_STORED"), ""},
        {"Python deflated", sIn + python(Quote(sOut), "ZIP_DEFLATED"), ""},
        {"Python bzip2", sIn + python(Quote(sOut), "ZIP_BZIP2"), ""},
        {"Python lzma", sIn + python(Quote(sOut), "ZIP_LZMA"), ""},
        {"Python streamed", sIn + python("-", "ZIP_DEFLATED") + " | cat > " + Quote(sOut), ""},
        {"zip -0 with a comment", sIn + "zip -q -0 " + Quote(sOut) + " " + sFiles + " && echo remark | zip -q -z " + Quote(sOut), ""},
        {"zip -fz", sIn + "zip -q -fz " + Quote(sOut) + " " + sFiles, ""},
        {"zip -fd", sIn + "zip -q -fd " + Quote(sOut) + " " + sFiles, ""},
        {"zip piped", sIn + "cat WQF.xml | zip -q - - > " + Quote(sOut), ""},
        {"zip -P", sIn + "zip -q -P secret " + Quote(sOut) + " " + sFiles, "secret"},
        {"7z AES-256", sIn + "7z a -tzip -bso0 -psecret -mem=AES256 " + Quote(sOut) + " " + sFiles, "secret"},
        {"7z ZipCrypto", sIn + "7z a -tzip -bso0 -psecret -mem=ZipCrypto " + Quote(sOut) + " " + sFiles, "secret"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::filesystem::remove(sOut);
        ASSERT_EQ(0, RunCommand(c.sCommand).iStatus) << c.sCommand;
        const std::vector<std::vector<std::string>> aBefore = DescribedByPython(sScript, sOut, c.sPassword);
        ASSERT_FALSE(aBefore.empty());
        std::vector<std::string> aRead;
        ASSERT_EQ("", OpenedAs(Way::READ_FILE, sOut, c.sPassword, &aRead));
        ASSERT_EQ(aBefore.size(), aRead.size());
        std::vector<std::string> aReadInAppend;
        ASSERT_EQ("", OpenedAs(Way::APPEND_FILE, sOut, c.sPassword, &aReadInAppend));
        EXPECT_EQ(aRead, aReadInAppend);
        for (size_t i = 0; i < aRead.size(); ++i)
        {
            const std::vector<std::string>& aTheirs = aBefore[i];
            std::string sName = aTheirs[0];
            std::replace(sName.begin(), sName.end(), '/', '\\');
            const std::string sOurs = aRead[i];
            ASSERT_EQ(0u, sOurs.rfind(sName + "=", 0)) << sOurs;
            const std::string sBytes = sOurs.substr(sName.size() + 1);
            if (sBytes.rfind("refused: ", 0) == 0)
            {
                // What the library cannot decode is named.
                EXPECT_NE(std::string::npos, sBytes.find("entry '" + sName + "'")) << sBytes;
                continue;
            }
            EXPECT_EQ(aTheirs[1], std::to_string(sBytes.size())) << sName;
            if (aTheirs[2] != "unread")
            {
                EXPECT_EQ(aTheirs[2], Hex(sBytes)) << sName;
            }
        }

        {
            WQZipArchive zip;
            if (!c.sPassword.empty())
            {
                ASSERT_TRUE(zip.SetPassword(c.sPassword));
            }
            zip.Open(sOut, WQZipArchive::OPEN_READ_WRITE);
            ASSERT_TRUE(AddText(zip, "added.txt", "added"));
            zip.Close();
        }
        const std::vector<std::vector<std::string>> aAfter = DescribedByPython(sScript, sOut, c.sPassword);
        ASSERT_EQ(aBefore.size() + 1, aAfter.size());
        for (size_t i = 0; i < aBefore.size(); ++i)
        {
            SCOPED_TRACE(aBefore[i][0]);
            std::vector<std::string> aWas = aBefore[i], aIs = aAfter[i];
            // Encrypted again: other stored bytes of the same data.
            if (c.sPassword == "secret" && std::string(c.szName) == "zip -P") aWas.back() = aIs.back() = "", aWas[5] = aIs[5] = "";
            EXPECT_EQ(aWas, aIs);
        }
        std::vector<std::string> aAppended;
        ASSERT_EQ("", OpenedAs(Way::READ_FILE, sOut, c.sPassword, &aAppended));
        aRead.push_back("added.txt=added");
        EXPECT_EQ(aRead, aAppended);
        const std::string sName = c.szName;
        // unzip reads neither method.
        if (sName != "Python lzma" && sName != "7z AES-256")
        {
            EXPECT_EQ(0, RunCommand("unzip -tq" + std::string(c.sPassword.empty() ? "" : " -P " + c.sPassword) + " " +
                                    Quote(sOut)).iStatus);
        }
        EXPECT_EQ(0, RunCommand("7z t -bso0 -bse0" + std::string(c.sPassword.empty() ? "" : " -p" + c.sPassword) + " " + Quote(sOut)).iStatus);
    }
}
