#pragma once

#include <string>

#include "WQOString.h"

// The text of an ASCII grid string, for comparisons and failure messages.
inline std::string AsciiText(const WQString& s)
{
    std::string out;
    for (int i = 0; i < s.Length(); ++i)
        out.push_back(static_cast<char>(s[i]));
    return out;
}

// A reference-counted object (Base derives from WQRefCountClass) that records its deletion, so a
// test sees when the last reference went.
template <class Base>
class DeletionTracked : public Base
{
public:
    explicit DeletionTracked(bool* pbDeleted) : m_pbDeleted(pbDeleted) { *m_pbDeleted = false; }
    ~DeletionTracked() override { *m_pbDeleted = true; }

private:
    bool* m_pbDeleted;
};
