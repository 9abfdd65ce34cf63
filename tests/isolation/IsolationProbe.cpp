// A tiny library carrying its own copy of the framework and core code. The isolation test
// loads two copies of it side by side and checks that their singletons and flags stay apart.

#include <cstddef>
#include <cstring>
#include <exception>

#include "rvkLog.h"

#include "tovAssertManager.h"
#include "tovCoreComponent.h"
#include "tovLogManager.h"
#include "tovStr.h"

#define TOV_PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
tov::PtrRef<tov::Instance> s_instance;

void copyText(const char* text, char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0) return;
    std::strncpy(buffer, text, bufferSize - 1);
    buffer[bufferSize - 1] = '\0';
}
}  // namespace

// The component version on success; 0 when the start-up was refused, with its text.
TOV_PROBE_EXPORT int tov_probe_initialize(char* errorText, size_t errorTextSize)
{
    copyText("", errorText, errorTextSize);
    try
    {
        tov::PtrRef<tov::Instance> instance = tov::CoreComponent::initialize();
        s_instance = instance.get();
        return instance->version();
    }
    catch (const std::exception& e)
    {
        copyText(e.what(), errorText, errorTextSize);
        return 0;
    }
}

// The version of the handle kept from the first start-up, or 0.
TOV_PROBE_EXPORT int tov_probe_instance_version()
{
    return s_instance.get() ? s_instance->version() : 0;
}

TOV_PROBE_EXPORT void tov_probe_set_level(const char* source, int level)
{
    tov::CoreComponent::logManager()->setLevel(tov::Str(source), level);
}

TOV_PROBE_EXPORT int tov_probe_level(const char* source)
{
    rvk::LogManager* manager = tov::CoreComponent::logManager()->frameworkLogManager();
    return manager->logger(rvk::String(source))->level();
}

TOV_PROBE_EXPORT const void* tov_probe_framework_log_manager()
{
    return tov::CoreComponent::logManager()->frameworkLogManager();
}

TOV_PROBE_EXPORT void tov_probe_set_param_assert_throws(int throwException)
{
    tov::CoreComponent::assertManager()->setParamAssertThrowsException(throwException != 0);
}

TOV_PROBE_EXPORT int tov_probe_param_assert_throws()
{
    return tov::CoreComponent::assertManager()->paramAssertThrowsException() ? 1 : 0;
}
