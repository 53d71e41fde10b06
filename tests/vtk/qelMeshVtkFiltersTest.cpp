/*
 * Runs the mesh filters of qelMeshVtkUtil and the chain helpers of qelVtkChain on small generated
 * meshes, a bunny STL file and a PTS scan. A typical test builds a MeshFixture, turns it into a
 * qelMesh, copies what must survive, calls a filter that changes the mesh in place, then compares
 * counts, borders, winding or positions. A filter reports success as a bool, and a refused or
 * failed one has to leave the mesh as it was. Many expected numbers follow from the geometry of
 * the input, so a change to a fixture's size or vertex order changes them too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <vtkCleanPolyData.h>
#include <vtkFeatureEdges.h>
#include <vtkFillHolesFilter.h>
#include <vtkPolyDataNormals.h>
#include <vtkSTLReader.h>

#include "VtkTestMeshes.h"
#include "qel/io/qelPTSFileHandler.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkChain.h"
#include "support/TestData.h"

using namespace QVD;
using namespace vtktest;

namespace {

using M4 = Matrix4x4<float>;

std::string bunnyPath()
{
    return qeltest::npmTestDataDir() + "/stl-models/objects/bunny.bin.stl";
}

// Boundary edges as VTK counts them (edges used by one polygon).
vtkIdType vtkBoundaryEdges(vtkPolyData* data)
{
    // Just one of these four kinds stays on, because each edge found becomes one line cell and any
    // other kind would inflate the count returned.
    auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
    edges->BoundaryEdgesOn();
    edges->FeatureEdgesOff();
    edges->NonManifoldEdgesOff();
    edges->ManifoldEdgesOff();
    edges->SetInputData(data);
    // Nothing runs until Update. Without it the output would hold no lines and an open mesh would
    // look closed.
    edges->Update();
    return edges->GetOutput()->GetNumberOfLines();
}

// Converts the mesh and counts in VTK, as a second opinion to boundaryEdges, which takes the mesh
// itself. A failed conversion gives -1, which no real count can equal.
vtkIdType vtkBoundaryEdges(qelMesh* mesh)
{
    vtkSmartPointer<vtkPolyData> data;
    // EXPECT and not ASSERT, because ASSERT leaves by a plain return and does not compile in a
    // function that returns a value.
    EXPECT_TRUE(qelMeshVtkUtil::toVTK(mesh, data));
    return data ? vtkBoundaryEdges(data) : -1;
}

// A grid whose vertices are lifted off the plane by a repeatable noise.
std::unique_ptr<qelMesh> noisyGrid()
{
    MeshFixture m = qeltest::makeGrid(12, 12);
    // The height depends on the index alone, so two calls give the same mesh. It stays within 0.2
    // of the plane.
    for (std::size_t i = 0; i < m.vd->vertices.size(); ++i)
        m.vd->vertices[i].z = 0.2f * std::sin(float(i) * 12.9898f);
    return meshFrom(m);
}

// Reads the settings back from the VTK objects without running them. Percentages become fractions
// held to 0 to 1, the angle stops at 180, and division counts lose their fraction.
TEST(qelMeshVtkFiltersTest, SettingsHandedToVtk)
{
    struct Reduction
    {
        double percent;
        double expected;
    };
    // The last two lie outside 0 to 100: 150 percent would be 1.5 and is held to 1.0, and -20
    // percent would be -0.2 and is held to 0.0.
    for (const Reduction r : {Reduction{50, 0.5}, Reduction{150, 1.0}, Reduction{-20, 0.0}}) {
        EXPECT_DOUBLE_EQ(qelVtkChain::makeDecimatePro(r.percent, 30)->GetTargetReduction(), r.expected)
            << r.percent;
        EXPECT_DOUBLE_EQ(qelVtkChain::makeQuadricDecimation(r.percent)->GetTargetReduction(), r.expected)
            << r.percent;
    }
    auto pro = qelVtkChain::makeDecimatePro(50, 200);
    EXPECT_TRUE(pro->GetPreserveTopology());
    EXPECT_TRUE(pro->GetAccumulateError());
    EXPECT_DOUBLE_EQ(pro->GetFeatureAngle(), 180.0);

    auto cluster = qelVtkChain::makeQuadricClustering(10.9, 20.2, 5.5, 45);
    // With automatic adjustment on, VTK may change the divisions to suit the number of points, and
    // the counts asked for would not be the ones used.
    EXPECT_FALSE(cluster->GetAutoAdjustNumberOfDivisions());
    EXPECT_EQ(cluster->GetNumberOfXDivisions(), 10);
    EXPECT_EQ(cluster->GetNumberOfYDivisions(), 20);
    EXPECT_EQ(cluster->GetNumberOfZDivisions(), 5);
    EXPECT_DOUBLE_EQ(cluster->GetFeaturePointsAngle(), 45.0);

    struct Count
    {
        double given;
        int expected;
    };
    // Truncation goes toward zero, so -0.5 gives 0 and not -1. Values beyond int stop at its
    // limits and NaN gives 0, where a plain cast would be undefined. The lowest int is written as
    // a subtraction because 2147483648 does not fit an int.
    for (const Count c : {Count{7.99, 7}, Count{-0.5, 0}, Count{1e12, 2147483647},
                          Count{-1e12, -2147483647 - 1}, Count{std::nan(""), 0}})
        EXPECT_EQ(qelVtkChain::truncate(c.given), c.expected) << c.given;
}

// The ratio of faces may lie between 0.45 and 0.55. The sphere starts closed and must stay closed,
// so the target may not be reached by tearing it open.
TEST(qelMeshVtkFiltersTest, DecimateProAboutHalvesASphere)
{
    auto mesh = meshFrom(makeUvSphere(30, 40));
    const double before = double(mesh->nbFaces());
    ASSERT_TRUE(qelMeshVtkUtil::meshDecimatePro(mesh.get(), 50, 45));
    EXPECT_NEAR(double(mesh->nbFaces()) / before, 0.5, 0.05);
    EXPECT_EQ(boundaryEdges(*mesh), 0);
}

TEST(qelMeshVtkFiltersTest, OtherDecimationsReduceASphere)
{
    auto quadric = meshFrom(makeUvSphere(30, 40));
    const std::uint64_t before = quadric->nbFaces();
    ASSERT_TRUE(qelMeshVtkUtil::meshDecimateQuadric(quadric.get(), 75));
    // Taking away 75 percent leaves a quarter, hence 0.25.
    EXPECT_NEAR(double(quadric->nbFaces()) / double(before), 0.25, 0.05);

    auto clustered = meshFrom(makeUvSphere(30, 40));
    ASSERT_TRUE(qelMeshVtkUtil::meshDecimateQuadricClustering(clustered.get(), 6.9, 6.9, 6.9, 45));
    // The 6.9 divisions are cut to 6, which makes 6 x 6 x 6 = 216 bins with at most one vertex
    // each. The sphere's surface misses the inner bins, so the count stays below 216.
    EXPECT_LT(clustered->nbVertices(), 6u * 6u * 6u);
    EXPECT_GT(clustered->nbFaces(), 0u);
}

// Both sides start from the same file, and the filter may leave no more open edges than plain VTK
// does. Not every hole has to close, but the 223 open edges at the start must become fewer.
TEST(qelMeshVtkFiltersTest, FillingTheBunnysHolesDoesAsWellAsVtksOwnChain)
{
    const std::string path = bunnyPath();
    ASSERT_TRUE(qeltest::requireFile(path));
    qelSTLFileHandler stl;
    // An STL file repeats the corner positions for each triangle. Unless equal corners are joined,
    // no two triangles share an edge and every edge counts as open.
    stl.setDuplicateRemovalFlagEnabled(true);
    ASSERT_TRUE(stl.execute(path.c_str()));
    MeshFixture m;
    m.vd->vertices = stl.getPositions();
    m.fd->triangles = stl.getTriangles();
    auto mesh = meshFrom(m);
    ASSERT_EQ(vtkBoundaryEdges(mesh.get()), 223);

    // VTK's own chain on VTK's own reading of the same file.
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(path.c_str());
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputConnection(reader->GetOutputPort());
    auto fill = vtkSmartPointer<vtkFillHolesFilter>::New();
    fill->SetHoleSize(1e6);
    fill->SetInputConnection(clean->GetOutputPort());
    auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
    normals->ConsistencyOn();
    // Splitting would duplicate vertices along sharp edges and open new boundary edges there. That
    // would raise the peer count and make the comparison too easy to pass.
    normals->SplittingOff();
    normals->SetInputConnection(fill->GetOutputPort());
    // Updating the last filter pulls the reader, the cleaning and the filling along in turn.
    normals->Update();
    const vtkIdType peer = vtkBoundaryEdges(normals->GetOutput());

    ASSERT_TRUE(qelMeshVtkUtil::meshFillHolesFilter(mesh.get(), 1e6));
    const vtkIdType ours = vtkBoundaryEdges(mesh.get());
    EXPECT_LE(ours, peer);
    EXPECT_LT(ours, 223);
    // The count on the mesh and the count in VTK must agree, or the comparison above would rest on
    // a faulty conversion.
    EXPECT_EQ(boundaryEdges(*mesh), ours);
}

// The first pass has no normals and the filter must not add them. The second has one per vertex,
// and each must follow its vertex through the renumbering.
TEST(qelMeshVtkFiltersTest, FillingHolesKeepsTheMeshsOwnVertexNormals)
{
    for (const bool withNormals : {false, true}) {
        MeshFixture m = qeltest::makeGrid(4, 4);
        // Two triangles out of the middle make one square hole; the outer
        // border is a loop too large for the hole size.
        m.fd->triangles.erase(m.fd->triangles.begin() + 10, m.fd->triangles.begin() + 12);
        // The y value differs for each vertex, so a mix-up shows. Nearly all of these normals are
        // longer than 1, so normalising them would show too.
        if (withNormals) {
            for (std::size_t i = 0; i < m.vd->vertices.size(); ++i)
                m.vd->normals.emplace_back(0.0f, float(i) / 100.0f, 1.0f);
        }
        auto mesh = meshFrom(m);
        const auto positions = m.vd->vertices;
        const auto normals = m.vd->normals;
        // The 4 x 4 grid has 16 outer edges and the square hole adds 4. After filling, the outer
        // 16 remain.
        ASSERT_EQ(boundaryEdges(*mesh), 16 + 4);
        ASSERT_TRUE(qelMeshVtkUtil::meshFillHolesFilter(mesh.get(), 1.5));
        EXPECT_EQ(boundaryEdges(*mesh), 16) << withNormals;
        // Pre-cleaning renumbers the vertices: each keeps its normal by position.
        const VertexData& after = *mesh->getVertexData();
        ASSERT_EQ(after.vertices.size(), positions.size());
        ASSERT_EQ(after.normals.size(), normals.size()) << withNormals;
        for (std::size_t i = 0; i < after.normals.size(); ++i) {
            // Finds the old index by exact position. This works because no two grid vertices share
            // a place and the filter must not move them.
            const auto at =
                std::find(positions.begin(), positions.end(), after.vertices[i]) - positions.begin();
            EXPECT_TRUE(after.normals[i] == normals[static_cast<std::size_t>(at)]) << i;
        }
    }
}

TEST(qelMeshVtkFiltersTest, WindingFixTurnsAFlippedPatchBack)
{
    MeshFixture m = makeUvSphere(8, 12);
    // Swapping two corners turns a triangle over without moving it, so the fix should change the
    // corner order and nothing else.
    for (std::size_t i : {30u, 31u, 32u, 33u, 42u, 43u, 44u, 45u}) {
        Tri& t = m.fd->triangles[i];
        t = Tri(t.V1(), t.V3(), t.V2());
    }
    // These are not the normals of a sphere, so a filter that recomputed them would fail the
    // comparison at the end.
    for (std::size_t i = 0; i < m.vd->vertices.size(); ++i)
        m.vd->normals.emplace_back(float(i), 0.0f, 0.0f);
    const auto positions = m.vd->vertices;
    const auto normals = m.vd->normals;
    auto mesh = meshFrom(m);
    // The map is keyed by direction. Where a flipped triangle meets an unflipped one, both run
    // along the shared edge the same way, say 5 to 9, which gives one key with count 2 where two
    // keys are due. So the map comes out smaller than three per face.
    ASSERT_LT(directedEdges(*mesh).size(), 3u * mesh->nbFaces());

    ASSERT_TRUE(qelMeshVtkUtil::meshFixWindingOrder(mesh.get()));
    const auto edges = directedEdges(*mesh);
    EXPECT_EQ(edges.size(), 3u * mesh->nbFaces());
    // In a closed mesh with consistent winding each directed edge occurs once and its reverse
    // occurs too, from the neighbour.
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    mesh->accumulateProperties();
    // A sphere turned wholly inside out would pass the edge checks above. Its volume would be
    // negative, so the sign shows that the windings point outward.
    EXPECT_GT(mesh->getSurfaceVolume(), 0.0f);
    EXPECT_TRUE(sameValues(mesh->getVertexData()->vertices, positions, 3));
    EXPECT_TRUE(sameValues(mesh->getVertexData()->normals, normals, 3));
}

TEST(qelMeshVtkFiltersTest, SmoothingFlattensNoiseAndKeepsTheBorder)
{
    // VTK 9.1's windowed-sinc filter moves border vertices even with border
    // smoothing off (and its coordinate normalisation shifts the whole result
    // slightly), so only the Laplacian is held to a fixed border.
    struct Smoother
    {
        const char* name;
        bool (*smooth)(qelMesh*);
        bool keepsBorder;
    };
    const Smoother smoothers[] = {
        {"Laplacian",
         [](qelMesh* m) { return qelMeshVtkUtil::meshBasicLaplacianSmoothingFilter(m, 30, 45, 15, 0.2); },
         true},
        {"windowed sinc",
         [](qelMesh* m) { return qelMeshVtkUtil::meshWindowedSincSmoothingFilter(m, 30, 45, 15, 0.05); },
         false},
    };
    for (const auto& [name, smooth, keepsBorder] : smoothers) {
        auto mesh = noisyGrid();
        // A copy, since the smoother changes the mesh in place. The later reference reads the
        // result.
        const auto before = mesh->getVertexData()->vertices;
        ASSERT_TRUE(smooth(mesh.get())) << name;
        const auto& after = mesh->getVertexData()->vertices;
        ASSERT_EQ(after.size(), before.size());
        double roughBefore = 0, roughAfter = 0;
        for (unsigned int j = 0; j <= 12; ++j) {
            for (unsigned int i = 0; i <= 12; ++i) {
                // Vertices run row by row with 13 to a row, so j = 2 and i = 3 give index 29.
                const std::size_t k = j * 13 + i;
                if (i == 0 || j == 0 || i == 12 || j == 12) {
                    if (keepsBorder) {
                        EXPECT_TRUE(after[k] == before[k]) << name << " border vertex " << k;
                    }
                } else {
                    // Roughness is the sum of the heights without their sign over the inner
                    // vertices, as the noise-free grid lies at z = 0. Border vertices stay out
                    // because a fixed border would hide part of the gain.
                    roughBefore += std::fabs(before[k].z);
                    roughAfter += std::fabs(after[k].z);
                }
            }
        }
        EXPECT_LT(roughAfter, 0.7 * roughBefore) << name;
    }
}

// With no iterations nothing is smoothed, which leaves the trip to VTK and back. That trip must
// keep the coordinates and the triangles.
TEST(qelMeshVtkFiltersTest, LaplacianWithNoIterationsRebuildsTheSameMesh)
{
    auto mesh = noisyGrid();
    const auto before = mesh->getVertexData()->vertices;
    const auto triangles = mesh->getFaceData()->triangles;
    EXPECT_TRUE(qelMeshVtkUtil::meshBasicLaplacianSmoothingFilter(mesh.get(), 0, 45, 15, 0.2));
    EXPECT_TRUE(sameValues(mesh->getVertexData()->vertices, before, 3));
    EXPECT_TRUE(sameValues(mesh->getFaceData()->triangles, triangles, 3));
}

TEST(qelMeshVtkFiltersTest, SubdivisionsQuadrupleTheTriangles)
{
    using Subdivide = bool (*)(qelMesh*, int);
    struct Case
    {
        const char* name;
        Subdivide run;
        int levels;
        std::uint64_t triangles;  // 0: refused, mesh unchanged
    };
    // Each level splits a triangle into four, so the cube's 12 become 48 and then 192. Thirty Loop
    // levels would need 12 x 4^30, about 1.4 x 10^19 triangles, so that call must be refused and
    // not attempted.
    const Case cases[] = {
        {"linear", qelMeshVtkUtil::meshLinearSubdivisionFilter, 1, 48},
        {"linear", qelMeshVtkUtil::meshLinearSubdivisionFilter, 2, 192},
        {"Loop", qelMeshVtkUtil::meshLoopSubdivisionFilter, 1, 48},
        {"butterfly", qelMeshVtkUtil::meshButterflySubdivisionFilter, 2, 192},
        {"Catmull-Clark", qelMeshVtkUtil::meshvtkCatmullClarkFilter, 1, 0},
        {"sqrt(3)", qelMeshVtkUtil::meshSQ3SubdivisionFilter, 1, 0},
        {"Loop beyond memory", qelMeshVtkUtil::meshLoopSubdivisionFilter, 30, 0},
    };
    for (const Case& c : cases) {
        auto mesh = meshFrom(qeltest::makeCube(1.0f));
        const bool done = c.run(mesh.get(), c.levels);
        EXPECT_EQ(done, c.triangles != 0) << c.name << " " << c.levels;
        EXPECT_EQ(mesh->nbFaces(), done ? c.triangles : 12u) << c.name << " " << c.levels;
        if (done) {
            EXPECT_EQ(boundaryEdges(*mesh), 0) << c.name;
            mesh->accumulateProperties();
            // The bound is loose because Loop subdivision rounds off the corners and shrinks the
            // unit cube. Inward windings would give a negative volume and fail as well.
            EXPECT_GT(mesh->getSurfaceVolume(), 0.3f) << c.name;
        }
    }
}

TEST(qelMeshVtkFiltersTest, DelaunayTriangulatesTheXyProjection)
{
    auto mesh = noisyGrid();
    // Without triangles the filter has the points alone to work from. The 13 x 13 points form 12 x
    // 12 cells of two triangles each, 288 in all, with 48 border edges. The noise in z must
    // neither disturb this nor be flattened in the result.
    mesh->getFaceData()->triangles.clear();
    const auto before = mesh->getVertexData()->vertices;
    ASSERT_TRUE(qelMeshVtkUtil::remeshDelaunay2D(mesh.get(), 0.0, 0.0));
    EXPECT_EQ(mesh->nbFaces(), 2u * 12u * 12u);
    EXPECT_EQ(boundaryEdges(*mesh), 4 * 12);
    EXPECT_TRUE(sameValues(mesh->getVertexData()->vertices, before, 3));
}

// A scan written to a PTS file under a transform, read back and placed as
// the document places it: the local matrix is projection times transform,
// and the points are moved by its inverse.
std::unique_ptr<qelMesh> ptsImportedMesh(const M4& transform, const std::vector<V3>& points, M4& local)
{
    const std::string path = qeltest::makeTempDir() + "/scan.pts";
    // The projection written is a default M4, so the product formed below should come out equal to
    // the transform. The caller checks this.
    EXPECT_TRUE(qelPTSFileHandler::exportPTSAs(path.c_str(), points, transform, M4()));
    qelPTSFileHandler pts;
    EXPECT_TRUE(pts.importPTS(path.c_str()));
    local = pts.getProjectionMatrix() * pts.getTransformMatrix();
    const M4 inverse = local.getInverse();
    MeshFixture m;
    for (const V3& p : pts.getPositions())
        m.vd->vertices.push_back(inverse * p);
    auto mesh = meshFrom(m, "scan.pts");
    mesh->setLocalMatrix(local);
    return mesh;
}

TEST(qelMeshVtkFiltersTest, DelaunayUsesTheLocalMatrixAsTheEngineAppliesIt)
{
    // The frame is tilted 45 degrees about x and moved. Its points lie on a
    // grid in the frame's x-y plane: local matrix times grid point. Read the
    // other way round (transposed), the points would project onto a line.
    M4 frame;
    frame.createRotationMatrix(45.0f, V3(1, 0, 0));
    frame.setTranslation(V3(1, 2, 3));
    // Raising y by 0.01 per column slants the cells into parallelograms, whose four corners do not
    // lie on one circle. Each cell then has one Delaunay diagonal and the result does not hang on
    // a tie.
    std::vector<V3> inFrame;
    for (int j = 0; j <= 5; ++j)
        for (int i = 0; i <= 7; ++i)
            inFrame.emplace_back(float(i), float(j) + 0.01f * float(i), 0.0f);
    // The frame is applied twice. The import takes one factor off with the inverse, so the mesh
    // holds frame times p, and the remeshing has to undo the other factor itself.
    std::vector<V3> written;
    for (const V3& p : inFrame)
        written.push_back(frame * (frame * p));

    M4 local;
    auto mesh = ptsImportedMesh(frame, written, local);
    // If the matrix had not survived the file, the counts below would say nothing about how the
    // remeshing uses it.
    for (int i = 0; i < 16; ++i)
        ASSERT_NEAR(local[i], frame[i], 1e-6f) << i;
    const auto positions = mesh->getVertexData()->vertices;
    ASSERT_TRUE(qelMeshVtkUtil::remeshDelaunay2D(mesh.get(), 0.0, 0.0));
    // The 8 x 6 points form 7 x 5 cells, which give 70 triangles and 24 border edges.
    EXPECT_EQ(mesh->nbFaces(), 2u * 7u * 5u);
    EXPECT_EQ(boundaryEdges(*mesh), 2 * (7 + 5));
    EXPECT_TRUE(sameValues(mesh->getVertexData()->vertices, positions, 3));
    // Every triangle is counter-clockwise in the frame's x-y plane.
    const M4 toFrame = local.getInverse();
    for (const Tri& t : mesh->getFaceData()->triangles) {
        const V3 a = toFrame * positions[t.V1()], b = toFrame * positions[t.V2()],
                 c = toFrame * positions[t.V3()];
        // The slant keeps a cell's area at 1, so half a cell gives a cross product of about 1. The
        // limit of 0.1 rules out clockwise triangles and slivers.
        EXPECT_GT((b - a).cross(c - a).z, 0.1f);
    }
}

// Remeshing fails here for two reasons. The points (i, 2i, 0) lie on one line and span no
// triangle, and a matrix that scales z by 0 has no inverse. Both meshes start with triangles, so
// losing them would show.
TEST(qelMeshVtkFiltersTest, FailedRemeshingLeavesTheMeshWhole)
{
    MeshFixture line;
    for (int i = 0; i < 6; ++i)
        line.vd->vertices.emplace_back(float(i), 2.0f * float(i), 0.0f);
    line.fd->triangles = {Tri(0, 1, 5)};
    auto collinear = meshFrom(line);

    auto singular = meshFrom(qeltest::makeCube(1.0f));
    M4 flat;
    flat.createScaleMatrix(V3(1, 1, 0));
    singular->setLocalMatrix(flat);

    for (qelMesh* mesh : {collinear.get(), singular.get()}) {
        const auto positions = mesh->getVertexData()->vertices;
        const auto triangles = mesh->getFaceData()->triangles;
        EXPECT_FALSE(qelMeshVtkUtil::remeshDelaunay2D(mesh, 0.0, 0.0));
        EXPECT_TRUE(sameValues(mesh->getVertexData()->vertices, positions, 3));
        EXPECT_TRUE(sameValues(mesh->getFaceData()->triangles, triangles, 3));
    }
}

TEST(qelMeshVtkFiltersTest, EveryFilterRefusesANullOrEmptyMesh)
{
    using Filter = bool (*)(qelMesh*);
    // Lambdas without captures convert to a plain function pointer, which lets filters with
    // different parameters share one table.
    const Filter filters[] = {
        [](qelMesh* m) { return qelMeshVtkUtil::meshDecimatePro(m, 50, 45); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshDecimateQuadricClustering(m, 10, 10, 10, 45); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshDecimateQuadric(m, 50); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshFillHolesFilter(m, 10); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshFixWindingOrder(m); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshBasicLaplacianSmoothingFilter(m, 10, 45, 15, 0.1); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshWindowedSincSmoothingFilter(m, 10, 45, 15, 0.1); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshLinearSubdivisionFilter(m, 1); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshLoopSubdivisionFilter(m, 1); },
        [](qelMesh* m) { return qelMeshVtkUtil::meshButterflySubdivisionFilter(m, 1); },
        [](qelMesh* m) { return qelMeshVtkUtil::remeshDelaunay2D(m, 0, 0); },
        [](qelMesh* m) { return qelMeshVtkUtil::cleanMesh(m, 0); },
    };
    for (std::size_t i = 0; i < std::size(filters); ++i) {
        // A fresh mesh for each filter, so that nothing one of them does can carry over to the
        // next.
        qelMesh empty(0, "");
        EXPECT_FALSE(filters[i](nullptr)) << "filter " << i;
        EXPECT_FALSE(filters[i](&empty)) << "filter " << i;
        EXPECT_EQ(empty.nbVertices(), 0u);
    }
}

TEST(qelMeshVtkFiltersTest, DecimationToNothingLeavesTheMeshAsItWas)
{
    // Two far-apart triangles on one 2 x 2 x 2 grid collapse to degenerate ones.
    MeshFixture m;
    m.vd->vertices = {V3(0, 0, 0),    V3(0.01f, 0, 0),   V3(0, 0.01f, 0),
                      V3(10, 10, 10), V3(9.99f, 10, 10), V3(10, 9.99f, 10)};
    m.fd->triangles = {Tri(0, 1, 2), Tri(3, 4, 5)};
    auto mesh = meshFrom(m);
    // With 2 bins per axis over a box of 10, corners 0.01 apart share a bin and each triangle
    // shrinks to a point. A result without faces counts as failure.
    EXPECT_FALSE(qelMeshVtkUtil::meshDecimateQuadricClustering(mesh.get(), 2, 2, 2, 45));
    EXPECT_TRUE(sameValues(mesh->getVertexData()->vertices, m.vd->vertices, 3));
    EXPECT_EQ(mesh->nbFaces(), 2u);
    // A grid of more bins than memory holds is refused before VTK allocates it.
    EXPECT_FALSE(qelMeshVtkUtil::meshDecimateQuadricClustering(mesh.get(), 1e6, 1e6, 1e6, 45));
    // The last request was for 10^6 cubed, or 10^18, bins. The same mesh went through both
    // refusals, so neither may have changed it.
    EXPECT_EQ(mesh->nbFaces(), 2u);
}

TEST(qelMeshVtkFiltersTest, AnExceptionInAChainIsReportedAndChangesNothing)
{
    auto mesh = meshFrom(qeltest::makeCube(1.0f));
    ::testing::internal::CaptureStdout();
    // The return type is spelled out because the body just throws, and it would otherwise be
    // deduced as void.
    const bool done = qelVtkChain::run(mesh.get(), [](vtkPolyData*) -> vtkSmartPointer<vtkPolyData> {
        throw std::runtime_error("stage broke");
    });
    // The capture ends before the checks, so that a failing check prints to the real output.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(done);
    EXPECT_EQ(printed, "stage broke\n");
    EXPECT_EQ(mesh->nbVertices(), 8u);
    EXPECT_EQ(mesh->nbFaces(), 12u);
}

}  // namespace
