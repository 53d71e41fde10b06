/*
 * Draws one segment in the style of its line type and keeps its parts in step. The two points held
 * by the line are the master copy: render pushes them into the drawing parts and the end-point
 * markers before it draws, so a position set on a part alone lasts until the next render. The
 * drawing parts can be replaced through setters, even with null, which is why they are tested
 * before use. Axes are made on demand by setAxesOn and dropped by setAxesOff.
 */
#include "qel/widgets/qelLineWidget.h"

#include <GL/glew.h>

#include "qel/render/qelGLCamera.h"
#include "qel/util/qelStringUtil.h"
#include "qel/widgets/qelAxesWidget.h"

namespace QVD {

void qelLineWidget::AxesDeleter::operator()(qelAxesWidget* axes) const
{
    if (!axes)
        return;
    axes->setDisabled();
    delete axes;
}

qelLineWidget::qelLineWidget(unsigned int id, const std::string& label)
    : m_solidLine(std::make_unique<qelSolidLineWidget>(id, label)),
      m_vertexLine(std::make_unique<qelVertexLineWidget>(id, label)),
      m_quotedLine(std::make_unique<qelQuotedLineWidget>(id, label)),
      m_endPoints(std::make_unique<qelPointWidgetList>()), m_annotate(0, ""), m_id(id), m_label(label)
{
    m_solidLine->getMaterial().setColor(1.0f, 1.0f, 0.0f, 1.0f);
    m_vertexLine->setRenderMode(qelVertexLineWidget::Mode3D);
    m_vertexLine->setColor(Color4<float>(1.0f, 1.0f, 0.0f, 1.0f));
    m_vertexLine->setWidth(1.5f);
    // Markers and label start switched off. No end points are added here; qelLineWidgetList::add
    // does that, so the code that uses them tests for null.
    m_endPoints->setEnabled(false);
    m_endPoints->setDragType(qelPointWidgetList::DragXY);
    m_annotate.setDisabled();
}

qelLineWidget::~qelLineWidget() = default;

namespace {

// At most one floating conversion: the length.
bool isLengthFormat(const std::string& format)
{
    std::string kinds;
    // A format may ask for nothing or for one f conversion, since render supplies a single double:
    // " %.3f mm" passes, while "%.1f to %.1f" yields "ff" and is refused.
    return qelStringUtil::getFormatConversions(format, kinds) && (kinds.empty() || kinds == "f");
}

}  // namespace

void qelLineWidget::setAnnotateTextFormat(const std::string& f)
{
    if (isLengthFormat(f))
        m_labelFormat = f;
}

void qelLineWidget::render()
{
    if (!m_enabled)
        return;
    glPushMatrix();
    glMultMatrixf(m_absMatrix.ptr());
    if (m_solidLine) {
        m_solidLine->setPoint1(m_point1);
        m_solidLine->setPoint2(m_point2);
    }
    if (m_vertexLine) {
        m_vertexLine->setPoint1(m_point1);
        m_vertexLine->setPoint2(m_point2);
    }
    if (m_quotedLine) {
        m_quotedLine->setPoint1(m_point1);
        m_quotedLine->setPoint2(m_point2);
    }
    if (qelPointWidget* p = getEndPoint1())
        p->setPosition(m_point1);
    if (qelPointWidget* p = getEndPoint2())
        p->setPosition(m_point2);
    if (m_alwaysVisible) {
        // Pushed so that glPopAttrib can give back the caller's depth test and other enables once
        // the line has been drawn over the scene.
        glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
    }
    switch (m_lineType) {
    case MeshLine:
        if (m_mesh && m_mesh->isEnabled() && m_solidLine) {
            // The solid line supplies the direction although it is not drawn itself, so a mesh
            // line without one draws nothing. computeAxis comes first because the axis and angle
            // read next must belong to the points set above.
            m_solidLine->computeAxis();
            Matrix4x4<float> rotation;
            const Vector3<float>& axis = m_solidLine->getAxis();
            rotation.createRotationMatrix(m_solidLine->getAngle(), Vector3<float>(axis.x, axis.y, 0.0f));
            Matrix4x4<float> placement;
            const Vector3<float>& origin = m_point2AsMeshOrigin ? m_point2 : m_point1;
            placement.createTranslationMatrix(origin);
            m_mesh->render(placement * rotation);
        }
        break;
    case SolidLine:
        if (m_solidLine && m_solidLine->isEnabled())
            m_solidLine->renderLine();
        break;
    case VertexLine:
        if (m_vertexLine)
            m_vertexLine->render();
        break;
    case QuotedLine:
        if (m_quotedLine)
            m_quotedLine->render();
        break;
    default:
        break;
    }
    m_endPoints->render();
    if (m_axes)
        m_axes->render();
    if (m_annotate.isEnabled()) {
        if (!m_labelFormat.empty() && isLengthFormat(m_labelFormat))
            m_annotate.getTextWidget().setText(
                qelStringUtil::getFormatedString(m_labelFormat, static_cast<double>(getLength())));
        Vector3<float> anchor;
        if (m_labelPosition == AtPoint1)
            anchor = m_point1;
        else if (m_labelPosition == AtPoint2)
            anchor = m_point2;
        else if (m_labelPosition == AtMiddle)
            anchor = (m_point1 + m_point2) * 0.5f;
        // The anchor is converted in place. The position is stored even when the label is not
        // drawn here, because qelLineWidgetList::render draws it later from that position.
        qelGLCamera::getWorldToViewCoord(anchor.ptr(), anchor.ptr());
        m_annotate.setPosition(anchor);
        if (m_labelInRender)
            m_annotate.render();
    }
    if (m_alwaysVisible) {
        glEnable(GL_DEPTH_TEST);
        glPopAttrib();
    }
    glPopMatrix();
}

// Takes ownership: axes held before are disabled and deleted through AxesDeleter, and null just
// drops them. The pointer must not be the one already held.
void qelLineWidget::setAxesWidget(qelAxesWidget* axes)
{
    m_axes.reset(axes);
}

// Colours just the part of the current line type, so a later change of type shows the colour that
// the other part had. The solid line is given r, g and b without the alpha of c.
void qelLineWidget::setColor(const Color4<float>& c)
{
    switch (m_lineType) {
    case SolidLine:
        if (m_solidLine)
            m_solidLine->getMaterial().setColor(c.r, c.g, c.b);
        break;
    case VertexLine:
        if (m_vertexLine)
            m_vertexLine->setColor(c);
        break;
    case QuotedLine:
        if (m_quotedLine)
            m_quotedLine->getPoints().setColor(c);
        break;
    case MeshLine:
        if (m_mesh)
            m_mesh->setColor(c);
        break;
    default:
        break;
    }
}

Color4<float> qelLineWidget::getColor() const
{
    switch (m_lineType) {
    case SolidLine:
        if (m_solidLine)
            return Color4<float>(m_solidLine->getMaterial().getColor());
        break;
    case VertexLine:
        if (m_vertexLine)
            return m_vertexLine->getColor();
        break;
    case QuotedLine:
        if (m_quotedLine && m_quotedLine->getFirstPoint())
            return Color4<float>(m_quotedLine->getFirstPoint()->getColor());
        break;
    case MeshLine:
        if (m_mesh)
            return m_mesh->getColor();
        break;
    default:
        break;
    }
    return Color4<float>(0.0f, 0.0f, 0.0f, 1.0f);
}

// Unlike setColor, this does not look at the line type, so the transparency holds when the type
// changes later.
void qelLineWidget::setAlpha(float a)
{
    if (m_mesh)
        m_mesh->setAlpha(a);
    if (m_solidLine)
        m_solidLine->getMaterial().setAlpha(a);
    if (m_vertexLine)
        m_vertexLine->setAlpha(a);
    if (m_quotedLine)
        m_quotedLine->getPoints().setAlpha(a);
}

// Existing axes are kept as they are. New ones take their sizes from the solid line's end radii:
// radii of 1 and 2 give axis lines of 0.7 and 1.4 and an origin point of 0.7. Without a solid line
// these sizes are 0.
void qelLineWidget::setAxesOn()
{
    if (m_axes)
        return;
    m_axes.reset(new qelAxesWidget(m_id, m_label));
    m_axes->setRenderMode(qelAxesWidget::Mode3D);
    const float r1 = m_solidLine ? m_solidLine->getPoint1Radius() : 0.0f;
    const float r2 = m_solidLine ? m_solidLine->getPoint2Radius() : 0.0f;
    for (qelLineWidget* line : m_axes->getLines()->getList()) {
        line->getSolidLine()->setPoint1Radius(0.7f * r1);
        line->getSolidLine()->setPoint2Radius(0.7f * r2);
    }
    m_axes->getOriginPoint()->setSolidPointSize(0.7f * r1);
    m_axes->setEnabled(true);
}

void qelLineWidget::setAxesOff()
{
    m_axes.reset();
}

}  // namespace QVD
