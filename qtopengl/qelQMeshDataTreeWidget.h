#pragma once
#include <QTreeWidget>

class QTreeWidgetItem;

namespace QVD {

class qelMesh;

// The two-column "Property" / "Value" tree of the "Mesh Statistics" window: a "Scene" row with
// "All Shells" and "Selected Shell" below it, and under "Selected Shell" the counts, surface
// measures, centre of mass, material colour and bounding-box measures of one mesh.
class qelQMeshDataTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit qelQMeshDataTreeWidget(QWidget* parent = nullptr);

    // Replaces the rows with those of the mesh; a null mesh leaves the tree empty. Reads the
    // mesh's cached properties and box as they are. The property column is widened to show
    // every label whole.
    void setMesh(qelMesh* mesh);
    // The width at which both columns show their texts whole.
    int wholeRowsWidth() const;

private:
    static constexpr int kPropertyColumnWidth = 115;
    QTreeWidgetItem* sceneItem = nullptr;
    QTreeWidgetItem* allShellsItem = nullptr;
};

}  // namespace QVD
