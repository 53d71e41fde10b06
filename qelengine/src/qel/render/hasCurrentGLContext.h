#pragma once

namespace QVD {

// Whether GL work can run on this thread: a context is current and the entry
// points beyond OpenGL 1.1 are loaded. Without a context GL calls do nothing
// (a texture would be reported made without existing), and before the loader
// has run those entry points are null and calling them crashes.
bool hasCurrentGLContext();

}  // namespace QVD
