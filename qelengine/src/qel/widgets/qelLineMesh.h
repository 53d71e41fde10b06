#pragma once
// What a line widget drawn as a mesh (type 3) does with that mesh. Meshes
// stand above the widgets, so the mesh library implements this for its
// qelMesh and defines qelLineWidget::setMesh, which wraps the mesh in it.
#include "qel/math/Color4.h"
#include "qel/math/Matrix4x4.h"

namespace QVD {

class qelMesh;

class qelLineMesh
{
public:
    virtual ~qelLineMesh() = default;

    virtual qelMesh* get() const = 0;
    virtual bool isEnabled() const = 0;
    // Draws the mesh with the matrix as its own.
    virtual void render(const Matrix4x4<float>& placement) = 0;
    virtual void setPicked(bool on) = 0;
    // Every vertex colour and the material colour.
    virtual void setColor(const Color4<float>& c) = 0;
    // The first vertex colour when there are vertex colours, else the material colour.
    virtual Color4<float> getColor() const = 0;
    // Blended by source alpha; the alpha of the vertex colours when the
    // material draws them, else the material's.
    virtual void setAlpha(float a) = 0;
};

}  // namespace QVD
