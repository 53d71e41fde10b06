// The renderer of a view on the Stanford dragon at 800 x 600 (Mesa llvmpipe
// under Xvfb here), methods in turns, medians:
//  1. a whole frame (qelGLRenderer::glDisplay with the view's default widgets:
//     gradient background, corner axes, turning box, rate and mouse text,
//     border) against the bare dragon frame (clear, qelMesh::render, as
//     bench_render_draw times it, and again in the GL states the view's
//     initialisation sets) and VTK's vtkPolyDataMapper off screen with
//     a gradient background and no multisampling, all three with the bare
//     frame's camera; each frame ends with glFinish (VTK: WaitForCompletion);
//  2. a click's whole pick chain on the dragon (left press and release, mesh
//     picking on) against vtkCellPicker at the same pixel;
//  3. a rubber band over the middle fifth of the view (faces of the picked dragon,
//     hidden ones too) against vtkAreaPicker's frustum of the same rectangle
//     through vtkExtractSelectedFrustum.
// Prints the medians and the ratios of the targets. Run under xvfb-run.
#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelTrackball.h"
#include "qel/renderer/qelGLRenderer.h"
#include "qel/widgets/qelWinBackgroundWidget.h"
#include "render/DrawBench.h"
#include "support/GLContext.h"

#include <vtkActor.h>
#include <vtkAreaPicker.h>
#include <vtkAutoInit.h>
#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkExtractSelectedFrustum.h>
#include <vtkPlanes.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkUnstructuredGrid.h>

VTK_MODULE_INIT(vtkRenderingOpenGL2);

using namespace qelbench;

namespace {

// The host of the view: makes the benchmark's context current, ignores the rest.
class BenchView : public qelGLRenderer
{
public:
    explicit BenchView(qeltest::GLContext& context)
        : qelGLRenderer(0, "3D-View", kWidth, kHeight), m_context(context)
    {}
    void glUpdate() override {}
    void glMakeCurrent() override { m_context.makeCurrent(); }
    void onMeshPicked(bool) override {}
    void onPointsWidgetChanged() override {}
    void onLinesWidgetChanged() override {}
    void onAnglesWidgetChanged() override {}
    void onNotesWidgetChanged() override {}

private:
    qeltest::GLContext& m_context;
};

}  // namespace

int main()
{
    qeltest::GLContext context;
    if (!openOffScreen(context, kWidth, kHeight))
        return 1;
    BenchView view(context);
    view.glInitialize();
    view.glReshape(kWidth, kHeight);
    std::unique_ptr<qelMesh> loaded = loadDragon();
    if (!loaded || !view.isGLInitialized()) {
        std::fprintf(stderr, "cannot read the dragon (run scripts/setup.sh) or load GL\n");
        return 1;
    }
    qelMesh* dragon = loaded.release();
    qelMeshList& meshes = *view.getMainDoc()->getMeshes();
    meshes.add(dragon);
    std::printf("dragon: %zu triangles\n", dragon->getFaceData()->triangles.size());

    // The view of the bare frame: its field of view, the trackball panned and
    // pulled back so that the eye stands where that frame's eye does.
    const AABB<float> box = *dragon->getBBox();
    const Vector3<float> centre = box.getCenter();
    const View bareView = viewOf(box);
    qelGLCamera& camera = *view.getCamera();
    camera.setYFOV(kViewAngle);
    qelTrackball& trackball = *view.getTrackball();
    trackball.setOrigin(-bareView.eye.x, -bareView.eye.y, camera.getPosition().z - bareView.eye.z);
    view.glDisplay();
    const Vector3<float> eye = bareView.eye;

    // The same dragon, camera and background in VTK.
    vtkSmartPointer<vtkPolyData> poly = toPolyData(*dragon);
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(poly);
    vtkNew<vtkActor> actor;
    actor->SetMapper(mapper);
    vtkNew<vtkRenderer> renderer;
    renderer->AddActor(actor);
    qelWinBackgroundWidget& background = *view.getBackgroundWidget();
    renderer->GradientBackgroundOn();
    renderer->SetBackground(background.getColor2()[0], background.getColor2()[1], background.getColor2()[2]);
    renderer->SetBackground2(background.getColor1()[0], background.getColor1()[1], background.getColor1()[2]);
    vtkNew<vtkRenderWindow> window;
    openVtkOffScreen(*window, *renderer, kWidth, kHeight);
    vtkCamera* vtkView = renderer->GetActiveCamera();
    vtkView->SetPosition(eye.x, eye.y, eye.z);
    vtkView->SetFocalPoint(centre.x, centre.y, centre.z);
    vtkView->SetViewUp(0, 1, 0);
    vtkView->SetViewAngle(camera.getYFOV());
    vtkView->SetClippingRange(camera.getNear(), camera.getFar());

    // 1. Frames.
    auto ourFrame = [&] {
        context.makeCurrent();
        view.glDisplay();
        glFinish();
    };
    // The bare frame as bench_render_draw draws it, in GL's default states,
    // and in the states the view's initialisation leaves (normals
    // normalised, alpha test, separate specular colour).
    auto bareFrame = [&](bool viewStates) {
        return [&, viewStates] {
            context.makeCurrent();
            setUpFixedFunction(bareView);
            if (!viewStates) {
                glDisable(GL_NORMALIZE);
                glDisable(GL_ALPHA_TEST);
                glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
            }
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            dragon->render();
            glFinish();
            glEnable(GL_NORMALIZE);
            glEnable(GL_ALPHA_TEST);
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        };
    };
    auto ourPixels = [&] {
        context.makeCurrent();
        return readGLPixels(kWidth, kHeight);
    };
    std::printf("\nWhole frames, %d x %d, %d interleaved frames per method:\n", kWidth, kHeight, kRounds);
    std::vector<Method> frames = {
        {"qelGLRenderer::glDisplay, default widgets", ourFrame, ourPixels, {}},
        {"bare dragon frame (qelMesh::render)", bareFrame(false), ourPixels, {}},
        {"bare dragon frame, the view's GL states", bareFrame(true), ourPixels, {}},
        vtkMethod("VTK vtkPolyDataMapper, gradient background", *window),
    };
    runInterleaved(frames, kRounds);
    const double frame = median(frames[0].ms);
    std::printf("  frame / VTK:                    %.2f (target <= 1.0)\n", frame / median(frames[3].ms));
    std::printf("  frame / bare frame:             %.2f (target <= 1.1)\n", frame / median(frames[1].ms));
    std::printf("  frame / bare frame, view states: %.2f (what the frame adds to the dragon)\n",
                frame / median(frames[2].ms));

    // 2 and 3 act on the view as its last frame left it.
    ourFrame();
    const int clickX = kWidth / 2, clickY = kHeight / 2;
    dragon->setSelectableEnabled(true);
    meshes.setPickerEnabled(true);
    vtkNew<vtkCellPicker> cellPicker;
    long ourHits = 0, vtkHits = 0;
    auto ourClick = [&] {
        context.makeCurrent();
        view.leftMouseButtonPress(clickX, clickY);
        view.leftMouseButtonRelease();
        ourHits += meshes.getPickedObjectId() == int(dragon->getId());
    };
    auto vtkClick = [&] { vtkHits += cellPicker->Pick(clickX, kHeight - 1 - clickY, 0, renderer) ? 1 : 0; };

    // The middle fifth of the view in GL window coordinates, across the dragon.
    const float band[4] = {0.4f * kWidth, 0.4f * kHeight, 0.6f * kWidth, 0.6f * kHeight};
    dragon->getVertexData()->resetSelectionData();
    dragon->getFaceData()->resetSelectionData();
    dragon->setTwoSidedSelection(true);
    long ourFaces = 0, vtkCells = 0;
    auto ourBand = [&] {
        context.makeCurrent();
        dragon->setPicked(true);
        meshes.doRubberBandSelection(band);
        ourFaces = dragon->getFaceData()->selectionCount;
        dragon->getFaceData()->selectionCount = 0;
        dragon->getVertexData()->selectionCount = 0;
        dragon->setPicked(false);
    };
    vtkNew<vtkAreaPicker> areaPicker;
    vtkNew<vtkExtractSelectedFrustum> extractor;
    extractor->SetInputData(poly);
    auto vtkBand = [&] {
        areaPicker->AreaPick(band[0], band[1], band[2], band[3], renderer);
        extractor->SetFrustum(areaPicker->GetFrustum());
        extractor->Modified();
        extractor->Update();
        vtkCells = vtkUnstructuredGrid::SafeDownCast(extractor->GetOutput())->GetNumberOfCells();
    };
    auto none = [] { return FramePixels{}; };
    std::printf("\nA click's pick chain and a rubber band, %d interleaved runs per method:\n", kRounds);
    std::vector<Method> picks = {
        {"qelGLRenderer left press + release", ourClick, none, {}},
        {"VTK vtkCellPicker", vtkClick, none, {}},
        {"qelMeshList::doRubberBandSelection", ourBand, none, {}},
        {"VTK vtkAreaPicker + vtkExtractSelectedFrustum", vtkBand, none, {}},
    };
    runInterleaved(picks, kRounds);
    std::printf("  clicks on the dragon: ours %ld, VTK %ld of %d\n", ourHits, vtkHits, kRounds + 1);
    std::printf("  faces in the band: ours %ld (all corners inside), VTK %ld (cells touching it)\n", ourFaces,
                vtkCells);
    std::printf("  pick chain / VTK:  %.2f (target <= 1.0)\n", median(picks[0].ms) / median(picks[1].ms));
    std::printf("  rubber band / VTK: %.2f (target <= 1.0)\n", median(picks[2].ms) / median(picks[3].ms));
    return 0;
}
