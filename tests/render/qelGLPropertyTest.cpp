/*
 * Checks that the values stored in a qelGLProperty reach OpenGL, by setting them, calling
 * renderAll or renderSilhouetteEdge, and reading state or pixels back from the context that the
 * fixture supplies. Tests first put GL into a state that differs from the expected one, since GL
 * state persists between calls and a leftover value could pass for a sent one. A render function
 * handed to the property lets the tests look at GL in the middle of renderAll, which calls it for
 * hidden lines and alpha blending but not for the default set. The last test covers the static
 * resetGLStates, including what it leaves alone.
 */
#include "qel/render/qelGLProperty.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

using QVD::Color4;
using QVD::qelFog;
using QVD::qelGLProperty;

namespace {

using qeltest::glBooleans4;
using qeltest::glFloat;
using qeltest::glInteger;
using qeltest::glIntegers;

constexpr std::array<GLboolean, 4> kAllTrue{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
constexpr std::array<GLboolean, 4> kAllFalse{GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};

// Puts GL into the opposite of the default set's state, so every check below
// sees a change.
void dirtyState()
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    // The factor 3 is relied on later: the default set must leave it as it is, while resetGLStates
    // must bring it to 0.
    glPolygonOffset(3, 5);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_STIPPLE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_DITHER);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0x0F);
    glEnable(GL_BLEND);
    // The default property holds another blend function, so finding GL_ONE after renderAll shows
    // that none was sent.
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquation(GL_FUNC_SUBTRACT);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glEnable(GL_FOG);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_TEXTURE_1D);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_3D);
    glDisable(GL_ALPHA_TEST);
    glDepthRange(0.2, 0.7);
    glPointSize(4);
    glLineWidth(3);
    glEnable(GL_SCISSOR_TEST);
    glStencilOp(GL_ZERO, GL_INCR, GL_DECR);
    glStencilFunc(GL_NEVER, 3, 0x0F);
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glEnable(GL_SAMPLE_ALPHA_TO_ONE);
    glEnable(GL_SAMPLE_COVERAGE);
    glSampleCoverage(0.5f, GL_TRUE);
    // Texture enables belong to the active unit, so the switch to unit 1 comes after them. The
    // reset test reads them back with unit 0 active. Enabling them on unit 1 instead would let
    // those checks pass without a reset having done anything.
    glActiveTexture(GL_TEXTURE1);
}

// Holds a call counter and a snapshot of GL state taken inside the render function. The state seen
// there is that of the pass renderAll runs itself, and it can differ from what GL holds once
// renderAll has returned.
class qelGLPropertyGL : public qeltest::GLContextFixture
{
protected:
    // A render function that counts its calls and records what it saw.
    void countCalls(qelGLProperty& p)
    {
        // The lambda writes through the fixture's this pointer, so the property must not outlive
        // the fixture; the tests keep it as a local of the test body. A further call overwrites
        // the snapshot, which is why the tests that read it first assert that there was exactly
        // one.
        p.setRenderFunction([this] {
            ++calls;
            seenCullFace = glInteger(GL_CULL_FACE_MODE);
            seenCulling = glIsEnabled(GL_CULL_FACE);
            seenDepthMask = glInteger(GL_DEPTH_WRITEMASK);
            seenColorMask = glBooleans4(GL_COLOR_WRITEMASK);
            seenPolygonModes = glIntegers<2>(GL_POLYGON_MODE);
        });
    }

    int calls = 0;
    GLint seenCullFace = 0;
    GLboolean seenCulling = GL_FALSE;
    // Neither GL_TRUE nor GL_FALSE, so a render function that never ran cannot look like a
    // recorded mask.
    GLint seenDepthMask = -1;
    // The zeroed elements equal GL_FALSE, so a match with kAllFalse means something only once
    // calls has shown that the function ran.
    std::array<GLboolean, 4> seenColorMask{};
    std::array<GLint, 2> seenPolygonModes{};
};

}  // namespace

// Works on stored values through setters, getters and the copy constructor, without renderAll, so
// it is a plain TEST without the GL fixture.
TEST(qelGLProperty, DefaultsAndCopies)
{
    qelGLProperty p;
    EXPECT_EQ(p.getDepthFunc(), qelGLProperty::DepthLessEqual);
    EXPECT_EQ(p.getBlendFunc(), qelGLProperty::BlendSrcAlphaOneMinusSrcAlpha);
    EXPECT_EQ(p.getRenderMode(), qelGLProperty::RenderTriangles);
    EXPECT_TRUE(p.isAlphaTestEnabled());
    EXPECT_TRUE(p.isTwoSidedLightingEnabled());
    EXPECT_EQ(p.getStencilMask(), 0u);
    EXPECT_EQ(p.getPolygonStippleMask(), nullptr);
    const Color4<float> silhouette = p.getSilhouetteEdgeColor();
    EXPECT_EQ(silhouette.r, 0.187f);
    EXPECT_EQ(silhouette.g, 0.769f);
    EXPECT_EQ(silhouette.b, 1.f);
    const Color4<int> mask = p.getColorMask();
    EXPECT_EQ(mask.r + mask.g + mask.b + mask.a, 4);
    EXPECT_FALSE(p.getFog().isEnabled());

    p.setDepthRangeNear(0.25f);
    // 0.25 is exact in binary, so the float passed in equals the double literal. A value such as
    // 0.1 would differ between the two types.
    EXPECT_EQ(p.getDepthRangeNear(), 0.25);
    p.setColorMask(Color4<int>(1, 0, 1, 0));
    // 128 bytes are the 32 by 32 bits of a GL stipple pattern. Further down the copy is compared
    // by address: the property hands back the caller's pointer and not a duplicate of the bytes,
    // so the array has to live as long as the property and its copies use it.
    static const unsigned char stipple[128] = {};
    p.setPolygonStippleMask(stipple);
    p.setRenderMode(qelGLProperty::RenderPoints);

    const qelGLProperty copy(p);
    EXPECT_EQ(copy.getColorMask().g, 0);
    EXPECT_EQ(copy.getColorMask().b, 1);
    EXPECT_EQ(copy.getPolygonStippleMask(), stipple);
    EXPECT_EQ(copy.getRenderMode(), qelGLProperty::RenderPoints);
    EXPECT_EQ(copy.getDepthRangeNear(), 0.25);
}

TEST_F(qelGLPropertyGL, DefaultSetAppliesTheDocumentedState)
{
    dirtyState();
    qelGLProperty p;
    countCalls(p);
    p.renderAll();
    // The default set needs no pass of its own, so renderAll only sets state and leaves the
    // drawing to its caller.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(glIntegers<2>(GL_POLYGON_MODE), (std::array<GLint, 2>{GL_FILL, GL_FILL}));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_EQ(glFloat(GL_POLYGON_OFFSET_FACTOR), 3.f) << "no offset is sent while both switches are off";
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glInteger(GL_FRONT_FACE), GL_CCW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_EQ(glBooleans4(GL_COLOR_WRITEMASK), kAllTrue);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_ONE) << "disabled blending sends no function";
    EXPECT_EQ(glInteger(GL_LIGHT_MODEL_TWO_SIDE), 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    // -1 lies outside the range GL can report, so a query that wrote nothing would fail the checks
    // below.
    float range[2] = {-1, -1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.f);
    EXPECT_EQ(range[1], 1.f);
    EXPECT_EQ(glFloat(GL_POINT_SIZE), 1.f);
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 1.f);
}

TEST_F(qelGLPropertyGL, ChangedSwitchesReachGL)
{
    qelGLProperty p;
    p.setPolygonModeFront(qelGLProperty::PolygonLine);
    p.setPolygonModeBack(qelGLProperty::PolygonPoint);
    // One of the two offset switches is enough for the factor and units to be sent; the fill
    // switch stays off here.
    p.setPolygonOffsetLineEnabled(true);
    p.setPolygonOffsetFactor(1.5f);
    p.setPolygonOffsetUnits(7.f);
    p.setFrontFaceStateCCW(false);
    p.setDepthMaskEnabled(false);
    p.setDitherEnabled(true);
    // 256 is 0x100, whose low byte is 0, so red ends as GL_FALSE although the int is not zero; the
    // 1 for green gives GL_TRUE.
    p.setColorMask(Color4<int>(256, 1, 0, 1));  // only the low byte counts
    p.setStencilTestEnabled(true);
    p.setStencilMask(0x3C);
    p.setTwoSidedLightingEnabled(false);
    p.setLightingEnabled(false);
    p.setShadingModelEnabled(false);
    p.setMultiSampleEnabled(true);
    p.setTexture2DEnabled(true);
    p.setAlphaTestEnabled(false);
    p.setDepthRangeNear(0.25f);
    p.setDepthRangeFar(0.75f);
    p.setPointSize(3.f);
    p.setLineWidth(2.f);
    p.setFog(qelFog(qelFog::Linear, 2.f, 9.f, Color4<float>(0.5f, 0.25f, 0.f, 1.f)));
    // fog is a local copy, so enabling it changes nothing in p until setFog hands it back. The
    // mode and the end distance of 9 checked below show that the round trip keeps the other
    // values.
    qelFog fog = p.getFog();
    fog.setEnabled();
    p.setFog(fog);
    p.renderAll();

    // GL returns the front mode first and the back mode second, so two different modes also reveal
    // swapped sides.
    EXPECT_EQ(glIntegers<2>(GL_POLYGON_MODE), (std::array<GLint, 2>{GL_LINE, GL_POINT}));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(glFloat(GL_POLYGON_OFFSET_FACTOR), 1.5f);
    EXPECT_EQ(glFloat(GL_POLYGON_OFFSET_UNITS), 7.f);
    EXPECT_EQ(glInteger(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    EXPECT_EQ(glBooleans4(GL_COLOR_WRITEMASK),
              (std::array<GLboolean, 4>{GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE}));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(glInteger(GL_STENCIL_WRITEMASK), 0x3C);
    EXPECT_EQ(glInteger(GL_LIGHT_MODEL_TWO_SIDE), 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    float range[2] = {-1, -1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.25f);
    EXPECT_EQ(range[1], 0.75f);
    EXPECT_EQ(glFloat(GL_POINT_SIZE), 3.f);
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 2.f);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_EQ(glInteger(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(glFloat(GL_FOG_END), 9.f);
}

// With both switches on, back faces are the ones culled. With both off, culling is disabled and
// the face setting is not sent, so the preset GL_FRONT remains. The case before that one leaves
// culling enabled, so the last case also shows that renderAll switches it off.
TEST_F(qelGLPropertyGL, CullingPrefersBackFaces)
{
    struct Case
    {
        bool back, front;
        GLboolean enabled;
        GLint face;
    };
    for (const Case c : {Case{true, true, GL_TRUE, GL_BACK}, Case{false, true, GL_TRUE, GL_FRONT},
                         Case{true, false, GL_TRUE, GL_BACK}, Case{false, false, GL_FALSE, GL_FRONT}}) {
        glCullFace(GL_FRONT);
        qelGLProperty p;
        p.setBackFaceCullingEnabled(c.back);
        p.setFrontFaceCullingEnabled(c.front);
        p.renderAll();
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.enabled) << c.back << c.front;
        EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), c.face) << c.back << c.front;
    }
}

TEST_F(qelGLPropertyGL, DepthFunctionsByTable)
{
    // Indexed by the numeric value of DepthFunc. The values 6 and 7 lie past the table and must
    // send no function, so the preset GL_ALWAYS survives, while the depth test is still enabled.
    const GLint expected[] = {GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    for (int f = 0; f < 8; ++f) {
        glDepthFunc(GL_ALWAYS);
        glDisable(GL_DEPTH_TEST);
        qelGLProperty p;
        p.setDepthFunc(static_cast<qelGLProperty::DepthFunc>(f));
        p.renderAll();
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << f;
        EXPECT_EQ(glInteger(GL_DEPTH_FUNC), f < 6 ? expected[f] : GL_ALWAYS) << f;
    }
}

TEST_F(qelGLPropertyGL, BlendFunctionsAndEquationsByTable)
{
    struct Func
    {
        int value;
        GLint src, dst;
    };
    // The values 3, 5, 7 and 9 have no blend function of their own: their rows expect the GL_ONE,
    // GL_ONE set before each round. The other rows differ from that preset, so a function that was
    // not sent would show.
    const Func funcs[] = {{0, GL_ZERO, GL_ZERO},
                          {1, GL_SRC_ALPHA, GL_ONE},
                          {2, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
                          {3, GL_ONE, GL_ONE},
                          {4, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR},
                          {5, GL_ONE, GL_ONE},
                          {6, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                          {7, GL_ONE, GL_ONE},
                          {8, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
                          {9, GL_ONE, GL_ONE}};
    for (const Func& f : funcs) {
        glBlendFunc(GL_ONE, GL_ONE);
        qelGLProperty p;
        // Blending has to be on for this check, because renderAll sends no blend function while it
        // is disabled.
        p.setBlendingEnabled(true);
        p.setBlendFunc(static_cast<qelGLProperty::BlendFunc>(f.value));
        p.renderAll();
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << f.value;
        EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), f.src) << f.value;
        EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), f.dst) << f.value;
    }
    // The values 0 to 2 must replace the preset GL_MAX; 3 to 5 must end with it still in place.
    const GLint equations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                               GL_MAX,      GL_MAX,           GL_MAX};
    for (int e = 0; e < 6; ++e) {
        glBlendEquation(GL_MAX);
        qelGLProperty p;
        p.setBlendingEnabled(true);
        p.setBlendEquation(static_cast<qelGLProperty::BlendEquation>(e));
        p.renderAll();
        EXPECT_EQ(glInteger(GL_BLEND_EQUATION_RGB), equations[e]) << e;
    }
}

TEST_F(qelGLPropertyGL, OutOfTablePolygonModesSetNothing)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    qelGLProperty p;
    p.setPolygonModeFront(static_cast<qelGLProperty::PolygonMode>(7));
    // Hidden line is a mode of the front setting. Given for back faces it counts as outside the
    // table, so the preset GL_POINT stays, just as with the front value 7.
    p.setPolygonModeBack(qelGLProperty::PolygonHiddenLine);
    p.renderAll();
    EXPECT_EQ(glIntegers<2>(GL_POLYGON_MODE), (std::array<GLint, 2>{GL_POINT, GL_POINT}));
}

// renderAll calls the render function once with filled polygons and colour writes off, which puts
// only depth into the buffer. It then leaves GL in line mode, so the caller's own drawing adds the
// visible lines. The positive offset moves filled depth away from the viewer, letting lines on the
// same surface pass the depth test.
TEST_F(qelGLPropertyGL, HiddenLineLaysDownDepthThenDrawsLines)
{
    qelGLProperty p;
    countCalls(p);
    p.setPolygonModeFront(qelGLProperty::PolygonHiddenLine);
    p.renderAll();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seenColorMask, kAllFalse);
    EXPECT_EQ(seenPolygonModes, (std::array<GLint, 2>{GL_FILL, GL_FILL}));
    // Offset from the line width: factor w + 1, units 2 (w + 1).
    EXPECT_EQ(glFloat(GL_POLYGON_OFFSET_FACTOR), 2.f);
    // With the default line width of 1 the factor is 1 + 1 = 2 and the units are 2 * 2 = 4. Both
    // can still be read after the pass because disabling the offset does not clear its values.
    EXPECT_EQ(glFloat(GL_POLYGON_OFFSET_UNITS), 4.f);

    EXPECT_EQ(glIntegers<2>(GL_POLYGON_MODE), (std::array<GLint, 2>{GL_LINE, GL_FILL}));
    EXPECT_EQ(glBooleans4(GL_COLOR_WRITEMASK), kAllTrue);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
}

// Culling front faces during the render function's call draws the back faces. GL is then left
// culling back faces, so the caller's own drawing blends the front faces over them. Depth writes
// are off in both steps, and blending is on without a call to setBlendingEnabled.
TEST_F(qelGLPropertyGL, AlphaBlendingDrawsBackFacesFirst)
{
    qelGLProperty p;
    countCalls(p);
    p.setAlphaBlendingEnabled(true);
    p.renderAll();
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(seenCulling);
    EXPECT_EQ(seenCullFace, GL_FRONT);
    EXPECT_EQ(seenDepthMask, GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
}

TEST_F(qelGLPropertyGL, CopiesDoNotTakeTheRenderFunction)
{
    qelGLProperty source;
    countCalls(source);
    // Hidden line makes renderAll call the render function. With the default modes a count of zero
    // would say nothing about whether the copy had taken it.
    source.setPolygonModeFront(qelGLProperty::PolygonHiddenLine);
    source.setColorMask(Color4<int>(0, 1, 1, 1));

    qelGLProperty copy(source);
    EXPECT_EQ(copy.getColorMask().r, 0);
    copy.renderAll();
    EXPECT_EQ(calls, 0);

    int ownCalls = 0;
    qelGLProperty assigned;
    assigned.setRenderFunction([&ownCalls] { ++ownCalls; });
    assigned = source;
    assigned.renderAll();
    EXPECT_EQ(calls, 0);
    // Assignment keeps the target's own function and takes over the settings: the single call
    // comes from the hidden-line mode of source, which assigned did not have before.
    EXPECT_EQ(ownCalls, 1);
    EXPECT_EQ(glBooleans4(GL_COLOR_WRITEMASK),
              (std::array<GLboolean, 4>{GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE}));
}

TEST_F(qelGLPropertyGL, SilhouetteOffTouchesNothing)
{
    // An enabled silhouette leaves the depth test and lighting off and the stencil test on, so
    // starting from the opposite makes a stray change visible.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    qelGLProperty p;
    countCalls(p);
    p.renderSilhouetteEdge(5.f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(qelGLPropertyGL, SilhouetteDrawsARingAroundTheObject)
{
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // A local counter that hides the fixture's, since this render function draws and does not go
    // through countCalls.
    int calls = 0;
    qelGLProperty p;
    // A square over pixels 16..47 of the 64 x 64 view.
    p.setRenderFunction([&calls] {
        ++calls;
        glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    });
    p.setSilhouetteEdgeEnabled(true);
    glColor3f(1, 0, 0);
    // The object's ordinary drawing, made directly and so not among the five calls counted below.
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    // The size is half the side of the square that is drawn: it spans -2 to 2 and covers the whole
    // -1 to 1 view, leaving the stencil to decide which pixels are coloured.
    p.renderSilhouetteEdge(2.f);
    EXPECT_EQ(calls, 5);

    // The default silhouette colour times 255: 47.7 rounds to 48 and 196.1 to 196. Pixels 15 and
    // 48 lie just outside the square and take this colour, while 16, its outermost column, stays
    // red.
    const std::array<int, 3> ring{48, 196, 255};  // (0.187, 0.769, 1)
    EXPECT_TRUE(qeltest::pixelNear(readPixel(15, 32), ring));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(48, 32), ring));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 15), ring));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 48), ring));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 32), {255, 0, 0}));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(16, 32), {255, 0, 0}));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(10, 32), {0, 0, 0}));
    // Left for the owner's resetGLStates.
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(qelGLPropertyGL, SilhouetteSquareSizeIsTruncated)
{
    // Stencil 1 everywhere and nothing to draw: the square alone decides.
    glClearStencil(1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glOrtho(-4, 4, -4, 4, -1, 1);  // 8 pixels per unit
    glMatrixMode(GL_MODELVIEW);
    qelGLProperty p;
    p.setSilhouetteEdgeEnabled(true);
    p.setSilhouetteEdgeColor(Color4<float>(1, 1, 1, 1));
    p.renderSilhouetteEdge(2.7f);
    // Size 2 at 8 pixels per unit reaches 16 pixels from the centre at 32, covering 16 to 47. An
    // untruncated 2.7 would reach 21.6 pixels, about 10 to 53, and would colour the pixels 13 and
    // 50 checked below.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(17, 32), {255, 255, 255}));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(46, 46), {255, 255, 255}));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(13, 32), {0, 0, 0})) << "2.7 must be drawn as 2";
    EXPECT_TRUE(qeltest::pixelNear(readPixel(50, 32), {0, 0, 0}));
    // A size beyond the int range (a huge bounding box) covers everything.
    p.renderSilhouetteEdge(1e12f);
    // This corner lies outside the first square, so only the second call can have coloured it.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(1, 1), {255, 255, 255}));
}

TEST_F(qelGLPropertyGL, ResetGLStatesRestoresTheNeutralState)
{
    dirtyState();
    // Overrides the disabled lighting of dirtyState. Lighting, colour material and the alpha test
    // get known values here so that the end of the test can show them unchanged.
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_ALPHA_TEST);
    qelGLProperty::resetGLStates();

    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    // Unlike renderAll, the reset sends offset values although both offset switches end up off, so
    // the 3 and 5 of dirtyState are gone. The blend function below is likewise sent with blending
    // off.
    EXPECT_EQ(glFloat(GL_POLYGON_OFFSET_FACTOR), 0.f);
    EXPECT_EQ(glFloat(GL_POLYGON_OFFSET_UNITS), 0.f);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_EQ(glBooleans4(GL_COLOR_WRITEMASK), kAllTrue);
    EXPECT_EQ(glInteger(GL_STENCIL_WRITEMASK), 0xFF);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    // The neutral state is not the default property's state: a default qelGLProperty sends 1 here.
    EXPECT_EQ(glInteger(GL_LIGHT_MODEL_TWO_SIDE), 0);
    EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
    EXPECT_EQ(glIntegers<2>(GL_POLYGON_MODE), (std::array<GLint, 2>{GL_FILL, GL_FILL}));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
    EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_ONE));
    EXPECT_FALSE(glIsEnabled(GL_SAMPLE_COVERAGE));
    EXPECT_EQ(glFloat(GL_SAMPLE_COVERAGE_VALUE), 1.f);
    EXPECT_EQ(glInteger(GL_SAMPLE_COVERAGE_INVERT), GL_FALSE);
    // Also decides what the texture checks below mean, as they query the active unit.
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(glInteger(GL_STENCIL_FAIL), GL_KEEP);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_FAIL), GL_KEEP);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);
    EXPECT_EQ(glInteger(GL_STENCIL_FUNC), GL_ALWAYS);
    EXPECT_EQ(glInteger(GL_STENCIL_REF), 0);
    EXPECT_EQ(glInteger(GL_STENCIL_VALUE_MASK), 0xFF);
    float range[2] = {-1, -1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.f);
    EXPECT_EQ(range[1], 1.f);
    EXPECT_EQ(glFloat(GL_POINT_SIZE), 1.f);
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 1.f);
    // Not part of the reset.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // The GL_CW of dirtyState survives the reset. Front face, lighting and alpha test are sent by
    // renderAll, so they keep their last values until a property is applied again.
    EXPECT_EQ(glInteger(GL_FRONT_FACE), GL_CW);
}
