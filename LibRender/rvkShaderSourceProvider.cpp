#include "rvkShaderSourceProvider.h"

#include <fstream>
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
    for (const String& directory : m_searchDirectories)
    {
        CharArray text;
        if (readTextFile(directory + fileName, &text))
        {
            return String(text.ptr());
        }
    }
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
    std::ifstream file(path.toUtf8().ptr());
    if (!file.is_open()) return false;

    std::string line;
    while (file.good())
    {
        std::getline(file, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (char c : line) text->push_back(c);
        text->push_back('\n');
    }
    return true;
}

}  // namespace rvk
