#pragma once
// Ranks of distinct vertex positions in order of first entry, for merging
// coincident vertices. Two positions are the same when their components are
// equal (+0 and -0 alike), so the result never depends on how the table is
// laid out. A position with a NaN component equals nothing, itself included:
// such a vertex is keyed by its index, so every later look-up of that vertex
// finds its own rank and no other vertex merges with it.
//
// Open addressing over qelPositionHash; each slot holds the
// position itself so that a probe touches one cache line. Vertices are given
// by index into a position array that must outlive the map.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qel/math/Vector3.h"

namespace QVD {

class qelPositionRankMap
{
public:
    static constexpr unsigned int npos = 0xFFFFFFFFu;

    // expected: the number of distinct positions likely to be entered (the
    // table grows beyond it when needed).
    explicit qelPositionRankMap(const std::vector<Vector3<float>>& positions, std::size_t expected = 0);

    // The rank of vertex v's position; a new position takes the next rank.
    // v must index the position array.
    unsigned int insert(unsigned int v);
    // The rank of vertex v's position, or npos when it was never entered.
    unsigned int find(unsigned int v) const;
    // The number of ranks handed out.
    std::size_t size() const { return m_count; }

private:
    struct Slot
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        unsigned int rank = npos;  // npos marks a free slot
    };

    // The slot holding p, or the free slot where it would go.
    std::size_t probe(const Vector3<float>& p) const;
    void grow();

    const std::vector<Vector3<float>>& m_positions;
    std::vector<Slot> m_slots;
    std::unordered_map<unsigned int, unsigned int> m_nanRanks;  // by vertex index
    std::size_t m_count = 0;
    std::size_t m_used = 0;
    int m_shift = 64;
};

}  // namespace QVD
