/*
 * Drives lights and fog through their setters, then compares what they hold or what they send to
 * fixed-function OpenGL with exact expected values. The plain TEST cases look at object state
 * alone, while the TEST_F cases run in a fixture with a GL context, because GL queries and drawing
 * need one. There the usual path is to set up an object, call render(), and read the GL state back
 * or draw and sample a pixel. Setters for colours and positions reach GL through render(), so a
 * changed object has to be rendered again before its effect is checked.
 */
#include "qel/render/qelFog.h"
#include "qel/render/qelLight.h"
#include "qel/render/qelLightList.h"
#include "qel/render/qelMaterial.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

using QVD::Color4;
using QVD::qelFog;
using QVD::qelLight;
using QVD::qelLightList;

namespace {

using V4 = std::array<float, 4>;
using qeltest::glInteger;
using qeltest::glLight1;
using qeltest::glLight4;

// Copies the values into an array so that EXPECT_EQ compares contents instead of addresses. The
// pointer must give at least three floats; a fourth component is ignored.
std::array<float, 3> first3(const float* p)
{
    return {p[0], p[1], p[2]};
}

class qelLightGL : public qeltest::GLContextFixture
{
protected:
    // A white, fully diffuse quad facing +z over the whole view, lit only by
    // what the test sets up.
    void drawLitQuad()
    {
        // With ambient and specular black, a pixel is the light's diffuse colour times the white
        // material, scaled by the angle to the normal. Any other contribution would blur the red
        // and black results expected from the quad.
        const float noAmbient[4] = {0, 0, 0, 1};
        qelLight::setGlobalAmbient(noAmbient);
        QVD::qelMaterial m;
        m.setAmbientColor(0, 0, 0, 1);
        m.setSpecularColor(0, 0, 0, 1);
        m.setColor(1, 1, 1);
        m.render();
        qelLight::setLightingEnabled(true);
        // Clearing before each draw keeps pixels of an earlier quad from passing as the result of
        // this one.
        glClear(GL_COLOR_BUFFER_BIT);
        // glRectf sends no normal of its own, so the lighting uses whatever normal is current when
        // the vertices are submitted.
        glNormal3f(0, 0, 1);
        glRectf(-1, -1, 1, 1);
    }
};

}  // namespace

TEST(qelLight, ResetMovesTheLightAndKeepsItsName)
{
    qelLight l(3, "Top");
    EXPECT_EQ(first3(l.getPosition()), (std::array<float, 3>{0, -1, 0}));
    l.setPosition(4, 5, 6);
    l.setIntensity(0.2f);
    l.setPositionalEnabled(true);
    l.setConeAngle(20);
    l.setColor(0.1f, 0.2f, 0.3f);
    l.reset();
    EXPECT_EQ(l.getId(), 3);
    EXPECT_EQ(l.getLabel(), "Top");
    // A reset light is not the same as a new one: the constructor puts it at (0, -1, 0), reset()
    // at (0, 0, 1).
    EXPECT_EQ(first3(l.getPosition()), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(l.getIntensity(), 1.f);
    EXPECT_FALSE(l.isPositionalEnabled());
    EXPECT_EQ(l.getConeAngle(), 180.f);
    EXPECT_EQ(first3(l.getDiffuseColor()), (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(first3(l.getSpecularColor()), (std::array<float, 3>{1, 1, 1}));
}

TEST_F(qelLightGL, NewLightIsDirectionalFromBelow)
{
    qelLight l;
    l.render(GL_LIGHT0);
    EXPECT_EQ(glLight4(GL_LIGHT0, GL_AMBIENT), (V4{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(glLight4(GL_LIGHT0, GL_DIFFUSE), (V4{1, 1, 1, 1}));
    EXPECT_EQ(glLight4(GL_LIGHT0, GL_SPECULAR), (V4{1, 1, 1, 1}));
    EXPECT_EQ(glLight1(GL_LIGHT0, GL_SPOT_EXPONENT), 0.f);
    EXPECT_EQ(glLight1(GL_LIGHT0, GL_SPOT_CUTOFF), 180.f);
    // The final 0 is the w component, which makes GL treat the light as directional. GL transforms
    // a position by the modelview matrix when it is set, so getting the raw numbers back relies on
    // an identity matrix.
    EXPECT_EQ(glLight4(GL_LIGHT0, GL_POSITION), (V4{0, -1, 0, 0}));
    EXPECT_FALSE(l.isEnabled()) << "render does not switch the light on";
}

TEST_F(qelLightGL, IntensityScalesTheColoursButNotAlpha)
{
    qelLight l;
    l.setIntensity(0.5f);
    l.setAmbientColor(0.4f, 0.6f, 0.8f);
    l.render(GL_LIGHT2);
    // Each channel is multiplied by the intensity, 0.4 * 0.5 = 0.2 for red, while alpha stays 1.
    // Halving a float is exact, which is why EXPECT_EQ works here.
    EXPECT_EQ(glLight4(GL_LIGHT2, GL_AMBIENT), (V4{0.2f, 0.3f, 0.4f, 1}));
    EXPECT_EQ(glLight4(GL_LIGHT2, GL_DIFFUSE), (V4{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(glLight4(GL_LIGHT2, GL_SPECULAR), (V4{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(qelLightGL, PositionalLightWithoutSpotSendsNoDirection)
{
    // Direction and exponent are seeded with unusual values, so finding them unchanged after
    // render() proves that a light with the 180 degree cone does not send them.
    const float direction[3] = {1, 2, 3};
    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction);
    glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 5);
    qelLight l;
    l.setPositionalEnabled(true);
    l.setPosition(1, 2, 3);
    l.setAttenuation(0.5f, 0.25f, 0.125f);
    l.render(GL_LIGHT1);
    EXPECT_EQ(glLight4(GL_LIGHT1, GL_POSITION), (V4{1, 2, 3, 1}));
    EXPECT_EQ(glLight1(GL_LIGHT1, GL_CONSTANT_ATTENUATION), 0.5f);
    EXPECT_EQ(glLight1(GL_LIGHT1, GL_LINEAR_ATTENUATION), 0.25f);
    EXPECT_EQ(glLight1(GL_LIGHT1, GL_QUADRATIC_ATTENUATION), 0.125f);
    EXPECT_EQ(glLight1(GL_LIGHT1, GL_SPOT_CUTOFF), 180.f);
    EXPECT_EQ(glLight4(GL_LIGHT1, GL_SPOT_DIRECTION)[2], 3.f);
    EXPECT_EQ(glLight1(GL_LIGHT1, GL_SPOT_EXPONENT), 5.f);
}

TEST_F(qelLightGL, SpotLightAimsAtItsFocalPoint)
{
    qelLight l;
    l.setPositionalEnabled(true);
    l.setPosition(0, 0, 10);
    l.setFocalPoint(0, 0, 0);
    l.setConeAngle(30);
    l.setExponent(2);
    l.render(GL_LIGHT0);
    const V4 direction = glLight4(GL_LIGHT0, GL_SPOT_DIRECTION);
    EXPECT_EQ(direction[0], 0.f);
    EXPECT_EQ(direction[1], 0.f);
    // The direction is focal point minus position, 0 - 10 = -10 on z, and is passed on without
    // being normalised.
    EXPECT_EQ(direction[2], -10.f);
    EXPECT_EQ(glLight1(GL_LIGHT0, GL_SPOT_EXPONENT), 2.f);
    EXPECT_EQ(glLight1(GL_LIGHT0, GL_SPOT_CUTOFF), 30.f);
}

TEST_F(qelLightGL, ListRendersByPositionAndSkipsNullEntries)
{
    const V4 untouched{0.3f, 0.3f, 0.3f, 1};
    // A recognisable colour goes into GL_LIGHT1 first, so that a write for the null entry would
    // show.
    glLightfv(GL_LIGHT1, GL_DIFFUSE, untouched.data());
    qelLightList list;
    list.add(7, "a")->setDiffuseColor(1, 0, 0);
    list.add(8, "b");
    list.add(9, "c")->setDiffuseColor(0, 0, 1);
    // The entry is deleted before its slot is overwritten, since the test keeps no other pointer
    // to it. The gap is not closed up: the third light still lands in GL_LIGHT2, and the ids 7 to
    // 9 play no part.
    delete list.getList()[1];
    list.getList()[1] = nullptr;
    list.render();
    EXPECT_EQ(glLight4(GL_LIGHT0, GL_DIFFUSE), (V4{1, 0, 0, 1}));
    EXPECT_EQ(glLight4(GL_LIGHT1, GL_DIFFUSE), untouched);
    EXPECT_EQ(glLight4(GL_LIGHT2, GL_DIFFUSE), (V4{0, 0, 1, 1}));
}

// setEnabled() picks the GL light from the id, here 3, whereas the list's render() picks it from
// the index, here 0. Code using both needs the id to equal the index.
TEST_F(qelLightGL, EnableSwitchFollowsTheIdNotTheListPosition)
{
    qelLightList list;
    qelLight* l = list.add(3, "Bottom");
    l->setEnabled();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(l->isEnabled());
    l->setDisabled();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
}

TEST_F(qelLightGL, StatesLoadBackFromGL)
{
    qelLight sent(1, "Back");
    sent.setIntensity(0.5f);
    sent.setAmbientColor(0.4f, 0.4f, 0.4f);
    sent.setPositionalEnabled(true);
    sent.setPosition(1, 2, 3);
    sent.setConeAngle(45);
    sent.setExponent(3);
    sent.setAttenuation(2, 0.5f, 0.25f);
    sent.render(GL_LIGHT1);

    qelLight read(1, "Back");
    // Intensity is not stored in GL. Loading keeps the object's own value and takes the already
    // scaled colours as they are, 0.4 * 0.5 = 0.2, so rendering this object again would scale them
    // a second time to 0.1.
    read.setIntensity(0.5f);
    read.loadGLLightStates();
    EXPECT_EQ(first3(read.getAmbientColor()), (std::array<float, 3>{0.2f, 0.2f, 0.2f}));
    EXPECT_EQ(first3(read.getDiffuseColor()), (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(read.getIntensity(), 0.5f);
    EXPECT_EQ(first3(read.getPosition()), (std::array<float, 3>{1, 2, 3}));
    EXPECT_TRUE(read.isPositionalEnabled());
    EXPECT_EQ(read.getConeAngle(), 45.f);
    EXPECT_EQ(read.getExponent(), 3.f);
    EXPECT_EQ(first3(read.getAttenuation()), (std::array<float, 3>{2, 0.5f, 0.25f}));

    qelLight directional;
    directional.setPosition(0, 1, 0);
    directional.render(GL_LIGHT4);
    qelLight target;
    // The flag starts out true so that the false expected below must come from the w of 0 read
    // from GL.
    target.setPositionalEnabled(true);
    qelLight::loadGLLightStates(GL_LIGHT4, target);
    EXPECT_FALSE(target.isPositionalEnabled());
    EXPECT_EQ(first3(target.getPosition()), (std::array<float, 3>{0, 1, 0}));
}

TEST_F(qelLightGL, LightModelStatics)
{
    qelLight::setLocalViewer(true);
    qelLight::setTwoSided(true);
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    qelLight::setGlobalAmbient(ambient);
    qelLight::setLightingEnabled(true);
    GLint v = 0;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &v);
    EXPECT_EQ(v, 1);
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &v);
    EXPECT_EQ(v, 1);
    V4 read{};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, read.data());
    EXPECT_EQ(read, (V4{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_TRUE(qelLight::isLightingEnabled());
    qelLight::setLightingEnabled(false);
    EXPECT_FALSE(qelLight::isLightingEnabled());
}

TEST_F(qelLightGL, DirectionalLightShinesFromItsPositionTowardsTheFocalPoint)
{
    qelLightList list;
    qelLight* l = list.add(0, "Front");
    l->setColor(1, 0, 0);
    l->setPosition(0, 0, 5);
    l->setEnabled();
    list.render();
    drawLitQuad();
    EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 32), {255, 0, 0}));

    // The light direction now opposes the +z normal, so the diffuse term is clamped to zero and
    // the quad turns black.
    l->setPosition(0, 0, -5);  // behind the quad now
    list.render();
    drawLitQuad();
    EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 32), {0, 0, 0}));
}

TEST(qelFog, DefaultsAndConstructors)
{
    const qelFog fog;
    EXPECT_EQ(fog.getMode(), qelFog::Exponential);
    EXPECT_EQ(fog.getDensity(), 1.f);
    EXPECT_EQ(fog.getStart(), 0.f);
    EXPECT_EQ(fog.getEnd(), 1.f);
    EXPECT_EQ(fog.getColor().a, 0.f);
    EXPECT_FALSE(fog.isEnabled());
    const qelFog linear(qelFog::Linear, 2.f, 3.f, Color4<float>(1, 1, 1, 1));
    EXPECT_EQ(linear.getStart(), 2.f);
    EXPECT_EQ(linear.getEnd(), 3.f);
    EXPECT_EQ(linear.getDensity(), 1.f);
    EXPECT_FALSE(linear.isEnabled());
    const qelFog dense(qelFog::ExponentialSquared, 0.5f, Color4<float>(1, 0, 0, 1));
    EXPECT_EQ(dense.getDensity(), 0.5f);
    EXPECT_EQ(dense.getEnd(), 1.f);
}

// GoogleTest does not allow TEST and TEST_F in one suite, hence a separate fixture name beside
// qelFog.
class qelFogGL : public qeltest::GLContextFixture
{};

TEST_F(qelFogGL, DefaultsEqualGLDefaults)
{
    const qelFog fromGL = qelFog::get();
    EXPECT_EQ(fromGL.getMode(), qelFog::Exponential);
    EXPECT_EQ(fromGL.getDensity(), 1.f);
    EXPECT_EQ(fromGL.getStart(), 0.f);
    EXPECT_EQ(fromGL.getEnd(), 1.f);
    EXPECT_EQ(fromGL.getColor().r, 0.f);
    EXPECT_EQ(fromGL.getColor().a, 0.f);
}

TEST_F(qelFogGL, LinearFogSendsStartAndEndButNoDensity)
{
    // The object's density is 1, so reading 0.3 back shows that linear mode left GL's density
    // alone.
    glFogf(GL_FOG_DENSITY, 0.3f);
    qelFog fog(qelFog::Linear, 2.f, 9.f, Color4<float>(0.5f, 0.25f, 0.125f, 1));
    fog.setEnabled();
    fog.render();
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    const qelFog read = qelFog::get();
    EXPECT_EQ(read.getMode(), qelFog::Linear);
    EXPECT_EQ(read.getStart(), 2.f);
    EXPECT_EQ(read.getEnd(), 9.f);
    EXPECT_EQ(read.getDensity(), 0.3f);
    EXPECT_EQ(read.getColor().g, 0.25f);
    EXPECT_FALSE(read.isEnabled()) << "get() leaves the enabled flag off even with GL_FOG on";
}

TEST_F(qelFogGL, DisabledFogOnlySwitchesFogOff)
{
    // The seeded mode differs from the object's linear mode, which shows that a disabled fog sends
    // no parameters.
    glFogi(GL_FOG_MODE, GL_EXP2);
    glEnable(GL_FOG);
    qelFog fog(qelFog::Linear, Color4<float>(1, 1, 1, 1));
    fog.render();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(qelFog::get().getMode(), qelFog::ExponentialSquared);
}

TEST_F(qelFogGL, SetLeavesTheEnableStateAndUnknownModesSendOnlyTheColour)
{
    qelFog fog(static_cast<qelFog::FogMode>(5), 0.7f, Color4<float>(0, 1, 0, 1));
    qelFog::set(fog);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    qelFog read;
    // Filling an existing object leaves its enabled flag alone: it stays true although GL_FOG is
    // off.
    read.setEnabled();
    qelFog::get(read);
    EXPECT_TRUE(read.isEnabled());
    EXPECT_EQ(read.getMode(), qelFog::Exponential);
    EXPECT_EQ(read.getDensity(), 1.f);
    EXPECT_EQ(read.getColor().g, 1.f);
}

TEST_F(qelFogGL, DenseFogCoversTheQuad)
{
    qelFog fog(qelFog::Exponential, 100.f, Color4<float>(1, 1, 1, 1));
    fog.setEnabled();
    fog.render();
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0, 0);
    // The depth matters, because at distance 0 the factor would be e^0 = 1 and no fog would show.
    glBegin(GL_QUADS);  // half a unit in front of the eye: fog factor e^-50
    glVertex3f(-1, -1, -0.5f);
    glVertex3f(1, -1, -0.5f);
    glVertex3f(1, 1, -0.5f);
    glVertex3f(-1, 1, -0.5f);
    glEnd();
    EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 32), {255, 255, 255}));
    fog.setDisabled();
    fog.render();
    glClear(GL_COLOR_BUFFER_BIT);
    glRectf(-1, -1, 1, 1);
    EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 32), {255, 0, 0}));
}
