/*
 * Runs the OpenGL error helpers against a fake function table whose error queue the tests fill,
 * then compares the return value, the recorded log text and the codes left in the queue. The
 * helpers differ in whether they log, whether they stop early and whether the global switch
 * affects them.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkOpenGLError.h"

// Mesa keeps one error flag; the fake table queues as many codes as a test needs.
class OpenGLErrorTest : public rvktest::GlContextTest
{
protected:
    // The fake table has to be installed before initializeGroup runs, so the base set-up is told
    // to leave that step to this method.
    void SetUp() override
    {
        m_initializeInSetUp = false;
        GlContextTest::SetUp();
        installFakeFunctions();
        ASSERT_TRUE(initializeGroup());
        // Tests compare exact message and code counts, so nothing left over from initialisation
        // may remain queued.
        rvk::OpenGLError::clearErrors(m_context.p());
    }
    void TearDown() override
    {
        // The switch is static and would stay off for later tests in the same process.
        rvk::OpenGLError::setChecksEnabled(true);
        GlContextTest::TearDown();
    }
};

TEST_F(OpenGLErrorTest, EmptyQueueReportsNothing)
{
    LogRecorder log("tov.rvk.OpenGL");
    rvk::OpenGLError::checkErrors(m_context.p(), RVK_CODE_LOCATION);
    EXPECT_FALSE(rvk::OpenGLError::reportErrors(m_context.p(), "Setup texture", RVK_CODE_LOCATION));
    EXPECT_FALSE(rvk::OpenGLError::drainErrors(m_context.p()));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(OpenGLErrorTest, CheckStopsAfterElevenErrors)
{
    m_fake->queueErrors(GL_INVALID_VALUE, 14);
    LogRecorder log("tov.rvk.OpenGL");
    rvk::checkOpenGLErrors(m_context.p(), RVK_CODE_LOCATION);
    // Of 14 queued codes 11 are logged, the twelfth message announces the stop, and 14 - 11 = 3
    // codes stay unread.
    ASSERT_EQ(12u, log.messages().size());
    EXPECT_EQ(11u, log.count("OGL(GL_INVALID_VALUE): "));
    EXPECT_EQ("Too many OpenGL errors, aborting error detection!", log.messages()[11]);
    EXPECT_EQ(3u, m_fake->queuedErrorCount());
}

TEST_F(OpenGLErrorTest, InitialisationDrainUsesTheSameCap)
{
    // The loader-time drain reads the driver's flag: one real error, then nothing.
    glEnable(0xFFFF);
    LogRecorder log("tov.rvk.OpenGL");
    rvk::reportOpenGLErrors(rvk::LogManager::instance()->logger("tov.rvk.OpenGL"), RVK_CODE_LOCATION);
    ASSERT_EQ(1u, log.messages().size());
    EXPECT_EQ("OGL(GL_INVALID_ENUM): ", log.messages()[0]);
    // A null logger is accepted; the call only has to return.
    rvk::reportOpenGLErrors(nullptr, RVK_CODE_LOCATION);
}

TEST_F(OpenGLErrorTest, UnnamedCodeIsLoggedInHex)
{
    m_fake->queueErrors(0x0506, 1);
    LogRecorder log("tov.rvk.OpenGL");
    rvk::OpenGLError::checkErrors(m_context.p(), RVK_CODE_LOCATION);
    ASSERT_EQ(1u, log.messages().size());
    EXPECT_EQ("OGL(0x0506): ", log.messages()[0]);
}

TEST_F(OpenGLErrorTest, ReportLogsEveryErrorWithTheOperation)
{
    m_fake->queueErrors(GL_INVALID_OPERATION, 14);
    LogRecorder log("tov.rvk.OpenGL");
    EXPECT_TRUE(rvk::OpenGLError::reportErrors(m_context.p(), "Setup texture", RVK_CODE_LOCATION));
    // Unlike checkErrors, this path has no cap: 14 codes give 14 messages, each with the operation
    // in front, and the queue ends empty.
    EXPECT_EQ(14u, log.count("Operation: Setup texture\nOGL(GL_INVALID_OPERATION): "));
    EXPECT_EQ(14u, log.messages().size());
    EXPECT_EQ(0u, m_fake->queuedErrorCount());
}

TEST_F(OpenGLErrorTest, SwitchOffLeavesTheQueueToTheOtherChecks)
{
    m_fake->queueErrors(GL_INVALID_ENUM, 2);
    rvk::OpenGLError::setChecksEnabled(false);
    EXPECT_FALSE(rvk::openGLErrorChecksEnabled());
    // Comparing the call count shows that a disabled check does not query OpenGL at all, rather
    // than just keeping quiet.
    const int callsBefore = m_fake->getErrorCalls();
    rvk::OpenGLError::checkErrors(m_context.p(), RVK_CODE_LOCATION);
    EXPECT_EQ(callsBefore, m_fake->getErrorCalls());
    EXPECT_EQ(2u, m_fake->queuedErrorCount());

    // Draining and testAndReportOpenGLError ignore the switch, as callers depend on their results.
    EXPECT_TRUE(rvk::OpenGLError::drainErrors(m_context.p()));
    EXPECT_EQ(0u, m_fake->queuedErrorCount());
    m_fake->queueErrors(GL_INVALID_ENUM, 1);
    EXPECT_TRUE(rvk::testAndReportOpenGLError(m_context.p(), "Use shader program", RVK_CODE_LOCATION));
}

TEST_F(OpenGLErrorTest, ChecksNeedACurrentContext)
{
    EXPECT_RVK_ASSERT(rvk::OpenGLError::checkErrors(nullptr, RVK_CODE_LOCATION), "oglContext");
    // The null check is tested first; from here on the pointer is valid and the missing current
    // context is what trips the assertions.
    rvktest::releaseCurrentContext();
    EXPECT_RVK_ASSERT(rvk::OpenGLError::clearErrors(m_context.p()), "oglContext->isCurrent()");
    EXPECT_RVK_ASSERT(rvk::OpenGLError::reportErrors(m_context.p(), "x", RVK_CODE_LOCATION),
                      "oglContext->isCurrent()");
}
