#pragma once

// Error logging of the result-file component: every message goes through the logger
// "tov.comp.wqfx" with the location of the statement that logs it, and is composed only when
// that logger lets errors through or an ErrorCapture asks for it.

#include "rvkLog.h"
#include "rvkString.h"

namespace tov {
namespace wqfx {

// Looked up at each use: the component installs its own log manager at start-up.
rvk::Logger* componentLogger();

// While one lives, the errors the component logs on its thread are kept, whatever the logger
// lets through: a caller that cannot be answered otherwise (the managed boundary, an object
// that remembers why it was refused) hands one on as the reason for a refusal. Captures nest;
// each one open on the thread sees every error.
class ErrorCapture
{
public:
    ErrorCapture();
    ~ErrorCapture();

    bool any() const { return m_any; }
    const rvk::String& first() const { return m_first; }
    const rvk::String& last() const { return m_last; }

    // The innermost capture of the calling thread, or null.
    static ErrorCapture* current();
    void record(const rvk::String& message);

private:
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    ErrorCapture* m_outer;
    rvk::String m_first;
    rvk::String m_last;
    bool m_any;
};

}  // namespace wqfx
}  // namespace tov

#define TOV_WQFX_LOG_ERROR(message)                                                                  \
    do                                                                                               \
    {                                                                                                \
        ::rvk::Logger* tovWqfxLogger_ = ::tov::wqfx::componentLogger();                              \
        ::tov::wqfx::ErrorCapture* tovWqfxCapture_ = ::tov::wqfx::ErrorCapture::current();           \
        const bool tovWqfxLogs_ = tovWqfxLogger_ && tovWqfxLogger_->isErrorEnabled();                \
        if (tovWqfxLogs_ || tovWqfxCapture_)                                                         \
        {                                                                                            \
            const ::rvk::String tovWqfxMessage_ = ::rvk::String(message);                            \
            if (tovWqfxCapture_) tovWqfxCapture_->record(tovWqfxMessage_);                           \
            if (tovWqfxLogs_)                                                                        \
                tovWqfxLogger_->error(tovWqfxMessage_,                                               \
                                      ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__)); \
        }                                                                                            \
    } while (false)
