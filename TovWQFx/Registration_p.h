#pragma once

#include "Log_p.h"

namespace tov {
namespace wqfx {

// The last step of building a case or database. Only one whose checks passed is registered with
// its file; one the checks rejected, or the file refuses (its id is taken), is cut off from the
// file, so that it can neither block the file's close, reach the archive nor outlive the file's
// container. registerWithFile() -> bool registers it; refusal() -> rvk::String is the message
// logged when the file refuses it. True when it was registered.
template <typename Part, typename Register, typename Refusal>
bool registerOrDetach(Part& part, bool accepted, Register registerWithFile, Refusal refusal)
{
    if (accepted)
    {
        if (registerWithFile()) return true;
        TOV_WQFX_LOG_ERROR(refusal());
    }
    part.detachFile();
    return false;
}

}  // namespace wqfx
}  // namespace tov
