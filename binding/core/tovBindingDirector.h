#pragma once

// The native side of a log destination written in the managed client: its two methods call the
// function pointers the client connects.

#include <stdexcept>
#include <string>

#include "tovLogDestination.h"

namespace Swig {

class Director
{
};

class DirectorException : public std::exception
{
public:
    explicit DirectorException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class DirectorPureVirtualException : public DirectorException
{
public:
    explicit DirectorPureVirtualException(const char* method)
        : DirectorException(std::string("Attempt to invoke pure virtual method ") + method)
    {
    }
};

}  // namespace Swig

class SwigDirector_LogDestination : public tov::LogDestination, public Swig::Director
{
public:
    typedef void* (*TargetNameCallback)();
    typedef void (*LogCallback)(void* logEvent);

    SwigDirector_LogDestination() = default;

    tov::Str targetName() const override;
    void log(const tov::LogEvent& logEvent) override;

    void connect(TargetNameCallback targetName, LogCallback log);

private:
    TargetNameCallback m_targetName = nullptr;
    LogCallback m_log = nullptr;
};
