/*
 * Checks the functions that turn an object and a reference phase map into vertices, colours,
 * triangles and a PLY file, on maps small enough to work out by hand. Depth writes its vertices
 * one after another, records each index in a per-pixel grid and clears the marker of pixels that
 * no triangle may use. The face functions read that marker and grid to find the corners of each
 * lattice cell, and the PLY writer selects its vertices and faces by marker too. Since depth
 * changes the marker map, tests that compare settings build fresh maps for each. Further tests
 * cover the whole-cycle shift of the object phase and the copying of an image into the texture
 * map.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ScanMaps.h"
#include "support/TestData.h"
#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelPhaseToCoord.h"

using namespace QVD;
using qeltest::ScanMap;
using Faces = std::vector<qelFaceIndices3<unsigned int>>;

namespace {

// The maps of a depth computation: object and reference phase, mask 0 and marker 4001
// everywhere, a texture, and the grid and result vectors sized as the scan sizes them.
struct DepthMaps
{
    // W and H are one less than the pixel counts, which makes the spacing W / (cols - 1) exactly
    // 1. The grid starts at -7, an index no vertex can have, so an entry that was not written can
    // be told from one that was.
    DepthMaps(int rows, int cols)
        : rows(rows), cols(cols), W(cols - 1.0f), H(rows - 1.0f), object(rows, cols), reference(rows, cols),
          mask(rows, cols), marker(rows, cols), texture(rows, cols, CV_32FC3),
          grid(rows, std::vector<int>(cols, -7))
    {
        mask.fillByte(0);
        marker.fillFloat(kUnwrappedMarker);
        for (int i = 0; i < 3 * rows * cols; ++i)
            texture.f()[i] = 0.25f;
    }
    int index(int r, int c) const { return r * cols + c; }
    // Reference phase of a flat plane (pitch 16) and the object R cycles behind it; no
    // object phase comes within 0.0001 of 0 (such pixels are dropped).
    void setDifference(float R)
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // At column 8 the reference is 0.5 + 0.3 = 0.8, and with R = 0.5 the object is
                // 0.3. The offset 0.3 keeps the reference itself away from 0 at column 0.
                reference.f()[index(r, c)] = c / 16.0f + 0.3f;
                object.f()[index(r, c)] = c / 16.0f + 0.3f - R;
            }
    }
    // Depth with model 3 by default; the target is W x H (one unit per pixel unless set).
    int depth(bool drop, int step = 1, float D = 463.0f, float L = 1000.0f, float pitch = 16.0f,
              int model = 3)
    {
        return depthOf(drop, step, D, L, W, H, pitch, model);
    }
    // Vertices are refilled with -1 on each call, so a test can see which ones were written. The
    // grid and the marker are not reset: a second call on the same maps starts from the markers
    // the first one left. The parameters W and H hide the members of the same name. Returns the
    // number of vertices made, which fill the front of the vector.
    int depthOf(bool drop, int step, float D, float L, float W, float H, float pitch, int model)
    {
        vertices.assign(rows * cols, Vector3<float>(-1.0f, -1.0f, -1.0f));
        colours.assign(rows * cols, Color4<float>());
        return qelPhaseToCoord::calculateDepth(vertices, colours, grid, object, texture, reference, mask,
                                               marker, pitch, D, 0.0f, L, 0.0f, W, H,
                                               Vector3<float>(1.0f, 1.0f, 1.0f), model, step, drop);
    }

    int rows, cols;
    float W, H;
    ScanMap object, reference, mask, marker, texture;
    qelPhaseToCoord::VertexGrid grid;
    std::vector<Vector3<float>> vertices;
    std::vector<Color4<float>> colours;
};

}  // namespace

TEST(PhaseToCoordDepth, TriangulatesHalfACycleOnTheWorkedExample)
{
    // D 463, L 1000, W 480 over 481 columns, pitch 16: U = 16, R = 0.5 gives V = 8 and
    // h = 8 * 1000 / (8 + 463) = 16.985.
    DepthMaps maps(3, 481);
    // The constructor's W of 480 already fits the example; H is raised so that the three rows lie
    // 360 / 2 = 180 apart.
    maps.H = 360.0f;
    maps.setDifference(0.5f);
    ASSERT_EQ(maps.depth(true), 3 * 481);
    const Vector3<float>& v = maps.vertices[maps.grid[1][100]];
    const float h = 8000.0f / 471.0f;
    EXPECT_NEAR(v.z, h, 1e-3);
    // The object's phase distance from the row's centre column on the reference, shrunk
    // by the perspective factor: (100 / 16 + 0.3 - 0.5 - (240 / 16 + 0.3)) * 16 = -148.
    EXPECT_NEAR(v.x, -148.0f * (1.0f - h / 1000.0f), 1e-3);
    // Rows are measured from rows / 2 = 1.5, not from the middle row, so row 1 comes out at -90
    // instead of 0.
    EXPECT_FLOAT_EQ(v.y, (1 - 1.5f) * 180.0f);
    EXPECT_EQ(maps.colours[maps.grid[1][100]], Color4<float>(0.25f, 0.25f, 0.25f, 1.0f));
    EXPECT_EQ(maps.marker.f()[maps.index(1, 100)], kUnwrappedMarker);
}

TEST(PhaseToCoordDepth, UsesOnlyLatticePixelsWithMaskZeroAndMarker)
{
    // With step 3 the lattice is rows 0, 3, 6 by columns 0, 3, 6, 9, which is 12 pixels. The mask
    // takes out one and a marker of 4000 instead of 4001 another, leaving 10.
    DepthMaps maps(7, 10);
    maps.setDifference(0.25f);
    maps.mask.b()[maps.index(3, 3)] = 1;
    maps.marker.f()[maps.index(3, 6)] = 4000.0f;
    qelPhaseToCoord::VertexGrid grid(7, std::vector<int>(10, -7));
    EXPECT_EQ(qelPhaseToCoord::getNumberOfVertices(grid, maps.mask, maps.marker, 3), 3 * 4 - 2);
    EXPECT_EQ(grid[3][3], -7);
    EXPECT_EQ(grid[3][6], -7);
    // Numbering runs row by row and skips unused pixels: row 0 takes 0 to 3, (3,0) takes 4, and
    // (3,9) the next number, 5.
    EXPECT_EQ(grid[3][9], 5);
    EXPECT_EQ(grid[1][1], -7) << "not a lattice pixel";
    EXPECT_EQ(qelPhaseToCoord::getNumberOfVertices(grid, maps.mask, nullptr, 3), 0);

    EXPECT_EQ(maps.depth(true, 3), 10);
    // Depth leaves the grid entry of an unused pixel as it was, so the entry means nothing unless
    // mask and marker are checked first.
    EXPECT_EQ(maps.grid[3][3], -7);
    EXPECT_EQ(maps.grid[6][9], 9);
}

TEST(PhaseToCoordDepth, UnchangedPhaseMakesAFlatVertexOrNone)
{
    for (bool drop : {false, true}) {
        DepthMaps maps(2, 5);
        // 0.000005 cycles times 16 units is a shift of 0.00008, which counts as no change. The
        // marker is cleared whether or not the vertex is dropped, so even a kept flat vertex joins
        // no triangle.
        maps.setDifference(0.000005f);
        const int made = maps.depth(drop);
        EXPECT_EQ(made, drop ? 0 : 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(maps.marker.f()[i], 0.0f) << "no triangle may use it";
        if (!drop) {
            EXPECT_EQ(maps.vertices[3].z, 0.0f);
            // Differs from the fill value, so the flat vertex was really given a position.
            EXPECT_NE(maps.vertices[3].x, -1.0f);
        }
    }
}

TEST(PhaseToCoordDepth, DepthBeyond2000IsFlattenedOrDropped)
{
    // V = -462 puts the point 462000 below the plane.
    for (bool drop : {false, true}) {
        DepthMaps maps(2, 5);
        // R is -28.875 cycles, so V + D = -462 + 463 = 1 and h = -462 * 1000 / 1. The result is
        // finite but far outside the limit, which separates this case from the infinite one below.
        maps.setDifference(-462.0f / 16.0f);
        const int made = maps.depth(drop);
        EXPECT_EQ(made, drop ? 0 : 10);
        if (!drop) {
            EXPECT_EQ(maps.vertices[0].z, 0.0f);
        }
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(maps.marker.f()[i], 0.0f);
    }
}

TEST(PhaseToCoordDepth, InfiniteDepthMakesNoVertex)
{
    // V = -D: the point would lie at the camera's height, h = V L / 0.
    DepthMaps maps(2, 5);
    maps.setDifference(-463.0f / 16.0f);
    // Dropping is switched off here, yet no vertex is made: unlike a depth that is merely too
    // large, this one is not flattened to 0.
    EXPECT_EQ(maps.depth(false), 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(maps.marker.f()[i], 0.0f);
        EXPECT_EQ(maps.vertices[i], Vector3<float>(-1.0f, -1.0f, -1.0f));
    }
}

TEST(PhaseToCoordDepth, DropsObjectPhaseNextToZero)
{
    DepthMaps maps(2, 5);
    maps.setDifference(0.25f);
    maps.reference.f()[maps.index(1, 2)] = 0.3f;
    // The difference of about 0.3 cycles is an ordinary one, so only the object phase being within
    // 0.0001 of 0 can drop this pixel.
    maps.object.f()[maps.index(1, 2)] = 0.00005f;
    EXPECT_EQ(maps.depth(true), 9);
    EXPECT_EQ(maps.marker.f()[maps.index(1, 2)], 0.0f);
}

TEST(PhaseToCoordDepth, RefusesCalibrationThatMakesDepthMeaningless)
{
    // Every ordered comparison with NaN is false, so a test such as H <= 0 alone would let it
    // through; this case keeps the check from being reduced to that.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        int rows, cols;
        float D, L, W, H, pitch;
    };
    // The last two cases have valid distances but a single row or column, where a spacing such as
    // H / (rows - 1) would divide by 0.
    const Case cases[] = {
        {"D zero", 3, 5, 0, 1000, 480, 360, 16},      {"D negative", 3, 5, -463, 1000, 480, 360, 16},
        {"L zero", 3, 5, 463, 0, 480, 360, 16},       {"W negative", 3, 5, 463, 1000, -480, 360, 16},
        {"H zero", 3, 5, 463, 1000, 480, 0, 16},      {"H not a number", 3, 5, 463, 1000, 480, nan, 16},
        {"pitch zero", 3, 5, 463, 1000, 480, 360, 0}, {"one row", 1, 5, 463, 1000, 480, 360, 16},
        {"one column", 3, 1, 463, 1000, 480, 360, 16}};
    for (const Case& c : cases) {
        DepthMaps maps(c.rows, c.cols);
        maps.setDifference(0.5f);
        testing::internal::CaptureStderr();
        EXPECT_EQ(maps.depthOf(false, 1, c.D, c.L, c.W, c.H, c.pitch, 3), 0) << c.what;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Depth refused"), std::string::npos) << c.what;
        // A refusal must come before any output is written: the vertices still hold their fill
        // value and the markers below are still set, so the same maps can be used again once the
        // calibration is right.
        for (const Vector3<float>& v : maps.vertices)
            ASSERT_EQ(v, Vector3<float>(-1.0f, -1.0f, -1.0f)) << c.what;
        for (int i = 0; i < c.rows * c.cols; ++i)
            ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker) << c.what;
    }
}

TEST(PhaseToCoordDepth, RefusesInputThatDoesNotFit)
{
    DepthMaps maps(4, 6);
    maps.setDifference(0.5f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(maps.depth(true, 0), 0) << "step 0";
    // The models in use are 1 to 5, so 6 is the first number past the end.
    EXPECT_EQ(maps.depth(true, 1, 463, 1000, 16, 6), 0) << "unknown model";
    maps.grid.pop_back();
    EXPECT_EQ(maps.depth(true), 0) << "grid of the wrong size";
    // Restores the row count so that the cases after this one are refused for their own reason and
    // not because of the grid.
    maps.grid.emplace_back(6, 0);
    // The maps have 4 x 6 = 24 pixels, and the vector must have room for what they can yield
    // before anything is written.
    std::vector<Vector3<float>> few(5);
    EXPECT_EQ(qelPhaseToCoord::calculateDepth(few, maps.colours, maps.grid, maps.object, maps.texture,
                                              maps.reference, maps.mask, maps.marker, 16, 463, 0, 1000, 0,
                                              480, 360, Vector3<float>(1, 1, 1), 3, 1, true),
              0)
        << "too few vertices";
    ScanMap small(4, 5);
    // maps.vertices already has 24 entries from the depth calls above, which size it even when
    // they are refused, so the 4 x 5 reference is the only thing wrong.
    EXPECT_EQ(qelPhaseToCoord::calculateDepth(maps.vertices, maps.colours, maps.grid, maps.object,
                                              maps.texture, small, maps.mask, maps.marker, 16, 463, 0, 1000,
                                              0, 480, 360, Vector3<float>(1, 1, 1), 3, 1, true),
              0)
        << "reference of another size";
    EXPECT_EQ(qelPhaseToCoord::calculateDepth(maps.vertices, maps.colours, maps.grid, maps.object,
                                              maps.texture, nullptr, maps.mask, maps.marker, 16, 463, 0, 1000,
                                              0, 480, 360, Vector3<float>(1, 1, 1), 3, 1, true),
              0)
        << "no reference";
    testing::internal::GetCapturedStderr();
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker);
}

TEST(PhaseToCoordDepth, OlderModelsGiveFiniteVertices)
{
    for (int model : {1, 2, 4, 5}) {
        DepthMaps maps(3, 9);
        maps.setDifference(0.25f);
        const int made = maps.depth(true, 1, 463, 1000, 16, model);
        EXPECT_GT(made, 0) << "model " << model;
        // Vertices are packed from index 0 however many pixels were dropped; the entries from made
        // onwards are still fill values.
        for (int i = 0; i < made; ++i) {
            const Vector3<float>& v = maps.vertices[i];
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << "model " << model;
        }
    }
    // Model 2: z = U R / sin(atan(D / L)), with U = 16.
    DepthMaps maps(3, 9);
    maps.setDifference(0.25f);
    ASSERT_EQ(maps.depth(true, 1, 463, 1000, 16, 2), 27);
    // sin(atan(0.463)) is about 0.420, so z is 4 / 0.420, or about 9.52.
    EXPECT_NEAR(maps.vertices[0].z, 16.0f * 0.25f / std::sin(std::atan(0.463f)), 1e-3);
}

TEST(PhaseToCoordDepth, ScalesEachAxis)
{
    DepthMaps plain(3, 9), scaled(3, 9);
    plain.setDifference(0.25f);
    scaled.setDifference(0.25f);
    ASSERT_EQ(plain.depth(true), 27);
    // The helper passes a scale of 1 on every axis, so this test calls the function directly and
    // has to size the vertices itself.
    scaled.vertices.assign(27, Vector3<float>());
    // An empty colour vector is accepted and means that colours are not wanted; it is not grown to
    // fit.
    scaled.colours.clear();
    ASSERT_EQ(qelPhaseToCoord::calculateDepth(scaled.vertices, scaled.colours, scaled.grid, scaled.object,
                                              scaled.texture, scaled.reference, scaled.mask, scaled.marker,
                                              16, 463, 0, 1000, 0, scaled.W, scaled.H,
                                              Vector3<float>(2.0f, -1.0f, 0.5f), 3, 1, true),
              27);
    EXPECT_TRUE(scaled.colours.empty()) << "no colours asked for";
    // Both maps use the same pixels and so number their vertices alike, which lets entry i be
    // compared with entry i. The negative y factor mirrors that axis.
    for (int i = 0; i < 27; ++i) {
        EXPECT_FLOAT_EQ(scaled.vertices[i].x, 2.0f * plain.vertices[i].x);
        EXPECT_FLOAT_EQ(scaled.vertices[i].y, -plain.vertices[i].y);
        EXPECT_FLOAT_EQ(scaled.vertices[i].z, 0.5f * plain.vertices[i].z);
    }
}

namespace {

// One scene for alignFringeOrder. A background difference of -1 means the object phase lies one
// cycle above the reference, so the expected move has the same sign as the difference: adding -1
// brings the two level.
struct FringeOrderCase
{
    const char* name;
    std::function<double(int r, int c)> difference;  // reference - object
    int cycles;                                      // expected move of the object phase
};

// Googletest finds this overload by argument type and prints the scene's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const FringeOrderCase& c, std::ostream* out)
{
    *out << c.name;
}

class FringeOrder : public ::testing::TestWithParam<FringeOrderCase>
{};

// 30 x 40 pixels with an object over rows 8..21, columns 10..29 (280 of 1200 pixels).
bool onObject(int r, int c)
{
    return r >= 8 && r < 22 && c >= 10 && c < 30;
}

}  // namespace

TEST_P(FringeOrder, PutsTheReferencePlaneAtDepthZero)
{
    DepthMaps maps(30, 40);
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            maps.reference.f()[maps.index(r, c)] = c / 16.0f + 0.3f;
            maps.object.f()[maps.index(r, c)] =
                static_cast<float>(c / 16.0 + 0.3 - GetParam().difference(r, c));
        }
    // Pixels the depth step does not use neither vote nor move.
    maps.mask.b()[maps.index(0, 0)] = 1;
    maps.marker.f()[maps.index(0, 1)] = 0.0f;
    // A copy is needed because the function moves the object phase in place.
    const std::vector<float> before(maps.object.f(), maps.object.f() + maps.rows * maps.cols);
    testing::internal::CaptureStdout();
    EXPECT_EQ(qelPhaseToCoord::alignFringeOrder(maps.object, maps.reference, maps.mask, maps.marker),
              GetParam().cycles);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < maps.rows * maps.cols; ++i) {
        // Indices 0 and 1 are the masked and the unmarked pixel set up above, which must keep
        // their phase while every other pixel, object included, moves by the same whole number.
        const float moved = i < 2 ? 0.0f : static_cast<float>(GetParam().cycles);
        ASSERT_EQ(maps.object.f()[i], before[i] + moved) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, FringeOrder,
    ::testing::Values(
        FringeOrderCase{"PlaneOneCycleOffAroundAnObject",
                        [](int r, int c) { return onObject(r, c) ? -0.4 + 0.01 * c : -1.0; }, -1},
        FringeOrderCase{
            "NoisyPlaneTwoCyclesOff",
            [](int r, int c) { return onObject(r, c) ? 0.9 : 2.0 + 0.03 * ((r * 7 + c * 3) % 5 - 2); }, 2},
        FringeOrderCase{"PlaneInOrder", [](int r, int c) { return onObject(r, c) ? 1.3 : 0.0; }, 0},
        // An object filling the view: a slope crossing whole cycles is no plane.
        FringeOrderCase{"SlopeFillingTheView", [](int, int c) { return 0.3 + 0.05 * c; }, 0},
        // A flat top at a whole cycle fills as much of the view as the plane, which shows on
        // fewer than 1 in 20 pixels.
        FringeOrderCase{"TooLittlePlane", [](int r, int c) { return r < 1 ? -1.0 : 0.4 + 0.001 * c; }, 0}),
    [](const ::testing::TestParamInfo<FringeOrderCase>& info) { return std::string(info.param.name); });

TEST(FringeOrderMaps, RefusesMapsThatDoNotFit)
{
    DepthMaps maps(6, 8);
    // The object lies a whole cycle off everywhere, so a call that wrongly went ahead would have a
    // move to make and the comparison at the end would show it.
    maps.setDifference(-1.0f);
    ScanMap small(6, 7);
    const std::vector<float> before(maps.object.f(), maps.object.f() + 48);
    EXPECT_EQ(qelPhaseToCoord::alignFringeOrder(nullptr, maps.reference, maps.mask, maps.marker), 0);
    EXPECT_EQ(qelPhaseToCoord::alignFringeOrder(maps.object, small, maps.mask, maps.marker), 0);
    EXPECT_EQ(qelPhaseToCoord::alignFringeOrder(maps.object, maps.reference, nullptr, maps.marker), 0);
    EXPECT_EQ(qelPhaseToCoord::alignFringeOrder(maps.object, maps.reference, maps.mask, small), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), maps.object.f()));
}

TEST(PhaseToCoordDepth, RampOverloadMeasuresAgainstALinearRamp)
{
    DepthMaps maps(3, 8);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c)
            maps.object.f()[maps.index(r, c)] = 2.0f * c / 8.0f + 0.1f;
    maps.vertices.assign(24, Vector3<float>());
    maps.colours.assign(24, Color4<float>());
    ASSERT_EQ(qelPhaseToCoord::calculateDepth(maps.vertices, maps.colours, maps.grid, maps.object,
                                              maps.texture, maps.mask, maps.marker, true, 7.0f, 2.0f, 2.0f,
                                              10.0f, 1),
              24);
    // At row 2, column 5 the object is 1.35 and the ramp 1.25. The excess of 0.1 gives z = 0.1 *
    // 10 = 1, while x and y are simply the column and the row.
    const Vector3<float>& v = maps.vertices[maps.grid[2][5]];
    EXPECT_FLOAT_EQ(v.x, 5.0f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_NEAR(v.z, 1.0f, 1e-5);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(maps.marker.f()[i], kUnwrappedMarker) << "the ramp depth marks nothing";
}

namespace {

// One lattice cell a b / c d (grid indices 0 1 / 2 3) at unit spacing.
struct Cell
{
    // Reads four characters in the order a, b, c, d, where '1' marks a usable pixel, so the string
    // must not be shorter than that.
    explicit Cell(const char* valid) : marker(2, 2)
    {
        for (int i = 0; i < 4; ++i)
            marker.f()[i] = valid[i] == '1' ? kUnwrappedMarker : 0.0f;
    }
    // Returns only the triangles that were made, as index triples in the order written. Two slots
    // are enough because one cell gives at most two triangles. The default limit is the cosine of
    // 10 degrees.
    std::vector<std::vector<unsigned>> faces(bool clockwise, float limit = 0.9848f)
    {
        Faces out(2);
        const int n = clockwise ? qelPhaseToCoord::getFacesCW(grid, *marker, 1, limit, vertices, out)
                                : qelPhaseToCoord::getFacesCCW(grid, *marker, 1, limit, vertices, out);
        std::vector<std::vector<unsigned>> result;
        for (int i = 0; i < n; ++i)
            result.push_back({out[i][0], out[i][1], out[i][2]});
        return result;
    }
    ScanMap marker;
    qelPhaseToCoord::VertexGrid grid{{0, 1}, {2, 3}};
    std::vector<Vector3<float>> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
};

using Triangles = std::vector<std::vector<unsigned>>;

}  // namespace

TEST(PhaseToCoordFaces, CellCases)
{
    struct Case
    {
        const char* valid;  // a b c d
        Triangles ccw;
        Triangles cw;
    };
    // A full cell is split along the diagonal a-d into (d, a, b) and (c, a, d). With one corner
    // missing, the other three make one triangle; with two or more missing there is none. The
    // clockwise form of each is the same triple with its last two indices swapped, so 3 0 1
    // becomes 3 1 0.
    const Case cases[] = {
        {"1111", {{3, 0, 1}, {2, 0, 3}}, {{3, 1, 0}, {2, 3, 0}}},
        {"0111", {{2, 1, 3}}, {{2, 3, 1}}},
        {"1110", {{2, 0, 1}}, {{2, 1, 0}}},
        {"1011", {{2, 0, 3}}, {{2, 3, 0}}},
        {"1101", {{3, 0, 1}}, {{3, 1, 0}}},
        {"1001", {}, {}},
        {"0011", {}, {}},
        {"0000", {}, {}},
    };
    for (const Case& c : cases) {
        Cell cell(c.valid);
        EXPECT_EQ(cell.faces(false), c.ccw) << c.valid;
        EXPECT_EQ(cell.faces(true), c.cw) << c.valid;
        // The count looks at the markers alone, without vertices or an angle limit, so it is the
        // most the face functions can write and serves to size their output.
        EXPECT_EQ(qelPhaseToCoord::getNumberOfFacesCCW(*cell.marker, 1), static_cast<int>(c.ccw.size()))
            << c.valid;
    }
}

TEST(PhaseToCoordFaces, AngleFilterKeepsTrianglesWithinTheLimit)
{
    Cell cell("1111");
    // Right isosceles triangles: 90, 45, 45 degrees.
    EXPECT_EQ(cell.faces(false, std::cos(10.0f * 0.017453f)).size(), 2u);
    // The limit is a cosine that no corner may exceed. cos 45 = 0.707 is below cos 10 = 0.985, so
    // both triangles pass above, but it is over cos 50 = 0.643, so both go here. A limit of 0
    // rejects them as well.
    EXPECT_EQ(cell.faces(false, std::cos(50.0f * 0.017453f)).size(), 0u);
    EXPECT_EQ(cell.faces(false, 0.0f).size(), 0u);
    // A sliver: d pulled onto the line a-b.
    cell.vertices[3] = Vector3<float>(2.0f, 0.001f, 0.0f);
    // (d, a, b) now has corners near 0 and 180 degrees and is removed. (c, a, d) has its sharpest
    // corner at d, about 27 degrees with cosine 0.89, and stays.
    EXPECT_EQ(cell.faces(false), (Triangles{{2, 0, 3}}));
}

TEST(PhaseToCoordFaces, ReadsADoubleMarkerMap)
{
    // The marker may hold doubles as well as floats, so the reader has to go by the matrix type;
    // reading these bytes as floats would not find the marker value.
    ScanMap marker(3, 3, CV_64FC1);
    double* m = reinterpret_cast<double*>(marker.b());
    for (int i = 0; i < 9; ++i)
        m[i] = kUnwrappedMarker;
    qelPhaseToCoord::VertexGrid grid{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    std::vector<Vector3<float>> vertices;
    for (int i = 0; i < 9; ++i)
        vertices.emplace_back(static_cast<float>(i % 3), static_cast<float>(i / 3), 0.0f);
    Faces faces(8);
    // 3 x 3 pixels at step 1 form 4 cells with 2 triangles each, hence 8.
    EXPECT_EQ(qelPhaseToCoord::getFacesCCW(grid, *marker, 1, 0.9848f, vertices, faces), 8);
    EXPECT_EQ(qelPhaseToCoord::getNumberOfFacesCCW(*marker, 1), 8);
    // At step 3 the opposite corner would be at row 3 and column 3, outside the map, so not even
    // one cell fits.
    EXPECT_EQ(qelPhaseToCoord::getFacesCCW(grid, *marker, 3, 0.9848f, vertices, faces), 0) << "no cell";
}

TEST(PhaseToCoordFaces, RefusesTooSmallFaceVectorAndSkipsMissingVertices)
{
    Cell cell("1111");
    // The cell makes two triangles and there is room for one. The call is refused as a whole and
    // reports 0 instead of returning a partial mesh.
    Faces one(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(qelPhaseToCoord::getFacesCCW(cell.grid, *cell.marker, 1, 0.9848f, cell.vertices, one), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Faces refused"), std::string::npos);
    // A grid entry naming a vertex that was never made.
    cell.vertices.pop_back();
    // Both triangles of a full cell use d, whose index 3 is now past the end of the vertices, so
    // neither can be made.
    EXPECT_EQ(cell.faces(false), Triangles{});
    // Corners c and d naming one vertex: (d, a, b) is a proper triangle, (c, a, d) is not.
    cell.grid[1][1] = 2;
    // Brings the vector back to four entries; no grid entry names the new one, so the repeated
    // index is the only irregularity left.
    cell.vertices.emplace_back();
    EXPECT_EQ(cell.faces(false), (Triangles{{2, 0, 1}}));
}

TEST(PhaseToCoordTexture, CopiesBgrImagesOfTheMapsSize)
{
    ScanMap texture(1, 2, CV_32FC3);
    // -1 cannot come from an image byte, so it shows whether a pixel was written.
    for (int i = 0; i < 6; ++i)
        texture.f()[i] = -1.0f;
    cv::Mat image(1, 2, CV_8UC3);
    image.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 51, 255);
    image.at<cv::Vec3b>(0, 1) = cv::Vec3b(255, 0, 0);
    // The first three images have the wrong height, one channel instead of three, and no pixels;
    // the fourth call has no map to write to. Each is ignored without an error.
    qelPhaseToCoord::updateTexture(cv::Mat(2, 2, CV_8UC3, cv::Scalar(9, 9, 9)), texture);
    qelPhaseToCoord::updateTexture(cv::Mat(1, 2, CV_8UC1, cv::Scalar(9)), texture);
    qelPhaseToCoord::updateTexture(cv::Mat(), texture);
    qelPhaseToCoord::updateTexture(image, nullptr);
    EXPECT_EQ(texture.f()[0], -1.0f);
    qelPhaseToCoord::updateTexture(image, texture);
    // The bytes are divided by 255 and their order is reversed from blue-green-red to
    // red-green-blue: (0, 51, 255) becomes 1, 0.2, 0.
    const float expected[6] = {1.0f, 0.2f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(texture.f()[i], expected[i]);
}

namespace {

// A file that cannot be opened gives an empty string, so a comparison with expected text fails
// instead of passing unnoticed.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(PhaseToCoordPly, WritesTheExactFileWithTextureAndFaces)
{
    Cell cell("1111");
    ScanMap mask(2, 2), texture(2, 2, CV_32FC3);
    mask.fillByte(0);
    // Colours are cut down to bytes, not rounded: 0.5 * 255 = 127.5 is written as 127, and 0.1 and
    // 0.3 give 25 and 76.
    const float colours[12] = {1.0f, 0.0f, 0.5f, 0.1f, 0.2f, 0.3f, 0, 0, 0, 1, 1, 1};
    std::copy(colours, colours + 12, texture.f());
    const std::vector<Vector3<float>> vertices{{0, 0, 0}, {1, 0, 0.5f}, {0, 1, -2}, {1.5f, 1, 1.25f}};
    const std::string path = qeltest::makeTempDir() + "/scan.ply";
    ASSERT_TRUE(qelPhaseToCoord::saveToDiskCCW(path, vertices, mask, cell.marker, 1, texture, true));
    // The comparison is byte for byte, so the header wording, the six decimals and the line order
    // are all fixed by this text. Each face line starts with its corner count, 3, followed by
    // indices into the vertex lines above.
    EXPECT_EQ(readFile(path), "ply\n"
                              "format ascii 1.0\n"
                              "comment Exported by ORLIX SCANNER v2.0.3\n"
                              "element vertex 4\n"
                              "property float x\n"
                              "property float y\n"
                              "property float z\n"
                              "property uchar red\n"
                              "property uchar green\n"
                              "property uchar blue\n"
                              "element face 2\n"
                              "property list uchar int vertex_indices\n"
                              "end_header\n"
                              "0.000000 0.000000 0.000000 255 0 127\n"
                              "1.000000 0.000000 0.500000 25 51 76\n"
                              "0.000000 1.000000 -2.000000 0 0 0\n"
                              "1.500000 1.000000 1.250000 255 255 255\n"
                              "3 3 0 1\n"
                              "3 2 0 3\n");
}

TEST(PhaseToCoordPly, WithoutTextureOrFacesWritesPositionsOnly)
{
    Cell cell("1011");
    ScanMap mask(2, 2);
    mask.fillByte(0);
    // The marker leaves out b and the mask leaves out c, so only a and d remain and take the two
    // vertices in that order.
    mask.b()[2] = 1;
    const std::vector<Vector3<float>> vertices{{0.5f, 0, 0}, {1, 2, 3}};
    const std::string path = qeltest::makeTempDir() + "/plain.ply";
    ASSERT_TRUE(qelPhaseToCoord::saveToDiskCCW(path, vertices, mask, cell.marker, 1, nullptr, false));
    // Without a texture the three colour properties vanish from the header as well as from the
    // lines. The face element stays, with a count of 0.
    EXPECT_EQ(readFile(path), "ply\n"
                              "format ascii 1.0\n"
                              "comment Exported by ORLIX SCANNER v2.0.3\n"
                              "element vertex 2\n"
                              "property float x\n"
                              "property float y\n"
                              "property float z\n"
                              "element face 0\n"
                              "property list uchar int vertex_indices\n"
                              "end_header\n"
                              "0.500000 0.000000 0.000000\n"
                              "1.000000 2.000000 3.000000\n");
}

TEST(PhaseToCoordPly, RefusesTooFewVerticesAndUnopenablePaths)
{
    Cell cell("1111");
    ScanMap mask(2, 2);
    mask.fillByte(0);
    const std::string dir = qeltest::makeTempDir();
    // Shows that the same maps are accepted with four vertices, so the refusal below is down to
    // the missing fourth one.
    EXPECT_TRUE(qelPhaseToCoord::saveToDiskCCW(dir + "/four.ply", cell.vertices, mask, cell.marker, 1,
                                               nullptr, true));
    testing::internal::CaptureStderr();
    const std::vector<Vector3<float>> three(3);
    EXPECT_FALSE(
        qelPhaseToCoord::saveToDiskCCW(dir + "/three.ply", three, mask, cell.marker, 1, nullptr, true));
    testing::internal::GetCapturedStderr();
    // The vertex count has to be checked before the file is opened, since opening it for writing
    // would already create it.
    EXPECT_FALSE(std::ifstream(dir + "/three.ply").good()) << "no half-written file";
    // The path names an existing directory, which cannot be opened as a file to write.
    EXPECT_FALSE(qelPhaseToCoord::saveToDiskCCW(dir, cell.vertices, mask, cell.marker, 1, nullptr, true));
}

TEST(PhaseToCoordPly, MapsThatDoNotFitTheMarkerWriteNothing)
{
    Cell cell("1111");
    ScanMap mask(2, 2), wideMask(2, 3), texture(2, 2, CV_32FC3), smallTexture(1, 2, CV_32FC3),
        greyTexture(2, 2, CV_32FC1);
    mask.fillByte(0);
    // Both masks are all 0, so no pixel is masked out and the extra column is the only thing wrong
    // with the wide one.
    wideMask.fillByte(0);
    const struct
    {
        const char* what;
        CvMat** mask;
        CvMat** texture;
        int step;
    } cases[] = {
        {"a mask wider than the marker", wideMask, nullptr, 1},
        {"no mask", nullptr, texture, 1},
        {"a texture of one row", mask, smallTexture, 1},
        {"a texture of one channel", mask, greyTexture, 1},
        {"a step of 0", mask, texture, 0},
    };
    const std::string dir = qeltest::makeTempDir();
    for (const auto& c : cases) {
        // Each case writes to a path of its own, so the check that nothing exists there cannot be
        // affected by another case.
        const std::string path = dir + "/" + c.what + ".ply";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(
            qelPhaseToCoord::saveToDiskCCW(path, cell.vertices, c.mask, cell.marker, c.step, c.texture, true))
            << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(std::ifstream(path).good()) << c.what << ": nothing written";
    }
    // The same maps in their right sizes write the file.
    EXPECT_TRUE(qelPhaseToCoord::saveToDiskCCW(dir + "/scan.ply", cell.vertices, mask, cell.marker, 1,
                                               texture, true));
}
