/*
 * Keeps the open error captures of each thread as a stack linked through m_outer, with t_capture
 * at the innermost, and writes each recorded message into every capture from there outwards.
 */
#include "Log_p.h"

namespace tov {
namespace wqfx {

namespace {
thread_local ErrorCapture* t_capture = nullptr;
}  // namespace

ErrorCapture::ErrorCapture() : m_outer(t_capture), m_any(false)
{
    t_capture = this;
}

ErrorCapture::~ErrorCapture()
{
    // This restores the right capture only if captures end in the reverse order of their making,
    // as local objects do.
    t_capture = m_outer;
}

ErrorCapture* ErrorCapture::current()
{
    return t_capture;
}

void ErrorCapture::record(const rvk::String& message)
{
    for (ErrorCapture* capture = this; capture; capture = capture->m_outer)
    {
        if (!capture->m_any) capture->m_first = message;
        capture->m_last = message;
        capture->m_any = true;
    }
}

}  // namespace wqfx
}  // namespace tov
