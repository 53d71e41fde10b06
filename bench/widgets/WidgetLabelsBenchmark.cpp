// Drawing 1000 labels a frame at 800 x 600 (Mesa llvmpipe under Xvfb here):
//  - 1000 notes (qelAnnotateList), each note's text formatted anew every frame;
//  - 1000 labelled point measurements (qelPointWidgetList), made by clicks
//    on a surface; their labels are formatted by every draw;
//  - 1000 VTK vtkTextActors with a background and a frame, the same texts,
//    colours and places as the notes, their texts changed every frame, and
//    another 1000 whose texts never change.
// Every method draws one warm-up frame, then the methods take turns frame by
// frame (21 each, or ROUNDS); a frame is timed from its start, new texts
// included, to glFinish (VTK: Render and WaitForCompletion). Prints the medians and how
// ours compare with VTK's changing texts. Run under xvfb-run; with SHOTS set
// to a folder, each method's first frame is written there as a PNG.
#include "GLFrames.h"
#include "qel/render/qelGLCamera.h"
#include "qel/util/qelStringUtil.h"
#include "qel/widgets/qelAnnotateList.h"
#include "qel/widgets/qelPointWidgetList.h"
#include "support/GLContext.h"

#include <GL/glew.h>

#include <vtkAutoInit.h>
#include <vtkNew.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>

VTK_MODULE_INIT(vtkRenderingOpenGL2);
VTK_MODULE_INIT(vtkRenderingFreeType);

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace QVD;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kLabels = 1000;
constexpr int kColumns = 25;
// Frames per method; the environment variable ROUNDS overrides it.
const int kRounds = qelbench::framesPerMethod(21);

// Label i's anchor, window pixels from the lower left: 25 columns, 40 rows.
int anchorX(int i)
{
    return (i % kColumns) * kWidth / kColumns;
}
int anchorY(int i)
{
    return (i / kColumns) * kHeight / (kLabels / kColumns);
}

// What note i reads in a frame: a different text every frame.
std::string noteText(int i, int frame)
{
    return qelStringUtil::getFormatedString("Note # %d-%d", i, frame % 100);
}

// The scene of the point measurements: one world unit per pixel, the window
// origin at the world origin, and a surface at z = 0 to click on.
void loadPixelView()
{
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
}

void clickPoints(qelPointWidgetList& points)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glVertex3f(0, 0, 0);
    glVertex3f(kWidth, 0, 0);
    glVertex3f(kWidth, kHeight, 0);
    glVertex3f(0, kHeight, 0);
    glEnd();
    qelGLCamera camera(kWidth, kHeight);
    points.setAddOnClickEnabled(true);
    for (int i = 0; i < kLabels; ++i)
        points.addOnClick(&camera, anchorX(i), kHeight - 1 - anchorY(i), 4.0f);
    points.setAddOnClickEnabled(false);
}

// 1000 text actors shaped like the notes, in an off-screen window of their own.
struct VtkLabels
{
    vtkNew<vtkRenderWindow> window;
    vtkNew<vtkRenderer> renderer;
    std::vector<vtkSmartPointer<vtkTextActor>> actors;

    explicit VtkLabels(const qelAnnotateList& notes)
    {
        for (int i = 0; i < kLabels; ++i) {
            const Color4<float>& box = notes.get(i)->getRectWidget().getColor();
            auto actor = vtkSmartPointer<vtkTextActor>::New();
            actor->SetInput(noteText(i, 0).c_str());
            actor->SetDisplayPosition(anchorX(i), anchorY(i));
            vtkTextProperty* text = actor->GetTextProperty();
            text->SetFontFamilyToTimes();
            text->BoldOn();
            text->SetFontSize(14);
            text->SetColor(1, 1, 1);
            text->SetBackgroundColor(box.r, box.g, box.b);
            text->SetBackgroundOpacity(box.a);
            text->FrameOn();
            text->SetFrameColor(1.0, 0.83, 0.5);
            text->SetFrameWidth(1);
            renderer->AddActor2D(actor);
            actors.push_back(actor);
        }
        qelbench::openVtkOffScreen(*window, *renderer, kWidth, kHeight);
        // The second frame still rasterises every text again: one more
        // warm-up frame than ours.
        qelbench::renderVtkFrame(*window);
    }
};

}  // namespace

int main()
{
    qeltest::GLContext context;
    if (!qelbench::openOffScreen(context, kWidth, kHeight))
        return 1;
    loadPixelView();

    qelAnnotateList notes;
    notes.setAddOnClickEnabled(true);
    for (int i = 0; i < kLabels; ++i)
        notes.addOnClick(anchorX(i), anchorY(i));
    qelPointWidgetList points;
    clickPoints(points);
    if (notes.getSize() != kLabels || points.getSize() != kLabels) {
        std::fprintf(stderr, "made %zu notes and %zu points instead of %d each\n", notes.getSize(),
                     points.getSize(), kLabels);
        return 1;
    }

    VtkLabels changing(notes), unchanged(notes);

    int notesFrame = 0, vtkFrame = 0;
    auto ourNotes = [&] {
        context.makeCurrent();
        ++notesFrame;
        for (int i = 0; i < kLabels; ++i)
            notes.get(i)->getTextWidget().setText(noteText(i, notesFrame));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        notes.render();
        glFinish();
    };
    auto ourPoints = [&] {
        context.makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        points.render();
        glFinish();
    };
    auto vtkChanging = [&] {
        ++vtkFrame;
        for (int i = 0; i < kLabels; ++i)
            changing.actors[i]->SetInput(noteText(i, vtkFrame).c_str());
        qelbench::renderVtkFrame(*changing.window);
    };
    auto ourPixels = [&] {
        context.makeCurrent();
        return qelbench::readGLPixels(kWidth, kHeight);
    };

    std::printf("\n%d labels, %d x %d, %d interleaved frames per method:\n", kLabels, kWidth, kHeight,
                kRounds);
    std::vector<qelbench::Method> methods = {
        {"qelAnnotateList, 1000 notes", ourNotes, ourPixels, {}},
        {"qelPointWidgetList, 1000 labelled points", ourPoints, ourPixels, {}},
        {"VTK vtkTextActor, texts changing",
         vtkChanging,
         [&] { return qelbench::readVtkPixels(*changing.window); },
         {}},
        qelbench::vtkMethod("VTK vtkTextActor, texts unchanged", *unchanged.window),
    };
    qelbench::runInterleaved(methods, kRounds);
    const double vtk = qelbench::median(methods[2].ms);
    std::printf("  notes / VTK changing:  %.2f (target <= 0.5)\n", qelbench::median(methods[0].ms) / vtk);
    std::printf("  points / VTK changing: %.2f\n", qelbench::median(methods[1].ms) / vtk);
    return 0;
}
