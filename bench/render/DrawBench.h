#pragma once
// What the benchmarks drawing the Stanford dragon share, on top of GLFrames:
// the 800 x 600 frame, a fixed-function view of a box with a headlight, the
// same view for a VTK camera, a lit program, and the dragon as a qelMesh with
// buffers and as VTK poly data. Run under xvfb-run.
#include "DragonMesh.h"
#include "GLFrames.h"
#include "qel/mesh/qelMesh.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qelbench {

using namespace QVD;

inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;
// Frames per method; the environment variable ROUNDS overrides it.
inline const int kRounds = framesPerMethod(31);
inline constexpr double kViewAngle = 30.0;

struct View
{
    Vector3<float> eye, centre;
    double nearPlane, farPlane;
};

// The whole box in view from +z.
inline View viewOf(const AABB<float>& box)
{
    View v;
    v.centre = box.getCenter();
    const double radius = box.getRadius();
    const double distance = radius / std::sin(kViewAngle * 0.5 * 3.14159265358979 / 180.0) * 1.1;
    v.eye = v.centre + Vector3<float>(0.0f, 0.0f, static_cast<float>(distance));
    v.nearPlane = distance - 1.5 * radius;
    v.farPlane = distance + 1.5 * radius;
    return v;
}

// The same view through a VTK camera.
inline void setUpVtkCamera(vtkCamera& camera, const View& v)
{
    camera.SetPosition(v.eye.x, v.eye.y, v.eye.z);
    camera.SetFocalPoint(v.centre.x, v.centre.y, v.centre.z);
    camera.SetViewUp(0, 1, 0);
    camera.SetViewAngle(kViewAngle);
    camera.SetClippingRange(v.nearPlane, v.farPlane);
}

inline void setUpFixedFunction(const View& v)
{
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kViewAngle, double(kWidth) / kHeight, v.nearPlane, v.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A headlight, as VTK's default light.
    const float direction[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glEnable(GL_LIGHT0);
    gluLookAt(v.eye.x, v.eye.y, v.eye.z, v.centre.x, v.centre.y, v.centre.z, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
}

// A lit program over generic attributes 0 (position) and 2 (normal), for the
// vertex-array path.
inline unsigned int litProgram()
{
    const char* vertex =
        "#version 130\n"
        "in vec3 position; in vec3 normal;\n"
        "uniform mat4 modelViewMatrix; uniform mat4 projectionMatrix; uniform mat4 normalMatrix;\n"
        "out float shade;\n"
        "void main() {\n"
        "  vec3 n = normalize((normalMatrix * vec4(normal, 0.0)).xyz);\n"
        "  shade = 0.2 + 0.8 * max(n.z, 0.0);\n"
        "  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);\n"
        "}\n";
    const char* fragment = "#version 130\nin float shade; out vec4 colour;\n"
                           "void main() { colour = vec4(vec3(shade), 1.0); }\n";
    const GLuint program = glCreateProgram();
    for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 2, "normal");
    glLinkProgram(program);
    return program;
}

// The dragon with its GL buffers, made in the current context.
inline std::unique_ptr<qelMesh> loadDragon()
{
    std::unique_ptr<qelMesh> mesh = readDragon();
    if (mesh)
        mesh->createBuffers();
    return mesh;
}

// The mesh's positions, vertex normals and triangles as VTK poly data.
inline vtkSmartPointer<vtkPolyData> toPolyData(const qelMesh& mesh)
{
    const std::vector<Vector3<float>>& positions = mesh.getVertexData()->vertices;
    const std::vector<Vector3<float>>& normals = mesh.getVertexData()->normals;
    vtkNew<vtkPoints> points;
    points->SetDataTypeToFloat();
    points->SetNumberOfPoints(vtkIdType(positions.size()));
    vtkNew<vtkFloatArray> pointNormals;
    pointNormals->SetNumberOfComponents(3);
    pointNormals->SetNumberOfTuples(vtkIdType(normals.size()));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        points->SetPoint(vtkIdType(i), positions[i].x, positions[i].y, positions[i].z);
        pointNormals->SetTuple3(vtkIdType(i), normals[i].x, normals[i].y, normals[i].z);
    }
    vtkNew<vtkCellArray> polys;
    for (const auto& t : mesh.getFaceData()->triangles) {
        const vtkIdType ids[3] = {vtkIdType(t[0]), vtkIdType(t[1]), vtkIdType(t[2])};
        polys->InsertNextCell(3, ids);
    }
    auto poly = vtkSmartPointer<vtkPolyData>::New();
    poly->SetPoints(points);
    poly->SetPolys(polys);
    poly->GetPointData()->SetNormals(pointNormals);
    return poly;
}

}  // namespace qelbench
