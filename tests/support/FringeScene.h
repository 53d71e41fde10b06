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
// themselves. The camera ray through A stops at the first surface point it meets (a wall
// of a step included); that point shows the pattern column of the plane point B that the
// projector ray through it would reach, or only ambient light when the surface hides it
// from the projector. The surface is given as height(X, Y) over the vertex coordinates of
// the depth step: X lateral from the projector, Y = (row - rows / 2) dy. Heights stay
// below 0.15 L.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelPhaseProcessor.h"
#include "qel/scan/qelSinPatterns.h"

namespace qeltest {

using SurfaceFunction = std::function<double(double X, double Y)>;

// The surface point a camera pixel sees.
struct SeenPoint
{
    double X = 0.0;  // lateral from the projector
    double Y = 0.0;
    double height = 0.0;
    bool lit = true;             // the projector reaches it
    double patternColumn = 0.0;  // the pattern column lighting it (when lit)
    double contrast = 1.0;       // fringe contrast there
};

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
    // Grey level of surface the projector cannot reach.
    float ambient = 12.0f;
    int steps = 4;  // 3, 4, 5 or 7 phase-shifted images
    SurfaceFunction height = [](double, double) { return 0.0; };
    // Fringe contrast (0..1) at a surface point: 1 but where the surface turns the
    // projector's light away, as at the rim of a real object.
    SurfaceFunction contrast = [](double, double) { return 1.0; };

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

    // What every camera pixel sees, row by row (index row x cols + col).
    std::vector<SeenPoint> surface() const
    {
        std::vector<SeenPoint> seen;
        seen.reserve(static_cast<std::size_t>(rows) * cols);
        for (int row = 0; row < rows; ++row)
            appendRow(row, seen);
        return seen;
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
    std::vector<cv::Mat> objectImages(const std::vector<SeenPoint>& seen, const cv::Vec3b& texture,
                                      double noiseSigma = 0.0, unsigned seed = 1) const
    {
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0.0, noiseSigma > 0.0 ? noiseSigma : 1.0);
        std::vector<cv::Mat> images;
        for (float shift : shifts()) {
            cv::Mat image(rows, cols, CV_8UC1);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    const SeenPoint& p = seen[static_cast<std::size_t>(r) * cols + c];
                    double v = ambient;
                    if (p.lit)
                        v = avgIntensity +
                            p.contrast * modulation * std::cos(2.0 * M_PI * p.patternColumn / pitch + shift);
                    if (noiseSigma > 0.0)
                        v += noise(random);
                    image.at<unsigned char>(r, c) = cv::saturate_cast<unsigned char>(v);
                }
            images.push_back(image);
        }
        images.push_back(cv::Mat(rows, cols, CV_8UC3, cv::Scalar(texture[0], texture[1], texture[2])));
        return images;
    }
    std::vector<cv::Mat> objectImages(const cv::Vec3b& texture, double noiseSigma = 0.0,
                                      unsigned seed = 1) const
    {
        return objectImages(surface(), texture, noiseSigma, seed);
    }

private:
    // The row is sampled along the plane's x, finer than the pixels. A sample at (x, h)
    // lies on the camera ray through the plane point cameraPlane = C + (x - C) L / (L - h)
    // (C the camera's x) and on the projector ray through P + (x - P) L / (L - h). Walking
    // away from the camera, a sample is visible when its cameraPlane passes every earlier
    // one; the camera ray of a pixel meets the surface first between the first visible
    // samples around its own plane point.
    void appendRow(int row, std::vector<SeenPoint>& seen) const
    {
        const double y = (row - rows * 0.5) * dy();
        const double px = projectorX(), camera = px - D;
        const double first = (0 - cols * 0.5) * dx(), last = (cols - 1 - cols * 0.5) * dx();
        const double start = first - 0.15 * (last - camera);
        constexpr int kSamplesPerPixel = 4;
        const double step = dx() / kSamplesPerPixel;
        const int samples = static_cast<int>(std::ceil((last - start) / step)) + 2;

        auto heightAt = [&](double x) { return height(x - px, y); };
        auto cameraPlane = [&](double x, double h) { return camera + (x - camera) * L / (L - h); };
        auto projectorPlane = [&](double x, double h) { return px + (x - px) * L / (L - h); };

        std::vector<double> xs(samples), reach(samples), plane(samples);
        for (int j = 0; j < samples; ++j) {
            xs[j] = start + j * step;
            const double h = heightAt(xs[j]);
            reach[j] = std::max(j > 0 ? reach[j - 1] : -HUGE_VAL, cameraPlane(xs[j], h));
            plane[j] = projectorPlane(xs[j], h);
        }
        // Nearest projector-plane point between a sample and the projector: on the left
        // the smallest of the samples to its right, on the right the largest to its left.
        std::vector<double> blocking(samples);
        int atProjector = 0;
        while (atProjector + 1 < samples && xs[atProjector + 1] <= px)
            ++atProjector;
        for (int j = atProjector; j >= 0; --j)
            blocking[j] = j < atProjector ? std::min(blocking[j + 1], plane[j]) : plane[j];
        for (int j = atProjector + 1; j < samples; ++j)
            blocking[j] = j > atProjector + 1 ? std::max(blocking[j - 1], plane[j]) : plane[j];

        int j = 1;
        for (int col = 0; col < cols; ++col) {
            const double a = (col - cols * 0.5) * dx();
            while (j + 1 < samples && reach[j] < a)
                ++j;
            // The first hit lies between samples j - 1 (below the ray) and j: regula falsi
            // (Illinois), which also closes in on the foot of a wall.
            auto miss = [&](double x) { return cameraPlane(x, heightAt(x)) - a; };
            double lo = xs[j - 1], hi = xs[j], below = miss(lo), above = miss(hi), missAtHi = above;
            for (int k = 0, side = 0; k < 200 && hi - lo > 1e-12 && missAtHi > 1e-11 * dx(); ++k) {
                double x = hi - above * (hi - lo) / (above - below);
                if (!(x > lo && x < hi))
                    x = 0.5 * (lo + hi);
                const double f = miss(x);
                if (f < 0.0) {
                    lo = x;
                    below = f;
                    if (side < 0)
                        above *= 0.5;
                    side = -1;
                } else {
                    hi = x;
                    above = missAtHi = f;
                    if (side > 0)
                        below *= 0.5;
                    side = 1;
                }
            }
            SeenPoint p;
            p.Y = y;
            double x = hi, h = heightAt(hi);
            const bool wall = missAtHi > 1e-9 * dx();
            const double top = h;
            if (wall)  // the ray meets the step's side below its top edge
                h = L * (a - x) / (a - camera);
            p.X = x - px;
            p.height = h;
            const double b = projectorPlane(x, h);
            // The samples between the point and the projector must leave its ray free.
            if (x <= px)
                p.lit = j > atProjector || b <= blocking[j] + 1e-9;
            else
                p.lit = j - 1 <= atProjector || b >= blocking[j - 1] - 1e-9;
            // A side facing away from the projector lies in its own top edge's shadow.
            if (wall && x <= px && top > h)
                p.lit = false;
            p.patternColumn = b / dx() + cols * 0.5;
            p.contrast = contrast(p.X, y);
            seen.push_back(p);
        }
    }
};

struct SurfaceError
{
    double rms = 0.0;
    double worst = 0.0;
    double lateral = 0.0;  // largest |X| error
    std::size_t vertices = 0;
    std::size_t raised = 0;  // lattice pixels that see a lit surface above the plane
};

// A processor's scan (after computeMesh with dropUnchanged on) against what its camera
// saw: every vertex against the surface point its own pixel sees. The lattice pixels that
// made vertices are those whose marker the depth step left set.
inline SurfaceError compareWithSeen(const QVD::qelPhaseProcessor& processor,
                                    const std::vector<SeenPoint>& seen)
{
    SurfaceError error;
    const int rows = (*processor.markerMap)->rows, cols = (*processor.markerMap)->cols;
    const int step = processor.meshDensity;
    const float* marker = reinterpret_cast<const float*>((*processor.markerMap)->data);
    const unsigned char* mask = (*processor.objectCompanionMask)->data;
    for (int row = 0; row < rows; row += step)
        for (int col = 0; col < cols; col += step) {
            const std::size_t i = static_cast<std::size_t>(row) * cols + col;
            if (seen[i].lit && seen[i].height > 0.5)
                ++error.raised;
            if (mask[i] != 0 || marker[i] != QVD::kUnwrappedMarker)
                continue;
            const QVD::Vector3<float>& v = processor.vertices.at(processor.vertexGrid[row][col]);
            const double e = v.z - seen[i].height;
            error.rms += e * e;
            error.worst = std::max(error.worst, std::fabs(e));
            error.lateral = std::max(error.lateral, std::fabs(v.x - seen[i].X));
            ++error.vertices;
        }
    if (error.vertices > 0)
        error.rms = std::sqrt(error.rms / error.vertices);
    return error;
}

struct DepthError
{
    double rms = 0.0;
    double worst = 0.0;
};

// The vertices of a scan the application made (the "Scanned Path" mesh) against the surface.
// The application's scan runs its rows bottom up: row r of the mesh is camera row rows - 1 - r,
// so the vertex at Y lies over the surface at -Y - dy.
inline DepthError appScanDepthError(const std::vector<QVD::Vector3<float>>& vertices,
                                    const FringeScene& scene)
{
    DepthError error;
    for (const QVD::Vector3<float>& v : vertices) {
        const double e = v.z - scene.height(v.x, -v.y - scene.dy());
        error.rms += e * e;
        error.worst = std::max(error.worst, std::fabs(e));
    }
    if (!vertices.empty())
        error.rms = std::sqrt(error.rms / static_cast<double>(vertices.size()));
    return error;
}

// A bump of the given height and width (standard deviation) centred at (x0, y0).
inline SurfaceFunction gaussianBump(double peak, double x0, double y0, double sigma)
{
    return [=](double x, double y) {
        return peak * std::exp(-((x - x0) * (x - x0) + (y - y0) * (y - y0)) / (2.0 * sigma * sigma));
    };
}

// A box of the given height with vertical sides, over |x - x0| < halfWidth, |y - y0| < halfDepth.
inline SurfaceFunction box(double top, double x0, double y0, double halfWidth, double halfDepth)
{
    return [=](double x, double y) {
        return std::fabs(x - x0) < halfWidth && std::fabs(y - y0) < halfDepth ? top : 0.0;
    };
}

// A smooth dome over the disc of the given radius, meeting the plane without a crease.
inline SurfaceFunction dome(double peak, double x0, double y0, double radius)
{
    return [=](double x, double y) {
        const double s = ((x - x0) * (x - x0) + (y - y0) * (y - y0)) / (radius * radius);
        return s < 1.0 ? peak * (1.0 - s) * (1.0 - s) : 0.0;
    };
}

// A dark object in the middle of the view: within halfRows rows and halfCols columns of the
// centre pixel the camera sees no light of the projector, but for specks of 2 x 2 pixels every
// 8 pixels, one of them on the centre pixel, as noise and dust show on a black object.
struct DarkCentre
{
    int centreRow = 0;
    int centreCol = 0;
    int halfRows = 0;
    int halfCols = 0;

    DarkCentre(const FringeScene& scene, int halfRows, int halfCols)
        : centreRow(scene.rows / 2), centreCol(scene.cols / 2), halfRows(halfRows), halfCols(halfCols)
    {}
    bool covers(int row, int col, int margin = 0) const
    {
        return std::abs(row - centreRow) < halfRows - margin && std::abs(col - centreCol) < halfCols - margin;
    }
    bool speck(int row, int col) const
    {
        return (row - centreRow + 8 * halfRows) % 8 < 2 && (col - centreCol + 8 * halfCols) % 8 < 2;
    }
    // Darkens what the camera sees (row by row, cols per row).
    void apply(std::vector<SeenPoint>& seen, int cols) const
    {
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const int row = static_cast<int>(i / cols), col = static_cast<int>(i % cols);
            if (covers(row, col) && !speck(row, col))
                seen[i].lit = false;
        }
    }
};

// A dark area's noise that passes the wrapping step's one-grey-level floor: over the area (in
// image pixels) the camera sees a dark grey of 8 levels carrying a fringe of 2 grey levels at a
// random phase per pixel, a multiple of the set's phase step, so that every frame holds whole
// grey levels and every pixel measures 2 levels. The area is one region of phase, and that phase
// is noise.
struct NoisePatch
{
    cv::Rect area;

    bool covers(int row, int col) const { return area.contains(cv::Point(col, row)); }
    // Writes the noise into the fringe images of an object set (its first shifts.size() images).
    void apply(std::vector<cv::Mat>& images, const std::vector<float>& shifts, unsigned seed) const
    {
        const double step = shifts[1] - shifts[0];
        const int phases = static_cast<int>(std::lround(2.0 * M_PI / step));
        std::mt19937 random(seed);
        for (int r = area.y; r < area.y + area.height; ++r)
            for (int c = area.x; c < area.x + area.width; ++c) {
                const double at = step * static_cast<double>(random() % phases);
                for (std::size_t k = 0; k < shifts.size(); ++k)
                    images[k].at<unsigned char>(r, c) =
                        cv::saturate_cast<unsigned char>(8.0 + 2.0 * std::cos(at + shifts[k]));
            }
    }
};

struct NamedScene
{
    std::string name;
    FringeScene scene;
};

// Scenes shaped like real scans, on the engine's own calibration (a 480 x 360 target, D
// 463, L 1000) seen over cols x rows pixels; the fringe pitch keeps one period near 16
// units of the target, so a height shifts the phase alike at every image size. Objects
// stand in the middle of the view on the reference plane, which shows around them; the
// last fills the whole view.
inline std::vector<NamedScene> realScanScenes(int cols = 481, int rows = 361)
{
    FringeScene base;
    base.cols = cols;
    base.rows = rows;
    base.pitch = std::max(2, static_cast<int>(std::lround(16.0 / base.dx())));
    auto with = [&](const char* name, SurfaceFunction height) {
        NamedScene named{name, base};
        named.scene.height = std::move(height);
        return named;
    };
    std::vector<NamedScene> scenes;
    for (double peak : {10.0, 30.0, 60.0})
        scenes.push_back(with(("CentreBump" + std::to_string(static_cast<int>(peak))).c_str(),
                              gaussianBump(peak, 0.0, 0.0, 40.0)));
    scenes.push_back(with("OffCentreBump", gaussianBump(30.0, 90.0, -40.0, 30.0)));
    // Height 10 shifts the phase by 0.3 cycles: one fringe frequency tells a step up to half
    // a cycle, less the phase step between two pixels.
    scenes.push_back(with("CentreBox", box(10.0, 3.3, -2.7, 70.4, 50.6)));
    const double domeRadius = 110.0;
    NamedScene rimmed = with("RimmedDome", dome(80.0, 0.0, 0.0, domeRadius));
    // A two-pixel ring of weak fringes just outside its foot.
    rimmed.scene.contrast = [=](double x, double y) {
        const double r = std::hypot(x, y);
        return r >= domeRadius && r < domeRadius + 2.0 * base.dx() ? 0.15 : 1.0;
    };
    scenes.push_back(rimmed);
    const SurfaceFunction centre = gaussianBump(45.0, 0.0, 0.0, 30.0);
    const SurfaceFunction aside = gaussianBump(25.0, 140.0, 60.0, 25.0);
    scenes.push_back(with("TwoBumps", [=](double x, double y) { return centre(x, y) + aside(x, y); }));
    // The projector lights only the middle of the view: no valid pixel along the border.
    NamedScene middle = with("LitInTheMiddle", gaussianBump(45.0, 0.0, 0.0, 40.0));
    const double litX = 0.36 * base.W, litY = 0.36 * base.H;
    middle.scene.contrast = [=](double x, double y) {
        return std::fabs(x) < litX && std::fabs(y) < litY ? 1.0 : 0.0;
    };
    scenes.push_back(middle);
    const double corner = (base.W * base.W + base.H * base.H) / 4.0;
    scenes.push_back(
        with("FillingTheView", [=](double x, double y) { return 8.0 + 50.0 * (x * x + y * y) / corner; }));
    return scenes;
}

}  // namespace qeltest
