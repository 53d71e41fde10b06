#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScanMaps.h"
#include "support/FringeScene.h"
#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelPhaseProcessor.h"
#include "qel/scan/qelWrapPhase.h"

using namespace QVD;
using qeltest::FringeScene;

namespace {

const cv::Vec3b kTextureBGR(30, 60, 200);

using qeltest::DepthError;

// Every vertex against the surface at its own (X, Y).
DepthError compareWithTruth(const qelPhaseProcessor& processor, const FringeScene& scene)
{
    DepthError error;
    for (const Vector3<float>& v : processor.vertices) {
        const double e = v.z - scene.height(v.x, v.y);
        error.rms += e * e;
        error.worst = std::max(error.worst, std::fabs(e));
    }
    if (!processor.vertices.empty())
        error.rms = std::sqrt(error.rms / processor.vertices.size());
    return error;
}

void expectValidTriangles(const qelPhaseProcessor& processor)
{
    EXPECT_FALSE(processor.faces.empty());
    for (const auto& face : processor.faces)
        for (int k = 0; k < 3; ++k)
            ASSERT_LT(face[k], processor.vertices.size());
}

// A mesh of the seen surface, every vertex on it, more than `raised` of them on the object.
void expectTheSurface(const qeltest::SurfaceError& error, const qelPhaseProcessor& processor,
                      std::size_t raised)
{
    EXPECT_GT(error.raised, raised);
    EXPECT_GE(error.vertices, error.raised);
    EXPECT_EQ(error.vertices, processor.vertices.size());
    EXPECT_LT(error.rms, 0.05);
    EXPECT_LT(error.worst, 0.5);
    EXPECT_LT(error.lateral, 0.5);
    expectValidTriangles(processor);
}

FringeScene bumpScene()
{
    FringeScene scene;  // pitch 16, D 463, L 1000, W 480, H 360 over 481 x 361 pixels
    // Off the image centre; the real-scan scenes below put objects over it.
    scene.height = qeltest::gaussianBump(30.0, 90.0, -40.0, 30.0);
    return scene;
}

class ScanSession : public ::testing::TestWithParam<int>
{};

}  // namespace

// One scanner session per unwrapping algorithm: a reference scan, then object scans of a
// bump without and with noise, then the reference plane itself as the object.
TEST_P(ScanSession, MeasuresABumpOnTheReferencePlane)
{
    const int algorithm = GetParam();
    const FringeScene scene = bumpScene();
    qelPhaseProcessor processor;
    processor.algorithm = algorithm;
    processor.pitch = static_cast<float>(scene.pitch);

    processor.referenceImages = scene.referenceImages();
    ASSERT_TRUE(processor.computeReferencePhase());

    processor.objectImages = scene.objectImages(kTextureBGR);
    ASSERT_TRUE(processor.computeObjectPhase());
    ASSERT_TRUE(processor.computeMesh());
    ASSERT_GT(processor.vertices.size(), 3000u);
    ASSERT_EQ(processor.colours.size(), processor.vertices.size());
    const DepthError clean = compareWithTruth(processor, scene);
    EXPECT_LT(clean.rms, 0.05);
    EXPECT_LT(clean.worst, 0.5);
    float peak = 0.0f;
    for (const Vector3<float>& v : processor.vertices)
        peak = std::max(peak, v.z);
    EXPECT_NEAR(peak, 30.0f, 0.5f);
    for (const Color4<float>& c : processor.colours) {
        ASSERT_FLOAT_EQ(c.r, 200 / 255.0f);
        ASSERT_FLOAT_EQ(c.g, 60 / 255.0f);
        ASSERT_FLOAT_EQ(c.b, 30 / 255.0f);
        ASSERT_EQ(c.a, 1.0f);
    }
    expectValidTriangles(processor);

    processor.objectImages = scene.objectImages(kTextureBGR, 2.0, 11);
    ASSERT_TRUE(processor.computeObjectPhase());
    ASSERT_TRUE(processor.computeMesh());
    const DepthError noisy = compareWithTruth(processor, scene);
    RecordProperty("clean_rms", std::to_string(clean.rms));
    RecordProperty("clean_worst", std::to_string(clean.worst));
    RecordProperty("noisy_rms", std::to_string(noisy.rms));
    RecordProperty("noisy_worst", std::to_string(noisy.worst));
    std::cout << "algorithm " << algorithm << ": noise-free RMS " << clean.rms << " worst " << clean.worst
              << " over " << processor.vertices.size() << " vertices; noise 2 grey levels: RMS " << noisy.rms
              << " worst " << noisy.worst << "\n";
    EXPECT_LT(noisy.rms, 0.2);
    expectValidTriangles(processor);

    processor.objectImages = processor.referenceImages;
    processor.objectImages.push_back(cv::Mat(scene.rows, scene.cols, CV_8UC3, cv::Scalar(1, 2, 3)));
    ASSERT_TRUE(processor.computeObjectPhase());
    ASSERT_TRUE(processor.computeMesh());
    EXPECT_TRUE(processor.vertices.empty());
    EXPECT_TRUE(processor.colours.empty());
    EXPECT_TRUE(processor.faces.empty());
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ScanSession, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Old" : "Improved");
                         });

namespace {

struct PatternCase
{
    int steps;
    int algorithm;
};

class ScanSteps : public ::testing::TestWithParam<PatternCase>
{};

}  // namespace

// Every pattern count the projector offers; the object set carries the texture as its
// last image (4, 6 or 8 images for 3, 5 or 7 fringes).
TEST_P(ScanSteps, WrapsWithTheStepOfItsImageCount)
{
    FringeScene scene;
    scene.rows = 91;
    scene.cols = 121;
    scene.W = 120.0f;
    scene.H = 90.0f;
    scene.steps = GetParam().steps;
    scene.height = qeltest::gaussianBump(20.0, 25.0, 10.0, 12.0);
    qelPhaseProcessor processor;
    processor.algorithm = GetParam().algorithm;
    processor.targetReferenceWidth = scene.W;
    processor.targetReferenceHeight = scene.H;
    processor.meshDensity = 2;

    processor.referenceImages = scene.referenceImages();
    ASSERT_EQ(processor.referenceImages.size(), static_cast<std::size_t>(scene.steps));
    ASSERT_TRUE(processor.computeReferencePhase());
    processor.objectImages = scene.objectImages(kTextureBGR);
    ASSERT_EQ(processor.objectImages.size(), static_cast<std::size_t>(scene.steps + 1));
    ASSERT_TRUE(processor.computeObjectPhase());
    ASSERT_TRUE(processor.computeMesh());
    ASSERT_GT(processor.vertices.size(), 300u);
    const DepthError error = compareWithTruth(processor, scene);
    EXPECT_LT(error.rms, 0.05);
    EXPECT_LT(error.worst, 0.5);
    EXPECT_FLOAT_EQ(processor.colours.front().r, 200 / 255.0f);
    expectValidTriangles(processor);
}

INSTANTIATE_TEST_SUITE_P(PatternCounts, ScanSteps,
                         ::testing::Values(PatternCase{3, 1}, PatternCase{5, 1}, PatternCase{7, 1},
                                           PatternCase{3, 0}, PatternCase{5, 0}, PatternCase{7, 0}),
                         [](const ::testing::TestParamInfo<PatternCase>& info) {
                             return std::to_string(info.param.steps) + "Steps" +
                                    (info.param.algorithm == 0 ? "Old" : "Improved");
                         });

namespace {

using qeltest::NamedScene;
using qeltest::SeenPoint;
using qeltest::SurfaceError;

std::size_t countMarked(const qelPhaseProcessor& processor)
{
    const float* marker = reinterpret_cast<const float*>((*processor.markerMap)->data);
    const std::size_t pixels =
        static_cast<std::size_t>((*processor.markerMap)->rows) * (*processor.markerMap)->cols;
    return static_cast<std::size_t>(std::count(marker, marker + pixels, kUnwrappedMarker));
}

// The scenes share one view, so each algorithm scans the reference plane once for each pattern count.
qelPhaseProcessor& scannerWithReference(const qeltest::FringeScene& scene, int algorithm)
{
    static std::map<std::pair<int, int>, std::unique_ptr<qelPhaseProcessor>> scanners;
    std::unique_ptr<qelPhaseProcessor>& scanner = scanners[{scene.steps, algorithm}];
    if (!scanner) {
        scanner = std::make_unique<qelPhaseProcessor>();
        scanner->algorithm = algorithm;
        scanner->pitch = static_cast<float>(scene.pitch);
        scanner->targetReferenceWidth = scene.W;
        scanner->targetReferenceHeight = scene.H;
        scanner->referenceImages = scene.referenceImages();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(scanner->computeReferencePhase());
        testing::internal::GetCapturedStdout();
    }
    return *scanner;
}

bool scanQuietly(qelPhaseProcessor& processor, const std::vector<cv::Mat>& images)
{
    processor.objectImages = images;
    testing::internal::CaptureStdout();
    const bool ok = processor.computeObjectPhase();
    testing::internal::GetCapturedStdout();
    return ok;
}

bool meshQuietly(qelPhaseProcessor& processor)
{
    testing::internal::CaptureStdout();
    const bool ok = processor.computeMesh();
    testing::internal::GetCapturedStdout();
    return ok;
}

class RealScans : public ::testing::TestWithParam<NamedScene>
{};

}  // namespace

namespace qeltest {
void PrintTo(const NamedScene& scene, std::ostream* out)
{
    *out << scene.name;
}
}  // namespace qeltest

// Scenes shaped like the scans operators make, both algorithms against the known surface;
// the least-squares unwrapper must cover what the quality-guided one reaches.
TEST_P(RealScans, ComeOutAtTheSurfaceWithEveryValidPixel)
{
    const qeltest::FringeScene& scene = GetParam().scene;
    const std::vector<SeenPoint> seen = scene.surface();
    const std::vector<cv::Mat> clean = scene.objectImages(seen, kTextureBGR);
    const std::vector<cv::Mat> noisy = scene.objectImages(seen, kTextureBGR, 2.0, 5);
    std::size_t marked[2] = {}, markedWithNoise[2] = {};
    for (int algorithm : {0, 1}) {
        qelPhaseProcessor& processor = scannerWithReference(scene, algorithm);
        ASSERT_TRUE(scanQuietly(processor, clean));
        marked[algorithm] = countMarked(processor);
        ASSERT_TRUE(meshQuietly(processor));
        const SurfaceError error = qeltest::compareWithSeen(processor, seen);
        // The plane itself comes out unchanged and makes no vertex; the object does.
        EXPECT_GE(error.vertices, error.raised) << "algorithm " << algorithm;
        EXPECT_EQ(error.vertices, processor.vertices.size()) << "algorithm " << algorithm;
        EXPECT_LT(error.rms, 0.05) << "algorithm " << algorithm;
        EXPECT_LT(error.worst, 0.5) << "algorithm " << algorithm;
        EXPECT_LT(error.lateral, 0.5) << "algorithm " << algorithm;
        expectValidTriangles(processor);

        ASSERT_TRUE(scanQuietly(processor, noisy));
        markedWithNoise[algorithm] = countMarked(processor);
        ASSERT_TRUE(meshQuietly(processor));
        const SurfaceError noise = qeltest::compareWithSeen(processor, seen);
        std::cout << GetParam().name << ", " << (algorithm == 0 ? "Old" : "Improved") << ": RMS " << error.rms
                  << " worst " << error.worst << " over " << error.vertices
                  << " vertices; noise 2 grey levels: RMS " << noise.rms << "\n";
    }
    EXPECT_GE(marked[1] * 1000, marked[0] * 999) << marked[1] << " of " << marked[0];
    EXPECT_GE(markedWithNoise[1] * 1000, markedWithNoise[0] * 999)
        << markedWithNoise[1] << " of " << markedWithNoise[0] << " with noise";
}

INSTANTIATE_TEST_SUITE_P(Scenes, RealScans, ::testing::ValuesIn(qeltest::realScanScenes(257, 193)),
                         [](const ::testing::TestParamInfo<NamedScene>& info) { return info.param.name; });

// A scene whose middle is a dark object (the camera sees black there, but for specks of
// light every 8 pixels, the centre pixel's among them) with a bump beside it on the plane:
// the scan measures the bump as the scenes with objects in the middle are measured, with
// either algorithm and pattern count.
TEST(DarkCentreScan, MeasuresTheObjectBesideTheDarkArea)
{
    for (int steps : {3, 4}) {
        qeltest::FringeScene scene = qeltest::realScanScenes(257, 193).front().scene;
        scene.steps = steps;
        scene.ambient = 1.0f;
        scene.height = qeltest::gaussianBump(30.0, 150.0, 40.0, 25.0);
        std::vector<SeenPoint> seen = scene.surface();
        const qeltest::DarkCentre dark(scene, 40, 50);
        dark.apply(seen, scene.cols);
        std::size_t litAround = 0;
        for (int r = 0; r < scene.rows; ++r)
            for (int c = 0; c < scene.cols; ++c)
                litAround += !dark.covers(r, c) && seen[static_cast<std::size_t>(r) * scene.cols + c].lit;
        const std::vector<cv::Mat> images = scene.objectImages(seen, kTextureBGR);
        for (int algorithm : {0, 1}) {
            SCOPED_TRACE(std::to_string(steps) + " steps, algorithm " + std::to_string(algorithm));
            qelPhaseProcessor processor;
            processor.algorithm = algorithm;
            processor.pitch = static_cast<float>(scene.pitch);
            processor.targetReferenceWidth = scene.W;
            processor.targetReferenceHeight = scene.H;
            processor.referenceImages = scene.referenceImages();
            testing::internal::CaptureStdout();
            EXPECT_TRUE(processor.computeReferencePhase());
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(scanQuietly(processor, images));
            // The lit scene around the dark object is unwrapped, the specks within it are
            // not (before the depth step drops the marks of the plane).
            const float* marker = reinterpret_cast<const float*>((*processor.markerMap)->data);
            std::size_t markedAround = 0, markedSpecks = 0;
            for (int r = 0; r < scene.rows; ++r)
                for (int c = 0; c < scene.cols; ++c) {
                    const bool marked =
                        marker[static_cast<std::size_t>(r) * scene.cols + c] == kUnwrappedMarker;
                    if (!dark.covers(r, c))
                        markedAround += marked;
                    else if (dark.covers(r, c, 2))
                        markedSpecks += marked;
                }
            EXPECT_GE(markedAround * 100, litAround * 99) << markedAround << " of " << litAround;
            EXPECT_EQ(markedSpecks, 0u);
            ASSERT_TRUE(meshQuietly(processor));
            const SurfaceError error = qeltest::compareWithSeen(processor, seen);
            std::cout << steps << " steps, " << (algorithm == 0 ? "Old" : "Improved") << ": RMS " << error.rms
                      << " worst " << error.worst << " over " << error.vertices << " vertices, "
                      << markedAround << " of " << litAround
                      << " lit pixels around the dark object unwrapped\n";
            expectTheSurface(error, processor, 100);
        }
    }
}

namespace {

// A scene of the 257 x 193 view with a dark area's noise (NoisePatch) near the centre pixel;
// rectangles are given in columns and rows from the centre pixel.
struct NoisyScene
{
    const char* name;
    cv::Rect dark;              // seen without the projector's light; empty: the whole view
    std::vector<cv::Rect> lit;  // lit all the same
    cv::Rect noise;
    qeltest::SurfaceFunction height;
};

void PrintTo(const NoisyScene& scene, std::ostream* os)
{
    *os << scene.name;
}

class NoiseAtTheCentreScan : public ::testing::TestWithParam<NoisyScene>
{};

}  // namespace

// Where the centre of the view falls on a dark area's noise, or on a speck of fringes beside such
// noise, the scan holds the scene that carries fringes: at least 90 % of the pixels that see the
// projector's fringes are unwrapped, none of the noise, and the mesh lies on the object as the
// scans of objects in the middle do; with either algorithm and every pattern count.
TEST_P(NoiseAtTheCentreScan, MeasuresTheSceneThatCarriesFringes)
{
    const NoisyScene& param = GetParam();
    for (int steps : {3, 4, 5, 7}) {
        qeltest::FringeScene scene = qeltest::realScanScenes(257, 193).front().scene;
        scene.steps = steps;
        scene.height = param.height;
        const cv::Point centre(scene.cols / 2, scene.rows / 2);
        const cv::Rect dark =
            param.dark.empty() ? cv::Rect(0, 0, scene.cols, scene.rows) : param.dark + centre;
        const qeltest::NoisePatch noise{param.noise + centre};
        std::vector<SeenPoint> seen = scene.surface();
        std::size_t lit = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const cv::Point pixel(static_cast<int>(i % scene.cols), static_cast<int>(i / scene.cols));
            const bool keep = std::any_of(param.lit.begin(), param.lit.end(),
                                          [&](const cv::Rect& r) { return (r + centre).contains(pixel); });
            if (dark.contains(pixel) && !keep)
                seen[i].lit = false;
            lit += seen[i].lit;
        }
        std::vector<cv::Mat> images = scene.objectImages(seen, kTextureBGR);
        noise.apply(images, scene.shifts(), 50);

        // As the wrapping step sees it, the noise is one region of phase at 2 grey levels. The
        // four-frame step tests the range threshold (0.02) against the amplitude itself, 5.1 grey
        // levels, which this noise does not reach: to it the noise is a dark area.
        qeltest::ScanMap phase(scene.rows, scene.cols), unwrapMask(scene.rows, scene.cols),
            companionMask(scene.rows, scene.cols);
        ASSERT_TRUE(qelWrapPhase::execute(0.1f, 0.02f, images, phase, unwrapMask, companionMask, false,
                                          images.back(), nullptr));
        for (int r = noise.area.y; r < noise.area.y + noise.area.height; ++r)
            for (int c = noise.area.x; c < noise.area.x + noise.area.width; ++c)
                ASSERT_EQ(unwrapMask.b()[r * scene.cols + c], steps == 4 ? 0 : 2)
                    << steps << " steps, " << r << "," << c;

        for (int algorithm : {0, 1}) {
            SCOPED_TRACE(std::to_string(steps) + " steps, algorithm " + std::to_string(algorithm));
            qelPhaseProcessor& processor = scannerWithReference(scene, algorithm);
            ASSERT_TRUE(scanQuietly(processor, images));
            // Before the depth step drops the marks of the plane.
            const float* marker = reinterpret_cast<const float*>((*processor.markerMap)->data);
            std::size_t litUnwrapped = 0, noiseUnwrapped = 0;
            for (std::size_t i = 0; i < seen.size(); ++i) {
                const bool unwrapped = marker[i] == kUnwrappedMarker;
                litUnwrapped += seen[i].lit && unwrapped;
                noiseUnwrapped +=
                    noise.covers(static_cast<int>(i / scene.cols), static_cast<int>(i % scene.cols)) &&
                    unwrapped;
            }
            ASSERT_TRUE(meshQuietly(processor));
            const SurfaceError error = qeltest::compareWithSeen(processor, seen);
            std::cout << param.name << ", " << steps << " steps, " << (algorithm == 0 ? "Old" : "Improved")
                      << ": " << litUnwrapped << " of " << lit << " lit pixels unwrapped, " << noiseUnwrapped
                      << " of " << noise.area.area() << " of noise; RMS " << error.rms << " worst "
                      << error.worst << " over " << error.vertices << " vertices\n";
            EXPECT_GE(litUnwrapped * 10, lit * 9);
            EXPECT_EQ(noiseUnwrapped, 0u);
            expectTheSurface(error, processor, 10);
        }
    }
}

// The centre (128, 96) lies in noise of 1,581 pixels within a dark area, beside a lit patch of
// 121 pixels nearer to it than the plane around the dark area, which holds the bump; on a speck of
// nine lit pixels beside noise of 1,681 pixels, nearer than the plane; on a lit patch of 400
// pixels, a dome on the plane and the only fringes in a dark view, with 1,681 pixels of noise
// beside it (the plane around the dome puts the phase on the reference's fringe order).
INSTANTIATE_TEST_SUITE_P(Scenes, NoiseAtTheCentreScan,
                         ::testing::Values(NoisyScene{"NoiseAtTheCentre",
                                                      cv::Rect(-50, -40, 101, 81),
                                                      {cv::Rect(32, -5, 11, 11)},
                                                      cv::Rect(-25, -15, 51, 31),
                                                      qeltest::gaussianBump(30.0, 150.0, 40.0, 25.0)},
                                           NoisyScene{"SpeckAtTheCentreBesideNoise",
                                                      cv::Rect(-50, -40, 101, 81),
                                                      {cv::Rect(-1, -1, 3, 3)},
                                                      cv::Rect(4, -20, 41, 41),
                                                      qeltest::gaussianBump(30.0, 150.0, 40.0, 25.0)},
                                           NoisyScene{"StrongObjectAtTheCentre",
                                                      cv::Rect(),
                                                      {cv::Rect(-10, -10, 20, 20)},
                                                      cv::Rect(15, -20, 41, 41),
                                                      qeltest::dome(10.0, 0.0, 0.0, 15.0)}),
                         [](const ::testing::TestParamInfo<NoisyScene>& info) {
                             return std::string(info.param.name);
                         });
