/*
 * Reads PLY files into arrays of positions, normals, colours, texture coordinates and triangles,
 * and writes such arrays as ASCII PLY. Reading takes the header through ply_io and then the
 * elements in file order: the wanted properties are bound to fields of a local record, one
 * ply_get_element call per instance fills that record, and the arrays grow from it. Writing goes
 * through qelOutputFile, whose write errors show only at close. A refused read leaves in the
 * arrays what came before it, except when memory runs out, so the boolean result decides whether
 * they are complete.
 */
#include "qel/io/qelPLYFileHandler.h"

#include "qel/io/ply_io.h"
#include "qel/io/qelFiniteCheck.h"
#include "qel/io/qelInputFile.h"
#include "qel/io/qelOutputFile.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string_view>

namespace QVD {

namespace {

// Where ply_get_element stores what the reading asks for.
struct VertexRecord
{
    // The fields are floats because floatField asks for PLY_FLOAT32 whatever type the file holds;
    // a field of another type would need a descriptor of its own.
    float x, y, z;
    float red, green, blue;
    float nx, ny, nz;
    float s, t;
    void* other;
};

struct FaceRecord
{
    // 32 bits, so that a polygon of more than 255 corners keeps its count.
    std::int32_t count;
    std::int32_t* corners;
    void* other;
};

struct FileCloser
{
    // std::unique_ptr calls this for a non-null pointer only, so a failed open needs no test here.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The offset counts bytes from the start of the record later passed to ply_get_element, so it must
// come from that record's type and name a float in it.
PlyPropertyDesc floatField(const std::string& name, std::size_t offset)
{
    PlyPropertyDesc p;
    p.name = name;
    p.kind = PLY_SCALAR;
    p.storedType = PLY_FLOAT32;
    p.offset = static_cast<int>(offset);
    return p;
}

// The count and the values are both asked for as 32-bit integers to match FaceRecord; the types
// here and there must change together.
PlyPropertyDesc cornerList(const char* name)
{
    PlyPropertyDesc p;
    p.name = name;
    p.kind = PLY_LIST;
    p.storedType = PLY_INT32;
    p.offset = static_cast<int>(offsetof(FaceRecord, corners));
    p.countStoredType = PLY_INT32;
    p.countOffset = static_cast<int>(offsetof(FaceRecord, count));
    return p;
}

bool isFloatType(int type)
{
    return type == PLY_FLOAT32 || type == PLY_FLOAT64;
}

int colorByte(float c)
{
    // Rounds to the nearest step: 0.5 gives floor(127.5 + 0.5) = 128. The negated test below also
    // sends NaN to 0, where a plain "v <= 0.0" would let it reach the cast to int, which is
    // undefined for NaN.
    const double v = std::floor(static_cast<double>(c) * 255.0 + 0.5);
    // A "uchar" property holds 0..255; other readers would wrap larger values.
    if (!(v > 0.0))
        return 0;
    return v > 255.0 ? 255 : static_cast<int>(v);
}

// The reason has been given by ply_io or by the caller.
bool refused(const char* path)
{
    std::fprintf(stderr, "qelPLYFileHandler: '%s' was not read\n", path);
    return false;
}

bool refused(const char* path, const std::string& reason)
{
    // Gives the reason both on stderr and to the caller's report. The result is false in every
    // case, so that a failing step can return this call directly.
    std::fprintf(stderr, "qelPLYFileHandler: %s\n", reason.c_str());
    qelFileReport::refuse(reason);
    return refused(path);
}

}  // namespace

bool qelPLYFileHandler::execute(const char* path)
{
    // Comes before anything can fail, so that even a null path leaves nothing of an earlier file
    // behind.
    clear();
    try {
        return import(path);
    } catch (const std::bad_alloc&) {
        // ply_io answers its own allocations; these are the arrays the header's counts size.
        clear();
        return refused(path, "there is not enough memory to read the file");
    }
}

void qelPLYFileHandler::clear()
{
    m_positions.clear();
    m_normals.clear();
    m_colors.clear();
    m_texCoords.clear();
    m_triangles.clear();
}

bool qelPLYFileHandler::import(const char* path)
{
    if (!path)
        return false;
    // One binary pass: header lines may end in CR LF, and the data follows the
    // header's line feed byte for byte.
    std::string error;
    std::unique_ptr<std::FILE, FileCloser> file(qelInputFile::openRegularFile(path, error));
    if (!file)
        return refused(path, error);
    int elementCount = 0;
    std::vector<std::string> names;
    // The later ply_io calls get only this state and read the file through it. Declared after the
    // file, it is destroyed before the file is closed.
    std::unique_ptr<PlyReaderState> state = ply_read_header(file.get(), elementCount, names);
    if (!state)
        return refused(path);

    // Corners are checked against the vertex count the header declares, so
    // that a face element placed before the vertices is checked all the same.
    long long vertexLimit = 0;
    // The first element named "vertex" sets the limit. Without one it stays 0, and any polygon of
    // three or more corners is refused.
    for (const auto& e : state->elements) {
        if (e.name == "vertex") {
            vertexLimit = e.instanceCount;
            break;
        }
    }

    // The data of the elements follow one another without marks between them, so each element has
    // to be read to its end, wanted or not, before the next one is selected.
    for (int index = 0; index < elementCount; ++index) {
        std::string name;
        int count = 0;
        ply_select_element(*state, index, name, count);
        const PlyElementDesc& element = state->elements[static_cast<std::size_t>(index)];

        if (name == "vertex") {
            // A position is the one thing a vertex must have; the properties looked for below are
            // optional.
            if (!ply_find_property_setup(*state, floatField("x", offsetof(VertexRecord, x))) ||
                !ply_find_property_setup(*state, floatField("y", offsetof(VertexRecord, y))) ||
                !ply_find_property_setup(*state, floatField("z", offsetof(VertexRecord, z))))
                return refused(path, "the vertex element lacks one of the properties x, y and z");
            bool hasColor = false;
            bool integerColor = false;
            bool hasNormal = false;
            bool hasTexture = false;
            // One property of a group is enough to switch its array on, which keeps that array at
            // one entry per vertex. A file with only nx gets normals whose y and z are 0, from the
            // zeroed record.
            for (std::size_t i = 0; i < element.properties.size(); ++i) {
                const std::string prop = element.properties[i].name;
                const int fileType = element.properties[i].fileType;
                std::size_t offset = 0;
                bool* flag = nullptr;
                if (prop == "red") {
                    offset = offsetof(VertexRecord, red);
                    flag = &hasColor;
                } else if (prop == "green") {
                    offset = offsetof(VertexRecord, green);
                    flag = &hasColor;
                } else if (prop == "blue") {
                    offset = offsetof(VertexRecord, blue);
                    flag = &hasColor;
                } else if (prop == "nx") {
                    offset = offsetof(VertexRecord, nx);
                    flag = &hasNormal;
                } else if (prop == "ny") {
                    offset = offsetof(VertexRecord, ny);
                    flag = &hasNormal;
                } else if (prop == "nz") {
                    offset = offsetof(VertexRecord, nz);
                    flag = &hasNormal;
                } else if (prop == "s") {
                    offset = offsetof(VertexRecord, s);
                    flag = &hasTexture;
                } else if (prop == "t") {
                    offset = offsetof(VertexRecord, t);
                    flag = &hasTexture;
                } else
                    continue;
                ply_find_property_setup(*state, floatField(prop, offset));
                *flag = true;
                // Integer colours run 0..255, float ones 0..1 already.
                if (flag == &hasColor && !isFloatType(fileType))
                    integerColor = true;
            }
            // Comes after the wanted properties are bound; the record's last field is the place
            // given for the remaining ones.
            if (!ply_get_other_properties(*state, index, static_cast<int>(offsetof(VertexRecord, other))))
                return refused(path);
            // A stored 51 becomes 51 / 255 = 0.2, while a float 0.2 is divided by 1. One integer
            // channel is enough to have all three divided by 255.
            const float colorScale = integerColor ? 255.0f : 1.0f;
            const auto n = static_cast<std::size_t>(count);
            m_positions.reserve(m_positions.size() + n);
            if (hasNormal)
                m_normals.reserve(m_normals.size() + n);
            if (hasColor)
                m_colors.reserve(m_colors.size() + n);
            if (hasTexture)
                m_texCoords.reserve(m_texCoords.size() + n);
            for (int i = 0; i < count; ++i) {
                VertexRecord r{};
                r.red = r.green = r.blue = 1.0f;
                if (!ply_get_element(*state, &r))
                    return refused(path);
                m_positions.emplace_back(r.x, r.y, r.z);
                if (hasNormal)
                    m_normals.emplace_back(r.nx, r.ny, r.nz);
                if (hasColor)
                    m_colors.emplace_back(r.red / colorScale, r.green / colorScale, r.blue / colorScale,
                                          1.0f);
                if (hasTexture)
                    m_texCoords.emplace_back(r.s, r.t);
            }
        } else if (name == "face") {
            // Two names are in use for the corner list; the second is tried only when the first is
            // not there.
            if (!ply_find_property_setup(*state, cornerList("vertex_indices")))
                ply_find_property_setup(*state, cornerList("vertex_index"));
            if (!ply_get_other_properties(*state, index, static_cast<int>(offsetof(FaceRecord, other))))
                return refused(path);
            m_triangles.reserve(m_triangles.size() + static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                FaceRecord r{};
                if (!ply_get_element(*state, &r))
                    return refused(path);
                // Points and edges give no triangle, and their indices are not checked. If neither
                // list name was found, the count keeps the zero of the fresh record and the null
                // corners pointer is not touched.
                if (r.count < 3)
                    continue;
                // The whole polygon is checked before its first triangle is added, so a bad last
                // corner leaves no part of the fan behind. Triangles of earlier faces stay.
                for (int k = 0; k < r.count; ++k) {
                    if (r.corners[k] < 0 || r.corners[k] >= vertexLimit)
                        return refused(path, "face " + std::to_string(i) + " refers to vertex " +
                                                 std::to_string(r.corners[k]) + ", but the file has " +
                                                 std::to_string(vertexLimit) + " vertices");
                }
                // Polygons become a fan around their first corner.
                const auto c0 = static_cast<unsigned int>(r.corners[0]);
                // Corners 5 6 7 8 give (5, 6, 7) and (5, 7, 8): two triangles fewer than corners.
                // The shape is right for convex polygons; a concave one may be covered wrongly.
                for (int k = 1; k + 1 < r.count; ++k)
                    m_triangles.emplace_back(c0, static_cast<unsigned int>(r.corners[k]),
                                             static_cast<unsigned int>(r.corners[k + 1]));
            }
        } else if (!ply_read_other_element(*state)) {
            return refused(path);
        }
    }
    // Only a message: the vertices stay in place, because removing one would shift the indices the
    // triangles use.
    const std::string notFinite = qelFiniteCheck::describeNotFinite(m_positions);
    if (!notFinite.empty())
        std::fprintf(stderr, "qelPLYFileHandler: '%s': %s\n", path, notFinite.c_str());
    return true;
}

bool qelPLYFileHandler::Export(const char* path, const std::vector<Vector3<float>>& positions,
                               const std::vector<Vector3<float>>& normals,
                               const std::vector<Color4<float>>& colors,
                               const std::vector<Vector2<float>>& texCoords,
                               const std::vector<qelFaceIndices3<unsigned int>>& triangles,
                               const std::string& comment)
{
    // Points without triangles are written, with "element face 0" in the header; only a model with
    // neither is turned down.
    if (!path || (positions.empty() && triangles.empty()))
        return false;
    // An empty array means the attribute is absent. Any other size must equal the number of
    // positions, since the loop below indexes all arrays with the same i.
    const auto mismatched = [&](std::size_t size) { return size != 0 && size != positions.size(); };
    if (mismatched(normals.size()) || mismatched(colors.size()) || mismatched(texCoords.size())) {
        std::fprintf(
            stderr,
            "qelPLYFileHandler: normals, colours and texture coordinates must be empty or one per vertex\n");
        return false;
    }
    // Opened only after the arguments have been checked, because opening empties an existing file
    // of that name.
    qelOutputFile out;
    if (!out.open(path))
        return false;
    out.text("ply\nformat ascii 1.0\n");
    std::size_t start = 0;
    // Each line of the comment needs its own "comment" keyword, or a reader would take it for a
    // header statement. "a\n\nb" gives "comment a" and "comment b"; the blank line is left out. A
    // last line without a line feed ends at the string's size, and start then passes it and stops
    // the loop.
    while (start < comment.size()) {
        std::size_t end = comment.find('\n', start);
        if (end == std::string::npos)
            end = comment.size();
        const std::string line =
            qelStringUtil::trimHeadAndTailWhiteSpaces(comment.substr(start, end - start));
        if (line.find_first_not_of(" \t\r\n") != std::string::npos)
            out.text("comment ").text(line).put('\n');
        start = end + 1;
    }
    out.text("element vertex ").integer(static_cast<long long>(positions.size())).put('\n');
    out.text("property float x\nproperty float y\nproperty float z\n");
    // The order of the property lines is the order of the numbers on each vertex line: position,
    // texture coordinates, normal, colour. A change here needs the same change in the loop below.
    if (!texCoords.empty())
        out.text("property float s\nproperty float t\n");
    if (!normals.empty())
        out.text("property float nx\nproperty float ny\nproperty float nz\n");
    if (!colors.empty())
        out.text("property uchar red\nproperty uchar green\nproperty uchar blue\n");
    out.text("element face ").integer(static_cast<long long>(triangles.size())).put('\n');
    out.text("property list uchar int vertex_indices\nend_header\n");

    // The shortest text that reads back as the same float: eight significant
    // digits would change some values by one unit in the last place.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vector3<float>& p = positions[i];
        out.shortest(p.x).put(' ').shortest(p.y).put(' ').shortest(p.z);
        if (!texCoords.empty())
            out.put(' ').shortest(texCoords[i].x).put(' ').shortest(texCoords[i].y);
        if (!normals.empty()) {
            const Vector3<float>& n = normals[i];
            out.put(' ').shortest(n.x).put(' ').shortest(n.y).put(' ').shortest(n.z);
        }
        // Alpha has no property in the header and is not written; import sets it to 1.
        if (!colors.empty()) {
            const Color4<float>& c = colors[i];
            out.put(' ')
                .integer(colorByte(c.r))
                .put(' ')
                .integer(colorByte(c.g))
                .put(' ')
                .integer(colorByte(c.b));
        }
        out.put('\n');
    }
    // The leading 3 is the list count declared as uchar in the header. The indices are written as
    // they stand.
    for (const auto& t : triangles)
        out.text("3 ").integer(t.V1()).put(' ').integer(t.V2()).put(' ').integer(t.V3()).put('\n');
    // The calls above return no errors, so a full disk, for example, shows up here. The incomplete
    // file is left in place.
    if (!out.close()) {
        std::fprintf(stderr, "qelPLYFileHandler: error while writing '%s'\n", path);
        return false;
    }
    return true;
}

}  // namespace QVD
