/*
 * Counts fence creations by swapping GLEW's pointer for glFenceSync with a wrapper that counts and
 * forwards, then compares the two modes: a fence with each draw, or one when the frame's wait is
 * called. The fixture installs the wrapper before each test and afterwards puts back both the
 * pointer and the mode, which would otherwise carry over into the tests that follow.
 */
#include "qel/render/renderClientArrays.h"
#include "qel/render/waitForGpuFence.h"

#include "support/GLContextFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

using namespace QVD;

namespace {

// Counts the real GL's fences while a test runs.
int fences = 0;
PFNGLFENCESYNCPROC realFenceSync = nullptr;

GLsync GLAPIENTRY countedFenceSync(GLenum condition, GLbitfield flags)
{
    ++fences;
    return realFenceSync(condition, flags);
}

class FenceGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // GLEW fills this pointer when it is initialised on a current context, so the base SetUp()
        // has to come first.
        realFenceSync = __glewFenceSync;
        __glewFenceSync = countedFenceSync;
        fences = 0;
    }
    void TearDown() override
    {
        __glewFenceSync = realFenceSync;
        setGpuFenceMode(qelGpuFenceMode::PerFrame);
        qeltest::GLContextFixture::TearDown();
    }
};

TEST_F(FenceGL, TheModeChoosesBetweenAFencePerDrawAndOnePerFrame)
{
    EXPECT_EQ(getGpuFenceMode(), qelGpuFenceMode::PerFrame) << "the default";
    const Vector3<float> points[3] = {Vector3<float>(0, 0, 0), Vector3<float>(0.5f, 0, 0),
                                      Vector3<float>(0, 0.5f, 0)};
    struct Case
    {
        qelGpuFenceMode mode;
        // Fences expected after three draws; perFrame is what the wait alone adds after the
        // counter is zeroed again.
        int perDraw;
        int perFrame;
    };
    for (const Case& c : {Case{qelGpuFenceMode::PerDraw, 3, 0}, Case{qelGpuFenceMode::PerFrame, 0, 1}}) {
        setGpuFenceMode(c.mode);
        fences = 0;
        for (int draw = 0; draw < 3; ++draw)
            renderClientVertices(points, 3, GL_TRIANGLES);
        EXPECT_EQ(fences, c.perDraw);
        fences = 0;
        waitForGpuFrameFence();
        EXPECT_EQ(fences, c.perFrame);
    }
}

}  // namespace
