/*
 * Supplies GLSL text from two places: a replaceable repository of built-in snippets and files
 * looked up in a list of directories. File text comes back with uniform line ends and without an
 * added version line, whereas repository text has one chosen for the capabilities.
 */
#include "rvkShaderSourceProvider.h"

#include <cstdio>
#include <string>

namespace rvk {

ShaderSourceProvider::ShaderSourceProvider() : m_sourceRepository(new ShaderSourceRepository)
{
}

ShaderSourceProvider::~ShaderSourceProvider()
{
}

ShaderSourceProvider* ShaderSourceProvider::instance()
{
    // Created on the first call, and C++ guarantees that this happens once even with several
    // threads. The static reference keeps the object alive, so callers need not hold one.
    static ref<ShaderSourceProvider> s_instance = new ShaderSourceProvider;
    return s_instance.p();
}

String ShaderSourceProvider::sourceFromRepository(ShaderSourceRepository::ShaderIdent ident,
                                                  const OpenGLCapabilities& caps)
{
    RVK_ASSERT(m_sourceRepository.notNull());
    return m_sourceRepository->shaderSource(ident, caps);
}

String ShaderSourceProvider::sourceFromFile(const String& shaderName)
{
    const String fileName = shaderName + ".glsl";
    // Directories are tried in the order added and the first readable file wins. The parts are
    // joined without a separator, so a directory must end in one: "shaders/" and "blur" give
    // "shaders/blur.glsl".
    for (const String& directory : m_searchDirectories)
    {
        // Fresh for each attempt, since readTextFile appends to its output and does not clear it.
        CharArray text;
        if (readTextFile(directory + fileName, &text))
        {
            return String(text.ptr());
        }
    }
    // Not finding the file is reported through an empty string and nothing else.
    return String();
}

void ShaderSourceProvider::setSourceRepository(ShaderSourceRepository* repository)
{
    m_sourceRepository = repository;
}

void ShaderSourceProvider::addSearchDirectory(const String& directory)
{
    m_searchDirectories.push_back(directory);
}

bool ShaderSourceProvider::readTextFile(const String& path, CharArray* text)
{
    // Closed on exec ("e"): no program this process starts inherits the file.
    std::FILE* file = std::fopen(path.toUtf8().ptr(), "rbe");
    if (!file) return false;
    std::string bytes;
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, read);
    std::fclose(file);

    // Every line ends with one line feed, a carriage return before it dropped; the piece after the
    // last line feed is a line too.
    for (size_t start = 0;;)
    {
        // For "a\r\nb" the loop yields "a\nb\n", and an empty file yields a single line feed.
        const size_t end = bytes.find('\n', start);
        size_t last = end == std::string::npos ? bytes.size() : end;
        // The comparison with start keeps an empty line from looking at the character before it,
        // which for an empty first line would lie outside the text.
        if (last > start && bytes[last - 1] == '\r') --last;
        for (size_t i = start; i < last; ++i) text->push_back(bytes[i]);
        text->push_back('\n');
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace rvk
