/*
 * These tests load a mesh file into a line widget, inside a GL context, and check what the widget
 * then shows. The first runs a table of files through loadMesh() and expects either a mesh
 * together with the MeshLine type, or no mesh and the former type. The second follows a loaded
 * mesh through render(), colour and alpha changes, once for a mesh with vertex colours and once
 * for one without. Both draw on the small red PLY file that the fixture writes as it is built.
 */
#include "qel/mesh/qelMesh.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelLineWidget.h"

#include "support/GLContextFixture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <string>

using namespace QVD;

namespace {

using C = Color4<float>;
using V = Vector3<float>;

class LineWidgetLoadMeshGL : public qeltest::GLContextFixture
{
protected:
    // Must stay declared before redPly: members are initialised in order of declaration, and the
    // initialiser of redPly writes into this folder.
    std::string dir = qeltest::makeTempDir();
    // One red triangle.
    std::string redPly =
        qeltest::writeFile(dir, "red.ply",
                           "ply\nformat ascii 1.0\nelement vertex 3\n"
                           "property float x\nproperty float y\nproperty float z\n"
                           "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                           "element face 1\nproperty list uchar int vertex_index\n"
                           "end_header\n0 0 0 255 0 0\n1 0 0 255 0 0\n0 1 0 255 0 0\n3 0 1 2\n");
};

}  // namespace

TEST_F(LineWidgetLoadMeshGL, ReadsAPlyOrElseAnStlFileAsTheLinesMesh)
{
    const std::string models = qeltest::assimpModelsDir();
    struct Case
    {
        const char* what;
        std::string path;
        std::size_t vertices;  // 0: not read
    };
    const Case cases[] = {
        {"a PLY file", models + "/PLY/cube.ply", 8},
        {"a coloured PLY file", redPly, 3},
        {"an STL file", models + "/STL/triangle.stl", 3},
        {"text named .ply", qeltest::writeFile(dir, "text.ply", "not a model\n"), 0},
        {"text named .stl", qeltest::writeFile(dir, "text.stl", "not a model\n"), 0},
        {"a model of another format", models + "/OBJ/box.obj", 0},
        {"no file", dir + "/missing.ply", 0},
    };
    for (const Case& c : cases) {
        // A row that expects 0 vertices skips the file check, because "no file" names a path that
        // is meant not to exist.
        ASSERT_TRUE(c.vertices == 0 || qeltest::requireFile(c.path)) << c.what;
        qelLineWidget line(1, "bone");
        // Set before loading, so that a refused file can be seen to leave the type alone and a
        // good one to switch it to MeshLine.
        line.setLineType(qelLineWidget::SolidLine);
        line.loadMesh(c.path);
        if (c.vertices == 0) {
            EXPECT_EQ(line.getMesh(), nullptr) << c.what;
            EXPECT_EQ(line.getLineType(), qelLineWidget::SolidLine) << c.what << ": the line is unchanged";
            continue;
        }
        ASSERT_NE(line.getMesh(), nullptr) << c.what;
        EXPECT_EQ(line.getLineType(), qelLineWidget::MeshLine) << c.what;
        EXPECT_EQ(line.getMesh()->getVertexData()->vertices.size(), c.vertices) << c.what;
    }
}

TEST_F(LineWidgetLoadMeshGL, TheMeshRidesOnTheLineAndTakesItsColour)
{
    qelLineWidget line(1, "bone");
    line.loadMesh(redPly);
    qelMesh* mesh = line.getMesh();
    ASSERT_NE(mesh, nullptr);
    // Along +z: no turn, placed at point 1, or at point 2 when asked.
    line.setPoint1(V(1, 2, 3));
    line.setPoint2(V(1, 2, 8));
    // The mesh's matrix is looked at after a render(), so the change of origin below is followed
    // by another one before the second check.
    line.render();
    EXPECT_EQ(mesh->getAbsMatrix().getTranslation(), V(1, 2, 3));
    line.setPoint2AsMeshOrigin(true);
    line.render();
    EXPECT_EQ(mesh->getAbsMatrix().getTranslation(), V(1, 2, 8));

    // The file's vertex colours are the mesh's colour; painting reaches them and the material.
    EXPECT_EQ(line.getColor(), C(1, 0, 0, 1));
    const C paint(0.2f, 0.4f, 0.6f, 1);
    line.setColor(paint);
    for (const C& c : mesh->getVertexData()->colors)
        EXPECT_EQ(c, paint);
    EXPECT_EQ(C(mesh->getMaterial()->getColor()), paint);
    // With vertex colours the alpha goes to them, so getColor() reports 0.3 while the material
    // stays at 1. Blending is expected to be on for the mesh all the same.
    line.setAlpha(0.3f);
    EXPECT_FLOAT_EQ(line.getColor().a, 0.3f) << "vertex colours drawn: their alpha";
    EXPECT_FLOAT_EQ(mesh->getMaterial()->getAlpha(), 1.0f);
    EXPECT_EQ(mesh->getGLProperty().getBlendFunc(), qelGLProperty::BlendSrcAlphaOneMinusSrcAlpha);

    // Without vertex colours the material's colour and alpha.
    qelLineWidget plain(2, "plain");
    plain.loadMesh(qeltest::assimpModelsDir() + "/PLY/cube.ply");
    ASSERT_NE(plain.getMesh(), nullptr);
    EXPECT_EQ(plain.getColor(), C(plain.getMesh()->getMaterial()->getColor()));
    plain.setAlpha(0.3f);
    EXPECT_FLOAT_EQ(plain.getMesh()->getMaterial()->getAlpha(), 0.3f);
    EXPECT_FLOAT_EQ(plain.getColor().a, 0.3f);
}
