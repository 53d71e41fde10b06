#pragma once
// A circle of points in the xy plane of its own matrix, drawn as points or a
// line loop; and the static drawer of the built-in unit circles.
#include <string>
#include <vector>

#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"

namespace QVD {

class qelCircleWidget
{
public:
    enum PrimitiveType : int
    {
        Points = 0,
        LineLoop = 1
    };

    // Circles of more points are not built: they draw nothing.
    static constexpr int kMaxPoints = 1 << 20;

    explicit qelCircleWidget(unsigned int id = 0, const std::string& label = "");

    // The points at distance dia from the centre, resolution of them; none
    // for a resolution below 1 or above kMaxPoints.
    void build();
    // Points or a line loop of the primitive size under the matrix; nothing
    // while disabled or without points. Point size and line width come back.
    void render();
    // A built-in circle (18, 36, 72 or 108 points, others 36) of radius scale,
    // rotated by angle degrees about the axis (when not 0) at the position.
    static void render(float scale, float angle, const Vector3<float>& axis, const Vector3<float>& position,
                       float primitiveSize, int segments, PrimitiveType type);

    // Both rebuild the points. The resolution is truncated to an integer; a
    // value that is not a number counts as 0, one beyond the integers as the
    // nearest integer.
    void setDia(float dia);
    void setResolution(float resolution);
    float getDia() const { return m_dia; }
    int getResolution() const { return m_resolution; }
    void setPrimitiveSize(float size) { m_primitiveSize = size; }
    float getPrimitiveSize() const { return m_primitiveSize; }
    void setPrimitiveType(PrimitiveType type) { m_primitiveType = type; }
    PrimitiveType getPrimitiveType() const { return m_primitiveType; }
    void setMatrix(const Matrix4x4<float>& m) { m_matrix = m; }
    Matrix4x4<float>& getMatrix() { return m_matrix; }
    const Matrix4x4<float>& getMatrix() const { return m_matrix; }
    void setPosition(const Vector3<float>& p) { m_matrix.setTranslation(p); }
    Vector3<float> getPosition() const { return m_matrix.getTranslation(); }
    void setEnabled(bool on) { m_enabled = on; }
    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setId(unsigned int id) { m_id = id; }
    unsigned int getId() const { return m_id; }
    void setLabel(const std::string& label) { m_label = label; }
    const std::string& getLabel() const { return m_label; }
    const std::vector<Vector3<float>>& getPoints() const { return m_points; }

private:
    unsigned int m_id;
    std::string m_label;
    bool m_enabled = true;
    float m_dia = 1.0f;
    float m_primitiveSize = 1.0f;
    int m_resolution = 72;
    std::vector<Vector3<float>> m_points;
    PrimitiveType m_primitiveType = LineLoop;
    Matrix4x4<float> m_matrix;
};

}  // namespace QVD
