// A 1280 x 1024, 4-step object scan through the projector display, against the engine's scan
// pipeline (the scan phase processor's object phase and mesh, as bench_scan_pipeline times it)
// on the same images: a Gaussian bump of height 30 on the reference plane (pitch 16, D 463,
// L 1000, W 480, H 360). Ours runs in the main window's projector display from the last kept
// frame, handed to the step handler on a worker thread as a camera's processing thread does,
// until "Scanned Path" is in the document of the 3D view with its GL buffers; it includes the
// flips, the queued signals and the mesh's normals and buffers (the scan images are written
// after the mesh has left). A 1 ms timer on the GUI thread measures the longest pause of its
// event loop meanwhile, and again for as long without a scan: the view's own frames, on software
// GL under xvfb. Rounds of the two take turns after a first one that warms up; medians are
// printed. Run under xvfb-run:
//   bench_app_scan [rounds, default 7]
#include "QuietStdout.h"
#include "NimboQApplication.h"
#include "NimboStartup.h"
#include "qelMainWindow.h"
#include "qelQGLWidget.h"
#include "qelQcvProjectorDisplay.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"

#include "qel/scan/qelPhaseProcessor.h"
#include "support/FringeScene.h"

#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One object scan through the display: frames at counts 0 to 15 of an armed scan.
struct DisplayRun
{
    double ms = 0.0;
    double longestPause = 0.0;
    std::size_t vertices = 0;
};

DisplayRun scanThroughDisplay(QVD::qelQcvProjectorDisplay& display, const std::vector<cv::Mat>& object)
{
    QVD::qelScanParameters parameters = display.getScanParameters();
    parameters.gaussianKernel = 1;
    display.startScan(parameters);
    const cv::Mat& texture = object.back();
    for (int count = 0; count < 12; ++count)
        display.captureStep4(count > 0 && count % 3 == 0 ? object[count / 3 - 1] : texture);

    DisplayRun run;
    QEventLoop loop;
    Clock::time_point start;
    // Queued after the display's own slot, which puts the mesh into the view.
    const QVD::qelMeshList& document =
        *QVD::qelMainWindow::getInstance()->getActiveView()->getMainDoc()->getMeshes();
    const std::size_t meshes = document.getSize();
    const QMetaObject::Connection received = QObject::connect(
        &display, &QVD::qelQcvProjectorDisplay::addNewMesh, &loop,
        [&](const std::vector<QVD::Vector3f>& vertices) {
            run.ms = msSince(start);
            if (document.getSize() == meshes + 1)
                run.vertices = vertices.size();
            loop.quit();
        },
        Qt::QueuedConnection);
    Clock::time_point lastTick = Clock::now();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestPause = std::max(run.longestPause, msSince(lastTick));
        lastTick = Clock::now();
    });
    ticker.start(1);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    start = Clock::now();
    // The camera's processing thread: the last kept frame, two more, then the texture frame,
    // with which the scan is processed.
    std::thread camera([&] {
        QuietStdout quiet;
        display.captureStep4(object[3]);
        for (int count = 13; count <= 15; ++count)
            display.captureStep4(texture);
    });
    lastTick = Clock::now();
    loop.exec();
    camera.join();
    QObject::disconnect(received);
    if (run.vertices == 0) {
        std::fprintf(stderr, "the object scan through the display put no mesh into the view\n");
        std::exit(1);
    }
    return run;
}

// The longest pause of the GUI event loop over that time without a scan: the 3D view's own
// frames, which run on software GL under xvfb.
double idlePause(double ms)
{
    double longest = 0.0;
    Clock::time_point lastTick = Clock::now();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, msSince(lastTick));
        lastTick = Clock::now();
    });
    ticker.start(1);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
    lastTick = Clock::now();
    loop.exec();
    return longest;
}

double scanThroughEngine(const std::vector<cv::Mat>& reference, const std::vector<cv::Mat>& object,
                         float pitch)
{
    QVD::qelPhaseProcessor processor;
    processor.pitch = pitch;
    processor.referenceImages = reference;
    processor.objectImages = object;
    QuietStdout quiet;
    if (!processor.computeReferencePhase())
        return -1.0;
    const Clock::time_point start = Clock::now();
    if (!processor.computeObjectPhase() || !processor.computeMesh())
        return -1.0;
    return msSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // Settings and the scan images go to a folder of their own, in memory where there is one.
    QTemporaryDir work(QDir("/dev/shm").exists() ? "/dev/shm/bench_app_scan-XXXXXX" : QString());
    const QString config = QDir(work.path()).filePath("config");
    QDir().mkpath(config);
    QFile dirs(config + "/user-dirs.dirs");
    if (!dirs.open(QIODevice::WriteOnly))
        return 1;
    dirs.write(QString("XDG_DOCUMENTS_DIR=\"%1/Documents\"\n").arg(work.path()).toUtf8());
    dirs.close();
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    Nimbo::installMessageHandler();
    Nimbo::setApplicationAttributes();
    Nimbo::NimboQApplication application(argc, argv);
    Nimbo::setApplicationIdentity();

    qeltest::FringeScene scene;
    scene.cols = 1280;
    scene.rows = 1024;
    scene.steps = 4;
    scene.height = qeltest::gaussianBump(30.0, 90.0, -40.0, 30.0);
    const std::vector<cv::Mat> reference = scene.referenceImages();
    // A grey camera: its texture frame is grey too, and the engine gets it as the display
    // passes it on, in colour.
    std::vector<cv::Mat> object = scene.objectImages(cv::Vec3b(40, 80, 160));
    cv::cvtColor(object.back(), object.back(), cv::COLOR_BGR2GRAY);
    std::vector<cv::Mat> engineObject = object;
    cv::cvtColor(object.back(), engineObject.back(), cv::COLOR_GRAY2BGR);

    QVD::qelMainWindow window;
    window.resize(800, 600);
    window.show();
    QVD::qelQcvProjectorDisplay& display = *window.getProjectorDisplay();
    display.setPatterns(reference, static_cast<float>(scene.pitch));
    display.show();
    if (!window.getActiveView()) {
        std::fprintf(stderr, "the main window has no 3D view\n");
        return 1;
    }
    // The reference plane first, through the display too.
    display.setReferenceMode(true);
    {
        QuietStdout quiet;
        display.startScan(display.getScanParameters());
        for (int count = -3; count <= 15; ++count)
            display.captureStep4(count > 0 && count % 3 == 0 && count <= 12 ? reference[count / 3 - 1]
                                                                            : reference.front());
    }
    if (!display.hasReferencePhase()) {
        std::fprintf(stderr, "the reference plane scan failed\n");
        return 1;
    }
    display.setReferenceMode(false);

    // A first round warms up the progress dialog and the view's buffers.
    scanThroughDisplay(display, object);
    std::vector<double> engine, ours, pauses, idlePauses;
    std::size_t vertices = 0;
    for (int i = 0; i < rounds; ++i) {
        engine.push_back(scanThroughEngine(reference, engineObject, static_cast<float>(scene.pitch)));
        const DisplayRun run = scanThroughDisplay(display, object);
        ours.push_back(run.ms);
        pauses.push_back(run.longestPause);
        idlePauses.push_back(idlePause(run.ms));
        vertices = run.vertices;
    }
    const double peer = median(engine), through = median(ours);
    std::printf("1280 x 1024, 4 steps, %d rounds (medians)\n", rounds);
    std::printf("engine pipeline (object phase + mesh)      %8.1f ms\n", peer);
    std::printf("through the display (last frame to view)   %8.1f ms  %zu vertices\n", through, vertices);
    std::printf("overhead                                   %8.1f %%\n", 100.0 * (through - peer) / peer);
    std::printf("longest GUI event-loop pause               %8.1f ms (worst round %.1f ms)\n", median(pauses),
                *std::max_element(pauses.begin(), pauses.end()));
    std::printf("  the same time without a scan              %8.1f ms (worst round %.1f ms)\n",
                median(idlePauses), *std::max_element(idlePauses.begin(), idlePauses.end()));
    return 0;
}
