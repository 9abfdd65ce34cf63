/*
 * Starts the core component, reports its version and hands out the library's log and assert
 * managers. initialize makes an Instance stamped with the current version number and sets a flag
 * that nothing clears, so releasing the instance does not permit a second start. The managers live
 * in function-local statics that do not look at this flag, so logVersionInfo can log whether or
 * not initialize has run.
 */
#include "tovCoreComponent.h"

#include <string>

#include "rvkAssert.h"
#include "rvkLog.h"

#include "tovAssertManager.h"
#include "tovLogManager.h"
#include "tovPropertySet.h"
#include "tovVariant.h"

namespace tov {

namespace {
// Set by the first successful initialize; one flag per library (hidden visibility).
bool s_componentInitialized = false;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Instance

Instance::Instance() : m_version(CoreComponent::version()) {}

Instance::Instance(int version) : m_version(version) {}

Instance::~Instance() {}

int Instance::version() const
{
    return m_version;
}

Str Instance::versionString() const
{
    // Three numbers are packed into one int, the lower two in 8 bits each: 0x20400 splits into 2,
    // 4 and 0 and gives "2.4.0".
    return Str(std::to_string(m_version >> 16) + "." + std::to_string((m_version >> 8) & 0xff) + "." +
               std::to_string(m_version & 0xff));
}

// ---------------------------------------------------------------------------------------------
// CoreComponent

PtrRef<Instance> CoreComponent::initialize()
{
    if (s_componentInitialized)
    {
        RVK_FAIL_MSG("Core Component cannot be initialized more than once per process.");
    }

    PtrRef<Instance> instance = new Instance;
    // Set after the allocation, so a new that throws leaves the flag clear and a later call can
    // still start the component.
    s_componentInitialized = true;
    return instance;
}

int CoreComponent::version()
{
    return 0x20400;
}

Str CoreComponent::versionString()
{
    return Str("2.4.0");
}

void CoreComponent::logVersionInfo()
{
    PtrRef<LogManager> manager = logManager();
    // Info is level 3, so level 4 lets the two reports below through; the level stays raised
    // afterwards.
    manager->setLevel("tov.version", 4);
    manager->logInfo("tov.version", Str("Torvane Model Kit version: ") + versionString(),
                     rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__));
    manager->logInfo("tov.version", "Not using Intel TBB", rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__));
}

LogManager* CoreComponent::logManager()
{
    // Thread-safe first use; released when the library is unloaded.
    static PtrRef<LogManager> s_logManager(new LogManager(rvk::LogManager::instance()));
    return s_logManager.get();
}

AssertManager* CoreComponent::assertManager()
{
    static PtrRef<AssertManager> s_assertManager(new AssertManager);
    return s_assertManager.get();
}

void CoreComponent::internal_configureComponent(const PropertySet& settings)
{
    const Variant var = settings.value("assertReportMode");
    RVK_ASSERT(!var.isValid() || var.type() == Variant::INT);
    // An invalid variant means no setting was given, and the report mode then stays as it was.
    if (var.isValid())
    {
        rvk::Assert::setReportMode(var.getInt());
    }
}

}  // namespace tov
