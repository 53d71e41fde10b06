#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "qel/math/qelPositionHash.h"

using QVD::qelPositionEqual;
using QVD::qelPositionHash;
using QVD::Vector3;

TEST(qelPositionHash, SymmetricPlanesDoNotCollideWhereVector3sHashDoes)
{
    // A strip of a mesh lying in a plane x = z, in steps of a thousandth, and
    // the same strip in x = -z and in x = y.
    const auto strip = [](int which) {
        std::vector<Vector3<float>> points;
        for (int i = 0; i < 4000; ++i) {
            const float s = 0.001f * static_cast<float>(i / 2), t = static_cast<float>(i % 2);
            points.push_back(which == 0   ? Vector3<float>(s, t, s)
                             : which == 1 ? Vector3<float>(s, t, -s)
                                          : Vector3<float>(s, s, t));
        }
        return points;
    };
    for (int which = 0; which < 3; ++which) {
        const std::vector<Vector3<float>> points = strip(which);
        std::set<std::uint64_t> ours, vector3s;
        for (const auto& p : points) {
            ours.insert(qelPositionHash()(p) >> 44);  // a table of 2^20 buckets
            vector3s.insert(Vector3<float>()(p) >> 44);
        }
        EXPECT_GT(ours.size(), points.size() * 99 / 100) << which;
        if (which == 0) {
            // The shortcoming this hash is for: the positions hash by y alone.
            EXPECT_LE(vector3s.size(), 2u);
        }
    }
}

TEST(qelPositionHash, EqualPositionsHashAlike)
{
    const qelPositionHash hash;
    const qelPositionEqual equal;
    EXPECT_EQ(hash({0.0f, -0.0f, 1.0f}), hash({-0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(equal({0.0f, -0.0f, 1.0f}, {-0.0f, 0.0f, 1.0f}));
    EXPECT_NE(hash({1.0f, 2.0f, 3.0f}), hash({3.0f, 2.0f, 1.0f}));
    // Within Vector3's tolerance is not equal: only equal components are.
    EXPECT_FALSE(equal({1.0f, 2.0f, 3.0f}, {std::nextafter(1.0f, 2.0f), 2.0f, 3.0f}));
    const float nan = std::nanf("");
    EXPECT_FALSE(equal({nan, 0, 0}, {nan, 0, 0}));
}
