// The whole-file reader over arbitrary bytes: a file a user was sent, read as a client reads it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzReader.h"

// With TOV_FUZZ_SEED_DIR set, valid files are written there first to start the corpus from.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startOnce();
    if (const char* dir = std::getenv("TOV_FUZZ_SEED_DIR"))
    {
        fuzz::writeSeedFile(std::string(dir) + "/seed-binary.wqfx", true);
        fuzz::writeSeedFile(std::string(dir) + "/seed-text.wqfx", false);
        fuzz::writeSeedFile(std::string(dir) + "/seed-encrypted.wqfx", true, fuzz::SEED_PASSWORD);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz::scratchPath("file.wqfx");
    fuzz::writeBytes(path, data, size);
    fuzz::readWholeFile(path);
    return 0;
}
