#pragma once
// Two-dimensional type-I discrete cosine transform, the fast Poisson solver behind the
// weighted least-squares phase unwrapper.
//
// Along one dimension of M + 1 samples x[0..M]:
//   Y[m] = 1/2 (x[0] + (-1)^m x[M]) + sum_{j=1}^{M-1} x[j] cos(pi j m / M)
// forward gives 2 Y, inverse gives Y / M, so that inverse(forward(x)) == x. Rows and then
// columns are transformed. Each line takes one real FFT (OpenCV's dft) of M points, a
// power of two when the size is 2^k + 1, as the unwrapper pads it.
#include <vector>

#include <opencv2/core.hpp>

namespace QVD {

enum class CosineTransformDirection
{
    Forward,
    Inverse
};

// Keeps its scratch images between calls, so that repeated transforms of one size (the
// unwrapper makes two per iteration) allocate nothing after the first.
class qelCosineTransform
{
public:
    // Transforms the width x height floats at data (rows stored back to back) in place.
    // Each side minus one must be 1 or even (the fold pairs the samples). Answers false for
    // other sizes (data untouched) or when scratch memory cannot be had (data undefined).
    bool cosineTransform2D(float* data, int width, int height, CosineTransformDirection direction);

private:
    // Scratch of one pass; the row and the column pass differ in shape, so each keeps its own.
    struct Pass
    {
        int m = 0;
        std::vector<double> sines;     // sin(pi i / M), i < M / 2
        std::vector<double> cosines;   // cos(pi i / M), i < M / 2
        std::vector<double> oddStart;  // Y[1] of each row
    };

    // Replaces every row of lines by its Y, times scale.
    void transformRows(cv::Mat& lines, Pass& pass, double scale);

    Pass rowPass;
    Pass columnPass;
    // The M samples of every line whose FFT gives Y, then that FFT; one buffer serves both
    // passes (their shapes differ, their sizes hardly).
    std::vector<float> folded;
    cv::Mat transposed;
};

}  // namespace QVD
