#pragma once
// A known surface on the reference plane of a fringe-projection scanner, rendered into the
// images its camera would capture, for end-to-end checks of the scanning engine.
//
// Geometry (the triangulation model the depth step inverts, in the units of the target
// width W and height H): the reference plane is seen by the camera as a W x H target over
// cols x rows pixels; pixel column col looks at the plane point A = (col - cols / 2) dx.
// The projector stands at distance L above the plane point of the centre column, the
// camera at the same height D beside it. The projector shows the fringe patterns of
// qelSinPatterns (vertical stripes, one period every `pitch` pixels), which fall on the
// flat plane exactly where the camera sees them, so the reference images are the patterns
// themselves. A surface point at height h on the camera ray through A is lit by the
// projector ray that would reach the plane at B, and the camera sees the pattern column of
// B there. The surface is given as height(X, Y) over the vertex coordinates of the depth
// step: X lateral from the projector, Y = (row - rows / 2) dy.
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "qel/scan/qelSinPatterns.h"

namespace qeltest {

struct FringeScene
{
    int rows = 361;
    int cols = 481;
    int pitch = 16;
    float D = 463.0f;
    float L = 1000.0f;
    float W = 480.0f;
    float H = 360.0f;
    float avgIntensity = 127.0f;
    float modulation = 127.5f;
    int steps = 4;  // 3, 4, 5 or 7 phase-shifted images
    std::function<double(double X, double Y)> height = [](double, double) { return 0.0; };

    double dx() const { return W / (cols - 1.0); }
    double dy() const { return H / (rows - 1.0); }
    double centreX() const { return static_cast<int>(cols * 0.5f); }
    // Lateral plane position of the projector.
    double projectorX() const { return (centreX() - cols * 0.5) * dx(); }

    // The phase shifts of the pattern set (radians), as the projector connection uses it.
    std::vector<float> shifts() const
    {
        const float s = 1.5707964f;
        switch (steps) {
        case 3:
            return {-2.0943952f, 0.0f, 2.0943952f};
        case 5:
            return {-2 * s, -s, 0.0f, s, 2 * s};
        case 7:
            return {-2 * s, -s, 0.0f, s, 2 * s, 3 * s, 4 * s};
        default:
            return {0.0f, 1.5707964f, 3.1415927f, 4.712389f};
        }
    }

    // Height of the surface point that camera pixel (row, col) sees.
    double heightSeen(int row, int col) const
    {
        const double a = (col - cols * 0.5) * dx();
        const double y = (row - rows * 0.5) * dy();
        const double camera = projectorX() - D;
        double h = 0.0;
        // The camera ray climbs slower than any surface slope here, so this converges.
        for (int i = 0; i < 200; ++i) {
            const double x = a + (h / L) * (camera - a);
            const double next = height(x - projectorX(), y);
            if (std::fabs(next - h) < 1e-10)
                return next;
            h = next;
        }
        return h;
    }

    // Pattern column lighting what camera pixel (row, col) sees.
    double projectorColumn(int row, int col) const
    {
        const double h = heightSeen(row, col);
        const double a = (col - cols * 0.5) * dx();
        const double x = a + (h / L) * (projectorX() - D - a);
        const double b = projectorX() + (x - projectorX()) * L / (L - h);
        return b / dx() + cols * 0.5;
    }

    // The fringe images of the flat reference plane: the projector's own patterns.
    std::vector<cv::Mat> referenceImages() const
    {
        QVD::qelSinPatterns patterns(cols, rows, pitch, 1.5707964f, avgIntensity, modulation, true);
        patterns.create(steps);
        return patterns.get8U(1.0);
    }

    // The fringe images of the surface, then a BGR texture image of one colour. Gaussian
    // noise of noiseSigma grey levels is added before rounding.
    std::vector<cv::Mat> objectImages(const cv::Vec3b& texture, double noiseSigma = 0.0,
                                      unsigned seed = 1) const
    {
        std::vector<double> columns(static_cast<std::size_t>(rows) * cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                columns[static_cast<std::size_t>(r) * cols + c] = projectorColumn(r, c);
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0.0, noiseSigma > 0.0 ? noiseSigma : 1.0);
        std::vector<cv::Mat> images;
        for (float shift : shifts()) {
            cv::Mat image(rows, cols, CV_8UC1);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    const double u = columns[static_cast<std::size_t>(r) * cols + c];
                    double v = avgIntensity + modulation * std::cos(2.0 * M_PI * u / pitch + shift);
                    if (noiseSigma > 0.0)
                        v += noise(random);
                    image.at<unsigned char>(r, c) = cv::saturate_cast<unsigned char>(v);
                }
            images.push_back(image);
        }
        images.push_back(cv::Mat(rows, cols, CV_8UC3, cv::Scalar(texture[0], texture[1], texture[2])));
        return images;
    }
};

// A bump of the given height and width (standard deviation) centred at (x0, y0).
inline std::function<double(double, double)> gaussianBump(double peak, double x0, double y0, double sigma)
{
    return [=](double x, double y) {
        return peak * std::exp(-((x - x0) * (x - x0) + (y - y0) * (y - y0)) / (2.0 * sigma * sigma));
    };
}

}  // namespace qeltest
