// Cases of a result file: what a case writes into the archive, how it is read back, appended
// to, and what it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "Case.h"
#include "File.h"
#include "WqfxTestSupport.h"
#include "WQOString.h"
#include "WQOStringArray.h"
#include "WQOWQFxAccess.h"
#include "rvkXmlDocument.h"
#include "tovImage.h"
#include "tovPropertySet.h"
#include "tovVariant.h"
#include "tovVectors.h"

namespace {

using tov::Image;
using tov::PropertySet;
using tov::PropertySetCollection;
using tov::PtrRef;
using tov::Str;
using tov::Variant;
using tov::wqfx::Case;
using tov::wqfx::File;
using tov::wqfx::FileSettings;

// One flat colour, so that JPEG gives it back within a small tolerance.
PtrRef<Image> flatImage(unsigned int width, unsigned int height, unsigned char r, unsigned char g, unsigned char b)
{
    // Three bytes for each pixel, so a 2 x 2 image fills 12 bytes. Row order does not matter, as
    // the pixels are equal.
    std::vector<unsigned char> rgb;
    for (unsigned int i = 0; i < width * height; ++i)
    {
        rgb.push_back(r);
        rgb.push_back(g);
        rgb.push_back(b);
    }
    PtrRef<Image> image(new Image());
    // With a width or height of zero the buffer is empty and its data pointer may be null, so the
    // image is left as constructed instead of being filled.
    if (!rgb.empty()) image->setFromRgb(rgb.data(), width, height);
    return image;
}

// Copies the pixels out as packed RGB, three bytes each, so that two images can be compared as
// vectors. The width is widened to size_t before the multiplication, so the buffer size is not
// computed in unsigned int. A 2 x 1 image gives 6 bytes.
std::vector<unsigned char> rgbOf(const Image& image)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(image.width()) * image.height() * 3);
    image.getAsRgb(rgb.data(), rgb.size());
    return rgb;
}

// Builds a collection that setProperties accepts: one camera group whose projection type is one of
// the two legal values, perspective and ortho. Each call makes a new object with the same content,
// so tests can tell by pointer which collection a case holds and compare by value what was read
// from a file. The collection keeps the camera alive after the local holder goes.
PtrRef<PropertySetCollection> validProperties()
{
    PtrRef<PropertySetCollection> collection(new PropertySetCollection());
    PtrRef<PropertySet> camera(new PropertySet(Str("camera")));
    camera->setValue(Str("projection_type"), Variant(Str("ortho")));
    camera->setValue(Str("eye"), Variant(tov::Vec3d(1.0, 2.0, 3.0)));
    collection->addPropertySet(camera.get());
    return collection;
}

// Carries two separate faults, an illegal value in a known group and a group the schema does not
// have. The refusal must report both, in the order in which the sets were added here.
PtrRef<PropertySetCollection> invalidProperties()
{
    PtrRef<PropertySetCollection> collection(new PropertySetCollection());
    PtrRef<PropertySet> camera(new PropertySet(Str("camera")));
    camera->setValue(Str("projection_type"), Variant(Str("fisheye")));
    collection->addPropertySet(camera.get());
    PtrRef<PropertySet> unknown(new PropertySet(Str("no_such_group")));
    collection->addPropertySet(unknown.get());
    return collection;
}

// Adds to the archive fixture what the case tests share. Archives are written through the public
// classes and then inspected with unzip, so the stored bytes are judged independently of the code
// that reads them back.
class CaseTest : public WqfxTest
{
protected:
    // A message of the component, as one whole logged line.
    bool loggedMessage(const std::string& message) const { return logged("ERROR: " + message + "\n"); }

    // Uses EXPECT because a gtest ASSERT cannot leave a function that returns a value. If the
    // creation fails, the caller still gets the file object, and its own checks fail after that.
    PtrRef<File> createFile(const std::string& name)
    {
        PtrRef<File> file(new File());
        EXPECT_TRUE(file->create(strPath(name), FileSettings()));
        return file;
    }

    // Lists an archive of this test's folder in archive order. The names come with forward
    // slashes, as in Case4/Case.xml, whereas the raw write calls further down take backslashes.
    std::vector<std::string> entries(const std::string& name) const { return entryNames(path(name)); }

    // A refused case claims no id, answers false or nothing, changes nothing and says why with
    // the first message of its refusal, all without throwing.
    void expectTakesNothing(Case& refused, const std::string& reason)
    {
        SCOPED_TRACE(reason);
        // The id is -1 even when the constructor was given a usable one, as with case id 1 and a
        // null file.
        EXPECT_EQ(refused.id(), -1);
        PtrRef<Image> image = flatImage(1, 1, 1, 2, 3);
        PtrRef<PropertySetCollection> properties = validProperties();
        // A refused case still answers with the name it was constructed with, so setName is
        // checked against that name and not against an empty one.
        const Str nameBefore = refused.name();
        // thrownText is used here because it leaves the logged messages in log(), where the checks
        // inside the call look for them. The empty text at the end means that no logic error came
        // out; one thrown early would also have skipped the remaining checks.
        EXPECT_EQ(thrownText([&] {
                      // The log is cleared before each call whose message is checked. The messages
                      // share the same reason, so an older one could otherwise stand in for one
                      // that was not logged.
                      clearLog();
                      EXPECT_FALSE(refused.setProperties(properties.get()));
                      EXPECT_TRUE(loggedMessage("setProperties did nothing: the case was refused when it was made. " +
                                                reason))
                          << log();
                      EXPECT_EQ(refused.properties(), nullptr);
                      clearLog();
                      refused.setDescription(Str("lost"));
                      EXPECT_TRUE(loggedMessage("setDescription did nothing: the case was refused when it was made. " +
                                                reason))
                          << log();
                      EXPECT_EQ(refused.description(), Str());
                      refused.setName(Str("Renamed"));
                      EXPECT_EQ(refused.name(), nameBefore);
                      clearLog();
                      refused.setSnapshot(image.get());
                      EXPECT_TRUE(loggedMessage("setSnapshot did nothing: the case was refused when it was made. " +
                                                reason));
                      clearLog();
                      EXPECT_FALSE(refused.addImage(Str("t"), image.get()));
                      // addImage reports the refusal without the "did nothing" part that the
                      // setters put in front, so the expected text is shorter here.
                      EXPECT_TRUE(loggedMessage("The case was refused when it was made. " + reason)) << log();
                      EXPECT_EQ(refused.snapshot(), nullptr);
                      EXPECT_EQ(refused.imageCount(), 0u);
                      EXPECT_EQ(refused.image(0), nullptr);
                      EXPECT_EQ(refused.imageName(0), Str());
                  }),
                  "");
        // The case took no reference to the image it was given.
        EXPECT_EQ(image->refCount(), 1);
    }

    // Reads one entry of an archive in this test's folder. When unzip cannot find the entry, the
    // status check in entryText fails the test and the text comes back empty.
    std::string entry(const std::string& name, const std::string& entryName) const
    {
        return entryText(path(name), entryName);
    }
};

// ---------------------------------------------------------------------------------------------
// Writing and reading back

TEST_F(CaseTest, WritesEveryEntryAndReadsEverythingBack)
{
    {
        // The inner block ends the file and the case before the archive is inspected, so what
        // follows is read from disk and not from objects still in memory.
        PtrRef<File> file = createFile("case.wqfx");
        // The case names its database by id only; no database is needed.
        PtrRef<Case> view(new Case(file.get(), Str("View"), 4, 5));
        // The constructor registers the case with the file, so the count is 1 before any entry of
        // the case has been written.
        EXPECT_EQ(file->fileCaseCount(), 1u);
        view->setDescription(Str(u"h\u00e9llo"));
        PtrRef<Image> snapshot = flatImage(2, 2, 200, 40, 10);
        view->setSnapshot(snapshot.get());
        PtrRef<PropertySetCollection> properties = validProperties();
        EXPECT_TRUE(view->setProperties(properties.get()));
        // The same pointer comes back: the case holds the client's collection by reference and
        // does not copy it. Later changes by the client therefore reach the case.
        EXPECT_EQ(view->properties(), properties.get());

        // Six different bytes for a 2 x 1 image, so that swapped channels or pixels would show
        // both in the raw entry and in the image read back.
        const unsigned char texture[] = {1, 2, 3, 4, 5, 6};
        PtrRef<Image> wheel(new Image());
        wheel->setFromRgb(texture, 2, 1);
        EXPECT_TRUE(view->addImage(Str("wheel"), wheel.get()));
        // Textures are in the archive at once.
        ASSERT_EQ(view->imageCount(), 1u);
        EXPECT_EQ(view->imageName(0), Str("wheel"));
        // The const is cast away only so that the reference holder can take the pointer; the image
        // itself is not changed.
        PtrRef<Image> textureRead(const_cast<Image*>(view->image(0)));
        ASSERT_NE(textureRead.get(), nullptr);
        EXPECT_EQ(rgbOf(*textureRead.get()), std::vector<unsigned char>(texture, texture + 6));

        EXPECT_TRUE(file->close());
    }

    const std::vector<std::string> names = entries("case.wqfx");
    const std::vector<std::string> expected = {"WQF.xml",
                                               "Case4/Textures/PartTexture_wheel.raw",
                                               "Case4/Description.html",
                                               "Case4/Snapshot.jpeg",
                                               "Case4/Case.xml",
                                               "Case4/WQFxProperties.xml"};
    // Compared as sets, so the order of the entries in the archive is left open.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              std::set<std::string>(expected.begin(), expected.end()));

    const std::string raw = entry("case.wqfx", "Case4/Textures/PartTexture_wheel.raw");
    // A raw texture is its width and its height as 32-bit little-endian numbers, followed by the
    // RGB bytes. For 2 x 1 pixels that is 4 + 4 + 6 = 14 bytes. The length is passed explicitly
    // because the literal contains zeros.
    EXPECT_EQ(raw, std::string("\x02\0\0\0\x01\0\0\0\x01\x02\x03\x04\x05\x06", 14));
    // The accented letter takes two bytes in UTF-8, so the text has six bytes, and the stored
    // terminating zero makes seven.
    EXPECT_EQ(entry("case.wqfx", "Case4/Description.html"), std::string("h\xc3\xa9llo\0", 7));
    // The bytes ff d8 open every JPEG stream. The pixels are compared further down, after
    // decoding.
    EXPECT_EQ(entry("case.wqfx", "Case4/Snapshot.jpeg").substr(0, 2), std::string("\xff\xd8"));

    const std::string caseXml = entry("case.wqfx", "Case4/Case.xml");
    const std::vector<std::string> attributes = {"xmlns=",  "ID=\"4\"",     "Name=\"View\"",
                                                 "DatabaseID=\"5\"", "Folder=\"Case4\"",
                                                 "WQFxProperties=\"WQFxProperties.xml\"",
                                                 "FullDatabase=\"true\""};
    // Each search starts where the previous attribute was found, so the loop checks the order of
    // the attributes as well as their presence. An attribute that comes too early is reported as
    // not found.
    size_t position = caseXml.find("<Case ");
    ASSERT_NE(position, std::string::npos) << caseXml;
    for (const std::string& attribute : attributes)
    {
        const size_t next = caseXml.find(attribute, position);
        ASSERT_NE(next, std::string::npos) << attribute << " in " << caseXml;
        position = next;
    }
    const size_t description = caseXml.find("<Description>Description.html</Description>");
    const size_t snapshotElement = caseXml.find("<Snapshot>Snapshot.jpeg</Snapshot>");
    ASSERT_NE(description, std::string::npos) << caseXml;
    ASSERT_NE(snapshotElement, std::string::npos) << caseXml;
    // The order of the two child elements matters to this check too: the description comes before
    // the snapshot.
    EXPECT_LT(description, snapshotElement);

    const std::string mainXml = entry("case.wqfx", "WQF.xml");
    // The searched text stops before the end of the tag, so further attributes may follow these
    // five.
    EXPECT_NE(mainXml.find("<Case ID=\"4\" Name=\"View\" DatabaseID=\"5\" Folder=\"Case4\" FullDatabase=\"true\""),
              std::string::npos)
        << mainXml;
    const std::string properties = entry("case.wqfx", "Case4/WQFxProperties.xml");
    EXPECT_NE(properties.find("<WQFxProperties"), std::string::npos);
    EXPECT_NE(properties.find("<PropertySetCollection"), std::string::npos);

    const std::string extracted = path("extracted");
    // Extracted to disk because xmllint is given a file name. The target folder lies in the test's
    // own folder and is removed with it.
    ASSERT_EQ(runCommand("unzip -q -d " + quote(extracted) + " " + quote(path("case.wqfx"))).status, 0);
    for (const std::string& name : expected)
    {
        // Leaves out the entries that are not XML. The length is tested first, since size() - 4
        // would wrap around for a shorter name.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
        // With --noout the tool only parses, and a non-zero status means that the document is not
        // well formed. No schema is applied here.
        const WqfxCommandResult lint = runCommand("xmllint --noout " + quote(extracted + "/" + name));
        EXPECT_EQ(lint.status, 0) << name << ": " << lint.output;
    }

    // A new file object reads the archive, so each value below has made the full way through the
    // stored entries.
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("case.wqfx")));
    ASSERT_EQ(file->fileCaseCount(), 1u);
    Case* read = file->fileCase(0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->id(), 4);
    EXPECT_EQ(read->databaseId(), 5);
    EXPECT_EQ(read->name(), Str("View"));
    EXPECT_EQ(read->description(), Str(u"h\u00e9llo"));

    PtrRef<Image> snapshot(const_cast<Image*>(read->snapshot()));
    ASSERT_NE(snapshot.get(), nullptr);
    ASSERT_EQ(snapshot->width(), 2u);
    ASSERT_EQ(snapshot->height(), 2u);
    const std::vector<unsigned char> pixels = rgbOf(*snapshot.get());
    // Steps from pixel to pixel, three bytes at a time. JPEG is lossy, so each channel may be off
    // by up to 4.
    for (size_t i = 0; i < pixels.size(); i += 3)
    {
        EXPECT_NEAR(pixels[i], 200, 4);
        EXPECT_NEAR(pixels[i + 1], 40, 4);
        EXPECT_NEAR(pixels[i + 2], 10, 4);
    }

    ASSERT_EQ(read->imageCount(), 1u);
    EXPECT_EQ(read->imageName(0), Str("wheel"));
    PtrRef<Image> texture(const_cast<Image*>(read->image(0)));
    ASSERT_NE(texture.get(), nullptr);
    EXPECT_EQ(rgbOf(*texture.get()), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));

    PropertySetCollection* properties2 = read->properties();
    ASSERT_NE(properties2, nullptr);
    PtrRef<PropertySetCollection> original = validProperties();
    ASSERT_EQ(properties2->count(), 1u);
    // Compared by value with a freshly built collection, because the one read from the file is a
    // different object from the one that was written.
    EXPECT_TRUE(*properties2->propertySet(0) == *original->propertySet(0));
    EXPECT_TRUE(file->close());
}

TEST_F(CaseTest, WritesOnlyTheEntriesItHolds)
{
    {
        // Case 7 gets no description, snapshot or properties, and case 8 gets a description alone.
        // The archive may then hold no more than the main document, the two case documents and
        // that one description.
        PtrRef<File> file = createFile("plain.wqfx");
        PtrRef<Case> plain(new Case(file.get(), Str("Plain"), 7, 0));
        // Only the constructor refuses an empty name; one set later is written as "Case <id>".
        plain->setName(Str());
        EXPECT_EQ(plain->name(), Str());
        // ASCII text is stored as it is, with its terminating zero.
        PtrRef<Case> described(new Case(file.get(), Str("Described"), 8, 0));
        described->setDescription(Str("plain text"));
        EXPECT_TRUE(file->close());
    }
    const std::vector<std::string> names = entries("plain.wqfx");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"WQF.xml", "Case7/Case.xml", "Case8/Case.xml", "Case8/Description.html"}));
    const std::string caseXml = entry("plain.wqfx", "Case7/Case.xml");
    EXPECT_NE(caseXml.find("Name=\"Case 7\""), std::string::npos) << caseXml;
    // The case document names a properties entry even though case 7 has none in the archive. A
    // reader must therefore accept a name that leads nowhere, and the properties of this case read
    // back as null below.
    EXPECT_NE(caseXml.find("WQFxProperties=\"WQFxProperties.xml\""), std::string::npos) << caseXml;
    EXPECT_EQ(caseXml.find("<Description"), std::string::npos) << caseXml;
    EXPECT_EQ(caseXml.find("<Snapshot"), std::string::npos) << caseXml;
    EXPECT_NE(entry("plain.wqfx", "WQF.xml").find("Name=\"Case 7\""), std::string::npos);
    // Ten characters and the terminating zero make eleven bytes.
    EXPECT_EQ(entry("plain.wqfx", "Case8/Description.html"), std::string("plain text\0", 11));

    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("plain.wqfx")));
    ASSERT_EQ(file->fileCaseCount(), 2u);
    // The substitute written for the empty name is an ordinary name once stored, so the reader
    // returns "Case 7" and not an empty text.
    EXPECT_EQ(file->fileCase(0)->name(), Str("Case 7"));
    EXPECT_EQ(file->fileCase(0)->description(), Str());
    EXPECT_EQ(file->fileCase(0)->properties(), nullptr);
    EXPECT_EQ(file->fileCase(1)->description(), Str("plain text"));

    // The snapshot getter reads the archive; there is none.
    clearLog();
    EXPECT_EQ(file->fileCase(0)->snapshot(), nullptr);
    EXPECT_TRUE(loggedMessage("Not able to read snapshot image"));
    EXPECT_TRUE(file->close());
}

TEST_F(CaseTest, SnapshotIsReadFromTheArchiveOnly)
{
    // A snapshot that has been set waits in the case until the close writes it, while the getter
    // looks in the archive. Before the close the getter therefore finds no image, returns null and
    // logs the same message as for a case without a snapshot.
    PtrRef<File> file = createFile("snap.wqfx");
    PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 0));
    PtrRef<Image> image = flatImage(4, 4, 9, 9, 9);
    view->setSnapshot(image.get());
    clearLog();
    EXPECT_EQ(view->snapshot(), nullptr);
    EXPECT_TRUE(loggedMessage("Not able to read snapshot image"));
    EXPECT_TRUE(file->close());
}

// ---------------------------------------------------------------------------------------------
// Appending

TEST_F(CaseTest, AppendingWithoutChangesWritesNothing)
{
    {
        // The case has a description and a snapshot, so a close that wrote cases again without
        // need would have something to rewrite. What is stored now is the baseline for the
        // comparison after the second session.
        PtrRef<File> file = createFile("append.wqfx");
        PtrRef<Case> view(new Case(file.get(), Str("View"), 2, 0));
        view->setDescription(Str("old"));
        PtrRef<Image> image = flatImage(2, 2, 0, 0, 255);
        view->setSnapshot(image.get());
        ASSERT_TRUE(file->close());
    }
    const std::vector<std::string> written = entries("append.wqfx");
    const std::string caseXml = entry("append.wqfx", "Case2/Case.xml");
    const std::string mainXml = entry("append.wqfx", "WQF.xml");
    const std::string snapshot = entry("append.wqfx", "Case2/Snapshot.jpeg");

    // Unchanged: nothing is written, nothing moves.
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->openForAppend(strPath("append.wqfx")));
        ASSERT_EQ(file->fileCaseCount(), 1u);
        ASSERT_TRUE(file->close());
    }
    // Compared as vectors, so a moved or repeated entry would show as well as an added or lost
    // one. The snapshot is compared byte for byte, which would expose an image that had been
    // decoded and encoded again.
    EXPECT_EQ(entries("append.wqfx"), written);
    EXPECT_EQ(entry("append.wqfx", "Case2/Case.xml"), caseXml);
    EXPECT_EQ(entry("append.wqfx", "WQF.xml"), mainXml);
    EXPECT_EQ(entry("append.wqfx", "Case2/Snapshot.jpeg"), snapshot);
}

// What an append changes in a case read from the file reads back after the close, written where
// the next open looks (the folder of the main document, the entry the case document names);
// what it does not change stays as the file had it.
TEST_F(CaseTest, AppendedChangesReadBack)
{
    // How a case is expected to read back. The texts are compared as UTF-8, and of the snapshot
    // only its presence is compared.
    struct State
    {
        std::string name;
        std::string description;
        bool snapshot;
    };
    // The two cases as the preparation in the loop below leaves them: view is case 2, whose
    // document names an entry holding "old notes", and plain is case 3 with neither description
    // nor snapshot.
    const State view = {"View", "old notes", true};
    const State plain = {"Plain", "", false};
    // Each row makes one change to one case and says how that case must read back. The other case
    // has to come back as its constant above says. entriesCheck then looks at the archive itself,
    // since reading back through the API would not show which entry a text was stored in.
    const struct
    {
        const char* what;
        int caseId;
        std::function<void(Case&)> change;
        State changedTo;
        std::function<void(const std::string&)> entriesCheck;
    } changes[] = {
        {"description added", 3, [](Case& c) { c.setDescription(Str("added")); }, {"Plain", "added", false},
         [&](const std::string& archive) {
             EXPECT_NE(entry(archive, "Case3/Case.xml").find("<Description>Description.html</Description>"),
                       std::string::npos);
         }},
        {"description replaced where the document names another entry", 2,
         [](Case& c) { c.setDescription(Str("new notes")); }, {"View", "new notes", true},
         [&](const std::string& archive) {
             // The new text goes into the entry that the case document names. Description.html,
             // which this document no longer refers to, keeps the text of the first session: three
             // letters and the zero, four bytes.
             EXPECT_EQ(entry(archive, "Case2/Notes.html"), std::string("new notes\0", 10));
             EXPECT_EQ(entry(archive, "Case2/Description.html"), std::string("old\0", 4));
         }},
        {"description removed", 2, [](Case& c) { c.setDescription(Str()); }, {"View", "", true},
         [&](const std::string& archive) {
             // Both halves have to go, the element in the case document and the entry it pointed
             // to. With only one of them removed, the archive would hold a dangling reference or
             // an entry without a use.
             EXPECT_EQ(entry(archive, "Case2/Case.xml").find("<Description"), std::string::npos);
             const std::vector<std::string> names = entries(archive);
             EXPECT_EQ(std::count(names.begin(), names.end(), "Case2/Notes.html"), 0);
         }},
        {"snapshot added", 3,
         [](Case& c) {
             // The local holder is gone when this function returns, while the image is encoded
             // later by the close. It works because the case takes a reference of its own.
             PtrRef<Image> image = flatImage(2, 2, 0, 255, 0);
             c.setSnapshot(image.get());
         },
         {"Plain", "", true},
         [&](const std::string& archive) {
             EXPECT_NE(entry(archive, "Case3/Case.xml").find("<Snapshot>Snapshot.jpeg</Snapshot>"), std::string::npos);
         }},
        {"snapshot removed", 2, [](Case& c) { c.setSnapshot(nullptr); }, {"View", "old notes", false},
         [&](const std::string& archive) {
             // As with the description, the reference in the document and the image entry both
             // have to disappear.
             EXPECT_EQ(entry(archive, "Case2/Case.xml").find("<Snapshot"), std::string::npos);
             const std::vector<std::string> names = entries(archive);
             EXPECT_EQ(std::count(names.begin(), names.end(), "Case2/Snapshot.jpeg"), 0);
         }},
        {"renamed", 2, [](Case& c) { c.setName(Str("Renamed")); }, {"Renamed", "old notes", true},
         [&](const std::string& archive) {
             // The name is stored twice, in the case document and in the main document, and a
             // rename must reach both.
             EXPECT_NE(entry(archive, "Case2/Case.xml").find("Name=\"Renamed\""), std::string::npos);
             EXPECT_NE(entry(archive, "WQF.xml").find("<Case ID=\"2\" Name=\"Renamed\""), std::string::npos);
         }},
        {"name cleared", 3, [](Case& c) { c.setName(Str()); }, {"Case 3", "", false},
         [&](const std::string& archive) {
             // Clearing the name in an append behaves as in a new file: the substitute built from
             // the id is written to both documents.
             EXPECT_NE(entry(archive, "Case3/Case.xml").find("Name=\"Case 3\""), std::string::npos);
             EXPECT_NE(entry(archive, "WQF.xml").find("<Case ID=\"3\" Name=\"Case 3\""), std::string::npos);
         }},
    };

    // Each row runs the same four steps on a new archive: write two cases, edit the entries of
    // case 2 by hand, make the change in an append session, then read both cases back and inspect
    // the entries.
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        const std::string archive = "changes.wqfx";
        // The rows share one archive name, so the file of the previous row is deleted first. The
        // result is ignored because the first row finds no file to delete.
        std::remove(path(archive).c_str());
        {
            PtrRef<File> file = createFile(archive);
            PtrRef<Case> first(new Case(file.get(), Str("View"), 2, 0));
            first->setDescription(Str("old"));
            PtrRef<Image> image = flatImage(2, 2, 0, 0, 255);
            first->setSnapshot(image.get());
            PtrRef<Case> second(new Case(file.get(), Str("Plain"), 3, 0));
            ASSERT_TRUE(file->close());
        }
        // Case 2 as another writer may leave it: an attribute of its own, and its description in
        // an entry of another name.
        std::string caseXml = entry(archive, "Case2/Case.xml");
        const std::string full = "FullDatabase=\"true\"";
        ASSERT_NE(caseXml.find(full), std::string::npos) << caseXml;
        // The foreign attribute is put right after a known one. It is looked for at the end of the
        // row, which would expose a change that builds the case document anew instead of editing
        // the stored one.
        caseXml.replace(caseXml.find(full), full.size(), full + " Extra=\"kept\"");
        const std::string described = ">Description.html<";
        ASSERT_NE(caseXml.find(described), std::string::npos) << caseXml;
        caseXml.replace(caseXml.find(described), described.size(), ">Notes.html<");
        {
            // These writes go to the container directly and bypass the case objects. No setter is
            // called in this session, so the close leaves the hand-written entries as they are,
            // and the next open finds them.
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->openForAppend(strPath(archive)));
            // The size of the array includes the terminating zero, ten bytes in all, which matches
            // how the component itself stores a description. The XML below is written without a
            // zero.
            const char notes[] = "old notes";
            ASSERT_TRUE(file->wqfxAccess()->WriteDataRaw(WQString(u"Case2\\Notes.html"), notes, sizeof(notes), true));
            ASSERT_TRUE(file->wqfxAccess()->WriteDataRaw(WQString(u"Case2\\Case.xml"), caseXml.data(),
                                                         static_cast<unsigned int>(caseXml.size()), true));
            ASSERT_TRUE(file->close());
        }

        {
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->openForAppend(strPath(archive)));
            ASSERT_EQ(file->fileCaseCount(), 2u);
            // The cases are listed in the order in which they were written, so id 2 is at index 0
            // and id 3 at index 1. The next line guards that assumption.
            Case* changed = file->fileCase(change.caseId == 2 ? 0 : 1);
            ASSERT_EQ(changed->id(), change.caseId);
            // Cleared after the open, so the check that nothing was logged covers the change and
            // the close, not the reading.
            clearLog();
            change.change(*changed);
            EXPECT_TRUE(file->close());
            EXPECT_TRUE(log().empty()) << log();
        }

        PtrRef<File> file(new File());
        ASSERT_TRUE(file->open(strPath(archive)));
        ASSERT_EQ(file->fileCaseCount(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            Case* read = file->fileCase(i);
            const int id = i == 0 ? 2 : 3;
            // The changed case is compared with the row's own state, the other one with its
            // constant. In the row "snapshot added", which changes case 3, case 2 is compared with
            // view and case 3 with a plain case that has a snapshot.
            const State& expected = id == change.caseId ? change.changedTo : id == 2 ? view : plain;
            SCOPED_TRACE(id);
            EXPECT_EQ(read->id(), id);
            EXPECT_EQ(read->databaseId(), 0);
            EXPECT_EQ(read->name().toUtf8(), expected.name);
            EXPECT_EQ(read->description().toUtf8(), expected.description);
            clearLog();
            PtrRef<Image> snapshot(const_cast<Image*>(read->snapshot()));
            EXPECT_EQ(snapshot.get() != nullptr, expected.snapshot);
        }
        EXPECT_TRUE(file->close());
        // Runs after the reader has been closed, on the finished archive.
        change.entriesCheck(archive);
        // Checked in each row, also where case 3 was the one changed. Case 2 must keep its extra
        // attribute and its folder whether its document was written again or left alone.
        const std::string rewritten = entry(archive, "Case2/Case.xml");
        EXPECT_NE(rewritten.find("Extra=\"kept\""), std::string::npos) << rewritten;
        EXPECT_NE(rewritten.find("Folder=\"Case2\""), std::string::npos) << rewritten;
        // unzip -t reads every entry and compares its checksum, so a status of 0 means that the
        // appended archive is intact as a whole.
        EXPECT_EQ(runCommand("unzip -tq " + quote(path(archive))).status, 0);
    }
}

// The entry a case document names and the folder the main document gives are outside input: a
// change is written only inside the case's folder, under a plain name.
TEST_F(CaseTest, AppendedChangesStayInsideTheCaseFolder)
{
    {
        PtrRef<File> file = createFile("outside.wqfx");
        PtrRef<Case> first(new Case(file.get(), Str("View"), 2, 0));
        first->setDescription(Str("old"));
        PtrRef<Case> second(new Case(file.get(), Str("Other"), 3, 0));
        ASSERT_TRUE(file->close());
    }
    std::string caseXml = entry("outside.wqfx", "Case2/Case.xml");
    const std::string described = ">Description.html<";
    ASSERT_NE(caseXml.find(described), std::string::npos) << caseXml;
    // Seen from folder Case2, this reference leads to the main document. A new description written
    // to the entry named here would overwrite the list of cases.
    caseXml.replace(caseXml.find(described), described.size(), ">..\\WQF.xml<");
    std::string otherXml = entry("outside.wqfx", "Case3/Case.xml");
    std::string mainXml = entry("outside.wqfx", "WQF.xml");
    const std::string folder = "Folder=\"Case3\"";
    ASSERT_NE(mainXml.find(folder), std::string::npos) << mainXml;
    // Only the main document is changed to the odd folder name. The matching case document is
    // stored under that same name below, so case 3 can still be read and the refusal concerns
    // writing alone.
    mainXml.replace(mainXml.find(folder), folder.size(), "Folder=\"c:Case3\"");
    {
        // The three entries are replaced in one session through the container, without touching a
        // case object, so the close does not write the cases over them.
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->openForAppend(strPath("outside.wqfx")));
        ASSERT_TRUE(file->wqfxAccess()->WriteDataRaw(WQString(u"Case2\\Case.xml"), caseXml.data(),
                                                     static_cast<unsigned int>(caseXml.size()), true));
        ASSERT_TRUE(file->wqfxAccess()->WriteDataRaw(WQString(u"c:Case3\\Case.xml"), otherXml.data(),
                                                     static_cast<unsigned int>(otherXml.size()), true));
        ASSERT_TRUE(file->wqfxAccess()->WriteDataRaw(WQString(u"WQF.xml"), mainXml.data(),
                                                     static_cast<unsigned int>(mainXml.size()), true));
        ASSERT_TRUE(file->close());
    }
    const std::vector<std::string> before = entries("outside.wqfx");
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->openForAppend(strPath("outside.wqfx")));
        ASSERT_EQ(file->fileCaseCount(), 2u);
        // This change is accepted. The outward reference is dropped in favour of the standard name
        // Description.html in the case's own folder, and the checks below find both the text and
        // the corrected reference there.
        file->fileCase(0)->setDescription(Str("inside"));
        clearLog();
        // Here the folder itself is unusable, so there is no place for a new case document. The
        // setter refuses at once, and the case goes on showing the name it was read with.
        file->fileCase(1)->setName(Str("Renamed"));
        EXPECT_TRUE(loggedMessage("setName did nothing: the folder 'c:Case3' that the main document gives case 3 is "
                                  "not a plain folder name, so nothing is written into it."))
            << log();
        EXPECT_EQ(file->fileCase(1)->name(), Str("Other"));
        ASSERT_TRUE(file->close());
    }
    const std::vector<std::string> after = entries("outside.wqfx");
    // No entry may appear or vanish. Description.html was already there from the first session, so
    // the accepted change adds no name; sets are compared because a rewritten entry may have moved
    // within the archive.
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), std::set<std::string>(before.begin(), before.end()));
    EXPECT_EQ(entry("outside.wqfx", "Case2/Description.html"), std::string("inside\0", 7));
    EXPECT_NE(entry("outside.wqfx", "Case2/Case.xml").find("<Description>Description.html</Description>"),
              std::string::npos);
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("outside.wqfx")));
    EXPECT_EQ(file->fileCase(0)->description(), Str("inside"));
    EXPECT_EQ(file->fileCase(1)->name(), Str("Other"));
    EXPECT_TRUE(file->close());
}

TEST_F(CaseTest, ReadingSurvivesADamagedPropertiesEntry)
{
    {
        // Written with valid properties first, so that the damage below replaces an entry that
        // really was in use.
        PtrRef<File> file = createFile("damaged.wqfx");
        PtrRef<Case> view(new Case(file.get(), Str("View"), 3, 0));
        PtrRef<PropertySetCollection> properties = validProperties();
        ASSERT_TRUE(view->setProperties(properties.get()));
        ASSERT_TRUE(file->close());
    }
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->openForAppend(strPath("damaged.wqfx")));
        // Text that no XML parser accepts. The size minus one leaves out the terminating zero, so
        // the entry holds exactly these characters.
        const char garbage[] = "not xml <<<";
        ASSERT_TRUE(file->wqfxAccess()->WriteDataRaw(WQString(u"Case3\\WQFxProperties.xml"), garbage,
                                                     sizeof(garbage) - 1, true));
        ASSERT_TRUE(file->close());
    }
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("damaged.wqfx")));
    // The damage stays confined to the properties: the file opens, the case is listed with its id,
    // and only its collection is null.
    ASSERT_EQ(file->fileCaseCount(), 1u);
    EXPECT_EQ(file->fileCase(0)->id(), 3);
    EXPECT_EQ(file->fileCase(0)->properties(), nullptr);
    EXPECT_TRUE(file->close());
}

// ---------------------------------------------------------------------------------------------
// Refusals

TEST_F(CaseTest, RejectedCasesAreNotRegisteredAndCloseFinishesTheArchive)
{
    PtrRef<File> file = createFile("rejected.wqfx");
    PtrRef<File> closedFile(new File());
    // The arguments of one refused constructor call, with the message it must log. The same
    // message serves as the reason that later calls on the refused case repeat.
    struct Rejection
    {
        File* file;
        Str name;
        int caseId;
        int databaseId;
        std::string message;
    };
    // Each row breaks one argument and keeps the others usable, so the message can only come from
    // that fault. In the last row the length 3 is given explicitly; otherwise the name would end
    // at its NUL character and be a valid "F".
    const std::vector<Rejection> rejections = {
        {nullptr, "A", 1, 0, "Given file pointer was NULL. (case id 1)."},
        {file.get(), "", 2, 0, "Given case name was empty. (case id 2)."},
        {file.get(), "C", -3, 0, "Given case id was negative. (case id -3)."},
        {file.get(), "D", 4, -1, "Given database id was negative. (case id 4, database id -1)."},
        {closedFile.get(), "E", 5, 0,
         "Given file was in invalid state. (case id 5). File must be created or opened for append before adding a "
         "case."},
        {file.get(), Str(std::u16string(u"F\0f", 3)), 6, 0, "The name of case 6 cannot be stored: it holds a NUL character."},
    };
    for (const Rejection& rejection : rejections)
    {
        clearLog();
        // The constructor does not throw, so a refused case is a complete object that the client
        // may go on calling. expectTakesNothing relies on that.
        PtrRef<Case> rejected(new Case(rejection.file, rejection.name, rejection.caseId, rejection.databaseId));
        EXPECT_TRUE(loggedMessage(rejection.message)) << rejection.message << "\n" << log();
        EXPECT_EQ(file->fileCaseCount(), 0u) << rejection.message;
        expectTakesNothing(*rejected.get(), rejection.message);
        // The name is kept as it was given, even the empty one and the one with the NUL character.
        EXPECT_EQ(rejected->name(), rejection.name);
    }

    // Two new cases with the same id: the second is refused and cannot write into the first's folder.
    PtrRef<Case> first(new Case(file.get(), Str("First"), 3, 0));
    clearLog();
    PtrRef<Case> second(new Case(file.get(), Str("Second"), 3, 0));
    EXPECT_TRUE(loggedMessage("Case with id 3 already registered."));
    EXPECT_TRUE(loggedMessage("Could not register case instance. (case id 3)."));
    EXPECT_EQ(file->fileCaseCount(), 1u);
    // Two messages were logged for this case, and the first is the one kept as the reason.
    expectTakesNothing(*second.get(), "Case with id 3 already registered.");
    // The helper tried to add an image through the second case, which was given the same id and so
    // the same folder. The first case still lists no texture, so that call wrote nothing there.
    EXPECT_EQ(first->imageCount(), 0u);
    EXPECT_EQ(first->id(), 3);

    // The refused cases are still alive at this point and do not stand in the way of the close.
    EXPECT_TRUE(file->close());
    EXPECT_EQ(runCommand("unzip -tq " + quote(path("rejected.wqfx"))).status, 0);
    PtrRef<File> reread(new File());
    ASSERT_TRUE(reread->open(strPath("rejected.wqfx")));
    ASSERT_EQ(reread->fileCaseCount(), 1u);
    EXPECT_EQ(reread->fileCase(0)->name(), Str("First"));
    EXPECT_TRUE(reread->close());
}

TEST_F(CaseTest, ReadConstructorChecksItsArguments)
{
    // The constructor with a file and an index reads an existing case. The file is new and has no
    // cases, so index 0 already equals the count and lies just past the end.
    PtrRef<File> file = createFile("read.wqfx");
    clearLog();
    // The log is not cleared between these three calls. The expected messages differ from one
    // another and are matched as whole lines, so none can stand in for another.
    PtrRef<Case> noFile(new Case(nullptr, 0));
    EXPECT_TRUE(loggedMessage("Given file pointer was NULL."));
    PtrRef<Case> negative(new Case(file.get(), -1));
    EXPECT_TRUE(loggedMessage("Given case index was negative."));
    PtrRef<File> closedFile(new File());
    PtrRef<Case> closed(new Case(closedFile.get(), 0));
    EXPECT_TRUE(loggedMessage(
        "Given file was in invalid state. File must be created or opened for append before adding a case."));

    // An index equal to the number of cases fails without a message.
    clearLog();
    PtrRef<Case> beyond(new Case(file.get(), 0));
    EXPECT_EQ(log(), "");
    EXPECT_EQ(beyond->id(), -1);
    EXPECT_EQ(beyond->databaseId(), -1);
    EXPECT_EQ(file->fileCaseCount(), 0u);
    // The constructor was silent, but the reason was recorded all the same, and the later calls on
    // the case report it.
    expectTakesNothing(*beyond.get(), "No case was read at index 0.");
    expectTakesNothing(*negative.get(), "Given case index was negative.");
    EXPECT_TRUE(file->close());
}

// A collection the schema refuses is never taken: the case keeps the properties it held, and
// writes them. One spoilt by the client after it was taken fails the close until it is mended.
TEST_F(CaseTest, ARefusedCollectionLeavesTheCaseTheProperties)
{
    // Builds the closing message of a refusal for the given case. It follows the messages that
    // name the single faults, and the id in it tells the refusals of different cases apart in one
    // log.
    const auto refusedFor = [](int caseId) {
        return "setProperties refused the property set collection: it does not conform to the case property schema "
               "(the messages before this one say where). The case keeps the properties it had. (case id " +
               std::to_string(caseId) + ")";
    };
    {
        PtrRef<File> file = createFile("props.wqfx");
        PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 0));
        PtrRef<Case> other(new Case(file.get(), Str("Other"), 2, 0));

        clearLog();
        EXPECT_FALSE(view->setProperties(nullptr));
        EXPECT_TRUE(loggedMessage("setProperties was given no property set collection (NULL); the case keeps the "
                                  "properties it had. (case id 1)"))
            << log();
        EXPECT_EQ(view->properties(), nullptr);

        PtrRef<PropertySetCollection> invalid = invalidProperties();
        clearLog();
        EXPECT_FALSE(view->setProperties(invalid.get()));
        EXPECT_TRUE(loggedMessage("Property camera::projection_type has illegal value. Value is 'fisheye', but legal "
                                  "values are 'perspective, ortho'."))
            << log();
        EXPECT_TRUE(loggedMessage("Property group 'no_such_group' does not exist.")) << log();
        // Each fault is reported in the order of the sets in the collection, and the summary comes
        // last. Comparing first positions works because the log was cleared right before the call.
        EXPECT_LT(log().find("projection_type"), log().find("no_such_group"));
        EXPECT_LT(log().find("no_such_group"), log().find(refusedFor(1))) << log();
        EXPECT_EQ(view->properties(), nullptr);
        // One reference is the holder in this test. The refused collection was not kept by the
        // case, not even for the time after the call.
        EXPECT_EQ(invalid->refCount(), 1);

        // A refused collection leaves the accepted one in place.
        PtrRef<PropertySetCollection> valid = validProperties();
        EXPECT_TRUE(other->setProperties(valid.get()));
        // The log still holds the refusal for case 1 at this point. The message looked for names
        // case 2, so it must come from this call.
        EXPECT_FALSE(other->setProperties(invalid.get()));
        EXPECT_TRUE(loggedMessage(refusedFor(2))) << log();
        EXPECT_EQ(other->properties(), valid.get());
        // One reference is held by this test and one by the case. The refused attempt changed
        // neither.
        EXPECT_EQ(valid->refCount(), 2);

        // An empty entry is left out, as the schema leaves it out.
        PtrRef<Case> third(new Case(file.get(), Str("Third"), 3, 0));
        // The collection gets a null entry after its valid one. Its stored form is compared
        // further down with that of case 2, which was built without the gap.
        PtrRef<PropertySetCollection> withGap = validProperties();
        withGap->addPropertySet(nullptr);
        EXPECT_TRUE(third->setProperties(withGap.get()));

        // Taken, then spoilt by the client before the close: the close fails, saying why, until
        // the case holds a collection it can write.
        PtrRef<Case> spoilt(new Case(file.get(), Str("Spoilt"), 4, 0));
        PtrRef<PropertySetCollection> changed = validProperties();
        // Accepted while valid. As the case holds the same object, the group added next is part of
        // what the close will try to write, which is why the close has to check the collection
        // again.
        EXPECT_TRUE(spoilt->setProperties(changed.get()));
        PtrRef<PropertySet> unknown(new PropertySet(Str("no_such_group")));
        changed->addPropertySet(unknown.get());

        clearLog();
        // A failed close leaves the file open, so the client can correct the cause and close the
        // same file object again.
        EXPECT_FALSE(file->close());
        EXPECT_TRUE(loggedMessage("The property set collection of case 4 no longer conforms to the case property "
                                  "schema: it was changed after setProperties took it. No properties entry is written "
                                  "and the close fails; correct the collection or set another with setProperties, "
                                  "then close again."))
            << log();
        // Setting another collection drops the spoilt one from the case. The remaining cases need
        // no new call before the second close.
        PtrRef<PropertySetCollection> mended = validProperties();
        EXPECT_TRUE(spoilt->setProperties(mended.get()));
        clearLog();
        EXPECT_TRUE(file->close()) << log();
    }
    const std::vector<std::string> names = entries("props.wqfx");
    // Case 1 was offered only null and an invalid collection, so it has no properties entry, while
    // cases 2, 3 and 4 have one each.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Case1/WQFxProperties.xml"), 0);
    for (const char* entryName : {"Case2/WQFxProperties.xml", "Case3/WQFxProperties.xml", "Case4/WQFxProperties.xml"})
        EXPECT_EQ(std::count(names.begin(), names.end(), entryName), 1) << entryName;
    // The close ran twice in this session, so the documents are counted: each may be in the
    // archive once.
    for (const char* caseXml : {"Case1/Case.xml", "Case2/Case.xml", "Case4/Case.xml"})
        EXPECT_EQ(std::count(names.begin(), names.end(), caseXml), 1) << caseXml;
    // Cases 2 and 3 were given equal content, apart from the empty entry, and both are stored as
    // the same text.
    EXPECT_EQ(entry("props.wqfx", "Case2/WQFxProperties.xml"), entry("props.wqfx", "Case3/WQFxProperties.xml"));

    // Appending: a refused collection leaves the case the one read, and the entry in the file as
    // it was, whether or not the case is written again for another change.
    const std::string before = entry("props.wqfx", "Case3/WQFxProperties.xml");
    // In the first pass the refused collection is the only thing attempted, so the case has
    // nothing to write. In the second a description is set as well, the case is written again, and
    // the stored properties must still not change.
    for (bool describe : {false, true})
    {
        {
            PtrRef<File> file(new File());
            ASSERT_TRUE(file->openForAppend(strPath("props.wqfx")));
            Case* read = nullptr;
            // Looked up by id, so the test does not depend on the position of case 3 in the list.
            for (size_t i = 0; i < file->fileCaseCount(); ++i)
                if (file->fileCase(i)->id() == 3) read = file->fileCase(i);
            ASSERT_NE(read, nullptr);
            PropertySetCollection* held = read->properties();
            ASSERT_NE(held, nullptr);
            PtrRef<PropertySetCollection> invalid = invalidProperties();
            EXPECT_FALSE(read->setProperties(invalid.get()));
            // The very object that was read stays in place, not a reloaded equal one.
            EXPECT_EQ(read->properties(), held);
            if (describe) read->setDescription(Str("described"));
            clearLog();
            ASSERT_TRUE(file->close()) << log();
        }
        EXPECT_EQ(entry("props.wqfx", "Case3/WQFxProperties.xml"), before) << describe;
        const std::vector<std::string> appended = entries("props.wqfx");
        // Shows that the second pass did write the case: no description entry after the first
        // pass, one after the second.
        EXPECT_EQ(std::count(appended.begin(), appended.end(), "Case3/Description.html"), describe ? 1 : 0);
    }
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("props.wqfx")));
    for (size_t i = 0; i < file->fileCaseCount(); ++i)
    {
        Case* read = file->fileCase(i);
        // The first comparison is true when properties were read and the second is true for ids
        // other than 1, so the line demands properties exactly where a collection had been
        // accepted.
        EXPECT_EQ(read->properties() != nullptr, read->id() != 1) << read->id();
    }
    EXPECT_TRUE(file->close());
}

TEST_F(CaseTest, ACaseListedTwiceIsReadOnce)
{
    {
        PtrRef<File> file = createFile("twice.wqfx");
        PtrRef<Case> view(new Case(file.get(), Str("View"), 5, 0));
        ASSERT_TRUE(file->close());
    }
    {
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->openForAppend(strPath("twice.wqfx")));
        WQFxAccess* access = file->wqfxAccess();
        // The case constructor refuses a repeated id, so the second listing is made by editing the
        // main document in the container.
        rvk::ref<rvk::XmlDocument> mainDocument = rvk::XmlDocument::create();
        ASSERT_TRUE(access->ReadAndValidateMainDocumentFile(mainDocument.p()));
        rvk::XmlElement* cases = WQFxAccess::GetCasesRoot(mainDocument.p());
        ASSERT_NE(cases, nullptr);
        // The copy points to the same folder as the first listing, so a readable case document
        // stands behind it. What is wrong with it is the repeated id and nothing else; the name
        // Copy shows later which listing was taken.
        rvk::XmlElement* copy = cases->addChildElement("Case", rvk::String());
        copy->setAttributeString("ID", "5");
        copy->setAttributeString("Name", "Copy");
        copy->setAttributeString("DatabaseID", "0");
        copy->setAttributeString("Folder", "Case5");
        ASSERT_TRUE(access->WriteMainDocument(*mainDocument));
        ASSERT_TRUE(file->close());
    }
    PtrRef<File> file(new File());
    clearLog();
    ASSERT_TRUE(file->open(strPath("twice.wqfx")));
    EXPECT_TRUE(loggedMessage("Case with id 5 already registered."));
    // A repeated case does not fail the open. This message ends without a case id, unlike the one
    // logged when a client creates a case with an id already taken.
    EXPECT_TRUE(loggedMessage("Could not register case instance."));
    ASSERT_EQ(file->fileCaseCount(), 1u);
    // The first listing wins, and the name still is the one from before the edit.
    EXPECT_EQ(file->fileCase(0)->name(), Str("View"));
    EXPECT_TRUE(file->close());
}

TEST_F(CaseTest, TextureNamesStayInsideTheTextureFolder)
{
    PtrRef<File> file = createFile("textures.wqfx");
    PtrRef<Case> view(new Case(file.get(), Str("View"), 3, 0));
    PtrRef<Image> image = flatImage(1, 1, 10, 20, 30);

    // The name becomes part of an entry name, PartTexture_<name>.raw. Refused are the empty name,
    // both slashes, a double dot even inside a word as in "x..y", the colon, and control
    // characters including delete.
    const std::vector<Str> badNames = {Str(""),          Str("a\\b"),       Str("a/b"),     Str(".."),
                                       Str("..\\..\\x"), Str("x..y"),       Str("c:"),      Str("a\nb"),
                                       Str(u"tab\tname"), Str(u"del\u007f"), Str("../Case4")};
    for (const Str& name : badNames)
    {
        clearLog();
        EXPECT_FALSE(view->addImage(name, image.get())) << name.toStdString();
        // Only the beginning of the message is looked for, so its remainder may depend on the
        // name.
        EXPECT_TRUE(logged("Invalid image name")) << name.toStdString();
    }
    EXPECT_EQ(view->imageCount(), 0u);

    clearLog();
    EXPECT_FALSE(view->addImage(Str("wheel"), nullptr));
    EXPECT_TRUE(loggedMessage("Image object is invalid. Image pointer is NULL."));

    // A texture of the same name is replaced and moves to the end of the list.
    PtrRef<Image> other = flatImage(1, 1, 90, 80, 70);
    EXPECT_TRUE(view->addImage(Str("wheel"), image.get()));
    EXPECT_TRUE(view->addImage(Str("door"), image.get()));
    EXPECT_TRUE(view->addImage(Str("wheel"), other.get()));
    // Two and not three: the second "wheel" took the place of the first one, and "door" moved up
    // to index 0.
    ASSERT_EQ(view->imageCount(), 2u);
    EXPECT_EQ(view->imageName(0), Str("door"));
    EXPECT_EQ(view->imageName(1), Str("wheel"));
    PtrRef<Image> replaced(const_cast<Image*>(view->image(1)));
    ASSERT_NE(replaced.get(), nullptr);
    EXPECT_EQ(rgbOf(*replaced.get()), (std::vector<unsigned char>{90, 80, 70}));

    clearLog();
    // Index 2 equals the count and is the first one out of range. Both getters answer with an
    // empty result and the same message.
    EXPECT_EQ(view->imageName(2), Str());
    EXPECT_TRUE(loggedMessage("No image was found at index 2"));
    clearLog();
    EXPECT_EQ(view->image(2), nullptr);
    EXPECT_TRUE(loggedMessage("No image was found at index 2"));

    // An empty image is stored as 0 x 0; reading it back gives null, not a failure.
    PtrRef<Image> empty(new Image());
    EXPECT_TRUE(view->addImage(Str("empty"), empty.get()));
    ASSERT_EQ(view->imageCount(), 3u);
    EXPECT_EQ(view->imageName(2), Str("empty"));
    clearLog();
    const Image* emptyRead = nullptr;
    // The result is stored from inside the call, so that the absence of an exception and the null
    // pointer can be checked separately.
    EXPECT_EQ(failureText([&] { emptyRead = view->image(2); }), "");
    EXPECT_EQ(emptyRead, nullptr);

    // A raw entry whose header promises more pixels than it holds is refused the same way.
    const unsigned char damaged[] = {100, 0, 0, 0, 100, 0, 0, 0, 1, 2, 3, 4};
    // The header promises 100 x 100 pixels, which would be 30000 bytes at three each, and four
    // bytes follow. The entry is written to the container directly, because addImage would write a
    // header that fits its pixels.
    ASSERT_TRUE(file->wqfxAccess()->WriteDataRaw(WQString(u"Case3\\Textures\\PartTexture_damaged.raw"), damaged,
                                                 sizeof(damaged), true));
    // The entry counts although it did not come through addImage: the list follows what is stored
    // in the texture folder.
    ASSERT_EQ(view->imageCount(), 4u);
    const Image* damagedRead = nullptr;
    EXPECT_EQ(failureText([&] { damagedRead = view->image(3); }), "");
    EXPECT_EQ(damagedRead, nullptr);

    EXPECT_TRUE(file->close());
    const std::vector<std::string> names = entries("textures.wqfx");
    // Apart from the main document, each entry must lie in the folder of case 3. rfind with
    // position 0 tests for the prefix, so a mere occurrence further on does not count.
    for (const std::string& name : names)
        EXPECT_TRUE(name == "WQF.xml" || name.rfind("Case3/", 0) == 0) << name;
    EXPECT_EQ(std::count(names.begin(), names.end(), "Case3/Textures/PartTexture_empty.raw"), 1);
    // Width and height, both zero, make the eight bytes; no pixels follow.
    EXPECT_EQ(entry("textures.wqfx", "Case3/Textures/PartTexture_empty.raw"), std::string(8, '\0'));
}

namespace {

// A case's textures as a walk of the container lists them: the entries directly in its folder, in
// archive order, named as imageName names them.
std::vector<Str> walkedTextureNames(File& file, int caseId)
{
    // The expected list is taken from the container on each call and not remembered, so it can
    // serve as the reference for what imageCount and imageName report.
    WQStringArray entries;
    file.wqfxAccess()->FindFiles(WQString::Format(u"Case%d\\Textures", caseId), false, &entries);
    std::vector<Str> names;
    for (int i = 0; i < entries.GetNumItems(); ++i)
    {
        std::string name = Str(entries[i].ToRvkString().toStdWString()).toStdString();
        // Cuts off the folder. Without a backslash the search gives npos, and npos + 1 is 0, which
        // leaves the name whole.
        name = name.substr(name.find_last_of('\\') + 1);
        if (name.find('.') != std::string::npos) name = name.substr(0, name.find_last_of('.'));
        // Removes the 12 characters of the prefix wherever they occur, not only in front.
        // PartTexture_wheel becomes wheel, and an entry without the prefix, such as other.raw, is
        // listed as other.
        for (size_t at; (at = name.find("PartTexture_")) != std::string::npos;) name.erase(at, 12);
        names.push_back(Str(name));
    }
    return names;
}

// Compares each case with the walk, name by name and in order. The count is asserted first because
// a difference there would make the indexes meaningless; the failed assertion leaves this helper,
// and the calling test goes on.
void expectTexturesAsWalked(File& file, const std::vector<Case*>& cases, const char* when)
{
    SCOPED_TRACE(when);
    for (Case* view : cases)
    {
        const std::vector<Str> walked = walkedTextureNames(file, view->id());
        ASSERT_EQ(view->imageCount(), walked.size()) << view->id();
        for (size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(view->imageName(i), walked[i]) << view->id() << " " << i;
    }
}

}  // namespace

// Each case lists its textures as a walk of the container would, through textures added and
// replaced, entries written around them (in folders that merely look alike, too) and a new session.
TEST_F(CaseTest, TextureListingsEqualAWalkOfTheArchive)
{
    PtrRef<Image> image = flatImage(1, 1, 10, 20, 30);
    {
        PtrRef<File> file = createFile("listed.wqfx");
        PtrRef<Case> one(new Case(file.get(), Str("One"), 1, 0));
        PtrRef<Case> two(new Case(file.get(), Str("Two"), 2, 0));
        PtrRef<Case> ten(new Case(file.get(), Str("Ten"), 10, 0));
        // The ids 1 and 10 are chosen so that one folder name, Case1, is the beginning of another,
        // Case10. A search by bare prefix would mix their textures.
        const std::vector<Case*> cases = {one.get(), two.get(), ten.get()};
        // Also asks for the lists while they are empty. A case that remembered its answer from
        // here without updating it would fail the checks that follow.
        expectTexturesAsWalked(*file.get(), cases, "before any texture");
        // The outer loop runs over the names, so the entries of the three cases alternate in the
        // archive and no case has its textures in one run.
        for (const char* name : {"wheel", "door", "roof"})
            for (Case* view : cases) ASSERT_TRUE(view->addImage(Str(name), image.get()));
        // Replacing moves the texture to the end, so case 2 now lists door, roof, wheel while the
        // other two still list wheel, door, roof.
        ASSERT_TRUE(two->addImage(Str("wheel"), image.get()));
        expectTexturesAsWalked(*file.get(), cases, "after adds and a replace");

        const unsigned char bytes[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3};
        // The first three entries lie in a subfolder, in a folder with a longer name, and beside
        // the folder with a name that starts like it; none belongs to the list of case 1. The
        // fourth is a texture of case 10 without the usual prefix, and the fifth writes over a
        // texture that case 2 already has.
        for (const char16_t* entry : {u"Case1\\Textures\\sub\\PartTexture_deep.raw", u"Case1\\Textures2\\PartTexture_x.raw",
                                      u"Case1\\TexturesPartTexture_y.raw", u"Case10\\Textures\\other.raw",
                                      u"Case2\\Textures\\PartTexture_door.raw"})
            ASSERT_TRUE(file->wqfxAccess()->WriteDataRaw(WQString(entry), bytes, sizeof(bytes), true));
        expectTexturesAsWalked(*file.get(), cases, "after entries written around the cases");
        // An add after the foreign entries checks that the list is still continued correctly and
        // not only read correctly.
        ASSERT_TRUE(one->addImage(Str("late"), image.get()));
        expectTexturesAsWalked(*file.get(), cases, "after a texture added last");
        ASSERT_TRUE(file->close());
    }
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->openForAppend(strPath("listed.wqfx")));
    ASSERT_EQ(file->fileCaseCount(), 3u);
    const std::vector<Case*> cases = {file->fileCase(0), file->fileCase(1), file->fileCase(2)};
    expectTexturesAsWalked(*file.get(), cases, "read back");
    // Case 10 already has a wheel from the first session, so this replaces an entry that was
    // stored before the file was opened.
    ASSERT_TRUE(cases[2]->addImage(Str("wheel"), image.get()));
    expectTexturesAsWalked(*file.get(), cases, "after a replace in an appending session");
    EXPECT_EQ(cases[2]->imageName(cases[2]->imageCount() - 1), Str("wheel"));
    EXPECT_TRUE(file->close());
}

// ---------------------------------------------------------------------------------------------
// Lifetime

TEST_F(CaseTest, CaseOutlivingItsFileNeverReachesTheContainer)
{
    // The image and the holder of the case are declared outside the block, so both outlive the
    // file object created inside it.
    PtrRef<Image> image = flatImage(1, 1, 1, 1, 1);
    PtrRef<Case> kept;
    {
        PtrRef<File> file = createFile("gone.wqfx");
        kept = new Case(file.get(), Str("Kept"), 6, 0);
        ASSERT_TRUE(file->close());
        // Closed: the client's case stays listed but the container is gone.
        EXPECT_EQ(file->fileCase(0), kept.get());
        clearLog();
        // The texture would have to go into the container at once, and the close has already
        // released it, so the call is refused and the message names the case.
        EXPECT_FALSE(kept->addImage(Str("late"), image.get()));
        EXPECT_TRUE(loggedMessage("Case is not part of an open file. (case id 6)."));
        // Nothing would ever write a change now: it is refused, not kept without a word.
        clearLog();
        kept->setDescription(Str("too late"));
        EXPECT_TRUE(loggedMessage("Case is not part of an open file. (case id 6)."));
        EXPECT_EQ(kept->description(), Str());
        PtrRef<PropertySetCollection> properties = validProperties();
        EXPECT_FALSE(kept->setProperties(properties.get()));
        EXPECT_EQ(kept->properties(), nullptr);
    }
    // The file is destroyed; the case is cut off from it.
    EXPECT_EQ(failureText([&] {
                  // The case must no longer use its pointer to the file, which would now lead to
                  // freed memory. It answers with false, zero and null instead, without throwing.
                  EXPECT_FALSE(kept->addImage(Str("later"), image.get()));
                  EXPECT_EQ(kept->imageCount(), 0u);
                  EXPECT_EQ(kept->snapshot(), nullptr);
              }),
              "");
    // The name is kept in the case itself and stays readable without the file.
    EXPECT_EQ(kept->name(), Str("Kept"));
}

TEST_F(CaseTest, NewCaseOnAFileOpenedForReading)
{
    {
        // A file without any case is enough here and closes without complaint.
        PtrRef<File> file = createFile("ro.wqfx");
        ASSERT_TRUE(file->close());
    }
    const std::vector<std::string> before = entries("ro.wqfx");
    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("ro.wqfx")));
    // Its close writes nothing: the case is refused rather than dropped there without a word.
    const std::string refusal = "Given file was opened for reading only. (case id 1). File must be created or opened "
                                "for append before adding a case.";
    clearLog();
    PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 0));
    EXPECT_TRUE(loggedMessage(refusal)) << log();
    EXPECT_EQ(file->fileCaseCount(), 0u);
    expectTakesNothing(*view.get(), refusal);
    EXPECT_TRUE(file->close());
    // Closing the reader left the archive with the same entries in the same order.
    EXPECT_EQ(entries("ro.wqfx"), before);
}

// A close that fails on a later case can be run again: a case written by the first run is not
// entered in the main document a second time.
TEST_F(CaseTest, CloseRunAgainAfterAFailedCaseEntersEveryCaseOnce)
{
    {
        PtrRef<File> file = createFile("retry.wqfx");
        PtrRef<Case> first(new Case(file.get(), Str("First"), 1, 0));
        // The first case gets a description and a snapshot, so the failed close has several things
        // of it to write that the second close could repeat.
        first->setDescription(Str("one"));
        PtrRef<Image> snapshot = flatImage(2, 2, 50, 50, 50);
        first->setSnapshot(snapshot.get());
        PtrRef<Case> second(new Case(file.get(), Str("Second"), 2, 0));
        // An empty snapshot cannot be encoded: the second case fails.
        PtrRef<Image> empty(new Image());
        second->setSnapshot(empty.get());
        clearLog();
        // The three messages go from the cause to the case concerned: the snapshot, the writing of
        // the case, then its id.
        EXPECT_FALSE(file->close());
        EXPECT_TRUE(loggedMessage("Error writing the snapshot image to the WQFx file.")) << log();
        EXPECT_TRUE(loggedMessage("Eror writing case."));
        EXPECT_TRUE(loggedMessage("Could not write case (id 2) to file."));

        // Passing null takes the unusable snapshot away again. The file object is still open after
        // the failure, so the second close can finish the archive.
        second->setSnapshot(nullptr);
        EXPECT_TRUE(file->close());
    }
    const std::string mainXml = entry("retry.wqfx", "WQF.xml");
    size_t count = 0;
    // The blank after the name keeps the enclosing <Cases element from being counted. The search
    // resumes one character after each hit, so it moves on to the next one.
    for (size_t at = mainXml.find("<Case "); at != std::string::npos; at = mainXml.find("<Case ", at + 1)) ++count;
    EXPECT_EQ(count, 2u) << mainXml;
    const std::string caseXml = entry("retry.wqfx", "Case1/Case.xml");
    // The first and the last occurrence are the same, so the element was not added a second time
    // when the case was written again. The closing tag has a slash and does not match.
    EXPECT_EQ(caseXml.find("<Snapshot"), caseXml.rfind("<Snapshot")) << caseXml;

    PtrRef<File> file(new File());
    ASSERT_TRUE(file->open(strPath("retry.wqfx")));
    ASSERT_EQ(file->fileCaseCount(), 2u);
    EXPECT_EQ(file->fileCase(0)->description(), Str("one"));
    EXPECT_EQ(file->fileCase(1)->name(), Str("Second"));
    EXPECT_TRUE(file->close());
}

}  // namespace
