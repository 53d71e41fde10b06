#pragma once
// Builds a unit sphere from an icosahedron whose faces are split into four,
// iterations times, every new vertex pushed onto the sphere.
#include <cstdint>
#include <map>
#include <vector>

#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qelIcoSphere
{
public:
    explicit qelIcoSphere(int iterations = 3) : m_iterations(iterations) {}

    // 10 x 4^k + 2 vertices and 20 x 4^k triangles for k iterations; false for
    // iterations outside 1 to 6. Empties the arrays first.
    bool build();
    void clear();

    const std::vector<Vector3<float>>& getPositions() const { return m_positions; }
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

    // More than 6 count as none, which build refuses.
    void setIterations(unsigned int iterations)
    {
        m_iterations = iterations > 6 ? 0 : static_cast<int>(iterations);
    }
    int getIterations() const { return m_iterations; }

private:
    // Appends the point pushed onto the unit sphere; returns its index.
    int addVertex(const Vector3<float>& p);
    // The vertex halfway along the edge (i, j), made once per edge.
    int getMiddlePoint(int i, int j);

    std::vector<Vector3<float>> m_positions;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
    int m_index = 0;
    int m_iterations;
    std::map<std::int64_t, int> m_middlePoints;
};

}  // namespace QVD
