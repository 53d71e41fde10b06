/*
 * Checks the in-place two-dimensional cosine transform and the Poisson solve that works on the
 * same kind of grid. A slow direct sum in double precision supplies the expected spectrum, so the
 * forward pass is measured against a definition and not against itself. The inverse is then judged
 * by the round trip, and the Poisson solve by doing forward, division and inverse as separate
 * steps. That last comparison leans on the transform being right, so if both kinds of test fail,
 * start with the transform. Further cases cover reuse of one object, a constant image and refused
 * sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "qel/scan/qelCosineTransform.h"

using namespace QVD;

namespace {

// The forward transform by its definition: along each axis of M + 1 samples,
// 2 Y[m] = x[0] + (-1)^m x[M] + 2 sum_{j=1}^{M-1} x[j] cos(pi j m / M).
std::vector<double> directForward(const std::vector<float>& x, int width, int height)
{
    auto weight = [](int j, int last) { return (j == 0 || j == last) ? 1.0 : 2.0; };
    // Both counts are divisors in the cosines below, so each side needs at least two samples.
    const int mx = width - 1, my = height - 1;
    std::vector<double> y(x.size(), 0.0);
    for (int l = 0; l < height; ++l)
        for (int k = 0; k < width; ++k) {
            // The sum is left unscaled. Over a constant 1, an axis of five samples adds up to 1 +
            // 2 + 2 + 2 + 1 = 8, which is 2 M for M = 4.
            double sum = 0.0;
            for (int i = 0; i < height; ++i)
                for (int j = 0; j < width; ++j)
                    sum += weight(i, my) * weight(j, mx) * x[i * width + j] * std::cos(M_PI * j * k / mx) *
                           std::cos(M_PI * i * l / my);
            y[l * width + k] = sum;
        }
    return y;
}

struct GridSize
{
    int width;
    int height;
};

class CosineTransformSizes : public ::testing::TestWithParam<GridSize>
{};

}  // namespace

TEST_P(CosineTransformSizes, ForwardMatchesTheDirectSumAndInverseUndoesIt)
{
    const GridSize size = GetParam();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> data(static_cast<std::size_t>(size.width) * size.height);
    for (float& v : data)
        v = value(random);
    // The transform overwrites data, and both comparisons below still need the input.
    const std::vector<float> original = data;

    qelCosineTransform transform;
    ASSERT_TRUE(
        transform.cosineTransform2D(data.data(), size.width, size.height, CosineTransformDirection::Forward));
    const std::vector<double> expected = directForward(original, size.width, size.height);
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_NEAR(data[i], expected[i], 1e-4) << "element " << i;

    // The forward result goes straight back in without any scaling by the caller, so the inverse
    // has to take out the factor 4 M N itself.
    ASSERT_TRUE(
        transform.cosineTransform2D(data.data(), size.width, size.height, CosineTransformDirection::Inverse));
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_NEAR(data[i], original[i], 1e-5) << "element " << i;
}

TEST(CosineTransform, OneTransformServesSeveralSizes)
{
    // The kept scratch images must follow the size of each call.
    qelCosineTransform transform;
    // The sizes go from large to small and back to large. The first and last both have 153 samples
    // but with the sides swapped, so a matching sample count does not mean a matching shape.
    for (const GridSize size : {GridSize{17, 9}, GridSize{3, 3}, GridSize{9, 17}}) {
        std::vector<float> data(static_cast<std::size_t>(size.width) * size.height);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = std::sin(0.7 * i);
        const std::vector<float> original = data;
        ASSERT_TRUE(transform.cosineTransform2D(data.data(), size.width, size.height,
                                                CosineTransformDirection::Forward));
        const std::vector<double> expected = directForward(original, size.width, size.height);
        for (std::size_t i = 0; i < data.size(); ++i)
            ASSERT_NEAR(data[i], expected[i], 1e-4);
    }
}

// The sides have 1, 2, 4, 6, 8, 10, 16 or 32 intervals, that is, one or an even number. The values
// belong to the suite and not to one test, so the Poisson test further down runs on them too.
INSTANTIATE_TEST_SUITE_P(SmallGrids, CosineTransformSizes,
                         ::testing::Values(GridSize{2, 2}, GridSize{3, 5}, GridSize{5, 9}, GridSize{9, 3},
                                           GridSize{17, 5}, GridSize{33, 2}, GridSize{7, 11}));

TEST(CosineTransform, ConstantTransformsToItsZeroCoefficientOnly)
{
    // A constant c on (M + 1) x (N + 1) samples has the single coefficient 4 M N c.
    std::vector<float> data(9 * 5, 0.5f);
    ASSERT_TRUE(qelCosineTransform().cosineTransform2D(data.data(), 9, 5, CosineTransformDirection::Forward));
    // Nine by five samples mean M = 8 and N = 4, so the coefficient is 4 * 8 * 4 * 0.5 = 64.
    EXPECT_NEAR(data[0], 4.0 * 8 * 4 * 0.5, 1e-4);
    for (std::size_t i = 1; i < data.size(); ++i)
        EXPECT_NEAR(data[i], 0.0, 1e-4) << "element " << i;
}

TEST(CosineTransform, RefusesSizesItCannotFold)
{
    // Twenty values fill a 4 x 5 or a 5 x 4 grid. The closing loop shows that a refused call
    // leaves them as they were.
    std::vector<float> data(20, 3.0f);
    qelCosineTransform transform;
    // A side of one sample has no interval at all, M = 0.
    EXPECT_FALSE(transform.cosineTransform2D(data.data(), 1, 5, CosineTransformDirection::Forward));
    EXPECT_FALSE(transform.cosineTransform2D(data.data(), 5, 1, CosineTransformDirection::Inverse));
    EXPECT_FALSE(transform.cosineTransform2D(data.data(), 4, 5, CosineTransformDirection::Forward))
        << "M = 3";
    EXPECT_FALSE(transform.cosineTransform2D(data.data(), 5, 4, CosineTransformDirection::Forward))
        << "M = 3";
    EXPECT_FALSE(transform.cosineTransform2D(nullptr, 5, 5, CosineTransformDirection::Forward));
    EXPECT_FALSE(transform.solvePoisson(data.data(), 4, 5));
    EXPECT_FALSE(transform.solvePoisson(data.data(), 5, 1));
    for (float v : data)
        EXPECT_EQ(v, 3.0f);
}

TEST_P(CosineTransformSizes, PoissonSolveDividesTheSpectrumByTheEigenvalues)
{
    // The fused solve against its definition: forward, each coefficient (l, k) divided by
    // 4 - 2 cos(pi k / (W - 1)) - 2 cos(pi l / (H - 1)) (the constant one zeroed), inverse.
    const GridSize size = GetParam();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> data(static_cast<std::size_t>(size.width) * size.height);
    for (float& v : data)
        v = value(random);
    std::vector<float> expected = data;
    qelCosineTransform reference;
    ASSERT_TRUE(reference.cosineTransform2D(expected.data(), size.width, size.height,
                                            CosineTransformDirection::Forward));
    for (int l = 0; l < size.height; ++l)
        for (int k = 0; k < size.width; ++k) {
            // The value is 0 only at k = l = 0, where it is 4 - 2 - 2. On a 2 x 2 grid, k = 1 and
            // l = 0 give 4 + 2 - 2 = 4.
            const double eigenvalue = 4.0 - 2.0 * std::cos(M_PI * k / (size.width - 1)) -
                                      2.0 * std::cos(M_PI * l / (size.height - 1));
            float& c = expected[static_cast<std::size_t>(l) * size.width + k];
            // The constant term has eigenvalue 0 and cannot be divided. Setting it to zero picks
            // the one solution without a constant part.
            c = (k == 0 && l == 0) ? 0.0f : static_cast<float>(c / eigenvalue);
        }
    ASSERT_TRUE(reference.cosineTransform2D(expected.data(), size.width, size.height,
                                            CosineTransformDirection::Inverse));

    qelCosineTransform transform;
    ASSERT_TRUE(transform.solvePoisson(data.data(), size.width, size.height));
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_NEAR(data[i], expected[i], 1e-4) << "element " << i;
}
