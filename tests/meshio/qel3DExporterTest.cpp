/*
 * Checks the mesh writers of qel3DExporter by writing small meshes into a temporary directory and
 * reading the files back. The fixture fixes the time zone and the clock before each test, so dates
 * in the output can be compared as text. Adapters bring writers that need normals, colours,
 * texture coordinates or a mesh list down to one signature, and a table of them lets the tests on
 * locale, precision, bad input and failed writes run the same mesh through all formats. Other
 * tests look at one format, with exact text, Assimp, an XML check or the small Mathematica parser
 * defined here. The clock, the locale, a signal action and the file size limit belong to the whole
 * process, so tests that change them put them back or rely on TearDown.
 */
#include <gtest/gtest.h>

#include "Checkers.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qel3DExporter.h"
#include "qel/render/qelMaterial.h"
#include "support/AssimpMesh.h"
#include "support/TestData.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

using namespace QVD;
using qeltest::readFile;

namespace {

using Positions = qel3DExporter::Positions;
using Triangles = qel3DExporter::Triangles;
using Colors = qel3DExporter::Colors;
using TexCoords = qel3DExporter::TexCoords;
using Write = std::function<bool(const char* path, const Positions&, const Triangles&)>;

// Mon Dec 14 10:05:33 2020 UTC.
constexpr std::time_t kExportTime = 1607940333;

// Fixture with a fixed time and a directory of its own for each test. Expected strings such as
// "Mon Dec 14 10:05:33 2020" hold only while both the clock and the zone set here are in force.
class Exporter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The zone has to be set before the time is formatted, and tzset makes the C library take
        // up the changed variable. In another zone the hour in the expected dates would differ.
        setenv("TZ", "UTC", 1);
        tzset();
        qel3DExporter::setClock([] { return kExportTime; });
        dir = qeltest::makeTempDir();
    }
    // The clock is static state of the exporter and would outlast the test. An empty function
    // brings back the system time, as ExportTimeFollowsTheClock checks.
    void TearDown() override { qel3DExporter::setClock({}); }

    std::string file(const std::string& name) const { return dir + "/" + name; }

    // Made anew in SetUp and kept without a trailing slash, since file() puts one in.
    std::string dir;
};

// A right triangle in the plane z = 0. It has exactly three vertices, so 2 is the highest valid
// index and 3 the first invalid one.
const Positions kTriangleVertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const Triangles kOneTriangle = {{0, 1, 2}};

// One per vertex or per triangle, as the writers that need them ask.
Positions unitNormals(std::size_t n)
{
    // The +z direction, which is also the true normal of kOneTriangle with its counter-clockwise
    // order.
    return Positions(n, Vector3<float>(0, 0, 1));
}

// The writers that take more than vertices and triangles, given extra arrays
// of the right length.
bool writeIDTF(const char* path, const Positions& v, const Triangles& t)
{
    // IDTF takes one normal per triangle, so the count comes from t and not from v.
    return qel3DExporter::exportMeshAsIDTF(path, v, unitNormals(t.size()), t);
}

bool writeOFF(const char* path, const Positions& v, const Triangles& t)
{
    // Empty colours are accepted here and select the plain form, whose header is "OFF" and whose
    // vertex lines hold three numbers.
    return qel3DExporter::exportMeshAsOFF(path, v, {}, t);
}

bool writeCOFF(const char* path, const Positions& v, const Triangles& t)
{
    // One colour per vertex turns the same function to the "COFF" header, with four colour bytes
    // after each position.
    return qel3DExporter::exportMeshAsOFF(path, v, Colors(v.size(), Color4<float>(1, 0, 0, 1)), t);
}

bool writeOGRE(const char* path, const Positions& v, const Triangles& t)
{
    // OGRE XML takes one normal per vertex, unlike IDTF; a count taken from the triangles would be
    // refused for a single triangle.
    return qel3DExporter::exportMeshAsOGREXML(path, v, unitNormals(v.size()), t);
}

bool writeLWO(const char* path, const Positions& v, const Triangles& t)
{
    // Only the lengths matter to the tests that use this adapter: both arrays must have one
    // element per vertex or the writer refuses them.
    return qel3DExporter::exportMeshAsLWO(path, v, TexCoords(v.size()), Colors(v.size()), t);
}

// The mesh as the only entry of a mesh list.
bool writeDAE(const char* path, const Positions& v, const Triangles& t)
{
    // The list lives on the stack for the length of the call, so the mesh pointer taken from it
    // must not be used after the return.
    qelMeshList list;
    qelMesh* mesh = list.add(0, "mesh");
    mesh->getVertexData()->vertices = v;
    mesh->getFaceData()->triangles = t;
    return qel3DExporter::exportMeshAsDAE(path, &list);
}

// A list of the mesh, an empty entry, and the mesh again unpicked, with a
// material of its own.
bool writeDAEWithEmptyEntry(const char* path, const Positions& v, const Triangles& t)
{
    qelMeshList list;
    qelMesh* first = list.add(0, "first");
    // The null entry takes the second place in the list. Numbers in the file follow the place in
    // the list, so the next mesh becomes material 3, not 2.
    list.getList().push_back(nullptr);
    qelMesh* third = list.add(2, "third");
    for (qelMesh* mesh : {first, third}) {
        mesh->getVertexData()->vertices = v;
        mesh->getFaceData()->triangles = t;
    }
    // An unpicked mesh is still exported: the tests expect two meshes in the file, not one.
    third->setPicked(false);
    third->getMaterial()->setDiffuseColor(0.25f, 0.5f, 0.75f, 1.0f);
    third->getMaterial()->setShininess(12.5f);
    return qel3DExporter::exportMeshAsDAE(path, &list);
}

// One row of the writer table. The name goes into failure messages; the extension builds the file
// name and also tells the tests which format to skip.
struct Writer
{
    const char* name;
    const char* extension;
    Write write;
};

// Every writer.
std::vector<Writer> allWriters()
{
    // Functions that need just a path, vertices and triangles go in directly, the others through
    // the adapters above. The extensions differ from row to row, so one test can write all formats
    // under one base name without overwriting a file.
    return {
        {"FCS", "fcs", qel3DExporter::exportMeshAsFCS},
        {"PMesh", "pmesh", qel3DExporter::exportMeshAsPMesh},
        {"Mathematica", "m", qel3DExporter::exportMeshAsM},
        {"DirectX", "x", qel3DExporter::exportMeshAsDirectX},
        {"RWX", "rwx", qel3DExporter::exportMeshAsRWX},
        {"GTS", "gts", qel3DExporter::exportMeshAsGTS},
        {"JSON", "json", qel3DExporter::exportMeshAsJSON},
        {"IDTF", "idtf", writeIDTF},
        {"DXF", "dxf", qel3DExporter::exportMeshAsDXF},
        {"Inventor", "iv", qel3DExporter::exportMeshAsIV},
        {"OFF", "off", writeOFF},
        {"COFF", "coff", writeCOFF},
        {"X3D", "x3d", qel3DExporter::exportMeshAsX3D},
        {"XGL", "xgl", qel3DExporter::exportMeshAsXGL},
        {"OGRE XML", "mesh.xml", writeOGRE},
        {"AMF", "amf", qel3DExporter::exportMeshAsAMF},
        {"COLLADA", "dae", writeDAE},
        {"LWO", "lwo", writeLWO},
    };
}

}  // namespace

TEST_F(Exporter, WritesTheFormatsAsSpecified)
{
    // Both triangles use the diagonal 0-2, so GTS must list 5 edges and not 6, hence the header "4
    // 5 2". Its indices start at 1: the edges are 1-2, 1-3, 1-4, 2-3 and 3-4, and the first face,
    // "1 4 2", names edges 1-2, 2-3 and 1-3.
    const Positions square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Triangles twoTriangles = {{0, 1, 2}, {0, 2, 3}};
    // The smallest mesh the writers accept: one vertex, used for all three corners. A triangle
    // without area counts as valid as long as its indices are in range.
    const Positions oneVertex = {{1, 2, 3}};
    const Triangles onVertexZero = {{0, 0, 0}};
    // A half gives a byte that shows the rounding: 0.5 x 255 = 127.5 is cut to 127, so the first
    // vertex line ends in "255 127 0 255".
    const Colors orange = {{1.0f, 0.5f, 0.0f, 1.0f}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    const auto asOFF = [&orange](const char* p, const Positions& v, const Triangles& t) {
        return qel3DExporter::exportMeshAsOFF(p, v, orange, t);
    };
    const struct
    {
        // The name matters beyond the path, because some writers put its stem into the text:
        // "one.rwx" gives the object name "one", and "part.v2.amf" gives "part", cut at the first
        // dot.
        const char* file;
        Write write;
        Positions vertices;
        Triangles triangles;
        // The whole file when `whole`, else lines it must contain.
        std::vector<std::string> expected;
        // A row with this set must hold exactly one expected string, because only the first is
        // compared.
        bool whole;
    } cases[] = {
        {"one.fcs",
         qel3DExporter::exportMeshAsFCS,
         kTriangleVertices,
         kOneTriangle,
         {"#Version 2.0\nShell type : GENERIC\nProjection Matrix\n"
          "1.000000 0.000000 0.000000 0.000000\n0.000000 1.000000 0.000000 0.000000\n"
          "0.000000 0.000000 1.000000 0.000000\n0.000000 0.000000 0.000000 1.000000\n"
          "Number of Vertices : 3\nNumber of Faces : 1\nHas Vertex Color : 0\nHas Face Color : 0\n"
          "0 0 0\n1 0 0\n0 1 0\n0 1 2\n"},
         true},
        {"one.pmesh",
         qel3DExporter::exportMeshAsPMesh,
         kTriangleVertices,
         kOneTriangle,
         {"#PMesh\n", "\nv 1 0 0\n", "\np 3 1 2 3\n"},
         false},
        {"one.rwx",
         qel3DExporter::exportMeshAsRWX,
         kTriangleVertices,
         kOneTriangle,
         {"# Date/time of export: Mon Dec 14 10:05:33 2020\n", "\t# Object name: one\n",
          "\tVertex\t0 1 0 # 3\n", "\n\tTriangle\t1 2 3 # 1\n"},
         false},
        {"single.x",
         qel3DExporter::exportMeshAsDirectX,
         oneVertex,
         onVertexZero,
         {"#// Date/time of export: Mon Dec 14 10:05:33 2020\n",
          "Mesh a_QVD0 {\n\t1;\n\t1;2;3;;\n\n\t1;\n\t3;0,0,0;;\n}\n"},
         false},
        {"square.gts",
         qel3DExporter::exportMeshAsGTS,
         square,
         twoTriangles,
         {"4 5 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n1 2\n1 3\n1 4\n2 3\n3 4\n1 4 2\n2 5 3\n"},
         true},
        {"orange.coff",
         asOFF,
         kTriangleVertices,
         kOneTriangle,
         {"COFF\n3 1 0\n0 0 0 255 127 0 255\n", "\n3 0 1 2\n"},
         false},
        {"plain.off",
         writeOFF,
         kTriangleVertices,
         kOneTriangle,
         {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
         true},
        {"one.idtf",
         writeIDTF,
         kTriangleVertices,
         kOneTriangle,
         {"\t\t\tFACE_COUNT  1\n\t\t\tMODEL_POSITION_COUNT  3\n\t\t\tMODEL_NORMAL_COUNT  3\n",
          "\t\t\t\tMESH_FACE_NORMAL_LIST {\n\t\t\t\t\t0 1 2\n\t\t\t\t}\n"},
         false},
        {"one.json",
         qel3DExporter::exportMeshAsJSON,
         kTriangleVertices,
         kOneTriangle,
         {"   [\n0, 0, 0, 1, 0, 0, 0, 1, 0\n   ]\n", "   [\n0, 1, 2\n   ]\n"},
         false},
        {"one.m",
         qel3DExporter::exportMeshAsM,
         kTriangleVertices,
         kOneTriangle,
         {"Graphics3D[\n\t{\nPolygon[{{0, 0, 0},{1, 0, 0},{0, 1, 0}}]\n},\n{\t\tBoxed -> False\t \t}\n]\n"},
         true},
        {"one.dxf",
         qel3DExporter::exportMeshAsDXF,
         kTriangleVertices,
         kOneTriangle,
         {"0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
          "12\n0\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n0\nENDSEC\n0\nEOF\n"},
         true},
        {"one.iv",
         qel3DExporter::exportMeshAsIV,
         kTriangleVertices,
         kOneTriangle,
         {"\t\tpoint [\n\t\t\t0 0 0,\n", "\t\tcoordIndex [\n\t\t\t0, 1, 2, -1\n\t\t] \n"},
         false},
        {"one.x3d",
         qel3DExporter::exportMeshAsX3D,
         kTriangleVertices,
         kOneTriangle,
         {"<meta name=\"translated\" content=\"Mon Dec 14 10:05:33 2020\"/>",
          "<IndexedFaceSet  coordIndex=\" 0 1 2 -1 \">\n",
          "<Coordinate  point=\" 0 0 0, 1 0 0, 0 1 0,  \" />\n"},
         false},
        {"one.xgl",
         qel3DExporter::exportMeshAsXGL,
         kTriangleVertices,
         kOneTriangle,
         // A whole number keeps its point: readers take "0,0" for a decimal comma.
         {"\t<P ID=\"0\">0.0,0.0,0.0</P>\n\t<P ID=\"1\">1.0,0.0,0.0</P>\n",
          "\t  <FV1><PREF> 0 </PREF></FV1>\n\t  <FV2><PREF> 1 </PREF></FV2>\n\t  <FV3><PREF> 2 "
          "</PREF></FV3>\n"},
         false},
        {"one.mesh.xml",
         writeOGRE,
         kTriangleVertices,
         kOneTriangle,
         {"<position y=\"0\" x=\"1\" z=\"0\"/>", "use32bitindexes=\"False\"",
          "<face v1=\"0\" v2=\"1\" v3=\"2\"/>"},
         false},
        {"part.v2.amf",
         qel3DExporter::exportMeshAsAMF,
         kTriangleVertices,
         kOneTriangle,
         {"<!--AMF generated by QVDScanner 1.8.0 on Mon Dec 14 10:05:33 2020, ",
          "\t<metadata type=\"name\">part</metadata>\n\t<object id=\"0\">\n", "\t\t\t\t\t\t<x>1</x>\n",
          "\t\t\t\t\t\t<v3>2</v3>\n"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = file(c.file);
        // A failed write ends the whole test here, so later rows are not run; a mismatch in the
        // text below is only recorded and the loop goes on.
        ASSERT_TRUE(c.write(path.c_str(), c.vertices, c.triangles));
        const std::string text = readFile(path);
        if (c.whole) {
            EXPECT_EQ(text, c.expected.front());
        } else {
            for (const auto& line : c.expected)
                EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text;
        }
    }
}

TEST_F(Exporter, DaeLeavesEmptyEntriesOutAndRepeatsNoId)
{
    const std::string path = file("list.dae");
    ASSERT_TRUE(writeDAEWithEmptyEntry(path.c_str(), kTriangleVertices, kOneTriangle));
    const std::string text = readFile(path);
    // Numbering by place in the list leaves a gap for the null entry: there is a Material_001 and
    // a Material_003, but nothing may refer to the number between them.
    for (const char* absent : {"Material_002", "shape1"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // Well-formed XML can still hold dangling references, so the file also has to pass a COLLADA
    // loader and then Assimp.
    EXPECT_TRUE(meshiotest::xmlWellFormed(path));
    EXPECT_TRUE(meshiotest::colladaLoads(path));
    const qeltest::AssimpMesh peer = qeltest::readWithAssimp(path, aiProcess_Triangulate);
    ASSERT_TRUE(peer.ok) << peer.error;
    // Two of the three entries carry a mesh, and each has one triangle, so two meshes and two
    // triangles come back. The unpicked one is counted.
    EXPECT_EQ(peer.meshCount, 2u);
    EXPECT_EQ(peer.triangles.size(), 2u);

    qelMeshList empty;
    // A null list and a list without entries are both refused with false rather than written as an
    // empty scene.
    EXPECT_FALSE(qel3DExporter::exportMeshAsDAE(path.c_str(), nullptr));
    EXPECT_FALSE(qel3DExporter::exportMeshAsDAE(path.c_str(), &empty));
    // This list has entries but nothing to draw: one is null and the other has vertices without
    // triangles. That counts as empty too.
    empty.getList().push_back(nullptr);
    empty.add(1, "no triangles")->getVertexData()->vertices = kTriangleVertices;
    // A fresh name is needed here, because list.dae already exists from the first export and could
    // not show that nothing was written.
    const std::string none = file("none.dae");
    EXPECT_FALSE(qel3DExporter::exportMeshAsDAE(none.c_str(), &empty));
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST_F(Exporter, DaeEffectsCarryTheMaterialOfEachMeshInTheirOrder)
{
    struct Paint
    {
        // Each colour is red, green, blue, alpha. The values differ between the four colours and
        // between the two materials, so a swapped colour or mesh shows up.
        float emission[4], ambient[4], diffuse[4], specular[4];
        float shininess;
    };
    // The second entry of the list is empty: the meshes are materials 1 and 3.
    const Paint paints[2] = {
        {{0.01f, 0.02f, 0.03f, 1.0f},
         {0.1f, 0.2f, 0.3f, 1.0f},
         {0.4f, 0.5f, 0.6f, 0.75f},
         {0.7f, 0.8f, 0.9f, 1.0f},
         12.5f},
        {{0.9f, 0.8f, 0.7f, 0.5f},
         {0.6f, 0.5f, 0.4f, 1.0f},
         {0.3f, 0.2f, 0.1f, 1.0f},
         {0.25f, 0.5f, 0.75f, 1.0f},
         64.0f},
    };
    qelMeshList list;
    qelMesh* first = list.add(0, "first");
    list.getList().push_back(nullptr);
    qelMesh* third = list.add(2, "third");
    third->setPicked(false);
    // Index 0 goes to the first mesh and 1 to the third; the null entry has no paint. The checks
    // below use the same index.
    for (int i = 0; i < 2; ++i) {
        qelMesh* mesh = i == 0 ? first : third;
        mesh->getVertexData()->vertices = kTriangleVertices;
        mesh->getFaceData()->triangles = kOneTriangle;
        qelMaterial& m = *mesh->getMaterial();
        m.setEmissionColor(paints[i].emission);
        m.setAmbientColor(paints[i].ambient);
        m.setDiffuseColor(paints[i].diffuse);
        m.setSpecularColor(paints[i].specular);
        m.setShininess(paints[i].shininess);
    }
    const std::string path = file("painted.dae");
    ASSERT_TRUE(qel3DExporter::exportMeshAsDAE(path.c_str(), &list));
    const std::string text = readFile(path);

    // Builds one colour element with the exact tabs the writer uses. "%f" gives six decimals, so
    // 0.01 is expected as "0.010000".
    const auto colour = [](const char* name, const float* c) {
        char values[128];
        std::snprintf(values, sizeof values, "%f %f %f %f", c[0], c[1], c[2], c[3]);
        return std::string("\t\t\t\t\t\t<") + name + ">\n\t\t\t\t\t\t\t<color>" + values +
               "</color>\n\t\t\t\t\t\t</" + name + ">\n";
    };
    for (int i = 0; i < 2; ++i) {
        // Material numbers start at 1 and count the null entry: i = 0 gives "Material_001-fx" and
        // i = 1 gives "Material_003-fx".
        const std::string id = "Material_00" + std::to_string(i == 0 ? 1 : 3) + "-fx";
        char shininess[64], alpha[64];
        std::snprintf(shininess, sizeof shininess, "%f", paints[i].shininess);
        std::snprintf(alpha, sizeof alpha, "%f", paints[i].diffuse[3]);
        // The shininess is a float; the opacity (A_ONE: transparent alpha x transparency) the alpha.
        const std::string effect =
            "\t\t<effect id=\"" + id + "\" name=\"" + id +
            "\">\n\t\t\t<profile_COMMON>\n\t\t\t\t<technique sid=\"common\">\n\t\t\t\t\t<phong>\n" +
            colour("emission", paints[i].emission) + colour("ambient", paints[i].ambient) +
            colour("diffuse", paints[i].diffuse) + colour("specular", paints[i].specular) +
            "\t\t\t\t\t\t<shininess>\n\t\t\t\t\t\t\t<float>" + shininess +
            "</float>\n\t\t\t\t\t\t</shininess>\n\t\t\t\t\t\t<reflective>\n\t\t\t\t\t\t\t<color>0 0 0 "
            "1</color>\n\t\t\t\t\t\t</reflective>\n\t\t\t\t\t\t<reflectivity>\n\t\t\t\t\t\t\t<float>1</"
            "float>\n\t\t\t\t\t\t</reflectivity>\n\t\t\t\t\t\t<transparent>\n\t\t\t\t\t\t\t<color>0 0 0 "
            "1</color>\n\t\t\t\t\t\t</transparent>\n\t\t\t\t\t\t<transparency>\n\t\t\t\t\t\t\t<float>" +
            alpha + "</float>\n\t\t\t\t\t\t</transparency>\n\t\t\t\t\t</phong>\n";
        // The effect is searched for as one unbroken string, so the order of the elements, their
        // nesting and the fixed reflective and transparent parts are checked along with the
        // numbers.
        EXPECT_NE(text.find(effect), std::string::npos) << "expected:\n" << effect << "\nin:\n" << text;
    }

    // A reader that follows the standard gives the colours, alpha and shininess back.
    Assimp::Importer importer;
    // No post-processing is asked for, so the meshes arrive as the importer built them. The scene
    // belongs to the importer, which must stay alive while the materials are read.
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The material is reached through the index in the mesh, which ties the colours to the
        // geometry that uses them instead of to their place in the material list.
        const aiMaterial& m = *scene->mMaterials[scene->mMeshes[i]->mMaterialIndex];
        aiColor4D diffuse;
        ASSERT_EQ(m.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse), AI_SUCCESS);
        EXPECT_NEAR(diffuse.r, paints[i].diffuse[0], 1e-6f);
        EXPECT_NEAR(diffuse.g, paints[i].diffuse[1], 1e-6f);
        EXPECT_NEAR(diffuse.b, paints[i].diffuse[2], 1e-6f);
        float opacity = 1.0f, shininess = 0.0f;
        // If the key were missing, opacity would stay at 1. The first material would then fail,
        // since its diffuse alpha is 0.75: transparent alpha 1 times transparency 0.75.
        m.Get(AI_MATKEY_OPACITY, opacity);
        EXPECT_NEAR(opacity, paints[i].diffuse[3], 1e-6f);
        ASSERT_EQ(m.Get(AI_MATKEY_SHININESS, shininess), AI_SUCCESS);
        EXPECT_NEAR(shininess, paints[i].shininess, 1e-4f);
    }
}

TEST_F(Exporter, IdtfWritesEachFaceNormalThreeTimesAsGiven)
{
    // This is deliberately not the triangle's geometric normal, which is (0, 0, 1). A writer that
    // worked out the normal itself instead of using the given one would fail.
    const Positions normals = {{-0.6f, 0.0f, 0.8f}};
    const std::string path = file("normal.idtf");
    ASSERT_TRUE(qel3DExporter::exportMeshAsIDTF(path.c_str(), kTriangleVertices, normals, kOneTriangle));
    const std::string line = "\t\t\t\t\t-0.6 0 0.8\n";
    // IDTF lists normals per corner, so one face normal fills three lines. The closing brace in
    // the pattern makes sure there is no fourth.
    EXPECT_NE(readFile(path).find("MODEL_NORMAL_LIST {\n" + line + line + line + "\t\t\t\t}\n"),
              std::string::npos)
        << readFile(path);
}

TEST_F(Exporter, CoffColoursAreClampedToBytes)
{
    // The first colour covers each edge: 1.5 is held at 255, -0.2 and NaN become 0, and 0.999 x
    // 255 = 254.745 is cut to 254. NaN needs its own care, because comparisons with it are false
    // and converting it to an integer is undefined.
    const Colors colors = {{1.5f, -0.2f, std::numeric_limits<float>::quiet_NaN(), 0.999f},
                           {0.0f, 1.0f, 2.0f, -1.0f},
                           {1, 1, 1, 1}};
    const std::string path = file("clamped.coff");
    ASSERT_TRUE(qel3DExporter::exportMeshAsOFF(path.c_str(), kTriangleVertices, colors, kOneTriangle));
    const std::string text = readFile(path);
    // The leading numbers are the vertex position and the last four the colour bytes. The second
    // pattern starts with "1 0 0", the position of vertex 1.
    EXPECT_NE(text.find("\n0 0 0 255 0 0 254\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n1 0 0 0 255 255 0\n"), std::string::npos) << text;
}

TEST_F(Exporter, OgreIndicesAre32BitAboveVertex65535)
{
    // The two sides of the 16-bit limit. With 65536 vertices the last index is 65535 and still
    // fits; with 65537 it is 65536 and needs 32 bits.
    for (const std::size_t count : {65536u, 65537u}) {
        Positions vertices(count);
        const Triangles triangles = {{0, 1, static_cast<unsigned>(count - 1)}};
        const std::string path = file(std::to_string(count) + ".mesh.xml");
        ASSERT_TRUE(
            qel3DExporter::exportMeshAsOGREXML(path.c_str(), vertices, unitNormals(count), triangles));
        // The attribute is spelled "true" in one case and "False" in the other; the check expects
        // exactly these spellings.
        const bool wide = count > 65536;
        EXPECT_NE(readFile(path).find(wide ? "use32bitindexes=\"true\"" : "use32bitindexes=\"False\""),
                  std::string::npos)
            << count;
    }
}

TEST_F(Exporter, XmlTextIsEscaped)
{
    // AMF takes the metadata name from the file name, so markup characters in a path reach the XML
    // text and would break it if written raw.
    const std::string path = file("R&D <1>.amf");
    ASSERT_TRUE(qel3DExporter::exportMeshAsAMF(path.c_str(), kTriangleVertices, kOneTriangle));
    EXPECT_NE(readFile(path).find("<metadata type=\"name\">R&amp;D &lt;1&gt;</metadata>"), std::string::npos);
    EXPECT_TRUE(meshiotest::xmlWellFormed(path));

    const std::string odd = file("bad\x01\xff name.amf");
    ASSERT_TRUE(qel3DExporter::exportMeshAsAMF(odd.c_str(), kTriangleVertices, kOneTriangle));
    EXPECT_NE(readFile(odd).find(">bad?? name</metadata>"), std::string::npos);
    EXPECT_TRUE(meshiotest::xmlWellFormed(odd));
}

// Mathematica's grammar for the part the writer uses: heads with arguments,
// lists, rules, symbols and numbers, elements separated by single commas.
class MathematicaParser
{
public:
    explicit MathematicaParser(const std::string& text) : s_(text) {}

    // Succeeds only if one expression spans the whole text, apart from white space at the end. A
    // surplus "}" after a complete expression leaves pos_ short of the end and is refused.
    bool parse()
    {
        if (!expression())
            return false;
        skip();
        return pos_ == s_.size();
    }
    // After a refusal this is where reading stopped, which is at or shortly before the offending
    // character.
    std::size_t position() const { return pos_; }

private:
    void skip()
    {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }
    // White space is skipped even when the token does not match, so a failed call may move pos_,
    // but only over blanks. At the end of the text the comparison simply fails.
    bool accept(const std::string& token)
    {
        skip();
        if (s_.compare(pos_, token.size(), token) != 0)
            return false;
        pos_ += token.size();
        return true;
    }
    // Must be called with pos_ on a minus sign or a digit, as expression() does; the first
    // character is read without a bounds check.
    bool number()
    {
        const std::size_t start = pos_;
        if (s_[pos_] == '-')
            ++pos_;
        while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))
            ++pos_;
        // The mantissa has to end in a digit, so a lone "-" and "1." are both refused.
        if (pos_ == start || !std::isdigit(static_cast<unsigned char>(s_[pos_ - 1])))
            return false;
        // Scientific form: mantissa*^exponent.
        if (s_.compare(pos_, 2, "*^") != 0)
            return true;
        pos_ += 2;
        if (pos_ < s_.size() && s_[pos_] == '-')
            ++pos_;
        const std::size_t digits = pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
        // An exponent without digits is refused. In "1.2*^-5" the mantissa is "1.2", the sign is
        // passed over and "5" satisfies this.
        return pos_ > digits;
    }
    // Digits may appear inside a name, as in Graphics3D. The name can't start with one, because
    // expression() tries number() first.
    bool symbol()
    {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
        return pos_ > start;
    }
    // Elements up to the closing bracket, separated by commas.
    bool sequence(const char* close)
    {
        // An empty list or argument list is valid. Past this point a comma must be followed by
        // another element, so ",}" fails in expression().
        if (accept(close))
            return true;
        do {
            if (!expression())
                return false;
        } while (accept(","));
        return accept(close);
    }
    // Reads one list, number, symbol or head with arguments, then a rule's right side if "->"
    // follows. Lists and arguments come back here through sequence(), so the nesting is handled by
    // recursion. Two terms side by side fail one level up: in "{1.0 2.0}" sequence() finds neither
    // a comma nor "}" after 1.0.
    bool expression()
    {
        skip();
        if (pos_ >= s_.size())
            return false;
        bool ok = false;
        if (accept("{")) {
            ok = sequence("}");
        } else if (s_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            ok = number();
        } else if (symbol()) {
            ok = !accept("[") || sequence("]");
        }
        // Juxtaposed terms (a product) are not what the writer means.
        if (ok && accept("->"))
            ok = expression();
        return ok;
    }

    // A reference and not a copy: the string passed in has to outlive the parser, so a temporary
    // must not be given to the constructor.
    const std::string& s_;
    std::size_t pos_ = 0;
};

TEST_F(Exporter, MathematicaFileParses)
{
    // Tiny and huge coordinates take Mathematica's exponent form, which reads "1.2e-05" as a product.
    const Positions square = {{0, 0, 0}, {1, 1.2e-5f, 0}, {1, 1, -0.5f}, {-3e20f, 1, 0}};
    const std::string path = file("square.m");
    ASSERT_TRUE(qel3DExporter::exportMeshAsM(path.c_str(), square, {{0, 1, 2}, {0, 2, 3}}));
    const std::string text = readFile(path);
    MathematicaParser parser(text);
    EXPECT_TRUE(parser.parse()) << "stops at " << parser.position() << " of:\n" << text;
    // The exponent is written without padding: 1.2e-5 becomes "1.2*^-5", not "*^-05". A whole
    // mantissa has no point, as in "-3*^20".
    EXPECT_NE(text.find("{1, 1.2*^-5, 0}"), std::string::npos) << text;
    EXPECT_NE(text.find("{-3*^20, 1, 0}"), std::string::npos) << text;
    // A digit directly before "e" could only come from a C-style exponent; words in the file such
    // as False have a letter there.
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9]e"))) << text;

    // The parser itself refuses what the writer must not write.
    for (const std::string bad : {"Graphics3D[{Polygon[{{1.0 2.0 3.0}}]}]", "Graphics3D[{Polygon[{{1.0}}],}]",
                                  "Graphics3D[{Polygon[{{1.0}}]}]}"}) {
        // The three texts miss their commas, have a comma before the closing brace, and have one
        // brace too many. Without this check, a parser that accepted everything would let the test
        // above pass.
        MathematicaParser refused(bad);
        EXPECT_FALSE(refused.parse()) << bad;
    }
}

TEST_F(Exporter, NumbersKeepTheirPointUnderACommaLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "run scripts/setup.sh for the de_DE.UTF-8 locale";
    char check[16];
    // Shows that the locale is really in force for printf. If it were not, the checks below would
    // pass without testing anything.
    std::snprintf(check, sizeof check, "%f", 1.5);
    EXPECT_STREQ(check, "1,500000");
    // Both fractions are exact in binary, so every text format can write them with these few
    // digits, and the search for "1.5" and "2.25" needs no tolerance.
    const Positions vertices = {{1.5f, 0, 0}, {0, 2.25f, 0}, {0, 0, 0}};
    for (const auto& w : allWriters()) {
        // LWO is a binary format: its coordinates are stored as float bytes, not as digits, so
        // there is no decimal point to look for.
        if (std::string(w.extension) == "lwo")
            continue;
        const std::string path = file(std::string("locale.") + w.extension);
        ASSERT_TRUE(w.write(path.c_str(), vertices, kOneTriangle)) << w.name;
        const std::string text = readFile(path);
        EXPECT_NE(text.find("1.5"), std::string::npos) << w.name;
        EXPECT_NE(text.find("2.25"), std::string::npos) << w.name;
        EXPECT_EQ(text.find("1,5"), std::string::npos) << w.name;
        EXPECT_EQ(text.find("2,25"), std::string::npos) << w.name;
    }
    // The locale holds for the whole process; left as it was, it would change number formatting in
    // the tests that run afterwards.
    std::setlocale(LC_ALL, "C");
}

// A part a few hundredths of a millimetre across, measured in metres, away from the origin: every
// coordinate is in the file as a number that reads back as the same float, whatever the format.
TEST_F(Exporter, EveryCoordinateReadsBackAsTheSameFloat)
{
    // The first x is 3e-5 - 1.2e-5, about 1.8e-5. Six fixed decimals would keep just two of its
    // digits, which in general is too few to get the same float back; nine significant digits are
    // enough for any float.
    const Vector3<float> centre(3e-5f, -7e-5f, 1.1e-4f);
    const float h = 1.2e-5f;
    const Positions vertices = {centre + Vector3<float>(-h, -h, h), centre + Vector3<float>(h, -h, -h),
                                centre + Vector3<float>(0.5f * h, h, 0.25f * h)};
    const std::regex numberPattern(R"([-+]?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?)");
    for (const auto& w : allWriters()) {
        if (std::string(w.extension) == "lwo")
            continue;
        SCOPED_TRACE(w.name);
        const std::string path = file(std::string("tiny.") + w.extension);
        ASSERT_TRUE(w.write(path.c_str(), vertices, kOneTriangle));
        std::string text = readFile(path);
        // Turns Mathematica's "1.8*^-5" into "1.8e-5", so that one pattern and one number reader
        // serve all formats.
        for (std::size_t at = text.find("*^"); at != std::string::npos; at = text.find("*^", at))
            text.replace(at, 2, "e");
        std::vector<float> numbers;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), numberPattern);
             it != std::sregex_iterator(); ++it) {
            // std::from_chars does not accept a leading plus, so it is removed. The function
            // ignores the locale and reads straight to float, without a rounding step through
            // double.
            std::string token = it->str();
            if (token[0] == '+')
                token.erase(0, 1);
            float value = 0.0f;
            if (std::from_chars(token.data(), token.data() + token.size(), value).ec == std::errc())
                numbers.push_back(value);
        }
        // The comparison is exact but looks anywhere in the file, since formats order the axes
        // differently: OGRE XML writes y before x. Indices and other numbers in the file do no
        // harm.
        for (const auto& v : vertices)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NE(std::find(numbers.begin(), numbers.end(), v[axis]), numbers.end())
                    << v[axis] << " in:\n"
                    << text;
    }
}

TEST_F(Exporter, BadInputWritesNothing)
{
    const Positions none;
    // Three vertices allow indices 0 to 2, so 3 is just one past the end and catches a check that
    // is off by one.
    const Triangles outOfRange = {{0, 1, 3}};
    const struct
    {
        const char* what;
        Positions vertices;
        Triangles triangles;
        // A stem; the writer's extension is added in the loop, so each pairing of writer and case
        // has its own file and none can hide or fake another's result.
        std::string path;
    } cases[] = {
        {"no vertices", none, kOneTriangle, file("novertices")},
        {"no triangles", kTriangleVertices, {}, file("notriangles")},
        {"index out of range", kTriangleVertices, outOfRange, file("outofrange")},
        {"unwritable path", kTriangleVertices, kOneTriangle, file("missing/dir/file")},
    };
    for (const auto& w : allWriters()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            const std::string path = c.path + "." + w.extension;
            EXPECT_FALSE(w.write(path.c_str(), c.vertices, c.triangles));
            // A false result is not enough: not even an empty file may be left behind. For the
            // unwritable path this holds because its directories don't exist.
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

TEST_F(Exporter, FailedWritesAreReported)
{
    // On Linux this device can be opened, but writes to it fail as if the disk were full. With
    // buffered output the error may appear only on the final flush or close, so a writer has to
    // check that as well.
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    for (const auto& w : allWriters())
        EXPECT_FALSE(w.write("/dev/full", kTriangleVertices, kOneTriangle)) << w.name;
    // Removing a partial file after a failure must not extend to a device given as the path.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));

    // A file that outgrows the size limit is cut short: what was written goes.
    Positions many(20000);
    Triangles fan;
    // Builds a fan whose indices are all valid: the remainder wraps the last triangle to (0,
    // 19999, 0) instead of reaching 20000. A refusal can then come only from the write itself.
    for (unsigned i = 0; i < many.size(); ++i) {
        many[i] = Vector3<float>(float(i), 0, 0);
        fan.emplace_back(0, i, (i + 1) % many.size());
    }
    // By default this signal ends the process when a file passes the limit. Ignored, it lets the
    // write fail with an error that the exporter can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without extra rights. 20000 vertices take far more than 4096 bytes in each format, even the
    // binary one at 12 bytes per position.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (const auto& w : allWriters()) {
        const std::string path = file(std::string("cut.") + w.extension);
        EXPECT_FALSE(w.write(path.c_str(), many, fan)) << w.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << w.name;
    }
    // The limit applies to every file the process writes, so later tests would have their output
    // cut as well.
    setrlimit(RLIMIT_FSIZE, &saved);
}

TEST_F(Exporter, ArraysNotOnePerElementAreRefused)
{
    // Neither two nor four fits a mesh of one triangle and three vertices, so both too short and
    // too long arrays are covered.
    const Positions two(2, Vector3<float>(0, 0, 1));
    const Positions four(4, Vector3<float>(0, 0, 1));
    const Colors twoColors(2);
    const TexCoords twoUVs(2);
    const struct
    {
        const char* what;
        std::function<bool(const char*)> write;
    } cases[] = {
        {"IDTF without face normals",
         [](const char* p) {
             // Empty normals are refused here, while empty colours are fine for OFF: there they
             // pick the plain format, but IDTF has no form without normals in this exporter.
             return qel3DExporter::exportMeshAsIDTF(p, kTriangleVertices, {}, kOneTriangle);
         }},
        {"IDTF with two face normals for one triangle",
         [&](const char* p) {
             return qel3DExporter::exportMeshAsIDTF(p, kTriangleVertices, two, kOneTriangle);
         }},
        {"OFF with two colours for three vertices",
         [&](const char* p) {
             return qel3DExporter::exportMeshAsOFF(p, kTriangleVertices, twoColors, kOneTriangle);
         }},
        {"OGRE XML without normals",
         [](const char* p) {
             return qel3DExporter::exportMeshAsOGREXML(p, kTriangleVertices, {}, kOneTriangle);
         }},
        {"OGRE XML with two normals for three vertices",
         [&](const char* p) {
             return qel3DExporter::exportMeshAsOGREXML(p, kTriangleVertices, two, kOneTriangle);
         }},
        {"OGRE XML with four normals for three vertices",
         [&](const char* p) {
             return qel3DExporter::exportMeshAsOGREXML(p, kTriangleVertices, four, kOneTriangle);
         }},
        {"LWO with two texture coordinates for three vertices",
         [&](const char* p) {
             return qel3DExporter::exportMeshAsLWO(p, kTriangleVertices, twoUVs, {}, kOneTriangle);
         }},
        {"LWO with two colours for three vertices",
         [&](const char* p) {
             return qel3DExporter::exportMeshAsLWO(p, kTriangleVertices, {}, twoColors, kOneTriangle);
         }},
    };
    for (const auto& c : cases) {
        // All cases share one name, which works because a refusal leaves no file; one left by an
        // earlier case would make the later ones fail too.
        const std::string path = file("refused");
        EXPECT_FALSE(c.write(path.c_str())) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
}

TEST_F(Exporter, ExportTimeFollowsTheClock)
{
    EXPECT_EQ(qel3DExporter::exportTime(), "Mon Dec 14 10:05:33 2020");
    // The day is padded with a blank, not a zero, so there are two spaces before the 1. This keeps
    // the text at 24 characters for such years.
    qel3DExporter::setClock([] { return std::time_t(0); });
    EXPECT_EQ(qel3DExporter::exportTime(), "Thu Jan  1 00:00:00 1970");
    // An empty clock means the system time; the readings on both sides of the call bracket it, as
    // the second may change in between.
    qel3DExporter::setClock({});
    const std::time_t before = std::time(nullptr);
    const std::string now = qel3DExporter::exportTime();
    const std::time_t after = std::time(nullptr);
    // std::ctime ends its text with a newline after 24 characters, so only those are taken. It may
    // also reuse one static buffer, and copying each result into a string keeps it from being
    // overwritten by the next call.
    EXPECT_TRUE(now == std::string(std::ctime(&before), 24) || now == std::string(std::ctime(&after), 24))
        << now;
}
