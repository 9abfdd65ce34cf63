// Starts the core and the result-file component once for the whole test process, as a client
// does at start-up.

#include <gtest/gtest.h>

#include "WQFxComponent.h"
#include "tovCoreComponent.h"

namespace {

class ComponentEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_instance = tov::CoreComponent::initialize();
        ASSERT_TRUE(tov::wqfx::WQFxComponent::initialize(m_instance.get()));
    }

private:
    tov::PtrRef<tov::Instance> m_instance;
};

[[maybe_unused]] ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new ComponentEnvironment);

}  // namespace
