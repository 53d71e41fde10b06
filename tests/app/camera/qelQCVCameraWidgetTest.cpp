/*
 * Plays a short generated clip through the OpenCV capture thread and a processing thread into a
 * shown camera widget, then works the widget as a user would, with mouse events on its image box
 * and entries of its context menu. Results are read back from the status labels, from the capture
 * thread's region and state, and by matching the picture in the box against the clip's frames.
 * Pictures arrive some time after a setting changes, so they are polled for while the event loop
 * runs, whereas labels that answer a mouse event are read at once. The fixture's open() has to run
 * before the box or the labels are used, because it creates the widget.
 */
#include "qelQCVCameraWidget.h"

#include "AppTestSupport.h"
#include "CameraTestSupport.h"
#include "qelQCVImageBox.h"
#include "qelQCVProcessingThread.h"

#include "qel/capture/qelCamera.h"
#include "qel/capture/qelCameraThreadOpenCV.h"
#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <thread>

using namespace QVD;
using namespace std::chrono_literals;

namespace {

using Transform = std::function<cv::Mat(const cv::Mat&)>;

// Keeps the order and number of the frames, so index n of the result belongs to index n of the
// clip.
std::vector<cv::Mat> transformed(const std::vector<cv::Mat>& frames, const Transform& transform)
{
    std::vector<cv::Mat> out;
    for (const cv::Mat& frame : frames)
        out.push_back(transform(frame));
    return out;
}

class qelQCVCameraWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { path = apptest::writeClip(qeltest::makeTempDir(), 6, {160, 120}, 25.0, frames); }
    // The pointer is null when a test never made the widget or has already seen it destroyed, and
    // deleting null does nothing.
    void TearDown() override { delete widget; }

    // Opens the clip and starts the widget as the camera dialog does; its image box is 400 x 240,
    // so the 160 x 120 frames show 320 x 240 between margins of 40.
    void open()
    {
        // The helper returns void because the ASSERT macros can only be used in such functions.
        // The capture object is configured before it is moved, since the local pointer is empty
        // afterwards.
        auto capture = std::make_unique<qelCameraThreadOpenCV>(path, -1, -1);
        capture->setBlockingPush(true);
        widget = new qelQCVCameraWidget(std::move(capture), std::make_unique<qelQCVProcessingThread>(0));
        ASSERT_TRUE(widget->getCamera()->connect());
        widget->setRoi(QRect(0, 0, 160, 120));
        widget->getCamera()->start();
        widget->updateCameraInfo();
        // The 264 rows are 240 for the image box plus 24 for the status row. The scale is the
        // smaller of 400 / 160 = 2.5 and 240 / 120 = 2, hence the factor of 2 that the box
        // positions in the tests rely on.
        widget->resize(400, 264);
        ASSERT_TRUE(apptest::showAndWait(widget));
        ASSERT_EQ(box()->size(), QSize(400, 240));
        ASSERT_TRUE(showsOneOf(frames));
    }

    qelQCVImageBox* box() const { return widget->getImageBox(); }
    // Asks the capture thread rather than the label, so a test can tell a region that was really
    // applied from one that is only displayed.
    QRect roi() const
    {
        const qelRect<int> r = widget->getCamera()->getCaptureThread()->getRoi();
        return QRect(r.x, r.y, r.width, r.height);
    }
    QString label(int index) const { return widget->getLabel(index)->text(); }

    // Waits until the box shows one of the frames.
    bool showsOneOf(const std::vector<cv::Mat>& candidates)
    {
        // qWaitFor keeps processing events between tries, which lets new pictures reach the box.
        // One match is enough; after five seconds without one the result is false.
        return QTest::qWaitFor(
            [&] { return captest::findFrame(apptest::keptImage(*box()), candidates) >= 0; }, 5000);
    }

    // Positions are in box pixels. The stop halfway gives the box a real movement with the button
    // held before the end point is reached.
    void drag(QPoint from, QPoint to)
    {
        apptest::press(box(), Qt::LeftButton, from);
        apptest::move(box(), (from + to) / 2);
        apptest::move(box(), to);
        apptest::release(box(), Qt::LeftButton, to);
    }

    // The text must be the one the entry shows at that moment, as some entries rename themselves.
    // The assertion leaves the helper before a missing entry would be dereferenced.
    void trigger(const QString& text)
    {
        QAction* action = apptest::menuEntry(*box(), text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        action->trigger();
    }

    apptest::TemporaryHome home;
    std::vector<cv::Mat> frames;
    std::string path;
    // Becomes null by itself when the widget is destroyed, which is what the closing test checks
    // and what keeps TearDown from deleting twice.
    QPointer<qelQCVCameraWidget> widget;
};

}  // namespace

TEST_F(qelQCVCameraWidgetTest, showsTheFramesWithIdSizeRateAndCountInTheStatusRow)
{
    open();
    EXPECT_EQ(widget->minimumSize(), QSize(100, 100));
    EXPECT_TRUE(widget->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(widget->statusBar->height(), 24);
    EXPECT_EQ(label(0), "0 ");
    EXPECT_EQ(label(1), "160x120 ");
    EXPECT_EQ(label(5), "(0,0) 160x120 ");
    // Once the count has text, frames have gone through, and only then are the rate and the count
    // matched against their patterns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !label(3).isEmpty(); }, 5000));
    EXPECT_TRUE(std::regex_match(label(2).toStdString(), std::regex(R"(\d+ fps )")))
        << label(2).toStdString();
    EXPECT_TRUE(std::regex_match(label(3).toStdString(), std::regex(R"(\d+ )"))) << label(3).toStdString();
    // Indices just outside 0 to 5 give null, so the label() helper, which dereferences the result,
    // must not be used for them.
    EXPECT_EQ(widget->getLabel(6), nullptr);
    EXPECT_EQ(widget->getLabel(-1), nullptr);
}

TEST_F(qelQCVCameraWidgetTest, dragsNarrowTheRegionOfInterestAndResetRestoresTheFrame)
{
    open();
    // Up and to the left: normalised. The band covers box pixels 80..240 x 40..160, which are
    // frame pixels 20..100 x 20..80.
    drag({240, 160}, {80, 40});
    // The left edge is (80 - 40) / 2 = 20 after taking off the margin, the top 40 / 2 = 20, and
    // the size 160 / 2 by 120 / 2. The text is already right when the release returns.
    EXPECT_EQ(label(5), "(20,20) 80x60 ");
    EXPECT_EQ(roi(), QRect(20, 20, 80, 60));
    // The rectangle is captured by value because the inner lambda outlives the call that makes it.
    // The clone gives each crop its own pixels instead of a view into the full frame.
    const auto crop = [](cv::Rect rect) {
        return [rect](const cv::Mat& frame) { return frame(rect).clone(); };
    };
    EXPECT_TRUE(showsOneOf(transformed(frames, crop({20, 20, 80, 60}))));

    // The 80 x 60 region now fills 320 x 240 of the box: the second band maps into it.
    drag({40, 0}, {200, 120});
    // The scale is now 320 / 80 = 4, so the band runs from (40 - 40) / 4 = 0 to (200 - 40) / 4 =
    // 40 across and from 0 to 120 / 4 = 30 down. These are offsets inside the current region,
    // which is why the origin stays at 20,20.
    EXPECT_EQ(label(5), "(20,20) 40x30 ");
    EXPECT_TRUE(showsOneOf(transformed(frames, crop({20, 20, 40, 30}))));

    // After two nested selections a single reset has to lead back to the whole frame, not to the
    // region before the last one.
    trigger("Reset ROI");
    EXPECT_EQ(label(5), "(0,0) 160x120 ");
    EXPECT_TRUE(showsOneOf(frames));
}

TEST_F(qelQCVCameraWidgetTest, aBandReachingOutsideTheImageIsRefusedWithAWarning)
{
    open();
    QString title, text;
    // Prepared before the drag because the warning opens and is answered while the drag is still
    // being handled; the flag is checked straight afterwards without waiting.
    auto answered = apptest::answerMessageBox(QMessageBox::Ok, &title, &text);
    // Starts in the white margin left of the image.
    drag({10, 10}, {100, 100});
    // The band's left edge would be frame column (10 - 40) / 2 = -15, outside the image, so the
    // whole band is turned down rather than clipped and the region stays as it was.
    EXPECT_TRUE(*answered);
    EXPECT_EQ(title, "Warning:");
    EXPECT_EQ(text, "Selected Region of Interest (ROI) is not valid. Please try again!");
    EXPECT_EQ(roi(), QRect(0, 0, 160, 120));

    // A click selects nothing and says nothing.
    apptest::press(box(), Qt::LeftButton, {100, 100});
    apptest::release(box(), Qt::LeftButton, {100, 100});
    EXPECT_EQ(roi(), QRect(0, 0, 160, 120));
}

TEST_F(qelQCVCameraWidgetTest, theMouseLabelGivesBoxAndFramePositionsFittedOrStretched)
{
    open();
    struct Case
    {
        bool stretch;
        QPoint at;
        const char* text;
    };
    // Fitted, column 120 gives (120 - 40) / 2 = 40. Stretched, there is no margin and the
    // horizontal scale is 400 / 160 = 2.5, so it gives 120 / 2.5 = 48. The vertical scale is 2
    // either way, and the centre of the box is the centre of the frame in both modes.
    const Case cases[] = {
        {false, {120, 60}, "(120,60) [40,30] "},
        {false, {200, 120}, "(200,120) [80,60] "},
        {true, {120, 60}, "(120,60) [48,30] "},
        {true, {200, 120}, "(200,120) [80,60] "},
    };
    for (const Case& c : cases) {
        QAction* stretch = apptest::menuEntry(*box(), "Stretch");
        // Triggering flips the check mark, so it is done only when the state differs from the one
        // the case wants. The order of the cases then doesn't matter.
        if (stretch->isChecked() != c.stretch)
            stretch->trigger();
        EXPECT_EQ(box()->hasScaledContents(), c.stretch);
        apptest::move(box(), c.at);
        EXPECT_EQ(label(4), c.text);
    }
}

TEST_F(qelQCVCameraWidgetTest, pauseTwiceResumesAndProcessingSwitchesChangeTheFramePixels)
{
    open();
    QAction* pause = apptest::menuEntry(*box(), "Pause");
    pause->trigger();
    EXPECT_EQ(pause->text(), "Resume");
    EXPECT_TRUE(widget->getCamera()->getCaptureThread()->isPaused());
    // The first wait lets frames that were already on their way be counted; the second must then
    // pass without the count moving. Both waits run the event loop, so a late label update would
    // be seen.
    QTest::qWait(300);
    const QString stopped = label(3);
    QTest::qWait(300);
    EXPECT_EQ(label(3), stopped);
    pause->trigger();
    EXPECT_EQ(pause->text(), "Pause");
    EXPECT_FALSE(widget->getCamera()->getCaptureThread()->isPaused());
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(3) != stopped; }, 5000));

    // OpenCV's code 0 flips around the horizontal axis and turns the picture upside down, 1 flips
    // around the vertical axis and mirrors left and right, and -1 does both. The menu entries are
    // named for the axis.
    const auto flip = [](int code) {
        return [code](const cv::Mat& frame) {
            cv::Mat out;
            cv::flip(frame, out, code);
            return out;
        };
    };
    const Transform same = [](const cv::Mat& frame) { return frame; };
    // Goes back to three equal channels so that the expected picture has the same layout as the
    // clip's frames.
    const Transform grey = [](const cv::Mat& frame) {
        cv::Mat one, three;
        cv::cvtColor(frame, one, cv::COLOR_BGR2GRAY);
        cv::cvtColor(one, three, cv::COLOR_GRAY2BGR);
        return three;
    };
    // With a sigma of 0 OpenCV derives it from the kernel size: 0.3 * ((5 - 1) * 0.5 - 1) + 0.8 =
    // 1.1.
    const Transform blur = [](const cv::Mat& frame) {
        cv::Mat out;
        cv::GaussianBlur(frame, out, cv::Size(5, 5), 0);
        return out;
    };
    // The steps build on each other and must stay in this order. Each flip replaces the one before
    // instead of adding to it, as the expectation always starts from the plain frame. The second
    // Grayscale switches the first one off, so the blur is compared in colour.
    const std::pair<const char*, Transform> steps[] = {
        {"Flip Horizontal", flip(0)},
        {"Flip Vertical", flip(1)},
        {"Flip Both", flip(-1)},
        {"No Flip", same},
        {"Grayscale", grey},
        {"Grayscale", same},
        {"Gaussian Smooth - 5x5", blur},
        {"No Smooth", same},
    };
    for (const auto& [entry, transform] : steps) {
        SCOPED_TRACE(entry);
        trigger(entry);
        EXPECT_TRUE(showsOneOf(transformed(frames, transform)));
    }
}

TEST_F(qelQCVCameraWidgetTest, disconnectAndConnectAlternateAndTheCloseButtonStopsTheCamera)
{
    open();
    QAction* disconnect = apptest::menuEntry(*box(), "Disconnect");
    disconnect->trigger();
    EXPECT_EQ(disconnect->text(), "Connect");
    EXPECT_FALSE(widget->getCamera()->isOpened());
    disconnect->trigger();
    EXPECT_EQ(disconnect->text(), "Disconnect");
    EXPECT_TRUE(widget->getCamera()->isOpened());
    // Taken after reconnecting: a changing count shows that frames are really flowing again, not
    // just that the device is open.
    const QString count = label(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(3) != count; }, 5000));

    QTest::mouseClick(widget->closePushButton, Qt::LeftButton);
    EXPECT_FALSE(widget->getCamera()->isOpened());
    EXPECT_TRUE(widget->isVisible());
    // Nothing reaches the widget any more, not even a context-menu entry.
    disconnect->trigger();
    // An entry that still reached the widget would have renamed itself to Connect, as it did
    // above.
    EXPECT_EQ(disconnect->text(), "Disconnect");

    widget->close();
    // The widget deletes itself on close through a deferred delete event, which plain event
    // processing outside a running loop leaves in the queue. It has to be sent explicitly before
    // the pointer can be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

TEST_F(qelQCVCameraWidgetTest, snapshotsGoToPicturesNamedForTheirTimeWithoutOverwritingEachOther)
{
    open();
    const QDir pictures(QString::fromStdString(home.path() + "/Pictures"));
    const auto photos = [&] { return pictures.entryList({"Photo *.jpg"}, QDir::Files, QDir::Name); };
    // A file that is still being written may already be listed. imread then gives an empty or
    // wrong-sized image or fails to decode it, and the caller simply polls again. The number of
    // files must match exactly, so an overwritten photo is noticed too.
    const auto readable = [&](int count) {
        const QStringList names = photos();
        if (names.size() != count)
            return false;
        for (const QString& name : names)
            if (cv::imread(pictures.filePath(name).toStdString()).size() != cv::Size(160, 120))
                return false;
        return true;
    };
    trigger("Save Snapshot");
    ASSERT_TRUE(QTest::qWaitFor([&] { return readable(1); }, 5000));
    // The first photo is complete before the second is asked for, so its name is taken. Within the
    // same second the second photo needs the suffix (2); if the clock has moved on it gets a plain
    // name, which is why the pattern makes the suffix optional.
    trigger("Save Snapshot");
    ASSERT_TRUE(QTest::qWaitFor([&] { return readable(2); }, 5000));
    for (const QString& name : photos())
        EXPECT_TRUE(std::regex_match(
            name.toStdString(), std::regex(R"(Photo \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}( \(2\))?\.jpg)")))
            << name.toStdString();
}

TEST_F(qelQCVCameraWidgetTest, theConfigurationEntrySaysThatThisBackEndHasNoDialog)
{
    open();
    // Through the real menu: a right click opens it, Return picks the entry.
    auto picked = apptest::onPopup([](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == "Configuration Dialog...")
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QString title, text;
    auto answered = apptest::answerMessageBox(QMessageBox::Ok, &title, &text);
    // Whatever is printed while the menu is used is collected and dropped, to keep it out of the
    // test output.
    testing::internal::CaptureStdout();
    apptest::press(box(), Qt::RightButton, {200, 120});
    apptest::release(box(), Qt::RightButton, {200, 120});
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(*picked);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *answered; }, 5000));
    EXPECT_EQ(title, "Information");
    EXPECT_EQ(text, "The capture back end of this device has no configuration dialog.");
}

TEST_F(qelQCVCameraWidgetTest, aBlockedGuiIsHandedOnlyTheNewestFrame)
{
    // 200 frames a second keep coming while the GUI sleeps. The clip's frames repeat every 256.
    path = apptest::writeClip(qeltest::makeTempDir(), 1200, {32, 24}, 200.0, frames);
    // Only the first 256 frames differ, so a longer list would hold the same picture twice and the
    // index found would be ambiguous.
    frames.resize(256);
    auto capture = std::make_unique<qelCameraThreadOpenCV>(path, -1, -1);
    // The check at the end takes the n-th processed frame to be the n-th of the clip, so it holds
    // only while no frame is lost between capture and processing.
    capture->setBlockingPush(true);
    widget = new qelQCVCameraWidget(std::move(capture), std::make_unique<qelQCVProcessingThread>(0));
    ASSERT_TRUE(widget->getCamera()->connect());
    ASSERT_TRUE(apptest::showAndWait(widget));
    widget->getCamera()->start();
    ASSERT_TRUE(showsOneOf(frames));

    struct Delivery
    {
        int index;
        int processed;  // frames processed when it was shown
    };
    std::vector<Delivery> deliveries;
    // Notes the processed count at the moment of delivery, for comparison with the frame's own
    // index. The widget as context ties the connection's lifetime to it and runs the lambda in its
    // thread.
    QObject::connect(widget, &qelQCVCameraWidget::setImage_, widget, [&](const cv::Mat& image) {
        deliveries.push_back({captest::findFrame(image, frames),
                              widget->getCamera()->getProcessingThread()->getStats().nFramesProcessed});
    });
    // A plain sleep, unlike qWait, processes no events, and that is what blocks the GUI. About 400
    // frames pass meanwhile. The clip lasts 1200 / 200 = 6 seconds; past its end count and index
    // would no longer agree, as 1200 is not a multiple of 256.
    std::this_thread::sleep_for(2s);
    QCoreApplication::processEvents();
    ASSERT_EQ(deliveries.size(), 1u) << "one frame waited, not one per frame processed";
    const Delivery shown = deliveries.front();
    // Half of the nominal 400, which leaves room for a slow machine.
    EXPECT_GE(shown.processed, 200) << "frames went on while the GUI slept";
    ASSERT_GE(shown.index, 0);
    // After 451 processed frames the newest has index 450, which looks like 194. If 193 is shown,
    // (451 - 1 - 193) % 256 = 1 frame came later. Adding 256 before the second remainder keeps the
    // result from being negative. Up to two are allowed because processing goes on while the
    // picture is delivered.
    EXPECT_LE(((shown.processed - 1 - shown.index) % 256 + 256) % 256, 2)
        << "frames processed after the one shown";
}
