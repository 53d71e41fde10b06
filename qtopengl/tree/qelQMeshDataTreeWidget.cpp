/*
 * Shows one mesh's figures as a two-column property table. Each setMesh call throws away the
 * previous Scene branch and builds a new one, while the local helpers turn numbers, vectors and
 * the material into text. The rows are copies of the values at that moment, so a mesh that changes
 * later needs another setMesh call. After that, wholeRowsWidth gives the width at which the rows
 * fit.
 */
#include "qelQMeshDataTreeWidget.h"

#include "qel/mesh/qelMesh.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace QVD {

namespace {

// Three decimals, and as many more as a value below 0.1 needs to show three significant digits:
// a model measured in metres has areas and volumes far below one unit. Past nine decimals, or
// past ten digits before the point, the exponent form is shorter.
QString scalarText(double value)
{
    const double magnitude = std::fabs(value);
    int decimals = 3;
    // For 0.05 the logarithm is about -1.3 and its floor -2, so decimals becomes 4 and the text
    // 0.0500. Zero must stay out, as its logarithm is minus infinity, which has no int value.
    if (std::isfinite(magnitude) && magnitude > 0.0 && magnitude < 0.1)
        decimals = 2 - static_cast<int>(std::floor(std::log10(magnitude)));
    // For 0.000000012 the floor is -8 and decimals would be 10, so the text is 1.20e-08.
    if (decimals > 9 || magnitude >= 1e10)
        return QString::number(value, 'e', 2);
    return QString::number(value, 'f', decimals);
}

template <class T>
QString vectorText(const Vector3<T>& v)
{
    return QString::fromStdString(v.toString());
}

QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& property, const QString& value)
{
    return new QTreeWidgetItem(parent, {property, value});
}

// Per-vertex colouring is tested first and hides any single colour. Otherwise the first vertex
// colour stands for the whole mesh, then the material's colour, and with neither the default
// Color4 is printed.
QString materialText(const qelMesh& mesh)
{
    const qelMaterial* material = mesh.getMaterial().get();
    if (material && material->isPerVertexColorEnabled())
        return "not found (this mesh has per vertex color.)";
    Color4<float> colour;
    const auto& vertexData = mesh.getVertexData();
    if (vertexData && !vertexData->colors.empty())
        colour = vertexData->colors.front();
    else if (material)
        colour = Color4<float>(material->getColor()[0], material->getColor()[1], material->getColor()[2],
                               material->getColor()[3]);
    return "found (color" + QString::fromStdString(colour.toString()) + ")";
}

}  // namespace

qelQMeshDataTreeWidget::qelQMeshDataTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setStyleSheet("QTreeWidget::item:!selected { border: 1px solid gainsboro; border-left: none; border-top: "
                  "none; }QTreeWidget::item:selected {}QTreeWidget::item { height: 20px; }");
    setRootIsDecorated(false);
    setAlternatingRowColors(true);
    setColumnCount(2);
    setHeaderLabels({tr("Property"), tr("Value")});
    header()->setStretchLastSection(true);
    setColumnWidth(0, kPropertyColumnWidth);
    setIndentation(12);
}

void qelQMeshDataTreeWidget::setMesh(qelMesh* mesh)
{
    // Deleting the top item also deletes its rows and takes them out of the tree. Both pointers
    // are cleared at once because a null mesh returns early, and the next call would otherwise
    // delete the same item again.
    delete sceneItem;
    sceneItem = nullptr;
    allShellsItem = nullptr;
    if (!mesh)
        return;

    sceneItem = new QTreeWidgetItem(this, {tr("Scene")});
    const QBrush sceneBackground(QColor(225, 225, 225, 255));
    sceneItem->setBackground(0, sceneBackground);
    sceneItem->setBackground(1, sceneBackground);
    const QString label = QString::fromStdString(mesh->getLabel());
    allShellsItem = addRow(sceneItem, tr("All Shells"), label);
    QTreeWidgetItem* shell = addRow(sceneItem, tr("Selected Shell"), label);

    const auto& vertexData = mesh->getVertexData();
    const auto& faceData = mesh->getFaceData();
    addRow(shell, tr("Points"), QString::number(vertexData ? vertexData->vertices.size() : 0));
    addRow(shell, tr("Edges"), QString::number(mesh->nbE()));
    addRow(shell, tr("Faces"), QString::number(faceData ? faceData->triangles.size() : 0));
    addRow(shell, tr("Surface area"), scalarText(mesh->getSurfaceArea()));
    addRow(shell, tr("Surface volume"), scalarText(mesh->getSurfaceVolume()));
    addRow(shell, tr("Center of mass"), vectorText(mesh->getCenterOfMass()));
    addRow(shell, tr("Material"), materialText(*mesh));

    // In double: the sides of a box of finite corners, their products and squares may pass the
    // largest float.
    const AABB<float>& box = *mesh->getBBox();
    const Vector3<float> minimum = box.getMinPoint();
    const Vector3<float> maximum = box.getMaxPoint();
    const Vector3<double> low(minimum.x, minimum.y, minimum.z);
    const Vector3<double> high(maximum.x, maximum.y, maximum.z);
    // Corners (0, 0, 0) and (2, 3, 6) give the size (2, 3, 6), area 2 * (6 + 12 + 18) = 72, volume
    // 36, centroid (1, 1.5, 3), diagonal 7 and radius 3.5, half the diagonal.
    const Vector3<double> size = high - low;
    QTreeWidgetItem* boxItem = addRow(shell, tr("Bounding box"), vectorText(size));
    addRow(boxItem, tr("Min"), vectorText(minimum));
    addRow(boxItem, tr("Max"), vectorText(maximum));
    addRow(boxItem, tr("Area"), scalarText(2.0 * (size.x * size.y + size.x * size.z + size.y * size.z)));
    addRow(boxItem, tr("Volume"), scalarText(size.x * size.y * size.z));
    addRow(boxItem, tr("Centroid"), vectorText((low + high) * 0.5));
    addRow(boxItem, tr("Diagonal"), scalarText(size.length()));
    addRow(boxItem, tr("Radius"), scalarText((size * 0.5).length()));

    // Expanding comes before the measuring below, because sizeHintForColumn leaves out rows under
    // a collapsed parent.
    sceneItem->setExpanded(true);
    allShellsItem->setExpanded(true);
    shell->setExpanded(true);
    boxItem->setExpanded(true);
    // Whole labels: the first column grows beyond its width when its deepest labels need it.
    ensurePolished();
    // Polishing first lets the style sheet and font count in the size hint.
    setColumnWidth(0, std::max(kPropertyColumnWidth, sizeHintForColumn(0)));
}

// Adds the scroll bar's width whether or not it is showing, so that its appearance does not cut
// into the values.
int qelQMeshDataTreeWidget::wholeRowsWidth() const
{
    return columnWidth(0) + sizeHintForColumn(1) + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

}  // namespace QVD
