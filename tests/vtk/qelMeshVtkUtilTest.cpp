/*
 * Checks the conversion between qelMesh and vtkPolyData in both directions, and the merging of
 * vertices built on it. toVTK hands its result out through a smart pointer, and toQEL fills an
 * existing mesh; both report failure by returning false and then leave their output alone.
 * Optional arrays are treated more mildly than points and triangles: an unsuitable colour or
 * normal array is dropped and the conversion still succeeds. The tests build small meshes or VTK
 * data by hand, convert them and compare the values exactly.
 */
#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnsignedCharArray.h>

#include "VtkTestMeshes.h"
#include "qel/vtk/qelMeshVtkUtil.h"

using namespace QVD;
using namespace vtktest;

namespace {

using C = Color4<float>;

// Three points and one triangle, for the array-selection cases.
vtkSmartPointer<vtkPolyData> triangleData()
{
    auto data = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->InsertNextPoint(0, 0, 0);
    points->InsertNextPoint(1, 0, 0);
    points->InsertNextPoint(0, 1, 0);
    data->SetPoints(points);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType tri[3] = {0, 1, 2};
    polys->InsertNextCell(3, tri);
    data->SetPolys(polys);
    return data;
}

TEST(qelMeshVtkUtilTest, RoundTripIsExactAndUsesTheExchangeArrays)
{
    auto mesh = fullMesh();
    vtkSmartPointer<vtkPolyData> data;
    ASSERT_TRUE(qelMeshVtkUtil::toVTK(mesh.get(), data));
    ASSERT_EQ(data->GetNumberOfPoints(), 4);
    EXPECT_EQ(data->GetNumberOfPolys(), 4);
    EXPECT_EQ(data->GetNumberOfCells(), 4);

    // Each array is looked up through its active attribute slot and then checked by name. Both
    // matter: VTK filters take normals and scalars from the active slot, while readers of the
    // exchange format go by name.
    struct Expected
    {
        vtkDataArray* active;
        const char* name;
        int components;
        vtkIdType tuples;
    };
    const Expected arrays[] = {
        {data->GetPointData()->GetScalars(), "Colors", 4, 4},
        {data->GetPointData()->GetNormals(), "Normals", 3, 4},
        {data->GetPointData()->GetTCoords(), "TCoords", 2, 4},
        {data->GetCellData()->GetNormals(), "Normals", 3, 4},
    };
    for (const Expected& e : arrays) {
        // Fatal, because the checks that follow dereference the pointer.
        ASSERT_NE(e.active, nullptr) << e.name;
        EXPECT_STREQ(e.active->GetName(), e.name);
        EXPECT_TRUE(vtkFloatArray::SafeDownCast(e.active)) << e.name;
        EXPECT_EQ(e.active->GetNumberOfComponents(), e.components) << e.name;
        EXPECT_EQ(e.active->GetNumberOfTuples(), e.tuples) << e.name;
    }
    // The position of the arrays is part of what is checked, so adding them in another order in
    // toVTK fails here.
    EXPECT_STREQ(data->GetPointData()->GetArrayName(0), "Colors");
    EXPECT_STREQ(data->GetPointData()->GetArrayName(1), "Normals");
    EXPECT_STREQ(data->GetPointData()->GetArrayName(2), "TCoords");

    // The id and label differ from those of the source mesh on purpose: toQEL must replace the
    // arrays and keep the identity of the mesh it fills.
    qelMesh back(2, "back");
    ASSERT_TRUE(qelMeshVtkUtil::toQEL(data, &back));
    expectSameArrays(*mesh, back);
    EXPECT_EQ(back.getId(), 2u);
    EXPECT_EQ(back.getLabel(), "back");
}

TEST(qelMeshVtkUtilTest, PointsWithoutTrianglesStayAPointCloud)
{
    MeshFixture m;
    m.vd->vertices = {V3(0, 0, 0), V3(1, 2, 3), V3(-4, 5, 6)};
    // Different alpha values show that the fourth component survives along with red, green and
    // blue.
    m.vd->colors = {C(1, 0, 0, 1), C(0, 1, 0, 0.5f), C(0, 0, 1, 0.25f)};
    auto mesh = meshFrom(m);
    vtkSmartPointer<vtkPolyData> data;
    ASSERT_TRUE(qelMeshVtkUtil::toVTK(mesh.get(), data));
    EXPECT_EQ(data->GetNumberOfPoints(), 3);
    // The points get no vertex cells; a cloud is points alone, and cell data would have nothing to
    // refer to.
    EXPECT_EQ(data->GetNumberOfCells(), 0);

    qelMesh back(0, "");
    ASSERT_TRUE(qelMeshVtkUtil::toQEL(data, &back));
    EXPECT_TRUE(sameValues(back.getVertexData()->vertices, m.vd->vertices, 3));
    EXPECT_TRUE(sameValues(back.getVertexData()->colors, m.vd->colors, 4));
    EXPECT_EQ(back.nbFaces(), 0u);
}

TEST(qelMeshVtkUtilTest, FirstRealColourArrayDecides)
{
    // Kind selects the VTK array class built for a row, which matters because the element type
    // takes part in the choice of the colour array.
    enum Kind
    {
        Float,
        Double,
        Bytes
    };
    struct Array
    {
        const char* name;
        Kind kind;
        int components;
        vtkIdType tuples;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<Array> arrays;
        float expectedRed;  // < 0: no colours
    };
    // The names are tried in the order Colors, Scalars, RGB, whatever order the arrays were added
    // in. The first one of float or double type decides, even if it then proves unusable: Colors
    // with 3 components gives no colours although Scalars has 4. An unsigned-char array is passed
    // over and the search goes on. Too few tuples, such as 2 for 3 points, also give no colours.
    const Case cases[] = {
        {"float Colors of 4", {{"Colors", Float, 4, 3, 0.25f}}, 0.25f},
        {"Colors of 3 hides Scalars of 4",
         {{"Colors", Float, 3, 3, 0.1f}, {"Scalars", Float, 4, 3, 0.5f}},
         -1},
        {"unsigned-char Colors, float RGB", {{"Colors", Bytes, 4, 3, 7}, {"RGB", Float, 4, 3, 0.75f}}, 0.75f},
        {"Scalars before RGB", {{"RGB", Float, 4, 3, 0.75f}, {"Scalars", Float, 4, 3, 0.5f}}, 0.5f},
        {"no colour array", {{"Other", Float, 4, 3, 0.5f}}, -1},
        {"fewer tuples than points", {{"Colors", Float, 4, 2, 0.5f}}, -1},
        {"double Colors of 4", {{"Colors", Double, 4, 3, 0.125f}}, 0.125f},
    };
    for (const Case& c : cases) {
        vtkSmartPointer<vtkPolyData> data = triangleData();
        for (const Array& a : c.arrays) {
            vtkSmartPointer<vtkDataArray> array;
            if (a.kind == Float)
                array = vtkSmartPointer<vtkFloatArray>::New();
            else if (a.kind == Double)
                array = vtkSmartPointer<vtkDoubleArray>::New();
            else
                array = vtkSmartPointer<vtkUnsignedCharArray>::New();
            array->SetName(a.name);
            // The component count has to be set before the tuple count, because the latter
            // allocates components times tuples values.
            array->SetNumberOfComponents(a.components);
            array->SetNumberOfTuples(a.tuples);
            array->Fill(a.value);
            // AddArray does not make the array the active scalars, so toQEL can find it by name
            // only.
            data->GetPointData()->AddArray(array);
        }
        qelMesh mesh(0, "");
        ASSERT_TRUE(qelMeshVtkUtil::toQEL(data, &mesh)) << c.what;
        const auto& colours = mesh.getVertexData()->colors;
        if (c.expectedRed < 0) {
            EXPECT_TRUE(colours.empty()) << c.what;
        } else {
            ASSERT_EQ(colours.size(), 3u) << c.what;
            // Exact comparison works even for the double array, because 0.125 and the other
            // expected values are sums of powers of two and lose nothing as floats. Checking the
            // last point shows that the copy reaches the end.
            EXPECT_EQ(colours[2].r, c.expectedRed) << c.what;
        }
    }
}

TEST(qelMeshVtkUtilTest, PolygonsAreFannedAndEachTriangleTakesItsCellNormal)
{
    auto data = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    // 1.0472 is about pi / 3, so the six points are the corners of a regular hexagon, 60 degrees
    // apart.
    for (int i = 0; i < 6; ++i)
        points->InsertNextPoint(std::cos(i * 1.0472), std::sin(i * 1.0472), 0.0);
    data->SetPoints(points);
    // The vertex and the line yield no triangles. They are here to push the polygons' cell ids up
    // by two, so that code indexing the normals by polygon number alone would pick the wrong ones.
    auto verts = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType vertex[1] = {0};
    verts->InsertNextCell(1, vertex);
    auto lines = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType line[2] = {0, 1};
    lines->InsertNextCell(2, line);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    // The two-point polygon gives no triangle but still uses up a cell id. The ids are therefore 2
    // for tri, 3 for quad, 4 for two and 5 for pent.
    const vtkIdType tri[3] = {0, 1, 2}, quad[4] = {0, 2, 3, 4}, pent[5] = {5, 0, 1, 2, 3}, two[2] = {1, 2};
    polys->InsertNextCell(3, tri);
    polys->InsertNextCell(4, quad);
    polys->InsertNextCell(2, two);
    polys->InsertNextCell(5, pent);
    data->SetVerts(verts);
    data->SetLines(lines);
    data->SetPolys(polys);
    // Cell ids run over the vertex, the line, then the four polygons.
    auto normals = vtkSmartPointer<vtkFloatArray>::New();
    normals->SetName("Normals");
    normals->SetNumberOfComponents(3);
    // The x component holds the cell id itself, so a copied normal tells which cell it came from.
    for (int cell = 0; cell < 6; ++cell)
        normals->InsertNextTuple3(cell, 0, 0);
    data->GetCellData()->SetNormals(normals);

    qelMesh mesh(0, "");
    ASSERT_TRUE(qelMeshVtkUtil::toQEL(data, &mesh));
    // A polygon of n points becomes n - 2 triangles that share its first point: the quad 0 2 3 4
    // gives (0, 2, 3) and (0, 3, 4), and the pentagon gives three triangles around point 5.
    const std::vector<Tri> expected = {Tri(0, 1, 2), Tri(0, 2, 3), Tri(0, 3, 4),
                                       Tri(5, 0, 1), Tri(5, 1, 2), Tri(5, 2, 3)};
    EXPECT_TRUE(sameValues(mesh.getFaceData()->triangles, expected, 3));
    // Every triangle of a fan repeats the normal of its polygon. The value 4 is absent because
    // cell 4 has only two points.
    const std::vector<V3> expectedNormals = {V3(2, 0, 0), V3(3, 0, 0), V3(3, 0, 0),
                                             V3(5, 0, 0), V3(5, 0, 0), V3(5, 0, 0)};
    EXPECT_TRUE(sameValues(mesh.getFaceData()->faceNormals, expectedNormals, 3));
}

TEST(qelMeshVtkUtilTest, UnusableDataLeavesTheMeshUntouched)
{
    auto noPoints = vtkSmartPointer<vtkPolyData>::New();
    auto badIndex = triangleData();
    // The data has points 0 to 2, so 3 is the first id past the end. In both bad cases the faulty
    // polygon follows a good one, which means that toQEL must not write to the mesh before it has
    // seen them all.
    const vtkIdType beyond[3] = {0, 1, 3};
    badIndex->GetPolys()->InsertNextCell(3, beyond);
    auto negative = triangleData();
    const vtkIdType below[3] = {0, -1, 2};
    negative->GetPolys()->InsertNextCell(3, below);

    struct Case
    {
        const char* what;
        // A plain pointer, so that null fits in the table; the smart pointers above keep the data
        // alive while the cases run.
        vtkPolyData* data;
    };
    const Case cases[] = {{"null data", nullptr},
                          {"no points", noPoints},
                          {"a polygon naming a missing point", badIndex},
                          {"a negative point id", negative}};
    for (const Case& c : cases) {
        // Two equal meshes are built for each case: one goes through the failing call, the other
        // remains as the reference.
        auto mesh = fullMesh();
        auto before = fullMesh();
        EXPECT_FALSE(qelMeshVtkUtil::toQEL(c.data, mesh.get())) << c.what;
        EXPECT_TRUE(sameValues(mesh->getVertexData()->vertices, before->getVertexData()->vertices, 3));
        EXPECT_TRUE(sameValues(mesh->getVertexData()->colors, before->getVertexData()->colors, 4));
        EXPECT_TRUE(sameValues(mesh->getFaceData()->triangles, before->getFaceData()->triangles, 3));
    }
    EXPECT_FALSE(qelMeshVtkUtil::toQEL(triangleData(), nullptr));
}

TEST(qelMeshVtkUtilTest, ToVtkLeavesOutArraysOfTheWrongLength)
{
    struct Case
    {
        const char* what;
        // Damages exactly one array. The lambdas below capture nothing, which lets them convert to
        // this plain function pointer.
        void (*spoil)(VertexData&, FaceData&);
        // Null when all three point arrays are expected to stay.
        const char* pointArrayLeftOut;
        bool faceNormalsKept;
    };
    const Case cases[] = {
        {"short colours", [](VertexData& v, FaceData&) { v.colors.pop_back(); }, "Colors", true},
        {"long normals", [](VertexData& v, FaceData&) { v.normals.push_back(V3(1, 0, 0)); }, "Normals", true},
        {"short texture coordinates", [](VertexData& v, FaceData&) { v.texCoords.resize(1); }, "TCoords",
         true},
        {"short face normals", [](VertexData&, FaceData& f) { f.faceNormals.pop_back(); }, nullptr, false},
    };
    for (const Case& c : cases) {
        auto mesh = fullMesh();
        c.spoil(*mesh->getVertexData(), *mesh->getFaceData());
        vtkSmartPointer<vtkPolyData> data;
        ASSERT_TRUE(qelMeshVtkUtil::toVTK(mesh.get(), data)) << c.what;
        vtkPointData* pd = data->GetPointData();
        for (const char* name : {"Colors", "Normals", "TCoords"}) {
            // The null test has to come first, because comparing a std::string with a null pointer
            // is undefined.
            const bool leftOut = c.pointArrayLeftOut && std::string(name) == c.pointArrayLeftOut;
            EXPECT_EQ(pd->GetArray(name) == nullptr, leftOut) << c.what << ": " << name;
        }
        // Face normals are measured against the number of triangles, so damage to a point array
        // must not remove them, nor the reverse.
        EXPECT_EQ(data->GetCellData()->GetNormals() != nullptr, c.faceNormalsKept) << c.what;
    }
}

TEST(qelMeshVtkUtilTest, ToVtkRefusesWhatItCannotConvert)
{
    auto dangling = fullMesh();
    // fullMesh has four vertices, 0 to 3, so index 4 is the first that does not exist.
    dangling->getFaceData()->triangles.emplace_back(0u, 1u, 4u);
    qelMesh empty(0, "");
    auto previous = vtkSmartPointer<vtkPolyData>::New();
    // The cast gives all three list elements the type qelMesh*; a bare nullptr among them would
    // keep the list type from being deduced.
    for (qelMesh* mesh : {static_cast<qelMesh*>(nullptr), &empty, dangling.get()}) {
        vtkSmartPointer<vtkPolyData> out = previous;
        EXPECT_FALSE(qelMeshVtkUtil::toVTK(mesh, out));
        // out must still hold the object it came in with: a failed conversion neither clears the
        // pointer nor swaps in a half-filled result.
        EXPECT_EQ(out.Get(), previous.Get());
    }
}

TEST(qelMeshVtkUtilTest, CleaningMergesCoincidentVertices)
{
    MeshFixture m;
    // A unit square cut along its diagonal, with each triangle owning its corners: vertex 3
    // repeats vertex 0 and vertex 4 repeats vertex 2. Merging takes the six vertices down to four.
    m.vd->vertices = {V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0), V3(0, 0, 0), V3(1, 1, 0), V3(0, 1, 0)};
    m.fd->triangles = {Tri(0, 1, 2), Tri(3, 4, 5)};
    auto mesh = meshFrom(m);
    ASSERT_TRUE(qelMeshVtkUtil::cleanMesh(mesh.get(), 0.0));
    ASSERT_EQ(mesh->nbVertices(), 4u);
    ASSERT_EQ(mesh->nbFaces(), 2u);
    // Shows that the triangles were joined, not merely that vertices went away. Once the diagonal
    // is shared, only the four sides of the square are boundary; unjoined, all six triangle edges
    // would be.
    EXPECT_EQ(boundaryEdges(*mesh), 4);
    EXPECT_FALSE(qelMeshVtkUtil::cleanMesh(nullptr, 0.0));
}

}  // namespace
