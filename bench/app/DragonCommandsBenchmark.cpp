// Three commands of the main window on the Stanford dragon (871,414 triangles) as a user runs
// them, each beside the tool a user could run instead, and where our time goes:
// - Fine Registration (ALIGN) of the dragon and a copy of it turned by 2 degrees about the axis
//   (1, 2, 3) through its centroid and shifted by 2 % of its largest side along (1, -1, 0.5),
//   both selected, with the dialog's defaults and "Fit to Shells" pressed; the dragon in metres
//   as the file is, then scaled to millimetres. Timed from the dialog's Ok until the command
//   returns (copies, worker thread, busy dialog, fit check, write-back). The peer is Open3D's
//   point-to-plane ICP (Debian's python3-open3d, one thread) on the same vertices and normals,
//   from the same start, with the command's radius as its distance, run until its own criteria
//   stop it, timed by its script around registration_icp (its k-d tree included, reading the
//   files not). Both final poses are compared with the known motion. Then the engine calls of the
//   command are made again step by step on fresh copies, each phase on a stopwatch (the pose
//   they reach is checked against the command's).
// - Close Holes with the hole size the command offers (a hundredth of the box diagonal), against
//   vtkCleanPolyData, vtkFillHolesFilter of that size and vtkPolyDataNormals with consistent
//   ordering on the dragon as VTK data: the chain the command's hole filling and winding repair
//   stand for.
// - The first SMOOTH (one Laplacian pass, border kept), against vtkSmoothPolyDataFilter with one
//   iteration, relaxation factor 1 and boundary smoothing off, and vtkPolyDataNormals: the same
//   step (every free vertex to the mean of its neighbours), though VTK moves the vertices in
//   place one after the other where ours takes every mean from the pass's start, so the
//   positions differ a little (printed). vtkWindowedSincPolyDataFilter is another filter.
// Commands run with the view drawing as usual; medians of the rounds are printed, with the
// ratios ours / peer and the phases of the engine's work.
// Run under xvfb-run:
//   bench_app_dragon_commands [registration rounds, default 1] [rounds of the rest, default 3]
//                             [commands: any of align, holes, smooth joined by commas; default all]
#include "DragonMesh.h"
#include "NimboQApplication.h"
#include "NimboStartup.h"
#include "PeerProcess.h"
#include "Stopwatch.h"
#include "qelMainWindow.h"
#include "qelQGLWidget.h"
#include "vtk/RegistrationScene.h"

#include "qel/document/qelMainDoc.h"
#include "qel/io/qelPLYFileHandler.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshFunctions.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkChain.h"
#include "qel/vtk/qelVtkRegistration.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <vtkAppendPolyData.h>
#include <vtkCleanPolyData.h>
#include <vtkCurvatures.h>
#include <vtkFillHolesFilter.h>
#include <vtkLandmarkTransform.h>
#include <vtkMatrix4x4.h>
#include <vtkPointLocator.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmoothPolyDataFilter.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

using namespace QVD;
using qelbench::Clock;
using qelbench::medianOf;
using qelbench::msSince;
using regscene::V3;

namespace {

// The dialog's fixed values of the fine registration: convergence limit and normal agreement.
constexpr double kConvergenceLimit = 0.8;
// RegistrationSteps has to use the same two values as the command, or its pose could not be
// checked against the command's. Neither is scaled when the dragon is.
constexpr double kNormalAgreement = 0.0001;

// Builds a selected mesh ready for a command. The box and the normals are derived data, so they
// are computed after the positions and triangles are in place. The vertices come by value, which
// lets the caller keep its own list or give it away.
std::unique_ptr<qelMesh> makeMesh(unsigned int id, const std::string& label, std::vector<V3> vertices,
                                  const std::vector<regscene::Tri>& triangles)
{
    auto mesh = std::make_unique<qelMesh>(id, label);
    mesh->getVertexData()->vertices = std::move(vertices);
    mesh->getFaceData()->triangles = triangles;
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->setAttributesEnabled(true);
    mesh->setPicked(true);
    return mesh;
}

// The longest edge of the box in the mesh's own unit. AlignScene sizes its shift by it, so the
// metre and millimetre scenes are the same problem at two scales.
double largestSide(const AABB<float>& box)
{
    const V3 size = box.getMaxPoint() - box.getMinPoint();
    return std::max({double(size.x), double(size.y), double(size.z)});
}

// The dragon at a scale and its moved copy, with the copy's true positions.
struct AlignScene
{
    std::unique_ptr<qelMesh> reference;
    std::unique_ptr<qelMesh> moving;
    // Entry i is where vertex i of the moving mesh belongs. It is the reference's own vertex list,
    // so a perfect registration brings the moving mesh exactly onto it.
    std::vector<V3> truth;

    AlignScene(const qelMesh& dragon, float scale)
    {
        // A copy is scaled, so the dragon that the later sections clone keeps its metres.
        std::vector<V3> vertices = dragon.getVertexData()->vertices;
        for (V3& v : vertices)
            v = v * scale;
        const auto& triangles = dragon.getFaceData()->triangles;
        reference = makeMesh(0, "dragon", vertices, triangles);
        truth = vertices;
        // The direction has length 1.5 and becomes about (0.667, -0.667, 0.333). For a largest
        // side of 200 mm the shift is then 0.02 * 200 = 4 mm long.
        V3 shift(1.0f, -1.0f, 0.5f);
        shift.normalize();
        shift = shift * float(0.02 * largestSide(*reference->getBBox()));
        // The turn is about the centroid, so it does not carry the mesh away from the reference by
        // itself; the distance between the two comes from the shift. Both meshes share the
        // triangle list, which keeps their vertices in step.
        moving = makeMesh(
            1, "dragon moved",
            regscene::moved(vertices, 2.0, V3(1.0f, 2.0f, 3.0f), regscene::centreOf(vertices), shift),
            triangles);
    }
};

// Presses, in the next modal dialog with an accepting button, the button whose text is `first`
// (when given), lets `read` see the dialog, then presses the accepting button and starts the
// clock: the user's time in the dialog is not the command's.
void acceptNextDialog(QElapsedTimer* clock, const QString& first, const std::function<void(QWidget*)>& read)
{
    // Must be called before the command, which blocks in its dialog: the timer then fires from the
    // dialog's own event loop. It lives on the heap because this function returns long before
    // that. The clock, and whatever read refers to, must still exist when the dialog appears.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, clock, first, read] {
        QWidget* modal = QApplication::activeModalWidget();
        // While no modal dialog is up, or the one that is has no accepting button, the tick does
        // nothing and the next one looks again.
        auto* box = modal ? modal->findChild<QDialogButtonBox*>() : nullptr;
        QAbstractButton* ok = nullptr;
        for (QAbstractButton* button : box ? box->buttons() : QList<QAbstractButton*>())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                ok = button;
        if (!ok)
            return;
        // Deletion waits for the event loop, so the captures this handler still uses stay alive
        // until it has returned.
        poll->deleteLater();
        // Pressed before read is called, so that read sees the values the button has filled in and
        // not the dialog's defaults.
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (!first.isEmpty() && button->text() == first)
                button->click();
        read(modal);
        // Started right before the click. Polling, the extra button and the reading of the fields
        // stay out of the measured time.
        clock->start();
        ok->click();
    });
    poll->start(5);
}

// Milliseconds of a stopwatch's phases, round by round, in the order the phases first ran;
// printed as each phase's median over the finished rounds.
class Phases
{
public:
    template <class F>
    auto time(const std::string& phase, F f)
    {
        // The two branches exist because a void result cannot be stored. In the other one the
        // result is held while the time is booked and then returned by value, so a timed step can
        // be used like a plain call.
        const auto start = Clock::now();
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            add(phase, msSince(start));
        } else {
            auto result = f();
            add(phase, msSince(start));
            return result;
        }
    }
    void add(const std::string& phase, double ms)
    {
        // The lookup creates an empty list for a new name, and that emptiness is what marks a
        // phase as first seen and puts it into the print order.
        std::vector<double>& rounds = m_ms[phase];
        if (rounds.empty())
            m_order.push_back(phase);
        // Times of one phase within a round add up: three fits of 200 ms make one entry of 600 ms.
        // A phase that first runs in the third round gets zeros for the two before it, so that
        // entry i belongs to round i in all lists.
        rounds.resize(std::max(rounds.size(), m_rounds + 1), 0.0);
        rounds[m_rounds] += ms;
    }
    // Call this once the phases of a round are done. Times booked after the last call are left out
    // of the medians, because medianMs cuts the lists to the finished rounds.
    void endRound() { ++m_rounds; }
    double medianMs(const std::string& phase) const
    {
        // Works on a copy padded with zeros for rounds the phase did not run in. With {800} after
        // two finished rounds the list is {800, 0}, whose upper middle is 800. A name that was not
        // timed throws.
        std::vector<double> rounds = m_ms.at(phase);
        rounds.resize(m_rounds, 0.0);
        return medianOf(rounds);
    }
    // The sum of the phases' medians.
    double totalMs() const
    {
        // This need not equal the median of whole rounds. Phases of {1, 2, 9} and {9, 2, 1} ms
        // have medians of 2 and 2, so the sum is 4, while the rounds themselves took 10, 4 and 10.
        double sum = 0.0;
        for (const std::string& phase : m_order)
            sum += medianMs(phase);
        return sum;
    }
    void print(const char* indent) const
    {
        // The shares refer to the sum of medians and not to the command's time, so they add up to
        // 100 apart from rounding.
        const double total = totalMs();
        for (const std::string& phase : m_order)
            std::printf("%s%-56s %9.3f s %5.1f %%\n", indent, phase.c_str(), medianMs(phase) / 1000.0,
                        100.0 * medianMs(phase) / total);
        std::printf("%s%-56s %9.3f s\n", indent, "sum", total / 1000.0);
    }

private:
    // The number of finished rounds, and so also the index of the round now being timed.
    std::size_t m_rounds = 0;
    // Kept beside the map because the map sorts by name, which would lose the order of the steps.
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<double>> m_ms;
};

// The engine calls of the fine registration (the command's fit check, then registerMeshes with
// the dialog's values) one by one, each phase on the stopwatch, on copies of the two meshes.
struct RegistrationSteps
{
    Phases phases;
    // Gets one entry per global pass, as featuresPerPass does. Neither is cleared by run, so a
    // second run would append to them.
    std::vector<int> fitsPerPass;
    std::vector<std::size_t> featuresPerPass;
    // The pairs of the last search, also when there were too few for a fit.
    vtkIdType lastPairs = 0;
    std::vector<V3> result;
    double before = 0.0;
    double after = 0.0;

    // Adds a mesh to the merged reference and rebuilds what the pair search needs: the links from
    // points to their cells and the locator over all points. Both describe the merged output, so
    // they are out of date as soon as another mesh is appended.
    void addReference(vtkAppendPolyData* append, vtkPointLocator* locator, vtkPolyData* data)
    {
        phases.time("reference: append, point links, point locator", [&] {
            append->AddInputData(data);
            append->Update();
            vtkPolyData* all = append->GetOutput();
            all->BuildLinks();
            locator->SetDataSet(all);
            locator->BuildLocator();
        });
    }

    void run(const qelMesh& referenceMesh, const qelMesh& movingMesh, int passes, int fine, double radius,
             double threshold)
    {
        // Works on clones, so the scene's meshes keep their start pose and can be used again.
        std::unique_ptr<qelMesh> reference(referenceMesh.getClone()), moving(movingMesh.getClone());
        before = phases.time("fit check before (median surface distance)", [&] {
            return qelMeshVtkUtil::medianSurfaceDistance(moving.get(), {reference.get()});
        });
        // Entry 0 is the reference and stays put; entry 1 is the scan that moves. They are
        // converted once, before the passes, so the scan carries its pose from one pass into the
        // next.
        std::vector<RegistrationEntry> entries(2);
        phases.time("conversion to VTK, point normals", [&] {
            qelMeshVtkUtil::toVTK(reference.get(), entries[0].polyData);
            qelMeshVtkUtil::toVTK(moving.get(), entries[1].polyData);
            for (RegistrationEntry& entry : entries)
                qelVtkRegistration::ensurePointNormals(entry.polyData);
        });
        auto source = vtkSmartPointer<vtkPoints>::New();
        auto target = vtkSmartPointer<vtkPoints>::New();
        for (int pass = 0; pass < passes; ++pass) {
            // Fresh for each pass. A kept append filter would still hold the scan from the pass
            // before, and the scan would then be paired with itself.
            auto append = vtkSmartPointer<vtkAppendPolyData>::New();
            auto locator = vtkSmartPointer<vtkPointLocator>::New();
            addReference(append, locator, entries[0].polyData);
            RegistrationEntry& entry = entries[1];
            phases.time("curvature filters (maximum, minimum)", [&] {
                // Both filters are stored in the entry, which is what featurePoints is given next;
                // it must not run before they are updated.
                for (const int type : {VTK_CURVATURE_MAXIMUM, VTK_CURVATURE_MINIMUM}) {
                    auto filter = vtkSmartPointer<vtkCurvatures>::New();
                    filter->SetInputData(entry.polyData);
                    filter->SetCurvatureType(type);
                    filter->Update();
                    (type == VTK_CURVATURE_MAXIMUM ? entry.maximumCurvature : entry.minimumCurvature) =
                        filter;
                }
            });
            // Chosen once per pass and used for all its fits. They are point numbers, which a
            // rigid motion leaves valid.
            const std::vector<vtkIdType> features = phases.time(
                "feature points", [&] { return qelVtkRegistration::featurePoints(entry, threshold); });
            featuresPerPass.push_back(features.size());
            std::array<double, 10> ring{};
            int j = 0;
            // Starts above the limit of 0.8, so the loop goes on until a real change can be
            // computed.
            double change = 1.0;
            do {
                double mean = 0.0;
                phases.time("pairs: locator queries and triangle tests", [&] {
                    qelVtkRegistration::findRegistrationCorrespondences(
                        entry, locator, features, radius, kNormalAgreement, source, target, mean);
                });
                lastPairs = source->GetNumberOfPoints();
                // A rigid fit in space needs three pairs. With fewer the pass ends with the scan
                // where it is, and the failed search is not counted as a fit.
                if (source->GetNumberOfPoints() < 3)
                    break;
                // The matrix is copied out because the transform that owns it is gone when the
                // timed step ends.
                double m[16];
                phases.time("rigid fit of the pairs (vtkLandmarkTransform)", [&] {
                    auto landmarks = vtkSmartPointer<vtkLandmarkTransform>::New();
                    landmarks->SetSourceLandmarks(source);
                    landmarks->SetTargetLandmarks(target);
                    landmarks->SetModeToRigidBody();
                    landmarks->Update();
                    vtkMatrix4x4::DeepCopy(m, landmarks->GetMatrix());
                });
                phases.time("moving the scan's points and normals",
                            [&] { qelVtkRegistration::transformRegistrationEntry(entry, m); });
                ++j;
                // The ring holds the means of the last ten fits, so slot j % 10 still has the one
                // from ten fits ago. At fit 11 that is slot 1 with the mean of fit 1: means of 5.0
                // and 4.5 give a change of 0.5, below 0.8, and the loop stops. Hence a pass makes
                // at least eleven fits unless the dialog's number of fine iterations is lower or
                // the pairs run out.
                const std::size_t s = static_cast<std::size_t>(j % 10);
                if (j >= 11)
                    change = std::fabs(mean - ring[s]);
                // Must come after the comparison, as it overwrites the old mean that was compared.
                ring[s] = mean;
            } while (change > kConvergenceLimit && j < fine);
            fitsPerPass.push_back(j);
            // Booked under the same phase as the build at the start of the pass, so that phase
            // covers two builds per pass.
            addReference(append, locator, entry.polyData);
        }
        phases.time("write-back: mesh from VTK, box, normals", [&] {
            // The box and the normals still describe the start pose after the positions are
            // written back, so they are recomputed before the second fit check.
            qelMeshVtkUtil::toQEL(entries[1].polyData, moving.get());
            moving->computeBoundingBox();
            moving->computeFacesNormals(true);
            moving->computeVerticesNormals(true);
        });
        after = phases.time("fit check after (median surface distance)", [&] {
            return qelMeshVtkUtil::medianSurfaceDistance(moving.get(), {reference.get()});
        });
        result = moving->getVertexData()->vertices;
        // Without this the round would count as unfinished and the phases would print as zero.
        phases.endRound();
    }
};

// What the peer script reported. The numbers mean something only when ran is true; until then they
// keep their zeros.
struct Open3dResult
{
    bool ran = false;
    double ms = 0.0;
    int iterations = 0;
    double fitness = 0.0;
    double rmse = 0.0;
    double matrix[16] = {};  // rows first
};

// Open3D's ICP from the identity on the two meshes' vertices and normals, until it converges.
Open3dResult runOpen3d(const AlignScene& scene, double radius, int repeats, const std::string& dir)
{
    // Each early return below hands this back untouched, with ran still false, which the caller
    // takes as no peer.
    Open3dResult r;
    const std::string source = dir + "/moving.ply", target = dir + "/reference.ply",
                      out = dir + "/open3d.txt";
    // Both meshes go out with their normals, which a point-to-plane fit needs on the target. The
    // moving one is in its start pose, so the peer begins where the command began. The next scale
    // overwrites the files.
    for (const auto& [path, mesh] : {std::pair{source, scene.moving.get()}, {target, scene.reference.get()}})
        if (!qelPLYFileHandler::Export(path.c_str(), mesh->getVertexData()->vertices,
                                       mesh->getVertexData()->normals, {}, {}, mesh->getFaceData()->triangles,
                                       "dragon"))
            return r;
    char distance[64];
    // Seventeen significant digits bring a double back exactly, so the peer searches with the very
    // radius the command used.
    std::snprintf(distance, sizeof distance, "%.17g", radius);
    ::setenv("OMP_NUM_THREADS", "1", 1);
    // The child inherits this process's environment, which is why the thread count is set first. A
    // missing interpreter and a script that fails both end here as false.
    if (!runPeerProcess({peerPython("/usr/bin/python3"), QEL_OPEN3D_SCRIPT, "--converge", source, target,
                         distance, std::to_string(repeats)},
                        out))
        return r;
    std::ifstream lines(out);
    std::string line;
    // The lines are a key followed by its values and may come in any order; unknown keys are
    // passed over. The sixteen matrix numbers have to follow their key on the same line, since the
    // stream holds just that line.
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "converged_ms")
            in >> r.ms;
        else if (key == "iterations")
            in >> r.iterations;
        else if (key == "fitness")
            in >> r.fitness;
        else if (key == "rmse")
            in >> r.rmse;
        else if (key == "matrix")
            for (double& x : r.matrix)
                in >> x;
    }
    // A time above zero doubles as the sign of success: a script that exits well without reporting
    // its time still counts as not run.
    r.ran = r.ms > 0.0;
    return r;
}

// Applies a matrix stored rows first, with the shift in entries 3, 7 and 11. An identity with m[3]
// = 5 takes (1, 2, 3) to (6, 2, 3). The last row is not used, which suits a rigid motion. Sums are
// made in double and rounded to float at the end.
std::vector<V3> transformed(const std::vector<V3>& points, const double m[16])
{
    std::vector<V3> out;
    out.reserve(points.size());
    for (const V3& p : points) {
        double o[3];
        for (int i = 0; i < 3; ++i)
            o[i] = m[4 * i] * p.x + m[4 * i + 1] * p.y + m[4 * i + 2] * p.z + m[4 * i + 3];
        out.emplace_back(float(o[0]), float(o[1]), float(o[2]));
    }
    return out;
}

// Compares vertex by vertex, so both lists must be in the same order. Lists of different length
// give NaN, which shows in the output as such instead of as a believable distance; two empty lists
// give 0.
double largestDifference(const std::vector<V3>& a, const std::vector<V3>& b)
{
    if (a.size() != b.size())
        return std::nan("");
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, double((a[i] - b[i]).length()));
    return largest;
}

// "(median of n, from a to b s)" of the rounds' milliseconds.
std::string roundsText(const std::vector<double>& ms)
{
    // Needs at least one time. {1200, 1500, 1300} becomes "(median of 3, from 1.200 to 1.500 s)";
    // the median itself is printed by the caller.
    char text[96];
    if (ms.size() == 1)
        return "(1 run)";
    std::snprintf(text, sizeof text, "(median of %zu, from %.3f to %.3f s)", ms.size(),
                  *std::min_element(ms.begin(), ms.end()) / 1000.0,
                  *std::max_element(ms.begin(), ms.end()) / 1000.0);
    return text;
}

// The unit is just a label. The error is already in it, because the compared positions are.
void printPose(const char* who, const regscene::Error& e, const std::string& unit)
{
    std::printf("    %-34s off by %.4f deg, RMS %.6g %s\n", who, e.degrees, e.rms, unit.c_str());
}

// One row of the closing table, with both times in milliseconds.
struct Summary
{
    std::string what;
    double ours;
    double peer;
    std::string peerName;
};

}  // namespace

// Each section follows the same plan: load fresh clones into the document, run the real command on
// the clock, run the peer on the same input, then repeat the engine's work in timed steps on other
// clones. The values the user would see in a dialog are read from it and handed to the peer and
// the steps, so all of them solve the same task.
int main(int argc, char** argv)
{
    // Text that is no number counts as 0 and is raised to 1, so the medians and the values read
    // from the dialogs have at least one round behind them.
    const int registrationRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string chosen = argc > 3 ? argv[3] : "align,holes,smooth";
    // A plain search in the text, so "holes,smooth" leaves out the registration and the order of
    // the names does not matter.
    const auto runs = [&chosen](const char* command) { return chosen.find(command) != std::string::npos; };
    QTemporaryDir work;
    // Settings and Documents of the run, not the user's.
    setenv("XDG_CONFIG_HOME", QDir(work.path()).filePath("config").toLocal8Bit().constData(), 1);
    // Has to happen before the application is built, since start-up code may already look up the
    // home folder.
    setenv("HOME", work.path().toLocal8Bit().constData(), 1);
    // VTK's own filters on one thread, as ours.
    setenv("VTK_SMP_BACKEND_IN_USE", "Sequential", 1);
    Nimbo::installMessageHandler();
    // Qt wants some application attributes set before the application object exists, hence this
    // order.
    Nimbo::setApplicationAttributes();
    Nimbo::NimboQApplication application(argc, argv);
    Nimbo::setApplicationIdentity();

    // The master copy. The sections clone or copy it and leave it unchanged, so they all start
    // from the same mesh.
    const std::unique_ptr<qelMesh> dragon = qelbench::readDragon();
    if (!dragon) {
        std::fprintf(stderr, "cannot read the dragon; run scripts/setup.sh\n");
        return 1;
    }
    qelVtkChain::silenceWarnings();
    qelMainWindow window;
    window.show();
    // Lets the new window handle its first events before meshes are put into its view.
    QApplication::processEvents();
    qelQGLWidget* view = window.getActiveView();
    auto* statusBar = window.findChild<QStatusBar*>("statusBar");
    if (!view || !statusBar) {
        std::fprintf(stderr, "no 3D view\n");
        return 1;
    }
    qelMeshList& document = *view->getMainDoc()->getMeshes();
    // Replaces the document's content with selected clones, in the order given. The view's GL
    // context must be current first, because buffers are created here and those of the former
    // meshes go with the clear. The clones are handed to the document and are not deleted here.
    const auto load = [&](std::initializer_list<const qelMesh*> meshes) {
        view->makeCurrent();
        document.clear();
        for (const qelMesh* mesh : meshes) {
            qelMesh* copy = mesh->getClone();
            copy->setPicked(true);
            copy->createBuffers();
            document.add(copy);
        }
        QApplication::processEvents();
    };
    // Pending events are handled first, so that a message still in the queue reaches the bar
    // before it is read.
    const auto status = [&] {
        QApplication::processEvents();
        return statusBar->currentMessage().toStdString();
    };
    std::printf("Stanford dragon: %zu vertices, %zu triangles; %d registration round(s), %d round(s) of the "
                "rest\n",
                dragon->getVertexData()->vertices.size(), dragon->getFaceData()->triangles.size(),
                registrationRounds, rounds);
    std::vector<Summary> summary;

    // ---- Fine Registration
    for (const auto& [scale, name, unit] :
         {std::tuple{1.0f, "metres", "m"}, {1000.0f, "millimetres", "mm"}}) {
        // Leaves the loop for both scales at once, as the choice of commands does not depend on
        // the scale.
        if (!runs("align"))
            break;
        const AlignScene scene(*dragon, scale);
        std::printf(
            "\nFine Registration, the dragon in %s, a copy turned by 2 deg and shifted by 2 %% of its "
            "largest side:\n",
            name);
        printPose("start:", regscene::errorOf(scene.moving->getVertexData()->vertices, scene.truth), unit);

        // Filled from the dialog in the rounds below, then used for the peer and for the engine
        // steps.
        int passes = 0, fine = 0;
        double radius = 0.0, threshold = 0.0;
        std::vector<double> commandMs;
        std::vector<V3> commandResult;
        std::string said;
        for (int round = 0; round < registrationRounds; ++round) {
            // The command moves the mesh in the document, so without a reload the second round
            // would start from an aligned pose and measure much less work.
            load({scene.reference.get(), scene.moving.get()});
            QElapsedTimer clock;
            // Set up before the command starts, since the call below does not return until its
            // dialog has been closed and the work is done.
            acceptNextDialog(&clock, "Fit to Shells", [&](QWidget* dialog) {
                passes = dialog->findChild<QSpinBox*>("Global Iterations:")->value();
                fine = dialog->findChild<QSpinBox*>("Fine Iterations:")->value();
                radius = dialog->findChild<QDoubleSpinBox*>("Overlap Radius:")->value();
                threshold = dialog->findChild<QDoubleSpinBox*>("Threshold:")->value();
            });
            window.p_align_action_cb();
            commandMs.push_back(clock.nsecsElapsed() / 1e6);
            said = status();
            // Index 1 is the moving mesh, because load added the reference first. The positions
            // are copied out, as the next load clears the document.
            commandResult = document.get(1)->getVertexData()->vertices;
        }
        const double ours = medianOf(commandMs);
        std::printf(
            "  dialog: %d global iterations, %d fine iterations, overlap radius %.6g %s (Fit to Shells), "
            "threshold %.3g\n",
            passes, fine, radius, unit, threshold);
        std::printf("  ours, the command from Ok:          %10.3f s %s; status \"%s\"\n", ours / 1000.0,
                    roundsText(commandMs).c_str(), said.c_str());
        printPose("ours:", regscene::errorOf(commandResult, scene.truth), unit);

        // The peer repeats itself by the second round count, not the registration's. It gets the
        // scene's own meshes, which the command did not touch.
        const Open3dResult peer = runOpen3d(scene, radius, rounds, work.path().toStdString());
        if (peer.ran) {
            std::printf("  Open3D point-to-plane ICP:          %10.3f s (median of %d), %d iterations to "
                        "convergence, fitness %.4f, inlier RMSE %.6g %s\n",
                        peer.ms / 1000.0, rounds, peer.iterations, peer.fitness, peer.rmse, unit);
            // The peer returns a motion and no mesh, so the motion is applied to the start
            // positions before comparing with the truth.
            printPose("Open3D:",
                      regscene::errorOf(transformed(scene.moving->getVertexData()->vertices, peer.matrix),
                                        scene.truth),
                      unit);
            std::printf("  ours / Open3D: %.1fx\n", ours / peer.ms);
            summary.push_back({std::string("Fine Registration, ") + name, ours, peer.ms, "Open3D ICP"});
        } else {
            std::printf("  Open3D did not run (apt-get install python3-open3d, or set QEL_PYTHON)\n");
        }

        // Run once whatever the round count, so the phases below are single times. Their sum can
        // exceed the command's median, which makes the difference printed under them negative.
        RegistrationSteps steps;
        steps.run(*scene.reference, *scene.moving, passes, fine, radius, threshold);
        std::printf("  where our time goes: the command's engine calls step by step on fresh copies\n");
        steps.phases.print("    ");
        std::printf(
            "    the command's time minus the sum (copies, worker thread, busy dialog, view, write-back; "
            "separate runs, so the machine's load moves it): %.3f s\n",
            (ours - steps.phases.totalMs()) / 1000.0);
        std::printf("    fits per pass:");
        for (int fits : steps.fitsPerPass)
            std::printf(" %d", fits);
        std::printf("; feature points per pass:");
        for (std::size_t features : steps.featuresPerPass)
            std::printf(" %zu", features);
        std::printf(" of %zu points; pairs in the last fit: %lld\n",
                    scene.moving->getVertexData()->vertices.size(), static_cast<long long>(steps.lastPairs));
        std::printf("    median surface distance before %.6g %s, after %.6g %s\n", steps.before, unit,
                    steps.after, unit);
        // A difference near zero shows that the steps did the same work as the command, so their
        // times may stand for it. It reads nan if the vertex counts differ.
        std::printf("    the steps' pose against the command's: largest vertex difference %.3g %s\n",
                    largestDifference(steps.result, commandResult), unit);
    }

    // ---- Close Holes
    vtkSmartPointer<vtkPolyData> dragonData;
    {
        // Converted once and off the clock, as the input of both VTK chains below. A clone is used
        // because the conversion takes a mesh it may change.
        std::unique_ptr<qelMesh> copy(dragon->getClone());
        if (!qelMeshVtkUtil::toVTK(copy.get(), dragonData)) {
            std::fprintf(stderr, "cannot convert the dragon\n");
            return 1;
        }
    }
    if (runs("holes")) {
        std::printf("\nClose Holes on the dragon (metres), the hole size the command offers:\n");
        std::vector<double> commandMs, vtkMs;
        Phases steps, peerSteps;
        double holeSize = 0.0;
        long ourAdded = 0, vtkAdded = 0;
        for (int round = 0; round < rounds; ++round) {
            load({dragon.get()});
            // Compared with the count after the command. Both are made signed before the
            // subtraction, so a net loss of faces comes out negative instead of wrapping round.
            const unsigned int before = document.nbFacesTotal();
            QElapsedTimer clock;
            // The empty text means no extra button is pressed; the offered size is read and
            // accepted as it stands.
            acceptNextDialog(&clock, QString(), [&](QWidget* dialog) {
                holeSize = dialog->findChild<QDoubleSpinBox*>()->value();
            });
            window.p_repair_action_cb();
            commandMs.push_back(clock.nsecsElapsed() / 1e6);
            ourAdded = long(document.nbFacesTotal()) - long(before);

            // Filters made before the clock starts, as a program keeps its pipeline.
            auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
            // With tolerance 0 only points at the same position are merged. Without the merge,
            // triangles that meet in duplicate vertices would look like open borders to the hole
            // filter.
            clean->SetTolerance(0.0);
            auto fill = vtkSmartPointer<vtkFillHolesFilter>::New();
            fill->SetHoleSize(holeSize);
            auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
            // Consistent ordering turns the new faces the way their neighbours face. Splitting is
            // off because it would duplicate vertices along sharp edges.
            normals->ConsistencyOn();
            normals->SplittingOff();
            normals->ComputeCellNormalsOn();

            // The winding repair takes a list, so the mesh is put into one. The list is made anew
            // in each round, and the plain pointer is used only while it exists.
            qelMeshList list;
            qelMesh* mesh = dragon->getClone();
            mesh->setPicked(true);
            list.add(mesh);
            steps.time("hole filling (to VTK, cleaning, filling, normals, back)",
                       [&] { qelMeshVtkUtil::meshFillHolesFilter(mesh, holeSize); });
            // Filling changes the faces, so the derived data is rebuilt, and it has to be ready
            // before the winding repair, which judges the faces by these normals.
            steps.time("properties, box, face and vertex normals", [&] {
                mesh->accumulateProperties();
                mesh->computeBoundingBox();
                mesh->computeFacesNormals(true);
                mesh->computeVerticesNormals(true);
            });
            steps.time("winding repair by normals (5 passes)",
                       [&] { qelMeshFunctions::fixFaceWindingUsingVertexAndFaceNormals(&list, 5); });

            vtkSmartPointer<vtkPolyData> filled;
            const auto start = Clock::now();
            // Each filter gets the finished output of the one before as plain data, so its update
            // does its own work only and the stage times do not overlap.
            peerSteps.time("vtkCleanPolyData", [&] {
                clean->SetInputData(dragonData);
                clean->Update();
            });
            peerSteps.time("vtkFillHolesFilter", [&] {
                fill->SetInputData(clean->GetOutput());
                fill->Update();
            });
            peerSteps.time("vtkPolyDataNormals, consistent ordering", [&] {
                normals->SetInputData(fill->GetOutput());
                normals->Update();
            });
            vtkMs.push_back(msSince(start));
            steps.endRound();
            peerSteps.endRound();
            // A net number: triangles that collapse in the cleaning are no longer polygons and
            // count against the filled ones.
            vtkAdded = long(normals->GetOutput()->GetNumberOfPolys()) - long(dragonData->GetNumberOfPolys());
        }
        const double ours = medianOf(commandMs), peer = medianOf(vtkMs);
        std::printf("  hole size %.6g m; faces added: ours %ld, VTK %ld\n", holeSize, ourAdded, vtkAdded);
        std::printf("  ours, the command from Ok:          %10.3f s %s; status \"%s\"\n", ours / 1000.0,
                    roundsText(commandMs).c_str(), status().c_str());
        std::printf("  VTK clean + fill holes + normals:   %10.3f s %s\n", peer / 1000.0,
                    roundsText(vtkMs).c_str());
        std::printf("  ours / VTK: %.2fx\n", ours / peer);
        std::printf("  where our time goes: the command's engine calls step by step (medians of %d rounds)\n",
                    rounds);
        steps.print("    ");
        std::printf("  VTK's stages (medians of %d rounds)\n", rounds);
        peerSteps.print("    ");
        summary.push_back({"Close Holes", ours, peer, "VTK filters"});
    }

    // ---- The first SMOOTH
    if (runs("smooth")) {
        std::printf("\nThe first SMOOTH on the dragon (metres): one Laplacian pass, border kept:\n");
        std::vector<double> commandMs, vtkMs;
        Phases steps, peerSteps;
        std::vector<V3> ourPoints;
        for (int round = 0; round < rounds; ++round) {
            // Keeps every round a first SMOOTH; otherwise the second would begin with already
            // smoothed positions.
            load({dragon.get()});
            QElapsedTimer clock;
            // This command opens no dialog, so the clock simply starts right before the call.
            clock.start();
            window.p_smooth_action_cb();
            commandMs.push_back(clock.nsecsElapsed() / 1e6);

            std::unique_ptr<qelMesh> mesh(dragon->getClone());
            const auto& vd = mesh->getVertexData();
            const auto& fd = mesh->getFaceData();
            // The steps build on each other: the face neighbours are derived from the vertex
            // neighbours, and the border flags that come with them must be there before a pass
            // that keeps the border.
            steps.time("vertex neighbours (merging coincident vertices first)",
                       [&] { qelMeshData::accumulateVertexNeighbors(fd, vd, true, true); });
            steps.time("face neighbours and border flags", [&] {
                qelMeshData::accumulateFaceNeighbors(fd->triangles, vd->vertexNeighbors, fd->faceNeighbors,
                                                     vd->edgeFlags);
            });
            steps.time("Laplacian pass", [&] { mesh->basicLaplacianSmoothing(1, true); });
            steps.time("box, face and vertex normals", [&] {
                mesh->computeBoundingBox();
                mesh->recomputeFacesNormals(true);
                mesh->recomputeVerticesNormals(true);
            });
            // Taken after the merge of coincident vertices, so it can be shorter than the dragon's
            // own list. The comparison after the loop uses the last round's copy.
            ourPoints = vd->vertices;

            auto smooth = vtkSmartPointer<vtkSmoothPolyDataFilter>::New();
            // With one iteration and factor 1 a vertex goes all the way to the mean of its
            // neighbours: from 2 with a mean of 5 it lands on 5, where a factor of 0.1 would reach
            // 2.3. Boundary smoothing is turned off to keep the border, as ours does.
            smooth->SetNumberOfIterations(1);
            smooth->SetRelaxationFactor(1.0);
            smooth->SetConvergence(0.0);
            smooth->FeatureEdgeSmoothingOff();
            smooth->BoundarySmoothingOff();
            auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
            normals->SplittingOff();
            // Off here, unlike in Close Holes: smoothing moves vertices and leaves the order of
            // the corners alone, so there is nothing to reorder.
            normals->ConsistencyOff();
            normals->ComputeCellNormalsOn();
            const auto start = Clock::now();
            peerSteps.time("vtkSmoothPolyDataFilter", [&] {
                smooth->SetInputData(dragonData);
                smooth->Update();
            });
            peerSteps.time("vtkPolyDataNormals", [&] {
                normals->SetInputData(smooth->GetOutput());
                normals->Update();
            });
            vtkMs.push_back(msSince(start));
            steps.endRound();
            peerSteps.endRound();
        }
        const double ours = medianOf(commandMs), peer = medianOf(vtkMs);
        std::printf("  ours, the command:                  %10.3f s %s\n", ours / 1000.0,
                    roundsText(commandMs).c_str());
        std::printf("  VTK smooth (1 iteration) + normals: %10.3f s %s\n", peer / 1000.0,
                    roundsText(vtkMs).c_str());
        {
            // Ours merges coincident vertices first; VTK's filter is given the merged dragon. It moves
            // each vertex using the neighbours it already moved, so most land a little apart.
            std::unique_ptr<qelMesh> merged(dragon->getClone());
            // Counted before the merge; less the size of our result it gives the number of
            // vertices merged away.
            const std::size_t before = merged->getVertexData()->vertices.size();
            // Called for its merge. The two results are compared index by index, which needs the
            // same vertices in the same order on both sides.
            qelMeshData::accumulateVertexNeighbors(merged->getFaceData(), merged->getVertexData(), false,
                                                   false);
            vtkSmartPointer<vtkPolyData> mergedData;
            qelMeshVtkUtil::toVTK(merged.get(), mergedData);
            // The same settings as the timed filter, so the distance printed belongs to the step
            // that was timed. This run is off the clock.
            auto smooth = vtkSmartPointer<vtkSmoothPolyDataFilter>::New();
            smooth->SetNumberOfIterations(1);
            smooth->SetRelaxationFactor(1.0);
            smooth->SetConvergence(0.0);
            smooth->FeatureEdgeSmoothingOff();
            smooth->BoundarySmoothingOff();
            smooth->SetInputData(mergedData);
            smooth->Update();
            std::vector<V3> vtkPoints;
            std::size_t apart = 0;
            for (vtkIdType i = 0; i < smooth->GetOutput()->GetNumberOfPoints(); ++i) {
                double p[3];
                smooth->GetOutput()->GetPoint(i, p);
                // Rounded to float like our own positions, so that extra digits do not count as a
                // difference.
                vtkPoints.emplace_back(float(p[0]), float(p[1]), float(p[2]));
                // Adds 1 for a vertex more than a micrometre away. The index test guards the
                // lookup in case VTK returns more points than ours; the largest difference is then
                // nan.
                apart += i < vtkIdType(ourPoints.size()) &&
                         (vtkPoints.back() - ourPoints[std::size_t(i)]).length() > 1e-6f;
            }
            std::printf(
                "  ours merges %zu coincident vertices first; VTK on the merged dragon (moving vertices in "
                "place) lands within %.3g m of ours (%zu of %zu vertices more than 1e-6 m apart)\n",
                before - ourPoints.size(), largestDifference(ourPoints, vtkPoints), apart, ourPoints.size());
        }
        std::printf("  ours / VTK: %.2fx\n", ours / peer);
        std::printf("  where our time goes: the command's engine calls step by step (medians of %d rounds)\n",
                    rounds);
        steps.print("    ");
        std::printf("  VTK's stages (medians of %d rounds)\n", rounds);
        peerSteps.print("    ");
        summary.push_back({"first SMOOTH", ours, peer, "VTK filters"});
    }

    // The meshes' GL buffers go while the window and its context still exist.
    view->makeCurrent();
    document.clear();
    std::printf("\n%-36s %12s %12s %12s\n", "command (medians)", "ours (s)", "peer (s)", "ours / peer");
    // Rows appear in the order the sections ran. A registration without a peer has no row, since
    // there is no ratio to show.
    for (const Summary& s : summary)
        std::printf("%-36s %12.3f %12.3f %11.2fx  (%s)\n", s.what.c_str(), s.ours / 1000.0, s.peer / 1000.0,
                    s.ours / s.peer, s.peerName.c_str());
    double load1 = 0.0, load5 = 0.0, load15 = 0.0;
    // Gives the averages over 1, 5 and 15 minutes, a hint of how far other work disturbed the
    // times. Where the file cannot be read the line is left out.
    if (std::ifstream("/proc/loadavg") >> load1 >> load5 >> load15)
        std::printf("load average at the end: %.2f %.2f %.2f\n", load1, load5, load15);
    return 0;
}
