#pragma once
// Two-dimensional type-I discrete cosine transform, the fast Poisson solver behind the
// weighted least-squares phase unwrapper.
//
// Along one dimension of M + 1 samples x[0..M]:
//   Y[m] = 1/2 (x[0] + (-1)^m x[M]) + sum_{j=1}^{M-1} x[j] cos(pi j m / M)
// forward gives 2 Y, inverse gives Y / M, so that inverse(forward(x)) == x. Each line takes
// one real FFT (OpenCV's dft) of M points, a power of two when the size is 2^k + 1, as the
// unwrapper pads it. Lines go through in small blocks that stay in the cache from the fold
// to the unfold, and the columns are transformed as rows of a transposed copy.
#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "qel/util/qelLargeArrayAllocator.h"

namespace QVD {

enum class CosineTransformDirection
{
    Forward,
    Inverse
};

// Keeps its tables and its transposed copy between calls, so that repeated transforms of
// one size (the unwrapper makes one Poisson solve per iteration) prepare them once.
class qelCosineTransform
{
public:
    // Transforms the width x height floats at data (rows stored back to back) in place,
    // rows and then columns. Each side minus one must be 1 or even (the fold pairs the
    // samples). Answers false for other sizes (data untouched) or when scratch memory
    // cannot be had (data undefined).
    bool cosineTransform2D(float* data, int width, int height, CosineTransformDirection direction);

    // Solves the Poisson problem with mirrored borders in place, as the least-squares
    // unwrapper's preconditioner: the forward transform, every coefficient (row l, column k)
    // divided by 4 - 2 cos(pi k / (width - 1)) - 2 cos(pi l / (height - 1)) (the constant
    // one set to 0), the inverse transform. The column transforms, the division and the
    // inverse column transforms run line by line in one pass. Sizes and answer as above.
    bool solvePoisson(float* data, int width, int height);

private:
    // The tables of one line length; rows and columns differ, so each keeps its own.
    struct Pass
    {
        int m = 0;
        std::vector<double> sines;    // sin(pi i / M), i <= M / 2
        std::vector<double> cosines;  // cos(pi i / M), i <= M / 2
    };

    static bool usableSize(int size);
    static void preparePass(Pass& pass, int m);
    // Replaces each of count lines of M + 1 floats, stride apart, by its Y times scale;
    // fold is scratch.
    static void transformLines(float* lines, int count, std::size_t stride, const Pass& pass, double scale,
                               cv::Mat& fold);
    // Every row of a rows x (M + 1) map, blocks of rows in parallel.
    static void transformRows(float* data, int rows, const Pass& pass, double scale);
    // data (width x height) transposed into the kept copy (height x width), and back.
    cv::Mat& transposeIn(const float* data, int width, int height);
    void transposeOut(float* data, int width, int height) const;

    Pass rowPass;
    Pass columnPass;
    std::vector<float, qelLargeArrayAllocator<float>> transposedData;
    cv::Mat transposed;
};

}  // namespace QVD
