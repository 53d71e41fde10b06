// The mesh a line widget carries in its mesh style: the widget library stands
// below meshes and reaches this one through qelLineMesh.
#include <memory>

#include "qel/mesh/qelMesh.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelLineWidget.h"

namespace QVD {

namespace {

// Adapter that owns the mesh: deleting or replacing the adapter deletes the mesh, so the pointer
// from get() is only borrowed.
class qelMeshOnLine : public qelLineMesh
{
public:
    explicit qelMeshOnLine(qelMesh* mesh) : m_mesh(mesh) {}

    qelMesh* get() const override { return m_mesh.get(); }
    bool isEnabled() const override { return m_mesh->isEnabled(); }
    void render(const Matrix4x4<float>& placement) override
    {
        // The placement must be stored first, since the mesh draws itself under its absolute
        // matrix.
        m_mesh->setAbsMatrix(placement);
        m_mesh->render();
    }
    void setPicked(bool on) override { m_mesh->setPicked(on); }
    void setColor(const Color4<float>& c) override
    {
        m_mesh->setPerVertexColor(c);
        m_mesh->getMaterial()->setColor(c.r, c.g, c.b, c.a);
    }
    Color4<float> getColor() const override
    {
        const VertexData* data = m_mesh->getVertexData().get();
        if (data && !data->colors.empty())
            return data->colors.front();
        return Color4<float>(m_mesh->getMaterial()->getColor());
    }
    void setAlpha(float a) override
    {
        m_mesh->getGLProperty().setBlendFunc(qelGLProperty::BlendSrcAlphaOneMinusSrcAlpha);
        // The alpha goes where the mesh takes its colour from: the vertex colours when the
        // material uses them, otherwise the material itself.
        if (m_mesh->getMaterial()->isPerVertexColorEnabled())
            m_mesh->updateVertexColorAlpha(a);
        else
            m_mesh->getMaterial()->setAlpha(a);
    }

private:
    std::unique_ptr<qelMesh> m_mesh;
};

}  // namespace

void qelLineWidget::setMesh(qelMesh* mesh)
{
    // Passing the mesh already carried must do nothing: a second adapter would own the same
    // pointer, and dropping the first would delete the mesh under it.
    if (mesh == getMesh())
        return;
    if (mesh)
        m_mesh = std::make_unique<qelMeshOnLine>(mesh);
    else
        m_mesh.reset();
}

}  // namespace QVD
