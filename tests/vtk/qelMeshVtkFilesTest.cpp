/*
 * Checks the engine's VTK file export and import and its iso-surfaces from DICOM folders. Export
 * tests write a mesh into a fresh temporary folder and read it back, directly or after VTK has
 * rewritten it, while import tests also feed in handmade, truncated or sample files. The results
 * are judged by an outside measure where there is one: VTK's own reader, writer and contour
 * filter, or three.js's loader run under node. Meshes that come back are held in a unique_ptr, so
 * the test frees them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <vtkContourFilter.h>
#include <vtkDICOMImageReader.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>

#include "ContourCompare.h"
#include "VtkTestMeshes.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "support/TestData.h"

using namespace QVD;
using namespace vtktest;

namespace {

// Binary mode keeps the bytes as they are, which the tests need when they cut a file at a byte
// offset. A file that cannot be opened gives an empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of its statement, so the file is complete before the path
// is returned. Returning the path lets a call stand directly in a table of cases.
std::string writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string firstLine(const std::string& path)
{
    // Without a newline, find gives npos and substr returns the whole text.
    const std::string text = readText(path);
    return text.substr(0, text.find('\n'));
}

// VTK's own rewrite of a legacy file at another version, or in binary.
bool rewriteWithVtk(const std::string& from, const std::string& to, int version, bool binary = false)
{
    // The reader is updated by hand because SetInputData passes on a finished data object and,
    // unlike a pipeline connection, would not make the reader run.
    auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
    reader->SetFileName(from.c_str());
    reader->Update();
    auto writer = vtkSmartPointer<vtkPolyDataWriter>::New();
    writer->SetFileName(to.c_str());
    writer->SetInputData(reader->GetOutput());
    // The version is written as two digits: 42 gives a 4.2 header and 51 a 5.1 header.
    writer->SetFileVersion(version);
    if (binary)
        writer->SetFileTypeToBinary();
    return writer->Write() == 1;
}

std::string mayavi(const std::string& name)
{
    return qeltest::setupTestDataDir() + "/mayavi2/" + name;
}

// In POLYGONS 1 4 the 4 is the number of integers that follow, the corner count 3 and three ids.
// The text ends after the polygons with a newline, so a test can append a POINT_DATA section.
const char* kTriangleFile = "# vtk DataFile Version 4.2\n"
                            "three points\n"
                            "ASCII\n"
                            "DATASET POLYDATA\n"
                            "POINTS 3 float\n"
                            "0 0 0 1 0 0 0 1 0\n"
                            "POLYGONS 1 4\n"
                            "3 0 1 2\n";

TEST(qelMeshVtkFilesTest, EveryAttributeSurvivesBothLegacyVersions)
{
    const std::string dir = qeltest::makeTempDir();
    auto mesh = fullMesh();
    const std::string ours = dir + "/ours.vtk", v51 = dir + "/v51.vtk";
    const std::string binary42 = dir + "/binary42.vtk", binary51 = dir + "/binary51.vtk";
    ASSERT_TRUE(qelMeshVtkUtil::exportMeshAsVTK(ours, mesh.get()));
    ASSERT_TRUE(rewriteWithVtk(ours, v51, 51));
    ASSERT_TRUE(rewriteWithVtk(ours, binary42, 42, true));
    ASSERT_TRUE(rewriteWithVtk(ours, binary51, 51, true));
    // Shows that the cases below really cover both encodings, since a rewrite that stayed ASCII
    // would read back just as well.
    EXPECT_NE(readText(ours).find("\nASCII\n"), std::string::npos);
    EXPECT_NE(readText(binary51).find("\nBINARY\n"), std::string::npos);
    struct Case
    {
        // A reference is enough here because the four path strings outlive the table.
        const std::string& path;
        const char* header;
    };
    for (const Case& c :
         {Case{ours, "# vtk DataFile Version 4.2"}, Case{v51, "# vtk DataFile Version 5.1"},
          Case{binary42, "# vtk DataFile Version 4.2"}, Case{binary51, "# vtk DataFile Version 5.1"}}) {
        EXPECT_EQ(firstLine(c.path), c.header);
        std::unique_ptr<qelMesh> back(qelMeshVtkUtil::getVTK(c.path));
        ASSERT_NE(back, nullptr) << c.header;
        // The source mesh has id 1 and the label "mesh"; neither comes back from the file.
        EXPECT_EQ(back->getId(), 0u);
        EXPECT_EQ(back->getLabel(), "");
        // The comparison allows no tolerance, so the ASCII files must hold enough digits to
        // restore each float exactly.
        expectSameArrays(*mesh, *back);
    }
}

TEST(qelMeshVtkFilesTest, PointsOnlyComeBackWithoutTriangles)
{
    MeshFixture m;
    m.vd->vertices = {V3(0.5f, 1, 2), V3(3, 4, 5)};
    auto mesh = meshFrom(m);
    const std::string path = qeltest::makeTempDir() + "/points.vtk";
    ASSERT_TRUE(qelMeshVtkUtil::exportMeshAsVTK(path, mesh.get()));
    // With no triangles the section is left out altogether, and reading has to accept that.
    EXPECT_EQ(readText(path).find("POLYGONS"), std::string::npos);
    std::unique_ptr<qelMesh> back(qelMeshVtkUtil::getVTK(path));
    ASSERT_NE(back, nullptr);
    expectSameArrays(*mesh, *back);
}

TEST(qelMeshVtkFilesTest, TheExtensionDecidesBeforeAnythingIsRead)
{
    const std::string dir = qeltest::makeTempDir();
    struct Case
    {
        const char* name;
        bool read;
    };
    // Each path receives the same valid content, so only the name can explain a different outcome.
    // In dir.vtk/inside the extension belongs to the folder, not to the file.
    for (const Case c : {Case{"upper.VTK", true}, Case{"mixed.Vtk", true}, Case{"xml.vtp", false},
                         Case{"nodot", false}, Case{"dir.vtk/inside", false}}) {
        const std::string path = dir + "/" + c.name;
        // The folder must exist before the file is written; otherwise the null result would only
        // show that the file is missing.
        if (std::string(c.name).find('/') != std::string::npos)
            ::mkdir((dir + "/dir.vtk").c_str(), 0755);
        writeText(path, kTriangleFile);
        std::unique_ptr<qelMesh> mesh(qelMeshVtkUtil::getVTK(path));
        EXPECT_EQ(mesh != nullptr, c.read) << c.name;
    }
}

TEST(qelMeshVtkFilesTest, ColoursStoredAsBytesAreNotTaken)
{
    // The appended section is well formed, three tuples of four bytes for three points, so the
    // geometry must still load and only the colours stay empty.
    const std::string path = writeText(qeltest::makeTempDir() + "/bytes.vtk",
                                       std::string(kTriangleFile) + "POINT_DATA 3\n"
                                                                    "SCALARS Colors unsigned_char 4\n"
                                                                    "LOOKUP_TABLE default\n"
                                                                    "255 0 0 255 0 255 0 255 0 0 255 255\n");
    std::unique_ptr<qelMesh> mesh(qelMeshVtkUtil::getVTK(path));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->nbVertices(), 3u);
    EXPECT_EQ(mesh->nbFaces(), 1u);
    EXPECT_TRUE(mesh->getVertexData()->colors.empty());
}

TEST(qelMeshVtkFilesTest, MayavisQuadCubeReadsAsTwelveTriangles)
{
    const std::string path = mayavi("polyEx.vtk");
    ASSERT_TRUE(qeltest::requireFile(path));
    std::unique_ptr<qelMesh> mesh(qelMeshVtkUtil::getVTK(path));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->nbVertices(), 8u);
    // Six quads split in two give 12 triangles. With no boundary edge, the 12 * 3 / 2 = 18 edges
    // are each shared by two triangles, and six unit faces make the area 6.
    EXPECT_EQ(mesh->nbFaces(), 12u);
    EXPECT_EQ(boundaryEdges(*mesh), 0);
    mesh->accumulateProperties();
    EXPECT_FLOAT_EQ(mesh->getSurfaceArea(), 6.0f);
}

TEST(qelMeshVtkFilesTest, FilesWithoutUsablePolyDataGiveNoMesh)
{
    const std::string dir = qeltest::makeTempDir();
    auto mesh = fullMesh();
    const std::string whole = dir + "/whole.vtk";
    ASSERT_TRUE(qelMeshVtkUtil::exportMeshAsVTK(whole, mesh.get()));
    const std::string text = readText(whole);
    // Everything before the POINTS section, used below as a file that has a header but no
    // geometry.
    const std::string points = text.substr(0, text.find("POINTS"));
    const std::string binaryWhole = dir + "/binary.vtk";
    ASSERT_TRUE(rewriteWithVtk(whole, binaryWhole, 51, true));
    const std::string binary = readText(binaryWhole);

    struct Case
    {
        const char* what;
        std::string path;
    };
    // The files are written while the table is being built. The cuts are counted from a section's
    // keyword: 20 characters from POLYGONS cover the 14 of the line "POLYGONS 4 16" with its
    // newline and only six of the data. The dangling file is complete as text, but names point 7
    // where only 0 to 2 exist.
    const Case cases[] = {
        {"an unstructured grid", mayavi("uGridEx.vtk")},
        {"an empty file", writeText(dir + "/empty.vtk", "")},
        {"a missing file", dir + "/missing.vtk"},
        {"cut in the points", writeText(dir + "/cut1.vtk", text.substr(0, text.find("POINTS") + 40))},
        {"cut in the polygons", writeText(dir + "/cut2.vtk", text.substr(0, text.find("POLYGONS") + 20))},
        {"cut in the point data", writeText(dir + "/cut3.vtk", text.substr(0, text.find("TCoords") + 30))},
        {"more points announced than given",
         writeText(dir + "/lying.vtk", "# vtk DataFile Version 4.2\nx\nASCII\nDATASET POLYDATA\n"
                                       "POINTS 100000000 float\n0 0 0 1 0 0 0 1 0\n")},
        {"a polygon naming a missing point",
         writeText(dir + "/dangling.vtk", "# vtk DataFile Version 4.2\nx\nASCII\nDATASET POLYDATA\n"
                                          "POINTS 3 float\n0 0 0 1 0 0 0 1 0\nPOLYGONS 1 4\n3 0 1 7\n")},
        {"binary, cut in the offsets",
         writeText(dir + "/bcut1.vtk", binary.substr(0, binary.find("OFFSETS") + 30))},
        {"binary, cut in the point data", writeText(dir + "/bcut2.vtk", binary.substr(0, binary.size() - 9))},
        {"text that is no VTK file", writeText(dir + "/text.vtk", "solid nothing\nendsolid\n")},
        {"a header and nothing else", writeText(dir + "/header.vtk", points)},
    };
    // Without this check a missing sample would also give null, and the unstructured grid case
    // would pass without testing a grid.
    ASSERT_TRUE(qeltest::requireFile(mayavi("uGridEx.vtk")));
    for (const Case& c : cases) {
        std::unique_ptr<qelMesh> read(qelMeshVtkUtil::getVTK(c.path));
        EXPECT_EQ(read, nullptr) << c.what;
    }
}

TEST(qelMeshVtkFilesTest, ExportReportsWhatTheWriterDid)
{
    const std::string dir = qeltest::makeTempDir();
    qelMesh empty(0, "");
    EXPECT_FALSE(qelMeshVtkUtil::exportMeshAsVTK(dir + "/null.vtk", nullptr));
    EXPECT_FALSE(qelMeshVtkUtil::exportMeshAsVTK(dir + "/empty.vtk", &empty));
    // A refused mesh must not leave a file behind either.
    EXPECT_FALSE(exists(dir + "/null.vtk") || exists(dir + "/empty.vtk"));

    auto mesh = fullMesh();
    EXPECT_FALSE(qelMeshVtkUtil::exportMeshAsVTK(dir + "/no/such/folder.vtk", mesh.get()));

    // A device that takes no byte (as /dev/full does): the writer fails at the
    // first write and removes what it wrote to, so a node of our own stands in.
    const std::string full = dir + "/full.vtk";
    // The expectations above have already run when the test is skipped here, so they count without
    // root too.
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    EXPECT_FALSE(qelMeshVtkUtil::exportMeshAsVTK(full, mesh.get()));
}

TEST(qelMeshVtkFilesTest, ThreeJsReadsOurFilesWithTheSameCounts)
{
    const std::string loader = qeltest::npmTestDataDir() + "/three/examples/jsm/loaders/VTKLoader.js";
    ASSERT_TRUE(qeltest::requireFile(loader));
    // No texture coordinates: three.js takes their section for more normals.
    MeshFixture m = makeUvSphere(20, 30);
    for (const V3& p : m.vd->vertices) {
        // On a sphere of radius 1 around the origin the position is also the unit normal.
        m.vd->normals.push_back(p);
        // Maps x from -1..1 to the colour range 0..1, so x = -1 gives 0 and x = 1 gives 1.
        m.vd->colors.emplace_back(p.x * 0.5f + 0.5f, 0.25f, 1.0f, 1.0f);
    }
    auto mesh = meshFrom(m);
    const std::string path = qeltest::makeTempDir() + "/sphere.vtk";
    ASSERT_TRUE(qelMeshVtkUtil::exportMeshAsVTK(path, mesh.get()));

    const std::string command =
        "node " + std::string(QEL_VTK_TEST_DIR) + "/vtkloader_counts.mjs '" + loader + "' '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // The output is read to its end before pclose waits for node and returns its exit status. A
    // failed script, or a shell that finds no node, gives a nonzero status and stops the test
    // here.
    ASSERT_EQ(::pclose(pipe), 0) << output;
    std::ostringstream expected;
    // The script's output must match to the last character, key order and newline included: 602
    // positions, 1200 triangles and 602 normals.
    expected << "{\"positions\":" << mesh->nbVertices() << ",\"triangles\":" << mesh->nbFaces()
             << ",\"normals\":" << mesh->nbVertices() << "}\n";
    EXPECT_EQ(output, expected.str());
}

std::string dicom(const std::string& series)
{
    return qeltest::setupTestDataDir() + "/pydicom/" + series;
}

TEST(qelMeshVtkFilesTest, DicomSeriesGivesTheIsoSurfaceVtkGives)
{
    const std::string dir = dicom("MR700");
    ASSERT_TRUE(qeltest::requireFile(dir + "/4467"));
    std::unique_ptr<qelMesh> mesh(qelMeshVtkUtil::getDICOM(dir, 169.5));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getId(), 0u);
    EXPECT_EQ(mesh->getLabel(), "");

    // The same chain with VTK's own contouring.
    auto reader = vtkSmartPointer<vtkDICOMImageReader>::New();
    reader->SetDirectoryName(dir.c_str());
    auto contour = vtkSmartPointer<vtkContourFilter>::New();
    contour->SetInputConnection(reader->GetOutputPort());
    contour->UseScalarTreeOn();
    contour->SetValue(0, 169.5);
    auto largest = vtkSmartPointer<vtkPolyDataConnectivityFilter>::New();
    largest->SetInputConnection(contour->GetOutputPort());
    // Keeps only the largest connected piece, so the engine's mesh must hold that piece alone for
    // the counts to agree.
    largest->SetExtractionModeToLargestRegion();
    largest->Update();
    const Surface theirs = surfaceOf(largest->GetOutput());
    // Guards against a comparison that would mean little because the reference is empty or tiny.
    ASSERT_GT(theirs.triangles.size(), 100u);

    Surface ours;
    const VertexData& v = *mesh->getVertexData();
    // One index serves both arrays, so the mesh must have a normal for each vertex.
    for (std::size_t i = 0; i < v.vertices.size(); ++i) {
        ours.points.push_back({v.vertices[i].x, v.vertices[i].y, v.vertices[i].z});
        ours.normals.push_back({v.normals[i].x, v.normals[i].y, v.normals[i].z});
    }
    for (const auto& t : mesh->getFaceData()->triangles)
        ours.triangles.push_back({vtkIdType(t.V1()), vtkIdType(t.V2()), vtkIdType(t.V3())});
    // The two contouring methods may number points and list triangles in different orders, which
    // sameSurface allows for. Winding and normal direction still have to agree.
    EXPECT_TRUE(sameSurface(theirs, ours, 1e-4));
}

TEST(qelMeshVtkFilesTest, DicomWithoutAVolumeGivesNull)
{
    // Makes sure the MR1 case tests that sample and not an absent folder, which is a case of its
    // own. The last expectation uses the MR700 series that gives a surface at 169.5 in the test
    // above, so its null result comes from the value and not from the data.
    ASSERT_TRUE(qeltest::requireFile(dicom("MR1")));
    for (const std::string& dir : {qeltest::makeTempDir(), dicom("MR1"), dicom("missing")})
        EXPECT_EQ(qelMeshVtkUtil::getDICOM(dir, 100.0), nullptr) << dir;
    // A value no sample reaches: no surface.
    EXPECT_EQ(qelMeshVtkUtil::getDICOM(dicom("MR700"), 1e9), nullptr);
}

}  // namespace
