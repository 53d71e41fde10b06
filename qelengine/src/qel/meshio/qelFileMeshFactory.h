#pragma once
// Model files read into new meshes or reader objects, without any document:
// the document's imports build on these, and so do the skeleton's mesh bones.
// Each factory answers only to its own extensions (compared in lower case) and
// returns null, leaving nothing behind, when the extension differs or the file
// does not read (the reader then says why in the caller's qelFileReport). A
// mesh returned is labelled with the file name and its extension, carries the
// path, has its box, normals and GL buffers made (a GL context must be
// current), is enabled, and belongs to the caller. Vertices that are not
// finite are left out with the triangles using them, which the report notes.
#include <string>

namespace QVD {

class qelAssimpHandler;
class qelMesh;
class qelVRMLFileHandler;

class qelFileMeshFactory
{
public:
    // The reader a path's lower-cased extension selects.
    enum Format : int
    {
        NoFormat = 0,
        VRML,
        PLY,
        OFF,
        STL,
        XYZ,
        ASC,
        PTS
    };
    static Format formatOf(const std::string& path);

    // "ply": positions, normals, colours, texture coordinates and triangles;
    // vertex normals computed when the file gives none.
    static qelMesh* getPLY(const std::string& path, int id);
    // "stl": positions, the file's facet normals, triangles. The corners of
    // facets that share an edge become one vertex where the facets' normals
    // differ by at most kStlCreaseDegrees: a curved surface is one piece, and
    // a box keeps flat faces.
    static constexpr float kStlCreaseDegrees = 30.0f;
    static qelMesh* getSTL(const std::string& path, int id);
    // "off", "coff", "fcs": positions, colours, triangles.
    static qelMesh* getOFF(const std::string& path, int id);
    // Point clouds drawn as points without lighting: "xyz" blank separated,
    // "asc" comma separated, with the file's colours or else a random pearl
    // material.
    static qelMesh* getXYZ(const std::string& path, int id);
    static qelMesh* getASC(const std::string& path, int id);
    // "pts": the points moved by the inverse of the file's projection x
    // transform, which becomes the mesh's local matrix.
    static qelMesh* getPTS(const std::string& path, int id);
    // "wrl", "iv": a handler holding the meshes it read.
    static qelVRMLFileHandler* getVRML(const std::string& path);
    // Any extension Assimp imports; the int is not used.
    static qelAssimpHandler* getAssimp(const std::string& path, int);

    // Leaves out the vertices that are not finite and the triangles using
    // them, and notes it in the caller's report; false, with the reason,
    // when no vertex is left.
    static bool leaveOutNonFinite(qelMesh& mesh);

    // The file name with its extension; a path without folder is its own name.
    static std::string fileLabel(const std::string& path);
    // The lower-cased text after the last ".".
    static std::string lowerExt(const std::string& path);
};

}  // namespace QVD
