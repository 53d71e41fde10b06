/*
 * Builds a mesh with a full set of sub-objects, copies meshes, and edits their vertex colours in
 * memory. The constructor allocates the sub-objects that copy() later writes through, so a clone
 * is constructed first and filled afterwards, while a shallow copy swaps its fresh sub-objects for
 * the source's. Colour edits require exactly one colour per vertex and otherwise leave the vertex
 * colours alone. Except for generatePerVertexColor, which also creates the colour buffer, they
 * change only the shared array and leave it to the caller to mark the upload with meshChanged.
 */
#include "qel/mesh/qelMesh.h"

#include <array>
#include <cmath>

#include "qel/render/qelBufferObjects.h"
#include "qel/render/qelCubeMapTexture.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelShader.h"
#include "qel/render/qelTexture2D.h"
#include "qel/render/qelTexture3D.h"
#include "qel/render/qelVertexArray.h"
#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/mesh/qelGizmoWidget.h"

namespace QVD {

namespace {

// 32 x 32 checkerboard polygon stipple, rows alternating 0x55 and 0xAA bytes.
const unsigned char* checkerboardStipple()
{
    // Static, so the returned pointer stays valid after the call and the mask is built once. Each
    // row takes 4 bytes, 32 bits: row 1, byte 2 is m[6] and gets 0xAA, the bitwise inverse of the
    // 0x55 in the rows above and below.
    static const auto mask = [] {
        std::array<unsigned char, 128> m{};
        for (int row = 0; row < 32; ++row)
            for (int b = 0; b < 4; ++b)
                m[row * 4 + b] = (row % 2 == 0) ? 0x55 : 0xAA;
        return m;
    }();
    return mask.data();
}

}  // namespace

// Starts with empty but allocated geometry and sub-objects. Methods such as clearData, copy and
// setAttribute dereference these pointers without a check, so a setter must not leave one null
// before they run.
qelMesh::qelMesh(unsigned int id, const std::string& label)
    : m_vertexData(std::make_shared<VertexData>()), m_faceData(std::make_shared<FaceData>()),
      m_material(std::make_shared<qelMaterial>(id, label)),
      m_texture(std::make_shared<qelTexture2D>(id, label)),
      m_bbox(std::make_shared<qelBoudingBoxWidget>(id, label)),
      m_annotate(std::make_shared<qelAnnotateWidget>(id, label)),
      m_axes(std::make_shared<qelAxesWidget>(id, label)), m_gizmo(std::make_shared<qelGizmoWidget>()),
      m_vbo(std::make_shared<qelBufferObjects>()), m_vao(std::make_shared<qelVertexArray>()),
      m_shader(std::make_shared<qelShader>(label)), m_id(id), m_label(label)
{
    // The lambda captures this very mesh. Copied into another mesh it would redraw this one, and
    // would dangle once this one is deleted, so each mesh has to keep its own function.
    m_glProperty.setRenderFunction([this] { renderPrimitivesWithShaderAndTexture(); });
    m_glProperty.setPolygonStippleMask(checkerboardStipple());

    m_material->setType(qelMaterial::Orlix, true);
    m_material->setOrlix(true);
    // Two-sided lighting shows the inside of a mesh, or faces wound inwards, in
    // the mesh's own grey rather than nearly black.
    m_material->setOrlix(false);
    m_material->setPerVertexColor(false);
    m_material->setShininess(100.0f);

    m_bbox->setDisabled();
    m_gizmo->setDisabled();

    // Rotation and translation both start switched off, so the values below are only a preset. The
    // speed is negative because the motion runs downwards from 500 to 0 on each axis, a distance
    // of 8 times the 62.5 step.
    m_animation.setRotationEnabled(false);
    m_animation.setSingleShotTranslationEnabled(true);
    m_animation.setTranslationEnabled(false);
    m_animation.setTranslationAxis(8);
    m_animation.setTranslationSpeed(Vector3<float>(-62.5f, -62.5f, -62.5f));
    m_animation.setTranslationFrom(Vector3<float>(500.0f, 500.0f, 500.0f));
    m_animation.setTranslationTo(Vector3<float>(0.0f, 0.0f, 0.0f));

    m_annotate->setId(id);
    m_annotate->setLabel(label);
    m_annotate->getTextWidget().setText(label);
    m_annotate->getTextWidget().setFontSize(14, 72);
    m_annotate->setMarginX(15.0f);
    m_annotate->setMarginY(15.0f);
    m_annotate->getRectWidget().setColor(Color4<float>::getRandomColor());
    m_annotate->getRectWidget().setAlpha(0.3f);
    m_annotate->setDisabled();

    m_axes->setRenderMode(qelAxesWidget::Mode3D);
    const char* axisNames[3] = {"X", "Y", "Z"};
    const Color4<float> axisColours[3] = {Color4<float>(0.7f, 0.0f, 0.0f, 1.0f),
                                          Color4<float>(0.0f, 0.7f, 0.0f, 1.0f),
                                          Color4<float>(0.0f, 0.7f, 1.0f, 1.0f)};
    // Borrowed pointers into the axes widget, in the same X, Y, Z order as the names and colours
    // above; the loop pairs them by index.
    qelLineWidget* lines[3] = {m_axes->getLineX(), m_axes->getLineY(), m_axes->getLineZ()};
    for (int i = 0; i < 3; ++i) {
        qelLineWidget* line = lines[i];
        line->setLineType(0);
        line->setAnnotatePositionType(1);
        line->setAlpha(0.6f);
        qelAnnotateWidget& note = line->getAnnotateWidget();
        note.setMarkerLineLength(0.0f);
        note.setMarginX(0.0f);
        note.setMarginY(0.0f);
        note.getRectWidget().setDisabled();
        line->setAnnotateTextFormat("");
        note.getTextWidget().setText(axisNames[i]);
        note.getTextWidget().setFontSize(16, 72);
        note.getTextWidget().setColor(axisColours[i]);
        note.setEnabled(true);
    }
    m_axes->setDisabled();
}

// Delegating first gives the copy its own material, texture, widgets and buffer objects, which
// copy() needs as targets. It carries over the source's id and label too, so an id does not tell
// the two apart.
qelMesh::qelMesh(const qelMesh& other) : qelMesh(other.m_id, other.m_label)
{
    m_filePath = other.m_filePath;
    copy(&other, this, true);
    // Runs after copy() and replaces the switches taken from the source with ones derived from the
    // cloned arrays: normals that were switched off in the source but are present come out
    // switched on.
    setAttributesEnabled(true);
}

// Emptying the arrays here would empty them for every mesh that shares them
// (shallow copies, setVertexData/setFaceData): the shared pointers alone
// decide when the geometry goes.
qelMesh::~qelMesh() = default;

// The assignment drops the sub-objects just constructed and shares the source's instead, so
// recolouring or moving the vertices of one mesh shows in the other. Plain fields such as the
// matrices and flags are separate afterwards. The caller owns the result.
qelMesh* qelMesh::getShallowCopy() const
{
    auto* mesh = new qelMesh(m_id, m_label);
    mesh->m_filePath = m_filePath;
    *mesh = *this;
    return mesh;
}

qelMesh* qelMesh::getClone() const
{
    return new qelMesh(*this);
}

// Copies into the target's existing sub-objects rather than replacing them, so whoever shares the
// target's material, texture or widgets sees the new state as well. The target keeps its own
// buffer objects, vertex array, shader and animation. A null argument or copying onto itself does
// nothing.
void qelMesh::copy(const qelMesh* source, qelMesh* target, bool deep)
{
    if (!source || !target || source == target)
        return;
    target->m_id = source->m_id;
    target->m_label = source->m_label;
    target->m_filePath = source->m_filePath;
    // Without deep the target keeps its own vertex and face data; it does not come to share the
    // source's, unlike getShallowCopy.
    if (deep) {
        target->m_vertexData = source->m_vertexData->getClone();
        target->m_faceData = source->m_faceData->getClone();
    }
    target->m_material->copyFrom(*source->m_material);
    target->m_texture->copyFrom(*source->m_texture);
    {
        // Each clone is a temporary owned here; the unique_ptr frees it once its state has been
        // assigned to the target's widget.
        const std::unique_ptr<qelBoudingBoxWidget> bbox(source->m_bbox->getClone());
        *target->m_bbox = *bbox;
        const std::unique_ptr<qelAnnotateWidget> note(source->m_annotate->getClone());
        *target->m_annotate = *note;
        const std::unique_ptr<qelGizmoWidget> gizmo(source->m_gizmo->getClone());
        *target->m_gizmo = *gizmo;
        const std::unique_ptr<qelAxesWidget> axes(source->m_axes->getClone());
        *target->m_axes = *axes;
    }
    target->m_enabled = source->m_enabled;
    target->m_picked = source->m_picked;
    target->m_selectable = source->m_selectable;
    target->m_selectablePoint = source->m_selectablePoint;
    target->m_copied = source->m_copied;
    target->m_selectedPointsShown = source->m_selectedPointsShown;
    target->m_selectedTrianglesShown = source->m_selectedTrianglesShown;
    target->m_twoSidedSelection = source->m_twoSidedSelection;
    target->m_absMatrix = source->m_absMatrix;
    target->m_localMatrix = source->m_localMatrix;
    // Goes through setAttribute rather than copying the array, so that the slots of the target's
    // buffers get the same flags.
    for (int slot = 0; slot < GLModes::BufferTypeCount; ++slot)
        target->setAttribute(static_cast<GLModes::BufferType>(slot), source->m_attributes[slot]);
    target->m_faceNormalRendering = source->m_faceNormalRendering;
    target->m_vertexNormalRendering = source->m_vertexNormalRendering;
    target->m_faceNormalsSize = source->m_faceNormalsSize;
    target->m_vertexNormalsSize = source->m_vertexNormalsSize;
    target->m_faceNormalsColour = source->m_faceNormalsColour;
    target->m_vertexNormalsColour = source->m_vertexNormalsColour;
    // Uses set(), as setGLProperty does, to bring over the render states; the render function must
    // remain the target's own.
    target->m_glProperty.set(source->m_glProperty);
    target->m_dotSize = source->m_dotSize;
    target->m_dotsRendering = source->m_dotsRendering;
    target->m_dotColour = source->m_dotColour;
    target->m_flatLinesColour = source->m_flatLinesColour;
    target->m_flatLinesWidth = source->m_flatLinesWidth;
    target->m_flatLines = source->m_flatLines;
    target->m_shadow = source->m_shadow;
    target->m_shadowLightDirection = source->m_shadowLightDirection;
    target->m_shadowPlane = source->m_shadowPlane;
    target->m_shadowPosition = source->m_shadowPosition;
    target->m_shadowColour = source->m_shadowColour;
    target->m_edgeCount = source->m_edgeCount;
    target->m_surfaceArea = source->m_surfaceArea;
    target->m_volume = source->m_volume;
    target->m_centerOfMass = source->m_centerOfMass;
    target->m_normalizedScaleFactor = source->m_normalizedScaleFactor;
    target->m_primitiveRenderingType = source->m_primitiveRenderingType;
}

// Only the arrays are emptied. Attribute switches, stored figures such as area and volume, and the
// buffer objects keep their state until they are updated separately.
void qelMesh::clearData()
{
    m_vertexData->clearData(true);
    m_faceData->clearData();
}

// Null when the mesh holds another kind of texture or none, so callers test the result. A newly
// constructed mesh has a 2D texture; the two getters below work the same way.
qelTexture2D* qelMesh::getTexture2D() const
{
    return dynamic_cast<qelTexture2D*>(m_texture.get());
}
qelTexture3D* qelMesh::getTexture3D() const
{
    return dynamic_cast<qelTexture3D*>(m_texture.get());
}
qelCubeMapTexture* qelMesh::getCubeMapTexture() const
{
    return dynamic_cast<qelCubeMapTexture*>(m_texture.get());
}

// The one place where a switch changes, keeping the mesh's flag and the flag of its buffer slot
// equal. It needs a buffer object to be set.
void qelMesh::setAttribute(GLModes::BufferType slot, bool on)
{
    m_attributes[slot] = on;
    m_vbo->slot(slot).setEnabled(on);
}

void qelMesh::setAttributesEnabled(bool on)
{
    const VertexData& v = *m_vertexData;
    setVerticesEnabled(on && !v.vertices.empty());
    setNormalsEnabled(on && !v.normals.empty());
    setColorsEnabled(on && !v.colors.empty());
    setSecColorsEnabled(on && !v.secondaryColors.empty());
    setTexCoordEnabled(on && !v.texCoords.empty());
    setFogCoordEnabled(on && !v.fogCoords.empty());
    setEdgeFlagEnabled(on && !v.edgeFlags.empty());
    setIndicesEnabled(on && !m_faceData->triangles.empty());
}

// Guards the colour edits below. With 100 vertices, 99 colours count as none, and so does a mesh
// without vertices.
bool qelMesh::hasPerVertexColors() const
{
    return m_vertexData && !m_vertexData->vertices.empty() &&
           m_vertexData->colors.size() == m_vertexData->vertices.size();
}

void qelMesh::generatePerVertexColor(const Color4<float>& colour)
{
    std::vector<Color4<float>>& colors = m_vertexData->colors;
    // Colours that already exist are kept, even if their number differs from the vertex count;
    // this only fills an empty array.
    if (!colors.empty())
        return;
    colors.assign(m_vertexData->vertices.size(), colour);
    m_vbo->create(colors.data(), static_cast<int>(colors.size() * sizeof(Color4<float>)), GLModes::Color);
    // An id of 0 means no vertex array object has been generated yet, so there is none to record
    // the colour attribute in.
    if (m_vao->getId() != 0)
        m_vbo->enableColorAttribute(true);
    setColorsEnabled(true);
}

void qelMesh::setPerVertexColor(const Color4<float>& colour)
{
    if (!hasPerVertexColors())
        return;
    for (Color4<float>& c : m_vertexData->colors)
        c = colour;
}

// Leaves each vertex's alpha as it is, unlike the Color4 form, which overwrites it.
void qelMesh::setPerVertexColor(float r, float g, float b)
{
    if (!hasPerVertexColors())
        return;
    for (Color4<float>& c : m_vertexData->colors) {
        c.r = r;
        c.g = g;
        c.b = b;
    }
}

// The material's diffuse colour changes even when the mesh has no matching vertex colours, so the
// colour takes effect in either mode.
void qelMesh::setColor(const Color4<float>& colour)
{
    setPerVertexColor(colour);
    m_material->setDiffuseColor(colour.r, colour.g, colour.b, colour.a);
}

// Takes the first vertex colour as standing for the whole mesh; the others may differ. Without
// vertex colours the diffuse colour answers.
Color4<float> qelMesh::getColor() const
{
    if (m_vertexData && !m_vertexData->colors.empty())
        return m_vertexData->colors.front();
    return Color4<float>(m_material->getDiffuseColor());
}

namespace {

// Applies f(colour, base colour) to every colour when the base matches.
template <class F>
void updateFromBase(std::vector<Color4<float>>& colors, const std::vector<Color4<float>>& base, F f)
{
    // The base is a snapshot of the colours taken before the adjustment, so repeated calls with
    // changing values do not add up. It must be a copy: passing the mesh's own array would
    // accumulate. A base of another length changes nothing, which also keeps base[i] in range.
    if (base.size() != colors.size())
        return;
    for (std::size_t i = 0; i < colors.size(); ++i)
        f(colors[i], base[i]);
}

}  // namespace

// Subtracts x, so a positive value darkens: 0.5 with x = 0.2 becomes 0.3. Results are not clamped
// and may leave 0 to 1; alpha stays.
void qelMesh::updateVertexColorBrightness(const std::vector<Color4<float>>& base, float x)
{
    if (!hasPerVertexColors())
        return;
    updateFromBase(m_vertexData->colors, base, [x](Color4<float>& c, const Color4<float>& b) {
        c.r = b.r - x;
        c.g = b.g - x;
        c.b = b.b - x;
    });
}

// Scales around 0, not around mid-grey: with x = 1.5, 0.5 becomes 0.75 while black stays black.
// Nothing is clamped.
void qelMesh::updateVertexColorContrast(const std::vector<Color4<float>>& base, float x)
{
    if (!hasPerVertexColors())
        return;
    updateFromBase(m_vertexData->colors, base, [x](Color4<float>& c, const Color4<float>& b) {
        c.r = b.r * x;
        c.g = b.g * x;
        c.b = b.b * x;
    });
}

// Only red is rebuilt from the base; green and blue keep their current values, so shifts made
// separately to the three channels combine.
void qelMesh::updateVertexColorRed(const std::vector<Color4<float>>& base, float x)
{
    if (!hasPerVertexColors())
        return;
    updateFromBase(m_vertexData->colors, base,
                   [x](Color4<float>& c, const Color4<float>& b) { c.r = b.r - x; });
}

void qelMesh::updateVertexColorGreen(const std::vector<Color4<float>>& base, float x)
{
    if (!hasPerVertexColors())
        return;
    updateFromBase(m_vertexData->colors, base,
                   [x](Color4<float>& c, const Color4<float>& b) { c.g = b.g - x; });
}

void qelMesh::updateVertexColorBlue(const std::vector<Color4<float>>& base, float x)
{
    if (!hasPerVertexColors())
        return;
    updateFromBase(m_vertexData->colors, base,
                   [x](Color4<float>& c, const Color4<float>& b) { c.b = b.b - x; });
}

void qelMesh::updateVertexColorAlpha(float a)
{
    if (!hasPerVertexColors())
        return;
    for (Color4<float>& c : m_vertexData->colors)
        c.a = a;
}

void qelMesh::updateVertexColorToGrayscale()
{
    if (!hasPerVertexColors())
        return;
    for (Color4<float>& c : m_vertexData->colors) {
        // Rec. 709 luminance weights, which add up to 1: white stays 1, while pure green becomes
        // 0.7152. The original hue is lost, so a caller wanting it back must save the colours
        // first.
        const float y = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        c.r = c.g = c.b = y;
    }
}

// Its own inverse up to rounding: 0.2 becomes 0.8, and a second call brings it back. Alpha is not
// inverted.
void qelMesh::updateVertexColorToInverted()
{
    if (!hasPerVertexColors())
        return;
    for (Color4<float>& c : m_vertexData->colors) {
        c.r = 1.0f - c.r;
        c.g = 1.0f - c.g;
        c.b = 1.0f - c.b;
    }
}

void qelMesh::updateVertexColorToGammaCorrection(float gamma)
{
    if (!hasPerVertexColors())
        return;
    // A gamma above 1 brightens: gamma 2 gives exponent 0.5, and 0.25 becomes 0.5. Gamma must not
    // be 0.
    const float exponent = 1.0f / gamma;
    auto correct = [exponent](float v) {
        const float r = std::pow(v, exponent);
        // Written as a negated comparison so that NaN also ends up as 0. std::pow yields NaN for a
        // negative channel with a fractional exponent, and brightness or channel shifts can leave
        // such values.
        if (!(r > 0.0f))
            return 0.0f;
        return r > 1.0f ? 1.0f : r;
    };
    for (Color4<float>& c : m_vertexData->colors) {
        c.r = correct(c.r);
        c.g = correct(c.g);
        c.b = correct(c.b);
    }
}

// Sets the alpha in whichever place the material reads colours from. With vertex colours switched
// on but not one per vertex, nothing changes.
void qelMesh::setTranslucencyAlpha(float a)
{
    if (m_material->isPerVertexColorEnabled())
        updateVertexColorAlpha(a);
    else
        m_material->setAlpha(a);
}

}  // namespace QVD
