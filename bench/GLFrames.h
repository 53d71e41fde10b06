#pragma once
// Whole frames of the drawing benchmarks, ours and VTK's, timed side by side.
// Our frames go into a frame-buffer object of the benchmark's GL context, as
// VTK's off-screen frames do (the pbuffer itself would be copied to the X
// server at every glFinish). Every method draws one warm-up frame, then the
// methods take turns frame by frame; the medians are printed.
#include <functional>
#include <string>
#include <vector>

class vtkRenderWindow;
class vtkRenderer;

namespace qeltest {
class GLContext;
}

namespace qelbench {

// RGB rows, bottom row first.
struct FramePixels
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

struct Method
{
    std::string name;
    std::function<void()> frame;  // one whole frame, finished
    std::function<FramePixels()> pixels;
    std::vector<double> ms;
};

// Frames per method: the environment variable ROUNDS, else the fallback.
int framesPerMethod(int fallback);

// Opens the context (under xvfb-run) with an RGBA8 colour and depth-stencil
// frame-buffer object of that size bound, and prints the GL renderer; false,
// after saying why, when there is no context.
bool openOffScreen(qeltest::GLContext& context, int width, int height);

// Makes the window draw the renderer off screen at that size, without
// multisampling as our frame-buffer object.
void openVtkOffScreen(vtkRenderWindow& window, vtkRenderer& renderer, int width, int height);

// One whole VTK frame, finished: Render and WaitForCompletion.
void renderVtkFrame(vtkRenderWindow& window);
// A method of the window's frames and pixels.
Method vtkMethod(std::string name, vtkRenderWindow& window);

// The current GL read buffer's lower-left width x height pixels.
FramePixels readGLPixels(int width, int height);
// The last frame of a VTK window.
FramePixels readVtkPixels(vtkRenderWindow& window);

double median(std::vector<double> v);

// Draws each method's warm-up frame and says how many pixels it covers (not
// of the black background); with the environment variable SHOTS naming a
// folder, also writes that frame there as <method name>.png. Then times
// `rounds` frames of each method in turns and prints the medians. The
// standard output goes nowhere while the methods draw.
void runInterleaved(std::vector<Method>& methods, int rounds);

}  // namespace qelbench
