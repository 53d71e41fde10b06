/*
 * Numbers vertices by position with a linear-probing hash table. Both insert and find go through
 * probe, which ends at the matching slot or at the free one where the position belongs. Growing
 * before probing keeps the slot reference valid during an insertion and leaves free slots for
 * probe to stop at. Positions with NaN go to a separate map instead, but draw their ranks from the
 * same m_count; m_used counts table slots alone.
 */
#include "qel/meshdata/qelPositionRankMap.h"

#include <cmath>

#include "qel/math/qelPositionHash.h"

namespace QVD {

namespace {

bool hasNaN(const Vector3<float>& p)
{
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
}

}  // namespace

qelPositionRankMap::qelPositionRankMap(const std::vector<Vector3<float>>& positions, std::size_t expected)
    : m_positions(positions)
{
    // At most half full. Start at an eighth of the expectation: a soup of
    // corners holds few distinct positions, and growing is cheap.
    std::size_t capacity = 16;
    // The capacity stays 2 to the power of bits, and the shift keeps that many top bits of the
    // hash as the slot number: expected = 1000 gives 256 slots, 8 bits and a shift of 56.
    int bits = 4;
    while (capacity < expected / 4) {
        capacity *= 2;
        ++bits;
    }
    m_slots.assign(capacity, Slot());
    m_shift = 64 - bits;
}

std::size_t qelPositionRankMap::probe(const Vector3<float>& p) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = static_cast<std::size_t>(qelPositionHash()(p) >> m_shift);
    // Exact comparison: +0 equals -0, and NaN never reaches the table.
    while (m_slots[i].rank != npos && !(m_slots[i].x == p.x && m_slots[i].y == p.y && m_slots[i].z == p.z))
        i = (i + 1) & mask;
    return i;
}

unsigned int qelPositionRankMap::insert(unsigned int v)
{
    const Vector3<float>& p = m_positions[v];
    if (hasNaN(p)) {
        const auto entered = m_nanRanks.emplace(v, static_cast<unsigned int>(m_count));
        if (entered.second)
            ++m_count;
        return entered.first->second;
    }
    // With 16 slots, the check before a ninth position gives 18 > 16 and doubles the table.
    if (2 * (m_used + 1) > m_slots.size())
        grow();
    Slot& s = m_slots[probe(p)];
    if (s.rank == npos) {
        s.x = p.x;
        s.y = p.y;
        s.z = p.z;
        s.rank = static_cast<unsigned int>(m_count++);
        ++m_used;
    }
    return s.rank;
}

unsigned int qelPositionRankMap::find(unsigned int v) const
{
    const Vector3<float>& p = m_positions[v];
    if (hasNaN(p)) {
        const auto it = m_nanRanks.find(v);
        return it == m_nanRanks.end() ? npos : it->second;
    }
    return m_slots[probe(p)].rank;
}

void qelPositionRankMap::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    // Twice the slots need one more hash bit, and the shift must change before anything is probed
    // again. Ranks move along unchanged.
    --m_shift;
    for (const Slot& s : old) {
        if (s.rank != npos)
            m_slots[probe(Vector3<float>(s.x, s.y, s.z))] = s;
    }
}

}  // namespace QVD
