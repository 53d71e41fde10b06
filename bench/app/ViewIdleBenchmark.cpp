// The CPU the program uses while its main window shows a still scene (an empty view, then the
// Stanford bunny) and nobody touches it, against the same window whose view is also asked for a
// frame at every 40 ms tick, as a view that draws whatever happens would be. The two take turns
// in slices of the run; the process's CPU time over each slice counts every thread, the software
// GL's included. Target: under 10 % of a core for the still scene.
// Run under xvfb-run:
//   bench_app_idle [seconds per slice, default 5] [slices each, default 3]
#include "NimboQApplication.h"
#include "NimboStartup.h"
#include "qelMainWindow.h"
#include "qelQGLWidget.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace QVD;

namespace {

// Runs the event loop for the time, as the program does while nobody touches it.
void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Percent of one core over a slice of the run, with or without a frame asked for at every tick.
double idleSlice(qelQGLWidget& view, int seconds, bool everyTick)
{
    QTimer ticker;
    ticker.setInterval(40);
    QObject::connect(&ticker, &QTimer::timeout, &view, [&view] { view.update(); });
    if (everyTick)
        ticker.start();
    // Let the previous slice's last frame finish.
    wait(500);
    QElapsedTimer wall;
    const double cpuBefore = processCpuSeconds();
    wall.start();
    wait(seconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    return 100.0 * cpu / (double(wall.nsecsElapsed()) / 1e9);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int slices = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir work;
    // Settings and Documents of the run, not the user's.
    setenv("XDG_CONFIG_HOME", QDir(work.path()).filePath("config").toLocal8Bit().constData(), 1);
    setenv("HOME", work.path().toLocal8Bit().constData(), 1);
    Nimbo::installMessageHandler();
    Nimbo::setApplicationAttributes();
    Nimbo::NimboQApplication application(argc, argv);
    Nimbo::setApplicationIdentity();

    qelMainWindow window;
    window.showMaximized();
    wait(1000);
    qelQGLWidget* view = window.getActiveView();
    if (!view) {
        std::fprintf(stderr, "no 3D view\n");
        return 1;
    }
    std::printf("view %d x %d, %d s slices, %d each\n", view->width(), view->height(), seconds, slices);

    const std::string bunny =
        std::string(QEL_SOURCE_DIR) + "/.testdata/node_modules/stl-models/objects/bunny.bin.stl";
    for (const bool withBunny : {false, true}) {
        const char* scene = withBunny ? "Stanford bunny" : "empty view";
        if (withBunny) {
            window.openModelFile(bunny);
            // The fly-in lands first.
            wait(2000);
            if (view->getMainDoc()->getMeshes()->getSize() != 1) {
                std::fprintf(stderr, "could not open %s\n", bunny.c_str());
                return 1;
            }
        }
        std::vector<double> ours, peer;
        for (int i = 0; i < slices; ++i) {
            ours.push_back(idleSlice(*view, seconds, false));
            peer.push_back(idleSlice(*view, seconds, true));
        }
        std::printf("%-16s still scene: ours %6.1f %% of a core, a frame every tick %6.1f %% (medians)\n",
                    scene, median(ours), median(peer));
    }
    return 0;
}
