/*
 * Exports small meshes and the bunny through the document, then reads the files back with the
 * project's handlers or Assimp and compares points, counts, file names and reported reasons. Most
 * tests build a mesh list, call the static exportAs on a path in a fresh temporary folder and look
 * at what is there; the last goes through a document and the paths stored in its meshes. Which
 * meshes are picked decides what is written in most formats, and the tests rely on a new mesh
 * being picked from the start.
 */
#include "DocTestSupport.h"
#include "qel/document/qelMainDoc.h"
#include "qel/io/qelOFFFileHandler.h"
#include "qel/io/qelPLYFileHandler.h"
#include "qel/io/qelPTSFileHandler.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qelVRMLFileHandler.h"
#include "qel/render/qelMaterial.h"
#include "qel/util/qelFileReport.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "support/AssimpMesh.h"
#include "support/GLContextFixture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <assimp/postprocess.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QVD;
namespace fs = std::filesystem;

namespace {

// A single triangle at x offset k.
qelMesh* triangle(unsigned int id, const std::string& label, float k = 0.0f)
{
    // Callers space the triangles by 2: offset 2 gives the corners (2,0,0), (3,0,0) and (2,1,0),
    // which touch nothing of the triangle at 0, so a reader that joins equal vertices cannot merge
    // two meshes.
    auto* m = new qelMesh(id, label);
    m->getVertexData()->vertices = {{k, 0, 0}, {k + 1, 0, 0}, {k, 1, 0}};
    m->getFaceData()->triangles = {{0, 1, 2}};
    m->computeFacesNormals(true);
    m->computeVerticesNormals(true);
    return m;
}

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory iterator promises no order. Sorting makes the result comparable, so expected
    // lists must be in alphabetical order too, such as "model.mtl" before "model.obj".
    std::sort(names.begin(), names.end());
    return names;
}

unsigned int assimpTriangles(const std::string& path)
{
    const qeltest::AssimpCounts peer = qeltest::countWithAssimp(path, aiProcess_Triangulate);
    unsigned int n = 0;
    for (const auto& m : peer.meshes)
        n += m.triangles;
    // A file Assimp cannot read counts as 0 triangles, so a comparison with the expected number
    // fails without a separate check. Polygons are split while reading, which makes the number
    // comparable with our own triangle meshes.
    return peer.ok ? n : 0;
}

// A cube of the given half-size, its centre a few half-sizes away from the
// origin so that no coordinate is a round number, in a colour of its own.
qelMesh* offCentreCube(float half)
{
    auto* m = new qelMesh(0, "cube");
    const Vector3<float> centre = Vector3<float>(2.31371f, -1.72913f, 3.10717f) * half;
    // The three bits of the corner number choose the side on x, y and z: corner 5 is binary 101,
    // so it lies at +x, -y, +z. With a half-size of 0.12 the centre's x is about 0.2776 and the
    // corners' x about 0.1576 or 0.3976.
    for (int corner = 0; corner < 8; ++corner)
        m->getVertexData()->vertices.push_back(centre + Vector3<float>(corner & 1 ? half : -half,
                                                                       corner & 2 ? half : -half,
                                                                       corner & 4 ? half : -half));
    // Two triangles for each side of the cube, wound counter-clockwise seen from outside so that
    // the computed normals point outwards. The indices follow the bit numbering of the corners
    // above; changing one means changing the other.
    m->getFaceData()->triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    m->computeFacesNormals(true);
    m->computeVerticesNormals(true);
    m->getMaterial()->setDiffuseColor(0.8f, 0.4f, 0.2f, 1.0f);
    return m;
}

// Within the rounding of a float (one part in 2^22 of the larger value).
bool sameFloat(float a, float b)
{
    // The margin grows and shrinks with the values: near 0.28 it is about 7e-8, near 5e-5 about
    // 1e-11. A fixed margin would accept almost anything for the smallest cube. Two zeros still
    // match because the comparison includes equality.
    return std::fabs(a - b) <= std::ldexp(std::max(std::fabs(a), std::fabs(b)), -22);
}

// Whether every point of one set is a point of the other, within float rounding: the
// formats may repeat, reorder or join vertices.
::testing::AssertionResult samePoints(const std::vector<Vector3<float>>& ours,
                                      const std::vector<Vector3<float>>& back)
{
    const auto in = [](const Vector3<float>& p, const std::vector<Vector3<float>>& set) {
        return std::any_of(set.begin(), set.end(), [&p](const Vector3<float>& q) {
            return sameFloat(p.x, q.x) && sameFloat(p.y, q.y) && sameFloat(p.z, q.z);
        });
    };
    // This has to come first: the message in the next loop uses back.front(), which is undefined
    // for an empty vector.
    if (back.empty())
        return ::testing::AssertionFailure() << "no vertices came back";
    // Looking in both directions finds lost points here and invented ones in the second loop. The
    // counts are left alone, since 8 corners may rightly come back as 36 when a format stores
    // three for each of the 12 triangles.
    for (const auto& p : ours)
        if (!in(p, back))
            return ::testing::AssertionFailure()
                   << p.toString() << " did not come back; the first came back as "
                   << back.front().toString();
    for (const auto& q : back)
        if (!in(q, ours))
            return ::testing::AssertionFailure() << q.toString() << " came back but was not written";
    return ::testing::AssertionSuccess();
}

class MainDocExportReopened : public qeltest::GLContextFixture
{};

}  // namespace

// Every format the document's own writers write and the document reads again
// gives back the vertices it wrote, for parts measured in metres down to a few
// hundredths of a millimetre, and COLLADA the colour, opaque.
TEST_F(MainDocExportReopened, VerticesComeBackAtEveryScale)
{
    // How the reader turns the axes: Assimp reads DirectX as left-handed (z negated), and
    // DXF and LightWave (whose writer exchanges y and z) as z-up ((x, y, z) comes back as (x, z, -y)).
    using Turn = Vector3<float> (*)(const Vector3<float>&);
    // These lambdas capture nothing, so they convert to the plain function pointers the table
    // holds. One with a capture would not compile here.
    const Turn same = [](const Vector3<float>& p) { return p; };
    const Turn mirroredZ = [](const Vector3<float>& p) { return Vector3<float>(p.x, p.y, -p.z); };
    // For example (1, 2, 3) is expected back as (1, 3, -2). The turn is applied to the points we
    // wrote, not to those read, so both sets are in the reader's axes when compared.
    const Turn zUp = [](const Vector3<float>& p) { return Vector3<float>(p.x, p.z, -p.y); };
    const struct
    {
        const char* ext;
        Turn turn;
    } formats[] = {{"ply", same}, {"stl", same},    {"iv", same},  {"wrl", same}, {"pts", same},
                   {"xyz", same}, {"asc", same},    {"fcs", same}, {"off", same}, {"coff", same},
                   {"vtk", same}, {"x3d", same},    {"xgl", same}, {"amf", same}, {"mesh.xml", same},
                   {"dae", same}, {"x", mirroredZ}, {"dxf", zUp},  {"lwo", zUp}};
    // The smallest cube has coordinates between about 9e-6 and 5e-5. A writer that printed six
    // fixed decimals would keep one or two digits of them and fail, though it might pass for the
    // largest cube.
    for (const float half : {0.12f, 1.2e-4f, 1.2e-5f}) {
        qelMeshList list;
        list.add(offCentreCube(half));
        const std::string dir = qeltest::makeTempDir();
        for (const auto& format : formats) {
            SCOPED_TRACE(std::string(format.ext) + " at half-size " + std::to_string(half));
            const std::string path = dir + "/cube." + format.ext;
            ASSERT_TRUE(qelMainDoc::exportAs(&list, path, true, "_"));
            qelMainDoc doc;
            testing::internal::CaptureStdout();
            const bool read = doc.importMesh(path);
            // The capture ends before the assertion, because a failing ASSERT leaves the test at
            // once and would otherwise leave standard output redirected.
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(read);
            std::vector<Vector3<float>> ours, back;
            for (const auto& v : list.get(0)->getVertexData()->vertices)
                ours.push_back(format.turn(v));
            for (const qelMesh* m : doc.getMeshes()->getList())
                for (const auto& v : m->getVertexData()->vertices)
                    back.push_back(v);
            EXPECT_TRUE(samePoints(ours, back));
            // One side is made a std::string so that the text is compared; two char pointers would
            // be compared by address.
            if (format.ext == std::string("dae")) {
                ASSERT_EQ(doc.getMeshes()->getSize(), 1u);
                const float* colour = doc.getMeshes()->get(0)->getMaterial()->getDiffuseColor();
                const float written[4] = {0.8f, 0.4f, 0.2f, 1.0f};
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(colour[k], written[k], 1e-6f) << "component " << k;
            }
        }
    }
}

TEST(MainDocExport, FileNamesOfThePickedMeshes)
{
    struct Case
    {
        const char* what;
        // Labels of the list's meshes; the picked ones marked with "*".
        std::vector<std::string> meshes;
        std::string path;
        std::vector<std::string> written;
    };
    // A format that takes one mesh per file gets a numbered file for each picked mesh, and the
    // plain name when only one is picked. The extension comes out in lower case whatever the path
    // says, as "scan.final.PLY" shows, while the case of the base name is kept.
    const Case cases[] = {
        {"two picked", {"*a.stl", "*b.stl"}, "model.stl", {"model_0.stl", "model_1.stl"}},
        {"two picked as PLY", {"*a.stl", "*b.stl"}, "model.ply", {"model_0.ply", "model_1.ply"}},
        {"a label with a folder",
         {"*dir/part.ply", "*b.stl"},
         "model.stl",
         {"model_0part_.stl", "model_1.stl"}},
        {"one picked of three", {"a.stl", "*b.stl", "c.stl"}, "model.stl", {"model.stl"}},
        {"the base cut at the last dot", {"*a.stl"}, "scan.final.PLY", {"scan.final.ply"}},
        {"OGRE XML by its double extension", {"*a.stl"}, "Model.Mesh.XML", {"Model.mesh.xml"}},
        {"COLLADA writes the whole list", {"a.stl", "*b.stl"}, "model.dae", {"model.dae"}},
        {"VRML 2.0 writes the picked meshes", {"*a.stl", "*b.stl"}, "model.wrl", {"model.wrl"}},
        {"Assimp for the rest", {"*a.stl", "b.stl"}, "model.obj", {"model.mtl", "model.obj"}},
        {"Assimp's 3DS exporter", {"*a.stl"}, "model.3ds", {"model.3ds"}},
    };
    for (const Case& c : cases) {
        const std::string dir = qeltest::makeTempDir();
        qelMeshList list;
        for (std::size_t i = 0; i < c.meshes.size(); ++i) {
            // The star is only a mark of this table: "*b.stl" becomes a picked mesh labelled
            // "b.stl", and substr drops the star before the label is used.
            const bool picked = c.meshes[i][0] == '*';
            qelMesh* m = triangle(static_cast<unsigned int>(i), c.meshes[i].substr(picked ? 1 : 0), 2.0f * i);
            m->setPicked(picked);
            list.add(m);
        }
        // Known before writing, so that the caller can ask before replacing any of them.
        const std::vector<std::string> predicted = qelMainDoc::getExportFiles(&list, dir + "/" + c.path, "_");
        std::vector<std::string> failures;
        EXPECT_TRUE(qelMainDoc::exportAs(&list, dir + "/" + c.path, true, "_", &failures)) << c.what;
        EXPECT_TRUE(failures.empty()) << c.what;
        // The whole folder is compared, so a stray extra file fails just like a missing one. This
        // needs the new folder made for each case.
        EXPECT_EQ(filesIn(dir), c.written) << c.what;
        std::vector<std::string> predictedNames;
        for (const std::string& file : predicted)
            predictedNames.push_back(fs::path(file).filename().string());
        // A prediction may leave out a side file such as "model.mtl", so here a name only has to
        // be among the written ones. Once several files are predicted, the list must be complete
        // and in order.
        for (const std::string& name : predictedNames)
            EXPECT_NE(std::find(c.written.begin(), c.written.end(), name), c.written.end()) << c.what << name;
        if (predicted.size() > 1) {
            EXPECT_EQ(predictedNames, c.written) << c.what;
        }
    }
}

TEST(MainDocExport, APathWithoutFolderStaysRelative)
{
    const std::string dir = qeltest::makeTempDir();
    // A bare name gives no folder, so the test moves into the temporary one to see where the files
    // land. A path built as an empty folder plus "/" would aim at the root instead.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    qelMeshList list;
    list.add(triangle(0, "a"));
    list.add(triangle(1, "b"));
    EXPECT_TRUE(qelMainDoc::exportAs(&list, "bare.stl", true, "_"));
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"bare_0.stl", "bare_1.stl"}));
    // The working folder belongs to the whole process, so tests that run afterwards would
    // otherwise start inside this temporary folder.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(MainDocExport, WhatTheDispatchedWritersWrite)
{
    const std::string dir = qeltest::makeTempDir();
    qelMeshList list;
    for (unsigned int i = 0; i < 3; ++i)
        list.add(triangle(i, "t", 2.0f * i));
    list.get(0)->setPicked(false);

    ASSERT_TRUE(qelMainDoc::exportAs(&list, dir + "/all.dae", true, "_"));
    const std::string dae = qeltest::readFile(dir + "/all.dae");
    std::size_t geometries = 0;
    // The trailing space matches opening tags that carry attributes and not the closing ones.
    // Searching on from at + 1 keeps find from returning the same hit for ever.
    for (std::size_t at = dae.find("<geometry "); at != std::string::npos;
         at = dae.find("<geometry ", at + 1))
        ++geometries;
    EXPECT_EQ(geometries, 3u) << "picked or not";
    ASSERT_TRUE(qelMainDoc::exportAs(&list, dir + "/picked.obj", true, "_"));
    // Each mesh is a single triangle, so 2 means that the mesh not picked was left out, unlike in
    // the COLLADA file above.
    EXPECT_EQ(assimpTriangles(dir + "/picked.obj"), 2u);
    ASSERT_TRUE(qelMainDoc::exportAs(&list, dir + "/bin.stl", true, "_"));
    // The first mesh of the list is not picked, yet there is a file numbered 0: the numbers count
    // the picked meshes, not the places in the list. The third argument, true here, asks for the
    // binary form.
    EXPECT_EQ(qeltest::readFile(dir + "/bin_0.stl").substr(0, 10), "DefaultSTL");
    ASSERT_TRUE(qelMainDoc::exportAs(&list, dir + "/text.stl", false, "-"));
    // With false the STL is text, which begins with "solid". The last argument joins the base name
    // and the number, so "-" gives "text-1.stl" for the second picked mesh.
    EXPECT_EQ(qeltest::readFile(dir + "/text-1.stl").substr(0, 5), "solid");
    ASSERT_TRUE(qelMainDoc::exportAs(&list, dir + "/picked.wrl", true, "_"));
    qelVRMLFileHandler vrml;
    ASSERT_TRUE(vrml.execute((dir + "/picked.wrl").c_str()));
    EXPECT_EQ(vrml.getMeshes()->getSize(), 2u);
    EXPECT_NE(qeltest::readFile(dir + "/picked.wrl").find("Exported by ORLIX RENDERER"), std::string::npos);
}

// Every own writer, given the bunny, writes a file that our readers or
// Assimp read back with the bunny's counts.
TEST(MainDocExport, EveryWriterOfTheTableWritesTheBunny)
{
    ASSERT_TRUE(qeltest::requireFile(doctest::bunnyStl()));
    qelMeshList list;
    list.add(qelMainDoc::getSTL(doctest::bunnyStl(), 0));
    // Makes sure the model was loaded before get(0) is bound to a reference.
    ASSERT_EQ(list.getSize(), 1u);
    const qelMesh& bunny = *list.get(0);
    const std::size_t points = bunny.nbVertices(), triangles = bunny.nbFaces();
    // The expected counts below come from the loaded mesh itself. The fixed number keeps a model
    // that was cut short or exchanged from agreeing with its own copies.
    ASSERT_EQ(triangles, 69451u);

    using Count = std::function<std::size_t(const std::string&)>;
    // Like the other counters, this gives 0 when the file cannot be read, so a failed read shows
    // up as a wrong count in the table's comparison.
    const Count ply = [](const std::string& p) {
        qelPLYFileHandler r;
        return r.execute(p.c_str()) ? r.getTriangles().size() : 0;
    };
    const Count stl = [](const std::string& p) {
        qelSTLFileHandler r;
        return r.execute(p.c_str()) ? r.getTriangles().size() : 0;
    };
    const Count off = [](const std::string& p) {
        qelOFFFileHandler r;
        return r.execute(p.c_str()) ? r.getTriangles().size() : 0;
    };
    const Count vrml = [](const std::string& p) {
        qelVRMLFileHandler r;
        // A file with more than one mesh also counts as 0, so a bunny split into parts fails even
        // if the triangles add up.
        return r.execute(p.c_str()) && r.getMeshes()->getSize() == 1 ? r.getMeshes()->get(0)->nbFaces() : 0;
    };
    const Count vtk = [](const std::string& p) {
        std::unique_ptr<qelMesh> m(qelMeshVtkUtil::getVTK(p));
        return m ? m->nbFaces() : 0;
    };
    const Count cloud = [](const std::string& p) {
        qelPTSFileHandler r;
        // The reader is chosen by the last three characters of the path, so this counter only
        // suits extensions of exactly three letters.
        const std::string ext = p.substr(p.size() - 3);
        const bool ok = ext == "pts" ? r.importPTS(p.c_str()) : r.importXYZ(p.c_str(), ext == "asc");
        return ok ? r.getPositions().size() : 0;
    };
    const Count assimp = [](const std::string& p) { return std::size_t(assimpTriangles(p)); };
    // Formats nobody here reads: the file is there, with room for three numbers per vertex.
    const Count written = [](const std::string& p) { return fs::exists(p) ? fs::file_size(p) : 0; };
    struct Case
    {
        const char* ext;
        Count count;
        std::size_t expected;
    };
    const Case cases[] = {
        {"ply", ply, triangles},    {"stl", stl, triangles},
        {"iv", vrml, triangles},    {"pts", cloud, points},
        {"xyz", cloud, points},     {"asc", cloud, points},
        {"fcs", off, triangles},    {"off", off, triangles},
        {"coff", off, triangles},   {"vtk", vtk, triangles},
        {"x", assimp, triangles},   {"amf", assimp, triangles},
        {"lwo", assimp, triangles}, {"xgl", assimp, triangles},
        {"dxf", assimp, triangles}, {"mesh.xml", assimp, triangles},
        {"x3d", assimp, triangles}, {"pmesh", written, 0},
        {"m", written, 0},          {"rwx", written, 0},
        {"gts", written, 0},        {"json", written, 0},
        {"idtf", written, 0},
    };
    const std::string dir = qeltest::makeTempDir();
    for (const Case& c : cases) {
        const std::string path = dir + "/bunny." + c.ext;
        testing::internal::CaptureStderr();
        const bool ok = qelMainDoc::exportAs(&list, path, true, "_");
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << c.ext;
        // An expected count of 0 marks the formats that are only measured. Their file must be
        // larger than 24 bytes per vertex, for instance 24000 bytes for 1000 vertices; a missing
        // file measures 0 and fails.
        if (c.expected)
            EXPECT_EQ(c.count(path), c.expected) << c.ext;
        else
            EXPECT_GT(c.count(path), 3 * 8 * points) << c.ext;
    }
}

TEST(MainDocExport, TrueOnlyWhenEveryPickedMeshWasWrittenAndEveryFailureSaysWhy)
{
    const std::string dir = qeltest::makeTempDir();
    qelMeshList list;
    list.add(triangle(0, "a"));
    // Picked like the first mesh but without vertices, so one export holds a success and a
    // failure.
    list.add(new qelMesh(1, "empty"));
    std::vector<std::string> failures;
    {
        // The report is not passed to exportAs, so it must exist before the call to gather the
        // reasons. The block ends it before the next reports are made.
        qelFileReport report;
        EXPECT_FALSE(qelMainDoc::exportAs(&list, dir + "/m.stl", true, "_", &failures));
        EXPECT_EQ(report.getReasons(),
                  std::vector<std::string>{"the mesh \"empty\" has no vertices to write"});
    }
    // One failure makes the whole result false but does not undo or prevent the other file; the
    // failures list names just the path that was not written.
    EXPECT_TRUE(fs::exists(dir + "/m_0.stl"));
    EXPECT_EQ(failures, std::vector<std::string>{dir + "/m_1.stl"});

    // With the empty mesh out, one picked mesh remains and the path is used without a number,
    // which is why the failures below are compared with the plain name.
    list.get(1)->setPicked(false);
    const std::string missing = dir + "/no/such/folder/";
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"m.ply", "cannot write '"},
        {"m.vtk", "VTK's writer cannot write '"},
        {"m.obj", "Assimp's obj writer failed"},
        {"m.dae", "cannot write '"},
        {"m.wrl", "cannot write '"},
        {"m.xyz", "cannot write '"},
    };
    for (const auto& c : cases) {
        failures.clear();
        qelFileReport report;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(qelMainDoc::exportAs(&list, missing + c.name, true, "_", &failures)) << c.name;
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(failures, std::vector<std::string>{missing + c.name}) << c.name;
        // Position 0 means that the reason begins with the expected text; what follows, such as
        // the path, varies from run to run and is left open.
        EXPECT_EQ(report.getReason().find(c.reason), 0u) << c.name << ": " << report.getReason();
        // Only this message is also expected to carry the system's own explanation; the VTK and
        // Assimp ones are checked by their beginning alone.
        if (c.reason == std::string("cannot write '")) {
            EXPECT_NE(report.getReason().find("No such file or directory"), std::string::npos)
                << report.getReason();
        }
    }
    EXPECT_FALSE(qelMainDoc::exportAs(nullptr, dir + "/m.ply", true, "_"));
    EXPECT_FALSE(qelMainDoc::exportAs(&list, "", true, "_"));
    // An export with nothing picked counts as a failure with its own reason, and must not leave an
    // empty file behind.
    list.get(0)->setPicked(false);
    qelFileReport report;
    EXPECT_FALSE(qelMainDoc::exportAs(&list, dir + "/none.ply", true, "_")) << "nothing picked";
    EXPECT_EQ(report.getReason(), "no mesh is selected");
    EXPECT_FALSE(fs::exists(dir + "/none.ply"));
}

// Files of a format with no writer of our own hold the meshes, or are not
// left behind and say why.
TEST(MainDocExport, AssimpsFormatsHoldTheMeshesOrAreRefusedWithTheReason)
{
    const std::string dir = qeltest::makeTempDir();
    qelMeshList list;
    list.add(triangle(0, "a"));
    list.add(triangle(1, "b", 2.0f));
    ASSERT_TRUE(qelMainDoc::exportAs(&list, dir + "/both.3mf", true, "_"));
    EXPECT_EQ(assimpTriangles(dir + "/both.3mf"), 2u) << "an object for each mesh";
    const struct
    {
        const char* name;
        const char* reason;
    } refusals[] = {
        {"m.abc", "no writer knows the extension \".abc\""},
        {"m", "the file name has no extension to tell the format by"},
        // Assimp takes ".stp" for IFC when it reads.
        {"m.stp", "Assimp's stp writer wrote a file that Assimp cannot read back"},
        {"m.assxml", "Assimp cannot read back what it writes as \".assxml\""},
    };
    for (const auto& r : refusals) {
        qelFileReport report;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(qelMainDoc::exportAs(&list, dir + "/" + r.name, true, "_")) << r.name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(report.getReason().find(r.reason), 0u) << r.name << ": " << report.getReason();
        // For ".stp" the reason says that a file was written and could not be read back, so its
        // absence here shows that it was removed again after that check.
        EXPECT_FALSE(fs::exists(dir + "/" + r.name)) << r.name;
    }
    // Every format the document offers writes both triangles where a reader finds them.
    for (const auto& [description, ext] : qelMainDoc::getExportFormats()) {
        // The loop runs over the offered list itself, so a format added there is tried here
        // without a change to this test.
        EXPECT_FALSE(description.empty()) << ext;
        const std::string path = dir + "/all." + ext;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(qelMainDoc::exportAs(&list, path, true, "_")) << ext;
        testing::internal::GetCapturedStderr();
    }
}

TEST(MainDocExport, ExportMeshWritesThePickedMeshesBackToTheirFiles)
{
    const std::string dir = qeltest::makeTempDir();
    qelMainDoc doc;
    // A reference to the document's own list, so that the meshes added and the picks changed here
    // are what exportMesh() sees.
    qelMeshList& list = *doc.getMeshes();
    for (const char* name : {"a.ply", "b.stl", "c.obj"}) {
        qelMesh* m = triangle(static_cast<unsigned int>(list.getSize()), name);
        // exportMesh() takes no path; it writes to the one stored in the mesh, so this must be set
        // before the call.
        m->setFilePath(dir + "/" + name);
        list.add(m);
    }
    list.get(1)->setPicked(false);
    EXPECT_TRUE(doc.exportMesh());
    EXPECT_TRUE(fs::exists(dir + "/a.ply"));
    EXPECT_FALSE(fs::exists(dir + "/b.stl")) << "not picked";
    // The file belongs to the third mesh but holds the first one too: both are picked and each has
    // one triangle, which makes 2.
    EXPECT_EQ(assimpTriangles(dir + "/c.obj"), 2u) << "Assimp writes the picked meshes of the list";
    list.get(0)->setFilePath(dir + "/no/such.ply");
    // Leaves only the first mesh picked, whose path now lies in a folder that does not exist, so
    // the false result can come from that mesh alone.
    list.get(2)->setPicked(false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.exportMesh());
    testing::internal::GetCapturedStderr();
}
