// Names that cannot become entry or file names are refused where they are passed; text that
// the reader accepts is written back as it was read.

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Case.h"
#include "Database.h"
#include "File.h"
#include "GeometryBlock.h"
#include "GeometryInfoBlock.h"
#include "ResultBlock.h"
#include "StateInfoBlock.h"
#include "TransformationResultBlock.h"
#include "WQOWQFxAccess.h"
#include "WqfxTestSupport.h"
#include "tovImage.h"
#include "tovPropertySet.h"
#include "tovRefCountedObject.h"
#include "tovVariant.h"

using tov::Image;
using tov::PropertySet;
using tov::PropertySetCollection;
using tov::PtrRef;
using tov::Str;
using tov::Variant;
using tov::wqfx::Case;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::Block;
using tov::wqfx::FileSettings;
using tov::wqfx::GeometryBlock;
using tov::wqfx::GeometryInfoBlock;
using tov::wqfx::ResultBlock;
using tov::wqfx::StateInfoBlock;
using tov::wqfx::TransformationResultBlock;

namespace {

// The fixture adds only an image source to WqfxTest. The tests follow one pattern: clear the log,
// pass a text, check both the result and the logged reason, then where a file was written close it
// and open it again, so that what is held in memory and what reached the archive are both checked.
class NamesAndTextTest : public WqfxTest
{
protected:
    PtrRef<Image> pixel()
    {
        // Three bytes are one RGB pixel, matching the width and height of 1 passed below; a larger
        // size would need three more bytes for each further pixel.
        const unsigned char rgb[] = {1, 2, 3};
        PtrRef<Image> image(new Image());
        image->setFromRgb(rgb, 1, 1);
        return image;
    }
};

// Each literal is split in two because a \x escape takes every hex digit that follows it: written
// as one, \xD800B would be read as a single, too large value. B and D are both hex digits, so the
// split has to stay.
const std::u16string LONE_HIGH(u"A\xD800" u"B");
const std::u16string LONE_LOW(u"C\xDC00" u"D");

TEST_F(NamesAndTextTest, NamesWithALoneSurrogateAreRefusedAndNothingIsStored)
{
    {
        // The scope releases the file and its case before the same path is opened again below.
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(strPath("names.wqfx"), FileSettings()));
        PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
        PtrRef<Image> image = pixel();
        for (const std::u16string& name : {LONE_HIGH, LONE_LOW})
        {
            // Clearing on each pass keeps a message logged for the first name from satisfying the
            // checks made for the second.
            clearLog();
            EXPECT_FALSE(file->addUserTextFile(Str(name), Str("content")));
            EXPECT_TRUE(logged("cannot be stored")) << log();
            // The image itself is valid, so the name is the only reason left for the refusal.
            EXPECT_FALSE(view->addImage(Str(name), image.get()));
            EXPECT_TRUE(logged("surrogate without its pair")) << log();
        }
        // A pair is a character like any other.
        EXPECT_TRUE(file->addUserTextFile(Str(u"face\U0001F600"), Str("content")));
        EXPECT_TRUE(file->close());
    }
    // A name that was refused but still reached the archive as an entry with an empty name would
    // show up here.
    for (const std::string& name : entryNames(path("names.wqfx"))) EXPECT_FALSE(name.empty());

    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("names.wqfx")));
    // Five user texts or images were passed in all, and only the text named with a full pair may
    // be found, so a count of 1 also proves that neither refused text was stored.
    ASSERT_EQ(file->userTextFileCount(), 1u);
    EXPECT_EQ(file->userTextFileName(0), Str(u"face\U0001F600"));
    EXPECT_EQ(file->userTextFileContent(0), Str("content"));
}

TEST_F(NamesAndTextTest, CreateRefusesAFileNameThatCannotReachTheFileSystem)
{
    const std::string folder = m_dir.string() + "/";
    // The length 8 is given because the constructor would otherwise stop at the NUL and yield just
    // "a". It counts a, the NUL, b, the dot and the four letters of the extension.
    for (const std::u16string& leaf : {LONE_HIGH, std::u16string(u"a\0b.wqfx", 8)})
    {
        clearLog();
        PtrRef<File> file(new File());
        EXPECT_FALSE(file->create(Str(std::u16string(folder.begin(), folder.end()) + leaf), FileSettings()));
        EXPECT_TRUE(logged("cannot be used")) << log();
        // The folder has to stay empty, not merely lack the full name: a name cut at its NUL would
        // have left a file called "a" here.
        EXPECT_TRUE(folderNames(m_dir).empty());
    }
}

// Cut at the NUL, the name would be that of another file, here one that exists.
TEST_F(NamesAndTextTest, OpenAndAppendRefuseAFileNameHoldingANul)
{
    {
        // This file is named "a", exactly what is left of the name used below once it is cut at
        // the NUL. Without it, both calls could fail merely because nothing was found.
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(strPath("a"), FileSettings()));
        ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("kept")));
        ASSERT_TRUE(file->close());
    }
    // The bytes are taken after the close, when the archive is complete, so the comparison at the
    // end sees only what the refused calls did.
    const std::string before = fileBytes(path("a"));
    const std::string folder = m_dir.string() + "/";
    const Str name(std::u16string(folder.begin(), folder.end()) + std::u16string(u"a\0b.wqfx", 8));
    for (bool append : {false, true})
    {
        SCOPED_TRACE(append ? "openForAppend" : "open");
        clearLog();
        PtrRef<File> file(new File());
        EXPECT_FALSE(append ? file->openForAppend(name) : file->open(name));
        EXPECT_TRUE(logged("cannot be used, it holds a NUL character")) << log();
    }
    // Append mode is the one that could change the file, so a false result alone is not enough:
    // the bytes must be the same too.
    EXPECT_EQ(fileBytes(path("a")), before);
}

// Every text the lower layer stores ends at a NUL: a text holding one is refused at the call
// that passes it, and what was there before stays.
TEST_F(NamesAndTextTest, TextWithANulIsRefusedAtItsCallNotCut)
{
    const std::string archive = path("nul.wqfx");
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(Str(archive), FileSettings()));
    // Refused objects are kept in these lists as well as accepted ones. Since each field is given
    // its good text first, the front of the database list is the accepted one, which is used
    // further down to write the blocks.
    std::vector<PtrRef<Database>> databases;
    std::vector<PtrRef<Case>> cases;
    PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
    PtrRef<StateInfoBlock> states(new StateInfoBlock());
    PtrRef<GeometryInfoBlock> parts(new GeometryInfoBlock(1));
    PtrRef<ResultBlock> result(new ResultBlock(3, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
    PtrRef<TransformationResultBlock> transformation(new TransformationResultBlock(5));
    // One counter serves every field that needs an id, and it moves on even when the call is
    // refused: the databases get 10 and 11, the cases 12 and 13, the states 14 and 15. No refusal
    // can therefore come from an id used twice.
    int nextId = 10;

    // One row for each call that takes a text. The loop below treats all rows alike, so a new
    // field needs only a new row, plus a check after reopening if it is written to the file.
    struct Field
    {
        const char* what;
        // Passes the text; true when the call took it.
        std::function<bool(const Str&)> pass;
        // The text held for the field now (the last one that was taken).
        std::function<Str()> held;
    };
    // The lambdas capture by reference and change the objects above, so the table must not be used
    // after those objects are gone, and the rows leave their results behind for the checks on the
    // reopened file.
    const std::vector<Field> fields = {
        {"database name",
         [&](const Str& text) {
             // A constructor has no result to return, so acceptance is read from the count: it
             // grows by one for a name that was taken and stays as it was for one that was
             // refused.
             const size_t before = file->databaseCount();
             databases.push_back(PtrRef<Database>(new Database(file.get(), text, nextId++)));
             return file->databaseCount() > before;
         },
         [&] { return file->database(file->databaseCount() - 1)->name(); }},
        {"case name",
         [&](const Str& text) {
             const size_t before = file->fileCaseCount();
             cases.push_back(PtrRef<Case>(new Case(file.get(), text, nextId++, 1)));
             return file->fileCaseCount() > before;
         },
         [&] { return file->fileCase(file->fileCaseCount() - 1)->name(); }},
        {"case name set later",
         [&](const Str& text) {
             // The setter's outcome is judged by reading the name back. After a refusal the
             // earlier "AB" is still there, which differs from the text passed, so the lambda
             // returns false.
             view->setName(text);
             return view->name() == text;
         },
         [&] { return view->name(); }},
        {"state name", [&](const Str& text) { return states->addStateInfo(nextId++, text, 0.5f, StateInfoBlock::TIME); },
         [&] { return states->stateName(states->stateCount() - 1); }},
        {"group name", [&](const Str& text) { return states->addGroupInfo(nextId++, text, {}); },
         [&] { return states->groupName(states->groupCount() - 1); }},
        {"part name",
         [&](const Str& text) {
             // Here too the call's outcome is taken from the count, that of the parts at index 0,
             // before and after.
             const size_t before = parts->partCount(0);
             parts->addPartInfo(0, nextId++, text);
             return parts->partCount(0) > before;
         },
         [&] { return parts->partName(0, parts->partCount(0) - 1); }},
        {"result name",
         [&](const Str& text) {
             result->setName(text);
             return result->name() == text;
         },
         [&] { return result->name(); }},
        {"transformation result name",
         [&](const Str& text) {
             transformation->setName(text);
             return transformation->name() == text;
         },
         [&] { return transformation->name(); }},
        {"user text content",
         [&](const Str& text) { return file->addUserTextFile(Str("notes"), text); },
         [&] { return file->userTextFileContent(0); }},
        {"property value",
         [&](const Str& text) {
             // A new collection is built for each call, so the one holding the NUL shares nothing
             // with the one accepted before it. The bad text sits two levels down, as a value in a
             // property set in the collection, and setProperties has to find it there.
             PtrRef<PropertySetCollection> properties(new PropertySetCollection());
             PtrRef<PropertySet> overlay(new PropertySet(Str("overlay_image")));
             overlay->setValue(Str("image_name"), Variant(text));
             properties->addPropertySet(overlay.get());
             return view->setProperties(properties.get());
         },
         nullptr},
    };
    // The explicit length 3 keeps the NUL and the B; without it the text would end after A and be
    // accepted as a good one.
    const Str nul(std::u16string(u"A\0B", 3));
    for (const Field& field : fields)
    {
        SCOPED_TRACE(field.what);
        clearLog();
        // The good text goes first, for two reasons: it shows that the call works at all, and it
        // leaves "AB" as the value that must survive the refusal.
        ASSERT_TRUE(field.pass(Str("AB"))) << log();
        EXPECT_FALSE(field.pass(nul));
        EXPECT_TRUE(logged("NUL character")) << log();
        // The property row has no reader, and an empty std::function tests as false, so only its
        // result and the log are checked.
        if (field.held)
        {
            EXPECT_EQ(field.held(), Str("AB"));
        }
    }
    // The info blocks were filled on their own, outside any database. They have to be written
    // through this one before the close to be found in the reopened file.
    Database* model = databases.front().get();
    EXPECT_TRUE(model->writeBlock(states.get())) << log();
    PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
    ASSERT_TRUE(geometry->setElementBlocks(0, {2}, {}));
    EXPECT_TRUE(model->writeBlock(geometry.get())) << log();
    EXPECT_TRUE(model->writeBlock(parts.get())) << log();
    clearLog();
    EXPECT_TRUE(file->close()) << log();
    // The collection refused was never the case's: nothing is refused at the close.
    EXPECT_FALSE(logged("NUL character")) << log();

    // The assignment lets go of the written file, so what follows comes from the archive. The
    // model pointer belonged to that earlier file's database and is set anew before its next use.
    file = new File();
    ASSERT_TRUE(file->open(Str(archive)));
    ASSERT_EQ(file->databaseCount(), 1u);
    model = file->database(0);
    EXPECT_EQ(model->name(), Str("AB"));
    // Two cases remain: "View", renamed to "AB" by the later setName, and the one constructed as
    // "AB". The case constructed with the NUL is not among them.
    ASSERT_EQ(file->fileCaseCount(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(file->fileCase(i)->name(), Str("AB"));
    EXPECT_EQ(file->userTextFileContent(0), Str("AB"));
    PtrRef<Block> block = model->blockById(Block::STATE_INFO, 1);
    // The cast gives null both for a missing block and for one of another type, so the single
    // assertion below covers the two.
    const StateInfoBlock* readStates = dynamic_cast<StateInfoBlock*>(block.get());
    ASSERT_TRUE(readStates);
    ASSERT_EQ(readStates->stateCount(), 1u);
    EXPECT_EQ(readStates->stateName(0), Str("AB"));
    ASSERT_EQ(readStates->groupCount(), 1u);
    EXPECT_EQ(readStates->groupName(0), Str("AB"));
    // Reusing the variable drops its reference to the state block, so readStates must not be used
    // from here on.
    block = model->blockById(Block::GEOMETRY_INFO, 1);
    const GeometryInfoBlock* readParts = dynamic_cast<GeometryInfoBlock*>(block.get());
    ASSERT_TRUE(readParts);
    ASSERT_EQ(readParts->partCount(0), 1u);
    EXPECT_EQ(readParts->partName(0, 0), Str("AB"));
}

// A description or user text is stored as standard UTF-8 up to a zero byte: a NUL or a
// surrogate without its pair is refused where it is passed, naming the unit, and what was
// there before stays.
TEST_F(NamesAndTextTest, DataTextsThatAreNotUtf8AreRefusedAtTheirCall)
{
    // The index counts UTF-16 units, not characters: in the second text a and b take 0 and 1, the
    // pair for U+1F600 takes 2 and 3, and the lone unit is therefore at index 4.
    const struct
    {
        std::u16string text;
        const char* holds;
    } refused[] = {
        {u"h\xD800i", "at index 1 it holds U+D800, a surrogate without its pair."},
        {u"ab\U0001F600\xDC00", "at index 4 it holds U+DC00, a surrogate without its pair."},
        {u"\xDBFF", "at index 0 it holds U+DBFF, a surrogate without its pair."},
        {std::u16string(u"A\0B", 3), "at index 1 it holds a NUL character."},
    };
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(strPath("text.wqfx"), FileSettings()));
        PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
        view->setDescription(Str("kept"));
        for (const auto& r : refused)
        {
            SCOPED_TRACE(r.holds);
            clearLog();
            // Nothing is returned to check here, so the refusal shows only in the unchanged
            // description and in the log.
            view->setDescription(Str(r.text));
            EXPECT_EQ(view->description(), Str("kept"));
            EXPECT_TRUE(logged(std::string("The description of case 1 cannot be stored: ") + r.holds)) << log();
            EXPECT_FALSE(file->addUserTextFile(Str("notes"), Str(r.text)));
            EXPECT_TRUE(logged(std::string("The content of user text 'notes' cannot be stored: ") + r.holds)) << log();
        }
        // Control characters and pairs are text like any other here.
        EXPECT_TRUE(file->addUserTextFile(Str("notes"), Str(u"\u0001\U0001F600\uFFFE")));
        EXPECT_TRUE(file->close()) << log();
    }
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("text.wqfx")));
    ASSERT_EQ(file->userTextFileCount(), 1u);
    EXPECT_EQ(file->userTextFileContent(0), Str(u"\u0001\U0001F600\uFFFE"));
    ASSERT_EQ(file->fileCaseCount(), 1u);
    EXPECT_EQ(file->fileCase(0)->description(), Str("kept"));
}

// Earlier versions stored a lone surrogate as three bytes of its own: such a file still reads,
// and its text comes back as it was given then.
TEST_F(NamesAndTextTest, LoneSurrogatesStoredBeforeStillRead)
{
    const std::string archive = path("before.wqfx");
    {
        // The calls no longer take a lone surrogate, so the file is first made with placeholder
        // texts, which create the two entries whose bytes are then replaced below.
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(Str(archive), FileSettings()));
        PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
        view->setDescription(Str("placeholder"));
        ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("placeholder")));
        ASSERT_TRUE(file->close()) << log();
    }
    // x, U+D800 and U+DC00 each alone, then U+1F600 as one sequence, and the closing zero byte.
    const char bytes[] = "x\xED\xA0\x80\xED\xB0\x80\xF0\x9F\x98\x80";
    size_t rewritten = 0;
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(WQString(archive.c_str()), WQ_ZIP_READ_WRITE));
        for (const std::string& name : entryNames(archive))
        {
            if (name.find("Description.html") == std::string::npos && name.find("notes.txt") == std::string::npos)
                continue;
            // The size includes the closing zero byte that the literal adds: 1 + 3 + 3 + 4 + 1 =
            // 12 bytes.
            ASSERT_TRUE(access.WriteDataRaw(WQString(name.c_str()), bytes, sizeof(bytes), true));
            ++rewritten;
        }
        ASSERT_TRUE(access.Close());
    }
    // Both entries must have been found by name; otherwise a changed entry name would leave a
    // placeholder in the file.
    ASSERT_EQ(rewritten, 2u);
    // This is five UTF-16 units: x, the two surrogates and the pair for U+1F600. Side by side the
    // two surrogates are the same units as the pair for U+10000, although the file stores them as
    // two separate sequences, so the texts are compared unit by unit.
    const std::u16string text = u"x\xD800\xDC00\U0001F600";
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(Str(archive))) << log();
    ASSERT_EQ(file->userTextFileCount(), 1u);
    EXPECT_EQ(file->userTextFileContent(0).toStdWString(), text);
    ASSERT_EQ(file->fileCaseCount(), 1u);
    EXPECT_EQ(file->fileCase(0)->description().toStdWString(), text);
    EXPECT_FALSE(logged("not valid UTF-8")) << log();
}

// Stored names that another tool wrote, with bytes that do not decode as they stand: the name
// shown is the one the content is read by.
TEST_F(NamesAndTextTest, AStoredNameRepairedForDisplayReadsByTheNameShown)
{
    struct Case_
    {
        const char* what;
        std::string bytes;
        std::u16string shown;
    };
    // Each replacement is exactly four bytes long, like the "QQQQ" it stands in for, so no length
    // or offset in the archive changes. The letters A are written as \x41 because a plain A after
    // \x80 would be taken as another hex digit. Of the first name, the two bytes that do not
    // decode each become one U+FFFD.
    const Case_ cases[] = {
        {"an overlong NUL", std::string("\xC0\x80\x41\x41", 4), u"\uFFFD\uFFFDAA"},
        {"a pair as one sequence", "\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Case_& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = path("stored.wqfx");
        {
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->create(Str(name), FileSettings()));
            ASSERT_TRUE(file->addUserTextFile(Str("QQQQ"), Str("content")));
            ASSERT_TRUE(file->close());
        }
        std::string bytes = fileBytes(name);
        size_t replaced = 0;
        // A ZIP archive holds an entry's name twice, in the local header and in the central
        // directory, hence the two replacements expected. Searching again from the same position
        // ends because no replacement contains a Q.
        for (size_t at = bytes.find("QQQQ"); at != std::string::npos; at = bytes.find("QQQQ", at), ++replaced)
            bytes.replace(at, 4, c.bytes);
        ASSERT_EQ(replaced, 2u);
        // The stream is a temporary that ends with this statement, so the bytes are flushed and
        // the file is closed before it is opened below.
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;

        PtrRef<File> file(new File());
        ASSERT_TRUE(file->open(Str(name)));
        ASSERT_EQ(file->userTextFileCount(), 1u);
        EXPECT_EQ(file->userTextFileName(0).toStdWString(), c.shown);
        // The content is the real check: a name repaired only for display would no longer match
        // the stored entry, and the text could not be read.
        EXPECT_EQ(file->userTextFileContent(0), Str("content")) << log();
        file->close();
    }
}

}  // namespace
