/*
 * Checks material objects in two stages: first the colours, shininess, type and alpha they hold
 * per side, then what render() uploads to OpenGL and what can be read back. One table of expected
 * recipes serves both the test that applies presets to an object and the one that uploads them, so
 * a changed recipe has to be changed there too. A shared helper holds the default values for new,
 * reset and cloned materials. Tests that touch GL use a fixture with a context and follow the
 * order set up, render, query or draw.
 */
#include "qel/render/qelMaterial.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

using QVD::qelMaterial;

namespace {

using Rgba = std::array<float, 4>;
using qeltest::glMaterial1;
using qeltest::glMaterial4;

// One expected recipe: the number handed to setType() and the values it must write to the chosen
// side. Rows are filled by position, so the field order must match the table. Emission has no
// field because applying a preset to one side leaves it unchanged.
struct Preset
{
    int type;
    Rgba ambient, diffuse, specular;
    float shininess;
};

// Fixes alpha at 1, which suits every row but 13; that one spells out its zeros because its alpha
// is 0 as well.
Rgba rgb(float r, float g, float b)
{
    return {r, g, b, 1.f};
}

// The recipes as the material menu documents them.
const Preset kPresets[] = {
    {0, rgb(0.25f, 0.25f, 0.25f), rgb(0.4f, 0.4f, 0.4f), rgb(0.5774597f, 0.5774597f, 0.5774597f), 25.800003f},
    {1, rgb(0, 0, 0), rgb(0.01f, 0.01f, 0.01f), rgb(0.5f, 0.5f, 0.5f), 32},
    {2, rgb(0.02f, 0.02f, 0.02f), rgb(0.01f, 0.01f, 0.01f), rgb(0.4f, 0.4f, 0.4f), 10},
    {3, rgb(0.329412f, 0.223529f, 0.027451f), rgb(0.780392f, 0.568627f, 0.113725f),
     rgb(0.992157f, 0.941176f, 0.807843f), 27.8974f},
    {4, rgb(0.2125f, 0.1275f, 0.054f), rgb(0.714f, 0.4284f, 0.18144f), rgb(0.393548f, 0.271906f, 0.166721f),
     25.6f},
    {5, rgb(0.25f, 0.25f, 0.25f), rgb(0.4f, 0.4f, 0.4f), rgb(0.774597f, 0.774597f, 0.774597f), 76.8f},
    {6, rgb(0.19125f, 0.0735f, 0.0225f), rgb(0.7038f, 0.27048f, 0.0828f),
     rgb(0.256777f, 0.137622f, 0.086014f), 12.8f},
    {7, rgb(0.05f, 0.05f, 0.05f), rgb(0.6f, 0.6f, 0.6f), rgb(0.2f, 0.2f, 0.2f), 100},
    {8, rgb(0.0215f, 0.1745f, 0.0215f), rgb(0.07568f, 0.61424f, 0.07568f), rgb(0.633f, 0.727811f, 0.633f),
     76.8f},
    {9, rgb(0.24725f, 0.1995f, 0.0745f), rgb(0.75164f, 0.60648f, 0.22648f),
     rgb(0.628281f, 0.555802f, 0.366065f), 51.2f},
    {10, rgb(0.135f, 0.2225f, 0.1575f), rgb(0.54f, 0.89f, 0.63f), rgb(0.316228f, 0.316228f, 0.316228f),
     12.8f},
    {11, rgb(0, 0, 0), rgb(0.18f, 0.18f, 0.18f), rgb(0.45f, 0.45f, 0.45f), 60},
    {12, rgb(0, 0, 0), rgb(0.2f, 0.2f, 0.2f), rgb(0.62f, 0.62f, 0.62f), 60.75f},
    {13, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {14, rgb(0.05375f, 0.05f, 0.06625f), rgb(0.18275f, 0.17f, 0.22525f), rgb(0.332741f, 0.328634f, 0.346435f),
     38.4f},
    {15, rgb(0.25f, 0.20725f, 0.20725f), rgb(1, 0.829f, 0.829f), rgb(0.296648f, 0.296648f, 0.296648f),
     11.264f},
    {16, rgb(0.105882f, 0.058824f, 0.113725f), rgb(0.427451f, 0.470588f, 0.541176f),
     rgb(0.333333f, 0.333333f, 0.521569f), 9.84615f},
    {17, rgb(0.1167f, 0.1167f, 0.1167f), rgb(0.05f, 0.05f, 0.05f), rgb(0.0305f, 0.0305f, 0.0305f), 60.98f},
    {18, rgb(0.25f, 0.148f, 0.06475f), rgb(0.4f, 0.2368f, 0.1036f), rgb(0.774597f, 0.458561f, 0.200621f),
     76.8f},
    {19, rgb(0.2295f, 0.08825f, 0.0275f), rgb(0.5508f, 0.2118f, 0.066f), rgb(0.580594f, 0.223257f, 0.06957f),
     51.2f},
    {20, rgb(0.24725f, 0.2245f, 0.0645f), rgb(0.34615f, 0.3143f, 0.0903f),
     rgb(0.797357f, 0.723991f, 0.208006f), 83.2f},
    {21, rgb(0.23125f, 0.23125f, 0.23125f), rgb(0.2775f, 0.2775f, 0.2775f),
     rgb(0.773911f, 0.773911f, 0.773911f), 89.6f},
    {22, rgb(0.1f, 0.1f, 0.1f), rgb(0.99f, 0.99f, 0.99f), rgb(0.232156f, 0.232156f, 0.232156f), 70},
    {23, rgb(0.1745f, 0.01175f, 0.01175f), rgb(0.61424f, 0.04136f, 0.04136f),
     rgb(0.727811f, 0.626959f, 0.626959f), 76.8f},
    {24, rgb(0, 0, 0), rgb(0.066f, 0.066f, 0.066f), rgb(0.44f, 0.44f, 0.44f), 60},
    {25, rgb(0, 0, 0), rgb(0.088f, 0.088f, 0.088f), rgb(1, 1, 1), 100},
    {26, rgb(0.19225f, 0.19225f, 0.19225f), rgb(0.50754f, 0.50754f, 0.50754f),
     rgb(0.508273f, 0.508273f, 0.508273f), 51.2f},
    {27, rgb(0.002f, 0.002f, 0.002f), rgb(0.27f, 0.27f, 0.27f), rgb(0.98f, 0.98f, 0.98f), 60.68f},
    {28, rgb(0.75f, 0.6f, 0.465f), rgb(0.19f, 0.152f, 0.1178f), rgb(0.0784f, 0.08f, 0.048f), 60.78f},
    {29, rgb(0.1f, 0.18725f, 0.1745f), rgb(0.396f, 0.74151f, 0.69102f), rgb(0.297254f, 0.30829f, 0.306678f),
     12.8f},
};

// Default diffuse colour of the back side. It differs from the front default of 0.6, so a value
// written to the wrong side is noticed.
const Rgba kBackDiffuse = rgb(0.2f, 0.2f, 0.2f);
const Rgba kBlack = rgb(0, 0, 0);

// Copies all four components for comparison by value, so the pointer must give at least four
// floats.
Rgba get4(const float* p)
{
    return {p[0], p[1], p[2], p[3]};
}

// Checks both sides against the defaults. The front values equal row 7 of the table; the back is
// darker, with black ambient and specular. The checks are EXPECTs, so one failure still lets the
// remaining fields be reported.
void expectDefaults(const qelMaterial& m)
{
    EXPECT_EQ(get4(m.getDiffuseColor()), rgb(0.6f, 0.6f, 0.6f));
    EXPECT_EQ(get4(m.getAmbientColor()), rgb(0.05f, 0.05f, 0.05f));
    EXPECT_EQ(get4(m.getSpecularColor()), rgb(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(get4(m.getEmissionColor()), kBlack);
    EXPECT_EQ(m.getShininess(), 100.f);
    EXPECT_EQ(get4(m.getBackDiffuseColor()), kBackDiffuse);
    EXPECT_EQ(get4(m.getBackAmbientColor()), kBlack);
    EXPECT_EQ(get4(m.getBackSpecularColor()), kBlack);
    EXPECT_EQ(get4(m.getBackEmissionColor()), kBlack);
    EXPECT_EQ(m.getBackShininess(), 100.f);
}

}  // namespace

TEST(qelMaterial, NewMaterialHasDefaultsOnBothSides)
{
    const qelMaterial m(4, "part");
    EXPECT_EQ(m.getId(), 4u);
    EXPECT_EQ(m.getLabel(), "part");
    EXPECT_EQ(m.getType(), qelMaterial::Default);
    EXPECT_FALSE(m.isPerVertexColorEnabled());
    EXPECT_EQ(m.getAlpha(), 1.f);
    expectDefaults(m);
}

TEST(qelMaterial, EveryPresetWritesOnlyItsSide)
{
    for (const Preset& p : kPresets) {
        // The default type resets both sides and the emission, so the checks below for an
        // untouched emission and other side do not apply to it.
        if (p.type == qelMaterial::Default)
            continue;
        SCOPED_TRACE(p.type);
        qelMaterial front;
        // A non-default emission is set beforehand to show that the preset does not overwrite it.
        front.setEmissionColor(0.3f, 0.3f, 0.3f);
        front.setType(static_cast<qelMaterial::MaterialType>(p.type), true);
        EXPECT_EQ(front.getType(), p.type);
        EXPECT_EQ(get4(front.getAmbientColor()), p.ambient);
        EXPECT_EQ(get4(front.getDiffuseColor()), p.diffuse);
        EXPECT_EQ(get4(front.getSpecularColor()), p.specular);
        EXPECT_EQ(front.getShininess(), p.shininess);
        EXPECT_EQ(get4(front.getEmissionColor()), rgb(0.3f, 0.3f, 0.3f));
        EXPECT_EQ(get4(front.getBackDiffuseColor()), kBackDiffuse);
        EXPECT_EQ(front.getBackShininess(), 100.f);

        // A fresh object keeps the front preset from hiding a stray write. The type is recorded
        // for a back preset too, although only back colours change.
        qelMaterial back;
        back.setType(static_cast<qelMaterial::MaterialType>(p.type), false);
        EXPECT_EQ(back.getType(), p.type);
        EXPECT_EQ(get4(back.getBackAmbientColor()), p.ambient);
        EXPECT_EQ(get4(back.getBackDiffuseColor()), p.diffuse);
        EXPECT_EQ(get4(back.getBackSpecularColor()), p.specular);
        EXPECT_EQ(back.getBackShininess(), p.shininess);
        EXPECT_EQ(get4(back.getDiffuseColor()), rgb(0.6f, 0.6f, 0.6f));
        EXPECT_EQ(back.getShininess(), 100.f);
    }
}

TEST(qelMaterial, NamedPresetOperationsMatchTheirNumbers)
{
    // One object gets its presets by name, the other by number, and the two must agree on both the
    // front and the back.
    qelMaterial byName, byNumber;
    byName.setOrlix(true);
    byNumber.setType(qelMaterial::Orlix, true);
    EXPECT_EQ(get4(byName.getDiffuseColor()), get4(byNumber.getDiffuseColor()));
    byName.setEmerald(false);
    byNumber.setType(qelMaterial::Emerald, false);
    EXPECT_EQ(get4(byName.getBackSpecularColor()), get4(byNumber.getBackSpecularColor()));
    // Presets called by name do not record a type.
    EXPECT_EQ(byName.getType(), qelMaterial::Default);
}

TEST(qelMaterial, DefaultAndOutOfRangeTypesResetBothSides)
{
    struct Case
    {
        int type;
        bool front;
    };
    // The table ends at 29, so 30 is the first number past it and -1 lies just below its start.
    // Mixing both values of the side flag shows that it makes no difference to a reset.
    for (const Case c : {Case{7, false}, Case{42, true}, Case{-1, true}, Case{30, false}}) {
        SCOPED_TRACE(c.type);
        qelMaterial m;
        // Both sides and both emissions are filled first, so that the reset has something to undo
        // everywhere.
        m.setType(qelMaterial::Gold, true);
        m.setType(qelMaterial::Ruby, false);
        m.setEmissionColor(1, 1, 1, 1);
        m.setBackEmissionColor(1, 1, 1, 1);
        m.setType(static_cast<qelMaterial::MaterialType>(c.type), c.front);
        // The number is stored as given, even when no preset belongs to it: 42 stays 42 while the
        // colours are the defaults.
        EXPECT_EQ(m.getType(), c.type);
        expectDefaults(m);
    }
}

TEST(qelMaterial, NoNePresetIsFullyTransparent)
{
    qelMaterial m;
    m.setType(qelMaterial::NoNe, true);
    EXPECT_EQ(get4(m.getDiffuseColor()), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(m.getShininess(), 0.f);
    // Alpha is read from the front diffuse colour, whose fourth component this preset sets to 0.
    EXPECT_EQ(m.getAlpha(), 0.f);
}

TEST(qelMaterial, AlphaCoversBothDiffuseColoursUntilAPresetReplacesTheFront)
{
    qelMaterial m;
    m.setAlpha(0.3f);
    EXPECT_EQ(m.getDiffuseColor()[3], 0.3f);
    EXPECT_EQ(m.getBackDiffuseColor()[3], 0.3f);
    EXPECT_EQ(m.getAmbientColor()[3], 1.f);
    // A preset brings its own alpha of 1 to the front, while the back keeps 0.3. Transparency
    // therefore has to be set after the preset, not before it.
    m.setType(qelMaterial::Jade, true);
    EXPECT_EQ(m.getAlpha(), 1.f);
    EXPECT_EQ(m.getBackDiffuseColor()[3], 0.3f);
}

TEST(qelMaterial, ColourSettersKeepOrReplaceAlpha)
{
    qelMaterial m;
    m.setAlpha(0.5f);
    m.setColor(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(get4(m.getColor()), (Rgba{0.1f, 0.2f, 0.3f, 0.5f}));
    // This overload must read just three floats, and it keeps the alpha of 0.5 set earlier.
    const float rgbArray[3] = {0.7f, 0.8f, 0.9f};
    m.setColor(rgbArray);
    EXPECT_EQ(get4(m.getColor()), (Rgba{0.7f, 0.8f, 0.9f, 0.5f}));
    m.setColor(rgbArray, 0.25f);
    EXPECT_EQ(get4(m.getColor()), (Rgba{0.7f, 0.8f, 0.9f, 0.25f}));
    // The setters given this array read four floats and take alpha from the last one, so a
    // three-element array would be too short for them.
    const float rgbaArray[4] = {0.4f, 0.3f, 0.2f, 0.9f};
    m.setDiffuseColor(rgbaArray);
    EXPECT_EQ(get4(m.getDiffuseColor()), (Rgba{0.4f, 0.3f, 0.2f, 0.9f}));
    m.setBackSpecularColor(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(get4(m.getBackSpecularColor()), (Rgba{0.5f, 0.5f, 0.5f, 1.f}));
    m.setBackEmissionColor(rgbaArray);
    EXPECT_EQ(get4(m.getBackEmissionColor()), get4(rgbaArray));
}

TEST(qelMaterial, ContrastScalesFrontDiffuseWithoutClamping)
{
    qelMaterial m;
    m.setColor(0.4f, 0.6f, 0.8f, 0.7f);
    m.setContrast(0.5f);
    EXPECT_EQ(get4(m.getColor()), (Rgba{0.2f, 0.3f, 0.4f, 0.7f}));
    // Contrast multiplies the current colour, not the original one: blue went from 0.8 to 0.4 and
    // now becomes 0.4 * 4 = 1.6. Values above 1 are kept, and alpha is left out of the scaling.
    m.setContrast(4.f);
    EXPECT_FLOAT_EQ(m.getColor()[2], 1.6f);
    EXPECT_EQ(m.getColor()[3], 0.7f);
}

TEST(qelMaterial, CloneReappliesThePresetToTheFront)
{
    qelMaterial m(3, "scan");
    m.setType(qelMaterial::Orlix, true);
    // This red is lost in the clone, because getClone() applies the recorded preset to the front
    // again and so restores 0.99. The back colour, emission and per-vertex flag set below are
    // carried over.
    m.setColor(1, 0, 0);
    m.setBackDiffuseColor(0.1f, 0.2f, 0.3f, 0.4f);
    m.setEmissionColor(0.5f, 0.5f, 0.5f);
    m.setPerVertexColor(true);
    const qelMaterial clone = m.getClone();
    EXPECT_EQ(clone.getId(), 3u);
    EXPECT_EQ(clone.getLabel(), "scan");
    EXPECT_EQ(clone.getType(), qelMaterial::Orlix);
    EXPECT_EQ(get4(clone.getColor()), rgb(0.99f, 0.99f, 0.99f));
    EXPECT_EQ(get4(clone.getBackDiffuseColor()), (Rgba{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(get4(clone.getEmissionColor()), rgb(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(clone.isPerVertexColorEnabled());

    // Here the recorded type is the default one, and applying it resets both sides, so neither the
    // red front nor the white back ambient survives.
    qelMaterial plain;
    plain.setColor(1, 0, 0);
    plain.setBackAmbientColor(1, 1, 1);
    expectDefaults(plain.getClone());
}

TEST(qelMaterial, CopiesTakeEveryField)
{
    qelMaterial m(9, "copy me");
    m.setType(qelMaterial::Steel, false);
    // A front value changed by hand, which copyFrom() and getShallowCopy() must preserve, unlike
    // getClone() with its reapplied preset.
    m.setShininess(12);
    m.setPerVertexColorEnabled();
    qelMaterial target;
    target.copyFrom(m);
    // The caller owns the returned object, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<qelMaterial> shallow(m.getShallowCopy());
    for (const qelMaterial* c : {&target, shallow.get()}) {
        EXPECT_EQ(c->getId(), 9u);
        EXPECT_EQ(c->getLabel(), "copy me");
        EXPECT_EQ(c->getType(), qelMaterial::Steel);
        EXPECT_EQ(c->getShininess(), 12.f);
        EXPECT_EQ(get4(c->getBackSpecularColor()), rgb(0.98f, 0.98f, 0.98f));
        EXPECT_TRUE(c->isPerVertexColorEnabled());
    }
}

class qelMaterialGL : public qeltest::GLContextFixture
{};

TEST_F(qelMaterialGL, RenderUploadsEveryPresetExactly)
{
    for (const Preset& p : kPresets) {
        SCOPED_TRACE(p.type);
        qelMaterial m;
        m.setType(static_cast<qelMaterial::MaterialType>(p.type), true);
        // Set after setType(), because the row with the default type resets the back emission as
        // well and would wipe this value.
        m.setBackEmissionColor(0.1f, 0.2f, 0.3f, 1.f);
        m.render();
        EXPECT_EQ(glMaterial4(GL_FRONT, GL_AMBIENT), p.ambient);
        EXPECT_EQ(glMaterial4(GL_FRONT, GL_DIFFUSE), p.diffuse);
        EXPECT_EQ(glMaterial4(GL_FRONT, GL_SPECULAR), p.specular);
        EXPECT_EQ(glMaterial4(GL_FRONT, GL_EMISSION), kBlack);
        // GL accepts a shininess from 0 to 128 and rejects others with an error; the highest in
        // the table is 100.
        EXPECT_EQ(glMaterial1(GL_FRONT, GL_SHININESS), p.shininess);
        EXPECT_EQ(glMaterial4(GL_BACK, GL_DIFFUSE), kBackDiffuse);
        EXPECT_EQ(glMaterial4(GL_BACK, GL_EMISSION), rgb(0.1f, 0.2f, 0.3f));
        EXPECT_EQ(glMaterial1(GL_BACK, GL_SHININESS), 100.f);
    }
}

TEST_F(qelMaterialGL, PerVertexColourFollowsTheSwitch)
{
    qelMaterial m;
    // Switched on by hand to show that setPerVertexColorEnable() applies the object's flag in both
    // directions: with the flag off, it turns GL_COLOR_MATERIAL off.
    glEnable(GL_COLOR_MATERIAL);
    m.setPerVertexColorEnable();
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    // This changes the flag in the object; the call after it passes the flag on to GL.
    m.setPerVertexColor(true);
    m.setPerVertexColorEnable();
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    m.setPerVertexColorDisable();
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

TEST_F(qelMaterialGL, ResetLeavesANeutralMaterialOnBothFaces)
{
    qelMaterial m;
    m.setType(qelMaterial::Gold, true);
    m.setType(qelMaterial::Ruby, false);
    m.render();
    // A static call that writes fixed values to GL and needs no object. The colours are GL's own
    // initial ones, not the defaults of a new material, but the shininess is 100 where GL starts
    // at 0.
    qelMaterial::reset();
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        EXPECT_EQ(glMaterial4(face, GL_AMBIENT), rgb(0.2f, 0.2f, 0.2f));
        EXPECT_EQ(glMaterial4(face, GL_DIFFUSE), rgb(0.8f, 0.8f, 0.8f));
        EXPECT_EQ(glMaterial4(face, GL_SPECULAR), kBlack);
        EXPECT_EQ(glMaterial4(face, GL_EMISSION), kBlack);
        EXPECT_EQ(glMaterial1(face, GL_SHININESS), 100.f);
    }
}

TEST_F(qelMaterialGL, StatesReadBackFromGL)
{
    qelMaterial m;
    m.setType(qelMaterial::Turquoise, true);
    m.setType(qelMaterial::Brass, false);
    // An alpha of 0.4 shows that the fourth component makes the round trip through GL too.
    m.setEmissionColor(0.1f, 0.2f, 0.3f, 0.4f);
    m.render();
    const qelMaterial read = qelMaterial::getGLMaterialStates();
    EXPECT_EQ(read.getId(), 0u);
    EXPECT_EQ(read.getLabel(), "");
    EXPECT_EQ(get4(read.getAmbientColor()), get4(m.getAmbientColor()));
    EXPECT_EQ(get4(read.getEmissionColor()), (Rgba{0.1f, 0.2f, 0.3f, 0.4f}));
    // The front shininess comes from the Turquoise recipe, 12.8, and the back one from Brass,
    // 27.8974, so swapped faces would be caught.
    EXPECT_EQ(read.getShininess(), 12.8f);
    EXPECT_EQ(get4(read.getBackDiffuseColor()), get4(m.getBackDiffuseColor()));
    EXPECT_EQ(read.getBackShininess(), 27.8974f);
}

TEST_F(qelMaterialGL, LitQuadTakesTheDiffuseColour)
{
    const float noAmbient[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    glEnable(GL_LIGHTING);
    // The initial direction of GL_LIGHT0 matches the +z normal, so the diffuse factor is 1 and the
    // green arrives at full strength.
    glEnable(GL_LIGHT0);  // white, shining along -z onto the quad
    qelMaterial m;
    m.setAmbientColor(0, 0, 0, 1);
    m.setSpecularColor(0, 0, 0, 1);
    m.setColor(0.f, 1.f, 0.f);
    m.render();
    glClear(GL_COLOR_BUFFER_BIT);
    glNormal3f(0, 0, 1);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(qeltest::pixelNear(readPixel(width / 2, height / 2), {0, 255, 0}));
    // The quad spans -0.5 to 0.5, the middle half of the view in each direction, so a pixel near
    // the corner keeps the clear colour.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(2, 2), {0, 0, 0}));
}
