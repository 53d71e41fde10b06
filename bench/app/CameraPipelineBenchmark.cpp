// A 1280 x 1024 lossless video played through the camera dialog and the live camera widget,
// against a plain cv::VideoCapture::read loop on the same file. Prints frames processed and
// shown per second and the memory of the process. Run under xvfb-run:
//   bench_app_camera [seconds of our run, default 60]
#include "NimboQApplication.h"
#include "NimboStartup.h"
#include "qelMainWindow.h"
#include "qelQCVCameraDialog.h"
#include "qelQCVCameraWidget.h"

#include "qel/capture/qelCamera.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const cv::Size kFrameSize(1280, 1024);
const int kFrames = 40;

// What the scanner's camera sees: fringes moving across the reference plane, with an object
// that bends them. Noise-free: sensor noise slows the lossless decoder threefold, for both loops.
std::string writeVideo(const std::string& dir)
{
    const std::string path = dir + "/fringes.avi";
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 30.0,
                           kFrameSize, true);
    if (!writer.isOpened()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    const cv::Point centre(kFrameSize.width / 2, kFrameSize.height / 2);
    for (int i = 0; i < kFrames; ++i) {
        cv::Mat frame(kFrameSize, CV_8UC3);
        for (int y = 0; y < frame.rows; ++y) {
            for (int x = 0; x < frame.cols; ++x) {
                const double r = cv::norm(cv::Point(x, y) - centre);
                const double bend = r < 300.0 ? 12.0 * std::sqrt(300.0 * 300.0 - r * r) / 300.0 : 0.0;
                const double v = 127.0 + 100.0 * std::cos(2.0 * CV_PI * (x + bend + i * 8) / 32.0);
                frame.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(v * 0.8), uchar(v * 0.9), uchar(v));
            }
        }
        writer.write(frame);
    }
    return path;
}

// Resident memory of the process in MB.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Frames a plain read loop gets from the open capture in that time.
long plainRead(cv::VideoCapture& capture, double seconds)
{
    cv::Mat frame;
    long frames = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000.0) {
        if (!capture.read(frame)) {
            capture.set(cv::CAP_PROP_POS_FRAMES, 0);
            continue;
        }
        ++frames;
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    QTemporaryDir work;
    // The dialog keeps its rows in the settings: not in the user's.
    setenv("XDG_CONFIG_HOME", QDir(work.path()).filePath("config").toLocal8Bit().constData(), 1);
    Nimbo::installMessageHandler();
    Nimbo::setApplicationAttributes();
    Nimbo::NimboQApplication application(argc, argv);
    Nimbo::setApplicationIdentity();

    const std::string path = writeVideo(work.path().toStdString());

    QVD::qelMainWindow window;
    window.show();
    QVD::qelQCVCameraDialog* dialog = window.getCameraDialog();
    dialog->findChild<QLineEdit*>("Path:")->setText(QString::fromStdString(path));
    dialog->findChild<QSpinBox*>("Device Id:")->setValue(0);
    const double rssBefore = residentMegabytes();
    dialog->connect_cb();
    if (dialog->getCameras().empty()) {
        std::fprintf(stderr, "the video did not connect\n");
        return 1;
    }
    QVD::qelQCVCameraWidget* widget = dialog->getCameras().at(0);
    QVD::qelCamera* camera = widget->getCamera();
    // The file's own pace is lifted, so that the pipeline runs as fast as the plain loop may.
    camera->getCaptureThread()->setInterval(0);
    long shown = 0;
    QObject::connect(widget, &QVD::qelQCVCameraWidget::setImage_, [&shown] { ++shown; });
    double rssPeak = 0.0, rssHalfway = 0.0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { rssPeak = std::max(rssPeak, residentMegabytes()); });
    sampler.start(100);

    // The machine is shared: slices of ours and of the plain loop take turns, so that both
    // see the same load. The camera is paused while the plain loop reads.
    cv::VideoCapture plain(path, cv::CAP_ANY);
    const double slice = 5.0;
    const int slices = std::max(1, int(seconds / slice + 0.5));
    double ours = 0.0;
    long processed = 0, plainFrames = 0;
    for (int i = 0; i < slices; ++i) {
        const int before = camera->getProcessingThread()->getStats().nFramesProcessed;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(int(slice * 1000.0), &application, &QCoreApplication::quit);
        application.exec();
        ours += clock.elapsed() / 1000.0;
        processed += camera->getProcessingThread()->getStats().nFramesProcessed - before;
        if (i == slices / 2)
            rssHalfway = rssPeak;
        camera->setPaused(true);
        plainFrames += plainRead(plain, slice);
        camera->setPaused(false);
    }
    dialog->disconnect_all_cb();

    const double peerRate = plainFrames / (slices * slice);
    const double processedRate = processed / ours;
    std::printf("plain cv::VideoCapture::read   %7.1f frames/s\n", peerRate);
    std::printf("processed by the camera        %7.1f frames/s  (%.0f %% of the plain loop, target 90 %%)\n",
                processedRate, 100.0 * processedRate / peerRate);
    std::printf("shown by the live widget       %7.1f frames/s  (target 25)\n", shown / ours);
    std::printf("resident memory                %7.1f MB before connecting, peak %.1f MB at half time, "
                "%.1f MB after %.0f s\n",
                rssBefore, rssHalfway, rssPeak, ours);
    return 0;
}
