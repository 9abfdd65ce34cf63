// Component version and configuration; start-up itself runs once per process and is checked
// by the programs in startup/.

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQFxComponent.h"
#include "rvkAssert.h"
#include "tovPropertySet.h"
#include "tovVariant.h"

namespace {

using tov::wqfx::WQFxComponent;

TEST(WQFxComponent, ReportsItsVersion)
{
    EXPECT_EQ(WQFxComponent::version(), 0x20400);
    // The same number in decimal: 2 * 65536 + 4 * 256 + 0 = 132096, so the minor version and the
    // patch level take one byte each below the major version.
    EXPECT_EQ(WQFxComponent::version(), 132096);
    EXPECT_EQ(WQFxComponent::versionString(), tov::Str("2.4.0"));
    EXPECT_TRUE(WQFxComponent::isInitialized());
}

TEST(WQFxComponent, ConfigurationSelectsTheAssertReportHandler)
{
    tov::PropertySet empty(tov::Str("config"));
    rvk::Assert::setReportMode(0);
    rvk::AssertHandler* before = rvk::Assert::currentHandler();
    // With no assertReportMode in the set, the current handler must stay the very same object.
    WQFxComponent::internal_configureComponent(empty);
    EXPECT_EQ(rvk::Assert::currentHandler(), before);

    tov::PropertySet settings(tov::Str("config"));
    settings.setValue(tov::Str("assertReportMode"), tov::Variant(1));
    WQFxComponent::internal_configureComponent(settings);
    EXPECT_NE(dynamic_cast<rvk::AssertHandlerWinDialog*>(rvk::Assert::currentHandler()), nullptr);

    settings.setValue(tov::Str("assertReportMode"), tov::Variant(7));
    WQFxComponent::internal_configureComponent(settings);
    EXPECT_EQ(rvk::Assert::currentHandler(), nullptr);

    // A double is a valid variant but not an INT, so it trips the check. The expected text is the
    // asserted condition itself.
    settings.setValue(tov::Str("assertReportMode"), tov::Variant(2.5));
    EXPECT_RVK_ASSERT(WQFxComponent::internal_configureComponent(settings),
                      "!var.isValid() || var.type() == Variant::INT");

    // The handler is shared by the whole process, and mode 7 left it null, so mode 0 is put back
    // for later tests.
    rvk::Assert::setReportMode(0);
}

}  // namespace
