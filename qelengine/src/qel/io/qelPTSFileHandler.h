#pragma once
// Point clouds in three text formats: XYZ (numbers separated by blanks), ASC
// (numbers separated by a comma and a blank) and PTS (a header with a
// transform and a projection matrix, then the points).
#include "qel/math/Color4.h"
#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"

#include <vector>

namespace QVD {

class qelPTSFileHandler
{
public:
    qelPTSFileHandler() = default;

    // Empties both arrays and sets both matrices to identity.
    void clear();

    // Lines of 2 (x y, z = 0), 3 (x y z), 4 (x y z and a value not kept),
    // 6 (x y z r g b) or 7 (x y z r g b a) numbers give a point each; other
    // lines are skipped. With `commaSeparated` each number but the last is
    // followed directly by a comma. Seven-number colours are taken as
    // written; six-number ones are divided by 255 when every one of them in
    // the file is an integer. Once a line has a colour the colours hold one
    // entry per point, opaque black for points without one. False when the
    // file cannot be opened (nothing changes) or holds no point.
    bool importXYZ(const char* path, bool commaSeparated);

    // The four lines of four numbers after "Transform Matrix" and after
    // "Projection Matrix" fill those matrices (line k gives elements 4k to
    // 4k + 3); every other line starting with three numbers is a point. Fails
    // and reports as importXYZ does.
    bool importPTS(const char* path);

    // The positions are written moved by the transform, each coordinate in the
    // shortest form that reads back as the same float (colours and matrices in
    // "%f"); the projection is written but not applied.
    static bool exportPTSAs(const char* path, const std::vector<Vector3<float>>& positions,
                            const Matrix4x4<float>& transform, const Matrix4x4<float>& projection);
    // Colours, when not empty, must hold one entry per position.
    static bool exportXYZAs(const char* path, const std::vector<Vector3<float>>& positions,
                            const std::vector<Color4<float>>& colors);
    static bool exportXYZAs(const char* path, const std::vector<Vector3<float>>& positions);
    static bool exportASCAs(const char* path, const std::vector<Vector3<float>>& positions,
                            const std::vector<Color4<float>>& colors);
    static bool exportASCAs(const char* path, const std::vector<Vector3<float>>& positions);

    const std::vector<Vector3<float>>& getPositions() const { return m_positions; }
    const std::vector<Color4<float>>& getColors() const { return m_colors; }
    const Matrix4x4<float>& getTransformMatrix() const { return m_transform; }
    const Matrix4x4<float>& getProjectionMatrix() const { return m_projection; }

private:
    std::vector<Vector3<float>> m_positions;
    std::vector<Color4<float>> m_colors;
    Matrix4x4<float> m_transform;
    Matrix4x4<float> m_projection;
};

}  // namespace QVD
