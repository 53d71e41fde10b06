// qelMeshData: selection by a rectangle on the screen.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "qel/meshdata/qelMeshData.h"

namespace QVD {

namespace {

// Which positions land inside the window rectangle, computed once per vertex
// in double precision with the product of the two matrices.
class RectangleTest
{
public:
    // The two corners of rect may come in either order, since each axis is sorted into a minimum
    // and a maximum here.
    RectangleTest(const float rect[4], const Matrix4x4<float>& modelview, const Matrix4x4<float>& projection,
                  const qelRect<int>& viewport)
        : m_minX(std::min(rect[0], rect[2])), m_maxX(std::max(rect[0], rect[2])),
          m_minY(std::min(rect[1], rect[3])), m_maxY(std::max(rect[1], rect[3])), m_viewport(viewport)
    {
        // Both matrices keep element (row, col) at col * 4 + row, so this forms projection times
        // modelview and the modelview acts on a position first.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += double(projection[k * 4 + row]) * double(modelview[col * 4 + k]);
                m_m[col * 4 + row] = sum;
            }
    }

    bool inside(const Vector3<float>& p) const
    {
        const double x = p.x, y = p.y, z = p.z;
        const double w = m_m[3] * x + m_m[7] * y + m_m[11] * z + m_m[15];
        // Points level with or behind the eye have no usable projection: dividing by a negative w
        // would mirror them into the window. The negated test also turns away a NaN w.
        if (!(w > 0.0))
            return false;
        const double cx = m_m[0] * x + m_m[4] * y + m_m[8] * z + m_m[12];
        const double cy = m_m[1] * x + m_m[5] * y + m_m[9] * z + m_m[13];
        // Maps -1..1 onto the viewport: with x = 0 and width = 800, a ratio cx / w of 0.5 gives
        // 600. In y, -1 lands on m_viewport.y, so rect has to use the same origin and direction as
        // the viewport.
        const double wx = m_viewport.x + m_viewport.width * (cx / w + 1.0) / 2.0;
        const double wy = m_viewport.y + m_viewport.height * (cy / w + 1.0) / 2.0;
        return wx >= m_minX && wx <= m_maxX && wy >= m_minY && wy <= m_maxY;
    }

private:
    double m_m[16];
    double m_minX, m_maxX, m_minY, m_maxY;
    qelRect<int> m_viewport;
};

// The view direction in the coordinates of the positions: minus the third row
// of the modelview matrix.
Vector3<float> viewDirection(const Matrix4x4<float>& modelview)
{
    Vector3<float> d(-modelview[2], -modelview[6], -modelview[10]);
    d.normalize();
    return d;
}

}  // namespace

// Selected vertices are added to the flags already set; none are cleared first. Both data objects
// must exist even when only vertices are being picked.
void qelMeshData::doRubberBandSelection(const std::shared_ptr<VertexData>& vd,
                                        const std::shared_ptr<FaceData>& fd, const float rect[4],
                                        bool selectHidden, bool faces, const Matrix4x4<float>& modelview,
                                        const Matrix4x4<float>& projection, const qelRect<int>& viewport)
{
    if (!vd || !fd || !rect)
        return;
    VertexData& v = *vd;
    const std::size_t n = v.vertices.size();
    if (n == 0 || v.selectionFlags.size() != n || v.selectedVertices.size() != n)
        return;
    const RectangleTest test(rect, modelview, projection, viewport);
    const Vector3<float> view = viewDirection(modelview);

    if (!faces) {
        // Hiding works by orientation alone and needs one normal per vertex; without them every
        // vertex inside the rectangle is taken. A vertex covered by another surface but facing the
        // viewer still counts as visible.
        const bool facing = !selectHidden && v.normals.size() == n;
        for (std::size_t i = 0; i < n; ++i) {
            // A negative dot product means the normal points against the view direction. Edge-on
            // normals (0) and NaN results are skipped.
            if (!test.inside(v.vertices[i]) || (facing && !(v.normals[i].dot(view) < 0.0f)))
                continue;
            v.selectionFlags[i] = 1;
            v.selectedVertices[i] = v.vertices[i];
            ++v.selectionCount;
        }
        return;
    }

    FaceData& f = *fd;
    const std::size_t count = f.triangles.size();
    if (count == 0 || f.selectionFlags.size() != count || f.selectedTriangles.size() != count)
        return;
    std::vector<std::uint8_t> inside(n);
    for (std::size_t i = 0; i < n; ++i)
        inside[i] = test.inside(v.vertices[i]);
    const bool facing = !selectHidden && f.faceNormals.size() == count;
    for (std::size_t i = 0; i < count; ++i) {
        const Triangle& t = f.triangles[i];
        // All three corners must be inside, so a large triangle that merely covers the rectangle
        // is not picked. The range checks come first because the indices are then used to read the
        // inside array.
        if (t[0] >= n || t[1] >= n || t[2] >= n || !inside[t[0]] || !inside[t[1]] || !inside[t[2]])
            continue;
        if (facing && !(f.faceNormals[i].dot(view) < 0.0f))
            continue;
        selectTriangle(v, f, i);
    }
}

}  // namespace QVD
