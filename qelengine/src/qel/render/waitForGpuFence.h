#pragma once

namespace QVD {

// Where the GPU fence waits: before every draw call, or once per frame (the
// default), when whoever finishes a frame calls waitForGpuFrameFence.
enum class qelGpuFenceMode
{
    PerDraw,
    PerFrame
};

// GUI thread only, like all drawing.
void setGpuFenceMode(qelGpuFenceMode mode);
qelGpuFenceMode getGpuFenceMode();

// Called before every draw call of meshes, buffer objects and client arrays:
// in PerDraw mode inserts a fence after all GL commands issued so far, waits
// for it at most 40 ms and deletes it, so that at most one frame's work is
// queued on the GPU. Nothing in PerFrame mode.
void waitForGpuFence();
// Called by whoever finishes a frame: the same wait, in PerFrame mode only.
void waitForGpuFrameFence();

}  // namespace QVD
