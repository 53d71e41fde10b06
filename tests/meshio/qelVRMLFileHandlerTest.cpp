/*
 * Tests of the VRML and Inventor reader and writers. Most of them write a scene as text to a
 * temporary file, run the handler on it with stderr captured, and check the success flag, the
 * messages and the meshes, which come back together in an Outcome. Hand-made scenes cover headers,
 * faults, materials, transforms and limits on nesting and instancing. Sample files are compared
 * with what VTK and Coin make of them, and written files are checked byte for byte and read back.
 * The last test needs a GL context because it loads textures.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "VrmlPeers.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qelVRMLFileHandler.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "support/GLContextFixture.h"
#include "support/TestData.h"

namespace fs = std::filesystem;
using QVD::qelMesh;
using QVD::qelMeshList;
using QVD::qelVRMLFileHandler;

namespace {

// Result of one read. The handler is kept alive here because mesh() hands out plain pointers into
// its mesh list: they must not be used after the Outcome is gone.
struct Outcome
{
    bool ok = false;
    std::string messages;
    std::unique_ptr<qelVRMLFileHandler> handler = std::make_unique<qelVRMLFileHandler>();
    std::string path;

    qelMesh* mesh(std::size_t i) const { return handler->getMeshes()->get(i); }
    std::size_t count() const { return handler->getMeshes()->getSize(); }
};

// Captures stderr around execute() alone. GoogleTest allows one stderr capture at a time, so a
// caller must not have one open when it calls this or readText().
Outcome readFile(const std::string& path)
{
    Outcome o;
    o.path = path;
    testing::internal::CaptureStderr();
    o.ok = o.handler->execute(path.c_str());
    o.messages = testing::internal::GetCapturedStderr();
    return o;
}

// The name matters to callers that check labels: a mesh is expected to carry the file's name,
// "model.wrl" by default, as its label.
Outcome readText(const std::string& text, const std::string& name = "model.wrl")
{
    return readFile(qeltest::writeFile(qeltest::makeTempDir(), name, text));
}

// The message in the reader's form, with any descriptor number.
bool reported(const std::string& stderrText, const std::string& message)
{
    // The message is matched literally: every character with a meaning in a regular expression
    // gets a backslash first, so "(first 7)" becomes "\(first 7\)" and doesn't form a group. The
    // blank lines before and after belong to the expected form.
    const std::regex form("\n\nFile descriptor -?[0-9]+: " +
                          std::regex_replace(message, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          "\n\n");
    return std::regex_search(stderrText, form);
}

std::string slurp(const std::string& path)
{
    // Opened as binary so that the bytes arrive unchanged, which the gzip data and the
    // byte-for-byte comparisons of written files rely on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kV2 = "#VRML V2.0 utf8\n";

// Both arguments are pasted in as they are. The appearance has to be a complete field, and the
// geometry fields may be broken on purpose to make a faulty scene.
std::string shape(const std::string& geometryFields, const std::string& appearance = "")
{
    return "Shape {\n" + appearance + " geometry IndexedFaceSet {\n" + geometryFields + "\n }\n}\n";
}

const std::string kTriangle = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } coordIndex [ 0 1 2 -1 ]";

// Lists the corner indices face after face, so one comparison covers the number of triangles,
// their order and their winding.
std::vector<unsigned int> flat(const qelMesh& m)
{
    std::vector<unsigned int> v;
    for (const auto& t : m.getFaceData()->triangles)
        v.insert(v.end(), {t.V1(), t.V2(), t.V3()});
    return v;
}

void expectPoint(const QVD::Vector3<float>& p, double x, double y, double z, double tol = 1e-5)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

}  // namespace

// The expected numbers are 0 for VRML 1.0, 1 for Inventor 2.1, 2 for VRML 2.0 and -1 for other
// headers. A lone "#VRML" is reported as a format error and still gives 2. The words are
// case-sensitive and may stand on separate lines.
TEST(qelVRMLFileHandlerTest, HeaderVersionByTheFirstTwoWords)
{
    const struct
    {
        const char* text;
        int version;
        bool message;
    } cases[] = {
        {"#VRML V1.0 ascii\n", 0, false},
        {"#Inventor V2.1 ascii\n", 1, false},
        {"#VRML V2.0 utf8\n", 2, false},
        {"#vrml V2.0 utf8\n", -1, false},
        {"#VRML V3.0 utf8\n", -1, false},
        {"#VRML\n", 2, true},
        {"\n\n  #VRML\n V1.0 ascii\n", 0, false},
        // Blank lines before the header, as many as a generated file may carry.
        {"", 2, false},
    };
    const std::string dir = qeltest::makeTempDir();
    for (const auto& c : cases) {
        // The row without text gets a generated one: 80000 line breaks, then blanks, a tab and
        // another line break before the header. White space in front must be skipped whatever its
        // length.
        const std::string text = *c.text ? c.text : std::string(80000, '\n') + "  \t\n#VRML V2.0 utf8\n";
        const std::string path = qeltest::writeFile(dir, "h.wrl", text);
        // Capturing anew for each row ties a message to the row that caused it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(qelVRMLFileHandler::readVRMLHeaderVersion(path.c_str()), c.version) << c.text;
        EXPECT_EQ(reported(testing::internal::GetCapturedStderr(), "VRML header format error"), c.message)
            << c.text;
    }
    // A file that cannot be opened gives 0, the same number as a VRML 1.0 header, so the result
    // alone doesn't tell the two apart.
    EXPECT_EQ(qelVRMLFileHandler::readVRMLHeaderVersion((dir + "/missing.wrl").c_str()), 0);
}

TEST(qelVRMLFileHandlerTest, EachFaultHasItsMessage)
{
    // The Separator is left open here: each row that uses this text adds its own closing brace,
    // with or without a face set before it.
    const std::string v1 = "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n";
    const struct
    {
        std::string text;
        // The two static readers are given a VRML 1.0 file while they are told to expect other
        // header words, which makes the header check fail before any geometry counts.
        int reader;  // 0 execute, 1 readVRML1 expecting Inventor, 2 readVRML2 expecting VRML 2.0
        // The ending "v" belongs to a point list that is not made of whole triples, here the five
        // numbers 0 0 0 1 0. The ending "t" belongs to a face with fewer than three corners, here
        // 0, 1.
        std::string message;
    } cases[] = {
        {"#VRML\n", 0, "VRML header format error"},
        {v1 + "}", 1, "VRML1 header format error"},
        {v1 + "}", 2, "VRML2 header format error"},
        {"#VRML V1.0 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 ] } IndexedFaceSet { coordIndex [ 0 "
         "] } }",
         0, "VRML file format error: v"},
        {v1 + "IndexedFaceSet { coordIndex [ 0, 1, -1 ] } }", 0, "VRML file format error: t"},
    };
    const std::string dir = qeltest::makeTempDir();
    for (const auto& c : cases) {
        const std::string path = qeltest::writeFile(dir, "m.wrl", c.text);
        // Filled by the static readers only. It must still be empty after a refusal, as must the
        // handler's own list when execute() is used.
        qelMeshList list;
        testing::internal::CaptureStderr();
        bool ok = true;
        if (c.reader == 0) {
            qelVRMLFileHandler h;
            ok = h.execute(path.c_str());
            EXPECT_EQ(h.getMeshes()->getSize(), 0u) << c.message;
        } else if (c.reader == 1) {
            ok = qelVRMLFileHandler::readVRML1(&list, path.c_str(), "#Inventor", "V2.1");
        } else {
            // The result is compared with HeaderMismatch instead of being taken as a yes or no, so
            // ok is set by hand to pass the check shared by the three branches.
            EXPECT_EQ(qelVRMLFileHandler::readVRML2(&list, path.c_str(), "#VRML", "V2.0"),
                      qelVRMLFileHandler::HeaderMismatch);
            ok = false;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.message;
        EXPECT_TRUE(reported(err, c.message)) << c.message << " in: " << err;
        EXPECT_EQ(list.getSize(), 0u);
    }
}

// Both version 1 headers must give the same mesh from the same body, so the rows differ in the
// header or in the way the faces are listed.
TEST(qelVRMLFileHandlerTest, VRML1FourPointsWithFacesOfAnySize)
{
    const struct
    {
        const char* header;
        const char* indices;
        // Corner indices after fanning from a face's first corner: 0, 1, 2, 3 gives (0, 1, 2) and
        // (0, 2, 3), and the following face 1, 2, 3 brings the row to nine indices.
        std::vector<unsigned int> triangles;
    } cases[] = {
        {"#VRML V1.0 ascii", "0, 1, 2, -1, 0, 2, 3, -1", {0, 1, 2, 0, 2, 3}},
        {"#Inventor V2.1 ascii", "0, 1, 2, -1, 0, 2, 3, -1", {0, 1, 2, 0, 2, 3}},
        // A quad is fanned, and the faces after it are read.
        {"#VRML V1.0 ascii", "0, 1, 2, 3, -1, 1, 2, 3, -1", {0, 1, 2, 0, 2, 3, 1, 2, 3}},
        // Commas are white space; the last face needs no -1.
        {"#VRML V1.0 ascii", "0 1 2 -1 0 2 3", {0, 1, 2, 0, 2, 3}},
    };
    for (const auto& c : cases) {
        const Outcome o =
            readText(std::string(c.header) +
                     "\nSeparator {\n Coordinate3 {\n  point [\n   0 0 0,\n   1 0 0,\n   1 1 0,\n"
                     "   0 1 0,\n  ]\n }\n IndexedFaceSet {\n  coordIndex [ " +
                     c.indices + " ]\n }\n}\n");
        ASSERT_TRUE(o.ok) << c.indices << o.messages;
        ASSERT_EQ(o.count(), 1u);
        const qelMesh& m = *o.mesh(0);
        EXPECT_EQ(m.getId(), 0u);
        EXPECT_EQ(m.getLabel(), "model.wrl");
        // The point list ends with a comma after the fourth point. It must not count as the start
        // of a fifth.
        ASSERT_EQ(m.nbVertices(), 4u);
        expectPoint(m.getVertexData()->vertices[3], 0, 1, 0);
        EXPECT_EQ(flat(m), c.triangles) << c.indices;
    }
}

// A version 1 scene with nothing to draw is a success with an empty list. A version 2 scene
// without a shape is refused instead, as the "no shape" row of BadInputIsRefusedWithAMessage
// expects.
TEST(qelVRMLFileHandlerTest, VRML1WithoutCoordinatesGivesNoMesh)
{
    const Outcome o = readText("#VRML V1.0 ascii\nSeparator { Material { diffuseColor 1 0 0 } }\n");
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.count(), 0u);
}

TEST(qelVRMLFileHandlerTest, ShapesAreMeshesWithRunningIds)
{
    // The comment line holds an opening brace that is never closed. If comments were not skipped,
    // it would add a shape or upset the balance of braces.
    const Outcome o = readText(kV2 + "# a comment naming a Shape {\n" + shape(kTriangle) +
                               shape("coord Coordinate { point [ 0 0 1, 1 0 1, 1 1 1, 0 1 1, 0.5 1.5 1 ] }"
                                     " coordIndex [ 0 1 2 3 4 -1 ]"));
    ASSERT_TRUE(o.ok) << o.messages;
    ASSERT_EQ(o.count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Ids start at 0 and follow the order of the shapes in the file.
        EXPECT_EQ(o.mesh(i)->getId(), i);
        EXPECT_EQ(o.mesh(i)->getFilePath(), o.path);
        EXPECT_EQ(o.mesh(i)->getLabel(), "model.wrl");
    }
    EXPECT_EQ(o.mesh(0)->nbVertices(), 3u);
    EXPECT_EQ(flat(*o.mesh(0)), (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_EQ(o.mesh(1)->nbVertices(), 5u);
    // A pentagon as a fan of three triangles.
    EXPECT_EQ(flat(*o.mesh(1)), (std::vector<unsigned int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
}

// Each row sets one material field, and -1 in a column means that the property must equal that of
// a mesh no file has touched. A given field with numbers missing is filled up differently:
// specularColor 0.1 becomes 0.1, 0.9, 0.9 with alpha 1.
TEST(qelVRMLFileHandlerTest, MaterialFieldsAndTheirDefaults)
{
    const struct
    {
        const char* fields;
        std::array<float, 3> diffuse;
        std::array<float, 4> specular;
        float ambient;
        // In GL's range: 0.5 becomes 0.5 * 128 = 64, and 3, which lies above VRML's range, ends at
        // the upper limit of 128 instead of 384.
        float shininess;
    } cases[] = {
        // A colour with two numbers keeps the default blue; an empty field the defaults.
        {"diffuseColor 0.5 0.4", {0.5f, 0.4f, 0.9f}, {-1, 0, 0, 0}, -1, -1},
        {"specularColor 0.1", {-1, 0, 0}, {0.1f, 0.9f, 0.9f, 1.0f}, -1, -1},
        {"ambientIntensity 0.4", {-1, 0, 0}, {-1, 0, 0, 0}, 0.4f, -1},
        {"ambientIntensity", {-1, 0, 0}, {-1, 0, 0, 0}, 0.2f, -1},
        // VRML gives shininess in [0, 1], GL in [0, 128].
        {"shininess 0.5", {-1, 0, 0}, {-1, 0, 0, 0}, -1, 64.0f},
        {"shininess", {-1, 0, 0}, {-1, 0, 0, 0}, -1, 32.0f},
        {"shininess 3", {-1, 0, 0}, {-1, 0, 0, 0}, -1, 128.0f},
    };
    // Source of the values expected for fields that a row doesn't mention, so the test doesn't
    // repeat the material's own defaults as numbers.
    const qelMesh untouched(0, "");
    for (const auto& c : cases) {
        const Outcome o =
            readText(kV2 + shape(kTriangle, std::string("appearance Appearance { material Material { ") +
                                                c.fields + " } }\n"));
        ASSERT_TRUE(o.ok) << c.fields << o.messages;
        const QVD::qelMaterial& m = *o.mesh(0)->getMaterial();
        const QVD::qelMaterial& d = *untouched.getMaterial();
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(m.getDiffuseColor()[k], c.diffuse[0] < 0 ? d.getDiffuseColor()[k] : c.diffuse[k])
                << c.fields;
            // The single ambientIntensity fills all three ambient channels: 0.4 gives 0.4, 0.4,
            // 0.4, whatever the diffuse colour is.
            EXPECT_FLOAT_EQ(m.getAmbientColor()[k], c.ambient < 0 ? d.getAmbientColor()[k] : c.ambient)
                << c.fields;
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(m.getSpecularColor()[k],
                            c.specular[0] < 0 ? d.getSpecularColor()[k] : c.specular[k])
                << c.fields;
        EXPECT_FLOAT_EQ(m.getShininess(), c.shininess < 0 ? d.getShininess() : c.shininess) << c.fields;
    }
}

// The second shape defines nothing itself and takes its points, colours and texture coordinates
// from the first by name. It must end up with a full set of its own, while its index list, given
// in reverse, stays separate.
TEST(qelVRMLFileHandlerTest, UseOfDefinedCoordinatesColoursAndTextureCoordinates)
{
    const Outcome o = readText(
        kV2 +
        shape("coord DEF P Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
              "color DEF C Color { color [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
              "texCoord DEF T TextureCoordinate { point [ 0 0, 1 0, 1 1 ] }\n coordIndex [ 0 1 2 -1 ]") +
        shape("coord USE P color USE C texCoord USE T coordIndex [ 2 1 0 -1 ]"));
    ASSERT_TRUE(o.ok) << o.messages;
    ASSERT_EQ(o.count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const QVD::VertexData& vd = *o.mesh(i)->getVertexData();
        ASSERT_EQ(vd.vertices.size(), 3u);
        ASSERT_EQ(vd.colors.size(), 3u);
        ASSERT_EQ(vd.texCoords.size(), 3u);
        expectPoint(vd.vertices[1], 1, 0, 0);
        EXPECT_FLOAT_EQ(vd.colors[2].b, 1.0f);
        // A VRML colour has three numbers, so the alpha of 1 is supplied by the reader.
        EXPECT_FLOAT_EQ(vd.colors[2].a, 1.0f);
        EXPECT_FLOAT_EQ(vd.texCoords[2].y, 1.0f);
    }
    EXPECT_EQ(flat(*o.mesh(1)), (std::vector<unsigned int>{2, 1, 0}));
}

// Colours and texture coordinates are kept only if there is exactly one for each of the three
// points. Two colours or four texture coordinates are dropped, as is colorPerVertex FALSE. A
// separate index list is accepted when it repeats coordIndex, as 0 1 2 -1 does, and makes the
// values be dropped when it differs, as 2 1 0 -1 does.
TEST(qelVRMLFileHandlerTest, ColoursAndTextureCoordinatesOnlyOnePerVertex)
{
    const std::string coords = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } coordIndex [ 0 1 2 -1 ]\n";
    const struct
    {
        const char* fields;
        std::size_t colours;
        std::size_t uvs;
    } cases[] = {
        {"color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] }", 3, 0},
        {"color Color { color [ 1 0 0, 0 1 0 ] }", 0, 0},
        {"color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } colorPerVertex FALSE", 0, 0},
        {"color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } colorIndex [ 0 1 2 -1 ]", 3, 0},
        {"color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } colorIndex [ 2 1 0 -1 ]", 0, 0},
        {"texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] }", 0, 3},
        {"texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }", 0, 0},
        {"texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] } texCoordIndex [ 0 0 0 -1 ]", 0, 0},
    };
    for (const auto& c : cases) {
        const Outcome o = readText(kV2 + shape(coords + c.fields));
        // Values that don't fit are left out without failing the read: the shape still arrives,
        // just without them.
        ASSERT_TRUE(o.ok) << c.fields << o.messages;
        EXPECT_EQ(o.mesh(0)->getVertexData()->colors.size(), c.colours) << c.fields;
        EXPECT_EQ(o.mesh(0)->getVertexData()->texCoords.size(), c.uvs) << c.fields;
    }
}

TEST(qelVRMLFileHandlerTest, NestedTransformsAndSeparatorsApply)
{
    // Outer translation by (1, 0, 0); inner scale 2 and a quarter turn about z,
    // both about the centre (1, 0, 0): (2, 0, 0) -> (1, 2, 0) -> (2, 2, 0).
    const std::string inner = "coord Coordinate { point [ 2 0 0, 1 0 0, 1 0 1 ] } coordIndex [ 0 1 2 -1 ]";
    const Outcome v2 =
        readText(kV2 +
                 "Transform { translation 1 0 0 children [ Transform { center 1 0 0 rotation 0 0 1 "
                 "1.5707963267948966 scale 2 2 2 children [ " +
                 shape(inner) + " ] } ] }\n" + shape(kTriangle));
    ASSERT_TRUE(v2.ok) << v2.messages;
    ASSERT_EQ(v2.count(), 2u);
    expectPoint(v2.mesh(0)->getVertexData()->vertices[0], 2, 2, 0);
    // This point is the centre itself, so scale and turn leave it at (1, 0, 0) and only the outer
    // translation moves it.
    expectPoint(v2.mesh(0)->getVertexData()->vertices[1], 2, 0, 0);
    // From (1, 0, 1) the scale about the centre gives (1, 0, 2), the turn about z changes nothing,
    // and the translation gives (2, 0, 2).
    expectPoint(v2.mesh(0)->getVertexData()->vertices[2], 2, 0, 2);
    // The transform stays inside its children.
    expectPoint(v2.mesh(1)->getVertexData()->vertices[1], 1, 0, 0);

    // In version 1 a transform acts on what follows it in the same Separator. The inner
    // translation must end with its Separator, and the Scale must reach the second face set
    // although its points were listed before the Scale.
    const Outcome v1 = readText(
        "#VRML V1.0 ascii\nSeparator {\n Separator { Translation { translation 0 0 5 }\n"
        "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n"
        " Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n Scale { scaleFactor 3 3 3 }\n"
        " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n");
    ASSERT_TRUE(v1.ok) << v1.messages;
    ASSERT_EQ(v1.count(), 2u);
    expectPoint(v1.mesh(0)->getVertexData()->vertices[2], 1, 1, 5);
    // The point (1, 1, 0) is scaled by 3 to (3, 3, 0). A z of 5 here would mean that the
    // translation had leaked out of the inner Separator.
    expectPoint(v1.mesh(1)->getVertexData()->vertices[2], 3, 3, 0);
}

// Of three faces, 0 1 7 and 0 -4 1 point outside the three points and are dropped, while 0 1 2
// stays and the read succeeds. A negative index other than -1 is a bad index, not the end of a
// face. The message gives the number of refused faces and the first offending index, 7.
TEST(qelVRMLFileHandlerTest, FaceWithAnIndexOutsideThePointsIsRefused)
{
    const Outcome o = readText(kV2 + shape("coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }"
                                           " coordIndex [ 0 1 7 -1 0 1 2 -1 0 -4 1 -1 ]"));
    ASSERT_TRUE(o.ok) << o.messages;
    EXPECT_EQ(flat(*o.mesh(0)), (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_TRUE(reported(o.messages, "VRML faces refused: 2 with an index outside the 3 points (first 7)"))
        << o.messages;
}

TEST(qelVRMLFileHandlerTest, ClockwiseFacesAreTurned)
{
    const Outcome o = readText(kV2 + shape(kTriangle + " ccw FALSE"));
    ASSERT_TRUE(o.ok) << o.messages;
    // The first corner stays and the other two change places, which reverses the winding: 0, 1, 2
    // becomes 0, 2, 1.
    EXPECT_EQ(flat(*o.mesh(0)), (std::vector<unsigned int>{0, 2, 1}));
}

// Here a refusal means no success, no meshes and a message with a file descriptor. The wording is
// left open, because the exact texts are checked in other tests.
TEST(qelVRMLFileHandlerTest, BadInputIsRefusedWithAMessage)
{
    // The compressed bytes of a file that would be valid if unpacked. They are read back raw and
    // then written under a plain .wrl name, so the reader meets them as the content of an ordinary
    // file.
    std::string gz;
    {
        const std::string plain = kV2 + shape(kTriangle);
        const std::string dir = qeltest::makeTempDir();
        gzFile f = gzopen((dir + "/m.wrl.gz").c_str(), "wb");
        gzwrite(f, plain.data(), static_cast<unsigned>(plain.size()));
        gzclose(f);
        gz = slurp(dir + "/m.wrl.gz");
    }
    const std::string triangle = kV2 + shape(kTriangle);
    const struct
    {
        const char* what;
        // A std::string and not a C string, because the binary row contains a zero byte that would
        // otherwise cut the text short.
        std::string text;
    } cases[] = {
        {"truncated", triangle.substr(0, triangle.size() / 2)},
        {"unbalanced", triangle + "}\n"},
        {"unbalanced bracket",
         kV2 + shape("coord Coordinate { point [ 0 0 0, 1 0 0 } coordIndex [ 0 1 2 -1 ]")},
        {"binary", kV2 + std::string("Shape {\x01\x02\0\xff\xfe geometry", 22)},
        {"gzip", gz},
        {"empty", ""},
        {"lower-case header", "#vrml V2.0 utf8\n" + shape(kTriangle)},
        {"no shape", kV2 + "Group { children [ ] }\n"},
        {"unterminated string", kV2 + "WorldInfo { title \"open\n" + shape(kTriangle)},
        {"nested too deeply", kV2 + std::string(5000, '[')},
        {"deep nodes", kV2 +
                           [] {
                               // Each round opens a brace and a bracket, which makes 6000 levels
                               // that are never closed. Reading that by recursion needs a limit on
                               // the depth, or the stack could run out before the end of the text
                               // is reached.
                               std::string s;
                               for (int i = 0; i < 3000; ++i)
                                   s += "Group { children [ ";
                               return s;
                           }()},
    };
    for (const auto& c : cases) {
        const Outcome o = readText(c.text);
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_EQ(o.count(), 0u) << c.what;
        EXPECT_NE(o.messages.find("File descriptor"), std::string::npos) << c.what << ": " << o.messages;
    }
    // A file that cannot be opened must be reported too, but the form of that message is not fixed
    // here.
    const Outcome missing = readFile(qeltest::makeTempDir() + "/none.wrl");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.messages.empty());
}

// Every group after the first uses the one before it twice, so the number of shapes doubles from
// group to group: G0 holds 1, G1 holds 2, and G39 alone would hold 2^39, about 550 billion, from a
// text of a few kilobytes. The reader has to stop while it expands the scene and give back
// nothing.
TEST(qelVRMLFileHandlerTest, UseInstancingCannotExplode)
{
    std::string text = kV2 + "DEF G0 Group { children [ " + shape(kTriangle) + " ] }\n";
    for (int i = 1; i < 40; ++i)
        text += "DEF G" + std::to_string(i) + " Group { children [ USE G" + std::to_string(i - 1) + " USE G" +
                std::to_string(i - 1) + " ] }\n";
    const Outcome o = readText(text);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.count(), 0u);
    EXPECT_TRUE(reported(o.messages, "VRML scene graph too large")) << o.messages;
}

namespace {

// The numbers are chosen to show in the written text: fractions and a negative coordinate test the
// number format, and different values for each colour channel would reveal a mix-up.
std::unique_ptr<qelMesh> oneTriangle()
{
    auto m = std::make_unique<qelMesh>(0, "tri");
    m->getVertexData()->vertices = {{0, 0, 0}, {1, 0.5f, 0}, {0.25f, 1, -2}};
    m->getFaceData()->triangles = {{0, 1, 2}};
    QVD::qelMaterial& mat = *m->getMaterial();
    mat.setAmbientColor(0.1f, 0.2f, 0.3f);
    mat.setDiffuseColor(0.4f, 0.5f, 0.6f);
    mat.setSpecularColor(0.7f, 0.8f, 0.9f);
    mat.setShininess(64.0f);
    return m;
}

}  // namespace

TEST(qelVRMLFileHandlerTest, WritersTextsByteForByte)
{
    const std::string dir = qeltest::makeTempDir();
    auto mesh = oneTriangle();
    ASSERT_TRUE(qelVRMLFileHandler::export_v1(mesh.get(), (dir + "/a.iv").c_str(), "made here"));
    // Colours are written with six decimals and coordinates in their shortest form, such as 0.5
    // and -2. Each point is followed by a comma, the last one included. The version 1 text carries
    // the ambient and diffuse colours but not the specular colour or the shininess.
    EXPECT_EQ(slurp(dir + "/a.iv"), "#VRML V1.0 ascii\n# made here\nSeparator {\n\tMaterial {\n"
                                    "\t\tambientColor 0.100000 0.200000 0.300000\n"
                                    "\t\tdiffuseColor 0.400000 0.500000 0.600000\n\t}\n"
                                    "\tCoordinate3 {\n\t\t point [\n"
                                    "\t\t\t0 0 0,\n"
                                    "\t\t\t1 0.5 0,\n"
                                    "\t\t\t0.25 1 -2,\n"
                                    "\t\t]\n\t}\n\tIndexedFaceSet {\n\t\t coordIndex [\n"
                                    "\t\t\t0, 1, 2, -1\n\t\t]\n\t}\n}\n");

    qelMeshList list;
    // After release() the smart pointer is empty, so the rest of the test reaches the mesh through
    // the list.
    list.add(mesh.release());
    qelMesh& m = *list.get(0);
    // One colour and one texture coordinate for each of the three vertices, so that the color and
    // texCoord blocks appear in the text. The alpha is not written.
    m.getVertexData()->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    m.getVertexData()->texCoords = {{0, 0}, {1, 0}, {0.5f, 1}};
    // Only the file name is expected in the url, so the written scene looks for the image beside
    // itself and not in this folder.
    m.getTexture2D()->setImagePath("/some/where/wood.png");
    ASSERT_TRUE(qelVRMLFileHandler::export_v2(&list, (dir + "/b.wrl").c_str(), "made here"));
    // The single ambientIntensity of 0.1 matches the first of the three ambient channels, and the
    // shininess goes back to VRML's range: 64 / 128 = 0.5.
    EXPECT_EQ(slurp(dir + "/b.wrl"),
              "#VRML V2.0 utf8\n# made here\nGroup {\n\tchildren [\n"
              "\t\tShape {\n\t\t\tappearance Appearance {\n\t\t\t\tmaterial Material {\n"
              "\t\t\t\t\tambientIntensity 0.100000\n"
              "\t\t\t\t\tdiffuseColor 0.400000 0.500000 0.600000\n"
              "\t\t\t\t\tspecularColor 0.700000 0.800000 0.900000\n"
              "\t\t\t\t\tshininess 0.500000\n\t\t\t\t}\n"
              "\t\t\t\ttexture ImageTexture { url \"wood.png\" }\n"
              "\t\t\t}\n\tgeometry IndexedFaceSet {\n"
              "\t\tcoord Coordinate {\n\t\t\tpoint [\n"
              "\t\t\t\t0 0 0,\n\t\t\t\t1 0.5 0,\n"
              "\t\t\t\t0.25 1 -2,\n\t\t\t]\n\t\t}\n"
              "\t\tcolor Color {\n\t\t\tcolor [\n"
              "\t\t\t\t1.000000 0.000000 0.000000,\n\t\t\t\t0.000000 1.000000 0.000000,\n"
              "\t\t\t\t0.000000 0.000000 1.000000,\n\t\t\t]\n\t\t}\n"
              "\t\ttexCoord TextureCoordinate {\n\t\t\tpoint [\n"
              "\t\t\t\t0 0,\n\t\t\t\t1 0,\n\t\t\t\t0.5 1,\n\t\t\t]\n\t\t}\n"
              "\t\tcoordIndex [\n\t\t\t\t0, 1, 2, -1\n\t\t\t]\n"
              "\t\t}\n\t  }\n\t]\n}\n");

    // A mesh that is not picked is left out. The export still succeeds and writes a valid scene
    // with an empty group.
    m.setPicked(false);
    ASSERT_TRUE(qelVRMLFileHandler::export_v2(&list, (dir + "/c.wrl").c_str(), "none"));
    EXPECT_EQ(slurp(dir + "/c.wrl"), "#VRML V2.0 utf8\n# none\nGroup {\n\tchildren [\n\t]\n}\n");

    // A null mesh, a null list and a folder that doesn't exist are answered with false.
    EXPECT_FALSE(qelVRMLFileHandler::export_v1(nullptr, (dir + "/d.iv").c_str(), ""));
    EXPECT_FALSE(qelVRMLFileHandler::export_v2(nullptr, (dir + "/d.wrl").c_str(), ""));
    EXPECT_FALSE(qelVRMLFileHandler::export_v2(&list, (dir + "/no/such/dir.wrl").c_str(), ""));
}

namespace {

const std::string kWuson = "/usr/share/assimp/models/WRL/Wuson.wrl";

// Compares two point lists in order, so both sides must list their points in the same sequence.
// The tolerance applies to the largest difference in any one coordinate, which gives one failure
// for a bad file and not one for each point.
void expectSamePoints(const std::vector<QVD::Vector3<float>>& ours, const std::vector<qeltest::Point>& theirs,
                      double tol, const std::string& what)
{
    // Keeps the loop below from reading past the end of theirs. It ends this helper only: the
    // calling test goes on.
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    double worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(double((&ours[i].x)[k]) - theirs[i][k]));
    EXPECT_LE(worst, tol) << what;
}

// Writes out the three corner positions of each face, shared vertices repeated. Meshes that share
// vertices differently can then be compared with Coin's plain list of triangle corners.
std::vector<QVD::Vector3<float>> corners(const qelMesh& m)
{
    std::vector<QVD::Vector3<float>> c;
    for (const auto& t : m.getFaceData()->triangles)
        for (unsigned int v : {t.V1(), t.V2(), t.V3()})
            c.push_back(m.getVertexData()->vertices[v]);
    return c;
}

}  // namespace

TEST(qelVRMLFileHandlerTest, WusonAsVtkReadsIt)
{
    ASSERT_TRUE(qeltest::requireFile(kWuson));
    const Outcome o = readFile(kWuson);
    ASSERT_TRUE(o.ok) << o.messages;
    ASSERT_EQ(o.count(), 1u);
    EXPECT_EQ(o.mesh(0)->nbVertices(), 3205u);
    EXPECT_EQ(o.mesh(0)->nbFaces(), 3732u);
    const auto vtk = qeltest::readVrmlWithVtk(kWuson);
    ASSERT_EQ(vtk.size(), 1u);
    EXPECT_EQ(vtk[0].triangles, 3732u);
    // The vertices themselves are compared, not the face corners, so the reader must keep the
    // file's points in number and order, without merging or dropping one.
    expectSamePoints(o.mesh(0)->getVertexData()->vertices, vtk[0].points, 1e-6, "Wuson");
}

TEST(qelVRMLFileHandlerTest, MotionCaptureNestedTransformsAsCoinPlacesThem)
{
    const std::string path = "/usr/share/assimp/models/WRL/MotionCaptureROM.WRL";
    ASSERT_TRUE(qeltest::requireFile(path));
    const Outcome o = readFile(path);
    ASSERT_TRUE(o.ok) << o.messages;
    ASSERT_EQ(o.count(), 24u);
    // VTK makes the same 24 actors with the same faces.
    const auto vtk = qeltest::readVrmlWithVtk(path);
    ASSERT_EQ(vtk.size(), 24u);
    // The corners of all 24 meshes in file order, because Coin returns the whole scene as one list
    // of triangles.
    std::vector<QVD::Vector3<float>> all;
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(o.mesh(i)->nbFaces(), vtk[i].triangles) << i;
        const auto c = corners(*o.mesh(i));
        all.insert(all.end(), c.begin(), c.end());
    }
    // Its actor matrices compose the ten levels of Transforms (with scale
    // orientations) otherwise than VRML97 does; Coin composes them as we do.
    std::vector<qeltest::Point> coin;
    ASSERT_TRUE(qeltest::readTrianglesWithCoin(path, coin));
    expectSamePoints(all, coin, 1e-4, "MotionCaptureROM");
}

// The version 1 input is made by the admesh program from an STL model, so the reader is tried on a
// file that neither this code nor the test wrote.
TEST(qelVRMLFileHandlerTest, AdmeshVRML1AsCoinReadsIt)
{
    const std::string stl = qeltest::assimpModelsDir() + "/STL/Spider_binary.stl";
    ASSERT_TRUE(qeltest::requireFile(stl));
    const std::string wrl = qeltest::makeTempDir() + "/spider.wrl";
    // The exit status must be 0, which also catches a missing program. Its normal output is thrown
    // away to keep the test log readable.
    ASSERT_EQ(std::system(("admesh -e --write-vrml=" + wrl + " " + stl + " > /dev/null").c_str()), 0)
        << "admesh is missing: run scripts/setup.sh";
    const Outcome o = readFile(wrl);
    ASSERT_TRUE(o.ok) << o.messages;
    ASSERT_EQ(o.count(), 1u);
    std::vector<qeltest::Point> coin;
    ASSERT_TRUE(qeltest::readTrianglesWithCoin(wrl, coin));
    ASSERT_EQ(o.mesh(0)->nbFaces(), 1312u);
    // Coin's list holds three points for each triangle: 3 * 1312 = 3936.
    ASSERT_EQ(coin.size(), 3 * 1312u);
    expectSamePoints(corners(*o.mesh(0)), coin, 1e-6, "spider");
}

TEST(qelVRMLFileHandlerTest, WrittenFilesReadBackByUsCoinAndVtk)
{
    ASSERT_TRUE(qeltest::requireFile(kWuson));
    const Outcome source = readFile(kWuson);
    ASSERT_TRUE(source.ok);
    // A reference into the handler that source owns, as is original below, so source has to live
    // until the last comparison.
    qelMesh& mesh = *source.mesh(0);
    const auto& original = mesh.getVertexData()->vertices;
    std::vector<qeltest::Point> expected;
    for (const auto& v : original)
        expected.push_back({v.x, v.y, v.z});
    const double tol = 1e-6;
    const std::string dir = qeltest::makeTempDir();

    const std::string v1 = dir + "/wuson.iv", v2 = dir + "/wuson.wrl";
    // The version 1 writer takes a single mesh and the version 2 writer a list. The source file
    // has one mesh, so both files should hold the same geometry.
    ASSERT_TRUE(qelVRMLFileHandler::export_v1(&mesh, v1.c_str(), "round trip"));
    ASSERT_TRUE(qelVRMLFileHandler::export_v2(source.handler->getMeshes(), v2.c_str(), "round trip"));
    for (const std::string& path : {v1, v2}) {
        const Outcome back = readFile(path);
        ASSERT_TRUE(back.ok) << path << back.messages;
        ASSERT_EQ(back.count(), 1u);
        EXPECT_EQ(back.mesh(0)->getFaceData()->triangles.size(), 3732u);
        expectSamePoints(back.mesh(0)->getVertexData()->vertices, expected, tol, "ours " + path);

        std::vector<qeltest::Point> coin;
        ASSERT_TRUE(qeltest::readTrianglesWithCoin(path, coin)) << path;
        ASSERT_EQ(coin.size(), 3 * 3732u) << path;
        // Coin's triangles are compared with the mesh that was written and not with the one read
        // back. An error made alike in our writer and our reader would cancel out above, but shows
        // here.
        expectSamePoints(corners(mesh), coin, tol, "Coin " + path);
    }
    // VTK is given the version 2 file only.
    const auto vtk = qeltest::readVrmlWithVtk(v2);
    ASSERT_EQ(vtk.size(), 1u);
    EXPECT_EQ(vtk[0].triangles, 3732u);
    expectSamePoints(original, vtk[0].points, tol, "VTK");
}

// A sweep over many scenes from elsewhere with two permitted results: a usable set of meshes, or a
// clean refusal with no meshes and a message. A crash or a half-filled list fails it.
TEST(qelVRMLFileHandlerTest, EveryWhiteduneExampleReadsOrIsRefused)
{
    const std::string root = "/usr/share/doc/whitedune-docs";
    ASSERT_TRUE(qeltest::requireFile(root)) << "run scripts/setup.sh (whitedune-docs)";
    std::size_t files = 0, gzipped = 0, read = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string p = e.path().string();
        // ".wrl.gz" has 7 characters, and the size is checked first because compare() throws if
        // the start position lies beyond the end of the string. The plain ".wrl" test below works
        // the same way with 4.
        const bool gz = p.size() > 7 && p.compare(p.size() - 7, 7, ".wrl.gz") == 0;
        if (!gz && !(p.size() > 4 && p.compare(p.size() - 4, 4, ".wrl") == 0))
            continue;
        ++files;
        gzipped += gz;
        const Outcome o = readFile(p);
        if (o.ok) {
            ++read;
            EXPECT_GT(o.count(), 0u) << p;
            // Each triangle's largest index must lie below the vertex count, since later code that
            // looks up vertices by these indices would otherwise read outside the array.
            for (std::size_t i = 0; i < o.count(); ++i)
                for (const auto& t : o.mesh(i)->getFaceData()->triangles)
                    ASSERT_LT(std::max({t.V1(), t.V2(), t.V3()}), o.mesh(i)->nbVertices()) << p;
        } else {
            EXPECT_EQ(o.count(), 0u) << p;
            EXPECT_NE(o.messages.find("File descriptor"), std::string::npos) << p;
        }
    }
    // Exact counts show that the walk really found the examples, as an empty folder would pass the
    // loop unnoticed. They belong to the installed set of documents: 167 files, 64 of them
    // compressed and 103 plain.
    EXPECT_EQ(files, 167u);
    EXPECT_EQ(gzipped, 64u);
    // Most examples hold their shapes in prototypes or primitives, which the
    // reader does not expand; these read.
    EXPECT_GE(read, 7u);
}

// Gives the texture test a GL context, without which no texture id could be created.
class qelVRMLFileHandlerGLTest : public qeltest::GLContextFixture
{};

TEST_F(qelVRMLFileHandlerGLTest, TextureUrlsResolveBesideTheFile)
{
    const std::string dir = qeltest::makeTempDir();
    fs::create_directories(dir + "/tex");
    // cv::Mat takes rows before columns, so the image is 8 pixels wide and 4 high. The width of 8
    // is what the test looks for after loading.
    const cv::Mat image(4, 8, CV_8UC3, cv::Scalar(10, 20, 30));
    ASSERT_TRUE(cv::imwrite(dir + "/wood.png", image));
    ASSERT_TRUE(cv::imwrite(dir + "/tex/stone.png", image));
    const struct
    {
        // Backslashes are escaped twice, once for C++ and once for the VRML string: four here are
        // two in the file and one in the url. The path must then come out with "/", and a drive
        // path from another machine falls back to the image of that name beside the scene.
        const char* url;
        std::string expected;
    } cases[] = {
        {"wood.png", dir + "/wood.png"},
        {"tex\\\\stone.png", dir + "/tex/stone.png"},
        {"C:\\\\models\\\\wood.png", dir + "/wood.png"},
    };
    for (const auto& c : cases) {
        const std::string path = qeltest::writeFile(
            dir, "box.wrl",
            kV2 + shape(kTriangle, std::string("appearance Appearance { texture ImageTexture { url \"") +
                                       c.url + "\" } }\n"));
        const Outcome o = readFile(path);
        ASSERT_TRUE(o.ok) << c.url << o.messages;
        const QVD::qelTexture2D* t = o.mesh(0)->getTexture2D();
        // The path alone would not prove that the image was loaded, so the checks below also ask
        // for an enabled texture, a GL id and the image's width.
        EXPECT_EQ(t->getImagePath(), c.expected) << c.url;
        EXPECT_TRUE(t->isEnabled()) << c.url;
        EXPECT_NE(t->getTextureId(), 0u) << c.url;
        EXPECT_EQ(t->getImage().cols, 8) << c.url;
    }
    // A missing image doesn't fail the read: the mesh arrives with its texture switched off.
    const Outcome missing = readText(
        kV2 + shape(kTriangle, "appearance Appearance { texture ImageTexture { url \"none.png\" } }\n"));
    ASSERT_TRUE(missing.ok);
    EXPECT_FALSE(missing.mesh(0)->getTexture2D()->isEnabled());
}
