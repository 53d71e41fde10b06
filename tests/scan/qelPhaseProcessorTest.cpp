/*
 * Runs the processor from fringe images to a mesh on a small synthetic scene and checks what each
 * step leaves behind, both when it succeeds and when it refuses its input. computeReferencePhase
 * and computeObjectPhase turn image sets into phase maps, in either order, and computeMesh then
 * combines the two. A refused reference set leaves the stored reference in place, whereas a
 * refused object set clears the object maps and the mesh. The tests built on the fixture share one
 * processor between their steps and are repeated for algorithms 0 and 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FringeScene.h"
#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelPhaseProcessor.h"

using namespace QVD;
using qeltest::FringeScene;

namespace {

// The target spans 60 x 40 units over 61 x 41 pixels, so neighbouring pixels lie 60 / (61 - 1) = 1
// unit apart along both axes. Changing the pixel counts without W and H changes that spacing.
FringeScene smallScene()
{
    FringeScene scene;
    scene.rows = 41;
    scene.cols = 61;
    scene.W = 60.0f;
    scene.H = 40.0f;
    scene.height = qeltest::gaussianBump(10.0, 12.0, 5.0, 6.0);
    return scene;
}

// A processor set up for the small scene, its progress lines kept off the test output.
class PhaseProcessorTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        processor.algorithm = GetParam();
        processor.targetReferenceWidth = scene.W;
        processor.targetReferenceHeight = scene.H;
        processor.meshDensity = 2;
    }
    // Runs one step with both output streams captured and keeps its stderr text in errors for the
    // test to search. Each call overwrites errors, so read it before the next step. Googletest
    // allows one capture per stream at a time, so a call must not sit inside another capture.
    bool quietly(bool (qelPhaseProcessor::*call)())
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = (processor.*call)();
        testing::internal::GetCapturedStdout();
        errors = testing::internal::GetCapturedStderr();
        return ok;
    }
    bool scanReference()
    {
        processor.referenceImages = scene.referenceImages();
        return quietly(&qelPhaseProcessor::computeReferencePhase);
    }
    bool scanObject()
    {
        processor.objectImages = scene.objectImages(cv::Vec3b(10, 20, 30));
        // The mesh step runs only if the phase step succeeds, so errors belongs to whichever ran
        // last. It also needs a stored reference, so a test calls scanReference before this.
        return quietly(&qelPhaseProcessor::computeObjectPhase) && quietly(&qelPhaseProcessor::computeMesh);
    }

    FringeScene scene = smallScene();
    qelPhaseProcessor processor;
    std::string errors;
};

}  // namespace

TEST(PhaseProcessor, StartsWithTheDefaults)
{
    qelPhaseProcessor p;
    for (CvMat** map : {p.objectPhase, p.objectUnwrapMask, p.objectCompanionMask, p.markerMap, p.textureMap,
                        p.qualityMap, p.referencePhase, p.referenceUnwrapMask, p.referenceCompanionMask})
        EXPECT_EQ(map, nullptr);
    EXPECT_TRUE(p.vertices.empty() && p.colours.empty() && p.faces.empty() && p.vertexGrid.empty());
    EXPECT_TRUE(p.objectImages.empty() && p.referenceImages.empty());
    // 0.1 and 0.02 have no exact binary form, so these two are compared within a few units of
    // float precision; the whole numbers below are compared exactly.
    EXPECT_FLOAT_EQ(p.residueThreshold, 0.1f);
    EXPECT_FLOAT_EQ(p.rangeThreshold, 0.02f);
    EXPECT_EQ(p.qualityTemplate, 4);
    EXPECT_EQ(p.thresholdEnabled, 0);
    EXPECT_EQ(p.meshDensity, 3);
    EXPECT_EQ(p.pitch, 16.0f);
    EXPECT_EQ(p.projectorCameraDistance, 463.0f);
    EXPECT_EQ(p.distanceOffset, 0.0f);
    EXPECT_EQ(p.projectorReferenceDistance, 1000.0f);
    EXPECT_EQ(p.targetReferenceWidth, 480.0f);
    EXPECT_EQ(p.targetReferenceHeight, 360.0f);
    EXPECT_EQ(p.scale, Vector3<float>(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p.depthModel, 3);
    EXPECT_EQ(p.algorithm, 0);
    EXPECT_TRUE(p.dropUnchanged);
    EXPECT_EQ(p.meshFilterAngle, 10.0f);
}

TEST_P(PhaseProcessorTest, ReferenceWorksBeforeAnyObjectScanAndReplacesTheLastOne)
{
    ASSERT_TRUE(scanReference());
    EXPECT_EQ(processor.markerMap, nullptr);
    ASSERT_NE(processor.referencePhase, nullptr);
    ASSERT_NE(processor.referenceUnwrapMask, nullptr);
    ASSERT_NE(processor.referenceCompanionMask, nullptr);
    EXPECT_EQ((*processor.referencePhase)->rows, scene.rows);
    EXPECT_EQ((*processor.referencePhase)->cols, scene.cols);
    // Kept only to compare addresses after the second scan; it is not read through again, as the
    // map it names has been replaced by then.
    const CvMat* first = *processor.referencePhase;
    ASSERT_TRUE(scanReference());
    EXPECT_NE(*processor.referencePhase, first);
}

TEST_P(PhaseProcessorTest, UnusableReferenceSetKeepsTheStoredReference)
{
    ASSERT_TRUE(scanReference());
    // This is the handle, not a copy of the map, so the checks below show that a refused set
    // neither replaces nor clears it.
    CvMat** stored = processor.referencePhase;
    const std::vector<cv::Mat> good = processor.referenceImages;
    struct Case
    {
        const char* what;
        std::vector<cv::Mat> images;
    };
    std::vector<cv::Mat> mixed = good;
    mixed[1] = cv::Mat(10, 10, CV_8UC1, cv::Scalar(0));
    // Repeats the first two images at the end, so count, size and type are all acceptable and only
    // the lack of a wrapping step can cause the refusal.
    std::vector<cv::Mat> sixFrames = good;
    sixFrames.insert(sixFrames.end(), good.begin(), good.begin() + 2);
    std::vector<cv::Mat> floats(4);
    for (int i = 0; i < 4; ++i)
        good[i].convertTo(floats[i], CV_32F);
    const Case cases[] = {{"two images", {good[0], good[1]}},
                          {"thirteen images", std::vector<cv::Mat>(13, good[0])},
                          {"sizes differ", mixed},
                          {"no wrapping step for six", sixFrames},
                          {"float images", floats}};
    for (const Case& c : cases) {
        processor.referenceImages = c.images;
        EXPECT_FALSE(quietly(&qelPhaseProcessor::computeReferencePhase)) << c.what;
        EXPECT_EQ(processor.referencePhase, stored) << c.what;
    }
    // The usable images go back in first, so that the algorithm number is the only reason left for
    // the refusal.
    processor.referenceImages = good;
    processor.algorithm = 2;
    EXPECT_FALSE(quietly(&qelPhaseProcessor::computeReferencePhase));
    EXPECT_NE(errors.find("unknown unwrapping algorithm 2"), std::string::npos);
    EXPECT_EQ(processor.referencePhase, stored);
}

TEST_P(PhaseProcessorTest, UnusableObjectSetLeavesNothingOfTheLastScan)
{
    ASSERT_TRUE(scanReference());
    ASSERT_TRUE(scanObject());
    ASSERT_FALSE(processor.vertices.empty());
    const std::vector<cv::Mat> good = processor.objectImages;
    // Three images pass the count check but are two fringe images and a texture, which no
    // wrapping step takes.
    for (std::size_t count : {std::size_t(2), std::size_t(13), std::size_t(3)}) {
        // A full scan is made again on each pass, because the refused one before it cleared
        // everything and there would be nothing left to see cleared.
        ASSERT_TRUE(scanObject());
        ASSERT_FALSE(processor.faces.empty());
        // Cuts the good set down to count, or takes all of it and pads it with its first image, so
        // 13 is reached with images that are usable one by one.
        processor.objectImages.assign(good.begin(), good.begin() + std::min(count, good.size()));
        while (processor.objectImages.size() < count)
            processor.objectImages.push_back(good[0]);
        EXPECT_FALSE(quietly(&qelPhaseProcessor::computeObjectPhase)) << count << " images";
        for (CvMat** map : {processor.objectPhase, processor.objectUnwrapMask, processor.objectCompanionMask,
                            processor.markerMap, processor.textureMap, processor.qualityMap})
            EXPECT_EQ(map, nullptr) << count << " images";
        EXPECT_TRUE(processor.vertices.empty() && processor.colours.empty() && processor.faces.empty());
        // With no object phase left the mesh step must fail too, rather than build on an earlier
        // scan.
        EXPECT_FALSE(quietly(&qelPhaseProcessor::computeMesh)) << count << " images";
        EXPECT_TRUE(processor.vertices.empty());
    }
    EXPECT_NE(processor.referencePhase, nullptr) << "the reference is not touched";
}

TEST_P(PhaseProcessorTest, MeshNeedsAReferenceOfTheObjectsSize)
{
    processor.objectImages = scene.objectImages(cv::Vec3b(1, 2, 3));
    ASSERT_TRUE(quietly(&qelPhaseProcessor::computeObjectPhase));
    EXPECT_FALSE(quietly(&qelPhaseProcessor::computeMesh));
    EXPECT_NE(errors.find("no reference phase"), std::string::npos);

    FringeScene other = scene;
    // Only the column count differs: 65 in the reference against 61 in the object maps.
    other.cols = 65;
    processor.referenceImages = other.referenceImages();
    ASSERT_TRUE(quietly(&qelPhaseProcessor::computeReferencePhase));
    EXPECT_FALSE(quietly(&qelPhaseProcessor::computeMesh));
    EXPECT_NE(errors.find("differ in size"), std::string::npos);

    // The object phase is not computed again here: a refused mesh leaves it in place, so a fitting
    // reference is enough for the next try to succeed.
    ASSERT_TRUE(scanReference());
    EXPECT_TRUE(quietly(&qelPhaseProcessor::computeMesh));
    EXPECT_FALSE(processor.vertices.empty());
    processor.releaseReferencePhase();
    EXPECT_EQ(processor.referencePhase, nullptr);
    EXPECT_EQ(processor.referenceUnwrapMask, nullptr);
    EXPECT_EQ(processor.referenceCompanionMask, nullptr);
    // The mesh made a moment ago is emptied by this refusal, so a caller never sees it paired with
    // a missing reference.
    EXPECT_FALSE(quietly(&qelPhaseProcessor::computeMesh));
    EXPECT_TRUE(processor.vertices.empty() && processor.faces.empty());
}

TEST_P(PhaseProcessorTest, RefusesACalibrationThatMakesDepthMeaningless)
{
    ASSERT_TRUE(scanReference());
    ASSERT_TRUE(scanObject());
    // The scan above already made a mesh with a usable distance, so the empty vectors below show
    // that the refusal clears it.
    processor.projectorCameraDistance = 0.0f;
    EXPECT_FALSE(quietly(&qelPhaseProcessor::computeMesh));
    EXPECT_NE(errors.find("projector-camera distance must be a positive number"), std::string::npos);
    EXPECT_TRUE(processor.vertices.empty() && processor.colours.empty() && processor.faces.empty());
}

TEST_P(PhaseProcessorTest, MeshHasOneVertexPerPixelMadeAndAFilteredTriangleSet)
{
    ASSERT_TRUE(scanReference());
    ASSERT_TRUE(scanObject());
    // The grid has a row for every image row, 41 here, although with a mesh density of 2 only
    // every second row and column can hold a vertex.
    ASSERT_EQ(processor.vertexGrid.size(), static_cast<std::size_t>(scene.rows));
    // Every vertex is one the depth step made: a marked pixel maps to it through the grid.
    std::vector<int> used(processor.vertices.size(), 0);
    const float* marker = reinterpret_cast<const float*>((*processor.markerMap)->data);
    for (int r = 0; r < scene.rows; r += processor.meshDensity)
        for (int c = 0; c < scene.cols; c += processor.meshDensity)
            if (marker[r * scene.cols + c] == kUnwrappedMarker)
                ++used.at(processor.vertexGrid[r][c]);
    // A count of 0 would be a vertex no marked pixel refers to, and 2 a vertex shared by two
    // pixels.
    for (int u : used)
        EXPECT_EQ(u, 1);

    const std::size_t filtered = processor.faces.size();
    // Over flat ground the lattice triangles are right isosceles with 45 degree corners, which the
    // default of 10 lets through and 50 rejects, so the face count must fall.
    processor.meshFilterAngle = 50.0f;
    ASSERT_TRUE(quietly(&qelPhaseProcessor::computeMesh));
    EXPECT_LT(processor.faces.size(), filtered);
}

// The generator's text becomes part of the test name, so it must be unique for each value and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Algorithms, PhaseProcessorTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Old" : "Improved");
                         });
