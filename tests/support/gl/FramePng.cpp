/*
 * Reads the frame back from GL and encodes it with libpng, returning the path only once the whole
 * image has been written.
 */
#include "FramePng.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "rvkOpenGL.h"

namespace rvktest {

std::string writeFramePng(const std::string& fileName, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows must be packed as tightly as the buffer assumes. With an alignment of 8, a width of 3
    // would pad its 12-byte rows to 16 and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    const std::string path = std::string(TOV_TEST_OUTPUT_DIR) + "/" + fileName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::string();

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports errors by jumping back here with a non-zero value, which skips the block and
    // leaves written false.
    if (png && info && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // GL's row 0 is the bottom one, so a height of 2 writes row 1, then row 0.
        for (int row = height - 1; row >= 0; --row)
        {
            png_write_row(png, pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4);
        }
        png_write_end(png, nullptr);
        written = true;
    }
    // Reached on success and failure alike; libpng accepts null pointers here.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written ? path : std::string();
}

}  // namespace rvktest
