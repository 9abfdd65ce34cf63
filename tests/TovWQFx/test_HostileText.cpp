// Text the API takes reads back unit for unit, leaves the process as standard UTF-8 and gives
// XML entries every XML parser reads; text that no XML entry can hold is refused at its call.

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Case.h"
#include "Database.h"
#include "File.h"
#include "GeometryInfoBlock.h"
#include "StateInfoBlock.h"
#include "WQOWQFxAccess.h"
#include "WQOZipArchive.h"
#include "WQOZipMemFile.h"
#include "WqfxTestSupport.h"
#include "rvkXmlDocument.h"
#include "tovImage.h"
#include "tovPropertySet.h"
#include "tovRefCountedObject.h"
#include "tovVariant.h"
#include "tovVectors.h"

using tov::Image;
using tov::PropertySet;
using tov::PropertySetCollection;
using tov::PtrRef;
using tov::Str;
using tov::Variant;
using tov::wqfx::Block;
using tov::wqfx::Case;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::FileSettings;
using tov::wqfx::GeometryInfoBlock;
using tov::wqfx::StateInfoBlock;

namespace {

// One row of the table below: a label for the trace of a failing check, the text to store, and
// whether the text can also serve as the name of an archive entry.
struct Hostile
{
    const char* what;
    std::u16string text;
    // An entry name may not hold control characters (nor '/', '\\', ':' or "..").
    bool entryName;
};

// The order matters within a run: the read-back test pairs row i with archive i. The rows marked
// false hold a line feed, a tab, a carriage return or U+007F; U+0085 is accepted in entry names. A
// single dot is allowed as well, since ".." is what is refused.
const Hostile HOSTILE[] = {
    {"a quote inside", u"a\"b", true},
    {"only a quote", u"\"", true},
    {"markup characters", u"<&'>", true},
    {"a character reference", u"&#x41;", true},
    {"a broken reference", u"&#xZZ", true},
    {"an entity", u"&amp;", true},
    {"markers", u"x%1y%2", true},
    {"blanks", u"   ", true},
    {"a line feed", u"\n", false},
    {"a tab", u"\t", false},
    {"a carriage return", u"\r", false},
    {"mixed white space", u" \r\n\t ", false},
    {"a byte order mark", u"\uFEFF", true},
    {"marks and a blank", u"\uFEFF \uFEFF", true},
    {"leading and trailing blanks", u"  a b  ", true},
    {"beyond the BMP", u"face\U0001F600", true},
    {"only beyond the BMP", u"\U0001F600\U00010000\U0010FFFD", true},
    {"replacement character", u"\uFFFD", true},
    {"CDATA end", u"]]>", true},
    {"accents", u"\u00E9\u20AC", true},
    {"next line and line separator", u"\u0085\u2028", true},
    {"delete", u"a\u007Fb", false},
    {"a dot", u".", true},
    {"extensions", u"PartTexture_x.raw.txt", true},
};

// One pixel of three bytes is image enough where a test is about the name and not the picture.
PtrRef<Image> pixel()
{
    const unsigned char rgb[] = {1, 2, 3};
    PtrRef<Image> image(new Image());
    image->setFromRgb(rgb, 1, 1);
    return image;
}

// Wraps the value as overlay_image::image_name in a collection of one set. The value goes in
// unchecked here, so the same helper serves texts that setProperties must take and texts it must
// refuse.
PtrRef<PropertySetCollection> overlayImage(const Variant& value)
{
    PtrRef<PropertySetCollection> properties(new PropertySetCollection());
    PtrRef<PropertySet> overlay(new PropertySet(Str("overlay_image")));
    overlay->setValue(Str("image_name"), value);
    properties->addPropertySet(overlay.get());
    return properties;
}

class HostileTextTest : public WqfxTest
{
protected:
    // Every archive passes unzip's test and every .xml entry of it parses in libxml2: one
    // command for them all (one xmllint over every entry, extracted), which names what failed.
    void expectSoundArchives(const std::vector<std::string>& archives) const
    {
        // Each step reports its failure with echo instead of stopping, so one bad archive does not
        // hide the others. The exit status is that of the last pipeline alone, which is why the
        // output must be empty as well.
        std::string script = "set -u; ";
        for (size_t i = 0; i < archives.size(); ++i)
        {
            const std::string a = quote(archives[i]);
            // Every archive gets a directory of its own: they share entry names such as WQF.xml,
            // and with -o a later archive would overwrite the files of an earlier one.
            const std::string d = quote(path("extracted" + std::to_string(i)));
            script += "unzip -tq " + a + " >/dev/null || echo \"unzip -t: \"" + a + "; ";
            script += "unzip -qo " + a + " -d " + d + " >/dev/null 2>&1; ";
            // Compares the number of .xml entries listed in the archive with the number of .xml
            // files on disk. An entry that unzip failed to extract would otherwise go unnoticed,
            // as xmllint sees just the files that exist.
            script += "[ \"$(unzip -Z1 " + a + " | grep -c '\\.xml$')\" = \"$(find " + d +
                      " -name '*.xml' | wc -l)\" ] || echo \"not every entry extracted: \"" + a + "; ";
        }
        // Entry names here hold blanks, quotes and markup characters. Ending each name with a NUL
        // keeps it whole on its way from find to xmllint.
        script += "find " + quote(path("")) + " -path '*/extracted*' -name '*.xml' -print0 | xargs -0 xmllint --noout";
        const WqfxCommandResult checked = runCommand(script);
        EXPECT_EQ(checked.status, 0) << checked.output;
        EXPECT_EQ(checked.output, "");
    }

    // The texts of the elements VendorName, ExportApplication and String of every .xml entry of
    // each archive, as Python's XML reader (over expat) reads them: "name hex-of-UTF-8" a line,
    // in entry order, one string an archive.
    static std::vector<std::string> otherReadersElementTexts(const std::vector<std::string>& archives)
    {
        std::string arguments;
        for (const std::string& archive : archives) arguments += " " + quote(archive);
        // The script stands in single quotes for the shell, so the Python code uses double quotes
        // only. ElementTree gives a tag as "{namespace}name", and the split keeps the part after
        // the brace. The hex form keeps each text on one line even when it is itself a line feed.
        const WqfxCommandResult read = runCommand(
            "python3 -c 'import sys, zipfile, xml.etree.ElementTree as E\n"
            "for i, a in enumerate(sys.argv[1:]):\n"
            "    z = zipfile.ZipFile(a)\n"
            "    for n in z.namelist():\n"
            "        if not n.endswith(\".xml\"): continue\n"
            "        for e in E.fromstring(z.read(n)).iter():\n"
            "            t = e.tag.split(\"}\")[-1]\n"
            "            if t in (\"VendorName\", \"ExportApplication\", \"String\"):\n"
            "                print(i, t, \"\".join(e.itertext()).encode(\"utf-8\").hex())'" +
            arguments);
        EXPECT_EQ(read.status, 0) << read.output;
        // Sized by the archives and not by the output, so an archive without any matching element
        // yields an empty string and the indices still agree with the caller's list.
        std::vector<std::string> texts(archives.size());
        std::istringstream lines(read.output);
        for (std::string line; std::getline(lines, line);)
        {
            // A line "3 String 0a" is split at its first blank: 3 selects the archive, and "String
            // 0a" is appended to its text with a line feed.
            const size_t blank = line.find(' ');
            const size_t index = static_cast<size_t>(std::stoul(line.substr(0, blank)));
            if (index < texts.size()) texts[index] += line.substr(blank + 1) + "\n";
        }
        return texts;
    }
};

// Lower-case digits, because the result is compared with what Python's hex() prints.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The unsigned type matters: 0xE9 must give the indices 14 and 9, thus "e9". A signed char
    // would be negative here and index outside the digits.
    for (unsigned char c : bytes) text += std::string{digits[c >> 4], digits[c & 15]};
    return text;
}

// What a reader other than ours takes for an element's text: XML reads each line end inside a
// CDATA section, the one form TinyXML keeps a text of only white space in, as a line feed.
std::string readByOthers(const std::u16string& text)
{
    std::string bytes = rvk::String(text).toStandardUtf8();
    // A single other character is enough for the text to come back unchanged. That is why the
    // application name, which ends in "-app", keeps its carriage returns: "\r-app" stays as it is.
    if (bytes.find_first_not_of(" \t\r\n") != std::string::npos) return bytes;
    // "\r\n" becomes one line feed and so does a lone "\r": " \r\n\t " turns into " \n\t ". The
    // search goes on from the replaced place, which now holds a line feed, so the loop moves
    // forward and ends.
    for (size_t at = bytes.find('\r'); at != std::string::npos; at = bytes.find('\r', at))
        bytes.replace(at, bytes.compare(at, 2, "\r\n") == 0 ? 2 : 1, "\n");
    return bytes;
}

// One file per text, with the text in every field that takes it.
TEST_F(HostileTextTest, EveryFieldReadsBackUnitForUnitAndEveryXmlEntryParses)
{
    std::vector<std::string> archives;
    for (const Hostile& h : HOSTILE)
    {
        SCOPED_TRACE(h.what);
        const Str text(h.text);
        // The number is the size before the new path is added, so row 0 gives hostile0.wqfx. The
        // text itself stays out of the file name: the test is about what is inside the archive.
        archives.push_back(path("hostile" + std::to_string(archives.size()) + ".wqfx"));
        const std::string& archive = archives.back();
        {
            FileSettings settings;
            settings.vendorName = text;
            // The suffix tells the two settings apart, so swapped names would be noticed. It also
            // gives a second form of each text, one that is never white space alone.
            settings.applicationName = text + Str("-app");
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->create(Str(archive), settings)) << log();
            PtrRef<Database> database(new Database(file.get(), text, 1));
            writeNodesAndElements(database.get());
            PtrRef<StateInfoBlock> states(new StateInfoBlock);
            ASSERT_TRUE(states->addStateInfo(1, text, 0.5f, StateInfoBlock::TIME)) << log();
            // The group lists state 1, the one added just above, and carries the same text as its
            // name.
            ASSERT_TRUE(states->addGroupInfo(2, text, {1})) << log();
            ASSERT_TRUE(database->writeBlock(states.get())) << log();
            writeGeometry(database.get());
            PtrRef<GeometryInfoBlock> parts(new GeometryInfoBlock(1));
            parts->addPartInfo(0, 7, text);
            ASSERT_TRUE(database->writeBlock(parts.get())) << log();

            PtrRef<Case> named(new Case(file.get(), text, 1, 1));
            named->setDescription(text);
            ASSERT_TRUE(named->setProperties(overlayImage(Variant(text)).get())) << log();
            // The first case gets its text through the constructor, this one through setName, so
            // both ways of naming a case are covered.
            PtrRef<Case> renamed(new Case(file.get(), Str("first"), 2, 1));
            renamed->setName(text);
            EXPECT_EQ(renamed->name(), text);
            // A text that cannot name an entry is still stored as the content of a user text file,
            // under a plain name. Either way the file ends up with exactly one user text file,
            // which the reading half relies on.
            if (h.entryName)
            {
                EXPECT_TRUE(named->addImage(text, pixel().get())) << log();
                EXPECT_TRUE(file->addUserTextFile(text, text)) << log();
            }
            else
            {
                EXPECT_TRUE(file->addUserTextFile(Str("notes"), text)) << log();
            }
            // The archive has to be closed before the outside tools and the second File look at
            // it.
            ASSERT_TRUE(file->close()) << log();
        }
    }

    // Outside tools, each started once for every archive.
    expectSoundArchives(archives);
    const std::vector<std::string> othersRead = otherReadersElementTexts(archives);
    for (size_t i = 0; i < archives.size(); ++i)
    {
        const Hostile& h = HOSTILE[i];
        SCOPED_TRACE(h.what);
        const std::string& archive = archives[i];
        // The case's properties are written before the main document.
        EXPECT_EQ("String " + hex(readByOthers(h.text)) + "\nExportApplication " +
                      hex(readByOthers(h.text + u"-app")) + "\nVendorName " + hex(readByOthers(h.text)) + "\n",
                  othersRead[i]);

        // From here on the archive is read by a new File, so nothing kept in memory by the writing
        // half can answer for it.
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->open(Str(archive))) << log();
        ASSERT_EQ(file->databaseCount(), 1u);
        Database* database = file->database(0);
        EXPECT_EQ(database->name().toStdWString(), h.text);
        // The raw pointer taken from the cast relies on this reference to the block. The variable
        // is reused for the geometry info block below, so the state pointer must not be used after
        // that.
        PtrRef<Block> block = database->blockById(Block::STATE_INFO, 1);
        const StateInfoBlock* states = dynamic_cast<StateInfoBlock*>(block.get());
        ASSERT_TRUE(states);
        EXPECT_EQ(states->stateName(0).toStdWString(), h.text);
        EXPECT_EQ(states->groupName(0).toStdWString(), h.text);
        block = database->blockById(Block::GEOMETRY_INFO, 1);
        const GeometryInfoBlock* parts = dynamic_cast<GeometryInfoBlock*>(block.get());
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->partName(0, 0).toStdWString(), h.text);

        ASSERT_EQ(file->fileCaseCount(), 2u);
        // The cases come back in the order in which they were created: the one named by the
        // constructor first, the renamed one second.
        Case* named = file->fileCase(0);
        EXPECT_EQ(named->name().toStdWString(), h.text);
        EXPECT_EQ(file->fileCase(1)->name().toStdWString(), h.text);
        EXPECT_EQ(named->description().toStdWString(), h.text);
        PropertySetCollection* properties = named->properties();
        ASSERT_TRUE(properties && properties->count() == 1);
        EXPECT_EQ(properties->propertySet(0)->value(Str("image_name")).getString().toStdWString(), h.text);
        ASSERT_EQ(file->userTextFileCount(), 1u);
        EXPECT_EQ(file->userTextFileContent(0).toStdWString(), h.text);
        if (h.entryName)
        {
            ASSERT_EQ(named->imageCount(), 1u);
            EXPECT_EQ(named->imageName(0).toStdWString(), h.text);
            EXPECT_EQ(file->userTextFileName(0).toStdWString(), h.text);
        }
        // Closed first, because the lower layer opens the same archive next.
        file->close();

        // The main document's names, through the lower layer: the API does not read them back.
        WQFxAccess access;
        ASSERT_TRUE(access.Open(WQString(archive.c_str()), WQ_ZIP_READ_ONLY));
        rvk::ref<rvk::XmlDocument> main = rvk::XmlDocument::create();
        ASSERT_TRUE(access.ReadXmlFile(WQString(u"WQF.xml"), main.p()));
        // The names are held as child elements of FileInfo below the root WQF, and are compared
        // without the white space conversion that the outside reader needed.
        const rvk::XmlElement* info = main->rootElement("WQF")->firstChildElement("FileInfo");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->firstChildElement("VendorName")->valueText().toStdWString(), h.text);
        EXPECT_EQ(info->firstChildElement("ExportApplication")->valueText().toStdWString(), h.text + u"-app");
        access.Close();
    }
}

// Each text serves as a password in full: the file must open with it here, pass the test of 7z
// with it, and stay shut for a password that is one character longer.
TEST_F(HostileTextTest, APasswordOpensWhatItEncryptedHereAndIn7z)
{
    for (const Hostile& h : HOSTILE)
    {
        SCOPED_TRACE(h.what);
        const std::string archive = path("secret.wqfx");
        // All rounds use the same path, so the archive of the round before is removed and each one
        // starts without a file.
        std::filesystem::remove(archive);
        {
            FileSettings settings;
            settings.password = Str(h.text);
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->create(Str(archive), settings)) << log();
            ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("kept"))) << log();
            ASSERT_TRUE(file->close()) << log();
        }
        // The key is derived from the standard UTF-8 of the password, as 7z derives it.
        const WqfxCommandResult seven =
            runCommand("7z t -p" + quote(rvk::String(h.text).toStandardUtf8()) + " " + quote(archive));
        EXPECT_EQ(0, seven.status) << seven.output;
        PtrRef<File> file(new File());
        // The wrong password is tried first on the same object, so this also shows that a refused
        // open leaves the File able to open the archive properly.
        EXPECT_FALSE(file->open(Str(archive), Str(h.text + u"x")));
        ASSERT_TRUE(file->open(Str(archive), Str(h.text))) << log();
        EXPECT_EQ(file->userTextFileContent(0), Str("kept"));
        file->close();
    }
}

// What outside tools read: the name and the password as one four-byte sequence for U+1F600.
TEST_F(HostileTextTest, OutsideToolsReadANameAndPasswordBeyondTheBmp)
{
    // In UTF-16 this is the pair D83D DE00, in standard UTF-8 the four bytes F0 9F 98 80. Those
    // bytes are spelled out below, so the expected values do not come from the library's own
    // conversion.
    const std::u16string smile = u"\U0001F600";
    for (bool encrypted : {false, true})
    {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const std::string archive = path(encrypted ? "secret.wqfx" : "plain.wqfx");
        {
            FileSettings settings;
            // In the plain round the password stays empty, and the 7z commands below then get no
            // -p option either.
            if (encrypted) settings.password = Str(u"pw" + smile);
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->create(Str(archive), settings));
            ASSERT_TRUE(file->addUserTextFile(Str(u"face" + smile), Str(u"text " + smile)));
            ASSERT_TRUE(file->close()) << log();
        }
        // unzip knows no AES: it tests the plain twin.
        if (!encrypted)
        {
            EXPECT_EQ(0, runCommand("unzip -t " + quote(archive)).status);
        }
        const std::string password = encrypted ? " -p'pw\xF0\x9F\x98\x80'" : "";
        const WqfxCommandResult seven = runCommand("7z t" + password + " " + quote(archive));
        EXPECT_EQ(0, seven.status) << seven.output;
        EXPECT_NE(std::string::npos, seven.output.find("Everything is Ok")) << seven.output;
        // Listing names reads the archive's directory and not the entries' data, so no password is
        // needed and the same command serves both rounds.
        const WqfxCommandResult listed = runCommand(
            "python3 -c 'import sys, zipfile; print(\"\\n\".join(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
            quote(archive));
        EXPECT_EQ(0, listed.status) << listed.output;
        // The caller gave just the name "face" with the character; the folder UserData and the
        // ending .txt are added when the file is stored.
        EXPECT_NE(std::string::npos, listed.output.find("UserData/face\xF0\x9F\x98\x80.txt")) << listed.output;
        // The data text is standard UTF-8 too.
        const WqfxCommandResult content = runCommand("7z e -so" + password + " " + quote(archive) + " 'UserData/*'");
        // Nine bytes are compared: five for "text " and four for the character. Whatever follows
        // them in the output is ignored.
        EXPECT_EQ(0, content.output.compare(0, 9, "text \xF0\x9F\x98\x80")) << content.output;
    }
}

// Files written before held each unit of a pair as a sequence of its own, in entry names and
// in the password: such a file, copied entry by entry through the archive adapter with those
// bytes, still opens with the password as the caller gives it.
TEST_F(HostileTextTest, AFileWrittenWithPairsUnitByUnitStillOpens)
{
    // The plain file supplies the entries to copy. It has no password, and its text file is called
    // QQQQ, an ASCII mark that is easy to find and replace in the entry name.
    const std::string plain = path("plain.wqfx");
    const std::string archive = path("before.wqfx");
    const std::u16string smile = u"\U0001F600";
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(Str(plain), FileSettings()));
        ASSERT_TRUE(file->addUserTextFile(Str("QQQQ"), Str("kept")));
        ASSERT_TRUE(file->close());
    }
    // toUtf8 writes each unit of the pair as three bytes, so the password takes 2 + 3 + 3 = 8
    // bytes. The standard form would take 2 + 4 = 6, and the check below makes sure that the older
    // form is really the one in use.
    const rvk::CharArray perUnit = rvk::String(u"pw" + smile).toUtf8();
    ASSERT_EQ(perUnit.size(), 8u);
    {
        WQZipArchive source;
        source.Open(plain, WQZipArchive::OPEN_READ_ONLY);
        WQZipArchive target;
        target.Open(archive, WQZipArchive::OPEN_CREATE);
        // Method and password are set before the first entry is added, as the entries are to be
        // encrypted with them.
        ASSERT_TRUE(target.SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256));
        ASSERT_TRUE(target.SetPassword(std::string(perUnit.ptr(), perUnit.size())));
        for (int i = 0; i < source.GetCount(); ++i)
        {
            WQZipEntryInfo info;
            ASSERT_TRUE(source.GetFileInfo(i, info));
            std::string name = info.GetFileName();
            const size_t at = name.find("QQQQ");
            // ED A0 BD is the unit D83D on its own and ED B8 80 is DE00. Entries without the mark
            // keep their names, so the rest of the copy matches the plain file.
            if (at != std::string::npos) name.replace(at, 4, "face\xED\xA0\xBD\xED\xB8\x80");
            WQZipMemFile bytes;
            ASSERT_TRUE(source.ExtractFile(i, bytes));
            ASSERT_TRUE(target.AddNewFile(bytes, name, 6));
        }
        // The copy has to be complete on disk before the File below opens it.
        target.Close();
        source.Close();
    }
    PtrRef<File> file(new File());
    // The caller passes the password as ordinary text and says nothing about its older byte form;
    // finding the form that fits is left to open.
    ASSERT_TRUE(file->open(Str(archive), Str(u"pw" + smile))) << log();
    ASSERT_EQ(file->userTextFileCount(), 1u);
    // The two three-byte sequences must come back as one pair, equal to the name a caller would
    // give today.
    EXPECT_EQ(file->userTextFileName(0).toStdWString(), u"face" + smile);
    EXPECT_EQ(file->userTextFileContent(0), Str("kept"));
    file->close();
    clearLog();
    // Accepting the older form must not loosen the check: the password without its last character
    // is still turned down, with the usual message.
    EXPECT_FALSE(file->open(Str(archive), Str(u"pw")));
    EXPECT_TRUE(logged("Could not read the file with the given password.")) << log();
}

// Characters no XML document can hold, refused where they are passed as a NUL is.
TEST_F(HostileTextTest, TextXmlCannotHoldIsRefusedAtItsCall)
{
    const std::u16string refused[] = {u"a\u0001b", u"\u0008", u"\u000B", u"\u000C", u"\u001F", u"\uFFFE",
                                      u"\uFFFF", std::u16string(1, char16_t(0xD800)),
                                      u"x" + std::u16string(1, char16_t(0xDC00))};
    // Everything around the refused calls is valid, so a failure below can be put down to the text
    // alone.
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(strPath("refused.wqfx"), FileSettings()));
    PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
    writeNodesAndElements(database.get());
    writeStateInfo(database.get());
    writeGeometry(database.get());
    PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
    PtrRef<StateInfoBlock> states(new StateInfoBlock);
    for (const std::u16string& units : refused)
    {
        const Str text(units);
        // Cleared in each round, or a message left by the text before would satisfy the checks of
        // this one.
        clearLog();
        // A constructor has no result to return, so the refusal shows in the log and in the count,
        // which stays at the one database "Model".
        PtrRef<Database> other(new Database(file.get(), text, 2));
        EXPECT_EQ(file->databaseCount(), 1u);
        EXPECT_TRUE(logged("The database name (Database id 2) cannot be stored: it holds U+")) << log();
        // The refused name must leave the earlier one in place, so "View" is still there after
        // every round.
        view->setName(text);
        EXPECT_EQ(view->name(), Str("View"));
        EXPECT_TRUE(logged("The name of case 1 cannot be stored: it holds U+")) << log();
        EXPECT_FALSE(states->addStateInfo(3, text, 0.5f, StateInfoBlock::TIME));
        EXPECT_FALSE(view->setProperties(overlayImage(Variant(text)).get()));
        EXPECT_TRUE(logged("Property overlay_image::image_name has illegal value: it holds U+")) << log();
    }
    clearLog();
    // The loop checks just the beginning of the messages. These two calls check the rest: the code
    // point as four hex digits, and a different reason for a lone surrogate than for a control
    // character.
    view->setName(Str(u"a\u0001b"));
    EXPECT_TRUE(logged("it holds U+0001, a character XML cannot hold.")) << log();
    view->setName(Str(std::u16string(1, char16_t(0xD800))));
    EXPECT_TRUE(logged("it holds U+D800, a surrogate without its pair.")) << log();
    // After all the refusals the file must still close without error.
    EXPECT_TRUE(file->close()) << log();

    // Each setting is tried alone, so the message has to name the right one of the two.
    for (bool vendor : {true, false})
    {
        clearLog();
        FileSettings settings;
        (vendor ? settings.vendorName : settings.applicationName) = Str(u"v\u0002");
        PtrRef<File> other(new File());
        EXPECT_FALSE(other->create(strPath("settings.wqfx"), settings));
        EXPECT_TRUE(logged(vendor ? "The vendor name cannot be stored: it holds U+0002"
                                  : "The application name cannot be stored: it holds U+0002"))
            << log();
        // The settings are refused before anything is written: no file may be left behind.
        EXPECT_FALSE(std::filesystem::exists(path("settings.wqfx")));
    }
}

// A text cut at its NUL would be accepted as a shorter one without a word. The settings must be
// refused by create, and the password by open and openForAppend as well.
TEST_F(HostileTextTest, NulsInPasswordsAndSettingsAreRefusedNotCut)
{
    // The length 3 is given because a literal without it would end at the NUL and leave just "A".
    const Str nul(std::u16string(u"A\0B", 3));
    const std::string archive = path("nul.wqfx");
    // Pairs a member of FileSettings with the message expected for it, so one loop can put the
    // same text into each member in turn.
    const struct
    {
        Str FileSettings::*field;
        const char* message;
    } fields[] = {
        {&FileSettings::password, "The password cannot be used: it holds a NUL character."},
        {&FileSettings::vendorName, "The vendor name cannot be stored: it holds a NUL character."},
        {&FileSettings::applicationName, "The application name cannot be stored: it holds a NUL character."},
    };
    for (const auto& f : fields)
    {
        clearLog();
        FileSettings settings;
        settings.*f.field = nul;
        PtrRef<File> file(new File());
        EXPECT_FALSE(file->create(Str(archive), settings));
        EXPECT_TRUE(logged(f.message)) << log();
        EXPECT_FALSE(std::filesystem::exists(archive));
    }

    FileSettings settings;
    // "A" is exactly what the text with the NUL would shrink to if it were cut. Were that to
    // happen, the open below would succeed, so its failure proves that the whole password is
    // looked at.
    settings.password = Str("A");
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(Str(archive), settings));
    ASSERT_TRUE(file->close());
    clearLog();
    EXPECT_FALSE(file->open(Str(archive), nul));
    EXPECT_TRUE(logged("The password cannot be used: it holds a NUL character.")) << log();
    EXPECT_FALSE(file->openForAppend(Str(archive), nul));
    // The true password still opens the file on the same object after both refusals.
    EXPECT_TRUE(file->open(Str(archive), Str("A")));
    file->close();
}

// NaN and the infinities have to be turned down by setProperties, with a message that gives group
// and key, so the caller can tell which of many properties is at fault.
TEST_F(HostileTextTest, NonFiniteNumberPropertiesAreRefusedNamingTheKey)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(strPath("numbers.wqfx"), FileSettings()));
    PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
    // Covers a double, a float and a vector. In the vector one infinite component among finite
    // ones is enough for the refusal.
    const struct
    {
        const char* group;
        const char* key;
        Variant value;
    } values[] = {
        {"overlay_image", "image_scale_width", Variant(nan)},
        {"overlay_image", "image_scale_height", Variant(-inf)},
        {"camera", "eye", Variant(tov::Vec3d(1, inf, 2))},
        {"overlay_image", "global_alpha", Variant(std::numeric_limits<float>::quiet_NaN())},
    };
    // The same case is used throughout; each round builds a collection with a single property, so
    // the message can refer to no other.
    for (const auto& v : values)
    {
        SCOPED_TRACE(v.key);
        clearLog();
        PtrRef<PropertySetCollection> properties(new PropertySetCollection());
        PtrRef<PropertySet> set(new PropertySet(Str(v.group)));
        set->setValue(Str(v.key), v.value);
        properties->addPropertySet(set.get());
        EXPECT_FALSE(view->setProperties(properties.get()));
        EXPECT_TRUE(logged(std::string("Property ") + v.group + "::" + v.key +
                           " has illegal value: it is not a finite number."))
            << log();
    }
    file->close();
}

// Only the constructor refuses an empty name: one set later names the case by its id.
TEST_F(HostileTextTest, SetNameTakesAnEmptyName)
{
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(strPath("empty.wqfx"), FileSettings()));
    PtrRef<Case> view(new Case(file.get(), Str("View"), 3, 1));
    clearLog();
    view->setName(Str());
    // In memory the name stays empty. The name made from the id appears once the file has been
    // written and read again: id 3 gives "Case 3".
    EXPECT_EQ(view->name(), Str());
    // An empty name is not even worth a warning, so the log must stay empty.
    EXPECT_TRUE(log().empty()) << log();
    ASSERT_TRUE(file->close());
    ASSERT_TRUE(file->open(strPath("empty.wqfx")));
    EXPECT_EQ(file->fileCase(0)->name(), Str("Case 3"));
}

// A caller's text is quoted as given, markers and all, whatever follows it in the message.
TEST_F(HostileTextTest, MessagesQuoteTheCallersTextAsGiven)
{
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(strPath("marks.wqfx"), FileSettings()));
    PtrRef<Case> view(new Case(file.get(), Str("View"), 7, 1));
    // The slash makes the name invalid, and %1 looks like a place to fill in. If the message were
    // filled step by step, the case id 7 could land inside the quoted name and give 'x7y/'.
    EXPECT_FALSE(view->addImage(Str("x%1y/"), pixel().get()));
    EXPECT_TRUE(logged("Invalid image name 'x%1y/'")) << log();
    EXPECT_TRUE(logged("(case id 7)")) << log();
    clearLog();
    // Here the name is refused for its lone surrogate. The check stops after %1, so it does not
    // depend on how the log shows that unit, while the case id must still appear in its own place.
    EXPECT_FALSE(view->addImage(Str(u"%1\xD800"), pixel().get()));
    EXPECT_TRUE(logged("Invalid image name '%1")) << log();
    EXPECT_TRUE(logged("(case id 7)")) << log();
    file->close();
}

}  // namespace
