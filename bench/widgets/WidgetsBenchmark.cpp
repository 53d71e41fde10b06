// The scene widgets over the Stanford dragon at 800 x 600 (Mesa llvmpipe under
// Xvfb here), frames timed from clear to glFinish, methods in turns:
//  1. the dragon cut by three clip planes with every widget of this library on
//     (gradient background, 3D and ground grids, the gizmo and its info, the
//     shown clip planes, a quoted box with rulers, origin and corner axes, the
//     pivot, the turning 2D box and the border);
//  2. the same cut dragon without widgets;
//  3. VTK: vtkPolyDataMapper with three clipping planes, a gradient background,
//     vtkCubeAxesActor and vtkAxesActor, off screen without multisampling.
// Then one gizmo drag step on the dragon (translate, turn, scale, each with
// its buffer upload), against the widget frame. Prints medians and the
// ratios of the targets.
#include "qel/mesh/qelGizmoWidget.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qel3DGridWidget.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelClipPlanes.h"
#include "qel/widgets/qelGridWidget.h"
#include "qel/widgets/qelPivotWidget.h"
#include "qel/widgets/qelWinBackgroundWidget.h"
#include "qel/widgets/qelWinBorderWidget.h"
#include "render/DrawBench.h"
#include "support/GLContext.h"

#include <vtkActor.h>
#include <vtkAutoInit.h>
#include <vtkAxesActor.h>
#include <vtkCamera.h>
#include <vtkCubeAxesActor.h>
#include <vtkPlane.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>

VTK_MODULE_INIT(vtkRenderingOpenGL2);
VTK_MODULE_INIT(vtkRenderingFreeType);

using namespace qelbench;

int main()
{
    qeltest::GLContext context;
    const std::string error = context.open(kWidth, kHeight);
    if (!error.empty()) {
        std::fprintf(stderr, "no OpenGL context: %s (run under xvfb-run)\n", error.c_str());
        return 1;
    }
    std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    bindOffScreenTarget();
    qelMeshList meshes;
    meshes.add(loadDragon().release());
    qelMesh* dragon = meshes.get(0);
    if (!dragon) {
        std::fprintf(stderr, "cannot read the dragon; run scripts/setup.sh\n");
        return 1;
    }
    const AABB<float> box = *dragon->getBBox();
    const Vector3<float> centre = box.getCenter();
    const float diagonal = box.getDiagonalLength();
    std::printf("dragon: %zu triangles\n", dragon->getFaceData()->triangles.size());
    const View view = viewOf(box);
    setUpFixedFunction(view);
    glEnable(GL_LIGHTING);

    // Three planes through the centre, each cutting a little off: x, y and z
    // below the centre minus a fifth of the box are kept out.
    qelClipPlanes planes;
    planes.addDefaultPlanes();
    planes.setupDefaultPlanes(centre, diagonal, diagonal);
    for (std::size_t i = 0; i < 3; ++i) {
        double e[4] = {0, 0, 0, 0};
        e[i] = 1.0;
        e[3] = -(centre[long(i)] - 0.2 * box.getSize()[long(i)]);
        planes.get(i)->setEquation(-e[0], -e[1], -e[2], -e[3]);
    }
    planes.setClippingEnabled(true);
    planes.setVisibility(true);

    qelWinBackgroundWidget background;
    background.setEnabled();
    qelWinBorderWidget border(0, "");
    border.setEnabled();
    qel3DGridWidget grid3D;
    grid3D.setEnabled();
    grid3D.setResolutionX(10);
    grid3D.setResolutionY(10);
    grid3D.setResolutionZ(10);
    grid3D.setSize(1.5f * diagonal / 10.0f);
    qelGridWidget ground;
    ground.setEnabled();
    ground.setSize(diagonal / 2.0f / 25.0f);
    ground.setHeight(box.minPoint.y);
    qelBoudingBoxWidget sceneBox(0, "scene");
    sceneBox.set(box);
    sceneBox.setEnabled();
    sceneBox.setBoxType(qelBoudingBoxWidget::QuotedBox);
    sceneBox.getAnnotateWidget().setEnabled();
    qelAxesWidget originAxes(0, "origin");
    originAxes.setLength(diagonal / 60.0f);
    // As a view shows them: thin GL lines, always on top, no origin marker.
    for (qelLineWidget* line : originAxes.getLines()->getList()) {
        line->setLineType(qelLineWidget::VertexLine);
        line->getVertexLine()->setWidth(1.0f);
        line->setAlwaysVisibleEnabled(true);
    }
    originAxes.getOriginPoint()->setDisabled();
    qelAxesWidget cornerAxes(0, "corner");
    cornerAxes.setRenderMode(qelAxesWidget::Mode2D);
    cornerAxes.setLength(30);
    cornerAxes.setPosition(Vector3<float>(40, 40, -30));
    qelPivotWidget pivot;
    pivot.setSize(diagonal / 1.5f);
    pivot.setPosition(Vector3<float>(0, 0, -float(view.nearPlane + view.farPlane) / 2.0f));
    qelBoudingBoxWidget2D box2D;
    box2D.setEnabled();
    qelGizmoWidget& gizmo = *dragon->getGizmoWidget();
    gizmo.setEnabled(true);
    gizmo.setPickerEnabled(true);
    gizmo.setPosition(centre);
    gizmo.setLength(1.5f * diagonal / 2.0f);
    gizmo.setRadius(diagonal / 2.0f / 40.0f);
    gizmo.setPickedMeshId(int(dragon->getId()));
    dragon->setPicked(true);
    dragon->setSelectablePointEnabled(false);

    auto cutDragon = [&] {
        planes.enableClipping();
        meshes.render();
        planes.disableClipping();
    };
    auto withWidgets = [&] {
        context.makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        background.render();
        grid3D.render();
        ground.render();
        cutDragon();
        meshes.renderGizmoWidget();
        planes.render();
        sceneBox.render();
        originAxes.render();
        pivot.render();
        cornerAxes.render();
        box2D.idle();
        box2D.render();
        border.render();
        glFinish();
    };
    auto withoutWidgets = [&] {
        context.makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cutDragon();
        glFinish();
    };

    // VTK: the same dragon, planes, camera and window size.
    vtkSmartPointer<vtkPolyData> poly = toPolyData(*dragon);
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(poly);
    for (int i = 0; i < 3; ++i) {
        const double* e = planes.get(std::size_t(i))->getEquation();
        vtkNew<vtkPlane> plane;
        // VTK keeps the side the normal points to: a x + b y + c z + d >= 0.
        plane->SetNormal(e[0], e[1], e[2]);
        double origin[3] = {centre.x, centre.y, centre.z};
        origin[i] = -e[3] / e[i];
        plane->SetOrigin(origin);
        mapper->AddClippingPlane(plane);
    }
    vtkNew<vtkActor> actor;
    actor->SetMapper(mapper);
    vtkNew<vtkRenderer> renderer;
    renderer->AddActor(actor);
    renderer->GradientBackgroundOn();
    renderer->SetBackground(background.getColor2()[0], background.getColor2()[1], background.getColor2()[2]);
    renderer->SetBackground2(background.getColor1()[0], background.getColor1()[1], background.getColor1()[2]);
    vtkNew<vtkCubeAxesActor> cubeAxes;
    double bounds[6] = {box.minPoint.x, box.maxPoint.x, box.minPoint.y,
                        box.maxPoint.y, box.minPoint.z, box.maxPoint.z};
    cubeAxes->SetBounds(bounds);
    cubeAxes->SetCamera(renderer->GetActiveCamera());
    renderer->AddActor(cubeAxes);
    vtkNew<vtkAxesActor> axes;
    vtkNew<vtkTransform> axesPlace;
    axesPlace->Translate(centre.x, centre.y, centre.z);
    axes->SetUserTransform(axesPlace);
    axes->SetTotalLength(diagonal / 10.0, diagonal / 10.0, diagonal / 10.0);
    renderer->AddActor(axes);
    vtkNew<vtkRenderWindow> window;
    window->SetOffScreenRendering(1);
    window->SetMultiSamples(0);
    window->SetSize(kWidth, kHeight);
    window->AddRenderer(renderer);
    vtkCamera* camera = renderer->GetActiveCamera();
    camera->SetPosition(view.eye.x, view.eye.y, view.eye.z);
    camera->SetFocalPoint(view.centre.x, view.centre.y, view.centre.z);
    camera->SetViewUp(0, 1, 0);
    camera->SetViewAngle(kViewAngle);
    camera->SetClippingRange(view.nearPlane, view.farPlane);
    const auto ourPixels = coveredPixelsOf(context);

    std::printf("\nThe cut dragon, %d x %d, %d interleaved frames per method:\n", kWidth, kHeight, kRounds);
    std::vector<Method> methods = {
        {"all widgets on", withWidgets, ourPixels, {}},
        {"no widgets", withoutWidgets, ourPixels, {}},
        vtkMethod("VTK mapper, planes, gradient, cube and axes actors", window),
    };
    runInterleaved(methods);
    const double widgets = median(methods[0].ms), plain = median(methods[1].ms), peer = median(methods[2].ms);
    std::printf("  widgets add:          %.1f%% (target <= 15%%)\n", 100.0 * (widgets - plain) / plain);
    std::printf("  widget frame / VTK:   %.2f (target <= 1.0)\n", widgets / peer);

    // One drag step of each kind on the dragon: the vertices move and the
    // buffers are uploaded again.
    context.makeCurrent();
    const struct
    {
        const char* name;
        int handle;
    } kinds[] = {{"arrow", 2}, {"ring", 7}, {"cube", 8}};
    for (const auto& kind : kinds) {
        // Select the handle through the picker, in an orthographic view
        // looking down -z at the unturned gizmo, 100 pixels per arrow.
        qelGLCamera pickCamera(kWidth, kHeight);
        std::vector<double> ms;
        for (int round = 0; round < kRounds; ++round) {
            gizmo.reset();
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            pickCamera.setOrthoEnabled();
            pickCamera.setOrthoZoom(-1000.0f * gizmo.getLength() / 100.0f);
            pickCamera.setNear(-10.0 * diagonal);
            pickCamera.setFar(10.0 * diagonal);
            const Vector3<float> at = gizmo.getPosition();
            glTranslatef(-at.x, -at.y, -at.z);
            const Vector3<float> angles = gizmo.getAngles();
            gizmo.setAngles(Vector3<float>(0, 0, 0));
            // Arrow and cube along +x, the x ring below the centre.
            const float reach = kind.handle == 2 ? 0.85f : kind.handle == 8 ? 1.03f : 0.0f;
            const int x = kWidth / 2 + int(reach * 100.0f);
            const int y = kHeight / 2 + (kind.handle == 7 ? 50 : 0);
            const bool picked = gizmo.runPicker(&pickCamera, x, y, 1035);
            gizmo.setAngles(angles);
            glPopMatrix();
            if (!picked) {
                std::printf("  the %s was not picked\n", kind.name);
                break;
            }
            const auto start = Clock::now();
            gizmo.drag(dragon, 101, 0, 100, 0);
            glFinish();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        if (!ms.empty())
            std::printf("  gizmo %-5s drag step median %8.2f ms (%.2f of a widget frame; target < 1)\n",
                        kind.name, median(ms), median(ms) / widgets);
    }
    meshes.redoGizmoWidget();
    return 0;
}
