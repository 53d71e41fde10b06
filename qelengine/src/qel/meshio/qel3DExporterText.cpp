// The plain-text writers of qel3DExporter.
#include "qel/meshio/qel3DExporter.h"

#include "qel/io/qelOutputFile.h"
#include "qel/processing/qelMeshAlgorithms.h"
#include "qel/util/qelStringUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace QVD {

namespace {

constexpr const char* kCreatedBy = "Created by ORLIX RENDERER";
constexpr const char* kProductPage = "https://www.orlix.example/scanner";
constexpr const char* kMakerAddress = "https://www.orlix.example";

using Number = qelOutputFile& (*)(qelOutputFile&, float);

// The fewest digits that read back as the same float: a model measured in
// metres loses its shape in six decimals.
qelOutputFile& exact(qelOutputFile& out, float v)
{
    return out.shortest(v);
}

// The same digits in Mathematica's form, which writes the exponent as "*^":
// it reads "1.2e-05" as a product with the symbol e.
qelOutputFile& mathematica(qelOutputFile& out, float v)
{
    char buf[32];
    // The shortest form of a float fits well within 32 characters, so the error code is not looked
    // at. The result has no terminating zero; its length comes from the returned end pointer.
    const char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    const std::string_view number(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = number.find('e');
    if (e == std::string_view::npos)
        return out.text(number);
    // std::from_chars takes a minus sign but no plus sign, so a plus is stepped over. Reading the
    // exponent as a number also drops its leading zero: "1.2e-05" becomes "1.2*^-5" and "1e+20"
    // becomes "1*^20".
    const char* digits = buf + e + 1;
    if (*digits == '+')
        ++digits;
    int exponent = 0;
    std::from_chars(digits, end, exponent);
    return out.text(number.substr(0, e)).text("*^").integer(exponent);
}

// x, y and z with the separator between them.
qelOutputFile& vec(qelOutputFile& out, const Vector3<float>& v, const char* separator = " ",
                   Number number = exact)
{
    // No separator follows z, so the caller decides what ends the vector. The writers rely on this
    // for formats where the last element is closed differently.
    number(out, v.x).text(separator);
    number(out, v.y).text(separator);
    return number(out, v.z);
}

// The three indices plus base with the separator between them.
qelOutputFile& tri(qelOutputFile& out, const qelFaceIndices3<unsigned int>& t, unsigned int base = 0,
                   const char* separator = " ")
{
    // The index is widened before base is added, so the largest unsigned index plus 1 doesn't wrap
    // to 0.
    const auto index = [base](unsigned int i) { return static_cast<long long>(i) + base; };
    return out.integer(index(t.V1()))
        .text(separator)
        .integer(index(t.V2()))
        .text(separator)
        .integer(index(t.V3()));
}

long long count(std::size_t n)
{
    return static_cast<long long>(n);
}

// A colour component 0..1 as a byte, truncated toward zero; out-of-range and
// NaN components are clamped.
long long colourByte(float c)
{
    const float scaled = c * 255.0f;
    // The negated test also catches NaN, for which every comparison is false. Both bounds are
    // tested before the cast, because converting a float that doesn't fit the integer type is
    // undefined. A component of 0.5 scales to 127.5 and gives 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<long long>(scaled);
}

}  // namespace

// Writes a fixed header with an identity matrix and the two counts, then one line per vertex and
// one per triangle, with indices from 0.
bool qel3DExporter::exportMeshAsFCS(const char* path, const Positions& vertices, const Triangles& triangles)
{
    qelOutputFile out;
    // The order of the two calls matters: a mesh that fails the check returns before open is
    // reached. The other writers keep the same order.
    if (!checkMesh(path, vertices, triangles) || !open(out, path))
        return false;
    out.text("#Version 2.0\nShell type : GENERIC\nProjection Matrix\n");
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            out.fixed(row == col ? 1.0 : 0.0).put(col < 3 ? ' ' : '\n');
    }
    out.text("Number of Vertices : ").integer(count(vertices.size())).put('\n');
    out.text("Number of Faces : ").integer(count(triangles.size())).put('\n');
    // The zero flags announce that no colour values follow the coordinates and indices on the
    // lines below.
    out.text("Has Vertex Color : 0\nHas Face Color : 0\n");
    for (const auto& v : vertices)
        vec(out, v).put('\n');
    for (const auto& t : triangles)
        tri(out, t).put('\n');
    return finish(out, path);
}

// Each line names its own kind, v for a vertex and p for a polygon, so no counts are written
// ahead.
bool qel3DExporter::exportMeshAsPMesh(const char* path, const Positions& vertices, const Triangles& triangles)
{
    qelOutputFile out;
    if (!checkMesh(path, vertices, triangles) || !open(out, path))
        return false;
    out.text("#PMesh\n#").text(kCreatedBy).put('\n');
    for (const auto& v : vertices)
        vec(out.text("v "), v).put('\n');
    // The 3 is the polygon's corner count and the base of 1 makes the indices count from 1:
    // triangle 0, 1, 2 becomes "p 3 1 2 3".
    for (const auto& t : triangles)
        tri(out.text("p 3 "), t, 1).put('\n');
    return finish(out, path);
}

// Each triangle becomes a Polygon with its three points written out in full, so no index reaches
// the file. A vertex shared by six triangles is written six times, and one that no triangle uses
// is left out.
bool qel3DExporter::exportMeshAsM(const char* path, const Positions& vertices, const Triangles& triangles)
{
    qelOutputFile out;
    if (!checkMesh(path, vertices, triangles) || !open(out, path))
        return false;
    // A list's elements, and a point's coordinates, are separated by commas
    // (Mathematica reads "{x y z}" as a product) and none follows the last.
    out.text("Graphics3D[\n\t{\n");
    for (std::size_t k = 0; k < triangles.size(); ++k) {
        const auto& t = triangles[k];
        // The outer brace opens the list of points and the inner one the first point; the "}}]"
        // after the third closes both and the Polygon.
        vec(out.text("Polygon[{{"), vertices[t.V1()], ", ", mathematica);
        vec(out.text("},{"), vertices[t.V2()], ", ", mathematica);
        vec(out.text("},{"), vertices[t.V3()], ", ", mathematica).text("}}]");
        out.text(k + 1 < triangles.size() ? ",\n" : "\n");
    }
    out.text("},\n{\t\tBoxed -> False\t \t}\n]\n");
    return finish(out, path);
}

// Writes one Mesh block: the vertex count and vertices, then the face count and faces, with
// indices from 0. Both arrays depend on exact separators, as a reader uses them to tell members
// from elements.
bool qel3DExporter::exportMeshAsDirectX(const char* path, const Positions& vertices,
                                        const Triangles& triangles)
{
    qelOutputFile out;
    if (!checkMesh(path, vertices, triangles) || !open(out, path))
        return false;
    out.text("xof 0303txt 0064\n");
    // The comment runs to the end of its line, so the path goes through oneLine before it is put
    // there.
    out.text("#// DirectX file: ").text(oneLine(path)).put('\n');
    out.text("#// ").text(kCreatedBy).put('\n');
    out.text("#// URL: ").text(kProductPage).text(" \n");
    out.text("#// Date/time of export: ").text(exportTime()).put('\n');
    out.text("#//\n\n");
    out.text("Mesh a_QVD0 {\n\t").integer(count(vertices.size())).text(";\n");
    // A semicolon closes each coordinate, a comma parts two vertices and a second semicolon ends
    // the array. Thus a vertex 1, 2, 3 is written "1;2;3;," or, as the last one, "1;2;3;;".
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vec(out.put('\t'), vertices[i], ";").text(i + 1 < vertices.size() ? ";,\n" : ";;\n");
    out.text("\n\t").integer(count(triangles.size())).text(";\n");
    // The leading 3 is the length of the face's own index array, whose members are parted by
    // commas: "3;0,1,2;," and for the last face "3;0,1,2;;".
    for (std::size_t k = 0; k < triangles.size(); ++k)
        tri(out.text("\t3;"), triangles[k], 0, ",").text(k + 1 < triangles.size() ? ";,\n" : ";;\n");
    out.text("}\n");
    return finish(out, path);
}

// The vertices and triangles stand inside nested model, clump and transform blocks, which are
// closed at the end in reverse order.
bool qel3DExporter::exportMeshAsRWX(const char* path, const Positions& vertices, const Triangles& triangles)
{
    qelOutputFile out;
    if (!checkMesh(path, vertices, triangles) || !open(out, path))
        return false;
    out.text("# Renderware ASCII RWX file: ").text(oneLine(path)).put('\n');
    out.text("# ").text(kCreatedBy).put('\n');
    out.text("# URL: ").text(kMakerAddress).text(" \n");
    out.text("# Date/time of export: ").text(exportTime()).text("\n\n");
    out.text("ModelBegin\n\tClumpBegin\n\tTransformBegin\n");
    out.text("\t# Object name: ").text(oneLine(qelStringUtil::extractFileNameWithoutExt(path))).put('\n');
    out.text("\t# ").integer(count(vertices.size())).text(" num vertices\n\tTag 1\n");
    // The number in the trailing comment is the vertex's number as the Triangle lines use it,
    // counted from 1.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vec(out.text("\tVertex\t"), vertices[i]).text(" # ").integer(count(i + 1)).put('\n');
    out.text("\n\t# ").integer(count(triangles.size())).text(" faces\n");
    // The base of 1 matches the vertex numbering above: triangle 0, 1, 2 is written as 1 2 3.
    for (std::size_t k = 0; k < triangles.size(); ++k)
        tri(out.text("\tTriangle\t"), triangles[k], 1).text(" # ").integer(count(k + 1)).put('\n');
    out.text("\tTransformEnd\n\tClumpEnd\n\nModelEnd\n");
    return finish(out, path);
}

// A GTS file describes a triangle by the numbers of its three edges, not of its vertices. So each
// shared edge must be listed once and be found again from either of its triangles. The table is
// built first, and the file is opened only after that.
bool qel3DExporter::exportMeshAsGTS(const char* path, const Positions& vertices, const Triangles& triangles)
{
    if (!checkMesh(path, vertices, triangles))
        return false;
    // The edges sorted by first index, then by second, without repeats: kept as
    // one ascending slice of second indices per first index, so that sorting
    // is a bucket pass and each triangle finds its edges by a binary search in
    // the slice of their first index.
    const std::vector<qelFaceEdge<unsigned int>> corners = qelMeshAlgorithms::getSortedEdges(triangles);
    const std::size_t n = vertices.size();
    // Counts go one place up, so that the running sum turns slice[a] into the start of a's slice
    // and slice[a + 1] into its end. Edges 0-1, 1-2 and 0-2 over three vertices give 0, 2, 1, 0
    // and then 0, 2, 3, 3.
    std::vector<std::size_t> slice(n + 1, 0);
    for (const auto& e : corners)
        ++slice[e.V1() + 1];
    for (std::size_t a = 0; a < n; ++a)
        slice[a + 1] += slice[a];
    std::vector<unsigned int> second(corners.size());
    {
        // The write positions are a copy, because slice must keep the starts for the loop after
        // this. The copy leaves out the last entry, which is only an end.
        std::vector<std::size_t> next(slice.begin(), slice.end() - 1);
        for (const auto& e : corners)
            second[next[e.V1()]++] = e.V2();
    }
    std::size_t edgeCount = 0;
    // Sorts each slice and closes the gaps left by repeats, in place. begin carries the old start
    // along, because slice[a] is overwritten with the new one while slice[a + 1] still holds the
    // old end.
    for (std::size_t a = 0, begin = 0; a < n; ++a) {
        const std::size_t end = slice[a + 1];
        std::sort(second.begin() + begin, second.begin() + end);
        slice[a] = edgeCount;
        for (std::size_t k = begin; k < end; ++k) {
            // edgeCount never passes k, so a write lands on an entry that was already read, or on
            // itself. Triangles 0, 1, 2 and 0, 2, 3 give vertex 0 the sorted slice 1, 2, 2, 3,
            // which becomes 1, 2, 3.
            if (k == begin || second[k] != second[k - 1])
                second[edgeCount++] = second[k];
        }
        begin = end;
    }
    // The loop only sets starts, so the end of the last slice still holds the count with repeats.
    // In the example of two triangles it goes from 6 to 5. Entries of second past edgeCount are
    // leftovers and must not be read.
    slice[n] = edgeCount;
    // Taking the smaller and the larger index makes both directions of an edge give the same
    // number. The search doesn't test for a match, so it may only be asked for sides of these
    // triangles. In the example, side 2-0 looks for 2 in 1, 2, 3 and gives 0 + 1 + 1 = 2.
    const auto edgeNumber = [&](unsigned int p, unsigned int q) {
        const unsigned int a = std::min(p, q);
        const auto from = second.begin() + slice[a];
        return count(slice[a] +
                     (std::lower_bound(from, second.begin() + slice[a + 1], std::max(p, q)) - from)) +
               1;
    };

    qelOutputFile out;
    if (!open(out, path))
        return false;
    // The counts stand in the order vertices, edges, triangles, which is also the order of the
    // sections below.
    out.integer(count(n))
        .put(' ')
        .integer(count(edgeCount))
        .put(' ')
        .integer(count(triangles.size()))
        .put('\n');
    for (const auto& v : vertices)
        vec(out, v).put('\n');
    // This walk must follow the table from front to back, because edgeNumber gives an edge's
    // position in it as its line number in this section.
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t k = slice[a]; k < slice[a + 1]; ++k)
            out.integer(count(a) + 1).put(' ').integer(count(second[k]) + 1).put('\n');
    }
    // The sides go round the triangle, so each one shares a vertex with the next and the corner
    // order can be recovered from the three edges.
    for (const auto& t : triangles) {
        out.integer(edgeNumber(t.V1(), t.V2())).put(' ');
        out.integer(edgeNumber(t.V2(), t.V3())).put(' ');
        out.integer(edgeNumber(t.V3(), t.V1())).put('\n');
    }
    return finish(out, path);
}

// Coordinates and indices each form one flat array, without a bracket per vertex or triangle. The
// "size" of 3 tells a reader how to group the coordinates, and the "triangles_list" mode does so
// for the indices.
bool qel3DExporter::exportMeshAsJSON(const char* path, const Positions& vertices, const Triangles& triangles)
{
    qelOutputFile out;
    if (!checkMesh(path, vertices, triangles) || !open(out, path))
        return false;
    out.text("{\n \"version\" : \"0.1.0\",\n\n \"comment\" : \"Generated by ORLIX RENDERER\",\n\n");
    out.text(" \"id\" : 1,\n \"name\" : \"mesh\",\n\n");
    out.text(" \"vertices\" : \n [\n  {\n   \"name\" : \"position_buffer\",\n   \"size\" : 3,\n");
    out.text("   \"type\" : \"float32\",\n   \"normalized\" : false,\n   \"values\" : \n   [\n");
    // JSON allows no comma after the last value.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vec(out.text(i ? ", " : ""), vertices[i], ", ");
    out.text("\n   ]\n  }\n ],\n\n");
    out.text(" \"connectivity\" : \n [\n  {\n   \"name\" : \"triangles\",\n");
    out.text("   \"mode\" : \"triangles_list\",\n   \"indexed\" : true,\n   \"indexType\" : \"uint32\",\n");
    out.text("   \"indices\" : \n   [\n");
    // The separator goes in front of each triangle but the first, which also leaves an empty list
    // valid.
    for (std::size_t k = 0; k < triangles.size(); ++k)
        tri(out.text(k ? ", " : ""), triangles[k], 0, ", ");
    out.text("\n   ]\n  }\n ],\n\n");
    out.text(" \"mapping\" : \n [\n  {\n   \"name\" : \"standard\",\n   \"primitives\" : \"triangles\",\n");
    out.text("   \"attributes\" : \n   [\n    {\n     \"source\" : \"position_buffer\",\n");
    out.text("     \"semantic\" : \"position\",\n     \"set\" : 0\n    }\n   ]\n  }\n ],\n\n");
    out.text(" \"custom\" : null\n}\n");
    return finish(out, path);
}

// Writes one node and the one mesh resource it refers to, tied by the name "ORLIX0", which must be
// the same in both places. Each face has a flat normal, so normals belong to corners and aren't
// shared between faces.
bool qel3DExporter::exportMeshAsIDTF(const char* path, const Positions& vertices,
                                     const Positions& faceNormals, const Triangles& triangles)
{
    if (!checkMesh(path, vertices, triangles) ||
        !checkPerElement(faceNormals.size(), triangles.size(), "face normals"))
        return false;
    qelOutputFile out;
    if (!open(out, path))
        return false;
    out.text("FILE_FORMAT \"IDTF\"\nFORMAT_VERSION 100\n\n");
    out.text("NODE \"MODEL\" {\n\tNODE_NAME \"ORLIX01\"\n\tPARENT_LIST {\n\t\tPARENT_COUNT 1\n");
    out.text("\t\tPARENT 0 {\n\t\t\tPARENT_NAME \"<NULL>\"\n\t\t\tPARENT_TM {\n");
    // An identity matrix, so the mesh stays where its coordinates put it.
    for (int row = 0; row < 4; ++row) {
        out.text("\t\t\t\t");
        for (int col = 0; col < 4; ++col)
            out.fixed(row == col ? 1.0 : 0.0).put(col < 3 ? ' ' : '\n');
    }
    out.text("\t\t\t}\n\t\t}\n\t}\n\tRESOURCE_NAME \"ORLIX0\"\n}\n\n");
    out.text("RESOURCE_LIST \"MODEL\" {\n\tRESOURCE_COUNT 1\n\tRESOURCE 0 {\n\t\tRESOURCE_NAME \"ORLIX0\"\n");
    out.text("\t\tMODEL_TYPE \"MESH\"\n\t\tMESH {\n");
    const long long faces = count(triangles.size());
    // These counts are announced ahead of the lists, so each must match the number of lines
    // written for it further down. Two faces over four vertices give 2 faces, 4 positions and 6
    // normals.
    const struct
    {
        const char* label;
        long long value;
    } counts[] = {{"FACE_COUNT", faces},
                  {"MODEL_POSITION_COUNT", count(vertices.size())},
                  {"MODEL_NORMAL_COUNT", 3 * faces},
                  {"MODEL_DIFFUSE_COLOR_COUNT", 0},
                  {"MODEL_SPECULAR_COLOR_COUNT", 0},
                  {"MODEL_TEXTURE_COORD_COUNT", 0},
                  {"MODEL_BONE_COUNT", 0},
                  {"MODEL_SHADING_COUNT", 1}};
    for (const auto& c : counts)
        out.text("\t\t\t").text(c.label).text("  ").integer(c.value).put('\n');
    out.text("\t\t\t\tMODEL_SHADING_DESCRIPTION_LIST  0  {\n");
    out.text("\t\t\t\t\tSHADING_DESCRIPTION  0  {\n");
    out.text("\t\t\t\t\t\tTEXTURE_LAYER_COUNT  0\n\t\t\t\t\t\tSHADER_ID  0\n\t\t\t\t\t}\n\t\t\t\t}\n");
    out.text("\t\t\t\tMESH_FACE_POSITION_LIST {\n");
    for (const auto& t : triangles)
        tri(out.text("\t\t\t\t\t"), t).put('\n');
    out.text("\t\t\t\t}\n\t\t\t\tMESH_FACE_NORMAL_LIST {\n");
    // Corner c of face k uses normal 3 * k + c, so face 1 is written as 3 4 5. The normal list
    // below holds each face normal three times in a row, which makes these three numbers lead to
    // the same direction.
    for (long long k = 0; k < faces; ++k)
        out.text("\t\t\t\t\t")
            .integer(3 * k)
            .put(' ')
            .integer(3 * k + 1)
            .put(' ')
            .integer(3 * k + 2)
            .put('\n');
    out.text("\t\t\t\t}\n\t\t\t\tMESH_FACE_SHADING_LIST {\n");
    // Each face points at shading description 0, the only one declared above.
    for (long long k = 0; k < faces; ++k)
        out.text("\t\t\t\t\t0\n");
    out.text("\t\t\t\t}\n\t\t\t\tMODEL_POSITION_LIST {\n");
    for (const auto& v : vertices)
        vec(out.text("\t\t\t\t\t"), v).put('\n');
    out.text("\t\t\t\t}\n\t\t\t\tMODEL_NORMAL_LIST {\n");
    // Three copies per face, to fit both the announced count and the numbering in the face normal
    // list.
    for (const auto& n : faceNormals) {
        for (int corner = 0; corner < 3; ++corner)
            vec(out.text("\t\t\t\t\t"), n).put('\n');
    }
    out.text("\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n");
    return finish(out, path);
}

// Each triangle is a separate 3DFACE with its coordinates written out, so the file has no vertex
// table and no indices.
bool qel3DExporter::exportMeshAsDXF(const char* path, const Positions& vertices, const Triangles& triangles)
{
    qelOutputFile out;
    if (!checkMesh(path, vertices, triangles) || !open(out, path))
        return false;
    out.text("0\nSECTION\n2\nENTITIES\n");
    for (const auto& t : triangles) {
        // Group 0 starts the entity and group 8 gives its layer, here the one named 0.
        out.text("0\n3DFACE\n8\n0\n");
        // The fourth corner repeats the third: a 3DFACE always has four.
        const Vector3<float>* corners[4] = {&vertices[t.V1()], &vertices[t.V2()], &vertices[t.V3()],
                                            &vertices[t.V3()]};
        // The group code tells which value follows: the tens give the axis and the units the
        // corner. Corner 0 uses 10, 20, 30 and corner 3 uses 13, 23, 33; y of corner 2 is 10 * 2 +
        // 2 = 22.
        for (int c = 0; c < 4; ++c) {
            for (int axis = 0; axis < 3; ++axis)
                out.integer(10 * (axis + 1) + c).put('\n').shortest((*corners[c])[axis]).put('\n');
        }
    }
    out.text("0\nENDSEC\n0\nEOF\n");
    return finish(out, path);
}

// Writes a point list and a face set that indexes it from 0. The corner order of the mesh is kept,
// and ShapeHints declares it counterclockwise, so swapping corners here would turn the faces
// round.
bool qel3DExporter::exportMeshAsIV(const char* path, const Positions& vertices, const Triangles& triangles)
{
    qelOutputFile out;
    if (!checkMesh(path, vertices, triangles) || !open(out, path))
        return false;
    out.text("#Inventor V2.1 ascii \n# ").text(kCreatedBy).text("\n \nSeparator { \n ");
    out.text("\tShapeHints {\n\t\tvertexOrdering  COUNTERCLOCKWISE\n\t\tshapeType       "
             "UNKNOWN_SHAPE_TYPE\n\t}\n");
    out.text("\tMaterialBinding {\n\t value PER_FACE\n\t}\n");
    out.text(
        "\tMaterial{\n\t\tambientColor 0.1 0.1 0.1\n\t\tdiffuseColor [\n\t\t\t0.9 0.9 0.9,\n\t\t]\n\t}\n");
    out.text("\tCoordinate3 { \n \t\tpoint [\n");
    for (const auto& v : vertices)
        vec(out.text("\t\t\t"), v).text(",\n");
    out.text("\t\t] \n\t} \n\tIndexedFaceSet { \n\t\tcoordIndex [\n");
    // A face may have any number of corners in this format, so -1 marks its end: "0, 1, 2, -1".
    // The comma after the last value of a list is allowed in Inventor files, so no case is needed
    // for the last line.
    for (const auto& t : triangles)
        tri(out.text("\t\t\t"), t, 0, ", ").text(", -1\n");
    out.text("\t\t] \n\t} \n} \n");
    return finish(out, path);
}

// Colours are optional: an empty array gives a plain OFF file, otherwise every vertex line carries
// a colour. The keyword and the vertex lines both test colors.empty(), and must agree or a reader
// would misread the lines.
bool qel3DExporter::exportMeshAsOFF(const char* path, const Positions& vertices, const Colors& colors,
                                    const Triangles& triangles)
{
    if (!checkMesh(path, vertices, triangles) ||
        (!colors.empty() && !checkPerElement(colors.size(), vertices.size(), "colours")))
        return false;
    qelOutputFile out;
    if (!open(out, path))
        return false;
    out.text(colors.empty() ? "OFF\n" : "COFF\n");
    // The third number is the edge count, which the format requires but readers ignore, so 0 is
    // written.
    out.integer(count(vertices.size())).put(' ').integer(count(triangles.size())).text(" 0\n");
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vec(out, vertices[i]);
        if (!colors.empty()) {
            const Color4<float>& c = colors[i];
            // The colour follows the coordinates as four whole numbers: 1, 0.5, 0, 1 becomes "255
            // 127 0 255".
            for (const float component : {c.r, c.g, c.b, c.a})
                out.put(' ').integer(colourByte(component));
        }
        out.put('\n');
    }
    // The 3 is the corner count of the face; the indices after it count from 0.
    for (const auto& t : triangles)
        tri(out.text("3 "), t).put('\n');
    return finish(out, path);
}

}  // namespace QVD
