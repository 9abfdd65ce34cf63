// Before the component is initialised, files cannot be created, opened or appended to; a
// refused start-up leaves the component uninitialised.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "AssertCapture.h"
#include "File.h"
#include "WQFxComponent.h"
#include "tovCoreComponent.h"

namespace {

const char kNotInitialized[] = "WQFx Component has not been properly initialized.";

TEST(WQFxStartup, FileOperationsRefusedUntilInitialized)
{
    ASSERT_FALSE(tov::wqfx::WQFxComponent::isInitialized());

    tov::wqfx::File file;
    const std::string texts[] = {
        failureText([&] { file.create(tov::Str("/tmp/never-written.wqfx"), tov::wqfx::FileSettings()); }),
        failureText([&] { file.open(tov::Str("/tmp/never-read.wqfx")); }),
        failureText([&] { file.openForAppend(tov::Str("/tmp/never-read.wqfx")); }),
    };
    for (const std::string& text : texts) EXPECT_EQ(text.rfind(kNotInitialized, 0), 0u) << text;

    // A null handle is refused and changes nothing.
    EXPECT_RVK_ASSERT(tov::wqfx::WQFxComponent::initialize(nullptr), "instance");
    EXPECT_FALSE(tov::wqfx::WQFxComponent::isInitialized());

    tov::PtrRef<tov::Instance> instance = tov::CoreComponent::initialize();
    EXPECT_TRUE(tov::wqfx::WQFxComponent::initialize(instance.get()));
    EXPECT_TRUE(tov::wqfx::WQFxComponent::isInitialized());
    // No guard against a second call.
    EXPECT_TRUE(tov::wqfx::WQFxComponent::initialize(instance.get()));
}

}  // namespace
