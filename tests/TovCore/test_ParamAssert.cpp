/*
 * Checks what a failed parameter assertion does in its two modes: with the flag set the library
 * composes and throws its own text, and with it clear the framework's assertion handles the
 * failure. Both end in a std::logic_error, whose text the tests compare with what reached the
 * console. The flag is static and so shared by all tests in the process, which is why the fixture
 * resets it after each one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "ConsoleCapture.h"
#include "tovAssertManager.h"
#include "tovColors.h"

namespace {

// Copies the text out while the exception still exists. Other exception types pass through, and
// the fixed return text makes a missing throw show up as a mismatch.
std::string failureText(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::logic_error& e)
    {
        return e.what();
    }
    return "<no exception>";
}

// Every test leaves the library's flag as it found it: clear.
class ParamAssert : public ::testing::Test
{
protected:
    // TearDown also runs when an ASSERT_ leaves a test early, so a failure cannot carry the
    // throwing mode into the next test.
    void TearDown() override { tov::AssertManager::setParamAssertThrowsException(false); }

    ConsoleCapture console;
};

// Counts its calls through the pointer, so a test can tell how often the macro evaluates its
// condition.
bool checked(int* evaluations, bool value)
{
    ++*evaluations;
    return value;
}

}  // namespace

TEST_F(ParamAssert, FlagIsClearByDefaultAndSettable)
{
    EXPECT_FALSE(tov::AssertManager::paramAssertThrowsException());
    tov::AssertManager::setParamAssertThrowsException(true);
    EXPECT_TRUE(tov::AssertManager::paramAssertThrowsException());
}

TEST_F(ParamAssert, ThrowingModeWritesAndThrowsItsOwnText)
{
    tov::AssertManager::setParamAssertThrowsException(true);
    // The macro must stay on the line directly after this one; a line put between them makes the
    // expected number wrong.
    const int line = __LINE__ + 1;
    const std::string text = failureText([] { TOV_PARAM_ASSERT(1 + 1 == 3, "Sums must add up"); });

    EXPECT_EQ(text, std::string("Assertion failed: (1 + 1 == 3), file ") + __FILE__ + ", line " + std::to_string(line) +
                        "\nSums must add up\n");
    EXPECT_EQ(console.text(), text);  // on standard error, and nothing logged
}

TEST_F(ParamAssert, ColourConstructorInThrowingMode)
{
    tov::AssertManager::setParamAssertThrowsException(true);
    const std::string text = failureText([] { tov::Color3f(1.5f, 0.0f, 0.0f); });

    // The file and line are those of the colour's constructor.
    const std::string prefix = "Assertion failed: (r >= 0.0f && r <= 1.0f), file ";
    // The path and line number depend on the build, so the test fixes both ends of the text and
    // examines only what lies between them.
    const std::string suffix = "\nRed component must be in the 0.0 -> 1.0 range\n";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    // Keeps the unsigned subtractions below from wrapping when the text is too short.
    ASSERT_GE(text.size(), prefix.size() + suffix.size());
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    const std::string location = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    // Searches from the end, in case the path itself contains the same words.
    const size_t comma = location.rfind(", line ");
    ASSERT_NE(comma, std::string::npos) << text;
    // Ensures that the file name fits before the comma, since the next line subtracts its length
    // from that position.
    EXPECT_GE(location.substr(0, comma).size(), std::string("tovColors.cpp").size());
    EXPECT_EQ(location.substr(comma - std::string("tovColors.cpp").size(), std::string("tovColors.cpp").size()), "tovColors.cpp");
    // The separator ", line " is 7 characters long, so the digits start at comma + 7.
    const std::string line = location.substr(comma + 7);
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
    EXPECT_EQ(console.text(), text);
}

TEST_F(ParamAssert, ColourConstructorInFrameworkMode)
{
    const std::string text = failureText([] { tov::Color3f(1.5f, 0.0f, 0.0f); });

    // The framework puts the message first and the expression after it. Only this beginning is
    // compared.
    EXPECT_EQ(text.rfind("Red component must be in the 0.0 -> 1.0 range\n\nExpression: r >= 0.0f && r <= 1.0f", 0), 0u)
        << text;
    EXPECT_NE(console.text().find("ASSERT: "), std::string::npos);
    EXPECT_NE(console.text().find("Red component must be in the 0.0 -> 1.0 range"), std::string::npos);
}

TEST_F(ParamAssert, ConditionEvaluatedOnceInBothModes)
{
    for (bool throwing : {false, true})
    {
        tov::AssertManager::setParamAssertThrowsException(throwing);
        int evaluations = 0;
        // A macro that evaluated its condition twice would leave 2 here instead of 1.
        TOV_PARAM_ASSERT(checked(&evaluations, true), "never");
        EXPECT_EQ(evaluations, 1);
        EXPECT_THROW(TOV_PARAM_ASSERT(checked(&evaluations, false), "fails"), std::logic_error);
        EXPECT_EQ(evaluations, 2);
    }
}

TEST_F(ParamAssert, DirectCalls)
{
    int value = 0;
    tov::AssertManager::throwParamAssertException(true, "f.cpp", 7, "x", "m");
    tov::AssertManager::throwParamAssertException(static_cast<const void*>(&value), "f.cpp", 7, "x", "m");
    // A condition that holds, as a bool or as a non-null pointer, has no effect in these calls.
    tov::AssertManager::handleParamAssert(&value, "f.cpp", 7, "x", "m");
    EXPECT_EQ(console.text(), "");

    const char* full = "Assertion failed: (p), file f.cpp, line 7\nno pointer\n";
    EXPECT_EQ(failureText([] { tov::AssertManager::throwParamAssertException(false, "f.cpp", 7, "p", "no pointer"); }), full);
    EXPECT_EQ(failureText([] {
                  tov::AssertManager::throwParamAssertException(static_cast<const void*>(nullptr), "f.cpp", 7, "p", "no pointer");
              }),
              full);
    // The flag is clear in this test, yet handleParamAssert throws the library's own text, the
    // same as the direct call.
    EXPECT_EQ(failureText([] { tov::AssertManager::handleParamAssert(nullptr, "f.cpp", 7, "p", "no pointer"); }), full);

    // Without a condition text the parenthesised part and its comma go; without a message, its line.
    EXPECT_EQ(failureText([] { tov::AssertManager::throwParamAssertException(false, "f.cpp", 7, nullptr, nullptr); }),
              "Assertion failed: file f.cpp, line 7\n");
    // A null file name prints as nothing and the line number is written as given, even when
    // negative.
    EXPECT_EQ(failureText([] { tov::AssertManager::throwParamAssertException(false, nullptr, -1, "c", nullptr); }),
              "Assertion failed: (c), file , line -1\n");
}

TEST_F(ParamAssert, AssertManagerIsASharedObject)
{
    tov::PtrRef<tov::AssertManager> manager(new tov::AssertManager);
    EXPECT_EQ(manager->refCount(), 1);
}
