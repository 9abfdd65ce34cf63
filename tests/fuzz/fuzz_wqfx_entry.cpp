// One entry of an otherwise valid file replaced by arbitrary bytes: descriptors, the table of
// contents, binary and text data, the JPEG snapshot. The first input byte picks the entry (and
// the binary or text seed), the rest becomes its content.

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzReader.h"

namespace {

struct Seed
{
    std::string bytes;
    std::vector<std::string> names;
};

Seed makeSeed(bool binary)
{
    Seed seed;
    const std::string path = fuzz::scratchPath(binary ? "seed-bin.wqfx" : "seed-txt.wqfx");
    fuzz::writeSeedFile(path, binary);
    seed.bytes = fuzz::readBytes(path);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive)
    {
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; i++) seed.names.push_back(zip_get_name(archive, i, 0));
        zip_discard(archive);
    }
    std::remove(path.c_str());
    return seed;
}

Seed g_seeds[2];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startOnce();
    g_seeds[0] = makeSeed(true);
    g_seeds[1] = makeSeed(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const Seed& seed = g_seeds[data[0] & 1];
    if (seed.names.empty()) return 0;
    const std::string& entry = seed.names[(data[0] >> 1) % seed.names.size()];

    static const std::string path = fuzz::scratchPath("entry.wqfx");
    fuzz::writeBytes(path, reinterpret_cast<const unsigned char*>(seed.bytes.data()), seed.bytes.size());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), 0, &error);
    if (!archive) return 0;
    zip_source_t* source = zip_source_buffer(archive, data + 1, size - 1, 0);
    if (!source || zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE) < 0)
    {
        if (source) zip_source_free(source);
        zip_discard(archive);
        return 0;
    }
    if (zip_close(archive) < 0)
    {
        zip_discard(archive);
        return 0;
    }
    fuzz::readWholeFile(path);
    return 0;
}
