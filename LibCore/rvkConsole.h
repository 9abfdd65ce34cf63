#pragma once

#include <cstddef>
#include <functional>

namespace rvk {

// Where console output of the framework goes: the console log destination, the console
// assertion handler and trace output all write through here. The default writes to stderr;
// tests replace it to capture the exact bytes.
class Console
{
public:
    using Writer = std::function<void(const char* data, size_t size)>;

    static void write(const char* data, size_t size);
    static void write(const char* text);

    // Installs a writer; an empty one restores stderr. Returns the previous writer.
    static Writer setWriter(Writer writer);
};

}  // namespace rvk
