#include "qel/scan/qelCosineTransform.h"

#include <cmath>
#include <new>

namespace QVD {

namespace {

constexpr double kPi = 3.14159265358979323846;

// dst = the transpose of src, in column strips on OpenCV's threads.
void transposeInParallel(const cv::Mat& src, cv::Mat& dst)
{
    dst.create(src.cols, src.rows, src.type());
    cv::parallel_for_(cv::Range(0, src.cols), [&](const cv::Range& range) {
        cv::Mat strip = dst.rowRange(range.start, range.end);
        cv::transpose(src.colRange(range.start, range.end), strip);
    });
}

}  // namespace

// Y of every row of lines (M + 1 columns), times scale, in place, with one real FFT of M
// points per row: the rows are folded to y[i] = (x[i] + x[M-i]) / 2 - sin(pi i / M)
// (x[i] - x[M-i]), whose spectrum gives the even terms (Y[2k] = Re F[k]) and, summed up,
// the odd ones (Y[2k+1] = Y[2k-1] - Im F[k], Y[1] from the fold). Rows are independent,
// so blocks of them run in parallel on OpenCV's threads.
void qelCosineTransform::transformRows(cv::Mat& lines, Pass& pass, double scale)
{
    const int m = lines.cols - 1;
    const int half = m / 2;
    if (pass.m != m) {
        pass.m = m;
        pass.sines.resize(static_cast<std::size_t>(half) + 1);
        pass.cosines.resize(static_cast<std::size_t>(half) + 1);
        for (int i = 0; i <= half; ++i) {
            pass.sines[i] = std::sin(kPi * i / m);
            pass.cosines[i] = std::cos(kPi * i / m);
        }
    }
    if (m == 1) {
        // Y[0] = (x[0] + x[1]) / 2, Y[1] = (x[0] - x[1]) / 2.
        for (int row = 0; row < lines.rows; ++row) {
            float* x = lines.ptr<float>(row);
            const double a = x[0], b = x[1];
            x[0] = static_cast<float>(scale * 0.5 * (a + b));
            x[1] = static_cast<float>(scale * 0.5 * (a - b));
        }
        return;
    }
    pass.oddStart.resize(static_cast<std::size_t>(lines.rows));
    const std::size_t needed = static_cast<std::size_t>(lines.rows) * m;
    if (folded.size() < needed)
        folded.resize(needed);
    cv::Mat fold(lines.rows, m, CV_32F, folded.data());
    const double* sines = pass.sines.data();
    const double* cosines = pass.cosines.data();
    cv::parallel_for_(cv::Range(0, lines.rows), [&](const cv::Range& range) {
        for (int row = range.start; row < range.end; ++row) {
            const float* x = lines.ptr<float>(row);
            float* y = fold.ptr<float>(row);
            y[0] = 0.5f * (x[0] + x[m]);
            double odd = 0.5 * (static_cast<double>(x[0]) - x[m]);
            for (int i = 1; i < half; ++i) {
                const double mean = 0.5 * (static_cast<double>(x[i]) + x[m - i]);
                const double gap = static_cast<double>(x[i]) - x[m - i];
                y[i] = static_cast<float>(mean - sines[i] * gap);
                y[m - i] = static_cast<float>(mean + sines[i] * gap);
                odd += cosines[i] * gap;
            }
            y[half] = x[half];
            pass.oddStart[row] = odd;
        }
        // Real rows come back packed (CCS): Re 0, then Re k, Im k for k = 1 .. M/2 - 1,
        // then Re M/2.
        cv::Mat block = fold.rowRange(range.start, range.end);
        cv::dft(block, block, cv::DFT_ROWS);
        for (int row = range.start; row < range.end; ++row) {
            const float* f = fold.ptr<float>(row);
            float* out = lines.ptr<float>(row);
            out[0] = static_cast<float>(scale * f[0]);
            out[m] = static_cast<float>(scale * f[m - 1]);
            double odd = pass.oddStart[row];
            out[1] = static_cast<float>(scale * odd);
            for (int k = 1; k < half; ++k) {
                out[2 * k] = static_cast<float>(scale * f[2 * k - 1]);
                odd -= f[2 * k];
                out[2 * k + 1] = static_cast<float>(scale * odd);
            }
        }
    });
}

bool qelCosineTransform::cosineTransform2D(float* data, int width, int height,
                                           CosineTransformDirection direction)
{
    auto usable = [](int size) { return size == 2 || (size > 2 && (size - 1) % 2 == 0); };
    if (!data || !usable(width) || !usable(height))
        return false;
    const bool inverse = direction == CosineTransformDirection::Inverse;
    // transformRows gives Y: forward wants 2 Y, inverse Y / M.
    const double rowScale = inverse ? 1.0 / (width - 1) : 2.0;
    const double colScale = inverse ? 1.0 / (height - 1) : 2.0;
    try {
        cv::Mat image(height, width, CV_32F, data);
        transformRows(image, rowPass, rowScale);
        // Columns as rows: contiguous lines for the FFT.
        transposeInParallel(image, transposed);
        transformRows(transposed, columnPass, colScale);
        transposeInParallel(transposed, image);
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace QVD
