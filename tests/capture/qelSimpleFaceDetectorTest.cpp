/*
 * Drives qelSimpleFaceDetector frame by frame and checks when it searches, what it tracks and in
 * which coordinates. A test feeds whole scenes through detect(), and since a detection step runs
 * only on the 7th frame and each 6th after it, feedUntilDetection() keeps count so that the last
 * frame of every batch is the one searched. The tracked rectangle is in pixels of the reduced
 * working image, so trackedCentre() divides by the scale before a position is compared with the
 * scene. Tests on the FaceDetector fixture need the cascade file on disk, while the plain tests
 * run without a usable classifier.
 */
#include "qel/capture/qelSimpleFaceDetector.h"

#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <fstream>

using namespace QVD;

namespace {

const std::string kCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml";

// Centre of the tracked face in frame pixels.
cv::Point trackedCentre(const qelSimpleFaceDetector& detector)
{
    const cv::Rect& face = detector.getTrackedFace();
    // At scale 0.5, a face with x 135 and width 50 has its middle at 160 in the working image,
    // which is 320 in the frame. The scale must not be zero.
    return cv::Point(int((face.x + face.width / 2) / detector.getScale()),
                     int((face.y + face.height / 2) / detector.getScale()));
}

double distance(cv::Point a, cv::Point b)
{
    return cv::norm(a - b);
}

// The scene with its face turned in the image plane, which the frontal cascade no longer
// detects, and shifted.
cv::Mat turnedFace(cv::Point centre, double degrees, cv::Point shift)
{
    const cv::Mat scene = captest::faceScene(cv::Size(640, 480), {{centre, 100}});
    // The matrix is 2 x 3 with doubles, and its last column is the translation. Adding the shift
    // there moves the picture after the rotation about the face centre, so the face ends up at
    // centre + shift.
    cv::Mat matrix = cv::getRotationMatrix2D(cv::Point2f(centre), degrees, 1.0);
    matrix.at<double>(0, 2) += shift.x;
    matrix.at<double>(1, 2) += shift.y;
    cv::Mat out;
    // Replicating the border fills the corners that the rotation uncovers with edge pixels instead
    // of black wedges.
    cv::warpAffine(scene, out, matrix, scene.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

class FaceDetector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp() keeps the test body from running, so no test goes on
        // without its classifier.
        ASSERT_TRUE(qeltest::requireFile(kCascade));
        ASSERT_TRUE(detector.loadCascade(kCascade));
    }

    // Feeds the frame until a detection step has run on it: the 7th frame, then every 6th.
    void feedUntilDetection(const cv::Mat& frame)
    {
        // The first batch is one frame longer because the first step comes on frame 7. Batches
        // therefore end on frames 7, 13, 19 and so on, provided a test doesn't mix in detect()
        // calls of its own.
        for (int i = m_frames == 0 ? 7 : 6; i > 0; --i)
            detector.detect(frame, 5);
        m_frames += m_frames == 0 ? 7 : 6;
    }

    qelSimpleFaceDetector detector;

private:
    int m_frames = 0;
};

}  // namespace

TEST(qelSimpleFaceDetector, Defaults)
{
    qelSimpleFaceDetector detector;
    EXPECT_FALSE(detector.hasCascade());
    EXPECT_EQ(detector.getCascadeFile(), "");
    EXPECT_EQ(detector.getTrackedFace(), cv::Rect());
    EXPECT_EQ(detector.getScale(), 1.0);
    EXPECT_EQ(detector.getWorkingWidth(), 320);
    EXPECT_EQ(detector.getLongestTemplateMatching(), 3.0);
    EXPECT_FALSE(detector.isFaceFound());
}

TEST(qelSimpleFaceDetector, DetectionRunsOnTheSeventhFrameThenEverySixth)
{
    qelSimpleFaceDetector detector;
    const cv::Mat frame(48, 64, CV_8UC3, cv::Scalar::all(0));
    // detect() returns a counter that falls back to 1 on the frames with a detection step, here 7
    // and 13. It runs even with no cascade loaded.
    const int expected[] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(detector.detect(frame, 5), expected[i]) << "frame " << i + 1;
}

TEST(qelSimpleFaceDetector, WithoutAClassifierNothingHappens)
{
    qelSimpleFaceDetector detector;
    const cv::Mat scene = captest::faceScene(cv::Size(640, 480), {{{320, 240}, 100}});
    for (int i = 0; i < 20; ++i)
        detector.detect(scene, 5);
    EXPECT_FALSE(detector.isFaceFound());
    EXPECT_EQ(detector.getTrackedFace(), cv::Rect());
    // With a cascade, a frame 640 wide gives 0.5, so the untouched 1.0 shows that no working image
    // was set up.
    EXPECT_EQ(detector.getScale(), 1.0);
}

TEST(qelSimpleFaceDetector, UnusableCascadeFilesAreRefused)
{
    const std::string dir = qeltest::makeTempDir();
    // The XML breaks off inside an open element, so parsing fails, unlike the missing file, which
    // can't be opened at all.
    std::ofstream(dir + "/broken.xml") << "<?xml version=\"1.0\"?>\n<opencv_storage><cascade><stageType>";
    std::ofstream(dir + "/empty.xml") << "";
    qelSimpleFaceDetector detector;
    for (const std::string& file : {dir + "/missing.xml", dir + "/broken.xml", dir + "/empty.xml"}) {
        EXPECT_FALSE(detector.loadCascade(file)) << file;
        EXPECT_FALSE(detector.hasCascade()) << file;
        // The name is kept even when loading fails, so only hasCascade() tells whether the
        // classifier is usable.
        EXPECT_EQ(detector.getCascadeFile(), file);
    }
}

TEST_F(FaceDetector, FindsTheFaceOnTheScheduledFrames)
{
    const cv::Point centre(320, 240);
    const cv::Mat scene = captest::faceScene(cv::Size(640, 480), {{centre, 100}});
    for (int i = 1; i <= 6; ++i) {
        detector.detect(scene, 5);
        EXPECT_FALSE(detector.isFaceFound()) << "no detection step on frame " << i;
    }
    EXPECT_EQ(detector.detect(scene, 5), 1);
    ASSERT_TRUE(detector.isFaceFound()) << "found on frame 7";
    EXPECT_EQ(detector.getScale(), 0.5);
    EXPECT_LT(distance(trackedCentre(detector), centre), 20);
    EXPECT_EQ(detector.getFacePosition(),
              (detector.getTrackedFace().tl() + detector.getTrackedFace().br()) / 2);
}

TEST_F(FaceDetector, FollowsAMovingFace)
{
    feedUntilDetection(captest::faceScene(cv::Size(640, 480), {{{300, 240}, 100}}));
    ASSERT_TRUE(detector.isFaceFound());
    // The move of (40, 20) is about 45 pixels long, so a tracker stuck on the old face would miss
    // the 20 pixel tolerance.
    const cv::Point moved(340, 260);
    const cv::Mat scene = captest::faceScene(cv::Size(640, 480), {{moved, 100}});
    feedUntilDetection(scene);
    EXPECT_TRUE(detector.isFaceFound());
    EXPECT_FALSE(detector.isTemplateMatchingRunning()) << "the classifier found it around the last face";
    EXPECT_LT(distance(trackedCentre(detector), moved), 20);
}

TEST_F(FaceDetector, FollowsTheSmallerOfTwoFaces)
{
    const cv::Point small(470, 240);
    const cv::Mat scene = captest::faceScene(cv::Size(640, 480), {{{170, 240}, 110}, {small, 70}});
    feedUntilDetection(scene);
    ASSERT_TRUE(detector.isFaceFound());
    EXPECT_LT(distance(trackedCentre(detector), small), 20);
}

TEST_F(FaceDetector, WorkingImageScaleByFrameSize)
{
    const struct
    {
        cv::Size size;
        double scale;
        // Whether a face is expected to be found. The face is 100/480 of the frame height in each
        // case, so it has the same size in the working image and only the frame size decides.
        bool searched;
    } cases[] = {
        {{640, 480}, 0.5, true},
        {{800, 600}, 0.4, true},
        {{480, 360}, 320.0 / 480.0, false},
    };
    for (const auto& c : cases) {
        // A new detector per case starts its schedule at frame 1 and carries over no face or
        // scale, hence the seven frames below.
        qelSimpleFaceDetector fresh;
        ASSERT_TRUE(fresh.loadCascade(kCascade));
        const cv::Point centre(c.size.width / 2, c.size.height / 2);
        const cv::Mat scene = captest::faceScene(c.size, {{centre, c.size.height * 100 / 480}});
        for (int i = 0; i < 7; ++i)
            fresh.detect(scene, 5);
        EXPECT_DOUBLE_EQ(fresh.getScale(), c.scale) << c.size;
        EXPECT_EQ(fresh.isFaceFound(), c.searched) << c.size;
    }
}

TEST_F(FaceDetector, TemplateMatchingFollowsALostFaceForALimitedTime)
{
    const cv::Point centre(320, 240);
    feedUntilDetection(captest::faceScene(cv::Size(640, 480), {{centre, 100}}));
    ASSERT_TRUE(detector.isFaceFound());

    feedUntilDetection(turnedFace(centre, 20, cv::Point(0, 0)));
    ASSERT_TRUE(detector.isTemplateMatchingRunning()) << "the classifier lost the face";
    EXPECT_TRUE(detector.isFaceFound());
    const cv::Rect before = detector.getTrackedFace();
    EXPECT_LT(distance(trackedCentre(detector), centre), 20);

    // Working image at half size: a shift of (16, 10) frame pixels is (8, 5) there.
    feedUntilDetection(turnedFace(centre, 20, cv::Point(16, 10)));
    EXPECT_TRUE(detector.isTemplateMatchingRunning());
    EXPECT_EQ(detector.getTrackedFace().tl() - before.tl(), cv::Point(8, 5));
    EXPECT_EQ(detector.getTrackedFace().size(), before.size());

    // Past the time limit the step still follows, then gives the face up.
    detector.setLongestTemplateMatching(0.0);
    feedUntilDetection(turnedFace(centre, 20, cv::Point(0, 0)));
    EXPECT_FALSE(detector.isFaceFound());
    EXPECT_FALSE(detector.isTemplateMatchingRunning());
    EXPECT_EQ(detector.getTrackedFace().tl(), before.tl());

    // The next step searches the whole image again.
    feedUntilDetection(captest::faceScene(cv::Size(640, 480), {{cv::Point(200, 200), 100}}));
    EXPECT_TRUE(detector.isFaceFound());
    EXPECT_LT(distance(trackedCentre(detector), cv::Point(200, 200)), 20);
}

TEST_F(FaceDetector, FrameSizeChangeRestartsTheSearch)
{
    // At scale 320/800 = 0.4 the face centre lies at (240, 168) in the working image, close to the
    // bottom edge of one only 180 high.
    feedUntilDetection(captest::faceScene(cv::Size(800, 600), {{cv::Point(600, 420), 120}}));
    ASSERT_TRUE(detector.isFaceFound());
    // A wide frame gives a lower working image (320 x 180), which the face region kept from
    // the 320 x 240 one does not fit.
    const cv::Point centre(640, 360);
    feedUntilDetection(captest::faceScene(cv::Size(1280, 720), {{centre, 150}}));
    EXPECT_EQ(detector.getScale(), 0.25);
    EXPECT_TRUE(detector.isFaceFound());
    EXPECT_LT(distance(trackedCentre(detector), centre), 20);
}
