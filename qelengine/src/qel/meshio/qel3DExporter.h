#pragma once
// Static writers of one mesh (or, for COLLADA, a mesh list) in the formats the
// application exports without the model-import library: plain-text formats,
// XML formats and binary LightWave objects.
//
// Every writer returns false and leaves no file when the vertices or the
// triangles are empty, a triangle refers to a vertex that does not exist, a
// per-vertex or per-triangle array does not hold exactly one entry per
// element, the file cannot be created or a write fails. Numbers are written
// in the C locale's forms whatever the user's locale: coordinates and normals
// in the shortest form that reads back as the same float (a part measured in
// metres keeps its shape), colours and fixed matrices in "%f".
#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace QVD {

class qelMeshList;
class qelOutputFile;

class qel3DExporter
{
public:
    using Positions = std::vector<Vector3<float>>;
    using Triangles = std::vector<qelFaceIndices3<unsigned int>>;
    using Colors = std::vector<Color4<float>>;
    using TexCoords = std::vector<Vector2<float>>;
    using Clock = std::function<std::time_t()>;

    // Plain-text formats.
    static bool exportMeshAsFCS(const char* path, const Positions& vertices, const Triangles& triangles);
    static bool exportMeshAsPMesh(const char* path, const Positions& vertices, const Triangles& triangles);
    // Mathematica Graphics3D list of polygons.
    static bool exportMeshAsM(const char* path, const Positions& vertices, const Triangles& triangles);
    static bool exportMeshAsDirectX(const char* path, const Positions& vertices, const Triangles& triangles);
    static bool exportMeshAsRWX(const char* path, const Positions& vertices, const Triangles& triangles);
    static bool exportMeshAsGTS(const char* path, const Positions& vertices, const Triangles& triangles);
    static bool exportMeshAsJSON(const char* path, const Positions& vertices, const Triangles& triangles);
    // faceNormals: one per triangle.
    static bool exportMeshAsIDTF(const char* path, const Positions& vertices, const Positions& faceNormals,
                                 const Triangles& triangles);
    static bool exportMeshAsDXF(const char* path, const Positions& vertices, const Triangles& triangles);
    static bool exportMeshAsIV(const char* path, const Positions& vertices, const Triangles& triangles);
    // OFF, or COFF when colours (one per vertex) are given.
    static bool exportMeshAsOFF(const char* path, const Positions& vertices, const Colors& colors,
                                const Triangles& triangles);

    // XML formats.
    static bool exportMeshAsX3D(const char* path, const Positions& vertices, const Triangles& triangles);
    static bool exportMeshAsXGL(const char* path, const Positions& vertices, const Triangles& triangles);
    // normals: one per vertex.
    static bool exportMeshAsOGREXML(const char* path, const Positions& vertices, const Positions& normals,
                                    const Triangles& triangles);
    static bool exportMeshAsAMF(const char* path, const Positions& vertices, const Triangles& triangles);
    // COLLADA 1.4.1 of every mesh of the list, picked or not, each with its
    // material. Null entries and meshes without vertices or triangles are left
    // out; false when nothing remains.
    static bool exportMeshAsDAE(const char* path, qelMeshList* list);

    // LightWave LWO2 with y and z exchanged and every winding reversed;
    // texture coordinates and colours are empty or one per vertex. More than
    // 0xFFFFFF vertices, or a file larger than its 32-bit sizes can describe,
    // is refused.
    static bool exportMeshAsLWO(const char* path, const Positions& vertices, const TexCoords& texCoords,
                                const Colors& colors, const Triangles& triangles);
    // The LWO2 form size (the file size less 8) of a mesh of which longCorners
    // triangle corners are indices of 0xFF00 or more, with or without the
    // texture-coordinate and colour maps.
    static std::uint64_t getLWOFormSize(std::uint64_t vertexCount, std::uint64_t triangleCount,
                                        std::uint64_t longCorners, bool texCoords, bool colors);
    // Three big-endian floats x, z, y.
    static void writeLWOVector(qelOutputFile& out, const Vector3<float>& v);

    // The clock the export times are read from; an empty function restores
    // the system clock.
    static void setClock(Clock clock);
    // The clock's time as local time in the 24-character form of ctime
    // ("Mon Dec 14 10:05:33 2020"), always with English names.
    static std::string exportTime();

private:
    // Refuses (with a message on stderr) what no writer can write.
    static bool checkMesh(const char* path, const Positions& vertices, const Triangles& triangles);
    // Exactly one per element.
    static bool checkPerElement(std::size_t size, std::size_t count, const char* what);
    static bool open(qelOutputFile& out, const char* path);
    // Closes the file; on a failed write removes what was written.
    static bool finish(qelOutputFile& out, const char* path);
    // Text that is safe inside an XML attribute or element: markup characters
    // escaped, characters XML does not allow and invalid UTF-8 replaced by "?".
    static std::string xmlText(std::string_view text);
    // Text that stays on one comment line.
    static std::string oneLine(std::string_view text);
};

}  // namespace QVD
