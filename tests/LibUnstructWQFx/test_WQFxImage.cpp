/*
 * Checks how RGB images are stored in an archive and read back, as JPEG or in a raw layout chosen
 * by the extension of the entry name. Small synthetic images go in through WriteImage and are
 * compared with the entry bytes, with the output of an outside decoder, and with what ReadImage
 * returns. Damaged or oversized entries are written as plain bytes and must fail with a message
 * that names them. The remaining tests cover snapshots looked up through case documents, the JPEG
 * functions used without an archive, and the memory stream with its read, write, seek and tell
 * functions.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOImage.h"
#include "WQOStringArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxImageJpeg.h"
#include "rvkString.h"
#include "rvkXmlDocument.h"

namespace {

const WQByteColor RED = {255, 0, 0};
const WQByteColor BLUE = {0, 0, 255};

// 64 x 32: the upper half of memory rows red, the lower half blue. The halves meet on a
// 16-row boundary so chroma subsampling does not blend them.
WQRGBImage RedOverBlue()
{
    // Rows 0 to 15 are red and 16 to 31 blue, so an image turned upside down shows at once in rows
    // 0 and 31.
    WQRGBImage image;
    image.Allocate(64, 32, true);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) image.SetPixel(x, y, y < 16 ? RED : BLUE);
    return image;
}

// JPEG is lossy, so colours are compared per channel with a tolerance. For a red of 255, a decoded
// 247 still passes and 246 does not.
bool Near(const unsigned char* pubPixel, const WQByteColor& color, int iTolerance = 8)
{
    return std::abs(pubPixel[0] - color.r) <= iTolerance && std::abs(pubPixel[1] - color.g) <= iTolerance &&
           std::abs(pubPixel[2] - color.b) <= iTolerance;
}

bool RowNear(const WQRGBImage& image, int iRow, const WQByteColor& color)
{
    // Pixels are three bytes each and rows follow one another without padding: row 31 of a
    // 64-pixel image starts at byte 31 * 64 * 3 = 5952. The cast to size_t makes the offset be
    // computed in the wider type.
    const int iWidth = image.GetSize().x;
    for (int x = 0; x < iWidth; x++)
        if (!Near(image.GetData() + (static_cast<size_t>(iRow) * iWidth + x) * 3, color)) return false;
    return true;
}


// Produces a valid JPEG with one colour component, which the encoder under test is not asked for
// anywhere here. BadEntriesFailWithTheirMessage uses it to show that a sound stream is still
// refused when it is not in colour.
std::vector<unsigned char> EncodeGreyJpeg(int iWidth, int iHeight)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. This default one ends the process on a fatal error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* pubOut = nullptr;
    unsigned long uiOutSize = 0;
    // With a null buffer, libjpeg allocates the output itself and enlarges it as needed. It is not
    // freed by jpeg_destroy_compress, hence the separate free below.
    jpeg_mem_dest(&info, &pubOut, &uiOutSize);
    info.image_width = iWidth;
    info.image_height = iHeight;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // Chooses its defaults from in_color_space, so it has to follow the fields set above.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> aubRow(iWidth, 128);
    JSAMPROW pRow = aubRow.data();
    while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, &pRow, 1);
    jpeg_finish_compress(&info);
    // The pointer and size are final after jpeg_finish_compress, which flushes the rest of the
    // stream.
    std::vector<unsigned char> aubResult(pubOut, pubOut + uiOutSize);
    jpeg_destroy_compress(&info);
    std::free(pubOut);
    return aubResult;
}

// A raw image one row high and iWidth wide, with all its pixel bytes.
std::vector<unsigned char> WideRaw(int iWidth)
{
    // Eight header bytes and three per pixel: a width of 8193 gives 8 + 24579 = 24587 bytes. The
    // width goes in lowest byte first, so 8193 (0x2001) becomes 01 20 00 00, and the height is 1.
    // As the data is complete, the width remains as the reason to refuse it.
    std::vector<unsigned char> aub(8 + static_cast<size_t>(iWidth) * 3, 7);
    for (int i = 0; i < 4; i++) aub[i] = static_cast<unsigned char>(iWidth >> (8 * i));
    aub[4] = 1;
    aub[5] = aub[6] = aub[7] = 0;
    return aub;
}

// The stream with its frame header changed to declare another size; the scan data stays.
std::vector<unsigned char> WithDeclaredSize(std::vector<unsigned char> aubJpeg, int iWidth, int iHeight)
{
    // FF C0 marks a baseline frame header. After the marker come two length bytes and one
    // precision byte, then the height and the width, both with the high byte first: a width of
    // 27000 is written as 69 78. The vector is taken by value, so the caller can reuse its own,
    // and it comes back unchanged if there is no such marker.
    for (size_t i = 0; i + 8 < aubJpeg.size(); i++)
    {
        if (aubJpeg[i] == 0xFF && aubJpeg[i + 1] == 0xC0)
        {
            aubJpeg[i + 5] = static_cast<unsigned char>(iHeight >> 8);
            aubJpeg[i + 6] = static_cast<unsigned char>(iHeight);
            aubJpeg[i + 7] = static_cast<unsigned char>(iWidth >> 8);
            aubJpeg[i + 8] = static_cast<unsigned char>(iWidth);
            break;
        }
    }
    return aubJpeg;
}

// A failed read gives an empty vector, which the size checks and comparisons in the tests then
// reject.
std::vector<unsigned char> EntryBytes(WQFxAccess& access, const WQString& sName)
{
    WQFxZipRawData rawData;
    if (!access.ReadDataRaw(sName, &rawData)) return {};
    const unsigned char* pub = static_cast<const unsigned char*>(rawData.GetData());
    return std::vector<unsigned char>(pub, pub + rawData.GetNumBytes());
}

// Gives each test its own temporary directory with a new archive in it, open for writing. A test
// that wants to read from the finished file calls Reopen, after which the archive is read-only.
class WQFxImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp overwrites the six X characters
        // in place.
        char szTemplate[] = "/tmp/wqfx_image_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(szTemplate));
        m_dir = szTemplate;
        m_sArchive = (m_dir / "images.wqfx").string();
        ASSERT_TRUE(m_access.Open(WQString(m_sArchive.c_str()), WQ_ZIP_CREATE));
    }
    void TearDown() override
    {
        // The archive is closed before the directory that holds it is removed.
        m_access.Close();
        std::filesystem::remove_all(m_dir);
    }
    void Reopen()
    {
        ASSERT_TRUE(m_access.Close());
        ASSERT_TRUE(m_access.Open(WQString(m_sArchive.c_str()), WQ_ZIP_READ_ONLY));
    }

    std::filesystem::path m_dir;
    std::string m_sArchive;
    WQFxAccess m_access;
};

TEST_F(WQFxImageTest, JpegSnapshotKeepsOrientationAndIsReadableByOutsideDecoder)
{
    const WQString sEntry(u"Case001\\Snapshot.jpeg");
    ASSERT_TRUE(m_access.WriteImage(sEntry, RedOverBlue()));
    const std::vector<unsigned char> aubJpeg = EntryBytes(m_access, sEntry);
    ASSERT_GE(aubJpeg.size(), 2u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(0xFF, aubJpeg[0]);
    EXPECT_EQ(0xD8, aubJpeg[1]);
    Reopen();

    // The stream's first line is the image's last memory row.
    const std::string sJpeg = (m_dir / "snapshot.jpg").string();
    const std::string sPpm = (m_dir / "snapshot.ppm").string();
    // The steps are joined by && so that a failure of unzip or djpeg makes the whole command
    // return non-zero.
    const std::string sCommand = "unzip -p '" + m_sArchive + "' 'Case001/Snapshot.jpeg' > '" + sJpeg +
                                 "' && djpeg -ppm '" + sJpeg + "' > '" + sPpm + "'";
    ASSERT_EQ(0, std::system(sCommand.c_str()));
    std::ifstream ppm(sPpm, std::ios::binary);
    std::string sMagic;
    int iWidth = 0, iHeight = 0, iMax = 0;
    ppm >> sMagic >> iWidth >> iHeight >> iMax;
    // Takes the single white space after the maximum value. What follows is pixel data, read
    // unformatted because a byte may happen to look like a space.
    ppm.get();
    const std::vector<unsigned char> aubPixels((std::istreambuf_iterator<char>(ppm)), std::istreambuf_iterator<char>());
    ASSERT_EQ("P6", sMagic);
    ASSERT_EQ(64, iWidth);
    ASSERT_EQ(32, iHeight);
    ASSERT_EQ(64u * 32u * 3u, aubPixels.size());
    // The outside decoder sees blue first, so the rows were written in reverse of their order in
    // memory. The last pixel starts at byte (31 * 64 + 63) * 3 = 6141 of 6144. ReadImage must undo
    // this, which is why row 0 is red again below.
    EXPECT_TRUE(Near(&aubPixels[0], BLUE));
    EXPECT_TRUE(Near(&aubPixels[(31 * 64 + 63) * 3], RED));

    WQRGBImage image;
    ASSERT_TRUE(m_access.ReadImage(sEntry, &image));
    EXPECT_EQ(WQIntSize2D(64, 32), image.GetSize());
    EXPECT_TRUE(RowNear(image, 0, RED));
    EXPECT_TRUE(RowNear(image, 31, BLUE));
}

TEST_F(WQFxImageTest, RawImageEntryLayoutAndExactRoundTrip)
{
    const unsigned char aubPixels[6] = {1, 2, 3, 250, 251, 252};
    WQRGBImage image;
    ASSERT_TRUE(image.SetData(aubPixels, 2, 1));
    // Width 2 and height 1 as four bytes each, lowest first, then the six pixel bytes unchanged.
    const std::vector<unsigned char> aubExpected = {2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 250, 251, 252};

    // The extension decides, in any case; everything else is JPEG.
    const struct
    {
        const char16_t* szName;
        bool bRaw;
    } aCases[] = {
        {u"Case001\\Textures\\PartTexture_x.RAW", true},
        {u"Case001\\Textures\\PartTexture_y.raw", true},
        {u"Case001\\Textures\\PartTexture_z.rawx", false},
        {u"Case001\\Textures\\PartTexture_none", false},
    };
    for (const auto& c : aCases)
    {
        WQString sName(c.szName);
        SCOPED_TRACE(sName.AsMultiByte());
        ASSERT_TRUE(m_access.WriteImage(sName, image));
        const std::vector<unsigned char> aubEntry = EntryBytes(m_access, sName);
        if (c.bRaw)
        {
            EXPECT_EQ(aubExpected, aubEntry);
        }
        else
        {
            EXPECT_TRUE(aubEntry.size() > 2 && aubEntry[0] == 0xFF && aubEntry[1] == 0xD8);
        }

        WQRGBImage readBack;
        ASSERT_TRUE(m_access.ReadImage(sName, &readBack));
        EXPECT_EQ(WQIntSize2D(2, 1), readBack.GetSize());
        // Pixels are compared exactly for raw entries alone; for JPEG the size has to do.
        if (c.bRaw)
        {
            EXPECT_EQ(0, std::memcmp(aubPixels, readBack.GetData(), 6));
        }
    }
}

TEST_F(WQFxImageTest, WritingTwiceKeepsOneEntryWithTheSecondImage)
{
    const unsigned char aubFirst[3] = {10, 20, 30};
    const unsigned char aubSecond[3] = {40, 50, 60};
    WQRGBImage first, second;
    first.SetData(aubFirst, 1, 1);
    second.SetData(aubSecond, 1, 1);
    // A raw name, so that the pixels read back can be compared byte for byte. The listing below
    // would show a second entry left beside the first.
    const WQString sName(u"Case001\\Textures\\PartTexture_1.raw");
    ASSERT_TRUE(m_access.WriteImage(sName, first));
    ASSERT_TRUE(m_access.WriteImage(sName, second));
    Reopen();

    WQStringArray asNames;
    ASSERT_TRUE(m_access.FindFiles(WQString(u"Case001\\Textures"), false, &asNames));
    EXPECT_EQ(1, asNames.GetNumItems());
    WQRGBImage image;
    ASSERT_TRUE(m_access.ReadImage(sName, &image));
    EXPECT_EQ(0, std::memcmp(aubSecond, image.GetData(), 3));
}

TEST_F(WQFxImageTest, BadEntriesFailWithTheirMessage)
{
    std::vector<unsigned char> aubValid;
    ASSERT_TRUE(WQFxJpegEncodeToMemory(RedOverBlue(), &aubValid));
    // Twenty bytes end within the headers, before any picture data.
    const std::vector<unsigned char> aubHeaderCut(aubValid.begin(), aubValid.begin() + 20);
    std::vector<unsigned char> aubGarbage(600);
    for (size_t i = 0; i < aubGarbage.size(); i++) aubGarbage[i] = static_cast<unsigned char>(i * 37 + 11);
    aubGarbage[0] = 0xFF;
    aubGarbage[1] = 0xD8;  // a start marker followed by noise

    // The two altered JPEG streams exceed the limit of 8192 per side, one in both directions and
    // one by a single column. Huge.raw declares 0x7FFFFFFF for both sides, whose product overflows
    // 32 bits, and Negative.raw a width that is -1 as a signed int. Short.raw ends inside the
    // eight-byte header, and Partial.raw has five of the six bytes that 2 x 1 pixels need. An
    // entry without bytes gets the same message whichever extension it has.
    const struct
    {
        const char16_t* szName;
        std::vector<unsigned char> aubData;
        const char* szMessage;
    } aCases[] = {
        {u"Case001\\Garbage.jpeg", aubGarbage, "Error decoding JPEG image 'Case001\\Garbage.jpeg'"},
        {u"Case001\\Cut.jpeg", aubHeaderCut, "Error decoding JPEG image 'Case001\\Cut.jpeg'"},
        {u"Case001\\Grey.jpeg", EncodeGreyJpeg(8, 8), "Error decoding JPEG image 'Case001\\Grey.jpeg'"},
        {u"Case001\\Vast.jpeg", WithDeclaredSize(aubValid, 27000, 26000),
         "JPEG image 'Case001\\Vast.jpeg' of 27000 x 26000 pixels is larger than 8192 x 8192 pixels"},
        {u"Case001\\Wide.jpeg", WithDeclaredSize(aubValid, 8193, 1),
         "JPEG image 'Case001\\Wide.jpeg' of 8193 x 1 pixels is larger than 8192 x 8192 pixels"},
        {u"Case001\\Empty.jpeg", {}, "Error reading JPEG image from archive"},
        {u"Case001\\Empty.raw", {}, "Error reading JPEG image from archive"},
        {u"Case001\\One.raw", {1}, "Invalid raw image 'Case001\\One.raw'"},
        {u"Case001\\Short.raw", {2, 0, 0, 0, 1}, "Invalid raw image 'Case001\\Short.raw'"},
        {u"Case001\\Huge.raw", {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3},
         "Invalid raw image 'Case001\\Huge.raw'"},
        {u"Case001\\Wide.raw", WideRaw(8193), "Invalid raw image 'Case001\\Wide.raw'"},
        {u"Case001\\Negative.raw", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 2, 3},
         "Invalid raw image 'Case001\\Negative.raw'"},
        {u"Case001\\Partial.raw", {2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 5}, "Invalid raw image 'Case001\\Partial.raw'"},
    };
    for (const auto& c : aCases)
    {
        const WQString sName(c.szName);
        ASSERT_TRUE(m_access.WriteDataRaw(sName, c.aubData.data(), static_cast<unsigned int>(c.aubData.size()), true));
    }
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szMessage);
        WQRGBImage image;
        // A new capture for each entry, so that a message from an earlier one cannot satisfy the
        // search.
        ConsoleCapture console;
        EXPECT_FALSE(m_access.ReadImage(WQString(c.szName), &image));
        EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << console.text();
    }

    ConsoleCapture console;
    WQRGBImage image;
    EXPECT_FALSE(m_access.ReadImage(WQString(u"Case001\\Missing.jpeg"), &image));
    EXPECT_NE(std::string::npos, console.text().find("Unable to read raw data from 'Case001\\Missing.jpeg', file not found."));
    EXPECT_RVK_ASSERT(m_access.ReadImage(WQString(u"Case001\\Grey.jpeg"), nullptr), "pImage");
}

TEST_F(WQFxImageTest, EmptyImageIsNotEncoded)
{
    ConsoleCapture console;
    EXPECT_FALSE(m_access.WriteImage(WQString(u"Case001\\Snapshot.jpeg"), WQRGBImage()));
    EXPECT_NE(std::string::npos, console.text().find("Error encoding JPEG image"));
    // A failed encoding must not leave an entry behind; a negative index means that none was
    // found.
    EXPECT_LT(m_access.InternalFindFile(WQString(u"Case001\\Snapshot.jpeg"), WQFxAccess::LOG_OFF), 0);
}

TEST_F(WQFxImageTest, CaseSnapshotFollowsTheCaseDocument)
{
    ASSERT_TRUE(m_access.WriteMainDocument(*m_access.CreateMainDocument(WQString(u"App"), WQString(u"Vendor"), nullptr)));
    // Three situations: a snapshot that exists, a case that names none, and a case that names an
    // entry which is not written. Just the first image is stored below.
    const struct
    {
        const char* szID;
        const char* szFolder;
        const char* szSnapshot;  // null: no element
    } aCases[] = {{"1", "Case001", "Snapshot.jpeg"}, {"2", "Case002", nullptr}, {"3", "Case003", "Gone.jpeg"}};
    for (const auto& c : aCases)
    {
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        rvk::XmlElement* pRoot = doc->createRootElement("Case", -1, rvk::String());
        pRoot->setAttributeString("ID", c.szID);
        pRoot->setAttributeString("Name", "Case");
        pRoot->setAttributeString("DatabaseID", "1");
        pRoot->setAttributeString("Folder", c.szFolder);
        if (c.szSnapshot) pRoot->addChildElement("Snapshot", c.szSnapshot);
        ASSERT_TRUE(m_access.AddCase(doc.p(), true));
    }
    ASSERT_TRUE(m_access.WriteImage(WQString(u"Case001\\Snapshot.jpeg"), RedOverBlue()));
    Reopen();

    WQRGBImage image;
    ASSERT_TRUE(m_access.GetCaseSnapshot(1, &image));
    EXPECT_EQ(WQIntSize2D(64, 32), image.GetSize());
    EXPECT_TRUE(RowNear(image, 0, RED));

    // The image still holds 64 x 32 pixels from case 1, so a size of 0 x 0 shows that the call
    // emptied it. Having no snapshot counts as success, unlike a named one that is missing.
    ASSERT_TRUE(m_access.GetCaseSnapshot(2, &image));
    EXPECT_EQ(WQIntSize2D(0, 0), image.GetSize());

    ConsoleCapture console;
    EXPECT_FALSE(m_access.GetCaseSnapshot(3, &image));
    EXPECT_NE(std::string::npos, console.text().find("Cannot find snapshot (case ID 3)"));
    EXPECT_FALSE(m_access.GetCaseSnapshot(99, &image));
    EXPECT_NE(std::string::npos, console.text().find("The specified case does not exist (case ID 99)"));
}


TEST(WQFxJpegCodec, StreamCutInTheScanDecodesSilently)
{
    // Busy pixels, so that scan data outweighs the tables.
    WQRGBImage busy;
    busy.Allocate(128, 128, false);
    // Multiplication binds before the shift. The 128 * 128 * 3 = 49152 bytes keep the product
    // below 390 million, well within an int.
    for (int i = 0; i < busy.GetDataSize(); i++) busy.GetData()[i] = static_cast<unsigned char>(i * 7919 >> 3);
    std::vector<unsigned char> aubJpeg;
    ASSERT_TRUE(WQFxJpegEncodeToMemory(busy, &aubJpeg));
    // Makes sure that half the stream still reaches past the headers and tables, so that the cut
    // falls in the scan data.
    ASSERT_GT(aubJpeg.size(), 8000u);
    aubJpeg.resize(aubJpeg.size() / 2);
    WQRGBImage image;
    ConsoleCapture console;
    // libjpeg treats a premature end of scan data as a warning and fills in the rest. The image
    // therefore has its full size, and nothing appears on the console.
    ASSERT_TRUE(WQFxJpegDecodeFromMemory(&image, aubJpeg));
    EXPECT_EQ(WQIntSize2D(128, 128), image.GetSize());
    EXPECT_EQ("", console.text());

    EXPECT_FALSE(WQFxJpegDecodeFromMemory(&image, std::vector<unsigned char>()));
}

TEST(WQFxJpegCodec, ReadsJpegFile)
{
    std::vector<unsigned char> aubJpeg;
    ASSERT_TRUE(WQFxJpegEncodeToMemory(RedOverBlue(), &aubJpeg));
    char szTemplate[] = "/tmp/wqfx_jpeg_XXXXXX";
    // Creates and opens the file in one step and writes its real name into szTemplate, which the
    // calls below use. After the removal the same name serves as a file that does not exist.
    const int iFile = mkstemp(szTemplate);
    ASSERT_GE(iFile, 0);
    ASSERT_EQ(static_cast<ssize_t>(aubJpeg.size()), write(iFile, aubJpeg.data(), aubJpeg.size()));
    close(iFile);

    WQRGBImage image;
    EXPECT_TRUE(WQFxJpegReadFile(&image, rvk::String(szTemplate)));
    EXPECT_TRUE(RowNear(image, 0, RED));
    std::remove(szTemplate);
    EXPECT_FALSE(WQFxJpegReadFile(&image, rvk::String(szTemplate)));
}

TEST(WQFxJpegMemoryStream, GrowsSeeksAndReads)
{
    WQFxJpegStreamFunctions functions;
    WQFxJpegInitMemoryFunctions(&functions);
    void* pHandle = WQFxJpegCreateMemoryStream(nullptr, 0);
    ASSERT_NE(nullptr, pHandle);
    // The handle points to a pointer to the record, hence the cast and the extra dereference. This
    // lets the test see capacity and length directly.
    const WQFxJpegMemoryBuffer* pRecord = *static_cast<WQFxJpegMemoryBuffer**>(pHandle);

    const std::vector<unsigned char> aubData(5000, 7);
    EXPECT_EQ(5000u, functions.write(aubData.data(), 1, 5000, pHandle));
    // Capacity and length are separate: room for 8192 bytes is held while 5000 are in use.
    EXPECT_EQ(8192u, pRecord->uiCapacity);
    EXPECT_EQ(5000u, pRecord->uiLength);

    // The last argument is the origin as in fseek: 0 for the start, 1 for the current position, 2
    // for the end. A target before the start is refused and leaves the position at 5000.
    EXPECT_EQ(-1, functions.seek(pHandle, -1, 0));
    EXPECT_EQ(5000, functions.tell(pHandle));
    EXPECT_EQ(0, functions.seek(pHandle, -6, 2));
    int aiItems[2] = {0, 0};
    EXPECT_EQ(1u, functions.read(aiItems, 4, 2, pHandle));  // 6 bytes left: one whole item
    // Two items of four bytes were asked for and six bytes were left, from 4994 on. One item is
    // counted, yet the position moves to the end, past the two odd bytes.
    EXPECT_EQ(5000, functions.tell(pHandle));

    // Writing past the end leaves zeros in the gap.
    EXPECT_EQ(0, functions.seek(pHandle, 10, 1));
    // The seek to 5010 does not change the length; the write of one byte there makes it 5011. Byte
    // 5005 lies in the gap between.
    EXPECT_EQ(1u, functions.write(aubData.data(), 1, 1, pHandle));
    EXPECT_EQ(5011u, pRecord->uiLength);
    EXPECT_EQ(0, pRecord->pData[5005]);
    WQFxJpegReleaseMemoryStream(pHandle);

    const unsigned char aubBorrowed[4] = {1, 2, 3, 4};
    pHandle = WQFxJpegCreateMemoryStream(aubBorrowed, 4);
    // A stream made over given bytes can be read but refuses writes, reporting 0 items.
    EXPECT_EQ(0u, WQFxJpegWriteMemoryStream(aubBorrowed, 1, 1, pHandle));
    unsigned char aubOut[4] = {0, 0, 0, 0};
    EXPECT_EQ(4u, WQFxJpegReadMemoryStream(aubOut, 1, 4, pHandle));
    EXPECT_EQ(0, std::memcmp(aubBorrowed, aubOut, 4));
    WQFxJpegReleaseMemoryStream(pHandle);
    EXPECT_EQ(0, WQFxJpegGetMemoryStreamData(nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, WQFxJpegReadMemoryStream(aubOut, 1, 1, nullptr));
}

}  // namespace
