#pragma once

namespace QVD {

// Pushes every client and server attribute, then sets the state of unlit
// overlays drawn over the scene: flat shading, lighting, fog and 1D and 2D
// texturing off, blending by source alpha on.
void pushOverlayState();
// Pops what pushOverlayState pushed.
void popOverlayState();

}  // namespace QVD
