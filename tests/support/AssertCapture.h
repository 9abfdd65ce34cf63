#pragma once

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"

// The text of the logic error a call throws (a failed framework assertion), or an empty string
// when it throws nothing. The assertion's console report is swallowed.
template<typename F>
std::string failureText(F&& call)
{
    ConsoleCapture quiet;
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

// Expects the statement to fail an assertion on exactly the given condition text.
#define EXPECT_RVK_ASSERT(statement, conditionText)                                           \
    EXPECT_NE(std::string::npos,                                                              \
              failureText([&] { (void)(statement); })                                         \
                  .find(std::string("Expression: ") + (conditionText) + "\n"))                \
        << #statement

// The same for a statement that is not an expression (a declaration, several calls).
#define EXPECT_RVK_ASSERT_STATEMENT(statement, conditionText)                                 \
    EXPECT_NE(std::string::npos,                                                              \
              failureText([&] { statement; })                                                 \
                  .find(std::string("Expression: ") + (conditionText) + "\n"))                \
        << #statement
