// The mesh commands of the main window: registration, alignment, hole closing, smoothing,
// merging, remeshing, the hand-off to the external viewer, the statistics window, the
// selection and visibility switches, the gizmo, centring and removal.
#include "qelMainWindow.h"

#include "getAppDocumentsPath.h"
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
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>

#include <limits>
#include <memory>

namespace QVD {

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kStatusTimeout = 10000;

// One row of a parameter dialog; integer rows ignore the decimals.
struct ParameterRow
{
    const char* label;
    bool integer;
    double value;
    double minimum;
    double maximum;
    int decimals;
    double step;
    const char* toolTip;
};

// The form of a mesh command, built for one run; the caller reads the rows after it was
// accepted.
class ParameterDialog
{
public:
    ParameterDialog(const QString& title, const QString& styleSheet, std::initializer_list<ParameterRow> rows,
                    bool restoreRows)
        : dialog(std::make_unique<qelQInputDialog>(title, 10, 10))
    {
        dialog->setStyleSheet(styleSheet);
        dialog->setWindowModality(Qt::ApplicationModal);
        QGridLayout* layout = dialog->addGroupBox("widgets_layout", 10, 10, QString());
        for (const ParameterRow& row : rows) {
            QWidget* input = row.integer
                                 ? static_cast<QWidget*>(dialog->addSpinBox(layout, QObject::tr(row.label),
                                                                            int(row.value), int(row.minimum),
                                                                            int(row.maximum), int(row.step)))
                                 : dialog->addDoubleSpinBox(layout, QObject::tr(row.label), row.value,
                                                            row.minimum, row.maximum, row.decimals, row.step);
            input->setToolTip(QObject::tr(row.toolTip));
            inputs.push_back(input);
        }
        QGridLayout* buttons = dialog->addGroupBox("dialog_button_box_layout", 10, 10, QString());
        buttons->addWidget(dialog->findChild<QDialogButtonBox*>());
        dialog->addOkButton(QObject::tr("Ok"));
        dialog->addCancelButton(QObject::tr("Cancel"));
        if (restoreRows)
            dialog->readSettings();
    }

    bool exec() { return execDialog(dialog.get()); }
    double value(std::size_t row) const
    {
        if (auto* spinBox = qobject_cast<QSpinBox*>(inputs[row]))
            return spinBox->value();
        return static_cast<QDoubleSpinBox*>(inputs[row])->value();
    }

private:
    std::unique_ptr<qelQInputDialog> dialog;
    std::vector<QWidget*> inputs;
};

QString secondsText(qint64 nanoseconds)
{
    return QString::number(double(nanoseconds) / 1e9, 'f', 3);
}

// One hundredth of the box diagonal of the last selected mesh; 0.01 when none is selected.
double defaultHoleSize(const qelMeshList& meshes)
{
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

std::vector<qelMesh*> selectedMeshes(const qelMeshList& meshes)
{
    std::vector<qelMesh*> selected;
    for (qelMesh* mesh : meshes.getList()) {
        if (mesh && mesh->isPicked())
            selected.push_back(mesh);
    }
    return selected;
}

// The difference of two face totals as the user reads it: added or deleted, never a wrapped
// unsigned number. An unchanged total reads as added or deleted faces as the command words it.
QString faceChangeText(unsigned int before, unsigned int after, bool unchangedAsAdded)
{
    if (after > before || (unchangedAsAdded && after == before))
        return QObject::tr("Added faces: %1").arg(after - before);
    return QObject::tr("Deleted faces: %1").arg(before - after);
}

}  // namespace

qelQGLWidget* qelMainWindow::getActiveViewDocument(qelMeshList*& meshes) const
{
    qelQGLWidget* view = getActiveView();
    meshes = view && view->getMainDoc() ? view->getMainDoc()->getMeshes().get() : nullptr;
    return meshes ? view : nullptr;
}

void qelMainWindow::updateBuffersOfEveryView(int mask)
{
    for (QMdiSubWindow* window : qelQCenteralMdiArea::getInstance()->subWindowList()) {
        if (auto* view = qobject_cast<qelQGLWidget*>(window->widget()))
            view->updateBuffers(mask);
    }
}

bool qelMainWindow::runOnCopies(const QString& command, const std::shared_ptr<qelMeshWorkCopy>& work,
                                std::function<bool(qelMeshWorkCopy&)> operation, QString* seconds)
{
    struct Outcome
    {
        bool done = false;
        qint64 nanoseconds = 0;
    };
    const auto outcome = std::make_shared<Outcome>();
    // The worker holds the copies and the outcome: a cancelled run frees them when it ends.
    const bool finished = busyRunner->run(command, [work, operation, outcome] {
        QElapsedTimer clock;
        clock.start();
        outcome->done = operation(*work);
        outcome->nanoseconds = clock.nsecsElapsed();
    });
    if (!finished)
        return false;
    if (seconds)
        *seconds = secondsText(outcome->nanoseconds);
    return outcome->done;
}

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
          "distance between two patches."},
         {"Threshold:", false, 0.5, 0, kIntMax, 1, 0.1,
          "Specify the curvature threshold value. Lower value increases the accuracy."}},
        false);
    if (!dialog.exec())
        return;
    const int globalPasses = int(dialog.value(0));
    const int fineIterations = int(dialog.value(1));
    const double overlapRadius = dialog.value(2);
    const double threshold = dialog.value(3);

    const auto work = std::make_shared<qelMeshWorkCopy>(meshes->getList());
    QString seconds;
    const bool registered = runOnCopies(
        tr("Fine Registration"), work,
        [=](qelMeshWorkCopy& copies) {
            return qelMeshVtkUtil::registerMeshes(&copies.copies(), globalPasses, fineIterations,
                                                  overlapRadius, threshold, 0.8, 0.0001);
        },
        &seconds);
    if (!registered)
        return;
    for (std::size_t i = 0; i < work->size(); ++i) {
        if (work->copy(i)->isPicked())
            work->writeBack(i, *meshes);
    }
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Registration done! (%1 sec)").arg(seconds), kStatusTimeout);
}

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
    const unsigned int targetId = unsigned(dialog.value(3));
    const unsigned int sourceId = unsigned(dialog.value(4));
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

    showStatusMessage(tr("Global registration in process..."), 100000);
    const auto work = std::make_shared<qelMeshWorkCopy>(std::vector<qelMesh*>{source, target});
    QString seconds;
    const bool aligned = runOnCopies(
        tr("Global Alignment"), work,
        [=](qelMeshWorkCopy& copies) {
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
    work->writeBack(0, *meshes);
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Global alignment done! (%1 sec)").arg(seconds), kStatusTimeout);
}

void qelMainWindow::p_repair_action_cb()
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes) || meshes->getSize() == 0)
        return;
    bool accepted = false;
    const double holeSize =
        QInputDialog::getDouble(this, tr("Close Holes"), tr("Specify the size of a hole to be closed!"),
                                defaultHoleSize(*meshes), 0, kIntMax, 1, &accepted);
    if (!accepted)
        return;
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
                mesh->accumulateProperties();
                mesh->computeBoundingBox();
                mesh->computeFacesNormals(true);
                mesh->computeVerticesNormals(true);
            }
            qelMeshFunctions::fixFaceWindingUsingVertexAndFaceNormals(&copies.copies(), 5);
            return true;
        },
        nullptr);
    if (!finished)
        return;
    // The winding repair may have turned triangles of every selected mesh.
    for (std::size_t i = 0; i < work->size(); ++i)
        work->writeBack(i, *meshes);
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Hole Filling done! ") + faceChangeText(before, meshes->nbFacesTotal(), true),
                      kStatusTimeout);
}

void qelMainWindow::p_smooth_action_cb()
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes))
        return;
    qelMeshFunctions::basicLaplacianSmoothing(meshes, 1, true);
}

void qelMainWindow::p_compare_action_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view || meshes->getSize() == 0)
        return;
    ParameterDialog dialog(
        "Volumetric Mesh Merger", styleSheetText,
        {{"Voxel Ratio:", false, 0.4, 0, kIntMax, 1, 0.1, "Specify a particular contour value."},
         {"Max Distance:", false, 1.0, 0, kIntMax, 1, 0.1,
          "Specify the distance away from surface of input geometry\nto sample. Smaller values make large "
          "increases in performance."}},
        true);
    if (!dialog.exec())
        return;
    const double voxelRatio = dialog.value(0);
    const double maximumDistance = dialog.value(1);

    const auto work = std::make_shared<qelMeshWorkCopy>(meshes->getList());
    const auto merged = std::make_shared<std::unique_ptr<qelMesh>>();
    QString seconds;
    const bool done = runOnCopies(
        tr("Volumetric Mesh Merger"), work,
        [=](qelMeshWorkCopy& copies) {
            merged->reset(qelVtkImplimentation::getByVolumetricMeshMerger(&copies.copies(), voxelRatio,
                                                                          maximumDistance));
            return *merged != nullptr;
        },
        &seconds);
    if (!done)
        return;
    for (qelMesh* mesh : meshes->getList()) {
        if (mesh)
            mesh->setEnabled(false);
    }
    view->makeCurrent();
    qelMesh* mesh = merged->release();
    mesh->createBuffers();
    meshes->add(mesh);
    refreshProjectTree(2);
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Volumetric mesh merging done! (%1 sec)").arg(seconds), kStatusTimeout);
}

void qelMainWindow::p_tomesh_action_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view || meshes->getSize() == 0)
        return;
    ParameterDialog dialog("Generate Mesh - Delaunay2D", styleSheetText,
                           {{"Alpha:", false, defaultHoleSize(*meshes), 0, kIntMax, 2, 0.1,
                             "Specify alpha or distance value to control output."},
                            {"Tolerance:", false, 0, 0, 1, 4, 0.001, "Specify tolerance to control output."}},
                           false);
    if (!dialog.exec())
        return;
    const double alpha = dialog.value(0);
    const double tolerance = dialog.value(1);

    const unsigned int before = meshes->nbFacesTotal();
    const auto work = std::make_shared<qelMeshWorkCopy>(selectedMeshes(*meshes));
    const auto remeshed = std::make_shared<std::vector<bool>>(work->size(), false);
    const bool finished = runOnCopies(
        tr("Generate Mesh - Delaunay2D"), work,
        [=](qelMeshWorkCopy& copies) {
            for (std::size_t i = 0; i < copies.size(); ++i) {
                qelMesh* mesh = copies.copy(i);
                if (!qelMeshVtkUtil::remeshDelaunay2D(mesh, alpha, tolerance))
                    continue;
                (*remeshed)[i] = true;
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
    view->makeCurrent();
    for (std::size_t i = 0; i < work->size(); ++i) {
        if (!(*remeshed)[i] || !work->writeBack(i, *meshes))
            continue;
        qelMesh* mesh = work->original(i);
        mesh->createBuffers();
        // A point cloud is drawn as a surface from now on.
        mesh->getGLProperty().setRenderMode(qelGLProperty::RenderTriangles);
        mesh->meshChanged(GLModes::AllBuffers);
    }
    updateBuffersOfEveryView(GLModes::AllBuffers);
    showStatusMessage(tr("Triangulation done! ") + faceChangeText(before, meshes->nbFacesTotal(), false),
                      kStatusTimeout);
}

void qelMainWindow::openInRenderer()
{
    qelMeshList* meshes = nullptr;
    if (!getActiveViewDocument(meshes) || meshes->getSize() == 0) {
        showStatusMessage(tr("Couldn't find any model in the renderer!"), 8000);
        return;
    }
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
    QString path = QString::fromStdString(folder) + stamp + ".wrl";
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QString::fromStdString(folder) + stamp + QString(" (%1).wrl").arg(n);
    if (!qelMainDoc::exportAs(meshes, path.toStdString(), true, "_")) {
        showStatusMessage(tr("Couldn't find any model in the renderer!"), 8000);
        return;
    }
    if (QProcess::startDetached(program, {path}))
        return;
    QMessageBox question(
        QMessageBox::Question, windowTitle(),
        tr("Orlix Renderer is not installed in this system, do you want to download and install?"),
        QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl(QEL_RENDERER_DOWNLOAD_URL, QUrl::TolerantMode));
}

void qelMainWindow::mesh_properties_cb()
{
    QTreeWidgetItem* item = projectTreeHost->getTree()->currentItem();
    auto* shell = dynamic_cast<qelQShellsItems*>(item);
    if (!shell)
        return;
    auto* statistics = new qelQMeshDataTreeWidget;
    statistics->setWindowTitle(tr("Mesh Statistics"));
    statistics->setWindowModality(Qt::ApplicationModal);
    statistics->setAttribute(Qt::WA_DeleteOnClose);
    qelMesh* mesh = shell->getMesh();
    if (mesh)
        mesh->accumulateProperties();
    statistics->setMesh(mesh);
    statistics->resize(500, 410);
    statistics->show();
}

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
            const float halfDiagonal = (box.getMaxPoint() - box.getMinPoint()).length() / 2.0f;
            gizmo.setEnabled(true);
            gizmo.setPickerEnabled(true);
            gizmo.setPosition((box.getMinPoint() + box.getMaxPoint()) * 0.5f);
            gizmo.setLength(1.5f * halfDiagonal);
            gizmo.setRadius(halfDiagonal / 40.0f);
            gizmo.setPickedMeshId(int(mesh->getId()));
        }
    }
    if (switchedOff) {
        view->getTrackball()->setSpinEnabled();
        view->setPivotVisibility(false);
    } else {
        view->setPivotVisibility(true);
    }
}

void qelMainWindow::mesh_translate_centroid_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view)
        return;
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
        const double n = double(vertices.size());
        mesh->translateToOriginBaryCenter(
            Vector3<float>(float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)));
    }
    view->updateBuffers(GLModes::VertexBit);
}

void qelMainWindow::p_statusbar_clear_btn_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (!view)
        return;
    view->makeCurrent();
    meshes->deletePicked();
    refreshProjectTree(2);
}

void qelMainWindow::p_new_project_action_cb()
{
    qelMeshList* meshes = nullptr;
    qelQGLWidget* view = getActiveViewDocument(meshes);
    if (view && meshes->getSize() > 0) {
        QMessageBox question(QMessageBox::Question, windowTitle(),
                             tr("Start a new project? Every mesh of the view will be deleted."),
                             QMessageBox::Yes | QMessageBox::No, this);
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    cameraDialog->disconnect_all_cb();
    selectAllMeshes_cb();
    p_statusbar_clear_btn_cb();
    if (view)
        view->updateCameraView();
}

}  // namespace QVD
