// Names that cannot become entry or file names are refused where they are passed; text that
// the reader accepts is written back as it was read.

#include <fstream>
#include <string>

#include "Case.h"
#include "File.h"
#include "WqfxTestSupport.h"
#include "tovImage.h"
#include "tovRefCountedObject.h"

using tov::Image;
using tov::PtrRef;
using tov::Str;
using tov::wqfx::Case;
using tov::wqfx::File;
using tov::wqfx::FileSettings;

namespace {

class NamesAndTextTest : public WqfxTest
{
protected:
    PtrRef<Image> pixel()
    {
        const unsigned char rgb[] = {1, 2, 3};
        PtrRef<Image> image(new Image());
        image->setFromRgb(rgb, 1, 1);
        return image;
    }
};

const std::u16string LONE_HIGH(u"A\xD800" u"B");
const std::u16string LONE_LOW(u"C\xDC00" u"D");

TEST_F(NamesAndTextTest, NamesWithALoneSurrogateAreRefusedAndNothingIsStored)
{
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(strPath("names.wqfx"), FileSettings()));
        PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
        PtrRef<Image> image = pixel();
        for (const std::u16string& name : {LONE_HIGH, LONE_LOW})
        {
            clearLog();
            EXPECT_FALSE(file->addUserTextFile(Str(name), Str("content")));
            EXPECT_TRUE(logged("cannot be stored")) << log();
            EXPECT_FALSE(view->addImage(Str(name), image.get()));
            EXPECT_TRUE(logged("surrogate without its pair")) << log();
        }
        // A pair is a character like any other.
        EXPECT_TRUE(file->addUserTextFile(Str(u"face\U0001F600"), Str("content")));
        EXPECT_TRUE(file->close());
    }
    for (const std::string& name : entryNames(path("names.wqfx"))) EXPECT_FALSE(name.empty());

    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("names.wqfx")));
    ASSERT_EQ(file->userTextFileCount(), 1u);
    EXPECT_EQ(file->userTextFileName(0), Str(u"face\U0001F600"));
    EXPECT_EQ(file->userTextFileContent(0), Str("content"));
}

TEST_F(NamesAndTextTest, CreateRefusesAFileNameThatCannotReachTheFileSystem)
{
    const std::string folder = m_dir.string() + "/";
    for (const std::u16string& leaf : {LONE_HIGH, std::u16string(u"a\0b.wqfx", 8)})
    {
        clearLog();
        PtrRef<File> file(new File());
        EXPECT_FALSE(file->create(Str(std::u16string(folder.begin(), folder.end()) + leaf), FileSettings()));
        EXPECT_TRUE(logged("cannot be used")) << log();
        EXPECT_TRUE(folderNames(m_dir).empty());
    }
}

TEST_F(NamesAndTextTest, TextWithANulIsRefusedNotCut)
{
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(strPath("nul.wqfx"), FileSettings()));
    EXPECT_FALSE(file->addUserTextFile(Str("notes"), Str(std::u16string(u"A\0B", 3))));
    EXPECT_TRUE(logged("NUL character")) << log();

    clearLog();
    PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
    view->setDescription(Str(std::u16string(u"A\0B", 3)));
    EXPECT_FALSE(file->close());
    EXPECT_TRUE(logged("NUL character")) << log();
}

// Text holding a surrogate on its own is valid on reading; the writer writes it the same way.
TEST_F(NamesAndTextTest, LoneSurrogatesInContentAndDescriptionRoundTrip)
{
    const std::u16string text = u"x" + LONE_HIGH + LONE_LOW + u"\U0001F600";
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(strPath("text.wqfx"), FileSettings()));
        PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
        view->setDescription(Str(text));
        EXPECT_TRUE(file->addUserTextFile(Str("notes"), Str(text)));
        EXPECT_TRUE(file->close()) << log();
    }
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("text.wqfx")));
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
        for (size_t at = bytes.find("QQQQ"); at != std::string::npos; at = bytes.find("QQQQ", at), ++replaced)
            bytes.replace(at, 4, c.bytes);
        ASSERT_EQ(replaced, 2u);
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;

        PtrRef<File> file(new File());
        ASSERT_TRUE(file->open(Str(name)));
        ASSERT_EQ(file->userTextFileCount(), 1u);
        EXPECT_EQ(file->userTextFileName(0).toStdWString(), c.shown);
        EXPECT_EQ(file->userTextFileContent(0), Str("content")) << log();
        file->close();
    }
}

}  // namespace
