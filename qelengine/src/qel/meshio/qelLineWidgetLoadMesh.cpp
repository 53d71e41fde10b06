// qelLineWidget::loadMesh: the widget library stands below the file readers,
// so the readers define the member that reads a line's mesh from a file.
#include "qel/mesh/qelMesh.h"
#include "qel/meshio/qelFileMeshFactory.h"
#include "qel/widgets/qelLineWidget.h"

namespace QVD {

void qelLineWidget::loadMesh(const std::string& path)
{
    qelMesh* mesh = qelFileMeshFactory::getPLY(path, 0);
    if (!mesh)
        mesh = qelFileMeshFactory::getSTL(path, 0);
    if (!mesh)
        return;
    setMesh(mesh);
    m_lineType = MeshLine;
}

}  // namespace QVD
