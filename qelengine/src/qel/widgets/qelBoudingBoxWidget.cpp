/*
 * Draws an axis-aligned box in one of three styles and, while its note is enabled, writes the
 * extents at three of its edges. render sets up unlit, blended state inside pushed attributes,
 * dispatches on the box type, pops, and then moves a single note from edge to edge for the labels.
 * The 2D variant wraps that same render in a window projection and spins the box by an angle that
 * idle advances, so the animation needs idle to be called between draws.
 */
#include "qel/widgets/qelBoudingBoxWidget.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "qel/math/qelMath.h"
#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelGLUtil.h"

namespace QVD {

qelBoudingBoxWidget::qelBoudingBoxWidget(unsigned int id, const std::string& label)
    : m_note(0, ""), m_id(id), m_label(label)
{
    // The note's box and leader are off so that just the number shows, and the note itself is off
    // until an owner enables it.
    m_note.setMarginX(15.0f);
    m_note.setMarginY(15.0f);
    m_note.getRectWidget().setDisabled();
    m_note.setMarkerLineLength(0.0f);
    m_note.getLineWidget().setDisabled();
    m_note.getTextWidget().setFontSize(14, 72);
    m_note.setDisabled();
}

// Fields are copied one by one, and copyFrom assigns from this clone, so a new field left out here
// would fall back to its default in both. The result is a plain box even when called on the 2D
// variant.
qelBoudingBoxWidget* qelBoudingBoxWidget::getClone() const
{
    auto* clone = new qelBoudingBoxWidget(m_id, m_label);
    clone->m_enabled = m_enabled;
    clone->m_wireframe = m_wireframe;
    clone->m_lineStipple = m_lineStipple;
    clone->m_colour = m_colour;
    clone->m_lineWidth = m_lineWidth;
    clone->m_boxType = m_boxType;
    clone->m_cornerSize = m_cornerSize;
    clone->m_skew = m_skew;
    clone->minPoint = minPoint;
    clone->maxPoint = maxPoint;
    clone->m_tickDistance = m_tickDistance;
    clone->m_offset = m_offset;
    // The note's clone is a temporary that this method owns; its value is assigned and the pointer
    // frees it.
    const std::unique_ptr<qelAnnotateWidget> note(m_note.getClone());
    clone->m_note = *note;
    return clone;
}

// Also takes over the id and label of the other box.
void qelBoudingBoxWidget::copyFrom(const qelBoudingBoxWidget& other)
{
    const std::unique_ptr<qelBoudingBoxWidget> clone(other.getClone());
    *this = *clone;
}

void qelBoudingBoxWidget::render()
{
    if (!m_enabled || (minPoint == 0.0f && maxPoint == 0.0f) || isNull())
        return;
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glShadeModel(GL_FLAT);
    // The faces listed in renderBox do not all wind the same way (-X winds outward, -Z inward), so
    // culling would drop some of them.
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(m_colour.r, m_colour.g, m_colour.b, m_colour.a);
    glLineWidth(m_lineWidth);
    if (m_lineStipple) {
        // Each pattern bit spans 3 pixels, which gives dashes and gaps of 3 pixels each.
        glLineStipple(3, 0xAAAA);
        glEnable(GL_LINE_STIPPLE);
    }
    switch (m_boxType) {
    case Box:
        renderBox();
        break;
    case Corners:
        renderCorners();
        break;
    case QuotedBox:
        renderQuotedBox();
        break;
    default:
        break;
    }
    if (m_lineStipple) {
        glLineStipple(1, 0xFFFF);
        glDisable(GL_LINE_STIPPLE);
    }
    glPopAttrib();
    glPopClientAttrib();
    // Comes after the pops, so the labels start from the caller's GL state and not from the
    // stipple, blending and line width of the box.
    if (m_note.isEnabled())
        renderLabels();
}

void qelBoudingBoxWidget::renderLabels()
{
    const Vector3<float>& m = minPoint;
    const Vector3<float>& M = maxPoint;
    // Midpoints of the three edges that meet at the minimum corner. A box from (0, 0, 0) to (4, 2,
    // 6) gets its X label, 4, at (2, 0, 0).
    const Vector3<float> anchors[3] = {Vector3<float>((m.x + M.x) / 2.0f, m.y, m.z),
                                       Vector3<float>(m.x, (m.y + M.y) / 2.0f, m.z),
                                       Vector3<float>(m.x, m.y, (m.z + M.z) / 2.0f)};
    const Vector3<float> extent = M - m;
    for (int axis = 0; axis < 3; ++axis) {
        float window[3] = {0.0f, 0.0f, 0.0f};
        qelGLCamera::getWorldToViewCoord(anchors[axis].ptr(), window);
        // The one note is overwritten for each axis, so after the loop it holds the Z label's text
        // and position.
        m_note.setPosition(window[0], window[1], window[2]);
        m_note.getTextWidget().setText(toStringWithPrecision(extent[axis]));
        m_note.render();
    }
}

void qelBoudingBoxWidget::renderBox()
{
    if (m_wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const float m[3] = {minPoint.x, minPoint.y, minPoint.z};
    const float M[3] = {maxPoint.x, maxPoint.y, maxPoint.z};
    // Per face its four corners as (x, y, z) picks: 0 the minimum, 1 the maximum.
    static const int corners[24][3] = {
        {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0},  // -X
        {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1},  // +X
        {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},  // -Y
        {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0},  // +Y
        {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},  // -Z
        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},  // +Z
    };
    Vector3<float> vertices[24];
    // Each corner belongs to three faces, hence 24 vertices for 8 corners. Entry 1, {0, 0, 1},
    // becomes (min x, min y, max z).
    for (int i = 0; i < 24; ++i)
        vertices[i] = Vector3<float>(corners[i][0] ? M[0] : m[0], corners[i][1] ? M[1] : m[1],
                                     corners[i][2] ? M[2] : m[2]);
    qelGLUtil::renderBox(vertices);
    if (m_wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void qelBoudingBoxWidget::renderCorners()
{
    qelGLUtil::renderBoxCorners(minPoint, maxPoint, m_skew, m_cornerSize);
}

void qelBoudingBoxWidget::renderQuotedBox()
{
    // The transform group holds the matrix mode, which is switched to the model view below.
    glPushAttrib(GL_TRANSFORM_BIT | GL_POINT_BIT);
    double modelView[16], projection[16];
    int viewport[4];
    // Read before the scaling in the loop, so the edges are chosen for the box where it really
    // stands.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_MODELVIEW);
    using Choose = void (*)(const Vector3<float>&, const Vector3<float>&, const double*, const double*,
                            const int*, double*, double*);
    const Choose choose[3] = {&qelGLUtil::ChooseXForDottedLine, &qelGLUtil::ChooseYForDottedLine,
                              &qelGLUtil::ChooseZForDottedLine};
    const Vector3<float> centre = getCenter();
    // An offset of 0 would move the ruler to infinity (c / s).
    const float s = (m_offset != 0.0f && std::isfinite(m_offset)) ? m_offset : 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        double start[3], end[3];
        choose[axis](minPoint, maxPoint, modelView, projection, viewport, start, end);
        glPushMatrix();
        // Scales about the box centre across the ruler. With centre 10 and s = 1.25 the shift is
        // -2, so a point at 12 lands at 1.25 * 10 = 12.5, its distance from the centre grown from
        // 2 to 2.5.
        float scale[3] = {s, s, s};
        float shift[3] = {centre.x / s - centre.x, centre.y / s - centre.y, centre.z / s - centre.z};
        // Along its own axis the ruler stays unscaled, so the ticks keep matching the box
        // coordinates.
        scale[axis] = 1.0f;
        shift[axis] = 0.0f;
        glScalef(scale[0], scale[1], scale[2]);
        glTranslatef(shift[0], shift[1], shift[2]);
        const float lo = minPoint[axis], hi = maxPoint[axis];
        // The default distance of -1 selects five equal steps: a range of 0 to 20 is ticked every
        // 4.
        const float step = m_tickDistance > 0.0f ? m_tickDistance : (hi - lo) / 5.0f;
        qelGLUtil::renderDottedLine(Vector3<float>(float(start[0]), float(start[1]), float(start[2])),
                                    Vector3<float>(float(end[0]), float(end[1]), float(end[2])), lo, hi, step,
                                    m_colour, Color4<float>(0.9f, 0.9f, 0.9f, 1.0f), m_lineWidth, axis == 0,
                                    axis == 1, axis == 2);
        glPopMatrix();
    }
    glPopAttrib();
}

qelBoudingBoxWidget2D::qelBoudingBoxWidget2D() : qelBoudingBoxWidget(0, "2d bounding box widget")
{
    setSize(30.0f);
    setBoxType(Box);
    setColor(Color4<float>(0.8f, 0.8f, 0.8f, 1.0f));
}

void qelBoudingBoxWidget2D::setSize(float s)
{
    minPoint = Vector3<float>(-s / 2.0f, -s / 2.0f, -s / 2.0f);
    maxPoint = Vector3<float>(s / 2.0f, s / 2.0f, s / 2.0f);
}

void qelBoudingBoxWidget2D::idle()
{
    if (!isEnabled())
        return;
    m_rotationAngle = std::fmod(m_rotationAngle + m_rotationSpeed, 360.0f);
    // fmod keeps the sign of its input, so a negative speed can end below 0: 0.1 - 0.2 gives -0.1,
    // which becomes 359.9.
    if (m_rotationAngle < 0.0f)
        m_rotationAngle += 360.0f;
}

// Both early returns come before the GL state is saved, which keeps the save and restore paired.
void qelBoudingBoxWidget2D::render()
{
    if (!isEnabled())
        return;
    const Vector3<float> size = getSize();
    const float e = std::max({size.x, size.y, size.z});
    // A flat depth range has no orthographic projection.
    if (!(e > 0.0f) || !std::isfinite(e))
        return;
    const qelRect<int> viewport = qelGLCamera::saveGLState2D(-2.0f * e, 2.0f * e);
    // Moves first and rotates after, so the box spins about its own centre. In a viewport 800 wide
    // the default position puts it at (765, 45). The default cube of edge 30 sits at depth -30 and
    // reaches about 26 around it when turned, within the range of 60 either way.
    glTranslatef(float(viewport.width) - m_position.x, m_position.y, -e);
    glRotatef(m_rotationAngle, 1.0f, 0.0f, 0.0f);
    glRotatef(m_rotationAngle, 0.0f, 0.0f, 1.0f);
    qelBoudingBoxWidget::render();
    qelGLCamera::restoreGLState2D();
}

}  // namespace QVD
