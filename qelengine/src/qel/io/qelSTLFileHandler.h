#pragma once
// STL files, binary or ASCII: read into positions (three per facet), facet
// normals and triangles, optionally with equal positions merged into shared
// vertices; written as binary or ASCII STL.
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/math/qelPositionHash.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace QVD {

class qelInputFile;

class qelSTLFileHandler
{
public:
    // Positions as keys, equal when their components are (+0 and -0 alike).
    using VertexIndexMap =
        std::unordered_map<Vector3<float>, unsigned int, qelPositionHash, qelPositionEqual>;

    qelSTLFileHandler() = default;

    // Empties the arrays and reads the file, binary or ASCII as isBinary
    // decides; merges equal positions afterwards when the flag is set. A file
    // without a facet, a count larger than the file holds or a malformed facet
    // fails the read (logged with the tag "STL" and the path); the arrays then
    // keep the facets read before. A facet normal of 0 0 0 is computed from
    // the corners, as is one that is not finite (which is counted in a
    // warning); corners that are not finite are kept and
    // counted in a warning, as are bytes after the counted binary facets.
    bool execute(const char* path);
    void clear();

    void setDuplicateRemovalFlagEnabled(bool enabled) { m_removeDuplicates = enabled; }
    bool isDuplicateRemovalFlagEnabled() const { return m_removeDuplicates; }

    const std::vector<Vector3<float>>& getPositions() const { return m_positions; }
    // One per triangle: the file's, or its corners' where the file gives 0 0 0
    // or no finite normal.
    const std::vector<Vector3<float>>& getNormals() const { return m_normals; }
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

    // Numbers the distinct positions in first-seen order.
    static void mapUniqueVertices(const std::vector<Vector3<float>>& positions, VertexIndexMap& map);

    // Binary: an 80-byte header starting with "DefaultSTL", the count and 50
    // bytes per triangle. ASCII: "solid", the facets in "%13e" numbers,
    // "endsolid". A triangle without a normal in `normals` gets the normal of
    // its corners. False when positions or triangles are empty, a corner index
    // lies outside the positions, or the file cannot be written.
    static bool exportAs(const char* path, const std::vector<Vector3<float>>& positions,
                         const std::vector<Vector3<float>>& normals,
                         const std::vector<qelFaceIndices3<unsigned int>>& triangles, bool binary);

private:
    // Binary by the 84 + 50 n layout, or by bytes no ASCII STL file holds.
    static bool isBinary(qelInputFile& in);
    bool importBinary(qelInputFile& in, const std::string& path);
    bool importAscii(qelInputFile& in, const std::string& path);
    void assignCorrectIndices();
    // False when the normal was not finite and had to be recomputed.
    bool appendFacet(const Vector3<float>& normal, const Vector3<float>* corners);
    void reportRepairs(const std::string& path, std::size_t recomputedNormals) const;

    std::vector<Vector3<float>> m_positions;
    std::vector<Vector3<float>> m_normals;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
    bool m_removeDuplicates = false;
};

}  // namespace QVD
