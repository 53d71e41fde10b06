// The mesh commands of the main window: registration, alignment, hole closing, smoothing,
// merging, remeshing, the hand-off to the external viewer, the statistics window, the
// selection and visibility switches, the gizmo, centring and removal.
#include "qelMainWindow.h"

#include "getAppDocumentsPath.h"
#include "qelLengthPrecision.h"
#include "qelMeshWorkCopy.h"
#include "qelQBusyRunner.h"
#include "qelQCVCameraDialog.h"
#include "qelQCenteralMdiArea.h"
#include "qelQGLWidget.h"
#include "qelQInputDialog.h"
#include "qelQLeftDockWidget.h"
#include "qelQMeshDataTreeWidget.h"
#include "qelQProjectTree.h"
#include "qelQShellsItems.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelGizmoWidget.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshFunctions.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelTrackball.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkImplimentation.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace QVD {

namespace {

// Serves as the open upper end of the parameter rows. A double holds it exactly, so the cast back
// to int for integer rows cannot overflow.
constexpr int kIntMax = std::numeric_limits<int>::max();
// Milliseconds, so an outcome text stays readable for ten seconds.
constexpr int kStatusTimeout = 10000;

// One row of a parameter dialog; integer rows ignore the decimals. A length row shows as many
// decimals, and steps as finely, as the scale of the meshes needs (never fewer decimals than
// the row's own).
struct ParameterRow
{
    // Kept untranslated; the dialog's constructor passes it through tr when it builds the row.
    const char* label;
    bool integer;
    // Integer rows share these double fields with the real rows and are cast back when their spin
    // box is made.
    double value;
    double minimum;
    double maximum;
    int decimals;
    double step;
    const char* toolTip;
    // Rows that leave this out, such as iteration counts, thresholds and tolerances, keep their
    // own decimals and step whatever the scale is.
    bool length = false;
};

// The form of a mesh command, built for one run; the caller reads the rows after it was
// accepted. `scale` is the size of the meshes the lengths are about.
class ParameterDialog
{
public:
    // Builds the inputs in the order of the list, and that position is the row number real() and
    // value() take. Inserting or moving a row therefore means changing every index its command
    // uses. A scale of 0, the default, leaves length rows with their own decimals and step.
    ParameterDialog(const QString& title, const QString& styleSheet, std::initializer_list<ParameterRow> rows,
                    bool restoreRows, double scale = 0.0)
        : dialog(std::make_unique<qelQInputDialog>(title, 10, 10)), restoreRows(restoreRows)
    {
        dialog->setStyleSheet(styleSheet);
        dialog->setWindowModality(Qt::ApplicationModal);
        layout = dialog->addGroupBox("widgets_layout", 10, 10, QString());
        for (const ParameterRow& row : rows) {
            QWidget* input = nullptr;
            if (row.integer) {
                input = dialog->addSpinBox(layout, QObject::tr(row.label), int(row.value), int(row.minimum),
                                           int(row.maximum), int(row.step));
            } else {
                // The decimals come first because the step may not be finer than they can show.
                // For a scale of 0.15, a row with 1 decimal and a step of 0.1 gets 4 decimals; 0.1
                // is more than a tenth of the scale, so the step becomes 0.001.
                const int decimals =
                    row.length ? qelLengthPrecision::decimals(scale, row.decimals) : row.decimals;
                const double step =
                    row.length ? qelLengthPrecision::step(scale, row.step, decimals) : row.step;
                // The spin box rounds its value to the decimals given here, so too few of them
                // would change a small default and not merely its display.
                input = dialog->addDoubleSpinBox(layout, QObject::tr(row.label), row.value, row.minimum,
                                                 row.maximum, decimals, step);
            }
            input->setToolTip(QObject::tr(row.toolTip));
            inputs.push_back(input);
        }
    }

    // A button below the rows.
    QPushButton* addButton(const QString& text) { return dialog->addPushButtonRow(layout, text); }
    // A line of text across the form, below everything added before.
    QLabel* addNote()
    {
        // The dialog is the parent and deletes the label; callers only borrow the pointer, for as
        // long as the ParameterDialog lives.
        auto* note = new QLabel(dialog.get());
        note->setObjectName("note");
        note->setWordWrap(true);
        // The row count of the grid is the first free row, and the label spans the label and input
        // columns.
        layout->addWidget(note, layout->rowCount(), 0, 1, 2);
        return note;
    }

    // Adds the button group below everything present, so the rows, extra buttons and notes have to
    // be in place before. Meant to be called once per dialog, since each call would add another
    // group and another pair of buttons.
    bool exec()
    {
        QGridLayout* buttons = dialog->addGroupBox("dialog_button_box_layout", 10, 10, QString());
        buttons->addWidget(dialog->findChild<QDialogButtonBox*>());
        dialog->addOkButton(QObject::tr("Ok"));
        dialog->addCancelButton(QObject::tr("Cancel"));
        // Stored values replace the defaults, which is possible only now that all the rows exist.
        if (restoreRows)
            dialog->readSettings();
        return execDialog(dialog.get());
    }
    // Valid only for a row declared as real: the cast is unchecked, and an integer row holds a
    // QSpinBox, which is an unrelated class.
    QDoubleSpinBox* real(std::size_t row) const { return static_cast<QDoubleSpinBox*>(inputs[row]); }
    double value(std::size_t row) const
    {
        // The checked cast tells integer rows from real ones, so callers can read either kind by
        // its number. A double holds each int exactly, and the commands cast counts and Ids back
        // without loss.
        if (auto* spinBox = qobject_cast<QSpinBox*>(inputs[row]))
            return spinBox->value();
        return real(row)->value();
    }
    // The context object for connections whose lambdas refer to this dialog: Qt drops them when
    // the widget is destroyed, so none runs on a dead reference.
    QWidget* widget() const { return dialog.get(); }

private:
    std::unique_ptr<qelQInputDialog> dialog;
    QGridLayout* layout = nullptr;
    bool restoreRows;
    // Borrowed from the dialog, which owns the widgets; the index is the row number.
    std::vector<QWidget*> inputs;
};

// Converts to seconds with three decimals, so 1234567890 ns reads "1.235".
QString secondsText(qint64 nanoseconds)
{
    return QString::number(double(nanoseconds) / 1e9, 'f', 3);
}

// One hundredth of the box diagonal of the last selected mesh; 0.01 when none is selected.
double defaultHoleSize(const qelMeshList& meshes)
{
    // Each later hit overwrites the earlier one, so list order decides which mesh counts. A last
    // selected mesh with a diagonal of 50 gives 0.5.
    const qelMesh* last = nullptr;
    for (const qelMesh* mesh : meshes.getList()) {
        if (mesh && mesh->isPicked())
            last = mesh;
    }
    if (!last)
        return 0.01;
    const AABB<float>& box = *last->getBBox();
    return (box.getMaxPoint() - box.getMinPoint()).length() / 100.0;
}

// Keeps the list's order and skips null entries. The order matters to registrationFit, which takes
// the first mesh as the fixed reference. The pointers are borrowed and hold only while the list
// keeps the meshes.
std::vector<qelMesh*> selectedMeshes(const qelMeshList& meshes)
{
    std::vector<qelMesh*> selected;
    for (qelMesh* mesh : meshes.getList()) {
        if (mesh && mesh->isPicked())
            selected.push_back(mesh);
    }
    return selected;
}

// The box around the selected meshes, or around every mesh when none is selected; null when
// the meshes have no box.
AABB<float> workBox(const qelMeshList& meshes)
{
    AABB<float> box;
    std::vector<qelMesh*> chosen = selectedMeshes(meshes);
    if (chosen.empty()) {
        for (qelMesh* mesh : meshes.getList())
            if (mesh)
                chosen.push_back(mesh);
    }
    // Meshes without vertices add nothing, so they neither stretch the box nor stop the others
    // from being measured. If none has vertices the box stays null, which the size helpers below
    // answer with 0 or a text.
    for (qelMesh* mesh : chosen)
        if (mesh->getVertexData() && !mesh->getVertexData()->vertices.empty())
            box.add(*mesh->getBBox());
    return box;
}

// A null box has no corners worth subtracting, so it counts as size 0. A box of 2 x 1 x 0.5 gives
// 2.
double largestSide(const AABB<float>& box)
{
    if (box.isNull())
        return 0.0;
    const Vector3<float> size = box.getMaxPoint() - box.getMinPoint();
    return std::max({double(size.x), double(size.y), double(size.z)});
}

// The 0 of a null box makes qelLengthPrecision fall back to the row's own decimals and step.
double diagonal(const AABB<float>& box)
{
    return box.isNull() ? 0.0 : double((box.getMaxPoint() - box.getMinPoint()).length());
}

// A length as the user reads it next to the meshes: three significant digits.
QString lengthText(double length)
{
    // The 'g' format counts significant digits, not decimals: 0.012345 reads "0.0123", while
    // 1234.5 turns into "1.23e+03".
    return QString::number(length, 'g', 3);
}

QString sizeText(const AABB<float>& box)
{
    if (box.isNull())
        return QObject::tr("no size");
    const Vector3<float> size = box.getMaxPoint() - box.getMinPoint();
    return QObject::tr("%1 x %2 x %3").arg(lengthText(size.x), lengthText(size.y), lengthText(size.z));
}

// How far the selected shells lie from each other: the mean, over every shell but the first
// (the reference), of its median distance to the others; -1 when nothing can be measured.
double registrationFit(const std::vector<qelMesh*>& picked)
{
    // With shells at median distances 0.2 and 0.4 from their others, the result is 0.3. The
    // reference gets no distance of its own but is among the others of each remaining shell. Fewer
    // than two shells leave the loop unentered and give -1.
    double sum = 0.0;
    int measured = 0;
    for (std::size_t i = 1; i < picked.size(); ++i) {
        std::vector<qelMesh*> others = picked;
        // The shell itself has to go, or its distance to the set would be zero everywhere.
        others.erase(others.begin() + std::ptrdiff_t(i));
        const double distance = qelMeshVtkUtil::medianSurfaceDistance(picked[i], others);
        // A negative result means this shell could not be measured. It is left out of both sum and
        // count, so it cannot pull the mean down.
        if (distance >= 0.0) {
            sum += distance;
            ++measured;
        }
    }
    return measured > 0 ? sum / measured : -1.0;
}

// Along its largest side a merge grid needs this many samples to hold a shape.
constexpr int kCoarsestGrid = 10;

struct MergeSizes
{
    // Both are lengths in the units of the meshes, not ratios.
    double voxel;
    double distance;
};

// A voxel of a hundredth of the largest side, and a distance band of four voxels, enough for
// the contour to close over scans that lie a little apart.
MergeSizes fittingMergeSizes(const AABB<float>& box)
{
    // A largest side of 2 gives a voxel of 0.02 and a distance of 0.08. A null box gives 0 for
    // both.
    const double voxel = largestSide(box) / 100.0;
    return {voxel, 4.0 * voxel};
}

// Lays the corners out as minimum and maximum for each axis in turn, the order VTK uses for
// bounds. Callers take data() of the returned temporary, which lives only to the end of the full
// expression, so that pointer must not be kept.
std::array<double, 6> boxBounds(const AABB<float>& box)
{
    const Vector3<float>& lo = box.getMinPoint();
    const Vector3<float>& hi = box.getMaxPoint();
    return {lo.x, hi.x, lo.y, hi.y, lo.z, hi.z};
}

// The grid the merger samples for shells in the box, as the user reads it.
QString gridText(const AABB<float>& box, double voxelSize)
{
    if (box.isNull())
        return QObject::tr("no grid");
    qelMeshVtkUtil::MergerGrid grid;
    // A refused grid has two readings: with a positive voxel size it would exceed the sample
    // limit, and with a size of 0 or less there is no grid at all.
    if (!qelMeshVtkUtil::volumetricMergerGrid(boxBounds(box).data(), voxelSize, grid))
        return voxelSize > 0.0 ? QObject::tr("over %1 samples").arg(qelMeshVtkUtil::kMaxMergeGridPoints)
                               : QObject::tr("no grid");
    return QObject::tr("a grid of %1 x %2 x %3 samples")
        .arg(grid.coreDimensions[0])
        .arg(grid.coreDimensions[1])
        .arg(grid.coreDimensions[2]);
}

// Separate texts for one and for several, so each can be translated whole. Zero takes the plural
// form.
QString shellsText(std::size_t count)
{
    return count == 1 ? QObject::tr("1 shell") : QObject::tr("%1 shells").arg(count);
}

// The difference of two face totals as the user reads it: added or deleted, never a wrapped
// unsigned number. An unchanged total reads as added or deleted faces as the command words it.
QString faceChangeText(unsigned int before, unsigned int after, bool unchangedAsAdded)
{
    // Comparing first keeps the unsigned subtraction from going below zero: 500 to 480 reads
    // "Deleted faces: 20". At 500 to 500 the flag decides between "Added faces: 0", used by hole
    // closing, and "Deleted faces: 0", used by remeshing.
    if (after > before || (unchangedAsAdded && after == before))
        return QObject::tr("Added faces: %1").arg(after - before);
    return QObject::tr("Deleted faces: %1").arg(before - after);
}

}  // namespace

// Returns the view only when it also has a mesh list; otherwise the result and the out parameter
// are both null, so callers need to test just one of them. The list is borrowed from the view's
// document.
qelQGLWidget* qelMainWindow::getActiveViewDocument(qelMeshList*& meshes) const
{
    qelQGLWidget* view = getActiveView();
    meshes = view && view->getMainDoc() ? view->getMainDoc()->getMeshes().get() : nullptr;
    return meshes ? view : nullptr;
}

void qelMainWindow::updateBuffersOfEveryView(int mask)
{
    // Sub-windows can hold widgets other than 3D views; the cast gives null for those and for an
    // empty window, and they are passed over.
    for (QMdiSubWindow* window : qelQCenteralMdiArea::getInstance()->subWindowList()) {
        if (auto* view = qobject_cast<qelQGLWidget*>(window->widget()))
            view->updateBuffers(mask);
    }
}

// Runs the operation through the busy runner on copied meshes, so the document's meshes stay as
// they are until the caller writes results back. False means cancelled or failed. The seconds text
// tells these apart: it is filled only when the run finished, so callers pass in an empty string
// and test it afterwards.
bool qelMainWindow::runOnCopies(const QString& command, const std::shared_ptr<qelMeshWorkCopy>& work,
                                std::function<bool(qelMeshWorkCopy&)> operation, QString* seconds)
{
    struct Outcome
    {
        bool done = false;
        qint64 nanoseconds = 0;
    };
    // Shared rather than local because after a cancel this function returns while the worker may
    // still be writing its result.
    const auto outcome = std::make_shared<Outcome>();
    // The worker holds the copies and the outcome: a cancelled run frees them when it ends.
    const bool finished = busyRunner->run(command, [work, operation, outcome] {
        QElapsedTimer clock;
        clock.start();
        outcome->done = operation(*work);
        outcome->nanoseconds = clock.nsecsElapsed();
    });
    // The outcome must not be read on this path, since the worker may not be done with it.
    if (!finished)
        return false;
    if (seconds)
        *seconds = secondsText(outcome->nanoseconds);
    return outcome->done;
}

// Registers copies of the shells, measures the fit before and after, and moves the real shells
// only when something moved and the fit did not get worse. The dialog needs two shells in the
// list; whether two are selected shows only when the registration fails.
void qelMainWindow::p_align_action_cb()
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes))
        return;
    if (meshes->getSize() < 2) {
        showStatusMessage(tr("Couldn't perform Fine Registration! There must be at least two shells!"),
                          kStatusTimeout);
        return;
    }
    const AABB<float> box = workBox(*meshes);
    ParameterDialog dialog(
        "Fine Registration", styleSheetText,
        {{"Global Iterations:", true, 9, 1, kIntMax, 0, 1,
          "Specify the number of times the algorithm should run."},
         {"Fine Iterations:", true, 100, 1, kIntMax, 0, 1,
          "Specify the number of iterations for the optimization."},
         {"Overlap Radius:", false, 1.0, 0, kIntMax, 1, 0.1,
          "Specify the radius around a point for optimization.\nIf the minimum distance between two patches "
          "is "
          "more than this value,\nthen alignment may not occur. This value must be bigger\nthan the minimum "
          "distance between two patches.",
          true},
         {"Threshold:", false, 0.5, 0, kIntMax, 1, 0.1,
          "Specify the curvature threshold value. Lower value increases the accuracy."}},
        false, diagonal(box));
    // A radius beyond the shells' size pairs every point with far-away surface; a twentieth of
    // their largest side reaches across the gap between two scans that are roughly in place.
    const double fittingRadius = largestSide(box) / 20.0;
    // Built before exec(), which places the Ok and Cancel buttons underneath.
    QPushButton* fit = dialog.addButton(tr("Fit to Shells"));
    // Row 2 is the overlap radius in the list above. The fitting value is captured by copy, and
    // for a largest side of 2 it is 0.1.
    QObject::connect(fit, &QPushButton::clicked, dialog.widget(),
                     [&dialog, fittingRadius] { dialog.real(2)->setValue(fittingRadius); });
    dialog.addNote()->setText(
        tr("The shells span %1 units. The overlap radius is a length in these units: larger than the "
           "gap between the scans, well below their size (Fit to Shells: %2).")
            .arg(sizeText(box), lengthText(fittingRadius)));
    if (!dialog.exec())
        return;
    const int globalPasses = int(dialog.value(0));
    const int fineIterations = int(dialog.value(1));
    const double overlapRadius = dialog.value(2);
    const double threshold = dialog.value(3);

    struct Fit
    {
        std::vector<unsigned int> moved;
        double before = -1.0;
        double after = -1.0;
    };
    // Shared with the worker for the same reason as the copies: a cancelled run may still write to
    // it after this method has returned.
    const auto fitted = std::make_shared<Fit>();
    // The whole list is copied, selected or not; the operation picks the selected ones out of the
    // copies again.
    const auto work = std::make_shared<qelMeshWorkCopy>(meshes->getList());
    QString seconds;
    const bool registered = runOnCopies(
        tr("Fine Registration"), work,
        [=](qelMeshWorkCopy& copies) {
            const std::vector<qelMesh*> picked = selectedMeshes(copies.copies());
            // Taken before the registration changes the copies. The same pointers are measured
            // again afterwards, so both figures describe the same shells.
            fitted->before = registrationFit(picked);
            if (!qelMeshVtkUtil::registerMeshes(&copies.copies(), globalPasses, fineIterations, overlapRadius,
                                                threshold, 0.8, 0.0001, &fitted->moved))
                return false;
            fitted->after = registrationFit(picked);
            return true;
        },
        &seconds);
    if (!registered) {
        // An empty text means the run never finished. Otherwise the selection is counted to tell
        // the user whether too few shells or missing triangles stood in the way.
        if (seconds.isEmpty())
            showStatusMessage(tr("Fine Registration cancelled."), kStatusTimeout);
        else if (selectedMeshes(*meshes).size() < 2)
            showStatusMessage(tr("Couldn't perform Fine Registration! Select at least two shells."),
                              kStatusTimeout);
        else
            showStatusMessage(tr("Couldn't perform Fine Registration! The selected shells need triangles."),
                              kStatusTimeout);
        return;
    }
    // The registration can succeed without moving a shell, so this case has its own message and
    // ends before the fits are compared.
    if (fitted->moved.empty()) {
        showStatusMessage(tr("Fine Registration moved nothing: no feature point met another shell within the "
                             "overlap radius %1.")
                              .arg(lengthText(overlapRadius)),
                          kStatusTimeout);
        return;
    }
    // A fit that ends further from the reference than it started is no registration.
    if (fitted->after > fitted->before * 1.01 + 1e-9 * diagonal(box)) {
        // The limit is one percent over the starting distance plus a sliver of the diagonal, which
        // absorbs rounding when the start is close to zero. From 0.02, an end of 0.0201 passes and
        // 0.0203 lands here. Leaving without a write-back is what keeps the shells in place.
        showStatusMessage(tr("Fine Registration made the fit worse (median distance %1 to %2): the shells "
                             "stay where they were. Try a smaller overlap radius, or align them first.")
                              .arg(lengthText(fitted->before), lengthText(fitted->after)),
                          kStatusTimeout);
        return;
    }
    // Only selected shells were up for registration, so the other copies are dropped without
    // touching their originals.
    for (std::size_t i = 0; i < work->size(); ++i) {
        if (work->copy(i)->isPicked())
            work->writeBack(i, *meshes);
    }
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Registration done! (%1 sec)").arg(seconds), kStatusTimeout);
}

// Aligns one source shell to one target, both named by Id in the dialog, so the selection plays no
// part here.
void qelMainWindow::p_icp_align_action_cb()
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes))
        return;
    if (meshes->getSize() < 2) {
        showStatusMessage(tr("Couldn't perform Global Alignment! There must be at least two shells!"),
                          kStatusTimeout);
        return;
    }
    ParameterDialog dialog(
        "Global Alignment", styleSheetText,
        {{"Maximum Iterations:", true, 200, 1, kIntMax, 0, 10,
          "Specify the number of times the algorithm should run."},
         {"Optimization Iterations:", true, 200, 1, kIntMax, 0, 1,
          "Specify the number of iterations for the optimization."},
         {"Maximum Distance:", false, 0.0001, 0.0000001, kIntMax, 4, 0.0001,
          "Specify the maximum mean distance value for stopping criteria."},
         {"Target Shell Id:", true, 0, 0, kIntMax, 0, 1,
          "Specify the Id of the target/reference/fixed shell/mesh."},
         {"Source Shell Id:", true, 1, 0, kIntMax, 0, 1, "Specify the Id of the source/moving shell/mesh."}},
        false);
    if (!dialog.exec())
        return;
    const int maximumIterations = int(dialog.value(0));
    const int optimizationIterations = int(dialog.value(1));
    const double maximumDistance = dialog.value(2);
    // The rows start at 0, so the conversion to unsigned cannot wrap.
    const unsigned int targetId = unsigned(dialog.value(3));
    const unsigned int sourceId = unsigned(dialog.value(4));
    // Checked before the lookups, because one existing Id given twice would find a mesh both times
    // and align it to itself.
    if (targetId == sourceId) {
        showStatusMessage(tr("Couldn't perform global alignment! Target and source Ids must be different!"),
                          kStatusTimeout);
        return;
    }
    qelMesh* target = meshes->getById(targetId);
    if (!target) {
        showStatusMessage(tr("Couldn't perform global alignment! Couldn't find target with this Id."),
                          kStatusTimeout);
        return;
    }
    qelMesh* source = meshes->getById(sourceId);
    if (!source) {
        showStatusMessage(tr("Couldn't perform global alignment! Couldn't find source with this Id."),
                          kStatusTimeout);
        return;
    }

    // The long timeout of 100 seconds keeps this text up during the run; each outcome below
    // replaces it with its own message.
    showStatusMessage(tr("Global registration in process..."), 100000);
    // The order fixes the roles: copy 0 is the moving source and copy 1 the target. The operation
    // and the write-back below rely on these positions.
    const auto work = std::make_shared<qelMeshWorkCopy>(std::vector<qelMesh*>{source, target});
    QString seconds;
    const bool aligned = runOnCopies(
        tr("Global Alignment"), work,
        [=](qelMeshWorkCopy& copies) {
            // Required by the call, but not used afterwards: the result is taken from the source
            // copy itself.
            double matrix[16];
            return qelMeshVtkUtil::registerMeshes(copies.copy(0), copies.copy(1), matrix,
                                                  optimizationIterations, maximumIterations, maximumDistance,
                                                  true, 0);
        },
        &seconds);
    if (!aligned) {
        if (!seconds.isEmpty())
            showStatusMessage(tr("Couldn't perform global alignment!"), kStatusTimeout);
        else
            showStatusMessage(tr("Global alignment cancelled."), kStatusTimeout);
        return;
    }
    // Only the source goes back; the target is the fixed shell.
    work->writeBack(0, *meshes);
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Global alignment done! (%1 sec)").arg(seconds), kStatusTimeout);
}

void qelMainWindow::p_repair_action_cb()
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes) || meshes->getSize() == 0)
        return;
    // Decimals and step follow the size of the selected meshes, or of all meshes when none is
    // selected. For a diagonal of 0.15 the field shows 4 decimals and steps by 0.001.
    const double scale = diagonal(workBox(*meshes));
    const int decimals = qelLengthPrecision::decimals(scale, 1);
    bool accepted = false;
    const double holeSize = QInputDialog::getDouble(
        this, tr("Close Holes"), tr("Specify the size of a hole to be closed!"), defaultHoleSize(*meshes), 0,
        kIntMax, decimals, &accepted, Qt::WindowFlags(), qelLengthPrecision::step(scale, 0.1, decimals));
    if (!accepted)
        return;
    // The total covers every mesh in the list, not just the selected ones. The others are not
    // changed by this command, so the difference still equals the faces added.
    const unsigned int before = meshes->nbFacesTotal();
    const auto work = std::make_shared<qelMeshWorkCopy>(selectedMeshes(*meshes));
    const auto filled = std::make_shared<std::vector<bool>>(work->size(), false);
    const bool finished = runOnCopies(
        tr("Close Holes"), work,
        [=](qelMeshWorkCopy& copies) {
            for (std::size_t i = 0; i < copies.size(); ++i) {
                qelMesh* mesh = copies.copy(i);
                if (!qelMeshVtkUtil::meshFillHolesFilter(mesh, holeSize))
                    continue;
                (*filled)[i] = true;
                // New triangles make the properties, box and normals of the copy out of date. They
                // are rebuilt here in the worker, so the GUI thread has only to write back.
                mesh->accumulateProperties();
                mesh->computeBoundingBox();
                mesh->computeFacesNormals(true);
                mesh->computeVerticesNormals(true);
            }
            // Runs once over all the copies after the loop, including those in which nothing was
            // filled.
            qelMeshFunctions::fixFaceWindingUsingVertexAndFaceNormals(&copies.copies(), 5);
            return true;
        },
        nullptr);
    // The operation itself returns true, so a false result can only be a cancel. Nothing has been
    // written back, and the meshes keep their holes.
    if (!finished) {
        showStatusMessage(tr("Hole filling cancelled."), kStatusTimeout);
        return;
    }
    // The winding repair may have turned triangles of every selected mesh.
    for (std::size_t i = 0; i < work->size(); ++i)
        work->writeBack(i, *meshes);
    updateBuffersOfEveryView(GLModes::AllBuffers);
    const unsigned int after = meshes->nbFacesTotal();
    QString text = tr("Hole Filling done! ") + faceChangeText(before, after, true);
    // An empty selection is tested first, because it also leaves the face total unchanged and
    // would otherwise be reported as having no holes.
    if (work->size() == 0)
        text += tr(" (no shell is selected)");
    else if (after == before)
        text += tr(" (no hole up to the size %1 was found)").arg(lengthText(holeSize));
    showStatusMessage(text, kStatusTimeout);
}

// Smooths the document's meshes in place on the calling thread, without work copies and without a
// way to cancel, unlike the commands that go through runOnCopies.
void qelMainWindow::p_smooth_action_cb()
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes))
        return;
    // Counted up front to serve both messages: on failure it separates an empty selection from
    // shells without triangles, and on success it says how many were smoothed.
    const std::size_t selected = selectedMeshes(*meshes).size();
    if (!qelMeshFunctions::basicLaplacianSmoothing(meshes, 1, true)) {
        showStatusMessage(selected == 0 ? tr("Couldn't smooth: no shell is selected.")
                                        : tr("Couldn't smooth: the selected shells have no triangles."),
                          kStatusTimeout);
        return;
    }
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Smoothing done! %1 smoothed once.").arg(shellsText(selected)), kStatusTimeout);
}

// Merges shells into one new mesh and hides the old ones. The sizes are checked in stages before
// the work starts: enough selected shells, a grid the merger accepts, and a grid fine enough to
// hold a shape.
void qelMainWindow::p_compare_action_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view || meshes->getSize() == 0)
        return;
    const AABB<float> box = workBox(*meshes);
    ParameterDialog dialog(
        "Volumetric Mesh Merger", styleSheetText,
        {{"Voxel Ratio:", false, 0.4, 0, kIntMax, 1, 0.1, "Specify a particular contour value.", true},
         {"Max Distance:", false, 1.0, 0, kIntMax, 1, 0.1,
          "Specify the distance away from surface of input geometry\nto sample. Smaller values make large "
          "increases in performance.",
          true}},
        true, diagonal(box));
    const MergeSizes fitting = fittingMergeSizes(box);
    QPushButton* fit = dialog.addButton(tr("Fit to Shells"));
    QObject::connect(fit, &QPushButton::clicked, dialog.widget(), [&dialog, fitting] {
        // Setting a value rounds it to the row's decimals. Those resolve a thousandth of the
        // diagonal, while this voxel is at least a 173rd of it, so for shells of ordinary size it
        // does not round to zero.
        dialog.real(0)->setValue(fitting.voxel);
        dialog.real(1)->setValue(fitting.distance);
    });
    QLabel* note = dialog.addNote();
    // The dialog is held by reference, but box and sizes by copy. The label is the connection's
    // context and a child of the dialog, so the lambda is not called after either is gone.
    const auto describe = [&dialog, note, box, fitting] {
        note->setText(QObject::tr("The shells span %1 units; this voxel size makes %2. Fit to Shells: voxel "
                                  "size %3, maximum distance %4.")
                          .arg(sizeText(box), gridText(box, dialog.value(0)), lengthText(fitting.voxel),
                               lengthText(fitting.distance)));
    };
    // Follows the voxel row however it changes, whether typed or set by the button. The distance
    // has no influence on the grid, so its row is not connected.
    QObject::connect(dialog.real(0), QOverload<double>::of(&QDoubleSpinBox::valueChanged), note, describe);
    // The signal fires only on a change, so the first text has to be set by hand.
    describe();
    if (!dialog.exec())
        return;
    double voxelSize = dialog.value(0);
    double maximumDistance = dialog.value(1);

    if (selectedMeshes(*meshes).size() < 2 || meshes->getSize() < 2) {
        showStatusMessage(tr("Couldn't merge: select at least two shells to merge."), kStatusTimeout);
        return;
    }
    qelMeshVtkUtil::MergerGrid grid;
    // Rejected before any copying, with the fitting voxel size offered in the message.
    if (!qelMeshVtkUtil::volumetricMergerGrid(boxBounds(box).data(), voxelSize, grid)) {
        showStatusMessage(
            tr("Couldn't merge: voxel size %1 makes %2. Try %3.")
                .arg(lengthText(voxelSize), gridText(box, voxelSize), lengthText(fitting.voxel)),
            kStatusTimeout);
        return;
    }
    // Only the longest axis is judged, so a flat shell with few samples through its thickness
    // still passes.
    if (std::max({grid.coreDimensions[0], grid.coreDimensions[1], grid.coreDimensions[2]}) < kCoarsestGrid) {
        QMessageBox question(QMessageBox::Question, tr("Volumetric Mesh Merger"),
                             tr("The voxel size %1 makes %2 for shells of %3 units: too coarse to hold "
                                "their shape.\n\nMerge with a voxel size of %4 and a maximum distance of %5 "
                                "instead?")
                                 .arg(lengthText(voxelSize), gridText(box, voxelSize), sizeText(box),
                                      lengthText(fitting.voxel), lengthText(fitting.distance)),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        // Yes takes the fitting sizes, No goes on with the coarse ones as entered, and Cancel,
        // which Escape also triggers, ends the command.
        const int answer = question.exec();
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            // Both values change together, since the distance band is meant to be four voxels
            // wide. They are used unrounded here, not through the spin boxes.
            voxelSize = fitting.voxel;
            maximumDistance = fitting.distance;
        }
    }

    const auto work = std::make_shared<qelMeshWorkCopy>(meshes->getList());
    // The outer pointer is shared with the worker and the inner one owns the mesh. If the run is
    // cancelled, a mesh produced late is deleted when the last holder goes.
    const auto merged = std::make_shared<std::unique_ptr<qelMesh>>();
    QString seconds;
    const bool done = runOnCopies(
        tr("Volumetric Mesh Merger"), work,
        [=](qelMeshWorkCopy& copies) {
            merged->reset(qelVtkImplimentation::getByVolumetricMeshMerger(&copies.copies(), voxelSize,
                                                                          maximumDistance));
            // A null result means no surface came out; it becomes the failure that the message
            // about Max Distance explains.
            return *merged != nullptr;
        },
        &seconds);
    if (!done) {
        if (seconds.isEmpty())
            showStatusMessage(tr("Volumetric mesh merging cancelled."), kStatusTimeout);
        else
            showStatusMessage(tr("Merging made no surface: raise Max Distance (%1) to a few voxels (%2).")
                                  .arg(lengthText(maximumDistance), lengthText(voxelSize)),
                              kStatusTimeout);
        return;
    }
    // Hides every mesh in the list, not only the merged ones. This has to precede adding the
    // result, which would otherwise be hidden with them.
    for (qelMesh* mesh : meshes->getList()) {
        if (mesh)
            mesh->setEnabled(false);
    }
    // Creating buffers issues OpenGL calls, which need this view's context to be current on this
    // thread.
    view->makeCurrent();
    // From here the mesh is a raw pointer without an owner until the list takes it in, so nothing
    // between should return early.
    qelMesh* mesh = merged->release();
    mesh->createBuffers();
    meshes->add(mesh);
    refreshProjectTree(2);
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Volumetric mesh merging done! (%1 sec)").arg(seconds), kStatusTimeout);
}

// Remeshes copies of the selected shells and writes back only those for which the triangulation
// succeeded; the others keep their faces and drawing mode.
void qelMainWindow::p_tomesh_action_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view || meshes->getSize() == 0)
        return;
    ParameterDialog dialog("Generate Mesh - Delaunay2D", styleSheetText,
                           {{"Alpha:", false, defaultHoleSize(*meshes), 0, kIntMax, 2, 0.1,
                             "Specify alpha or distance value to control output.", true},
                            {"Tolerance:", false, 0, 0, 1, 4, 0.001, "Specify tolerance to control output."}},
                           false, diagonal(workBox(*meshes)));
    if (!dialog.exec())
        return;
    const double alpha = dialog.value(0);
    const double tolerance = dialog.value(1);

    const unsigned int before = meshes->nbFacesTotal();
    const auto work = std::make_shared<qelMeshWorkCopy>(selectedMeshes(*meshes));
    // One flag per copy, at the same index as in the work copy. The worker sets them and this
    // thread reads them only once the run has finished.
    const auto remeshed = std::make_shared<std::vector<bool>>(work->size(), false);
    const bool finished = runOnCopies(
        tr("Generate Mesh - Delaunay2D"), work,
        [=](qelMeshWorkCopy& copies) {
            for (std::size_t i = 0; i < copies.size(); ++i) {
                qelMesh* mesh = copies.copy(i);
                if (!qelMeshVtkUtil::remeshDelaunay2D(mesh, alpha, tolerance))
                    continue;
                (*remeshed)[i] = true;
                // Winding is settled before the normals are computed, because the direction of a
                // face normal follows from the order of its vertices.
                qelMeshVtkUtil::meshFixWindingOrder(mesh);
                mesh->accumulateProperties();
                mesh->computeBoundingBox();
                mesh->computeFacesNormals(true);
                mesh->computeVerticesNormals(true);
            }
            return true;
        },
        nullptr);
    if (!finished)
        return;
    // Needed for the createBuffers calls in the loop, and made current only after the run, right
    // before its use.
    view->makeCurrent();
    for (std::size_t i = 0; i < work->size(); ++i) {
        // The flag is tested first, so a shell that was not remeshed is never written. A
        // write-back that reports failure also skips the buffer work on the original.
        if (!(*remeshed)[i] || !work->writeBack(i, *meshes))
            continue;
        qelMesh* mesh = work->original(i);
        mesh->createBuffers();
        // A point cloud is drawn as a surface from now on.
        mesh->getGLProperty().setRenderMode(qelGLProperty::RenderTriangles);
        // Comes after the new buffers and the render mode are in place.
        mesh->meshChanged(GLModes::AllBuffers);
    }
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Triangulation done! ") + faceChangeText(before, meshes->nbFacesTotal(), false),
                      kStatusTimeout);
}

// Writes the view's meshes to a new file and starts the configured viewer on it as an independent
// process.
void qelMainWindow::openInRenderer()
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes) || meshes->getSize() == 0) {
        showStatusMessage(tr("Couldn't find any model in the renderer!"), 8000);
        return;
    }
    // Read on every call, so a changed setting takes effect without a restart.
    const QString program = QSettings().value(kExternalViewerKey).toString();
    if (program.isEmpty()) {
        showStatusMessage(tr("No external viewer is set: choose its program under %1 in the settings.")
                              .arg(kExternalViewerKey),
                          8000);
        return;
    }
    const std::string folder = getAppDocumentsPath("models");
    if (folder.empty()) {
        showStatusMessage(tr("Couldn't create the folder %1").arg(getAppDocumentsFolderName("models")), 8000);
        return;
    }
    // A second hand-off within the same second must not overwrite the file the viewer reads.
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd hh-mm-ss");
    // The stamp is appended directly, so the folder text has to end with a separator. If the name
    // is taken, numbering starts at 2, giving for instance "2024-01-31 10-15-00 (2).wrl".
    QString path = QString::fromStdString(folder) + stamp + ".wrl";
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QString::fromStdString(folder) + stamp + QString(" (%1).wrl").arg(n);
    if (!qelMainDoc::exportAs(meshes, path.toStdString(), true, "_")) {
        showStatusMessage(tr("Couldn't find any model in the renderer!"), 8000);
        return;
    }
    // The path contains spaces; passed as one list element, it reaches the viewer as a single
    // argument. False means the process could not be started, and only then does the question
    // below appear.
    if (QProcess::startDetached(program, {path}))
        return;
    QMessageBox question(
        QMessageBox::Question, windowTitle(),
        tr("Orlix Renderer is not installed in this system, do you want to download and install?"),
        QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl(QEL_RENDERER_DOWNLOAD_URL, QUrl::TolerantMode));
}

// Acts on the current row of the project tree. With no row, or one that is not a shell, the cast
// gives null and nothing opens.
void qelMainWindow::mesh_properties_cb()
{
    QTreeWidgetItem* item = projectTreeHost->getTree()->currentItem();
    auto* shell = dynamic_cast<qelQShellsItems*>(item);
    if (!shell)
        return;
    // The window has no parent and show() returns at once, so the delete-on-close attribute below
    // is what frees it.
    auto* statistics = new qelQMeshDataTreeWidget;
    statistics->setWindowTitle(tr("Mesh Statistics"));
    statistics->setWindowModality(Qt::ApplicationModal);
    statistics->setAttribute(Qt::WA_DeleteOnClose);
    qelMesh* mesh = shell->getMesh();
    // Refreshes the stored figures before the window is handed the mesh.
    if (mesh)
        mesh->accumulateProperties();
    statistics->setMesh(mesh);
    // Wide enough for whole rows but at least 500 pixels, and sized before the centring, which
    // reads this size.
    statistics->resize(std::max(500, statistics->wholeRowsWidth()), 410);
    // Over the middle of the main window, not wherever the window system puts a parentless one.
    QRect placed(QPoint(), statistics->size());
    placed.moveCenter(frameGeometry().center());
    statistics->move(placed.topLeft());
    statistics->show();
}

// Takes the setter as a member pointer, so selecting and showing share one loop. The tree is
// refreshed once after the loop instead of once per mesh.
void qelMainWindow::setFlagOfEveryMesh(void (qelMesh::*setter)(bool), bool on)
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes) || meshes->getSize() == 0)
        return;
    for (qelMesh* mesh : meshes->getList()) {
        if (mesh)
            (mesh->*setter)(on);
    }
    refreshProjectTree(2);
}

void qelMainWindow::selectAllMeshes_cb()
{
    setFlagOfEveryMesh(&qelMesh::setPicked, true);
}

void qelMainWindow::unselectAllMeshes_cb()
{
    setFlagOfEveryMesh(&qelMesh::setPicked, false);
}

void qelMainWindow::showAllMeshes_cb()
{
    setFlagOfEveryMesh(&qelMesh::setEnabled, true);
}

void qelMainWindow::hideAllMeshes_cb()
{
    setFlagOfEveryMesh(&qelMesh::setEnabled, false);
}

// Toggles the gizmo of each selected mesh by itself, so a mixed selection ends with the states
// swapped.
void qelMainWindow::gizmoWidget_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view)
        return;
    bool switchedOff = false;
    for (qelMesh* mesh : selectedMeshes(*meshes)) {
        qelGizmoWidget& gizmo = *mesh->getGizmoWidget();
        if (gizmo.isEnabled()) {
            // Puts position, angles and scale back to neutral, so the next switch-on does not
            // start from the old transform.
            gizmo.setDisplayPosition(Vector3<float>(0, 0, 0));
            gizmo.setPosition(Vector3<float>(0, 0, 0));
            gizmo.setAngles(Vector3<float>(0, 0, 0));
            gizmo.setScale(Vector3<float>(1, 1, 1));
            gizmo.setPickedMeshId(-1);
            gizmo.setEnabled(false);
            gizmo.setPickerEnabled(false);
            switchedOff = true;
        } else {
            const AABB<float>& box = *mesh->getBBox();
            // Sizes the gizmo to its mesh: a half diagonal of 2 gives a length of 3, reaching
            // beyond the box, and a radius of 0.05.
            const float halfDiagonal = (box.getMaxPoint() - box.getMinPoint()).length() / 2.0f;
            gizmo.setEnabled(true);
            gizmo.setPickerEnabled(true);
            gizmo.setPosition((box.getMinPoint() + box.getMaxPoint()) * 0.5f);
            gizmo.setLength(1.5f * halfDiagonal);
            gizmo.setRadius(halfDiagonal / 40.0f);
            gizmo.setPickedMeshId(int(mesh->getId()));
        }
    }
    // One gizmo switched off is enough for this branch, even if others were switched on in the
    // same pass.
    if (switchedOff) {
        view->getTrackball()->setSpinEnabled();
        view->setPivotVisibility(false);
    } else {
        view->setPivotVisibility(true);
    }
}

// Moves each selected shell by its own centroid, so shells lose their placement relative to each
// other. The centroid is the mean of the vertices, not the middle of the box: x values 0, 0 and 3
// give 1, not 1.5.
void qelMainWindow::mesh_translate_centroid_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view)
        return;
    int moved = 0;
    for (qelMesh* mesh : selectedMeshes(*meshes)) {
        const auto& vertices = mesh->getVertexData()->vertices;
        if (vertices.empty())
            continue;
        // Summed in double: a float sum of a million positions far from the origin drifts by whole units.
        double sum[3] = {0.0, 0.0, 0.0};
        for (const Vector3<float>& v : vertices) {
            sum[0] += v.x;
            sum[1] += v.y;
            sum[2] += v.z;
        }
        // Cannot be zero, as empty meshes were skipped above. The narrowing to float happens only
        // after the division.
        const double n = double(vertices.size());
        mesh->translateToOriginBaryCenter(
            Vector3<float>(float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)));
        ++moved;
    }
    view->updateBuffers(GLModes::VertexBit);
    view->update();
    showStatusMessage(moved == 0
                          ? tr("Nothing moved: no selected shell has vertices.")
                          : tr("Moved the centroid of %1 to the origin.").arg(shellsText(std::size_t(moved))),
                      kStatusTimeout);
}

// Deletes the selected meshes and returns how many there were, or 0 without a view. The context is
// made current first because OpenGL objects can only be released in a current context.
std::size_t qelMainWindow::removeSelectedMeshes()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view)
        return 0;
    view->makeCurrent();
    // Counted before the deletion, since afterwards no selected mesh is left to count.
    const std::size_t selected = selectedMeshes(*meshes).size();
    meshes->deletePicked();
    refreshProjectTree(2);
    view->update();
    return selected;
}

void qelMainWindow::p_statusbar_clear_btn_cb()
{
    // Without this test, a missing view would be reported as an empty selection.
    if (!getActiveView())
        return;
    const std::size_t removed = removeSelectedMeshes();
    showStatusMessage(removed == 0 ? tr("Nothing removed: no shell is selected.")
                                   : tr("Removed %1.").arg(shellsText(removed)),
                      kStatusTimeout);
}

void qelMainWindow::p_new_project_action_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    // Asks only when there is something to lose. Closing the box counts as No, because anything
    // but Yes returns before the cameras are disconnected.
    if (view && meshes->getSize() > 0) {
        QMessageBox question(QMessageBox::Question, windowTitle(),
                             tr("Start a new project? Every mesh of the view will be deleted."),
                             QMessageBox::Yes | QMessageBox::No, this);
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    cameraDialog->disconnect_all_cb();
    // Selecting everything first turns the removal of selected meshes into the removal of all of
    // them, so the two calls must stay in this order. Both do nothing without a view.
    selectAllMeshes_cb();
    removeSelectedMeshes();
    if (view)
        view->updateCameraView();
}

}  // namespace QVD
