#include "Case.h"

#include "Case_p.h"
#include "File.h"
#include "File_p.h"
#include "Log_p.h"
#include "Registration_p.h"

namespace tov {
namespace wqfx {

Case::Case(File* file, const Str& name, int caseId, int databaseId) : m_private(nullptr)
{
    // The destructor does not run for an object that was never built.
    constructOrAbandon(m_private, [&] {
        // The first message of a refusal is the reason every later change is refused with.
        ErrorCapture capture;
        m_private = new CasePrivate(file, name, caseId, databaseId);
        if (!registerOrDetach(
                *m_private, m_private->isAccepted(), [&] { return file->m_private->addCase(this); },
                [&] { return rvk::String("Could not register case instance. (case id %1).").arg(caseId); }))
            m_private->refuse(capture.first());
    });
}

Case::Case(File* file, int caseIndex) : m_private(nullptr)
{
    // The destructor does not run for an object that was never built.
    constructOrAbandon(m_private, [&] {
        ErrorCapture capture;
        m_private = new CasePrivate(file, caseIndex);
        if (!registerOrDetach(
                *m_private, m_private->isAccepted(), [&] { return file->m_private->addCase(this); },
                [] { return rvk::String("Could not register case instance."); }))
        {
            // A read that failed without a word (an index past the list) still has a reason.
            m_private->refuse(capture.any() ? capture.first()
                                            : rvk::String("No case was read at index %1.").arg(caseIndex));
        }
    });
}

Case::~Case()
{
    delete m_private;
}

int Case::id() const
{
    return m_private->id();
}

int Case::databaseId() const
{
    return m_private->databaseId();
}

Str Case::name() const
{
    return m_private->name();
}

void Case::setName(const Str& name)
{
    m_private->setName(name);
}

Str Case::description() const
{
    return m_private->description();
}

void Case::setDescription(const Str& text)
{
    m_private->setDescription(text);
}

const Image* Case::snapshot() const
{
    return m_private->snapshot();
}

void Case::setSnapshot(Image* image)
{
    m_private->setSnapshot(image);
}

size_t Case::imageCount() const
{
    return m_private->imageCount();
}

Str Case::imageName(size_t index) const
{
    return m_private->imageName(index);
}

const Image* Case::image(size_t index) const
{
    return m_private->image(index);
}

bool Case::addImage(const Str& name, Image* image)
{
    return m_private->addImage(name, image);
}

PropertySetCollection* Case::properties()
{
    return m_private->properties();
}

bool Case::setProperties(PropertySetCollection* properties)
{
    return m_private->setProperties(properties);
}

}  // namespace wqfx
}  // namespace tov
