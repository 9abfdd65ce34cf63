/*
 * Stores a failure's description as the text of std::runtime_error, returned unchanged.
 */
#include "WQOZipException.h"

WQZipException::WQZipException(const std::string& sDescription)
    : std::runtime_error(sDescription)
{
}

std::string WQZipException::GetErrorDescription() const
{
    return what();
}
