/*
 * Keeps a set of GL settings as plain values: the setters only store, and nothing reaches GL until
 * renderAll or renderSilhouetteEdge runs. The state sits in one struct that copies as a whole,
 * while the callable belongs to the single object it was given to. An owner sets the callable,
 * calls renderAll and then draws its geometry itself under the state left behind. The silhouette
 * is not part of renderAll and needs its own call. Both need a current GL context.
 */
#pragma once
// The fixed-function render state one object is drawn with, and the callable
// that draws the object for the passes that need to draw it themselves
// (hidden lines, transparent back faces, silhouette).
#include "qel/math/Color4.h"
#include "qel/render/qelFog.h"

#include <functional>

namespace QVD {

class qelGLProperty
{
public:
    // These numbers are not GL's own constants; renderDepthTest maps each one, so a new value
    // needs a case there.
    enum DepthFunc : int
    {
        DepthLess = 0,
        DepthEqual = 1,
        DepthLessEqual = 2,
        DepthGreater = 3,
        DepthNotEqual = 4,
        DepthGreaterEqual = 5
    };

    // Source and destination factors; the missing numbers set no function.
    enum BlendFunc : int
    {
        BlendZeroZero = 0,
        BlendSrcAlphaOne = 1,
        BlendSrcColorOneMinusSrcColor = 2,
        BlendDstColorOneMinusDstColor = 4,
        BlendSrcAlphaOneMinusSrcAlpha = 6,
        BlendDstAlphaOneMinusDstAlpha = 8
    };

    // As with the blend functions, a number outside this list leaves GL's current equation in
    // place.
    enum BlendEquation : int
    {
        EquationAdd = 0,
        EquationSubtract = 1,
        EquationReverseSubtract = 2
    };

    enum PolygonMode : int
    {
        PolygonFill = 0,
        PolygonLine = 1,
        // Front side only: a depth-only filled pass, then lines.
        PolygonHiddenLine = 2,
        PolygonPoint = 3
    };

    // The GL primitive is the value minus one; RenderNone draws nothing.
    enum RenderMode : int
    {
        RenderNone = 0,
        RenderPoints = 1,
        RenderLines = 2,
        RenderLineLoop = 3,
        RenderLineStrip = 4,
        // 5 - 1 = 4, which is GL_TRIANGLES; likewise RenderPolygon gives 10 - 1 = 9, GL_POLYGON.
        RenderTriangles = 5,
        RenderTriangleStrip = 6,
        RenderTriangleFan = 7,
        RenderQuads = 8,
        RenderQuadStrip = 9,
        RenderPolygon = 10
    };

    qelGLProperty() = default;
    // Copies the state; the copy's render function is empty.
    qelGLProperty(const qelGLProperty& other);
    // Copies the state; the target keeps its own render function.
    qelGLProperty& operator=(const qelGLProperty& other);
    ~qelGLProperty() = default;

    // Copies every state field (the stipple mask pointer, not the bytes), never
    // the render function.
    void set(const qelGLProperty& other);

    // The callable should only issue geometry. It runs once for hidden lines and once for
    // alpha-blended back faces within renderAll, and five times for a silhouette, each time under
    // GL state the pass has set. It must not call renderAll on the same object, which would
    // recurse in those two modes. What it captures has to outlive this object or be replaced in
    // time.
    void setRenderFunction(std::function<void()> renderFunction);

    // Applies the whole set; with alpha blending on it also draws the back faces.
    void renderAll();
    // Outline in the silhouette colour around what the render function draws;
    // size bounds the square the outline is filled in. Needs a cleared stencil.
    void renderSilhouetteEdge(float size);
    // Returns GL to the neutral state every object starts from.
    static void resetGLStates();

    // Separate from setBlendingEnabled, and applied after it: when both are on, source alpha over
    // one minus source alpha replaces the chosen blend function. The blend equation is not changed
    // by this mode.
    void setAlphaBlendingEnabled(bool on) { m_s.alphaBlending = on; }
    bool isAlphaBlendingEnabled() const { return m_s.alphaBlending; }
    // Takes precedence over front-face culling when both are on.
    void setBackFaceCullingEnabled(bool on) { m_s.backFaceCulling = on; }
    bool isBackFaceCullingEnabled() const { return m_s.backFaceCulling; }
    void setFrontFaceCullingEnabled(bool on) { m_s.frontFaceCulling = on; }
    bool isFrontFaceCullingEnabled() const { return m_s.frontFaceCulling; }
    // Decides which side counts as front, and so also what the culling flags, the two polygon
    // modes and two-sided lighting act on.
    void setFrontFaceStateCCW(bool ccw) { m_s.frontFaceCCW = ccw; }
    bool isFrontFaceStateCCW() const { return m_s.frontFaceCCW; }
    void setDepthFunc(DepthFunc f) { m_s.depthFunc = f; }
    DepthFunc getDepthFunc() const { return m_s.depthFunc; }
    void setDepthTestEnabled(bool on) { m_s.depthTest = on; }
    bool isDepthTestEnabled() const { return m_s.depthTest; }
    void setDepthMaskEnabled(bool on) { m_s.depthMask = on; }
    bool isDepthMaskEnabled() const { return m_s.depthMask; }
    void setDitherEnabled(bool on) { m_s.dither = on; }
    bool isDitherEnabled() const { return m_s.dither; }
    void setPolygonOffsetFillEnabled(bool on) { m_s.polygonOffsetFill = on; }
    bool isPolygonOffsetFillEnabled() const { return m_s.polygonOffsetFill; }
    void setPolygonOffsetLineEnabled(bool on) { m_s.polygonOffsetLine = on; }
    bool isPolygonOffsetLineEnabled() const { return m_s.polygonOffsetLine; }
    // Factor and units are sent to GL only while the fill or line offset is enabled.
    void setPolygonOffsetFactor(float f) { m_s.polygonOffsetFactor = f; }
    float getPolygonOffsetFactor() const { return m_s.polygonOffsetFactor; }
    void setPolygonOffsetUnits(float u) { m_s.polygonOffsetUnits = u; }
    float getPolygonOffsetUnits() const { return m_s.polygonOffsetUnits; }
    // Each component is cut to its low byte, where zero means off: 1 writes the channel, 0 does
    // not, and 256 also becomes 0.
    void setColorMask(const Color4<int>& mask) { m_s.colorMask = mask; }
    Color4<int> getColorMask() const { return m_s.colorMask; }
    void setColorMaskEnabled(bool on) { m_s.colorMaskEnabled = on; }
    bool isColorMaskEnabled() const { return m_s.colorMaskEnabled; }
    void setStencilTestEnabled(bool on) { m_s.stencilTest = on; }
    bool isStencilTestEnabled() const { return m_s.stencilTest; }
    // Sent only while the stencil test is enabled. It selects the bits that may be written, not
    // the bits that are compared.
    void setStencilMask(unsigned int mask) { m_s.stencilMask = mask; }
    unsigned int getStencilMask() const { return m_s.stencilMask; }
    void setBlendingEnabled(bool on) { m_s.blending = on; }
    bool isBlendingEnabled() const { return m_s.blending; }
    void setBlendFunc(BlendFunc f) { m_s.blendFunc = f; }
    BlendFunc getBlendFunc() const { return m_s.blendFunc; }
    void setBlendEquation(BlendEquation e) { m_s.blendEquation = e; }
    BlendEquation getBlendEquation() const { return m_s.blendEquation; }
    void setLightingEnabled(bool on) { m_s.lighting = on; }
    bool isLightingEnabled() const { return m_s.lighting; }
    // Applied even while lighting is off, so it holds if lighting is switched on later.
    void setTwoSidedLightingEnabled(bool on) { m_s.twoSidedLighting = on; }
    bool isTwoSidedLightingEnabled() const { return m_s.twoSidedLighting; }
    // true smooth shading, false flat.
    void setShadingModelEnabled(bool smooth) { m_s.smoothShading = smooth; }
    bool isShadingModelEnabled() const { return m_s.smoothShading; }
    void setPolygonStippleEnabled(bool on) { m_s.polygonStipple = on; }
    bool isPolygonStippleEnabled() const { return m_s.polygonStipple; }
    // 128 bytes (32 rows of 32 bits) kept alive by the caller.
    void setPolygonStippleMask(const unsigned char* mask) { m_s.polygonStippleMask = mask; }
    const unsigned char* getPolygonStippleMask() const { return m_s.polygonStippleMask; }
    // PolygonHiddenLine needs a render function, because the depth-only fill is drawn through it;
    // without one no depth is laid down and no lines are hidden.
    void setPolygonModeFront(PolygonMode m) { m_s.polygonModeFront = m; }
    PolygonMode getPolygonModeFront() const { return m_s.polygonModeFront; }
    // PolygonHiddenLine has no pass of its own here: the back keeps the mode GL has at that point,
    // which is lines if the front is hidden-line as well.
    void setPolygonModeBack(PolygonMode m) { m_s.polygonModeBack = m; }
    PolygonMode getPolygonModeBack() const { return m_s.polygonModeBack; }
    void setFog(const qelFog& fog) { m_s.fog = fog; }
    qelFog getFog() const { return m_s.fog; }
    void setMultiSampleEnabled(bool on) { m_s.multiSample = on; }
    bool isMultiSampleEnabled() const { return m_s.multiSample; }
    void setTexture1DEnabled(bool on) { m_s.texture1D = on; }
    bool isTexture1DEnabled() const { return m_s.texture1D; }
    void setTexture2DEnabled(bool on) { m_s.texture2D = on; }
    bool isTexture2DEnabled() const { return m_s.texture2D; }
    void setTexture3DEnabled(bool on) { m_s.texture3D = on; }
    bool isTexture3DEnabled() const { return m_s.texture3D; }
    void setAlphaTestEnabled(bool on) { m_s.alphaTest = on; }
    bool isAlphaTestEnabled() const { return m_s.alphaTest; }
    void setPointSize(float s) { m_s.pointSize = s; }
    float getPointSize() const { return m_s.pointSize; }
    // Also sets how far the hidden-line fill is pushed back, so wider lines get a larger offset.
    void setLineWidth(float w) { m_s.lineWidth = w; }
    float getLineWidth() const { return m_s.lineWidth; }
    // Taken as float but stored and returned as double, so 0.1f reads back as about 0.1000000015
    // and does not equal the double 0.1.
    void setDepthRangeNear(float n) { m_s.depthRangeNear = n; }
    double getDepthRangeNear() const { return m_s.depthRangeNear; }
    void setDepthRangeFar(float f) { m_s.depthRangeFar = f; }
    double getDepthRangeFar() const { return m_s.depthRangeFar; }
    // The outline is filled with blending off, so the alpha given here does not make it
    // translucent.
    void setSilhouetteEdgeColor(const Color4<float>& c) { m_s.silhouetteColor = c; }
    Color4<float> getSilhouetteEdgeColor() const { return m_s.silhouetteColor; }
    // Only makes renderSilhouetteEdge take effect; with this off that call returns before touching
    // GL.
    void setSilhouetteEdgeEnabled(bool on) { m_s.silhouetteEdge = on; }
    bool isSilhouetteEdgeEnabled() const { return m_s.silhouetteEdge; }
    void setRenderMode(RenderMode m) { m_s.renderMode = m; }
    RenderMode getRenderMode() const { return m_s.renderMode; }

private:
    // Everything that set() copies; the render function stays outside.
    struct State
    {
        bool alphaBlending = false;
        bool backFaceCulling = false;
        bool frontFaceCulling = false;
        bool frontFaceCCW = true;
        // The same function resetGLStates sets. Geometry drawn a second time at equal depth passes
        // it, which DepthLess would refuse.
        DepthFunc depthFunc = DepthLessEqual;
        bool depthTest = true;
        bool depthMask = true;
        bool dither = false;
        bool polygonOffsetFill = false;
        bool polygonOffsetLine = false;
        float polygonOffsetFactor = 0.f;
        float polygonOffsetUnits = 0.f;
        Color4<int> colorMask{1, 1, 1, 1};
        bool colorMaskEnabled = true;
        bool stencilTest = false;
        // With 0 no stencil bit can be written, so enabling the stencil test alone leaves the
        // buffer unchanged.
        unsigned int stencilMask = 0;
        bool blending = false;
        BlendFunc blendFunc = BlendSrcAlphaOneMinusSrcAlpha;
        BlendEquation blendEquation = EquationAdd;
        bool lighting = true;
        bool twoSidedLighting = true;
        bool smoothShading = true;
        bool polygonStipple = false;
        // Not owned, and shared by copies of the state. The bytes are read each time renderAll
        // runs with stippling on, so they must live as long as any object that holds the pointer.
        const unsigned char* polygonStippleMask = nullptr;
        PolygonMode polygonModeFront = PolygonFill;
        PolygonMode polygonModeBack = PolygonFill;
        qelFog fog;
        bool multiSample = false;
        bool texture1D = false;
        bool texture2D = false;
        bool texture3D = false;
        bool alphaTest = true;
        float pointSize = 1.f;
        float lineWidth = 1.f;
        // Double because glDepthRange takes doubles. The defaults cover the whole depth buffer.
        double depthRangeNear = 0.0;
        double depthRangeFar = 1.0;
        Color4<float> silhouetteColor{0.187f, 0.769f, 1.f, 1.f};
        bool silhouetteEdge = false;
        RenderMode renderMode = RenderTriangles;
    };

    // Runs the callable if there is one. The private render methods below are steps of renderAll
    // and rely on its order, so they are not meant to be called singly.
    void draw() const;
    void renderPolygonMode();
    void renderPolygonOffset() const;
    void renderPolygonStipple() const;
    void renderFaceCulling() const;
    void renderDepthTest() const;
    void renderDepthMask() const;
    void renderDither() const;
    void renderColorMask() const;
    void renderStencilTest() const;
    void renderBlending() const;
    void renderLighting() const;
    void renderShadeModel() const;
    void renderMultiSample() const;
    void renderTextureState() const;
    void renderAlphaTest() const;
    void renderRanges() const;
    // Not const, like renderPolygonMode: both run the callable between their GL calls rather than
    // only sending state.
    void renderAlphaBlending();

    State m_s;
    // Kept outside State so that assigning one object to another cannot make the target draw the
    // source's geometry.
    std::function<void()> m_renderFunction;
};

}  // namespace QVD
