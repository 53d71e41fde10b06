/*
 * Turns the stored state into fixed-function OpenGL calls, in whatever context is current.
 * renderAll sends the state group by group, in an order where later steps set again what the
 * hidden-line pass changes, and the alpha blending step comes last because it overrides culling,
 * depth and blending. Passes that need the geometry run the owner's callable through draw.
 * renderSilhouetteEdge is a separate step that works in the stencil buffer and leaves its own GL
 * state behind. Where a stored enum value matches no case, GL keeps the setting it had.
 */
#include "qel/render/qelGLProperty.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace QVD {
namespace {

void setEnabled(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// Truncation toward zero that stays defined for sizes beyond the int range.
int truncateToInt(float v)
{
    // NaN would pass through std::clamp unchanged, since comparisons with it are false, and
    // converting it to int is undefined.
    if (std::isnan(v))
        return 0;
    // Floats just below 2^31 lie 128 apart, so 2147483648 - 128 = 2147483520 is the last that
    // fits. INT_MAX as a float rounds up to 2147483648, which the cast cannot hold.
    constexpr float kLimit = 2147483520.f;  // the largest float below INT_MAX
    // The limits are symmetric, so a caller can negate the result: 2.9 gives 2, -2.9 gives -2 and
    // 1e12 gives 2147483520.
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

qelGLProperty::qelGLProperty(const qelGLProperty& other) : m_s(other.m_s) {}

qelGLProperty& qelGLProperty::operator=(const qelGLProperty& other)
{
    set(other);
    return *this;
}

void qelGLProperty::set(const qelGLProperty& other)
{
    // One assignment covers the whole struct, so a field added to State is copied with no change
    // here.
    m_s = other.m_s;
}

void qelGLProperty::setRenderFunction(std::function<void()> renderFunction)
{
    m_renderFunction = std::move(renderFunction);
}

void qelGLProperty::draw() const
{
    // Calling an empty std::function throws std::bad_function_call. Without a callable a pass
    // draws nothing, but its GL state changes still happen.
    if (m_renderFunction)
        m_renderFunction();
}

void qelGLProperty::renderAll()
{
    // Must come before the offset, colour mask and lighting steps: the hidden-line pass changes
    // all three, and those steps set them to the stored values again.
    renderPolygonMode();
    renderPolygonOffset();
    renderPolygonStipple();
    renderFaceCulling();
    renderDepthTest();
    renderDepthMask();
    renderDither();
    renderColorMask();
    renderStencilTest();
    renderBlending();
    renderLighting();
    renderShadeModel();
    m_s.fog.render();
    renderMultiSample();
    renderTextureState();
    renderAlphaTest();
    renderRanges();
    // Must stay last: it replaces the culling, depth mask, depth function and blend function set
    // above.
    if (m_s.alphaBlending)
        renderAlphaBlending();
}

void qelGLProperty::renderPolygonMode()
{
    switch (m_s.polygonModeFront) {
    case PolygonFill:
        glPolygonMode(GL_FRONT, GL_FILL);
        break;
    case PolygonLine:
        glPolygonMode(GL_FRONT, GL_LINE);
        break;
    case PolygonPoint:
        glPolygonMode(GL_FRONT, GL_POINT);
        break;
    case PolygonHiddenLine: {
        // Lay down depth only, pushed back, so the lines drawn next hide
        // what lies behind the surface.
        glDisable(GL_LIGHTING);
        // Colour writes stay off until renderColorMask runs, so the fill reaches the depth buffer
        // alone.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // A positive offset moves the fill away from the viewer, further for wider lines: width 1
        // gives w = 2 and an offset of (2, 4), width 3 gives w = 4 and (4, 8).
        const float w = m_s.lineWidth + 1.f;
        glPolygonOffset(w, 2.f * w);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        draw();
        // Sets both sides to lines; the switch below then gives the back its own mode, unless that
        // is hidden-line too.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    }
    }
    switch (m_s.polygonModeBack) {
    case PolygonFill:
        glPolygonMode(GL_BACK, GL_FILL);
        break;
    case PolygonLine:
        glPolygonMode(GL_BACK, GL_LINE);
        break;
    case PolygonPoint:
        glPolygonMode(GL_BACK, GL_POINT);
        break;
    case PolygonHiddenLine:
        break;
    }
}

void qelGLProperty::renderPolygonOffset() const
{
    // With both offsets off the factor and units have no effect, so GL keeps its earlier values.
    if (m_s.polygonOffsetFill || m_s.polygonOffsetLine)
        glPolygonOffset(m_s.polygonOffsetFactor, m_s.polygonOffsetUnits);
    setEnabled(GL_POLYGON_OFFSET_FILL, m_s.polygonOffsetFill);
    setEnabled(GL_POLYGON_OFFSET_LINE, m_s.polygonOffsetLine);
}

void qelGLProperty::renderPolygonStipple() const
{
    if (m_s.polygonStipple) {
        // With no mask set, stippling uses the pattern GL already holds.
        if (m_s.polygonStippleMask)
            glPolygonStipple(m_s.polygonStippleMask);
        glEnable(GL_POLYGON_STIPPLE);
    } else {
        glDisable(GL_POLYGON_STIPPLE);
    }
}

void qelGLProperty::renderFaceCulling() const
{
    // Back-face culling wins when both flags are set, so the two together never cull everything.
    if (m_s.backFaceCulling) {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    } else if (m_s.frontFaceCulling) {
        glCullFace(GL_FRONT);
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // Set even with culling off, because two-sided lighting also uses the winding to tell front
    // from back.
    glFrontFace(m_s.frontFaceCCW ? GL_CCW : GL_CW);
}

void qelGLProperty::renderDepthTest() const
{
    if (!m_s.depthTest) {
        // With the depth test off GL writes no depth either, whatever renderDepthMask sets.
        glDisable(GL_DEPTH_TEST);
        return;
    }
    switch (m_s.depthFunc) {
    case DepthLess:
        glDepthFunc(GL_LESS);
        break;
    case DepthEqual:
        glDepthFunc(GL_EQUAL);
        break;
    case DepthLessEqual:
        glDepthFunc(GL_LEQUAL);
        break;
    case DepthGreater:
        glDepthFunc(GL_GREATER);
        break;
    case DepthNotEqual:
        glDepthFunc(GL_NOTEQUAL);
        break;
    case DepthGreaterEqual:
        glDepthFunc(GL_GEQUAL);
        break;
    }
    glEnable(GL_DEPTH_TEST);
}

void qelGLProperty::renderDepthMask() const
{
    glDepthMask(m_s.depthMask ? GL_TRUE : GL_FALSE);
}

void qelGLProperty::renderDither() const
{
    setEnabled(GL_DITHER, m_s.dither);
}

void qelGLProperty::renderColorMask() const
{
    // GLboolean is one byte: the low byte of each component is what GL sees.
    glColorMask(static_cast<GLboolean>(m_s.colorMask.r), static_cast<GLboolean>(m_s.colorMask.g),
                static_cast<GLboolean>(m_s.colorMask.b), static_cast<GLboolean>(m_s.colorMask.a));
}

void qelGLProperty::renderStencilTest() const
{
    if (m_s.stencilTest) {
        // This is the write mask only. The stencil function and operations stay as they were,
        // which after resetGLStates means always pass and keep.
        glStencilMask(m_s.stencilMask);
        glEnable(GL_STENCIL_TEST);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
}

void qelGLProperty::renderBlending() const
{
    if (!m_s.blending) {
        // The equation and factors are left alone here, since GL ignores them while blending is
        // off.
        glDisable(GL_BLEND);
        return;
    }
    switch (m_s.blendEquation) {
    case EquationAdd:
        glBlendEquation(GL_FUNC_ADD);
        break;
    case EquationSubtract:
        glBlendEquation(GL_FUNC_SUBTRACT);
        break;
    case EquationReverseSubtract:
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        break;
    }
    switch (m_s.blendFunc) {
    case BlendZeroZero:
        glBlendFunc(GL_ZERO, GL_ZERO);
        break;
    case BlendSrcAlphaOne:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case BlendSrcColorOneMinusSrcColor:
        glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        break;
    case BlendDstColorOneMinusDstColor:
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR);
        break;
    case BlendSrcAlphaOneMinusSrcAlpha:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendDstAlphaOneMinusDstAlpha:
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        break;
    }
    glEnable(GL_BLEND);
}

void qelGLProperty::renderLighting() const
{
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, m_s.twoSidedLighting ? 1 : 0);
    setEnabled(GL_LIGHTING, m_s.lighting);
}

void qelGLProperty::renderShadeModel() const
{
    glShadeModel(m_s.smoothShading ? GL_SMOOTH : GL_FLAT);
}

void qelGLProperty::renderMultiSample() const
{
    setEnabled(GL_MULTISAMPLE, m_s.multiSample);
}

void qelGLProperty::renderTextureState() const
{
    // These switches belong to the active texture unit; resetGLStates makes that unit 0.
    setEnabled(GL_TEXTURE_1D, m_s.texture1D);
    setEnabled(GL_TEXTURE_2D, m_s.texture2D);
    setEnabled(GL_TEXTURE_3D, m_s.texture3D);
}

void qelGLProperty::renderAlphaTest() const
{
    // Only the switch is set here; the comparison and its reference value stay as GL has them.
    setEnabled(GL_ALPHA_TEST, m_s.alphaTest);
}

void qelGLProperty::renderRanges() const
{
    // GL clamps both depth values to 0..1. Point size and line width must be above zero, or GL
    // raises an error and keeps the old value.
    glDepthRange(m_s.depthRangeNear, m_s.depthRangeFar);
    glPointSize(m_s.pointSize);
    glLineWidth(m_s.lineWidth);
}

void qelGLProperty::renderAlphaBlending()
{
    // Back faces first, without depth writes; the owner's draw that follows
    // adds the front faces over them.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Lets a surface drawn again at exactly the same depth still pass.
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    draw();
    // Culling stays enabled, now dropping the back faces, and blending stays on with depth writes
    // off for the draw that follows.
    glCullFace(GL_BACK);
}

void qelGLProperty::renderSilhouetteEdge(float size)
{
    if (!m_s.silhouetteEdge)
        return;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLint w = viewport[2];
    const GLint h = viewport[3];

    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    // With the depth test off the third operation applies, so each pixel the object covers gets
    // the reference value 1, parts behind other objects included. Bit 0 must be writable in the
    // current stencil write mask.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glDisable(GL_DEPTH_TEST);

    // Four copies shifted by one pixel mark a band around the object...
    glViewport(-1, 0, w - 1, h);
    draw();
    glViewport(1, 0, w + 1, h);
    draw();
    glViewport(0, -1, w, h - 1);
    draw();
    glViewport(0, 1, w, h + 1);
    draw();

    // ...and the object itself clears the inside again, leaving the ring.
    glViewport(0, 0, w, h);
    // GL_REPLACE writes the reference value, which is now 0. The comparison always passes, so the
    // mask of 0 does not matter.
    glStencilFunc(GL_ALWAYS, 0, 0);
    draw();

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Lets the fill through only where bit 0 is still 1. The ring stays in the stencil buffer
    // afterwards, so it must be cleared before the next outline.
    glStencilFunc(GL_EQUAL, 1, 1);
    glDisable(GL_LIGHTING);
    glColor4fv(m_s.silhouetteColor.ptr());
    const int s = truncateToInt(size);
    // Drawn at z = 0 under the current matrices. A size of 2.9 fills from -2 to 2; a size below 1
    // truncates to 0 and fills nothing.
    glRecti(-s, -s, s, s);
}

void qelGLProperty::resetGLStates()
{
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // glClear obeys the depth, colour and stencil write masks, so a mask left off by an earlier
    // object would also block the next clear.
    glDepthMask(GL_TRUE);
    glDisable(GL_DITHER);
    glPolygonOffset(0.f, 0.f);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_POLYGON_STIPPLE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    glDisable(GL_FOG);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_SAMPLE_ALPHA_TO_ONE);
    glDisable(GL_SAMPLE_COVERAGE);
    glSampleCoverage(1.f, GL_FALSE);
    // Must precede the texture switches below, which act on the active unit.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_SCISSOR_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glDepthRange(0.0, 1.0);
    glPointSize(1.f);
    glLineWidth(1.f);
}

}  // namespace QVD
