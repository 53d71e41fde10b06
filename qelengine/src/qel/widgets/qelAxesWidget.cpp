/*
 * Draws a coordinate frame of three coloured arrows and an origin sphere. The constructor creates
 * the lines in X, Y, Z order, and the rest of the class relies on that order when it fetches them
 * by index 0 to 2. A render first rewrites the line ends from the current length, then the 2D or
 * 3D branch prepares the matrices and both draw through renderParts. Copying carries settings over
 * to the lines and origin already owned, so pointers handed out by the getters stay valid.
 */
#include "qel/widgets/qelAxesWidget.h"

#include <GL/glew.h>

#include "qel/render/qelGLCamera.h"

namespace QVD {

qelAxesWidget::qelAxesWidget(unsigned int id, const std::string& label)
    : m_lines(std::make_unique<qelLineWidgetList>()), m_origin(std::make_unique<qelPointWidget>(1, "Origin")),
      m_id(id), m_label(label)
{
    const float L = m_length;
    struct Axis
    {
        const char* label;
        Vector3<float> end;
        Color4<float> colour;
    };
    const Axis axes[3] = {{"X", {L, 0.0f, 0.0f}, {0.7f, 0.0f, 0.0f, 1.0f}},
                          {"Y", {0.0f, L, 0.0f}, {0.0f, 0.7f, 0.0f, 1.0f}},
                          {"Z", {0.0f, 0.0f, L}, {0.0f, 0.7f, 1.0f, 1.0f}}};
    for (unsigned int i = 0; i < 3; ++i) {
        // Ids run from 1 to 3, while get is called with 0 to 2.
        qelLineWidget* line = m_lines->add(i + 1, axes[i].label);
        const Vector3<float> origin(0.0f, 0.0f, 0.0f);
        line->setPoint1(origin);
        line->setPoint2(axes[i].end);
        line->getEndPoint1()->setPosition(origin);
        line->getEndPoint2()->setPosition(axes[i].end);
        line->setLineType(qelLineWidget::SolidLine);
        line->setEnabled(true);
        qelSolidLineWidget* solid = line->getSolidLine();
        solid->getMaterial().setColor(axes[i].colour.r, axes[i].colour.g, axes[i].colour.b, axes[i].colour.a);
        solid->setArrow2Enabled(true);
        solid->setPoint1Radius(2.0f);
        solid->setPoint2Radius(2.0f);
        line->getVertexLine()->setColor(axes[i].colour);
    }
    m_lines->setEnabled(false);

    m_origin->getMaterial().setType(qelMaterial::Gold, true);
    m_origin->getMaterial().setGold(false);
    m_origin->setPointType(qelPointWidget::SolidSphere);
    // Reads the radius of 2.0 set in the loop, so the lines must be built first. Changing a line
    // radius later does not resize the sphere.
    m_origin->setSolidPointSize(getLineZ()->getSolidLine()->getPoint1Radius());
    m_origin->setEnabled(true);
}

qelAxesWidget::~qelAxesWidget()
{
    m_enabled = false;
}

qelAxesWidget& qelAxesWidget::operator=(const qelAxesWidget& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

// Id and label are left alone; getClone hands them to the constructor instead. Line ends need no
// copying because render derives them from the length. A line absent on either side is skipped.
void qelAxesWidget::copyFrom(const qelAxesWidget& other)
{
    m_enabled = other.m_enabled;
    m_position = other.m_position;
    m_length = other.m_length;
    m_matrix = other.m_matrix;
    m_renderMode = other.m_renderMode;
    for (std::size_t i = 0; i < 3; ++i) {
        qelLineWidget* to = m_lines->get(i);
        const qelLineWidget* from = other.m_lines ? other.m_lines->get(i) : nullptr;
        if (!to || !from)
            continue;
        to->setLineType(from->getLineType());
        to->getSolidLine()->setPoint1Radius(from->getSolidLine()->getPoint1Radius());
        to->getSolidLine()->setPoint2Radius(from->getSolidLine()->getPoint2Radius());
        to->getSolidLine()->setMaterial(from->getSolidLine()->getMaterial());
    }
    if (other.m_origin) {
        m_origin->setMaterial(other.m_origin->getMaterial());
        m_origin->setSolidPointSize(other.m_origin->getSolidPointSize());
        m_origin->setEnabled(other.m_origin->isEnabled());
    }
}

qelAxesWidget* qelAxesWidget::getClone() const
{
    auto* clone = new qelAxesWidget(m_id, m_label);
    clone->copyFrom(*this);
    return clone;
}

void qelAxesWidget::render()
{
    // The negated comparison also turns away a NaN length, which a test for 0 or less would let
    // through.
    if (!m_enabled || !(m_length > 0.0f) || !m_lines || !m_origin)
        return;
    const Vector3<float> origin(0.0f, 0.0f, 0.0f);
    const Vector3<float> ends[3] = {Vector3<float>(m_length, 0.0f, 0.0f),
                                    Vector3<float>(0.0f, m_length, 0.0f),
                                    Vector3<float>(0.0f, 0.0f, m_length)};
    // setLength only stores the number; this is where it reaches the arrows.
    for (std::size_t i = 0; i < 3; ++i) {
        if (qelLineWidget* line = m_lines->get(i)) {
            line->setPoint1(origin);
            line->setPoint2(ends[i]);
        }
    }
    // The lighting group covers both switches enabled below, so the pop gives the caller its own
    // lighting back.
    glPushAttrib(GL_LIGHTING_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    if (m_renderMode == Mode2D)
        render2D();
    else if (m_renderMode == Mode3D)
        render3D();
    glPopAttrib();
}

// Multiplies onto whatever matrix is current, so the caller has to save and restore it, as
// render3D and render2D do around this call.
void qelAxesWidget::renderParts()
{
    // Written into the member itself, so after a draw getMatrix returns the position as its
    // translation.
    m_matrix.setTranslation(m_position);
    glMultMatrixf(m_matrix.ptr());
    m_lines->render();
    m_origin->render();
}

// Leaves GL_MODELVIEW as the current matrix mode, since render saves only lighting state.
void qelAxesWidget::render3D()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    renderParts();
    glPopMatrix();
}

void qelAxesWidget::render2D()
{
    // The depth range grows with the arrows so that they keep room when the matrix turns them
    // towards the viewer: a length of 50 gives -330 to 330.
    qelGLCamera::saveGLState2D(-6.6f * m_length, 6.6f * m_length);
    renderParts();
    qelGLCamera::restoreGLState2D();
}

}  // namespace QVD
