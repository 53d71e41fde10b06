/*
 * Drives qelMainDoc::importMesh with real and hand-written files and checks what the document then
 * holds: meshes with their ids, labels, materials and textures, or skeletons with their motions.
 * Small inputs are written to temporary folders, larger ones come from the test data folders, and
 * counts are compared with fixed numbers or with Assimp's own reading. A qelFileReport is not an
 * argument of the import; it gathers the reason or the notes while it is in scope, so it has to be
 * declared before the call and read after it. Both fixtures bring a GL context, since importing
 * creates textures and some tests judge a mesh by the pixels it draws.
 */
#include "DocTestSupport.h"
#include "qel/document/qelMainDoc.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/meshio/qelAssimpHandler.h"
#include "qel/render/qelImageFile.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "qel/skeleton/qelSkeletonRenderer.h"
#include "qel/util/qelFileReport.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "support/AssimpMesh.h"
#include "support/GLContextFixture.h"
#include "support/ImageCompare.h"
#include "support/TestData.h"
#include "support/TgaImage.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <assimp/postprocess.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

using namespace QVD;
using doctest::DocState;

namespace {

using V = Vector3<float>;

class MainDocImport : public qeltest::GLContextFixture
{};

// The pointer from the list is dereferenced unchecked, so the index has to be below the list's
// size. The reference belongs to the document's list and ends with the mesh there.
const qelMesh& meshAt(const qelMainDoc& doc, std::size_t i)
{
    return *doc.getMeshes()->get(i);
}

// A binary PLY of 8 vertices and 12 triangles that stores no normals; FileMeshesByExtension relies
// on these numbers. Other tests use it as a plain first mesh.
std::string cube()
{
    return doctest::assimpModel("PLY/cube_binary.ply");
}

// The box of the vertices of the first n meshes, as its diagonal.
float diagonalOfFirst(const qelMainDoc& doc, std::size_t n)
{
    // Starts inverted, so that the first vertex sets both corners. With n = 0 nothing would, and
    // the result would mean nothing; the one caller passes 2 to 4.
    V lo(1e30f), hi(-1e30f);
    for (std::size_t i = 0; i < n; ++i)
        for (const V& p : meshAt(doc, i).getVertexData()->vertices) {
            lo = V::getMin(lo, p);
            hi = V::getMax(hi, p);
        }
    return (hi - lo).length();
}

}  // namespace

TEST_F(MainDocImport, IdsRestartOnAnEmptyListOnlyGrowAndNeverRepeatAListedId)
{
    ASSERT_TRUE(qeltest::requireFile(cube()) && qeltest::requireFile(doctest::bunnyStl()));
    qelMainDoc doc;
    qelMeshList& list = *doc.getMeshes();
    ASSERT_TRUE(doc.importMesh(cube()));
    ASSERT_TRUE(doc.importMesh(doctest::bunnyStl()));
    EXPECT_EQ(meshAt(doc, 0).getId(), 0u);
    EXPECT_EQ(meshAt(doc, 1).getId(), 1u);
    // A scanned mesh takes the highest id + 1, beside the running id.
    list.add(new qelMesh(static_cast<unsigned int>(list.getHieghestId() + 1), "Scanned Path"));
    // The list now holds the ids 0, 1 and 2, but only two of its meshes were imported. Going by
    // the imports alone would give 2 a second time, so the new mesh has to go past the highest
    // listed id and get 3.
    ASSERT_TRUE(doc.importMesh(cube()));
    EXPECT_EQ(meshAt(doc, 3).getId(), 3u) << "not the scanned mesh's 2";
    // A failed import uses up no id: the running id is 4 after the mesh with id 3 and stays there.
    EXPECT_FALSE(doc.importMesh(qeltest::makeTempDir() + "/missing.ply"));
    EXPECT_EQ(doc.getRunningId(), 4);

    // Deleting removes the picked meshes themselves, also where ids are shared.
    const qelMesh* kept = list.get(1);
    // Gives the kept mesh the same id 3 as the one about to be picked. Deleting by id would take
    // both and leave two meshes; deleting by the picked flag leaves three, with this one still at
    // index 1.
    list.get(1)->setId(3);
    list.setPickedFlag(false);
    list.get(3)->setPicked(true);
    list.deletePicked();
    ASSERT_EQ(list.getSize(), 3u);
    EXPECT_EQ(list.get(1), kept);
    // The ids left are 0, 3 and 2, and the running id is still 4, so 4 is the next one given.
    ASSERT_TRUE(doc.importMesh(cube()));
    EXPECT_EQ(list.getLast()->getId(), 4u) << "deleting does not lower the ids";

    list.clear();
    ASSERT_TRUE(doc.importMesh(cube()));
    EXPECT_EQ(meshAt(doc, 0).getId(), 0u) << "an empty document starts again at 0";
}

TEST_F(MainDocImport, AFileOfThreeMeshesGivesConsecutiveIdsEachWithItsEntrySlide)
{
    // Three shapes of one triangle each. Shape k has the corners (10k, 0, 0), (10k + 1, 0, 0) and
    // (10k, 2, 0), so the third starts at x = 20 and the box of the loaded meshes can grow with
    // each shape.
    std::string wrl = "#VRML V2.0 utf8\n";
    for (int k = 0; k < 3; ++k)
        wrl += "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + std::to_string(10 * k) +
               " 0 0, " + std::to_string(10 * k + 1) + " 0 0, " + std::to_string(10 * k) +
               " 2 0 ] } coordIndex [ 0, 1, 2, -1 ] } }\n";
    const std::string path = qeltest::writeFile(qeltest::makeTempDir(), "three.wrl", wrl);
    qelMainDoc doc;
    ASSERT_TRUE(doc.importMesh(cube()));
    ASSERT_TRUE(doc.importMesh(path));
    ASSERT_EQ(doc.getMeshes()->getSize(), 4u);
    // Index 0 is the cube, so the three shapes sit at 1 to 3 and their ids equal their indices.
    for (std::size_t i = 1; i < 4; ++i) {
        const qelMesh& m = meshAt(doc, i);
        EXPECT_EQ(m.getId(), i);
        EXPECT_EQ(m.nbFaces(), 1u);
        EXPECT_EQ(m.getLabel(), meshAt(doc, 1).getLabel()) << "as the reader names them";
        const qelAnimation& slide = m.getAnimation();
        // The slide is measured on the box of the meshes loaded up to and including this one, not
        // on the finished document, hence i + 1. With a diagonal of 10 the mesh would start at x =
        // z = 20 and move in y at -2. Computing it once for the whole file would give all three
        // the last value.
        const float d = 2.0f * diagonalOfFirst(doc, i + 1);
        EXPECT_TRUE(slide.isTranslationEnabled());
        EXPECT_NEAR(slide.getTranslationFrom().x, d, 1e-4f) << i;
        EXPECT_NEAR(slide.getTranslationFrom().z, d, 1e-4f) << i;
        EXPECT_NEAR(slide.getTranslationSpeed().y, -0.1f * d, 1e-4f) << i;
    }
    // One id for the cube and three for the file: the running id moves on per mesh, not per file.
    EXPECT_EQ(doc.getRunningId(), 4);
}

TEST_F(MainDocImport, FileMeshesByExtension)
{
    // One document takes all the files, so the indices below follow the order of the imports: 0
    // and 1 are the two X.PLY, 2 to 4 the point clouds, 5 the PTS and 6 the COFF. An import put in
    // between shifts the later ones.
    const std::string dir = qeltest::makeTempDir();
    qelMainDoc doc;

    // The extension is tested in lower case; the label keeps the capitals.
    const std::string caps = qeltest::writeFile(dir, "X.PLY", qeltest::readFile(cube()));
    ASSERT_TRUE(doc.importMesh(caps));
    EXPECT_EQ(meshAt(doc, 0).getLabel(), "X.PLY");
    EXPECT_EQ(meshAt(doc, 0).getFilePath(), caps);
    EXPECT_EQ(meshAt(doc, 0).nbFaces(), 12u);
    EXPECT_EQ(meshAt(doc, 0).getVertexData()->normals.size(), 8u) << "computed, the file has none";
    EXPECT_TRUE(meshAt(doc, 0).isEnabled());

    // A path without folder is named by itself.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Works only because the line above made the temporary folder the working directory.
    ASSERT_TRUE(doc.importMesh("X.PLY"));
    EXPECT_EQ(meshAt(doc, 1).getLabel(), "X.PLY");

    // Point clouds: the file's colours, or a random pearl.
    ASSERT_TRUE(
        doc.importMesh(qeltest::writeFile(dir, "c.xyz", "1 2 3 255 0 0\n4 5 6 0 255 0\n7 8 9 0 0 255\n")));
    ASSERT_TRUE(doc.importMesh(qeltest::writeFile(dir, "p.xyz", "1 2 3\n4 5 6\n")));
    ASSERT_TRUE(doc.importMesh(qeltest::writeFile(dir, "a.asc", "1.5, 2, 3\n4, 5, 6\n")));
    const qelMesh& coloured = meshAt(doc, 2);
    EXPECT_EQ(coloured.getVertexData()->colors.size(), 3u);
    EXPECT_TRUE(coloured.getMaterial()->isPerVertexColorEnabled());
    // The three clouds have neither faces nor normals, so they have to be drawn as points and with
    // lighting off; there is no normal to light them by.
    for (std::size_t i : {2u, 3u, 4u}) {
        const qelMesh& m = meshAt(doc, i);
        EXPECT_EQ(m.getGLProperty().getRenderMode(), qelGLProperty::RenderPoints);
        EXPECT_FALSE(m.getGLProperty().isLightingEnabled());
        EXPECT_EQ(m.nbFaces(), 0u);
        EXPECT_TRUE(m.getVertexData()->normals.empty());
    }
    for (std::size_t i : {3u, 4u}) {
        const qelMaterial& pearl = *meshAt(doc, i).getMaterial();
        EXPECT_FALSE(pearl.isPerVertexColorEnabled());
        EXPECT_EQ(pearl.getType(), qelMaterial::Pearl);
        // The colour is random, so only its range can be tested: each channel from 0.3 to 1, which
        // rules out a nearly black cloud. The alpha is not random and has to be exactly 1.
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(pearl.getDiffuseColor()[k], 0.3f);
            EXPECT_LE(pearl.getDiffuseColor()[k], 1.0f);
        }
        EXPECT_EQ(pearl.getDiffuseColor()[3], 1.0f);
    }
    ASSERT_EQ(meshAt(doc, 4).nbVertices(), 2u);
    // The .asc file separates its numbers by commas, and its second line has to come out as one
    // point with three coordinates.
    EXPECT_EQ(meshAt(doc, 4).getVertexData()->vertices[1], V(4, 5, 6));

    // A PTS pose: the points come back through the local matrix.
    const std::string pts = qeltest::writeFile(
        dir, "s.pts",
        "Transform Matrix\n1 0 0 0\n0 1 0 0\n0 0 1 0\n1 2 3 1\nProjection Matrix\n2 0 0 0\n0 2 0 0\n0 0 2 0\n"
        "0 0 0 1\n5 6 7\n-1 0 4\n");
    ASSERT_TRUE(doc.importMesh(pts));
    const qelMesh& posed = meshAt(doc, 5);
    // The expected pose is the file's two matrices combined, translation first and scale second: 2
    // * (p + (1, 2, 3)) = 2p + (2, 4, 6). The other order would leave the translation at (1, 2,
    // 3). Only the elements that differ from a new matrix are set.
    Matrix4x4<float> pose;
    pose[0] = pose[5] = pose[10] = 2.0f;
    pose[12] = 2.0f, pose[13] = 4.0f, pose[14] = 6.0f;
    EXPECT_EQ(posed.getLocalMatrix(), pose);
    ASSERT_EQ(posed.nbVertices(), 2u);
    // The stored vertices are the file's points taken back through the pose. The point (-1, 0, 4)
    // is stored as ((-1 - 2) / 2, (0 - 4) / 2, (4 - 6) / 2) = (-1.5, -2, -1), and the local matrix
    // returns it: 2 * -1.5 + 2 = -1 and 2 * -1 + 6 = 4.
    const V back = posed.getLocalMatrix().multiply4x3(posed.getVertexData()->vertices[1]);
    EXPECT_NEAR(back.x, -1, 1e-5f);
    EXPECT_NEAR(back.z, 4, 1e-5f);
    EXPECT_FALSE(posed.getMaterial()->isPerVertexColorEnabled());

    // A header without points yields nothing: the chain goes on and ends with false.
    EXPECT_FALSE(doc.importMesh(qeltest::writeFile(dir, "e.pts", "Transform Matrix\n1 0 0 0\n")));

    ASSERT_TRUE(doc.importMesh(qeltest::writeFile(dir, "c.COFF",
                                                  "COFF\n3 1 0\n0 0 0 255 0 0 255\n1 0 0 0 255 0 255\n"
                                                  "0 1 0 0 0 255 255\n3 0 1 2\n")))
        << "read in any letter case";
    // Index 6 follows directly on the posed cloud at 5, so the refused e.pts in between left no
    // mesh behind.
    EXPECT_EQ(meshAt(doc, 6).nbFaces(), 1u);
    // The working directory belongs to the whole process, so the test leaves the temporary folder
    // again before later tests run.
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(MainDocImport, AnImageBecomesATexturedPlaneOfOneCellPerTwentiethOfItsWidth)
{
    const std::string dir = qeltest::makeTempDir();
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(10, 200, 30));
    const std::string png = dir + "/img.png";
    ASSERT_TRUE(cv::imwrite(png, picture));
    qelMainDoc doc;
    ASSERT_TRUE(doc.importMesh(png));
    const qelMesh& m = meshAt(doc, 0);
    EXPECT_EQ(m.getLabel(), "img.png");
    EXPECT_EQ(m.getFilePath(), png);
    // Step 32: 20 x 15 grid points, 640 / 480 units apart per column.
    EXPECT_EQ(m.nbVertices(), 300u);
    const AABB<float>& box = *m.getBBox();
    // The last grid point lies one step before the picture's edge: 19 * 32 = 608 of 640 across and
    // 14 * 32 = 448 of 480 up. Both are scaled by 640 / 480, which makes a plane of about 810.67
    // by 597.33.
    EXPECT_NEAR(box.getMaxPoint().x - box.getMinPoint().x, 608.0f * 640.0f / 480.0f, 1e-2f);
    EXPECT_NEAR(box.getMaxPoint().y - box.getMinPoint().y, 448.0f * 640.0f / 480.0f, 1e-2f);
    // The coordinates run over the grid and not over the picture's pixels: v reaches 1 in the last
    // row, although that row stands at 448 of 480. So the whole picture shows on the slightly
    // smaller plane.
    const auto& uv = m.getVertexData()->texCoords;
    ASSERT_EQ(uv.size(), 300u);
    EXPECT_EQ(*std::min_element(uv.begin(), uv.end(), [](auto a, auto b) { return a.x < b.x; }),
              Vector2<float>(0, 0));
    EXPECT_FLOAT_EQ(std::max_element(uv.begin(), uv.end(), [](auto a, auto b) { return a.y < b.y; })->y,
                    1.0f);
    EXPECT_TRUE(m.isTexCoordEnabled());
    const qelTexture2D* texture = m.getTexture2D();
    EXPECT_TRUE(texture->isEnabled());
    EXPECT_NE(texture->getTextureId(), 0u);
    // In replace mode the texture's colour takes the place of the shaded one, so the picture
    // appears in its own colours whatever the light.
    EXPECT_EQ(static_cast<int>(texture->getTextureEnvMode()), 1) << "replace";
    // With neither side culled, the plane can be seen from the front and from behind.
    EXPECT_FALSE(m.getGLProperty().isBackFaceCullingEnabled());
    EXPECT_FALSE(m.getGLProperty().isFrontFaceCullingEnabled());

    // A TGA picture (which OpenCV does not read) gives the same plane and texture.
    const std::string tga = qeltest::writeFile(dir, "img.tga", qeltest::encodeTga(picture, false));
    ASSERT_TRUE(doc.importMesh(tga));
    const qelMesh& fromTga = meshAt(doc, 1);
    EXPECT_EQ(fromTga.getLabel(), "img.tga");
    EXPECT_EQ(fromTga.nbVertices(), 300u);
    // The references uv and texture still point into the first mesh, which the second import
    // leaves in the list, so the two planes can be compared directly.
    EXPECT_EQ(fromTga.getVertexData()->texCoords, uv);
    EXPECT_TRUE(fromTga.getTexture2D()->isEnabled());
    EXPECT_TRUE(qeltest::sameImage(fromTga.getTexture2D()->getImage(), texture->getImage()));
}

// A picture of any proportions makes a plane of its proportions: the grid's
// step is a twentieth of the width, but no more than leaves a cell each way.
TEST_F(MainDocImport, APictureOfAnyProportionsBecomesAPlane)
{
    const std::string dir = qeltest::makeTempDir();
    const std::string wide = qeltest::repoTestDataDir() + "/images-hostile/wide.png";
    ASSERT_TRUE(qeltest::requireFile(wide));
    // The step is width / 20, limited to the smaller side less 1 and to at least 1. The wide
    // picture would get 2000 / 20 = 100 but has only 50 rows, so 49. 19 / 20 and 10 / 20 round
    // down to 0 and are raised to 1. The strip would get 32, but its two rows allow only 1.
    const struct
    {
        std::string path;
        int columns, rows, step;
    } cases[] = {
        {wide, 2000, 50, 49},
        {dir + "/narrow.png", 19, 10, 1},
        {dir + "/tall.png", 10, 400, 1},
        {dir + "/strip.png", 640, 2, 1},
    };
    qelMainDoc doc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.path != wide) {
            ASSERT_TRUE(cv::imwrite(c.path, cv::Mat(c.rows, c.columns, CV_8UC3, cv::Scalar(1, 2, 3))));
        }
        // The size before the import is the index of the mesh it adds, since a new mesh goes to
        // the end of the list.
        const std::size_t before = doc.getMeshes()->getSize();
        qelFileReport report;
        ASSERT_TRUE(doc.importMesh(c.path)) << report.getReason();
        const qelMesh& m = meshAt(doc, before);
        // Rounds up, because a grid point stands at 0 and at each further step inside the picture.
        // The wide one gives (2000 + 48) / 49 = 41 columns and (50 + 48) / 49 = 2 rows, so 82
        // vertices and 2 * 40 * 1 = 80 triangles.
        const int columns = (c.columns + c.step - 1) / c.step, rows = (c.rows + c.step - 1) / c.step;
        EXPECT_EQ(m.nbVertices(), static_cast<std::size_t>(columns * rows));
        EXPECT_EQ(m.nbFaces(), static_cast<std::size_t>(2 * (columns - 1) * (rows - 1)));
        EXPECT_GE(m.nbFaces(), 2u);
        const AABB<float>& box = *m.getBBox();
        // The same factor, width over height, scales both directions, so the proportions stay. For
        // the wide picture it is 40, and the plane measures 40 * 49 * 40 = 78400 by 1 * 49 * 40 =
        // 1960.
        const float ratio = static_cast<float>(c.columns) / static_cast<float>(c.rows);
        EXPECT_NEAR(box.getMaxPoint().x - box.getMinPoint().x, float((columns - 1) * c.step) * ratio, 1e-2f);
        EXPECT_NEAR(box.getMaxPoint().y - box.getMinPoint().y, float((rows - 1) * c.step) * ratio, 1e-2f);
        EXPECT_TRUE(m.getTexture2D()->isEnabled());
    }

    // One pixel high makes no cell: refused as such, and nothing else reads a PNG.
    const std::string line = dir + "/line.png";
    ASSERT_TRUE(cv::imwrite(line, cv::Mat(1, 30, CV_8UC3, cv::Scalar(1, 2, 3))));
    // Taken after the picture is written and before either call, so one comparison at the end
    // covers both refusals. The reason is read between them, while it is still the one importImage
    // gave.
    const DocState before = DocState::of(doc);
    qelFileReport report;
    EXPECT_FALSE(doc.importImage(line));
    EXPECT_EQ(report.getReason(),
              "an image of 30 by 1 pixels makes no plane: it takes 2 pixels each way at least");
    EXPECT_FALSE(doc.importMesh(line));
    EXPECT_TRUE(DocState::of(doc) == before);
}

TEST_F(MainDocImport, SkeletonsGoToTheSkeletonRenderer)
{
    const std::string asf = qeltest::repoTestDataDir() + "/mocap/backflip.asf";
    ASSERT_TRUE(qeltest::requireFile(asf));
    qelMainDoc doc;
    // The loaders may print to standard output; the text is caught to keep the test log readable,
    // and dropped.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(doc.importMesh(qeltest::repoTestDataDir() + "/mocap/backflip.amc")) << "no skeleton 0 yet";
    ASSERT_TRUE(doc.importMesh(asf));
    const qelSkeletonRenderer& r = *doc.getSkeletonRenderer();
    // One import of the ASF gives a skeleton and a motion, because the AMC of the same name beside
    // it is read along with it.
    ASSERT_EQ(r.getSL()->getSize(), 1u);
    ASSERT_EQ(r.getML()->getSize(), 1u);
    qelSkeleton& s = *r.getSL()->get(0);
    qelSkeletonMotion& clip = *r.getML()->get(0);
    EXPECT_EQ(clip.getSkeleton(), &s) << "the AMC file beside it";
    EXPECT_EQ(clip.getNumberOfFrames(), 247);
    ASSERT_TRUE(doc.importMesh(qeltest::repoTestDataDir() + "/mocap/backflip.amc"))
        << "an AMC alone goes to skeleton 0";
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.getML()->get(1)->getSkeleton(), &s);
    EXPECT_EQ(doc.getMeshes()->getSize(), 0u);
    // Both motions now pose the same skeleton. Pausing the second leaves the first alone in charge
    // of the joints whose movement is measured below.
    r.getML()->get(1)->pause();

    // The view's idle step and display pass, with a clock of the test's own.
    double now = 0.0;
    // The clock reads now by reference, so raising the variable moves the motion on, with no
    // waiting and no dependence on the speed of the machine.
    clip.getClock().setSource([&now] { return now; });
    glMatrixMode(GL_PROJECTION);
    glOrtho(-40, 40, -40, 40, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    // Poses first and draws after, so the count belongs to the posture just set. The result is the
    // number of pixels that are not black, and zero means that no skeleton was seen.
    const auto frame = [&] {
        r.getML()->incrementalPosturesUpdating();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        doc.getSkeletonRenderer()->render();
        return pixelsUnlike({0, 0, 0}).count;
    };
    EXPECT_GT(frame(), 0);
    const qelLineWidget* toes = s.getLineList()->getByLabel("ltoes");
    // A copy, not a reference: the line widget's end point is moved by each update, and the start
    // has to survive for the comparison after the loop.
    const V start = toes->getPoint2();
    for (int tick = 1; tick <= 30; ++tick) {
        // Taken as milliseconds, 40 is longer than one frame of 33.3, so each update has a new
        // frame due. It steps by about one frame and does not catch up: 30 ticks are 1200 ms,
        // which would hold 36 frames, yet the expected frame is 30, give or take 1.
        now += 40.0;
        EXPECT_GT(frame(), 0);
        EXPECT_NEAR(clip.getCurrentFrame(), tick, 1) << "a frame of 0.0333 s per tick";
    }
    EXPECT_GT((toes->getPoint2() - start).length(), 1.0f) << "the backflip moves its feet";
}

TEST_F(MainDocImport, RealFilesThroughTheDispatch)
{
    const std::string dir = qeltest::makeTempDir();
    struct Case
    {
        std::string path;
        // Meshes added; -1: as many as Assimp reads.
        int meshes;
        std::size_t skeletons;
        // Triangles in all its meshes by Assimp (0: by the number given instead).
        bool countByAssimp;
        unsigned int triangles;
    };
    // The columns are path, meshes added, skeletons added, whether Assimp supplies the triangle
    // count, and the count to expect otherwise. Where that count is 0 and Assimp is not asked, as
    // for the cloud and the JPEG, the triangles are not compared.
    const Case cases[] = {
        {doctest::smallDragonPly(), 1, 0, true, 0},
        {doctest::bunnyStl(), 1, 0, true, 0},
        {doctest::assimpModel("OFF/Wuson.off"), 1, 0, true, 0},
        {qeltest::writeFile(dir, "two.coff",
                            "COFF\n4 2 0\n0 0 0 1 0 0 1\n1 0 0 0 1 0 1\n0 1 0 0 0 1 1\n1 1 0 1 1 1 1\n"
                            "3 0 1 2\n3 1 3 2\n"),
         1, 0, false, 2},
        {qeltest::writeFile(dir, "cloud.xyz", "0 0 0\n1 0 0\n0 1 0\n0 0 1\n"), 1, 0, false, 0},
        {doctest::assimpModel("WRL/Wuson.wrl"), 1, 0, false, 3732},
        {doctest::assimpModel("OBJ/spider.obj"), -1, 0, true, 0},
        {doctest::assimpModel("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"), 1, 0, true, 0},
        {qeltest::setupTestDataDir() + "/mayavi2/polyEx.vtk", 1, 0, false, 12},
        {doctest::assimpModel("OBJ/SpiderTex.jpg"), 1, 0, false, 0},
        {qeltest::repoTestDataDir() + "/mocap/backflip.asf", 0, 1, false, 0},
        {doctest::assimpModel("BVH/01_01.bvh"), 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(qeltest::requireFile(c.path));
        // Each case gets a fresh document with the cube already in it, so an import has to add to
        // the list rather than replace it. The file's meshes then start at index 1 with id 1.
        qelMainDoc doc;
        ASSERT_TRUE(doc.importMesh(qeltest::writeFile(dir, "cube.ply", qeltest::readFile(cube()))));
        testing::internal::CaptureStdout();
        const bool ok = doc.importMesh(c.path);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << c.path;
        const qelMeshList& list = *doc.getMeshes();
        const unsigned int flags = qelAssimpHandler::kDefaultImportFlags;
        // Assimp reads with the same flags as the importer, because steps such as triangulating or
        // splitting meshes change the counts. It is asked for each case, also for formats it may
        // not read; peer.ok is therefore asserted only where its numbers are used.
        const qeltest::AssimpCounts peer = qeltest::countWithAssimp(c.path, flags);
        const std::size_t meshes = c.meshes < 0 ? peer.meshes.size() : static_cast<std::size_t>(c.meshes);
        EXPECT_EQ(list.getSize(), 1 + meshes) << c.path;
        EXPECT_EQ(doc.getSkeletonRenderer()->getSL()->getSize(), c.skeletons) << c.path;
        unsigned int triangles = 0;
        for (std::size_t i = 1; i < list.getSize(); ++i) {
            EXPECT_EQ(list.get(i)->getId(), i) << c.path;
            EXPECT_FALSE(list.get(i)->getLabel().empty()) << c.path;
            triangles += static_cast<unsigned int>(list.get(i)->nbFaces());
        }
        // A skeleton adds no mesh, so there is no list.get(1) for the checks below.
        if (meshes == 0)
            continue;
        // A point cloud has no triangles, so the vertices are added in: either kind of mesh has to
        // bring something to draw.
        EXPECT_GT(triangles + list.get(1)->nbVertices(), 0u) << c.path;
        EXPECT_EQ(doc.getRunningId(), static_cast<int>(1 + meshes)) << c.path;
        if (c.countByAssimp) {
            ASSERT_TRUE(peer.ok) << peer.error;
            unsigned int peerTriangles = 0;
            for (const qeltest::AssimpMeshCounts& m : peer.meshes)
                peerTriangles += m.triangles;
            EXPECT_EQ(triangles, peerTriangles) << c.path;
        } else if (c.triangles) {
            EXPECT_EQ(triangles, c.triangles) << c.path;
        }
    }
}

// A broken file is refused whole: false, the document as it was, and a
// reason for the caller. (Assimp's malformed2.obj only names a missing
// material: a mesh that reads.)
TEST_F(MainDocImport, BrokenFilesChangeNothingAndSayWhy)
{
    const std::string dir = qeltest::makeTempDir();
    // Ends with a slash, since the file names in the table are appended to it directly.
    const std::string stl = qeltest::npmTestDataDir() + "/stl-models/broken/";
    // Each reason is only a part of the expected text, found by searching the report, so a path or
    // other words around it do no harm. The small files are written while the table is being
    // built, before the first import.
    const struct
    {
        std::string path;
        const char* reason;
    } cases[] = {
        {doctest::assimpModel("invalid/OutOfMemory.off"), "vertex or polygon count too large"},
        {doctest::assimpModel("invalid/empty.off"), "OFF header format error: the file is empty"},
        {doctest::assimpModel("invalid/empty.ply"), "the file does not start with \"ply\""},
        {doctest::assimpModel("invalid/empty.obj"), "OBJ-file is too small."},
        {doctest::assimpModel("invalid/malformed.obj"), "OBJ: Invalid face index."},
        {doctest::assimpModel("invalid/empty.3ds"), "File is empty"},
        {doctest::assimpModel("invalid/empty.ase"), "File is empty"},
        {doctest::assimpModel("invalid/empty.lwo"), "too small to contain the IFF header"},
        {doctest::assimpModel("invalid/empty.md5mesh"), "Failed to read valid contents"},
        {doctest::assimpModel("invalid/empty.raw"), "File is empty"},
        {doctest::assimpModel("invalid/empty.smd"), "File is empty"},
        {doctest::assimpModel("invalid/empty.x"), "XFile is too small."},
        {doctest::assimpModel("invalid/emptyIrrMesh.xml"), "Unable to read a mesh"},
        // Assimp's own steps would crash on the scene its RAW importer makes of these.
        {doctest::assimpModel("RAW/WithColor.raw"),
         "Validation failed: A node of the scene-graph is nullptr"},
        {doctest::assimpModel("RAW/WithTexture.raw"), "Validation failed"},
        // Assimp's MDL importer reads past its arrays on this one: with the sanitizers' allocator
        // it crashed (its helper takes the fall), with glibc's, as the helper has it, it makes a
        // scene of no mesh.
        {qeltest::repoTestDataDir() + "/fuzzed/submodels-segv.mdl",
         "Validation failed: aiScene::mNumMeshes is 0"},
        {doctest::assimpModel("OFF/invalid.off"),
         "polygon 2 of 4 lists fewer vertices than its count (line 7)"},
        {stl + "empty.stl", "holds no facet."},
        {stl + "fourVertices.ascii.stl", "(line 7) has more than three vertices."},
        {stl + "incorrectFaceCounter.bin.stl", "claims 66 facets but holds only 4."},
        {stl + "missingNormal.ascii.stl", "(line 24) has a normal without three numbers."},
        {stl + "quad.ascii.stl", "(line 7) has more than three vertices."},
        {stl + "twoVertices.ascii.stl", "(line 6) has fewer than three vertices."},
        {qeltest::writeFile(dir, "bad.ply",
                            "ply\nformat ascii 1.0\nelement vertex 99999999999\nend_header\n1 2"),
         "an element's instance count is too large"},
        {qeltest::writeFile(dir, "bad.vtk",
                            "# vtk DataFile Version 2.0\nx\nASCII\nDATASET POLYDATA\nPOINTS 9 float\n"),
         "line 5: the file is too short for the 27 values announced"},
        {qeltest::writeFile(dir, "bad.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord"),
         "the file ends in field 'coord'"},
        {qeltest::writeFile(dir, "empty.wrl", "#VRML V2.0 utf8\nGroup { }\n"),
         "VRML file holds no Shape with an IndexedFaceSet"},
        {qeltest::writeFile(dir, "bad.xyz", "not numbers\n"), "bad.xyz' holds no point"},
        {qeltest::writeFile(dir, "bad.png", "\x89PNG\r\n\x1a\nbroken"),
         "its first chunk is not the PNG image header"},
        {qeltest::writeFile(dir, "bad.jpg", "\xff\xd8\xff\xe0 broken"), "the file ends before its pixels"},
        {qeltest::writeFile(dir, "bad.tga", "no image in here\n"),
         "it is no image of a format this program reads"},
        {qeltest::writeFile(dir, "bad.asf", ":bonedata\n begin\n name a\n"),
         "line 3: the file ends inside the bone data"},
        {qeltest::writeFile(dir, "bad.bvh", "HIERARCHY\nROOT Hips\n{\n OFFSET 0 0\n"),
         "line 4: an OFFSET needs three numbers"},
        {qeltest::writeFile(dir, "bad.amc", ":FULLY-SPECIFIED\n1\nroot 0 0\n"),
         "line 3: the file ends before"},
        {qeltest::writeFile(dir, "bad.glb", "glTF\x02"), "No suitable reader found"},
        {qeltest::writeFile(dir, "nomesh.gltf",
                            "{\"asset\": {\"version\": \"2.0\"}, \"scene\": 0, "
                            "\"scenes\": [{\"nodes\": [0]}], \"nodes\": [{\"name\": \"n\"}]}"),
         "the scene Assimp read is incomplete"},
        {qeltest::writeFile(dir, "noextension", "solid x\n"),
         "the file name has no extension to tell its format by"},
        {qeltest::writeFile(dir, "model.ply.gz", "\x1f\x8b\x08"),
         "the file is packed (.gz): unpack it and open the model inside"},
        {qeltest::writeFile(dir, "notes.abc", "text"), "no reader knows the extension \".abc\""},
        {dir + "/missing.obj", "Unable to open file"},
        {dir, "is a folder, not a file"},
    };
    // The document is shared by the cases and starts with a mesh, a skeleton and its motion. A
    // refused file then has something it could disturb, and bad.amc fails on its own content and
    // not for want of a skeleton to go to.
    qelMainDoc doc;
    ASSERT_TRUE(doc.importMesh(cube()));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(doc.importMesh(qeltest::repoTestDataDir() + "/mocap/backflip.asf"));
    testing::internal::GetCapturedStdout();
    for (const auto& c : cases) {
        // Snapshot and report are made anew for each file, so a reason left by an earlier case
        // cannot satisfy this one, and a change is blamed on the file that made it.
        const DocState before = DocState::of(doc);
        qelFileReport report;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = doc.importMesh(c.path);
        // Both captures end before the first check, so the messages of a failing check reach the
        // log.
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.path;
        EXPECT_TRUE(DocState::of(doc) == before) << c.path;
        EXPECT_NE(report.getReason().find(c.reason), std::string::npos)
            << c.path << ": " << report.getReason();
    }
}

namespace {

// An STL cube of side 1 from the origin, twelve facets with their normals or
// with 0 0 0 in their place, binary or ASCII.
std::string writeCubeStl(const std::string& dir, bool withNormals = true, bool binary = true)
{
    // Corners 0 to 3 go round the bottom at z = 0, and 4 to 7 stand above them in the same order
    // at z = 1.
    const V p[8] = {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0),
                    V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1)};
    // Each quad runs counter-clockwise seen from outside, so its winding agrees with the normal in
    // the same row below. For {0, 3, 2, 1} the edges (0, 1, 0) and (1, 0, 0) have the cross
    // product (0, 0, -1). With zeros written for the normals, the winding is all that tells which
    // way a face looks.
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    const V normals[6] = {V(0, 0, -1), V(0, 0, 1), V(0, -1, 0), V(0, 1, 0), V(1, 0, 0), V(-1, 0, 0)};
    std::vector<V> corners, facetNormals;
    std::vector<qelFaceIndices3<unsigned int>> facets;
    for (int f = 0; f < 6; ++f) {
        // Cuts a quad along the diagonal from its first to its third corner: {0, 3, 2, 1} becomes
        // 0, 3, 2 and 0, 2, 1.
        static const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const int* tri : halves) {
            // Each facet gets three corners of its own, as STL stores them: 36 in all, with facet
            // t using 3t to 3t + 2. Joining them is left to the import.
            const auto first = static_cast<unsigned int>(corners.size());
            for (int k = 0; k < 3; ++k)
                corners.push_back(p[quads[f][tri[k]]]);
            facets.emplace_back(first, first + 1, first + 2);
            facetNormals.push_back(withNormals ? normals[f] : V(0, 0, 0));
        }
    }
    // Each variant has its own name, such as cube-zero-ascii.stl, so several can lie in one folder
    // without overwriting each other.
    const std::string path = dir + "/cube" + (withNormals ? "" : "-zero") + (binary ? "" : "-ascii") + ".stl";
    // EXPECT and not ASSERT, because an ASSERT returns from the function without a value and is
    // only allowed where the return type is void.
    EXPECT_TRUE(qelSTLFileHandler::exportAs(path.c_str(), corners, facetNormals, facets, binary));
    return path;
}

// The grey levels of the lit grey pixels (the mesh's coloured markers left
// aside), grouped where they lie within 4 of each other.
std::vector<int> greyLevels(int width, int height)
{
    std::vector<unsigned char> rgba(static_cast<std::size_t>(4 * width * height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> levels;
    // A pixel counts if it is not black and its green and blue lie less than 8 from its red. What
    // is kept is the sum of the three channels, so levels run up to 765.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] > 0 && std::abs(rgba[i] - rgba[i + 1]) < 8 && std::abs(rgba[i] - rgba[i + 2]) < 8)
            levels.push_back(rgba[i] + rgba[i + 1] + rgba[i + 2]);
    std::sort(levels.begin(), levels.end());
    // A level is compared with the first one of its group, not with its neighbour. A ramp from 300
    // to 310 therefore splits into 300, 305 and 310 instead of joining into one group, and this is
    // how the count tells a flat face from a shaded ramp.
    std::vector<int> groups;
    for (const int level : levels)
        if (groups.empty() || level - groups.back() > 4)
            groups.push_back(level);
    return groups;
}

class MainDocImportLit : public qeltest::GLContextFixture
{
protected:
    // Set in the constructor, so it is done before SetUp and the test body run. Both drawing
    // methods take the viewport and the size of the read-back from these.
    MainDocImportLit() { width = height = 128; }

    // The cube lit from the viewer and turned to show three faces, as grey levels.
    std::vector<int> drawnCubeShades(qelMesh& cube) const
    {
        // glOrtho and the rotations multiply onto the current matrices, so a second call without
        // this reset would start from the first call's view.
        resetView();
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glOrtho(-1.2, 1.2, -1.2, 1.2, -5, 5);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_LIGHT0);
        // The calls reach the vertices in reverse: the cube is centred on the origin, turned by
        // -50 degrees about y, then by 35 about x. The normals of the three visible faces then
        // point towards the viewer by about 0.63, 0.57 and 0.53. They have to differ, or two faces
        // would share one shade and the count would drop below three.
        glRotatef(35, 1, 0, 0);
        glRotatef(-50, 0, 1, 0);
        glTranslatef(-0.5f, -0.5f, -0.5f);
        // An import gives the mesh a slide that begins away from its place, so without this the
        // cube could be drawn outside the view.
        cube.getAnimation().setTranslationEnabled(false);
        cube.render();
        return greyLevels(width, height);
    }

    // The mesh framed by its box, seen along -z and lit from the viewer, as BGR
    // pixels, top row first.
    cv::Mat drawnFramed(qelMesh& mesh) const
    {
        resetView();
        glViewport(0, 0, width, height);
        const V centre = mesh.getBBox()->getCenter();
        // Half the box's diagonal reaches from its centre to its corners, so a view of -r to r on
        // each axis holds the whole mesh, in depth as well.
        const double r = mesh.getBBox()->getDiagonalLength() / 2.0;
        glMatrixMode(GL_PROJECTION);
        glOrtho(-r, r, -r, r, -r, r);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_LIGHT0);
        glTranslatef(-centre.x, -centre.y, -centre.z);
        mesh.getAnimation().setTranslationEnabled(false);
        mesh.render();
        cv::Mat rgba(height, width, CV_8UC4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data);
        cv::Mat bgr;
        // OpenCV expects blue first and the top row first, while glReadPixels delivers RGBA from
        // the bottom row up. Channel 2 of the result is therefore red.
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        cv::flip(bgr, bgr, 0);
        return bgr;
    }
};

}  // namespace

TEST_F(MainDocImportLit, AnStlCubeKeepsSixFlatFacesAndACurvedSurfaceIsOnePiece)
{
    qelMainDoc doc;
    ASSERT_TRUE(doc.importMesh(writeCubeStl(qeltest::makeTempDir())));
    qelMesh& cube = *doc.getMeshes()->get(0);
    EXPECT_EQ(cube.nbFaces(), 12u);
    EXPECT_EQ(cube.nbVertices(), 24u) << "four corners of each face, not shared across its edges";
    ASSERT_EQ(cube.getVertexData()->normals.size(), 24u);
    // The vertices at an edge of the cube are not shared, so each corner can carry exactly its own
    // facet's normal. Within a face the two triangles do share the diagonal's corners, which makes
    // the 36 written corners 6 * 4 = 24.
    for (std::size_t t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cube.getVertexData()->normals[cube.getFaceData()->triangles[t][k]],
                      cube.getFaceData()->faceNormals[t]);

    // Three even shades, as three flat faces give; averaged corner normals
    // would shade each face in a ramp.
    EXPECT_EQ(drawnCubeShades(cube).size(), 3u) << "distinct shades of the lit cube";

    // The same cube with its corners shared across the edges shades each face in a ramp.
    qelMeshData::weldSmoothCorners(*cube.getVertexData(), *cube.getFaceData(), 91.0f);
    // The cube's faces meet at 90 degrees, just below the limit of 91, so the corners are joined
    // across the edges and only the 8 of the cube remain. The steps have to follow in this order:
    // weld, compute normals for the new vertices, then announce the change before drawing.
    ASSERT_EQ(cube.nbVertices(), 8u);
    cube.computeVerticesNormals(true);
    cube.meshChanged();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drawn in the view that drawnCubeShades left behind, with the slide still off; only the
    // buffers needed clearing.
    cube.render();
    EXPECT_GT(greyLevels(width, height).size(), 10u);

    // The bunny's facets join into one surface: a closed mesh has about half as
    // many vertices as facets, a soup three times as many.
    ASSERT_TRUE(qeltest::requireFile(doctest::bunnyStl()));
    ASSERT_TRUE(doc.importMesh(doctest::bunnyStl()));
    const qelMesh& bunny = *doc.getMeshes()->get(1);
    // The two bounds catch opposite errors: corners left unjoined would give three vertices per
    // facet, and joining too many would push the number below a third of the facets.
    EXPECT_LT(bunny.nbVertices(), bunny.nbFaces());
    EXPECT_GT(bunny.nbVertices(), bunny.nbFaces() / 3);
}

TEST_F(MainDocImportLit, AnStlCubeWithZeroNormalsIsLitAsTheCubeWithItsNormalsWritten)
{
    const std::string dir = qeltest::makeTempDir();
    qelMainDoc written;
    // The cube with its normals written sets the shades to match. Its file has another name than
    // the two written below, and its document stays apart from theirs.
    ASSERT_TRUE(written.importMesh(writeCubeStl(dir)));
    const std::vector<int> shades = drawnCubeShades(*written.getMeshes()->get(0));
    ASSERT_EQ(shades.size(), 3u);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        qelMainDoc doc;
        ASSERT_TRUE(doc.importMesh(writeCubeStl(dir, false, binary)));
        qelMesh& cube = *doc.getMeshes()->get(0);
        EXPECT_EQ(cube.nbVertices(), 24u) << "the faces meet at creases";
        // Unlit or black faces would be missing from the shades or shade otherwise.
        EXPECT_EQ(drawnCubeShades(cube), shades);
    }
}

TEST_F(MainDocImportLit, TheDuckIsDrawnWithItsTgaTextureAndAMissingTextureIsNamed)
{
    // Assimp's duck names its texture "./duckCM.tga". Beside it: the TGA, a PNG
    // of the same pixels (taken from the TGA here, apart from the engine's
    // readers), or nothing.
    const std::string source = doctest::assimpModel("Collada/duck.dae");
    const std::string tga = doctest::assimpModel("Collada/duckCM.tga");
    ASSERT_TRUE(qeltest::requireFile(source) && qeltest::requireFile(tga));
    const std::string dae = qeltest::readFile(source);
    const std::size_t named = dae.find("./duckCM.tga");
    ASSERT_NE(named, std::string::npos);
    const std::string withTga = qeltest::makeTempDir(), withPng = qeltest::makeTempDir(),
                      without = qeltest::makeTempDir();
    qeltest::writeFile(withTga, "duckCM.tga", qeltest::readFile(tga));
    qeltest::writeFile(withTga, "duck.dae", dae);
    // Decoded by the test support's own reader, so a mistake in the engine's TGA reader cannot
    // slip into the PNG it is compared with.
    const cv::Mat texture = qeltest::decodeTga(qeltest::readFile(tga));
    ASSERT_FALSE(texture.empty());
    ASSERT_TRUE(cv::imwrite(withPng + "/duckCM.png", texture));
    // The replacement is made on a copy, since the unchanged text is still needed for the third
    // folder. 12 is the length of "./duckCM.tga".
    qeltest::writeFile(withPng, "duck.dae", std::string(dae).replace(named, 12, "./duckCM.png"));
    qeltest::writeFile(without, "duck.dae", dae);

    // Uses a new document and report for each duck and hands the notes out through the parameter.
    // If there is not exactly one mesh it returns an empty picture, because a failed EXPECT does
    // not stop the lambda.
    const auto drawnDuck = [this](const std::string& dir, std::vector<std::string>& notes) {
        qelMainDoc doc;
        qelFileReport report;
        EXPECT_TRUE(doc.importMesh(dir + "/duck.dae")) << report.getReason();
        notes = report.getNotes();
        EXPECT_EQ(doc.getMeshes()->getSize(), 1u);
        return doc.getMeshes()->getSize() == 1 ? drawnFramed(*doc.getMeshes()->get(0)) : cv::Mat();
    };
    std::vector<std::string> notes;
    const cv::Mat fromTga = drawnDuck(withTga, notes);
    // front() is only evaluated if the check fails, and then the list has an entry.
    EXPECT_TRUE(notes.empty()) << notes.front();
    const cv::Mat fromPng = drawnDuck(withPng, notes);
    EXPECT_TRUE(notes.empty()) << notes.front();
    const cv::Mat untextured = drawnDuck(without, notes);
    EXPECT_EQ(notes, std::vector<std::string>{"the texture image '" + without +
                                              "/./duckCM.tga' was not read: the file does not exist"});

    // The texture's pixels on screen: as the PNG draws them, and unlike the untextured duck.
    ASSERT_FALSE(fromTga.empty());
    EXPECT_TRUE(qeltest::sameImage(fromTga, fromPng));
    // The duck covers the same pixels in all three: those of the last one drawn.
    const int duckPixels = pixelsUnlike({0, 0, 0}).count;
    const auto yellowPixels = [](const cv::Mat& bgr) {
        int n = 0;
        // Yellow here means red and green each more than twice the blue, with red above 60 to
        // leave out the dark. In BGR order (20, 160, 200) counts, while a grey (120, 120, 120)
        // does not.
        for (auto p = bgr.begin<cv::Vec3b>(); p != bgr.end<cv::Vec3b>(); ++p)
            n += (*p)[2] > 60 && (*p)[2] > 2 * (*p)[0] && (*p)[1] > 2 * (*p)[0];
        return n;
    };
    // More than half of the duck has to be yellow with the texture and less than a twentieth
    // without it, so shading or the edge of the outline cannot decide the result.
    EXPECT_GT(yellowPixels(fromTga), duckPixels / 2) << "of " << duckPixels;
    EXPECT_LT(yellowPixels(untextured), duckPixels / 20) << "of " << duckPixels;
}

// A model may name any file as its texture: an image that would have crashed,
// hung or flooded the program costs the model its texture, with a note that
// names the image and says why; the model opens.
TEST_F(MainDocImport, AModelNamingAHostileImageOpensUntexturedWithANote)
{
    const struct
    {
        const char* image;
        const char* reason;
    } images[] = {
        {"short.tga", "the file ends before its pixels"},
        {"huge-claim.jpg", "it claims 32760 by 32760 pixels, more than a texture can take"},
        {"zero.gif", "it claims 0 by 0 pixels"},
        {"short-rle.hdr", "the file ends before its pixels"},
        {"five-samples.dcm", "OpenCV's DICOM decoder crashed on it (Aborted)"},
    };
    const std::string triangle = "0 0 0, 1 0 0, 0 1 0";
    for (const auto& c : images) {
        SCOPED_TRACE(c.image);
        const std::string image = qeltest::repoTestDataDir() + "/images-hostile/" + c.image;
        ASSERT_TRUE(qeltest::requireFile(image));
        const std::string dir = qeltest::makeTempDir();
        // The image is copied beside the model, because both models name it without a folder.
        qeltest::writeFile(dir, c.image, qeltest::readFile(image));
        qeltest::writeFile(dir, "m.mtl", std::string("newmtl skin\nmap_Kd ") + c.image + "\n");
        const std::string obj = qeltest::writeFile(
            dir, "model.obj",
            "mtllib m.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
            "f 1/1 2/2 3/3\n");
        const std::string wrl = qeltest::writeFile(
            dir, "model.wrl",
            std::string("#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url \"") +
                c.image + "\" } }\ngeometry IndexedFaceSet { coord Coordinate { point [" + triangle +
                "] } coordIndex [0 1 2 -1] } }\n");
        // The same picture is named once through an OBJ's material file and once by a VRML
        // ImageTexture, and both have to end in the same note.
        for (const std::string& model : {obj, wrl}) {
            SCOPED_TRACE(model);
            qelMainDoc doc;
            qelFileReport report;
            ASSERT_TRUE(doc.importMesh(model)) << report.getReason();
            ASSERT_EQ(doc.getMeshes()->getSize(), 1u);
            EXPECT_FALSE(doc.getMeshes()->get(0)->getTexture2D()->isEnabled());
            const std::string note =
                "the texture image '" + dir + "/" + c.image + "' was not read: " + c.reason;
            // The whole list is compared, so a second note about the same picture would fail as
            // well.
            EXPECT_EQ(report.getNotes(), std::vector<std::string>{note});
        }
    }
}

namespace {

// Counts the times a file is opened, by anyone, from now on.
class OpenCount
{
public:
    // The descriptor has to exist before the watch is added to it, and members are initialised in
    // the order they are declared, so m_inotify must stay declared before m_watch. IN_NONBLOCK
    // lets count() return once the queue is empty instead of waiting, and IN_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    explicit OpenCount(const std::string& path)
        : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(inotify_add_watch(m_inotify, path.c_str(), IN_OPEN))
    {}
    // Closing the inotify descriptor removes its watch too. Copying is ruled out below because two
    // objects would close the same descriptor.
    ~OpenCount() { ::close(m_inotify); }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;

    // Either call reports failure as a negative number; without this check a failed watch would
    // look like a file nobody opened.
    bool isWatching() const { return m_inotify >= 0 && m_watch >= 0; }
    // Reads the events that have queued up and adds them to the total, which keeps growing over
    // repeated calls. It returns when read gives nothing more, which on this descriptor is an
    // error result and not a wait.
    int count()
    {
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t n = ::read(m_inotify, events, sizeof events);
            if (n <= 0)
                return m_opened;
            // One read may deliver several events of differing length: a 16-byte header and then
            // len bytes of name. Two events without a name start at 0 and 16.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_OPEN)
                    ++m_opened;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_inotify;
    int m_watch;
    int m_opened = 0;
};

}  // namespace

// A model whose three materials name one picture reads it once: a sound one
// textures the three meshes, a refused one is one note.
TEST_F(MainDocImport, AModelReadsEachTextureItNamesOnce)
{
    const std::string dir = qeltest::makeTempDir();
    ASSERT_TRUE(cv::imwrite(dir + "/sound.png", cv::Mat(16, 16, CV_8UC3, cv::Scalar(10, 20, 30))));
    const std::string manyScans = qeltest::repoTestDataDir() + "/images-hostile/many-scans.jpg";
    ASSERT_TRUE(qeltest::requireFile(manyScans));
    qeltest::writeFile(dir, "refused.jpg", qeltest::readFile(manyScans));
    for (const std::string image : {"sound.png", "refused.jpg"}) {
        SCOPED_TRACE(image);
        const std::string path = dir + "/" + image;
        std::string reason;
        // One read of a picture may open the file more than once, so the number is measured on a
        // single read rather than assumed to be 1.
        int oneRead = 0;
        {
            // The inner block ends this watch before the model is imported, and the import gets a
            // counter that starts at zero.
            OpenCount opens(path);
            ASSERT_TRUE(opens.isWatching());
            QVD::qelImageFile::read(path, reason);
            oneRead = opens.count();
        }
        ASSERT_GE(oneRead, 1);
        std::string materials, faces;
        // Three materials under different names point to the same picture, and each has a face, so
        // the model comes out as three meshes that each ask for the texture.
        for (const char* name : {"a", "b", "c"}) {
            materials += std::string("newmtl ") + name + "\nmap_Kd " + image + "\n";
            faces += std::string("usemtl ") + name + "\nf 1/1 2/2 3/3\n";
        }
        qeltest::writeFile(dir, "m.mtl", materials);
        const std::string obj = qeltest::writeFile(
            dir, "model.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n" + faces);
        OpenCount opens(path);
        qelMainDoc doc;
        qelFileReport report;
        ASSERT_TRUE(doc.importMesh(obj)) << report.getReason();
        // Three separate reads would give three times oneRead. This holds for the refused picture
        // too, so a refusal has to be remembered like a success.
        EXPECT_EQ(opens.count(), oneRead);
        ASSERT_EQ(doc.getMeshes()->getSize(), 3u);
        const bool sound = image == "sound.png";
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(meshAt(doc, i).getTexture2D()->isEnabled(), sound) << i;
        if (sound) {
            EXPECT_TRUE(report.getNotes().empty());
        } else {
            // The reason has to be the one the direct read gave, and it appears once although
            // three materials ran into it.
            EXPECT_EQ(report.getNotes(),
                      std::vector<std::string>{"the texture image '" + path + "' was not read: " + reason});
        }
    }
}

TEST_F(MainDocImport, VerticesThatAreNotFiniteAreLeftOutAndNoted)
{
    const std::string dir = qeltest::makeTempDir();
    // The notes count vertices from 1, in the file's order. In w0.off the third vertex (1, 1, 0,
    // 0) is divided by its w of 0; the triangle 0 1 2 uses it and goes, while 0 1 3 stays. In
    // nan.ply both triangles touch a bad vertex, yet the two finite points are still kept as a
    // mesh.
    const struct
    {
        std::string path;
        // What should be left after the import. In inf.stl, 1e39 is beyond the largest float,
        // about 3.4e38, and becomes infinite. The second facet goes with it, and so does its
        // corner (5, 5, 5), while (0, 1, 0) also belongs to the first facet: 3 vertices remain.
        std::size_t vertices, triangles;
        std::string note;
    } cases[] = {
        // A point at infinity: w = 0.
        {qeltest::writeFile(dir, "w0.off",
                            "4OFF\n4 2 0\n0 0 0 1\n1 0 0 1\n1 1 0 0\n0 1 0 1\n3 0 1 2\n3 0 1 3\n"),
         3, 1, "vertex 3 of 4 was not finite; it and the 1 triangle using it were left out"},
        {qeltest::writeFile(
             dir, "nan.ply",
             "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
             "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
             "0 0 0\nnan 0 0\n1 1 0\ninf 1 0\n3 0 1 2\n3 0 2 3\n"),
         2, 0,
         "2 of 4 vertices were not finite (the first is vertex 2); they and the 2 triangles using them were "
         "left out"},
        {qeltest::writeFile(
             dir, "inf.stl",
             "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
             "endloop\nendfacet\nfacet normal 0 0 1\nouter loop\nvertex 5 5 5\nvertex 1e39 0 0\n"
             "vertex 0 1 0\nendloop\nendfacet\nendsolid s\n"),
         3, 1, "vertex 5 of 6 was not finite; it and the 1 triangle using it were left out"},
        {qeltest::writeFile(dir, "nan.xyz", "1 2 3\nnan 0 0\n4 5 6\n"), 2, 0,
         "vertex 2 of 3 was not finite; it was left out"},
    };
    for (const auto& c : cases) {
        qelMainDoc doc;
        qelFileReport report;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool ok = doc.importMesh(c.path);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << c.path << ": " << report.getReason();
        const qelMesh& mesh = meshAt(doc, 0);
        EXPECT_EQ(mesh.nbVertices(), c.vertices) << c.path;
        EXPECT_EQ(mesh.nbFaces(), c.triangles) << c.path;
        for (const V& p : mesh.getVertexData()->vertices)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.path;
        // A single infinite vertex would stretch the box without limit, and the slide and the
        // framing are derived from the box.
        EXPECT_TRUE(std::isfinite(mesh.getBBox()->getDiagonalLength())) << c.path;
        EXPECT_EQ(report.getNotes(), std::vector<std::string>{c.note}) << c.path;
    }
    // Nothing finite: nothing to show.
    qelMainDoc doc;
    qelFileReport report;
    testing::internal::CaptureStderr();
    // One bad coordinate is enough to drop a vertex, so both of these go. With no point left the
    // import is refused with a reason, not accepted with a note.
    EXPECT_FALSE(doc.importMesh(qeltest::writeFile(dir, "all.xyz", "nan 0 0\n1 inf 0\n")));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(report.getReason(), "none of the 2 vertices is finite");
    EXPECT_EQ(doc.getMeshes()->getSize(), 0u);
}

TEST_F(MainDocImport, WhatAReaderPassedOverReachesTheCaller)
{
    const std::string dir = qeltest::makeTempDir();
    qelMainDoc doc;
    // One report spans both imports, so it collects their notes in the order of the calls: the cut
    // line first, the false count second. Notes do not make a refusal; each file still opened with
    // the points that could be read.
    qelFileReport report;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(doc.importMesh(qeltest::writeFile(dir, "cut.xyz", "1 2 3\n4 5 6\n7 8")));
    ASSERT_TRUE(doc.importMesh(qeltest::writeFile(dir, "lying.pts", "Number of Vertices : 9\n1 2 3\n")));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(report.isRefused());
    ASSERT_EQ(report.getNotes().size(), 2u);
    EXPECT_NE(report.getNotes()[0].find("the file was cut short there"), std::string::npos);
    EXPECT_EQ(report.getNotes()[1], "line 1 claims 9 points, but the file holds 1");
}
