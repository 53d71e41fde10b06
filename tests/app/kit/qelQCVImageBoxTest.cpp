/*
 * Exercises two image widgets: how an image is scaled and centred, how mouse events turn into a
 * selection, and what the context menu holds. The tests send events to a box and read the outcome
 * from its signals, getters or grabbed pixels. A selection runs from a left press over moves to
 * the left release, where a signal reports it once, provided that an image is set and no right
 * press came in between.
 */
#include "qelQCVImageBox.h"

#include "AppTestSupport.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace QVD;

namespace {

// Takes the first argument of each recorded signal. QVariant yields a default-constructed value if
// the stored type does not match, so a wrong signal type shows up as wrong numbers, not as an
// error.
std::vector<qelQCVImageBoxMouseData> selections(const QSignalSpy& spy)
{
    std::vector<qelQCVImageBoxMouseData> out;
    for (const QList<QVariant>& arguments : spy)
        out.push_back(arguments.at(0).value<qelQCVImageBoxMouseData>());
    return out;
}

QColor red()
{
    return QColor(255, 0, 0);
}

}  // namespace

TEST(qelQCVImageBoxTest, anImageIsFittedWithItsAspectRatioAndCentred)
{
    qelQCVBasicImageBox box;
    EXPECT_EQ(box.objectName(), "qelQCVBasicImageBox");
    EXPECT_EQ(box.size(), QSize(640, 480));
    EXPECT_TRUE(box.getKeptPixmap().isNull());
    // OpenCV keeps colours in the order blue, green, red, so this scalar is pure red. If the
    // channels were not swapped on the way to Qt, the pixel checks below would find blue.
    box.setImage(cv::Mat(720, 1280, CV_8UC3, cv::Scalar(0, 0, 255)));
    EXPECT_EQ(box.getKeptPixmap().size(), QSize(1280, 720));
    // The width is the limit: 640 / 1280 = 0.5, so 720 rows become 360. That leaves (480 - 360) /
    // 2 = 60 rows on either side, and the image covers rows 60 to 419.
    EXPECT_EQ(box.pixmap(Qt::ReturnByValue).size(), QSize(640, 360));

    // Equal white margins above and below.
    const QImage shown = box.grab().toImage();
    EXPECT_EQ(shown.pixelColor(320, 30), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(320, 59), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(320, 60), red());
    EXPECT_EQ(shown.pixelColor(320, 419), red());
    EXPECT_EQ(shown.pixelColor(320, 420), QColor(Qt::white));

    // Qt holds back the resize event of a hidden widget until it is shown, so the box must be
    // visible for resize() to refit the image at once.
    ASSERT_TRUE(apptest::showAndWait(&box));
    box.resize(320, 480);
    // Now 320 / 1280 = 0.25, which gives 320 x 180 without another setImage().
    EXPECT_EQ(box.pixmap(Qt::ReturnByValue).size(), QSize(320, 180));

    // An unsupported image shows nothing.
    box.setImage(cv::Mat(4, 4, CV_8UC2));
    EXPECT_TRUE(box.pixmap(Qt::ReturnByValue).isNull());
}

TEST(qelQCVImageBoxTest, withoutFittingAnImageIsShownPixelForPixel)
{
    qelQCVBasicImageBox box;
    EXPECT_TRUE(box.isScaleToFit());
    box.setScaleToFit(false);
    cv::Mat image(720, 1280, CV_8UC1);
    // Random content makes a shifted or rescaled image very likely to differ at the sampled
    // pixels, which a flat image would not. The upper bound is exclusive, so values run from 0 to
    // 255.
    cv::randu(image, 0, 256);
    box.setImage(image);
    EXPECT_EQ(box.pixmap(Qt::ReturnByValue).size(), QSize(1280, 720));
    // The box is now smaller than the image, yet the pixmap has to keep its full size.
    box.resize(320, 480);
    const QImage shown = box.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(shown.size(), QSize(1280, 720));
    for (int y : {0, 359, 719})
        for (int x : {0, 640, 1279})
            EXPECT_EQ(shown.pixelColor(x, y).red(), image.at<unsigned char>(y, x)) << x << ", " << y;

    // Fitting again fits the image already shown.
    box.setScaleToFit(true);
    EXPECT_EQ(box.pixmap(Qt::ReturnByValue).size(), QSize(320, 180));
}

TEST(qelQCVImageBoxTest, framesFromAWorkerThreadArriveThroughQueuedCalls)
{
    qelQCVImageBox box;
    const cv::Mat frame(48, 64, CV_8UC1, cv::Scalar(90));
    // The lambda copies the cv::Mat header, which shares the reference-counted pixels. The queued
    // call stores its own copy of the argument, which works only if cv::Mat is known to Qt's
    // meta-type system.
    std::thread camera([&box, frame] {
        QMetaObject::invokeMethod(&box, "setImage", Qt::QueuedConnection, Q_ARG(cv::Mat, frame));
    });
    camera.join();
    // After join() the call is posted but has not run: it waits for this thread to process its
    // events, so the box still holds nothing.
    EXPECT_TRUE(box.getKeptPixmap().isNull());
    QCoreApplication::processEvents();
    ASSERT_EQ(box.getKeptPixmap().size(), QSize(64, 48));
    EXPECT_EQ(box.getKeptPixmap().toImage().pixelColor(10, 10), QColor(90, 90, 90));
}

TEST(qelQCVImageBoxTest, aLeftDragSelectsTheBandAsDraggedAndAClickSelectsNothingWide)
{
    struct Case
    {
        const char* name;
        QPoint from;
        std::vector<QPoint> moves;
        QPoint to;
        // Width and height carry a sign and the origin stays at the press. Dragging from (300,
        // 200) to (100, 80) gives 100 - 300 = -200 and 80 - 200 = -120, so users of the rectangle
        // must not assume positive sizes.
        QRect selection;
    };
    const Case cases[] = {
        {"down and right", {100, 80}, {{150, 120}, {300, 200}}, {300, 200}, QRect(100, 80, 200, 120)},
        {"up and left", {300, 200}, {{200, 150}, {100, 80}}, {100, 80}, QRect(300, 200, -200, -120)},
        {"click", {50, 60}, {}, {50, 60}, QRect(50, 60, 0, 0)},
    };
    qelQCVImageBox box;
    box.setImage(QImage(64, 48, QImage::Format_RGB32));
    ASSERT_TRUE(apptest::showAndWait(&box));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is reused for all cases, so each needs a new spy to count its own signals only.
        QSignalSpy spy(&box, &qelQCVImageBox::updateMouseData);
        apptest::press(&box, Qt::LeftButton, c.from);
        EXPECT_TRUE(box.isSelecting());
        for (const QPoint& p : c.moves)
            apptest::move(&box, p);
        apptest::release(&box, Qt::LeftButton, c.to);
        EXPECT_FALSE(box.isSelecting());
        const auto got = selections(spy);
        // The moves add no signal here, and a plain click still reports one selection, of size 0 x
        // 0.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].selectionBox.x(), c.selection.x());
        EXPECT_EQ(got[0].selectionBox.y(), c.selection.y());
        EXPECT_EQ(got[0].selectionBox.width(), c.selection.width());
        EXPECT_EQ(got[0].selectionBox.height(), c.selection.height());
        EXPECT_TRUE(got[0].leftButtonReleased);
        EXPECT_EQ(box.getCurrentPoint(), c.to);
        // The box keeps the selection but is ready for the next one.
        EXPECT_FALSE(box.getMouseData().leftButtonReleased);
    }
}

TEST(qelQCVImageBoxTest, theBandIsDrawnInDarkMagentaWhileSelecting)
{
    qelQCVImageBox box;
    box.setImage(QImage(64, 48, QImage::Format_RGB32));
    ASSERT_TRUE(apptest::showAndWait(&box));
    apptest::press(&box, Qt::LeftButton, {100, 100});
    apptest::move(&box, {200, 150});
    const QImage drawn = box.grab().toImage();
    // The band spans (100, 100) to (200, 150). The first two samples lie on its left and top
    // edges, the third inside it, where nothing may be filled in.
    EXPECT_EQ(drawn.pixelColor(100, 120), QColor(Qt::darkMagenta));
    EXPECT_EQ(drawn.pixelColor(150, 100), QColor(Qt::darkMagenta));
    EXPECT_NE(drawn.pixelColor(150, 120), QColor(Qt::darkMagenta));
    apptest::release(&box, Qt::LeftButton, {200, 150});
    EXPECT_NE(box.grab().toImage().pixelColor(100, 120), QColor(Qt::darkMagenta));
}

TEST(qelQCVImageBoxTest, aRightClickDuringADragAbandonsItAndOtherwiseOpensTheMenu)
{
    qelQCVImageBox box;
    box.createContextMenu();
    box.setImage(QImage(64, 48, QImage::Format_RGB32));
    ASSERT_TRUE(apptest::showAndWait(&box));
    QSignalSpy spy(&box, &qelQCVImageBox::updateMouseData);
    QSignalSpy menuShown(box.getContextMenu(), &QMenu::aboutToShow);

    apptest::press(&box, Qt::LeftButton, {100, 100});
    apptest::move(&box, {200, 150});
    // The right press ends the drag while the left button is still down. The right release must
    // then not open the menu, and the left release that follows finds no selection to report.
    apptest::press(&box, Qt::RightButton, {200, 150});
    apptest::release(&box, Qt::RightButton, {200, 150});
    EXPECT_FALSE(box.isSelecting());
    apptest::release(&box, Qt::LeftButton, {210, 160});
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(menuShown.count(), 0);

    // Installed before the click, so that it is there to close the menu when it opens.
    auto closed = apptest::onPopup([&](QWidget* popup) {
        EXPECT_EQ(popup, box.getContextMenu());
        popup->close();
    });
    apptest::press(&box, Qt::RightButton, {50, 50});
    apptest::release(&box, Qt::RightButton, {50, 50});
    EXPECT_TRUE(*closed);
    EXPECT_EQ(menuShown.count(), 1);
    EXPECT_EQ(spy.count(), 0);
}

TEST(qelQCVImageBoxTest, aSelectionBeforeTheFirstImageIsDropped)
{
    qelQCVImageBox box;
    ASSERT_TRUE(apptest::showAndWait(&box));
    QSignalSpy spy(&box, &qelQCVImageBox::updateMouseData);
    apptest::press(&box, Qt::LeftButton, {10, 10});
    apptest::move(&box, {100, 100});
    apptest::release(&box, Qt::LeftButton, {100, 100});
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(box.isSelecting());
}

TEST(qelQCVImageBoxTest, everyMouseMoveIsSignalledAlsoWithoutAButton)
{
    qelQCVImageBox box;
    ASSERT_TRUE(apptest::showAndWait(&box));
    QSignalSpy moves(&box, &qelQCVImageBox::onMouseMoveEvent);
    // Qt passes on moves without a pressed button only to widgets that have mouse tracking
    // switched on, so the count would be 0 without it.
    apptest::move(&box, {10, 10});
    apptest::move(&box, {20, 30});
    apptest::move(&box, {40, 50});
    EXPECT_EQ(moves.count(), 3);
    EXPECT_EQ(box.getCurrentPoint(), QPoint(40, 50));
    EXPECT_FALSE(box.isSelecting());
}

TEST(qelQCVImageBoxTest, theContextMenuHoldsTheOwnersEntriesInOrder)
{
    qelQCVImageBox box;
    EXPECT_EQ(box.objectName(), "qelQCVImageBox");
    EXPECT_EQ(box.getContextMenu(), nullptr);
    box.createContextMenu();
    QStringList texts;
    for (QAction* action : box.getContextMenu()->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, QStringList({"Reset ROI", "Stretch", "-", "Pause", "Disconnect", "-", "Save Snapshot",
                                  "-", "Frame Processing", "-", "Configuration Dialog..."}));
    // The index counts separators too: Reset ROI is 0, the first separator 2, Save Snapshot 6 and
    // Frame Processing 8. A new entry further up shifts it.
    QMenu* processing = box.getContextMenu()->actions().at(8)->menu();
    ASSERT_NE(processing, nullptr);
    QStringList checked;
    for (QAction* action : processing->actions())
        if (action->isChecked())
            checked << action->text();
    EXPECT_EQ(checked, QStringList({"No Smooth", "No Flip"}));
    EXPECT_EQ(processing->actions().size(), 12);
}
