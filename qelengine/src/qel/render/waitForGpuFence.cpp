#include "qel/render/waitForGpuFence.h"

#include <GL/glew.h>

namespace QVD {

void waitForGpuFence()
{
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence)
        return;
    glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 40000000);
    glDeleteSync(fence);
}

}  // namespace QVD
