#pragma once

#include <vector>

#include "rvkObject.h"
#include "rvkShaderSourceRepository.h"
#include "rvkString.h"

namespace rvk {

class OpenGLCapabilities;

// The process-wide source of GLSL text: the built-in snippets and ".glsl" files found in the
// search directories.
class ShaderSourceProvider : public Object
{
public:
    ShaderSourceProvider();
    ~ShaderSourceProvider() override;

    static ShaderSourceProvider* instance();

    String sourceFromRepository(ShaderSourceRepository::ShaderIdent ident, const OpenGLCapabilities& caps);
    String sourceFromFile(const String& shaderName);
    void setSourceRepository(ShaderSourceRepository* repository);
    void addSearchDirectory(const String& directory);

    static bool readTextFile(const String& path, CharArray* text);

private:
    ref<ShaderSourceRepository> m_sourceRepository;
    std::vector<String> m_searchDirectories;
};

}  // namespace rvk
