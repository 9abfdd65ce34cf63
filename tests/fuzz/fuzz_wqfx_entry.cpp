// One entry of an otherwise valid file replaced by arbitrary bytes: descriptors, the table of
// contents, binary and text data, the JPEG snapshot. The first input byte picks the entry (and
// the binary or text seed), the rest becomes its content. With TOV_FUZZ_SEED_DIR set, every
// entry of both valid files is written there as an input first, so that the mutations start
// from real descriptors, data and images instead of a few random bytes.

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzReader.h"

namespace {

struct Seed
{
    std::string bytes;
    std::vector<std::string> names;
    std::vector<std::string> contents;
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
        for (zip_int64_t i = 0; i < count; i++)
        {
            seed.names.push_back(zip_get_name(archive, i, 0));
            std::string content;
            if (zip_file_t* entry = zip_fopen_index(archive, i, 0))
            {
                char buffer[4096];
                zip_int64_t got = 0;
                while ((got = zip_fread(entry, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(got));
                zip_fclose(entry);
            }
            seed.contents.push_back(content);
        }
        zip_discard(archive);
    }
    std::remove(path.c_str());
    return seed;
}

Seed g_seeds[2];

// The input that puts entry index of seed kind back unchanged: its selector byte, then its bytes.
void writeSeedInputs(const std::string& dir, int kind)
{
    const Seed& seed = g_seeds[kind];
    for (size_t i = 0; i < seed.names.size() && i < 128; i++)
    {
        std::string input(1, static_cast<char>((i << 1) | static_cast<size_t>(kind)));
        input += seed.contents[i];
        fuzz::writeBytes(dir + "/seed-" + (kind == 0 ? "binary-" : "text-") + std::to_string(i),
                         reinterpret_cast<const unsigned char*>(input.data()), input.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startOnce();
    g_seeds[0] = makeSeed(true);
    g_seeds[1] = makeSeed(false);
    if (const char* dir = std::getenv("TOV_FUZZ_SEED_DIR"))
    {
        writeSeedInputs(dir, 0);
        writeSeedInputs(dir, 1);
    }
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
