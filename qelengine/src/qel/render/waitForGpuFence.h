#pragma once

namespace QVD {

// Inserts a fence after all GL commands issued so far, waits for it at most
// 40 ms and deletes it, so that at most one frame's work is queued on the GPU.
// Every draw call of meshes, buffer objects and client arrays runs it first.
void waitForGpuFence();

}  // namespace QVD
