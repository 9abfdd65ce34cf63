#pragma once

// Error logging of the result-file component: every message goes through the logger
// "tov.comp.wqfx" with the location of the statement that logs it, and is composed only when
// that logger lets errors through.

#include "rvkLog.h"
#include "rvkString.h"

namespace tov {
namespace wqfx {

// Looked up at each use: the component installs its own log manager at start-up.
rvk::Logger* componentLogger();

}  // namespace wqfx
}  // namespace tov

#define TOV_WQFX_LOG_ERROR(message)                                                               \
    do                                                                                            \
    {                                                                                             \
        ::rvk::Logger* tovWqfxLogger_ = ::tov::wqfx::componentLogger();                           \
        if (tovWqfxLogger_ && tovWqfxLogger_->isErrorEnabled())                                   \
            tovWqfxLogger_->error(::rvk::String(message),                                         \
                                  ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__));  \
    } while (false)
