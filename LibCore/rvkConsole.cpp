/*
 * Sends console text to one replaceable writer, or to stderr when none is set, under a single lock
 * so that writes and writer changes do not overlap.
 */
#include "rvkConsole.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace rvk {

namespace {

std::mutex& writerMutex()
{
    static std::mutex m;
    return m;
}

Console::Writer& currentWriter()
{
    static Console::Writer w;
    return w;
}

}  // namespace

void Console::write(const char* data, size_t size)
{
    std::lock_guard<std::mutex> lock(writerMutex());
    Console::Writer& w = currentWriter();
    // Runs with the lock held, so a writer must not call Console::write() or setWriter() itself.
    if (w) {
        w(data, size);
        return;
    }
    if (size > 0) {
        std::fwrite(data, 1, size, stderr);
    }
    std::fflush(stderr);
}

void Console::write(const char* text)
{
    write(text, text ? std::strlen(text) : 0);
}

Console::Writer Console::setWriter(Writer writer)
{
    std::lock_guard<std::mutex> lock(writerMutex());
    Console::Writer previous = currentWriter();
    currentWriter() = std::move(writer);
    return previous;
}

}  // namespace rvk
