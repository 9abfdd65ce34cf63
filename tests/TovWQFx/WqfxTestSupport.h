#pragma once

// Shared by the result-file API tests: the component is started once per test process (see
// WqfxTestEnvironment.cpp), each test gets a fresh folder, and error messages of the component
// are captured from the console destination.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/wait.h>

#include "ConsoleCapture.h"
#include "tovStr.h"

class WqfxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/tovwqfx-test-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    tov::Str strPath(const std::string& name) const { return tov::Str(path(name)); }

    // Messages logged while the test runs.
    const std::string& log() const { return m_console.text(); }
    bool logged(const std::string& text) const { return m_console.text().find(text) != std::string::npos; }
    void clearLog() { m_console.clear(); }

    // The text of the logic error the call throws (empty if none); unlike failureText, what
    // the call logs stays in log().
    template <typename F>
    static std::string thrownText(F&& call)
    {
        try
        {
            call();
        }
        catch (const std::logic_error& e)
        {
            return e.what();
        }
        return std::string();
    }

    std::filesystem::path m_dir;

private:
    ConsoleCapture m_console;
};

struct WqfxCommandResult
{
    int status;
    std::string output;
};

// Runs a shell command, collecting stdout and stderr.
inline WqfxCommandResult runCommand(const std::string& command)
{
    WqfxCommandResult result{-1, std::string()};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
    {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}
