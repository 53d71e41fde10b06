#pragma once
// Builds a planar grid in z = 0 as plain arrays: a vertex every density
// cells of a width x height raster, ratio units apart, two triangles per
// square of the grid, facing +z.
#include <vector>

#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qel2DGrid
{
public:
    explicit qel2DGrid(int width = 100, int height = 100, float ratio = 1.0f, int density = 99)
        : m_width(width), m_height(height), m_density(density), m_ratio(ratio)
    {}

    // Vertices at raster columns and rows 0, density, 2 density ... below the
    // width and height, row by row; false unless width, height and density are
    // positive and density lies below both width and height. Empties the arrays first.
    bool build();
    void clear();

    const std::vector<Vector3<float>>& getPositions() const { return m_positions; }
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

    void setWidth(int w) { m_width = w; }
    int getWidth() const { return m_width; }
    void setHeight(int h) { m_height = h; }
    int getHeight() const { return m_height; }
    void setDensity(int d) { m_density = d; }
    int getDensity() const { return m_density; }
    void setRatio(int ratio) { m_ratio = static_cast<float>(ratio); }
    float getRatio() const { return m_ratio; }

private:
    std::vector<Vector3<float>> m_positions;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
    int m_width;
    int m_height;
    int m_density;
    float m_ratio;
};

}  // namespace QVD
