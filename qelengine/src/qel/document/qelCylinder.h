#pragma once
// Builds a cylinder or cone frustum around the z axis as plain arrays: a ring
// of the first radius at z = 0, one of the second radius at z = -height, the
// sides between them and the caps the mode asks for.
#include <vector>

#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qelCylinder
{
public:
    // Mode 0: a cap at z = 0; 1: both caps; 2: the cap at z = -height; others: an open tube.
    qelCylinder(int sides, float height, float firstRadius, float secondRadius, int mode)
        : m_sides(sides), m_height(height), m_firstRadius(firstRadius), m_secondRadius(secondRadius),
          m_mode(mode)
    {}

    // Negative parameters count as their absolute values (and are stored so).
    // False, adding nothing, for fewer than 4 sides or a zero height or radius.
    // Appends to what the arrays hold, as a further part of the same mesh.
    bool build();
    void clear();

    const std::vector<Vector3<float>>& getPositions() const { return m_positions; }
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

    void setSides(int sides) { m_sides = sides; }
    int getSides() const { return m_sides; }
    void setHeight(float height) { m_height = height; }
    float getHeight() const { return m_height; }
    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    // The top ring lies at z = 0, the bottom ring at z = -height.
    void setTopRadius(float r) { m_firstRadius = r; }
    float getTopRadius() const { return m_firstRadius; }
    void setBottomRadius(float r) { m_secondRadius = r; }
    float getBottomRadius() const { return m_secondRadius; }

private:
    std::vector<Vector3<float>> m_positions;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
    int m_sides;
    float m_height;
    float m_firstRadius;
    float m_secondRadius;
    int m_mode;
};

}  // namespace QVD
