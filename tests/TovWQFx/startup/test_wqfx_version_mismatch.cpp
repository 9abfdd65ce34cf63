// A start-up handle of another core version is refused and leaves the component uninitialised.

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQFxComponent.h"
#include "tovCoreComponent.h"

namespace {

// A handle as a core of another version would hand out.
class OtherCoreInstance : public tov::Instance
{
public:
    OtherCoreInstance() : tov::Instance(0x20500) {}
};

TEST(WQFxStartup, VersionMismatchIsRefused)
{
    tov::PtrRef<tov::Instance> other = new OtherCoreInstance;
    ASSERT_EQ(other->version(), 0x20500);
    EXPECT_EQ(other->versionString(), tov::Str("2.5.0"));

    const std::string text = failureText([&] { tov::wqfx::WQFxComponent::initialize(other.get()); });
    EXPECT_NE(text.find("Component version mismatch"), std::string::npos) << text;
    EXPECT_NE(text.find("instance->version() == version()"), std::string::npos) << text;
    EXPECT_FALSE(tov::wqfx::WQFxComponent::isInitialized());
}

}  // namespace
