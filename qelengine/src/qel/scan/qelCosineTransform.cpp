/*
 * Runs cosine transforms over an image by folding each line, taking one real FFT and unfolding the
 * result, and solves a Poisson problem with them. Both public calls check the sizes, prepare the
 * tables, treat the rows, transpose so that columns become contiguous lines, treat those and
 * transpose back. Tables and transposed copy are members written during a call, so one object must
 * not serve two threads at once. Inside a call the parallel tasks only read the tables and write
 * separate lines.
 */
#include "qel/scan/qelCosineTransform.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace QVD {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Lines per block: 16 lines of 2049 floats and their folds take about 256 KiB, which the
// cache holds from the fold through the FFT to the unfold.
constexpr int kLinesPerBlock = 16;

// dst = the transpose of src, in column strips on OpenCV's threads.
void transposeInParallel(const cv::Mat& src, cv::Mat& dst)
{
    cv::parallel_for_(cv::Range(0, src.cols), [&](const cv::Range& range) {
        cv::Mat strip = dst.rowRange(range.start, range.end);
        cv::transpose(src.colRange(range.start, range.end), strip);
    });
}

}  // namespace

bool qelCosineTransform::usableSize(int size)
{
    // Size 2 means M = 1, which has its own branch in transformLines. Above that M must be even,
    // so that the fold has a middle sample: 3 and 5 pass, 4 is refused.
    return size == 2 || (size > 2 && (size - 1) % 2 == 0);
}

void qelCosineTransform::preparePass(Pass& pass, int m)
{
    if (pass.m == m)
        return;
    const int half = m / 2;
    pass.sines.resize(static_cast<std::size_t>(half) + 1);
    pass.cosines.resize(static_cast<std::size_t>(half) + 1);
    for (int i = 0; i <= half; ++i) {
        pass.sines[i] = std::sin(kPi * i / m);
        pass.cosines[i] = std::cos(kPi * i / m);
    }
    // Set last, so that tables whose resize threw are not taken for ready at the new length.
    pass.m = m;
}

// Each line is folded to y[i] = (x[i] + x[M-i]) / 2 - sin(pi i / M) (x[i] - x[M-i]), whose
// real FFT gives the even terms (Y[2k] = Re F[k]) and, summed up, the odd ones
// (Y[2k+1] = Y[2k-1] - Im F[k], Y[1] from the fold).
void qelCosineTransform::transformLines(float* lines, int count, std::size_t stride, const Pass& pass,
                                        double scale, cv::Mat& fold)
{
    const int m = pass.m;
    const int half = m / 2;
    if (m == 1) {
        // Y[0] = (x[0] + x[1]) / 2, Y[1] = (x[0] - x[1]) / 2.
        for (int line = 0; line < count; ++line) {
            float* x = lines + line * stride;
            const double a = x[0], b = x[1];
            x[0] = static_cast<float>(scale * 0.5 * (a + b));
            x[1] = static_cast<float>(scale * 0.5 * (a - b));
        }
        return;
    }
    fold.create(count, m, CV_32F);
    // One slot per line, so count must not exceed kLinesPerBlock; both callers cut their blocks to
    // that.
    double oddStart[kLinesPerBlock];
    const double* sines = pass.sines.data();
    const double* cosines = pass.cosines.data();
    for (int line = 0; line < count; ++line) {
        const float* x = lines + line * stride;
        float* y = fold.ptr<float>(line);
        y[0] = 0.5f * (x[0] + x[m]);
        double odd = 0.5 * (static_cast<double>(x[0]) - x[m]);
        for (int i = 1; i < half; ++i) {
            const double mean = 0.5 * (static_cast<double>(x[i]) + x[m - i]);
            const double gap = static_cast<double>(x[i]) - x[m - i];
            y[i] = static_cast<float>(mean - sines[i] * gap);
            // The mirrored sample has the same sine but the opposite gap, hence the plus sign.
            // Half a pass thus fills both ends of the line.
            y[m - i] = static_cast<float>(mean + sines[i] * gap);
            odd += cosines[i] * gap;
        }
        // The middle sample is its own mirror: its gap is 0 and its mean is the sample itself.
        y[half] = x[half];
        oddStart[line] = odd;
    }
    // Real rows come back packed (CCS): Re 0, then Re k, Im k for k = 1 .. M/2 - 1, then Re M/2.
    cv::dft(fold, fold, cv::DFT_ROWS);
    for (int line = 0; line < count; ++line) {
        const float* f = fold.ptr<float>(line);
        float* out = lines + line * stride;
        out[0] = static_cast<float>(scale * f[0]);
        // With M = 4 the packed row is Re 0, Re 1, Im 1, Re 2. So out[0] and out[4] come from f[0]
        // and f[3], out[2] from f[1], and out[3] from the running odd sum less f[2].
        out[m] = static_cast<float>(scale * f[m - 1]);
        double odd = oddStart[line];
        out[1] = static_cast<float>(scale * odd);
        for (int k = 1; k < half; ++k) {
            out[2 * k] = static_cast<float>(scale * f[2 * k - 1]);
            odd -= f[2 * k];
            out[2 * k + 1] = static_cast<float>(scale * odd);
        }
    }
}

void qelCosineTransform::transformRows(float* data, int rows, const Pass& pass, double scale)
{
    const std::size_t length = static_cast<std::size_t>(pass.m) + 1;
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
        // Each task has its own scratch, reused from block to block; a shared one would let tasks
        // overwrite each other's folds.
        cv::Mat fold;
        for (int first = range.start; first < range.end; first += kLinesPerBlock)
            transformLines(data + first * length, std::min(kLinesPerBlock, range.end - first), length, pass,
                           scale, fold);
    });
}

cv::Mat& qelCosineTransform::transposeIn(const float* data, int width, int height)
{
    transposedData.resize(static_cast<std::size_t>(width) * height);
    // The header is made anew each time because the resize may have moved the buffer.
    transposed = cv::Mat(width, height, CV_32F, transposedData.data());
    transposeInParallel(cv::Mat(height, width, CV_32F, const_cast<float*>(data)), transposed);
    return transposed;
}

void qelCosineTransform::transposeOut(float* data, int width, int height) const
{
    cv::Mat image(height, width, CV_32F, data);
    transposeInParallel(transposed, image);
}

bool qelCosineTransform::cosineTransform2D(float* data, int width, int height,
                                           CosineTransformDirection direction)
{
    if (!data || !usableSize(width) || !usableSize(height))
        return false;
    const bool inverse = direction == CosineTransformDirection::Inverse;
    // transformLines gives Y: forward wants 2 Y, inverse Y / M.
    const double rowScale = inverse ? 1.0 / (width - 1) : 2.0;
    const double colScale = inverse ? 1.0 / (height - 1) : 2.0;
    try {
        preparePass(rowPass, width - 1);
        preparePass(columnPass, height - 1);
        transformRows(data, height, rowPass, rowScale);
        // Columns as rows: contiguous lines for the FFT.
        cv::Mat& columns = transposeIn(data, width, height);
        transformRows(columns.ptr<float>(), width, columnPass, colScale);
        transposeOut(data, width, height);
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool qelCosineTransform::solvePoisson(float* data, int width, int height)
{
    if (!data || !usableSize(width) || !usableSize(height))
        return false;
    try {
        preparePass(rowPass, width - 1);
        preparePass(columnPass, height - 1);
        // The operator's eigenvalues split into a term per column and one per row.
        std::vector<double> columnTerm(static_cast<std::size_t>(width)),
            rowTerm(static_cast<std::size_t>(height));
        // In a 3 x 3 map, column 1 with row 0 gives (4 - 2 cos(pi / 2)) - 2 = 2 as the divisor.
        for (int k = 0; k < width; ++k)
            columnTerm[k] = 4.0 - 2.0 * std::cos(kPi * k / (width - 1));
        for (int l = 0; l < height; ++l)
            rowTerm[l] = 2.0 * std::cos(kPi * l / (height - 1));

        transformRows(data, height, rowPass, 2.0);
        cv::Mat& columns = transposeIn(data, width, height);
        // Each transposed line is one image column k with its rows l side by side. A divisor
        // depends on k and l alone, so a line can be transformed, divided and transformed back
        // without waiting for the others.
        cv::parallel_for_(cv::Range(0, width), [&](const cv::Range& range) {
            cv::Mat fold;
            for (int first = range.start; first < range.end; first += kLinesPerBlock) {
                const int count = std::min(kLinesPerBlock, range.end - first);
                float* block = columns.ptr<float>(first);
                transformLines(block, count, static_cast<std::size_t>(height), columnPass, 2.0, fold);
                for (int line = 0; line < count; ++line) {
                    const int k = first + line;
                    float* coefficients = block + static_cast<std::size_t>(line) * height;
                    // The divisor of the constant term is 4 - 2 - 2 = 0. Zeroing that term avoids
                    // the division and settles the constant offset, which the equation leaves
                    // open.
                    for (int l = 0; l < height; ++l)
                        coefficients[l] =
                            k == 0 && l == 0
                                ? 0.0f
                                : static_cast<float>(coefficients[l] * (1.0 / (columnTerm[k] - rowTerm[l])));
                }
                transformLines(block, count, static_cast<std::size_t>(height), columnPass, 1.0 / (height - 1),
                               fold);
            }
        });
        transposeOut(data, width, height);
        transformRows(data, height, rowPass, 1.0 / (width - 1));
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace QVD
