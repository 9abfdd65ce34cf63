// An XML entry beyond the bounds on depth, attributes or cost, or not well-formed, is refused by
// open with a message naming the entry and the bound; at the bounds the file opens. A document the reader
// would refuse is refused when it is written. A file of many cases lists them from one reading
// of its main document.

#include <gtest/gtest.h>

#include <zip.h>

#include <string>

#include "Case.h"
#include "Database.h"
#include "Block.h"
#include "File.h"
#include "StateInfoBlock.h"
#include "WQOWQFxAccess.h"
#include "WqfxTestSupport.h"
#include "rvkXmlDocument.h"

namespace {

using tov::PtrRef;
using tov::Str;
using tov::wqfx::Case;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::StateInfoBlock;

const std::string TOO_COSTLY = "costs more to read than the file's stored size allows";

std::string repeated(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// The entry's text with the markup put right after its root's start tag, through libzip alone.
::testing::AssertionResult insertIntoRoot(const std::string& archive, const std::string& entry, const std::string& markup)
{
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), 0, &error);
    if (!zip) return ::testing::AssertionFailure() << "cannot open " << archive;
    const zip_int64_t index = zip_name_locate(zip, entry.c_str(), 0);
    zip_stat_t stat;
    zip_file_t* file = index >= 0 && zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0
                           ? zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0)
                           : nullptr;
    std::string text;
    if (file)
    {
        text.resize(stat.size);
        if (zip_fread(file, &text[0], stat.size) != static_cast<zip_int64_t>(stat.size)) text.clear();
        zip_fclose(file);
    }
    const size_t declarationEnd = text.find("?>");
    const size_t rootEnd = text.find('>', declarationEnd == std::string::npos ? 0 : declarationEnd + 2);
    if (rootEnd == std::string::npos)
    {
        zip_discard(zip);
        return ::testing::AssertionFailure() << "no root in " << entry;
    }
    if (text[rootEnd - 1] == '/')
    {
        // An empty root is opened for the markup.
        const size_t nameStart = text.find('<', declarationEnd == std::string::npos ? 0 : declarationEnd + 2) + 1;
        const size_t nameEnd = text.find_first_of(" \t\r\n/", nameStart);
        text.replace(rootEnd - 1, 2, ">" + markup + "</" + text.substr(nameStart, nameEnd - nameStart) + ">");
    }
    else
    {
        text.insert(rootEnd + 1, markup);
    }
    // libzip reads the buffer at zip_close.
    zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
    if (!source || zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) != 0)
    {
        if (source) zip_source_free(source);
        zip_discard(zip);
        return ::testing::AssertionFailure() << "cannot replace " << entry;
    }
    if (zip_close(zip) != 0) return ::testing::AssertionFailure() << "cannot write " << archive;
    return ::testing::AssertionSuccess();
}

std::string attributes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=''";
    return text;
}

class XmlBoundsTest : public WqfxTest
{
protected:
    // Database 1 with its blocks, and case 3.
    void writeFile(const std::string& name)
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(strPath(name), tov::wqfx::FileSettings()));
        PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
        writeNodesAndElements(database.get());
        writeStateInfo(database.get());
        writeGeometry(database.get());
        PtrRef<Case> view(new Case(file.get(), Str("View"), 3, 1));
        ASSERT_TRUE(file->close());
    }

    std::string entryEndingIn(const std::string& archive, const std::string& ending)
    {
        for (const std::string& entry : entryNames(archive))
        {
            if (entry.size() >= ending.size() && entry.compare(entry.size() - ending.size(), ending.size(), ending) == 0)
                return entry;
        }
        std::string all;
        for (const std::string& entry : entryNames(archive)) all += " " + entry;
        ADD_FAILURE() << "no entry ending in " << ending << ":" << all;
        return std::string();
    }
};

TEST_F(XmlBoundsTest, AnEntryBeyondABoundIsRefusedNamingItAndTheBound)
{
    // Nested in the root, which is the first level.
    const struct
    {
        const char* what;
        std::string markup;
        std::string bound;
    } shapes[] = {
        {"deep", repeated("<a>", 256) + repeated("</a>", 256), "nests elements deeper than 256 levels"},
        {"wide", "<a" + attributes(257) + "/>", "gives an element more than 256 attributes"},
        // TinyXML would read the end tags as part of a character reference.
        {"hidden", repeated("<a>&#</a>#65;", 1000), "cannot be parsed: "},
        {"declared", "<!DOCTYPE r>", "cannot be parsed: "},
        // A few kilobytes stored, inflating to millions of nodes; in a state info, each a record.
        {"many", repeated("<State/>", 1000000), TOO_COSTLY},
        // Refused before it is inflated.
        {"large", "<!--" + std::string(size_t(96) << 20, ' ') + "-->", "inflates beyond what the file's stored bytes allow"},
    };
    // Open reads the first three; a block's descriptor is read with the block, a case's
    // document with the case.
    const struct
    {
        const char* ending;
        bool readByOpen;
    } entries[] = {{"WQF.xml", true}, {"Database.xml", true}, {"Database-TOC.xml", true},
                   {"StateInfo0001.xml", false}, {"Case.xml", false}};
    writeFile("valid.wqfx");
    for (const auto& shape : shapes)
    {
        for (const auto& entryKind : entries)
        {
            const std::string ending = entryKind.ending;
            const std::string name = shape.what + ("-" + ending) + ".wqfx";
            std::filesystem::copy_file(path("valid.wqfx"), path(name));
            const std::string entry = entryEndingIn(path(name), ending);
            ASSERT_TRUE(insertIntoRoot(path(name), entry, shape.markup));
            clearLog();
            PtrRef<File> file(new File());
            const bool opened = file->open(strPath(name));
            if (entryKind.readByOpen)
            {
                EXPECT_FALSE(opened) << name;
            }
            else if (ending == "StateInfo0001.xml")
            {
                ASSERT_TRUE(opened) << name << "\n" << log();
                EXPECT_EQ(file->database(0)->blockByIndex(tov::wqfx::Block::STATE_INFO, 0).get(), nullptr) << name;
            }
            std::string shown = entry;
            for (char& c : shown) c = c == '/' ? '\\' : c;
            EXPECT_TRUE(logged("Unable to read '" + shown + "': its XML " + shape.bound)) << name << "\n" << log();
        }
    }
}

TEST_F(XmlBoundsTest, EntriesAtTheBoundsStillOpen)
{
    const std::string markup = repeated("<a>", 255) + repeated("</a>", 255) + "<b" + attributes(256) + "/>";
    writeFile("bounds.wqfx");
    // The table of contents takes every element for a block.
    for (const char* ending : {"WQF.xml", "Database.xml", "StateInfo0001.xml", "Case.xml"})
        ASSERT_TRUE(insertIntoRoot(path("bounds.wqfx"), entryEndingIn(path("bounds.wqfx"), ending), markup));
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("bounds.wqfx"))) << log();
    EXPECT_EQ(file->databaseCount(), 1u);
    ASSERT_EQ(file->fileCaseCount(), 1u);
    EXPECT_EQ(file->fileCase(0)->name().toStdString(), "View");
    EXPECT_NE(file->database(0)->blockByIndex(tov::wqfx::Block::STATE_INFO, 0).get(), nullptr) << log();
}

// A state info block is written and read back; only names that deflate to almost nothing make
// a document the reader refuses. The largest models are the benchmark's (bench_xml_models states).
TEST_F(XmlBoundsTest, AStateInfoBlockTheReaderWouldRefuseIsRefusedWhenWritten)
{
    const struct
    {
        const char* what;
        size_t states;
        size_t nameLength;
        std::string bound;  // empty: written and read back
    } blocks[] = {
        {"many states", 4000, 0, ""},
        {"states sharing a name", 4000, 8, ""},
        {"long names", 48, 1 << 20, TOO_COSTLY},
    };
    for (const auto& block : blocks)
    {
        const std::string name = std::string(block.what) + ".wqfx";
        clearLog();
        {
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->create(strPath(name), tov::wqfx::FileSettings()));
            PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
            writeNodesAndElements(database.get());
            PtrRef<StateInfoBlock> states(new StateInfoBlock);
            for (size_t i = 0; i < block.states; ++i)
            {
                const Str stateName(std::string(block.nameLength, 'n'));
                ASSERT_TRUE(states->addStateInfo(static_cast<int>(i + 1), stateName, 0.5f, StateInfoBlock::TIME));
            }
            EXPECT_EQ(database->writeBlock(states.get()), block.bound.empty()) << block.what << "\n" << log();
            // The session goes on: a block the reader accepts takes the refused one's place.
            if (!block.bound.empty()) writeStateInfo(database.get());
            writeGeometry(database.get());
            ASSERT_TRUE(file->close()) << block.what << "\n" << log();
        }
        if (!block.bound.empty())
        {
            EXPECT_TRUE(logged("StateInfo0001.xml': its XML " + block.bound) && logged(", so it could not be read back."))
                << block.what << "\n" << log();
        }
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->open(strPath(name))) << block.what << "\n" << log();
        tov::PtrRef<tov::wqfx::Block> read = file->database(0)->blockByIndex(tov::wqfx::Block::STATE_INFO, 0);
        auto* states = dynamic_cast<StateInfoBlock*>(read.get());
        ASSERT_NE(states, nullptr) << block.what << "\n" << log();
        EXPECT_EQ(states->stateCount(), block.bound.empty() ? block.states : 1u) << block.what;
    }
}

TEST_F(XmlBoundsTest, ManyCasesAreListedInTheirOrder)
{
    PtrRef<File> written(new File());
    ASSERT_TRUE(written->create(strPath("cases.wqfx"), tov::wqfx::FileSettings()));
    {
        PtrRef<Database> database(new Database(written.get(), Str("Model"), 1));
        writeNodesAndElements(database.get());
        writeStateInfo(database.get());
        writeGeometry(database.get());
    }
    const int count = 300;
    for (int i = 0; i < count; ++i) PtrRef<Case> view(new Case(written.get(), Str("View" + std::to_string(i)), 1000 - i, 1));
    ASSERT_TRUE(written->close()) << log();

    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("cases.wqfx"))) << log();
    ASSERT_EQ(file->fileCaseCount(), static_cast<size_t>(count));
    for (int i = 0; i < count; i += 37)
    {
        EXPECT_EQ(file->fileCase(static_cast<size_t>(i))->name().toStdString(), "View" + std::to_string(i));
        EXPECT_EQ(file->fileCase(static_cast<size_t>(i))->id(), 1000 - i);
    }
}

// Each database has a folder of its own, whose table of contents is read once.
TEST_F(XmlBoundsTest, TwoDatabasesNamingOneFolderAreRefused)
{
    writeFile("twice.wqfx");
    ASSERT_TRUE(insertIntoRoot(path("twice.wqfx"), "WQF.xml",
                               "<Databases><Database ID='1' Name='Model' Folder='Database001'/>"
                               "<Database ID='2' Name='Again' Folder='Database001'/></Databases>"));
    PtrRef<File> file(new File());
    EXPECT_FALSE(file->open(strPath("twice.wqfx")));
    EXPECT_TRUE(logged("The folder 'Database001' is named by two databases; a folder holds one database.")) << log();
}

// A main document naming more databases and cases than the archive holds entries is no real file:
// refused at once, rather than each member being looked for in turn.
TEST_F(XmlBoundsTest, AMainDocumentListingMoreThanTheArchiveHoldsIsRefused)
{
    writeFile("listed.wqfx");
    const size_t entries = entryNames(path("listed.wqfx")).size();
    // The first Cases element is the one read.
    ASSERT_TRUE(insertIntoRoot(path("listed.wqfx"), "WQF.xml",
                               "<Cases>" + repeated("<Case ID='7'/>", 100000) + "</Cases>"));
    PtrRef<File> file(new File());
    EXPECT_FALSE(file->open(strPath("listed.wqfx")));
    EXPECT_NE(log().find("lists 100001 databases and cases, more than the " + std::to_string(entries) + " entries"),
              std::string::npos)
        << log();
}

// What the XML of a file may cost is the file's: the entries read in a session share it, and each
// is charged once, so reading one again costs nothing more.
TEST_F(XmlBoundsTest, EntriesShareWhatTheFileAllowsAndPayOnce)
{
    writeFile("shared.wqfx");
    // Empty elements deflating a thousandfold: each entry costs four tenths of the allowance.
    const size_t elements = rvk::xmlCostBound(0) * 4 / 10 / rvk::xmlCost(4, 1);
    std::string text = "<r>";
    for (size_t i = 0; i < elements; ++i) text += "<a/>";
    text += "</r>";
    {
        WQFxAccess access;
        ASSERT_TRUE(access.Open(WQString(path("shared.wqfx").c_str()), WQ_ZIP_READ_WRITE));
        for (const char* entry : {"X\\a.xml", "X\\b.xml", "X\\c.xml"})
            ASSERT_TRUE(access.WriteDataRaw(WQString(entry), text.data(), static_cast<unsigned int>(text.size()), true));
        ASSERT_TRUE(access.Close());
    }
    WQFxAccess access;
    ASSERT_TRUE(access.Open(WQString(path("shared.wqfx").c_str()), WQ_ZIP_READ_ONLY));
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    clearLog();
    EXPECT_TRUE(access.ReadXmlFile(WQString(u"X\\a.xml"), doc.p())) << log();
    EXPECT_TRUE(access.ReadXmlFile(WQString(u"X\\b.xml"), doc.p())) << log();
    EXPECT_TRUE(access.ReadXmlFile(WQString(u"X\\a.xml"), doc.p())) << log();
    EXPECT_FALSE(access.ReadXmlFile(WQString(u"X\\c.xml"), doc.p()));
    EXPECT_TRUE(logged("Unable to read 'X\\c.xml': its XML " + TOO_COSTLY)) << log();
    EXPECT_TRUE(access.ReadXmlFile(WQString(u"X\\b.xml"), doc.p())) << log();
    access.Close();
}

}  // namespace
