// Drawing lit meshes at 800 x 600 (Mesa llvmpipe under Xvfb here):
//  1. the Stanford dragon (871k triangles) through qelMesh::render with its
//     three drawing paths (vertex array object with a program, buffer objects,
//     client arrays), an immediate-mode loop, and VTK's vtkPolyDataMapper
//     off screen without multisampling, the same camera and viewport;
//  2. 100 meshes of 10k triangles each, with the GPU fence before every draw
//     and once per frame.
// Every method draws one warm-up frame, then the methods take turns frame by
// frame (31 each, or ROUNDS); a frame is timed from its clear to glFinish
// (VTK: Render and WaitForCompletion). Prints the medians and the ratios the
// targets name. Run under xvfb-run.
#include "qel/document/qelMainDoc.h"
#include "qel/render/qelShader.h"
#include "qel/render/qelVertexArray.h"
#include "qel/render/waitForGpuFence.h"
#include "render/DrawBench.h"
#include "support/GLContext.h"

#include <vtkActor.h>
#include <vtkAutoInit.h>
#include <vtkCamera.h>
#include <vtkNew.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

VTK_MODULE_INIT(vtkRenderingOpenGL2);

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    std::unique_ptr<qelMesh> dragon = loadDragon();
    if (!dragon) {
        std::fprintf(stderr, "cannot read the dragon; run scripts/setup.sh\n");
        return 1;
    }
    const std::vector<Vector3<float>>& positions = dragon->getVertexData()->vertices;
    const std::vector<Vector3<float>>& normals = dragon->getVertexData()->normals;
    const auto& triangles = dragon->getFaceData()->triangles;
    std::printf("dragon: %zu vertices, %zu triangles\n", positions.size(), triangles.size());
    const View view = viewOf(*dragon->getBBox());
    setUpFixedFunction(view);
    dragon->getVao()->create();
    const unsigned int program = litProgram();

    // VTK's mapper on the same arrays, camera and window size.
    vtkSmartPointer<vtkPolyData> poly = toPolyData(*dragon);
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(poly);
    vtkNew<vtkActor> actor;
    actor->SetMapper(mapper);
    vtkNew<vtkRenderer> renderer;
    renderer->AddActor(actor);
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

    auto ours = [&](qelMesh::PrimitiveRenderingType type, bool withProgram) {
        return [&, type, withProgram] {
            context.makeCurrent();
            dragon->setPrimitiveRenderingType(type);
            dragon->getShader()->setProgram(withProgram ? program : 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            dragon->render();
            glFinish();
        };
    };
    auto immediate = [&] {
        context.makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_LIGHTING);
        glBegin(GL_TRIANGLES);
        for (const auto& t : triangles)
            for (int k = 0; k < 3; ++k) {
                glNormal3fv(&normals[t[k]].x);
                glVertex3fv(&positions[t[k]].x);
            }
        glEnd();
        glDisable(GL_LIGHTING);
        glFinish();
    };
    const auto ourPixels = coveredPixelsOf(context);

    std::printf("\nThe dragon, %d x %d, %d interleaved frames per method:\n", kWidth, kHeight, kRounds);
    std::vector<Method> dragonMethods = {
        {"qelMesh::render, vertex array + program (0)",
         ours(qelMesh::VertexArrayObject, true),
         ourPixels,
         {}},
        {"qelMesh::render, buffer objects (1)", ours(qelMesh::BufferObjects, false), ourPixels, {}},
        {"qelMesh::render, client arrays (2)", ours(qelMesh::ClientArrays, false), ourPixels, {}},
        {"immediate-mode loop", immediate, ourPixels, {}},
        vtkMethod("VTK vtkPolyDataMapper", window),
    };
    runInterleaved(dragonMethods);
    const double type1 = median(dragonMethods[1].ms);
    std::printf("  buffer objects / VTK:           %.2f (target <= 1.0)\n",
                type1 / median(dragonMethods[4].ms));
    std::printf("  buffer objects / immediate mode: %.2f (target < 1.0)\n",
                type1 / median(dragonMethods[3].ms));
    dragon->getShader()->setProgram(0);
    glDeleteProgram(program);

    // 100 meshes of 10k triangles on a 10 x 10 raster.
    context.makeCurrent();
    std::vector<std::unique_ptr<qelMesh>> tiles;
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<qelMesh> tile(qelMainDoc::get2DGrid("tile", i, 101, 51, 1.0f, 1));
        tile->setPicked(false);
        Matrix4x4<float> placement;
        placement.setTranslation(
            Vector3<float>(float(i % 10) * 110.0f - 495.0f, float(i / 10) * 60.0f - 270.0f, 0));
        tile->setAbsMatrix(placement);
        tiles.push_back(std::move(tile));
    }
    AABB<float> raster(Vector3<float>(-550, -300, -1), Vector3<float>(550, 300, 1));
    setUpFixedFunction(viewOf(raster));
    auto tileFrame = [&](qelGpuFenceMode mode) {
        return [&, mode] {
            setGpuFenceMode(mode);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            for (const auto& tile : tiles)
                tile->render();
            waitForGpuFrameFence();
            glFinish();
        };
    };
    std::printf("\n100 meshes of 10k triangles:\n");
    std::vector<Method> fenceMethods = {
        {"a fence before every draw", tileFrame(qelGpuFenceMode::PerDraw), coveredPixels, {}},
        {"one fence per frame", tileFrame(qelGpuFenceMode::PerFrame), coveredPixels, {}},
    };
    runInterleaved(fenceMethods);
    const double perDraw = median(fenceMethods[0].ms), perFrame = median(fenceMethods[1].ms);
    std::printf("  per-draw fences cost %.1f%% over one per frame\n",
                100.0 * (perDraw - perFrame) / perFrame);
    return 0;
}
