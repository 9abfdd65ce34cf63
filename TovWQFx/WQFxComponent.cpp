/*
 * Starts the component: it checks the version, installs the core's log manager as the framework's
 * instance and records that this was done. The component's logger is looked up through that
 * instance, so messages reach the core's manager only after initialize has run.
 */
#include "WQFxComponent.h"

#include "rvkAssert.h"
#include "rvkLog.h"
#include "rvkObject.h"

#include "Log_p.h"
#include "tovCoreComponent.h"
#include "tovLogManager.h"
#include "tovPropertySet.h"
#include "tovVariant.h"

namespace tov {
namespace wqfx {

namespace {
// Process-wide; nothing resets it.
bool s_initialized = false;
}  // namespace

rvk::Logger* componentLogger()
{
    rvk::LogManager* manager = rvk::LogManager::instance();
    // Null when no manager is installed, so users of the logger must allow for that.
    return manager ? manager->logger(rvk::String("tov.comp.wqfx")) : nullptr;
}

bool WQFxComponent::isInitialized()
{
    return s_initialized;
}

bool WQFxComponent::initialize(Instance* instance)
{
    RVK_ASSERT(instance);
    RVK_ASSERT_MSG(instance->version() == version(), "Component version mismatch");

    PtrRef<LogManager> logManager = CoreComponent::logManager();
    rvk::ref<rvk::LogManager> rvkLogManagerInst = logManager->frameworkLogManager();
    RVK_ASSERT(rvkLogManagerInst.notNull());
    rvk::LogManager::setInstance(rvkLogManagerInst.p());

    // Set last, after the log manager is in place.
    s_initialized = true;
    return true;
}

int WQFxComponent::version()
{
    // One byte for each part: 0x02, 0x04, 0x00 is 2.4.0. Change it together with versionString.
    return 0x20400;
}

Str WQFxComponent::versionString()
{
    return Str("2.4.0");
}

void WQFxComponent::internal_configureComponent(const PropertySet& properties)
{
    Variant var = properties.value(Str("assertReportMode"));
    RVK_ASSERT(!var.isValid() || var.type() == Variant::INT);
    // Without the key the current report mode stays as it is.
    if (var.isValid()) rvk::Assert::setReportMode(var.getInt());
}

}  // namespace wqfx
}  // namespace tov
