#pragma once

#include <stdexcept>
#include <string>

// Raised by the archive classes when the archive library, the file system or the archive's
// contents fail an operation. The description is the archive library's text where it has one.
class WQZipException : public std::runtime_error
{
public:
    explicit WQZipException(const std::string& sDescription);

    std::string GetErrorDescription() const;
};
