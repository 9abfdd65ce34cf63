/*
 * Keeps reference-counted uniforms in insertion order and finds them by a linear search over their
 * names. Adding matches by name and replaces in place, so an index stays valid across a
 * replacement, while removal matches by pointer and moves later entries down by one.
 */
#include "rvkUniformSet.h"

#include "rvkSystem.h"
#include "rvkUniform.h"

namespace rvk {

UniformSet::UniformSet()
{
}

UniformSet::~UniformSet()
{
}

Uniform* UniformSet::uniform(size_t index)
{
    RVK_ASSERT(index < count());
    return m_uniforms[index].p();
}

const Uniform* UniformSet::uniform(size_t index) const
{
    RVK_ASSERT(index < count());
    return m_uniforms[index].p();
}

Uniform* UniformSet::uniform(const char* name)
{
    for (ref<Uniform>& u : m_uniforms)
    {
        if (System::strcmp(u->name(), name) == 0) return u.p();
    }
    return nullptr;
}

const Uniform* UniformSet::uniform(const char* name) const
{
    // The search only reads the vector, so casting const away changes nothing.
    return const_cast<UniformSet*>(this)->uniform(name);
}

void UniformSet::setUniform(Uniform* uniform)
{
    RVK_ASSERT(uniform);
    for (ref<Uniform>& u : m_uniforms)
    {
        if (System::strcmp(u->name(), uniform->name()) == 0)
        {
            // Setting the very same object again leaves the slot untouched.
            if (u.p() != uniform) u = uniform;
            return;
        }
    }
    m_uniforms.push_back(ref<Uniform>(uniform));
}

void UniformSet::removeUniform(const Uniform* uniform)
{
    for (auto it = m_uniforms.begin(); it != m_uniforms.end(); ++it)
    {
        if (it->p() == uniform)
        {
            // Erasing invalidates the iterator, so the loop must end here.
            m_uniforms.erase(it);
            return;
        }
    }
}

}  // namespace rvk
