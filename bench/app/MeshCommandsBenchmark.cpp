// Global alignment (ICP) and volumetric merging of two 300k-triangle scans through the main
// window's commands (parameter dialog, copies, worker thread, busy dialog, write-back and GL
// upload) against the same engine calls made directly. Prints the median time of each from the
// dialog's Ok, the overhead of the commands and the longest pause of the GUI event loop while a
// command ran; each command also runs with the view's updates off, and the window's pause while
// it only draws both scans is measured, to show what the view's own frames cost.
// Run under xvfb-run:
//   bench_app_mesh_commands [rounds, default 3]
#include "NimboQApplication.h"
#include "NimboStartup.h"
#include "qelMainWindow.h"
#include "qelQGLWidget.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkImplimentation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace QVD;

namespace {

// A scanned patch of a wavy surface, 100 x 100 units: 388 x 388 samples give 299,538
// triangles. The second scan samples the surface half a cell further and is then moved a
// little, as a second scan from another position would be.
std::unique_ptr<qelMesh> makeScan(unsigned int id, float offset, bool moved)
{
    const int n = 388;
    const float step = 100.0f / float(n - 1);
    auto mesh = std::make_unique<qelMesh>(id, "scan" + std::to_string(id));
    auto& vertices = mesh->getVertexData()->vertices;
    vertices.reserve(std::size_t(n) * n);
    const float angle = moved ? 0.02f : 0.0f;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float x = i * step + offset, y = j * step + offset;
            const float z =
                4.0f * std::sin(x * 0.15f) * std::cos(y * 0.11f) + 2.0f * std::sin(0.05f * (x + y));
            if (!moved) {
                vertices.emplace_back(x, y, z);
                continue;
            }
            vertices.emplace_back(std::cos(angle) * x - std::sin(angle) * y + 0.6f,
                                  std::sin(angle) * x + std::cos(angle) * y - 0.4f, z + 0.3f);
        }
    }
    auto& triangles = mesh->getFaceData()->triangles;
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const unsigned int a = unsigned(j * n + i);
            triangles.emplace_back(a, a + 1, a + n + 1);
            triangles.emplace_back(a, a + n + 1, a + n);
        }
    }
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->setAttributesEnabled(true);
    return mesh;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Clicks Ok in the first parameter dialog that appears, from inside its modal loop, and starts
// the clock then: the user's time in the dialog is not the command's.
void acceptNextDialog(QElapsedTimer* clock)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, clock] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = modal ? modal->findChild<QDialogButtonBox*>() : nullptr;
        QPushButton* ok = nullptr;
        for (QAbstractButton* button : box ? box->buttons() : QList<QAbstractButton*>())
            if (button->text() == "Ok")
                ok = qobject_cast<QPushButton*>(button);
        if (!ok)
            return;
        poll->deleteLater();
        clock->start();
        ok->click();
    });
    poll->start(5);
}

// The time from Ok to the command's return, and the longest gap between ticks of a 5 ms
// timer while the command ran (its dialog included).
struct CommandRun
{
    double seconds;
    double longestPauseMs;
};

CommandRun runCommand(const std::function<void()>& command)
{
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    QElapsedTimer clock;
    acceptNextDialog(&clock);
    sinceTick.start();
    ticker.start(5);
    command();
    const double seconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    return {seconds, double(longest)};
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir work;
    // Settings and Documents of the run, not the user's.
    setenv("XDG_CONFIG_HOME", QDir(work.path()).filePath("config").toLocal8Bit().constData(), 1);
    setenv("HOME", work.path().toLocal8Bit().constData(), 1);
    Nimbo::installMessageHandler();
    Nimbo::setApplicationAttributes();
    Nimbo::NimboQApplication application(argc, argv);
    Nimbo::setApplicationIdentity();

    qelMainWindow window;
    window.show();
    QApplication::processEvents();
    qelQGLWidget* view = window.getActiveView();
    if (!view) {
        std::fprintf(stderr, "no 3D view\n");
        return 1;
    }
    qelMeshList& document = *view->getMainDoc()->getMeshes();
    const std::unique_ptr<qelMesh> target = makeScan(0, 0.0f, false);
    const std::unique_ptr<qelMesh> source = makeScan(1, 0.5f * 100.0f / 387.0f, true);
    std::printf("two scans of %zu and %zu triangles\n", target->getFaceData()->triangles.size(),
                source->getFaceData()->triangles.size());

    // The document holds fresh copies of both scans before every run.
    const auto loadScans = [&] {
        view->makeCurrent();
        document.clear();
        for (const qelMesh* scan : {target.get(), source.get()}) {
            qelMesh* mesh = scan->getClone();
            mesh->createBuffers();
            document.add(mesh);
        }
    };

    // The view's own frames with both scans shown, without any command: the floor of the pause.
    loadScans();
    double idlePause = 0.0;
    {
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(5);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        idlePause = double(longest);
    }

    // Each command runs twice a round: with the view drawing its frames as usual, and with its
    // updates off, which shows what the view's own frames cost the worker on this machine's GL.
    std::vector<double> engineAlign, commandAlign, quietAlign, engineMerge, commandMerge, quietMerge;
    double longestPause = 0.0, longestQuietPause = 0.0;
    const auto runBoth = [&](void (qelMainWindow::*slot)(), std::vector<double>& drawn,
                             std::vector<double>& quiet, std::size_t meshesAfter) {
        for (const bool drawing : {true, false}) {
            loadScans();
            view->setUpdatesEnabled(drawing);
            const CommandRun run = runCommand([&] { (window.*slot)(); });
            view->setUpdatesEnabled(true);
            (drawing ? drawn : quiet).push_back(run.seconds);
            double& pause = drawing ? longestPause : longestQuietPause;
            pause = std::max(pause, run.longestPauseMs);
            if (document.getSize() != meshesAfter) {
                std::fprintf(stderr, "the command did not finish\n");
                std::exit(1);
            }
        }
    };
    for (int round = 0; round < rounds; ++round) {
        {
            std::unique_ptr<qelMesh> s(source->getClone()), t(target->getClone());
            double matrix[16];
            QElapsedTimer clock;
            clock.start();
            qelMeshVtkUtil::registerMeshes(s.get(), t.get(), matrix, 200, 200, 0.0001, true, 0);
            engineAlign.push_back(clock.nsecsElapsed() / 1e9);
        }
        runBoth(&qelMainWindow::p_icp_align_action_cb, commandAlign, quietAlign, 2);

        {
            qelMeshList list;
            list.add(target->getClone());
            list.add(source->getClone());
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<qelMesh> merged(qelVtkImplimentation::getByVolumetricMeshMerger(&list, 0.4, 1.0));
            engineMerge.push_back(clock.nsecsElapsed() / 1e9);
            if (!merged) {
                std::fprintf(stderr, "the engine merge failed\n");
                return 1;
            }
        }
        runBoth(&qelMainWindow::p_compare_action_cb, commandMerge, quietMerge, 3);
    }

    const auto report = [](const char* what, double engine, double command, double quiet) {
        std::printf("%-22s engine %7.3f s   command %7.3f s (%+5.1f %%)   command, view not drawing %7.3f s "
                    "(%+5.1f %%)   target under 10 %%\n",
                    what, engine, command, 100.0 * (command - engine) / engine, quiet,
                    100.0 * (quiet - engine) / engine);
    };
    std::printf("medians of %d rounds\n", rounds);
    report("global alignment (ICP)", median(engineAlign), median(commandAlign), median(quietAlign));
    report("volumetric merge", median(engineMerge), median(commandMerge), median(quietMerge));
    std::printf(
        "longest GUI event-loop pause while a command ran: %.0f ms, view not drawing %.0f ms (target under "
        "100 ms); while idle with both scans shown: %.0f ms\n",
        longestPause, longestQuietPause, idlePause);
    return 0;
}
