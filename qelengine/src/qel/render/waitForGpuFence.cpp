#include "qel/render/waitForGpuFence.h"

#include <GL/glew.h>

namespace QVD {

namespace {

// A fence before every draw cost a third of the frame time for 100 meshes of
// 10k triangles (bench_render_draw): one per frame keeps the queue as short.
qelGpuFenceMode g_mode = qelGpuFenceMode::PerFrame;

void waitForFence()
{
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence)
        return;
    glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 40000000);
    glDeleteSync(fence);
}

}  // namespace

void setGpuFenceMode(qelGpuFenceMode mode)
{
    g_mode = mode;
}

qelGpuFenceMode getGpuFenceMode()
{
    return g_mode;
}

void waitForGpuFence()
{
    if (g_mode == qelGpuFenceMode::PerDraw)
        waitForFence();
}

void waitForGpuFrameFence()
{
    if (g_mode == qelGpuFenceMode::PerFrame)
        waitForFence();
}

}  // namespace QVD
