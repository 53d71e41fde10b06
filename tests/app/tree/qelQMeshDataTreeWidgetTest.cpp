/*
 * Fills the mesh property tree from meshes of known measures and compares the text of its rows.
 * The path is the same in each test: build a mesh, compute its properties and its bounding box,
 * hand it to setMesh, then find rows by their property name below Scene and Selected Shell. The
 * rows are text made at the time of setMesh, so a later change of the mesh shows only after
 * another call. Cubes give exact values, a scanned model gives small ones and huge triangles give
 * those beyond the range of a float.
 */
#include "qelQMeshDataTreeWidget.h"

#include "qel/io/qelSTLFileHandler.h"
#include "qel/mesh/qelMesh.h"
#include "qel/render/qelMaterial.h"
#include "support/MeshFixtures.h"
#include "support/TestData.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace QVD;

namespace {

// Makes a cube with edges of the given length. The vertices and faces must be set before the
// properties and the box are computed, since both are derived from them.
std::unique_ptr<qelMesh> unitCube(float size = 1.0f)
{
    auto mesh = std::make_unique<qelMesh>(3, "cube.ply");
    const qeltest::MeshFixture cube = qeltest::makeCube(size);
    mesh->setVertexData(cube.vd);
    mesh->setFaceData(cube.fd);
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    return mesh;
}

// Finds a direct child by the text of its first column. A missing row or a null parent records a
// failure and gives null without ending the test, so nested lookups pass a null on, but a caller
// that reads the result needs the row to exist.
QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& property)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == property)
            return parent->child(i);
    }
    ADD_FAILURE() << "no row " << property.toStdString();
    return nullptr;
}

QStringList childNames(QTreeWidgetItem* parent)
{
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i)
        names << parent->child(i)->text(0);
    return names;
}

}  // namespace

TEST(qelQMeshDataTreeWidgetTest, aUnitCubeShowsItsCountsSurfaceAndBoxMeasures)
{
    qelQMeshDataTreeWidget tree;
    EXPECT_EQ(tree.headerItem()->text(0), "Property");
    EXPECT_EQ(tree.headerItem()->text(1), "Value");
    EXPECT_EQ(tree.columnWidth(0), 115);
    EXPECT_EQ(tree.indentation(), 12);
    EXPECT_FALSE(tree.rootIsDecorated());
    EXPECT_TRUE(tree.header()->stretchLastSection());

    const auto cube = unitCube();
    const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    // A colour set here makes the text of the Material row independent of the material's default.
    cube->getMaterial()->setDiffuseColor(grey);
    tree.setMesh(cube.get());
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* scene = tree.topLevelItem(0);
    EXPECT_EQ(scene->text(0), "Scene");
    EXPECT_TRUE(scene->isExpanded());
    EXPECT_EQ(scene->background(1).color(), QColor(225, 225, 225, 255));
    EXPECT_EQ(childNames(scene), QStringList({"All Shells", "Selected Shell"}));
    EXPECT_EQ(child(scene, "All Shells")->text(1), "cube.ply");
    EXPECT_EQ(child(scene, "All Shells")->childCount(), 0);

    QTreeWidgetItem* shell = child(scene, "Selected Shell");
    EXPECT_EQ(shell->text(1), "cube.ply");
    EXPECT_EQ(childNames(shell), QStringList({"Points", "Edges", "Faces", "Surface area", "Surface volume",
                                              "Center of mass", "Material", "Bounding box"}));
    // Twelve triangles have 36 sides and each edge is shared by two of them, which gives 18 edges:
    // the cube's 12 and one diagonal on each of its 6 faces.
    const std::pair<const char*, const char*> shellRows[] = {
        {"Points", "8"},
        {"Edges", "18"},
        {"Faces", "12"},
        {"Surface area", "6.000"},
        {"Surface volume", "1.000"},
        {"Center of mass", "(0.5, 0.5, 0.5)"},
        {"Material", "found (color(0.8, 0.8, 0.8, 1))"},
    };
    for (const auto& [property, value] : shellRows)
        EXPECT_EQ(child(shell, property)->text(1), value) << property;

    QTreeWidgetItem* box = child(shell, "Bounding box");
    EXPECT_EQ(box->text(1), "(1, 1, 1)");
    EXPECT_TRUE(box->isExpanded());
    // The diagonal of a unit box is the square root of 3, 1.732, and the radius is half of it,
    // 0.866.
    const std::pair<const char*, const char*> boxRows[] = {
        {"Min", "(0, 0, 0)"},
        {"Max", "(1, 1, 1)"},
        {"Area", "6.000"},
        {"Volume", "1.000"},
        {"Centroid", "(0.5, 0.5, 0.5)"},
        {"Diagonal", "1.732"},
        {"Radius", "0.866"},
    };
    EXPECT_EQ(box->childCount(), int(std::size(boxRows)));
    for (const auto& [property, value] : boxRows)
        EXPECT_EQ(child(box, property)->text(1), value) << property;
}

TEST(qelQMeshDataTreeWidgetTest, theMaterialRowNamesPerVertexColourOrTheFirstVertexColour)
{
    const auto cube = unitCube();
    qelQMeshDataTreeWidget tree;

    // One colour for each of the 8 vertices, while the material's per-vertex flag is still off:
    // the row then names the first vertex's colour.
    cube->getVertexData()->colors.assign(8, Color4<float>(0.25f, 0.5f, 1.0f, 1.0f));
    tree.setMesh(cube.get());
    QTreeWidgetItem* shell = child(tree.topLevelItem(0), "Selected Shell");
    EXPECT_EQ(child(shell, "Material")->text(1), "found (color(0.25, 0.5, 1, 1))");

    cube->getMaterial()->setPerVertexColorEnabled();
    tree.setMesh(cube.get());
    // The second fill replaced the rows, so the shell row is looked up again instead of using the
    // old pointer.
    shell = child(tree.topLevelItem(0), "Selected Shell");
    EXPECT_EQ(child(shell, "Material")->text(1), "not found (this mesh has per vertex color.)");
}

TEST(qelQMeshDataTreeWidgetTest, aSecondFillReplacesTheRowsAndANullMeshLeavesTheTreeEmpty)
{
    const auto cube = unitCube();
    qelMesh empty(1, "empty");
    // Without vertex and face data the mesh has nothing to count; its rows must still appear, with
    // zeros.
    empty.setVertexData(nullptr);
    empty.setFaceData(nullptr);
    qelQMeshDataTreeWidget tree;
    tree.setMesh(cube.get());
    tree.setMesh(&empty);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* shell = child(tree.topLevelItem(0), "Selected Shell");
    EXPECT_EQ(shell->text(1), "empty");
    EXPECT_EQ(child(shell, "Points")->text(1), "0");
    EXPECT_EQ(child(shell, "Faces")->text(1), "0");

    tree.setMesh(nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(qelQMeshDataTreeWidgetTest, smallMeasuresShowThreeSignificantDigits)
{
    struct Case
    {
        float size;
        const char *area, *volume, *diagonal, *radius;
    };
    // Three decimals stay where they already show three digits; the box's measures are the cube's.
    const Case cases[] = {{20.0f, "2400.000", "8000.000", "34.641", "17.321"},
                          {0.05f, "0.0150", "0.000125", "0.0866", "0.0433"},
                          {0.001f, "0.00000600", "1.00e-09", "0.00173", "0.000866"}};
    for (const Case& c : cases) {
        const auto cube = unitCube(c.size);
        qelQMeshDataTreeWidget tree;
        tree.setMesh(cube.get());
        QTreeWidgetItem* shell = child(tree.topLevelItem(0), "Selected Shell");
        QTreeWidgetItem* box = child(shell, "Bounding box");
        EXPECT_EQ(child(shell, "Surface area")->text(1), c.area) << c.size;
        EXPECT_EQ(child(shell, "Surface volume")->text(1), c.volume) << c.size;
        EXPECT_EQ(child(box, "Area")->text(1), c.area) << c.size;
        EXPECT_EQ(child(box, "Volume")->text(1), c.volume) << c.size;
        EXPECT_EQ(child(box, "Diagonal")->text(1), c.diagonal) << c.size;
        EXPECT_EQ(child(box, "Radius")->text(1), c.radius) << c.size;
    }
}

TEST(qelQMeshDataTreeWidgetTest, theBunnyMeasuredInMetresShowsItsAreaAndVolume)
{
    const std::string path = qeltest::npmTestDataDir() + "/stl-models/objects/bunny.bin.stl";
    ASSERT_TRUE(qeltest::requireFile(path));
    qelSTLFileHandler stl;
    // An STL file stores the corners of each triangle separately; with this flag the equal ones
    // are merged, so that neighbouring triangles share vertices.
    stl.setDuplicateRemovalFlagEnabled(true);
    ASSERT_TRUE(stl.execute(path.c_str()));
    qelMesh bunny(1, "bunny.bin.stl");
    // The positions and triangles go straight into the data the mesh already holds, so the derived
    // values are computed afterwards.
    bunny.getVertexData()->vertices = stl.getPositions();
    bunny.getFaceData()->triangles = stl.getTriangles();
    bunny.accumulateProperties();
    bunny.computeBoundingBox();
    qelQMeshDataTreeWidget tree;
    tree.setMesh(&bunny);
    QTreeWidgetItem* shell = child(tree.topLevelItem(0), "Selected Shell");
    // Digits after the leading zeros, up to an exponent.
    const auto significant = [](const QString& text) {
        // "0.0150" becomes "00150" and then "150", which counts 3; "1.00e-09" loses its exponent
        // first and becomes "100", also 3.
        return text.section('e', 0, 0).remove('-').remove('.').remove(QRegularExpression("^0+")).size();
    };
    const std::pair<const char*, double> measures[] = {{"Surface area", bunny.getSurfaceArea()},
                                                       {"Surface volume", bunny.getSurfaceVolume()}};
    for (const auto& [property, value] : measures) {
        const QString shown = child(shell, property)->text(1);
        ASSERT_GT(value, 0.0) << property;
        // Below 0.1, three plain decimals would show at most two significant digits, so the model
        // really exercises the longer format.
        ASSERT_LT(value, 0.1) << property << ": measured in metres";
        EXPECT_GE(significant(shown), 3) << property << " " << shown.toStdString();
        // Rounding to three significant digits is off by at most half a percent, reached near
        // 1.00, where half of the last digit is 0.005.
        EXPECT_NEAR(shown.toDouble(), value, 0.005 * value) << property << " " << shown.toStdString();
    }
}

TEST(qelQMeshDataTreeWidgetTest, theBoxOfAModelOfAnyFiniteExtentHasFiniteMeasures)
{
    struct Case
    {
        float extent;
        const char *size, *area, *diagonal, *radius;
    };
    // Sides whose products overflow a float (1e19), and sides that do themselves (3e38).
    const Case cases[] = {{1e19f, "(2e+19, 2e+19, 0)", "8.00e+38", "2.83e+19", "1.41e+19"},
                          {3e38f, "(6e+38, 6e+38, 0)", "7.20e+77", "8.49e+38", "4.24e+38"}};
    for (const Case& c : cases) {
        const float e = c.extent;
        qelMesh triangle(1, "huge.off");
        // The triangle lies in the plane z = 0 and reaches from -e to e in x and y. The box
        // therefore has no volume, and its centroid is the origin, although the mean of the three
        // corners is at y = -e / 3.
        triangle.getVertexData()->vertices = {{-e, -e, 0}, {e, -e, 0}, {0, e, 0}};
        triangle.getFaceData()->triangles = {{0, 1, 2}};
        triangle.accumulateProperties();
        triangle.computeBoundingBox();
        qelQMeshDataTreeWidget tree;
        tree.setMesh(&triangle);
        QTreeWidgetItem* box = child(child(tree.topLevelItem(0), "Selected Shell"), "Bounding box");
        EXPECT_EQ(box->text(1), c.size) << e;
        const std::pair<const char*, const char*> rows[] = {{"Area", c.area},
                                                            {"Volume", "0.000"},
                                                            {"Centroid", "(0, 0, 0)"},
                                                            {"Diagonal", c.diagonal},
                                                            {"Radius", c.radius}};
        for (const auto& [property, value] : rows)
            EXPECT_EQ(child(box, property)->text(1), value) << e << " " << property;
    }
}
