#pragma once

#include "tovStr.h"

namespace tov {

class Instance;
class PropertySet;

namespace wqfx {

// Entry class of the result-file component. A client initialises it once with the core's
// start-up handle before it creates, opens or appends to any result file.
class WQFxComponent
{
public:
    static bool isInitialized();
    // Requires the handle's version to equal the component's and installs the component's log
    // manager. A second call repeats the steps.
    static bool initialize(Instance* instance);

    static int version();         // 0x20400
    static Str versionString();   // "2.4.0"

    // "assertReportMode" (int): the framework's assertion report mode. Other keys are ignored.
    static void internal_configureComponent(const PropertySet& properties);

private:
    WQFxComponent() = delete;
};

}  // namespace wqfx
}  // namespace tov
