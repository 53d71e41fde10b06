#pragma once
// A segment between two 3D points drawn as a solid cylinder, a GL line or a
// dimension line, with two end-point markers and a label showing its length.
#include <memory>
#include <string>

#include "qel/math/Color4.h"
#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"
#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelLineMesh.h"
#include "qel/widgets/qelPointWidgetList.h"
#include "qel/widgets/qelQuotedLineWidget.h"
#include "qel/widgets/qelSolidLineWidget.h"
#include "qel/widgets/qelVertexLineWidget.h"

namespace QVD {

class qelAxesWidget;
class qelMesh;

class qelLineWidget
{
public:
    enum RenderType : int
    {
        SolidLine = 0,
        VertexLine = 1,
        QuotedLine = 2,
        MeshLine = 3
    };
    // Where the label is anchored.
    enum AnnotatePosType : int
    {
        AtPoint1 = 0,
        AtPoint2 = 1,
        AtMiddle = 2
    };

    qelLineWidget(unsigned int id, const std::string& label);
    qelLineWidget(const qelLineWidget&) = delete;
    qelLineWidget& operator=(const qelLineWidget&) = delete;
    ~qelLineWidget();

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled() { m_enabled = true; }
    void setEnabled(bool on) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    bool isPicked() const { return m_picked; }
    void setPicked(bool on) { m_picked = on; }
    bool isAlwaysVisibleEnabled() const { return m_alwaysVisible; }
    void setAlwaysVisibleEnabled(bool on) { m_alwaysVisible = on; }
    const Vector3<float>& getPoint1() const { return m_point1; }
    void setPoint1(const Vector3<float>& p) { m_point1 = p; }
    const Vector3<float>& getPoint2() const { return m_point2; }
    void setPoint2(const Vector3<float>& p) { m_point2 = p; }
    const std::string& getAnnotateTextFormat() const { return m_labelFormat; }
    // The label's printf format, filled with the length: at most one floating
    // conversion; another format is not taken.
    void setAnnotateTextFormat(const std::string& f);
    RenderType getLineType() const { return m_lineType; }
    void setLineType(RenderType t) { m_lineType = t; }
    void setLineType(int t) { m_lineType = static_cast<RenderType>(t); }
    void setPoint2AsMeshOrigin(bool on) { m_point2AsMeshOrigin = on; }
    qelMesh* getMesh() const { return m_mesh ? m_mesh->get() : nullptr; }
    // Takes the mesh over (null drops the one held). Defined by the mesh
    // library, which knows how to draw it.
    void setMesh(qelMesh* mesh);
    // The mesh through what the line does with it; null without a mesh.
    qelLineMesh* getLineMesh() const { return m_mesh.get(); }
    const Matrix4x4<float>& getAbsMatrix() const { return m_absMatrix; }
    void setAbsMatrix(const Matrix4x4<float>& m) { m_absMatrix = m; }
    qelAxesWidget* getAxesWidget() const { return m_axes.get(); }
    void setAxesWidget(qelAxesWidget* axes);
    AnnotatePosType getAnnotatePositionType() const { return m_labelPosition; }
    void setAnnotatePositionType(AnnotatePosType t) { m_labelPosition = t; }
    void setAnnotatePositionType(int t) { m_labelPosition = static_cast<AnnotatePosType>(t); }
    void sortAnnotateWidgetRendering(bool on) { m_labelInRender = on; }
    qelAnnotateWidget& getAnnotateWidget() { return m_annotate; }
    const qelAnnotateWidget& getAnnotateWidget() const { return m_annotate; }
    void setAnnotateWidget(const qelAnnotateWidget& a) { m_annotate = a; }
    qelPointWidgetList* getEndPoints() const { return m_endPoints.get(); }
    qelPointWidget* getEndPoint1() const { return m_endPoints->get(0); }
    qelPointWidget* getEndPoint2() const { return m_endPoints->get(1); }
    qelSolidLineWidget* getSolidLine() const { return m_solidLine.get(); }
    void setSolidLine(qelSolidLineWidget* w) { m_solidLine.reset(w); }
    qelVertexLineWidget* getVertexLine() const { return m_vertexLine.get(); }
    void setVertexLine(qelVertexLineWidget* w) { m_vertexLine.reset(w); }
    qelQuotedLineWidget* getQuotedLine() const { return m_quotedLine.get(); }
    void setQuotedLine(qelQuotedLineWidget* w) { m_quotedLine.reset(w); }

    float getLength() const { return (m_point2 - m_point1).length(); }

    // Colour of the current drawing style; (0, 0, 0, 1) when that part is missing.
    void setColor(const Color4<float>& c);
    Color4<float> getColor() const;
    // The alpha of every drawing style.
    void setAlpha(float a);
    float getAlpha(float) const { return getColor().a; }

    void setAxesOn();
    void setAxesOff();

    // A PLY file, or else an STL file, becomes the line's mesh, drawn along
    // the segment (line type 3); a file that neither reads leaves the line as
    // it was. A GL context must be current. Defined by the file readers
    // (meshio), which stand above the widgets.
    void loadMesh(const std::string& path);

    // Nothing while disabled. The drawing of the line type, the end points,
    // then the label text and its window position, and the label
    // itself while the label-in-render flag is set.
    void render();

private:
    struct AxesDeleter
    {
        void operator()(qelAxesWidget* axes) const;
    };

    std::unique_ptr<qelSolidLineWidget> m_solidLine;
    std::unique_ptr<qelVertexLineWidget> m_vertexLine;
    std::unique_ptr<qelQuotedLineWidget> m_quotedLine;
    std::unique_ptr<qelPointWidgetList> m_endPoints;
    qelAnnotateWidget m_annotate;
    std::unique_ptr<qelAxesWidget, AxesDeleter> m_axes;
    std::unique_ptr<qelLineMesh> m_mesh;
    unsigned int m_id;
    std::string m_label;
    Vector3<float> m_point1{0.0f, 0.0f, 0.0f};
    Vector3<float> m_point2{0.0f, 0.0f, 0.0f};
    bool m_enabled = true;
    bool m_picked = false;
    RenderType m_lineType = VertexLine;
    std::string m_labelFormat = " %.3f mm";
    Matrix4x4<float> m_absMatrix;
    AnnotatePosType m_labelPosition = AtPoint2;
    bool m_point2AsMeshOrigin = false;
    bool m_alwaysVisible = false;
    bool m_labelInRender = true;
};

}  // namespace QVD
