#pragma once

#include <vector>

#include "rvkObject.h"

namespace rvk {

class Uniform;

// Ordered uniforms; a name occurs once when the set is filled through setUniform.
class UniformSet : public Object
{
public:
    UniformSet();
    ~UniformSet() override;

    size_t count() const { return m_uniforms.size(); }
    Uniform* uniform(size_t index);
    const Uniform* uniform(size_t index) const;
    Uniform* uniform(const char* name);
    const Uniform* uniform(const char* name) const;

    void setUniform(Uniform* uniform);
    void removeUniform(const Uniform* uniform);

private:
    std::vector<ref<Uniform>> m_uniforms;
};

}  // namespace rvk
