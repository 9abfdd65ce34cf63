// A tiny library carrying its own copy of the framework, core and result-file code. The
// isolation test loads two copies of it side by side and checks that the result-file
// component's state and log levels of one copy do not reach the other.

#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "rvkLog.h"

#include "Database.h"
#include "File.h"
#include "GeometryBlock.h"
#include "StateInfoBlock.h"
#include "WQFxComponent.h"
#include "tovCoreComponent.h"
#include "tovLogManager.h"
#include "tovStr.h"

#define TOV_PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
tov::PtrRef<tov::Instance> s_instance;

void copyText(const std::string& text, char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0) return;
    std::strncpy(buffer, text.c_str(), bufferSize - 1);
    buffer[bufferSize - 1] = '\0';
}

// The smallest database a file accepts at close: one state and one geometry.
bool writeSmallDatabase(tov::wqfx::File* file)
{
    tov::PtrRef<tov::wqfx::Database> database = new tov::wqfx::Database(file, tov::Str("Probe"), 1);

    tov::PtrRef<tov::wqfx::StateInfoBlock> states = new tov::wqfx::StateInfoBlock();
    states->addStateInfo(1, tov::Str("Step 1"), 0.5f, tov::wqfx::StateInfoBlock::TIME);
    tov::PtrRef<tov::wqfx::GeometryBlock> geometry = new tov::wqfx::GeometryBlock(1);
    geometry->setElementBlocks(0, std::vector<int>{2}, std::vector<int>());

    return database->writeBlock(states.get()) && database->writeBlock(geometry.get());
}
}  // namespace

// Core start-up (once per copy), then the result-file component's. 1 on success; 0 with the
// refusal's text.
TOV_PROBE_EXPORT int tov_probe_wqfx_initialize(char* errorText, size_t errorTextSize)
{
    copyText("", errorText, errorTextSize);
    try
    {
        if (!s_instance.get()) s_instance = tov::CoreComponent::initialize().get();
        return tov::wqfx::WQFxComponent::initialize(s_instance.get()) ? 1 : 0;
    }
    catch (const std::exception& e)
    {
        copyText(e.what(), errorText, errorTextSize);
        return 0;
    }
}

TOV_PROBE_EXPORT int tov_probe_wqfx_is_initialized()
{
    return tov::wqfx::WQFxComponent::isInitialized() ? 1 : 0;
}

TOV_PROBE_EXPORT void tov_probe_wqfx_set_level(const char* source, int level)
{
    tov::CoreComponent::logManager()->setLevel(tov::Str(source), level);
}

// The level of the logger the library's code logs through (the installed log manager's).
TOV_PROBE_EXPORT int tov_probe_wqfx_level(const char* source)
{
    return rvk::LogManager::instance()->logger(rvk::String(source))->level();
}

// Whether the library's loggers come from the log manager its core LogManager fronts.
TOV_PROBE_EXPORT int tov_probe_wqfx_log_manager_installed()
{
    return rvk::LogManager::instance() == tov::CoreComponent::logManager()->frameworkLogManager() ? 1 : 0;
}

// Creates a small result file, closes it, opens it again and reads it. 1 when all of it worked,
// with what was read ("databases=1 text=<content>"); 0 with the failure's text.
TOV_PROBE_EXPORT int tov_probe_wqfx_write_and_read(const char* path, char* resultText, size_t resultTextSize)
{
    copyText("", resultText, resultTextSize);
    try
    {
        tov::wqfx::FileSettings settings;
        settings.applicationName = tov::Str("isolation probe");
        tov::PtrRef<tov::wqfx::File> file = new tov::wqfx::File();
        if (!file->create(tov::Str(path), settings))
        {
            copyText("create failed", resultText, resultTextSize);
            return 0;
        }
        const bool written = writeSmallDatabase(file.get()) &&
                             file->addUserTextFile(tov::Str("notes"), tov::Str("written by one copy"));
        if (!file->close() || !written)
        {
            copyText("writing failed", resultText, resultTextSize);
            return 0;
        }

        tov::PtrRef<tov::wqfx::File> reread = new tov::wqfx::File();
        if (!reread->open(tov::Str(path)))
        {
            copyText("open failed", resultText, resultTextSize);
            return 0;
        }
        const std::string text = "databases=" + std::to_string(reread->databaseCount()) +
                                 " text=" + (reread->userTextFileCount() == 1 ? reread->userTextFileContent(0).toUtf8() : "");
        reread->close();
        copyText(text, resultText, resultTextSize);
        return 1;
    }
    catch (const std::exception& e)
    {
        copyText(e.what(), resultText, resultTextSize);
        return 0;
    }
}
