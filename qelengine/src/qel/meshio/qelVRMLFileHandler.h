#pragma once
// VRML 1.0, Inventor 2.1 and VRML 2.0 text files read into meshes, and meshes
// written as VRML 1.0 and VRML 2.0. A read takes what a mesh holds: the
// coordinates (under the transforms above them), the faces as triangles (fans
// of the larger ones), one colour and one texture coordinate per vertex when
// the file gives exactly that, the material and the first texture image.
// Faults are reported on the standard error stream as
// "\n\nFile descriptor <n>: <message>\n\n"; a file that fails adds no mesh.
#include <memory>

namespace QVD {

class qelMesh;
class qelMeshList;

class qelVRMLFileHandler
{
public:
    enum HeaderVersion : int
    {
        HeaderUnknown = -1,
        HeaderVRML1 = 0,
        HeaderInventor = 1,
        HeaderVRML2 = 2
    };
    enum VRML2Result : int
    {
        NoShape = 0,
        ShapesRead = 1,
        HeaderUnreadable = 2,
        HeaderMismatch = 3
    };

    qelVRMLFileHandler();
    // Deletes the list and the meshes still in it: owners take theirs out first.
    ~qelVRMLFileHandler();
    qelVRMLFileHandler(const qelVRMLFileHandler&) = delete;
    qelVRMLFileHandler& operator=(const qelVRMLFileHandler&) = delete;

    // Reads the file by its header; the meshes are appended to the list with
    // ids counting from 0 in this file. False for an unknown header, a
    // malformed file and a VRML 2.0 file without any Shape.
    bool execute(const char* path);
    qelMeshList* getMeshes() const { return m_meshes.get(); }

    // The header's first two words: "#VRML V1.0" 0, "#Inventor V2.1" 1,
    // "#VRML V2.0" 2, other words -1 (letter case counts); 2 with the message
    // "VRML header format error" when there are not two words; 0 when the file
    // cannot be opened.
    static int readVRMLHeaderVersion(const char* path);

    // The readers behind execute, for a header whose two words are given
    // (compared ignoring letter case).
    static bool readVRML1(qelMeshList* list, const char* path, const char* word1, const char* word2);
    static int readVRML2(qelMeshList* list, const char* path, const char* word1, const char* word2);

    // One mesh as VRML 1.0 / the picked meshes of the list as VRML 2.0, with
    // the comment in the second line. Coordinates in the shortest form that
    // reads back as the same float, colours in "%f", whatever the locale.
    // Triangles with an index past the vertices are left out; colours and
    // texture coordinates are written when there is one per vertex.
    static bool export_v1(const qelMesh* mesh, const char* path, const char* comment);
    static bool export_v2(const qelMeshList* list, const char* path, const char* comment);

private:
    // execute, without the guard against exhausted memory.
    bool read(const char* path);

    std::unique_ptr<qelMeshList> m_meshes;
};

}  // namespace QVD
