/*
 * Pins down the state and data rules of a mesh on the CPU, using plain tests without a GL fixture.
 * The first tests fix the defaults of the mesh and of the material, animation, label and axes it
 * owns. The others change a mesh and check what follows: switches that depend on filled arrays,
 * copies that share or duplicate geometry, and colour operations that choose between the material
 * and the vertex colours.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qel/mesh/qelMesh.h"
#include "qel/render/qelBufferObjects.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelShader.h"
#include "qel/render/qelTexture2D.h"
#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/mesh/qelGizmoWidget.h"

using namespace QVD;

namespace {

using V = Vector3<float>;
using C = Color4<float>;

// A one-triangle mesh with colours; owned by the test.
std::unique_ptr<qelMesh> triangleMesh()
{
    // The attribute switches are not touched here, so tests that need them call
    // setAttributesEnabled() themselves. The colour has a different value in red, green and blue,
    // which exposes mixed-up channels.
    auto mesh = std::make_unique<qelMesh>(3, "tri");
    VertexData& v = *mesh->getVertexData();
    v.vertices = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
    v.colors.assign(3, C(0.25f, 0.5f, 1.0f, 1.0f));
    mesh->getFaceData()->triangles.emplace_back(0u, 1u, 2u);
    return mesh;
}

void expectColour(const C& c, float r, float g, float b, float a)
{
    // A failure is reported at the channel's line here and not at the caller's, so it shows which
    // channel is wrong but not which call.
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST(qelMeshTest, ConstructionDefaults)
{
    qelMesh mesh(7, "Scanned Path");
    EXPECT_EQ(mesh.getId(), 7u);
    EXPECT_EQ(mesh.getLabel(), "Scanned Path");
    EXPECT_TRUE(mesh.getFilePath().empty());
    EXPECT_TRUE(mesh.isEnabled());
    // A new mesh counts as picked. Code that counts drawn primitives has to switch this off first,
    // because a picked mesh draws its centre as well.
    EXPECT_TRUE(mesh.isPicked());
    EXPECT_FALSE(mesh.isSelectableEnabled());
    EXPECT_TRUE(mesh.isSelectablePointEnabled());
    EXPECT_EQ(mesh.getPrimitiveRenderingType(), qelMesh::BufferObjects);
    EXPECT_FLOAT_EQ(mesh.getFaceNormalsSize(), 0.02f);
    EXPECT_FLOAT_EQ(mesh.getVertexNormalsSize(), 0.02f);
    EXPECT_FLOAT_EQ(mesh.getDotSize(), 3.0f);
    EXPECT_FLOAT_EQ(mesh.getNormalizedScaleFactor(), 1.0f);
    // The switches start off even though the slots for the buffers exist already; the eight slots
    // checked below match the eight switches here. One switch left on fails the whole expression
    // without telling which.
    EXPECT_FALSE(mesh.isVerticesEnabled() || mesh.isNormalsEnabled() || mesh.isColorsEnabled() ||
                 mesh.isSecColorsEnabled() || mesh.isTexCoordEnabled() || mesh.isFogCoordEnabled() ||
                 mesh.isEdgeFlagEnabled() || mesh.isIndicesEnabled());
    EXPECT_TRUE(mesh.getAbsMatrix() == Matrix4x4<float>());
    EXPECT_TRUE(mesh.getLocalMatrix() == Matrix4x4<float>());
    EXPECT_FALSE(mesh.getBBox()->isEnabled());
    EXPECT_FALSE(mesh.getGizmoWidget()->isEnabled());
    EXPECT_FALSE(mesh.getAnnotateWidget()->isEnabled());
    EXPECT_FALSE(mesh.getAxesWidget()->isEnabled());
    expectColour(mesh.getShadowColor(), 0.1f, 0.1f, 0.1f, 1.0f);
    EXPECT_FLOAT_EQ(mesh.getShadowLightDirection().getX(), -1.0f);
    EXPECT_EQ(mesh.getUpdateMask(), 0);
    EXPECT_FALSE(mesh.isBuffersUpdateNeeded());
    EXPECT_EQ(mesh.getShader()->getLabel(), "Scanned Path");
    EXPECT_EQ(mesh.getShader()->getProgram(), 0u);
    EXPECT_EQ(mesh.getVbo()->getSize(), 8u);
    EXPECT_EQ(mesh.nbVertices(), 0u);
}

TEST(qelMeshTest, MaterialPresetAndColourlessMeshColour)
{
    qelMesh mesh(1, "m");
    EXPECT_EQ(mesh.getMaterial()->getType(), qelMaterial::Orlix);
    EXPECT_FLOAT_EQ(mesh.getMaterial()->getShininess(), 100.0f);
    EXPECT_FALSE(mesh.getMaterial()->isPerVertexColorEnabled());
    // With per-vertex colour off the mesh takes its colour from the material, so a mesh without
    // vertices still has one.
    expectColour(mesh.getColor(), 0.99f, 0.99f, 0.99f, 1.0f);
    // Two-sided lighting shows back faces in the same grey.
    const float* back = mesh.getMaterial()->getBackDiffuseColor();
    expectColour(Color4<float>(back[0], back[1], back[2], back[3]), 0.99f, 0.99f, 0.99f, 1.0f);
    EXPECT_FLOAT_EQ(mesh.getMaterial()->getBackShininess(), 70.0f);
}

TEST(qelMeshTest, AnimationAnnotationAxesAndStippleDefaults)
{
    qelMesh mesh(2, "part.ply");
    const qelAnimation& anim = mesh.getAnimation();
    EXPECT_FALSE(anim.isRotationEnabled());
    EXPECT_FALSE(anim.isTranslationEnabled());
    EXPECT_TRUE(anim.isSingleShotTranslationEnabled());
    EXPECT_EQ(anim.getTranslationAxis(), 8);
    // The speed is negative because the way leads from z = 500 down to 0; at 62.5 per unit of time
    // it takes 500 / 62.5 = 8 units. Translation itself is off by default, and only its parameters
    // are prepared.
    EXPECT_FLOAT_EQ(anim.getTranslationSpeed().z, -62.5f);
    EXPECT_FLOAT_EQ(anim.getTranslationFrom().z, 500.0f);
    EXPECT_FLOAT_EQ(anim.getTranslationTo().z, 0.0f);

    const qelAnnotateWidget& note = *mesh.getAnnotateWidget();
    // The label widget takes over the id and the label of its mesh, and the label also becomes the
    // text it shows.
    EXPECT_EQ(note.getId(), 2u);
    EXPECT_EQ(note.getLabel(), "part.ply");
    EXPECT_EQ(note.getTextWidget().getText(), "part.ply");
    EXPECT_EQ(note.getTextWidget().getFontSize(), 14);
    EXPECT_FLOAT_EQ(note.getMarginX(), 15.0f);
    EXPECT_FLOAT_EQ(note.getRectWidget().getAlpha(), 0.3f);
    EXPECT_FLOAT_EQ(note.getRectWidget().getOriginalColor().a, 0.3f);
    EXPECT_GE(note.getRectWidget().getColor().r, 0.5f);

    const qelAxesWidget& axes = *mesh.getAxesWidget();
    EXPECT_EQ(axes.getRenderMode(), qelAxesWidget::Mode3D);
    const char* names[3] = {"X", "Y", "Z"};
    qelLineWidget* lines[3] = {axes.getLineX(), axes.getLineY(), axes.getLineZ()};
    for (int i = 0; i < 3; ++i) {
        // Fatal, since the lines below dereference the pointer.
        ASSERT_NE(lines[i], nullptr);
        EXPECT_EQ(lines[i]->getLineType(), qelLineWidget::SolidLine);
        EXPECT_EQ(lines[i]->getAnnotatePositionType(), qelLineWidget::AtPoint2);
        EXPECT_FLOAT_EQ(lines[i]->getSolidLine()->getMaterial().getAlpha(), 0.6f);
        EXPECT_TRUE(lines[i]->getAnnotateTextFormat().empty());
        qelAnnotateWidget& label = lines[i]->getAnnotateWidget();
        EXPECT_TRUE(label.isEnabled());
        EXPECT_FALSE(label.getRectWidget().isEnabled());
        EXPECT_EQ(label.getTextWidget().getText(), names[i]);
        EXPECT_EQ(label.getTextWidget().getFontSize(), 16);
    }
    expectColour(axes.getLineZ()->getAnnotateWidget().getTextWidget().getColor(), 0, 0.7f, 1, 1);
}

TEST(qelMeshTest, MeshChangedAndSwitches)
{
    qelMesh mesh(1, "m");
    mesh.meshChanged();
    // 507 is 511 - 4: the nine lowest bits without 0x4, which leaves eight, as many as there are
    // buffer slots.
    EXPECT_EQ(mesh.getUpdateMask(), 507);
    EXPECT_TRUE(mesh.isBuffersUpdateNeeded());
    // A new mask replaces the pending one and is not merged with it: 507 | 3 would still be 507.
    mesh.meshChanged(3);
    EXPECT_EQ(mesh.getUpdateMask(), 3);
    // The setters ending in Disabled take the negated value, so passing false switches the feature
    // on.
    mesh.setFaceNormalRenderingDisabled(false);
    EXPECT_TRUE(mesh.isFaceNormalRenderingEnabled());
    mesh.setVerticesIdsDisabled(true);
    EXPECT_FALSE(mesh.isVerticesIdsEnabled());
}

TEST(qelMeshTest, TextureKindCasts)
{
    qelMesh mesh(1, "m");
    // Asking for a kind the texture does not have gives null, while the 2D getter returns the very
    // pointer that the mesh holds.
    EXPECT_EQ(mesh.getTexture3D(), nullptr);
    EXPECT_EQ(mesh.getCubeMapTexture(), nullptr);
    EXPECT_EQ(mesh.getTexture2D(), mesh.getTexture().get());
}

TEST(qelMeshTest, AttributeSwitchesFollowArraysAndDriveBufferFlags)
{
    auto mesh = triangleMesh();
    mesh->setAttributesEnabled(true);
    EXPECT_TRUE(mesh->isVerticesEnabled());
    EXPECT_TRUE(mesh->isColorsEnabled());
    EXPECT_TRUE(mesh->isIndicesEnabled());
    // Normals were never filled, so their switch stays off although everything was asked for. The
    // buffer slots mirror the switches; a slot enabled without data would make a draw read from
    // nothing.
    EXPECT_FALSE(mesh->isNormalsEnabled());
    EXPECT_TRUE(mesh->getVbo()->slot(GLModes::Index).isEnabled());
    EXPECT_FALSE(mesh->getVbo()->slot(GLModes::Normal).isEnabled());
    mesh->setAttributesEnabled(false);
    EXPECT_FALSE(mesh->isVerticesEnabled());
    EXPECT_FALSE(mesh->getVbo()->slot(GLModes::Vertex).isEnabled());
}

TEST(qelMeshTest, ShallowCopySharesGeometryCloneDoesNot)
{
    auto mesh = triangleMesh();
    // Both calls hand over a raw pointer that the caller must free, hence the unique_ptr.
    std::unique_ptr<qelMesh> shallow(mesh->getShallowCopy());
    std::unique_ptr<qelMesh> clone(mesh->getClone());
    EXPECT_EQ(shallow->getVertexData(), mesh->getVertexData());
    EXPECT_EQ(shallow->getMaterial(), mesh->getMaterial());
    EXPECT_NE(clone->getVertexData(), mesh->getVertexData());
    // A write through the shallow copy shows in the source because the two share one vertex array.
    // The write to the clone does not: vertex 1 keeps x = 1.
    shallow->getVertexData()->vertices[0].x = 5;
    EXPECT_FLOAT_EQ(mesh->getVertexData()->vertices[0].x, 5.0f);
    clone->getVertexData()->vertices[1].x = 9;
    EXPECT_FLOAT_EQ(mesh->getVertexData()->vertices[1].x, 1.0f);
}

TEST(qelMeshTest, CloneSwitchesAttributesOnAndSkipsWhatCopyLeavesOut)
{
    auto mesh = triangleMesh();
    mesh->setFilePath("/scans/tri.ply");
    mesh->setVerticesIdsEnabled(true);
    mesh->meshChanged();
    mesh->getAnimation().setRotationEnabled(true);
    mesh->setDotSize(7.0f);
    mesh->getGizmoWidget()->setLength(12.0f);
    std::unique_ptr<qelMesh> clone(mesh->getClone());
    EXPECT_EQ(clone->getId(), 3u);
    EXPECT_EQ(clone->getLabel(), "tri");
    EXPECT_EQ(clone->getFilePath(), "/scans/tri.ply");
    // The source never had its switches turned on; cloning sets them from the arrays it copied.
    EXPECT_TRUE(clone->isColorsEnabled());
    EXPECT_FLOAT_EQ(clone->getDotSize(), 7.0f);
    EXPECT_FLOAT_EQ(clone->getGizmoWidget()->getLength(), 12.0f);
    EXPECT_NE(clone->getGizmoWidget(), mesh->getGizmoWidget());
    // Vertex numbers, a pending upload and the animation stay behind, and the clone has a shader
    // of its own. Whoever needs them on the clone must set them again.
    EXPECT_FALSE(clone->isVerticesIdsEnabled());
    EXPECT_FALSE(clone->isBuffersUpdateNeeded());
    EXPECT_FALSE(clone->getAnimation().isRotationEnabled());
    EXPECT_NE(clone->getShader(), mesh->getShader());
}

TEST(qelMeshTest, DestroyingAShallowCopyKeepsSharedGeometry)
{
    auto mesh = triangleMesh();
    {
        std::unique_ptr<qelMesh> shallow(mesh->getShallowCopy());
    }
    // The copy's destructor must not clear the arrays it shares, or the source would be left
    // without geometry.
    EXPECT_EQ(mesh->nbVertices(), 3u);
    EXPECT_EQ(mesh->nbFaces(), 1u);
    EXPECT_EQ(mesh->getVertexData()->colors.size(), 3u);
}

TEST(qelMeshTest, BulkFilledArraysNeedNoCornerSearch)
{
    // Readers fill the shared arrays directly; a 1000 x 1000 grid stays linear.
    qelMesh mesh(0, "grid");
    const unsigned int n = 1000;
    VertexData& v = *mesh.getVertexData();
    FaceData& f = *mesh.getFaceData();
    v.vertices.reserve(n * n);
    for (unsigned int y = 0; y < n; ++y)
        for (unsigned int x = 0; x < n; ++x)
            v.vertices.emplace_back(float(x), float(y), 0.0f);
    f.triangles.reserve(2 * (n - 1) * (n - 1));
    for (unsigned int y = 0; y + 1 < n; ++y)
        for (unsigned int x = 0; x + 1 < n; ++x) {
            // i is the lower left corner of a cell, i + 1 its right and i + n its upper neighbour.
            // The largest index, i + n + 1 for the last cell, is 998 * 1000 + 998 + 1001 = 999999,
            // exactly the last vertex.
            const unsigned int i = y * n + x;
            f.triangles.emplace_back(i, i + 1, i + n);
            f.triangles.emplace_back(i + 1, i + n + 1, i + n);
        }
    mesh.setAttributesEnabled(true);
    EXPECT_EQ(mesh.nbVertices(), std::uint64_t(n) * n);
    // 2 * 999 * 999 = 1996002 triangles; the cast makes the product 64 bits wide.
    EXPECT_EQ(mesh.nbFaces(), std::uint64_t(2) * (n - 1) * (n - 1));
    EXPECT_TRUE(mesh.isIndicesEnabled());
}

TEST(qelMeshTest, PerVertexColourNeedsOneColourPerVertex)
{
    auto mesh = triangleMesh();
    // Two colours for three vertices: the call below must leave them untouched, not fill the array
    // partly.
    mesh->getVertexData()->colors.pop_back();
    mesh->setPerVertexColor(C(1, 0, 0, 1));
    expectColour(mesh->getVertexData()->colors[0], 0.25f, 0.5f, 1.0f, 1.0f);
    mesh->setColor(C(0, 1, 0, 0.5f));  // the material takes it all the same
    expectColour(C(mesh->getMaterial()->getDiffuseColor()), 0, 1, 0, 0.5f);
}

TEST(qelMeshTest, ColourOperations)
{
    auto mesh = triangleMesh();
    std::vector<C>& colors = mesh->getVertexData()->colors;
    // The exponent is 1 / gamma, so 2 takes the square root: 0.25 becomes 0.5, and 1 stays 1.
    mesh->updateVertexColorToGammaCorrection(2.0f);
    expectColour(colors[0], 0.5f, std::sqrt(0.5f), 1.0f, 1.0f);
    // Alpha is no part of the correction: 0.7 must stay, where its root would be about 0.84. Black
    // stays black.
    colors[0] = C(0, 0, 0, 0.7f);
    mesh->updateVertexColorToGammaCorrection(2.0f);
    expectColour(colors[0], 0, 0, 0, 0.7f);

    const std::vector<C> base(3, C(0.5f, 0.5f, 0.5f, 1.0f));
    // The result is computed from the base and not from the current colours, so repeated calls do
    // not add up. The amount is subtracted: 0.5 - 0.1 = 0.4.
    mesh->updateVertexColorBrightness(base, 0.1f);
    expectColour(colors[2], 0.4f, 0.4f, 0.4f, 1.0f);
    // Multiplies the base: 0.5 * 2 = 1. Starting from the current 0.4 would give 0.8, and scaling
    // around mid grey would leave 0.5.
    mesh->updateVertexColorContrast(base, 2.0f);
    expectColour(colors[2], 1.0f, 1.0f, 1.0f, 1.0f);
    mesh->updateVertexColorRed(std::vector<C>(2), 0.1f);  // base of the wrong size
    expectColour(colors[2], 1.0f, 1.0f, 1.0f, 1.0f);
    mesh->updateVertexColorToInverted();
    expectColour(colors[2], 0, 0, 0, 1);
    colors[1] = C(1, 1, 1, 1);
    // White must stay white, which requires the channel weights to sum to 1.
    mesh->updateVertexColorToGrayscale();
    EXPECT_NEAR(colors[1].g, 1.0f, 1e-6);
    mesh->setTranslucencyAlpha(0.4f);  // per-vertex colour off: the material
    EXPECT_FLOAT_EQ(mesh->getMaterial()->getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(colors[1].a, 1.0f);
    mesh->getMaterial()->setPerVertexColor(true);
    // With per-vertex colour on, the alpha goes into the vertex colours, and the colour of the
    // mesh is that of its first vertex.
    mesh->setTranslucencyAlpha(0.3f);
    EXPECT_FLOAT_EQ(colors[1].a, 0.3f);
    expectColour(mesh->getColor(), colors[0].r, colors[0].g, colors[0].b, colors[0].a);
}

}  // namespace
