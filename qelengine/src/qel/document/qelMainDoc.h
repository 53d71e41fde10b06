#pragma once
// The document of one 3D view: its mesh list, its skeleton renderer and the
// running id of the meshes read from files; importing a file by its
// extension, and writing meshes by the extension of the file named. The file
// factories (getPLY, getSTL, ...) come from qelFileMeshFactory.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/math/AABB.h"
#include "qel/math/Vector3.h"
#include "qel/meshio/qelFileMeshFactory.h"

namespace QVD {

class qelMesh;
class qelMeshList;
class qelSkeletonRenderer;

class qelMainDoc : public qelFileMeshFactory
{
public:
    // An empty mesh list (picker off) and an empty skeleton renderer; id 0.
    qelMainDoc();
    // Copies share the mesh list and the skeleton renderer.
    qelMainDoc(const qelMainDoc&) = default;
    qelMainDoc& operator=(const qelMainDoc&) = default;
    ~qelMainDoc();

    const std::shared_ptr<qelMeshList>& getMeshes() const { return m_meshes; }
    void setML(const std::shared_ptr<qelMeshList>& meshes) { m_meshes = meshes; }
    const std::shared_ptr<qelSkeletonRenderer>& getSkeletonRenderer() const { return m_skeletons; }
    void setSkeletonRenderer(const std::shared_ptr<qelSkeletonRenderer>& r) { m_skeletons = r; }
    int getRunningId() const { return m_runningId; }
    void resetId() { m_runningId = 0; }
    // The id the next mesh read from a file gets: the running id, and above
    // every id in the list (scanned and merged meshes take ids of their own).
    int getNextId() const;

    // Imports. Each appends what it read to the mesh list, each mesh with the
    // next id and an entry slide along z from twice the list's box diagonal,
    // and is false, with the document unchanged, when it added nothing. Why a
    // file was not read, and what was left out of one that was, go to the
    // qelFileReport the caller opened: importMesh gives a reason for every
    // false.
    // importMesh reads a file by its extension (any letter case) with the own
    // reader of it (VRML, PLY, VTK, OFF, STL, XYZ, ASC, PTS, images), hands
    // "asf" (with the AMC file of the same name), "amc" (for skeleton 0) and
    // "bvh" files to the skeleton renderer, and gives every other file to
    // Assimp. Ids restart at 0 in an empty list.
    // The GL context of the view must be current.
    bool importMesh(const std::string& path);
    bool importVRML(const std::string& path);
    bool importPLY(const std::string& path);
    bool importVTK(const std::string& path);
    bool importOFF(const std::string& path);
    bool importSTL(const std::string& path);
    bool importXYZ(const std::string& path);
    bool importASC(const std::string& path);
    bool importPTS(const std::string& path);
    // The image as a textured plane, a grid of one cell per 1/20 of its width;
    // TGA, PSD, GIF, HDR and PIC too (qelImageFile).
    bool importImage(const std::string& path);
    bool importAssimp(const std::string& path);

    // Writes the picked meshes of the list by the path's extension (any letter
    // case; "name.mesh.xml" is OGRE XML). Formats with an own writer get one
    // file per picked mesh: the path itself for one, else
    // folder/base<suffix><n><label part>.ext counting n from 0, the label part
    // being the label's file name up to its first "." and "_" (empty for
    // labels without folder). The binary flag is for STL only. "dae" writes
    // the whole list, "wrl" the picked meshes, to the path; every other
    // extension goes to Assimp's exporter of that extension. True only when
    // everything was written; the files that were not are added to failures.
    static bool exportAs(qelMeshList* list, const std::string& path, bool binary, const std::string& suffix,
                         std::vector<std::string>* failures = nullptr);
    // The formats exportAs writes, as (description, extension), each
    // extension once: the own writers', then COLLADA and VRML 2.0, then those
    // of Assimp that the own ones leave.
    static std::vector<std::pair<std::string, std::string>> getExportFormats();
    // The extensions importMesh reads, in lower case, each once: the own
    // readers', the images', the skeletons' and Assimp's.
    static std::vector<std::string> getImportExtensions();
    // The files exportAs writes for the same arguments: one per picked mesh
    // for the formats with an own writer, else the path itself.
    static std::vector<std::string> getExportFiles(const qelMeshList* list, const std::string& path,
                                                   const std::string& suffix);
    // Writes every picked mesh back to the file it was read from, in the format
    // of that file's extension; true when any file was written.
    bool exportMesh();

    // Primitive shapes. Each returns a new mesh the caller owns, with its
    // properties, box, normals and GL buffers made (a GL context must be
    // current), enabled and in no list; null where the shape cannot be built
    // from the arguments.
    // Shapes of more vertices than this are refused rather than allocated.
    static constexpr unsigned long long kMaxShapeVertices = 1ull << 28;

    // A cylinder or cone frustum down the z axis from z = 0 (qelCylinder);
    // null for fewer than 4 sides or a zero height or radius.
    static qelMesh* getCylinder(const std::string& label, int id, int sides, float height, float firstRadius,
                                float secondRadius, int mode);
    // A box centred on the origin with eight shared corners.
    static qelMesh* getBox(const std::string& label, int id, float width, float height, float depth);
    // Discs in z = 0 facing +z: a fan from the first rim point, and one around a
    // centre point; null for fewer than 3 faces.
    static qelMesh* getCircle(const std::string& label, int id, float radius, unsigned int faces);
    static qelMesh* getCenterPointBasedCircle(const std::string& label, int id, float radius,
                                              unsigned int faces);
    // A latitude-longitude sphere about the y axis with a texture seam; null
    // for fewer than 2 rows or columns.
    static qelMesh* getUVSphere(const std::string& label, int id, float radius, unsigned int rows,
                                unsigned int columns);
    // A subdivided icosahedron of the radius; null for iterations outside 1 to 6.
    static qelMesh* getIcoSphere(const std::string& label, int id, float radius, unsigned int iterations);
    // A quad of two triangles over exactly four corners; null for another count.
    static qelMesh* getPlane(const std::string& label, int id, const std::vector<Vector3<float>>& corners);
    // The width x height rectangle centred on the origin in z = 0.
    static qelMesh* getPlane(const std::string& label, int id, float width, float height);
    // A torus around the y axis (qelTorus); null below 3 rings.
    static qelMesh* getTorus(const std::string& label, int id, float innerRadius, float outerRadius,
                             unsigned int rings);
    // A planar grid (qel2DGrid) centred on the origin by its vertex mean.
    static qelMesh* get2DGrid(const std::string& label, int id, int width, int height, float ratio,
                              int density);
    // count random points in the box, centred on the origin by their mean,
    // drawn as points of size 2 in one random light colour; null for no point.
    static qelMesh* getRandomVertices(const std::string& label, int id, const AABB<float>& box, int count);

private:
    // importMesh without its guard and its last reason.
    bool importByExtension(const std::string& path);
    // Appends the mesh, moves the running id past it and starts its entry slide.
    void append(qelMesh* mesh);
    // append for a mesh of a factory; false for null.
    bool appendNew(qelMesh* mesh);
    // Finishes the meshes of a VRML or Assimp reader and takes them over.
    bool appendReaderMeshes(qelMeshList* meshes);

    std::shared_ptr<qelMeshList> m_meshes;
    std::shared_ptr<qelSkeletonRenderer> m_skeletons;
    int m_runningId = 0;
};

}  // namespace QVD
