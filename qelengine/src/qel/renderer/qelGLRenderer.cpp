/*
 * Draws one 3D view: lights, camera, trackball, widgets and a document with meshes and skeletons,
 * held through shared pointers so that views can use the same objects. glInitialize must have
 * succeeded before glDisplay, the buffer uploads or a screenshot do anything. Each frame measures
 * the scene box, derives near, far and several widget sizes from it, applies camera, pan and
 * distance, lights and rotation in that order, then draws the scene and after it the window
 * overlays. glIdle advances the animations between frames, and updateCameraView places the scene
 * in front of the camera.
 */
#include "qel/renderer/qelGLRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <sstream>

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelGizmoWidget.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelAnimation.h"
#include "qel/render/qelCubeMapTexture.h"
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelLightList.h"
#include "qel/render/qelTexture2D.h"
#include "qel/render/qelTrackball.h"
#include "qel/render/waitForGpuFence.h"
#include "qel/skeleton/qelSkeletonRenderer.h"
#include "qel/widgets/qel3DGridWidget.h"
#include "qel/widgets/qelAngleWidgetList.h"
#include "qel/widgets/qelAnnotateList.h"
#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/widgets/qelClipPlanes.h"
#include "qel/widgets/qelGridWidget.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelPivotWidget.h"
#include "qel/widgets/qelPointWidgetList.h"
#include "qel/widgets/qelRectWidget.h"
#include "qel/widgets/qelWinBackgroundWidget.h"
#include "qel/widgets/qelWinBorderWidget.h"

namespace QVD {

namespace {

const char* const kGlewFailure = " - GlewInit failed, something is seriously wrong.\n";

// GLEW reports a missing GLX display under EGL although it loaded the entry
// points through the GL library; what the drawing needs decides.
bool entryPointsLoaded(GLenum rc)
{
    // GLEW exposes these functions as pointers that stay null when loading failed, so each operand
    // tests one entry point. An error code other than the missing GLX display still counts as
    // failure, even with the pointers set.
    const bool loaded = glGenBuffers && glBufferData && glBlendFuncSeparate && glFenceSync &&
                        glClientWaitSync && glUseProgram && glBindVertexArray && glActiveTexture &&
                        glClientActiveTexture;
    return loaded && (rc == GLEW_OK || rc == GLEW_ERROR_NO_GLX_DISPLAY);
}

// Ignoring null keeps the members usable: glDisplay dereferences the widgets, camera and trackball
// without a check.
template <class T>
void assignIfSet(std::shared_ptr<T>& member, const std::shared_ptr<T>& p)
{
    if (p)
        member = p;
}

// A whole number shows without a decimal point, as a default stream does.
std::string mouseText(float x, float y)
{
    std::ostringstream out;
    out << "(" << x << ", " << y << ")";
    return out.str();
}

// Reduces the line's annotation to the axis letter: no marker line, no margins and no rectangle
// around the text.
void setUpCornerAxis(qelLineWidget* line, const char* name, const Vector3<float>& position)
{
    line->setLineType(qelLineWidget::SolidLine);
    qelAnnotateWidget& note = line->getAnnotateWidget();
    note.setMarkerLineLength(0.0f);
    note.setMarginX(0.0f);
    note.setMarginY(0.0f);
    note.getRectWidget().setDisabled();
    note.setPosition(position);
    line->setAnnotateTextFormat("");
    qelTextWidget& text = note.getTextWidget();
    text.setFontFamily("COURIER", "BOLD", "NORMAL", qelTextWidget::PixmapFont);
    text.setText(name);
    text.setFontSize(14, 72);
    note.setEnabled();
}

// While the document holds skeletons the far plane lies this much deeper:
// their clips may carry them away from the box the camera was framed on.
constexpr double kSkeletonDepth = 10000.0;

// How far the camera's eye stands before the point it looks at: a tenth of a
// unit, or for a smaller scene this share of its diagonal, so that a model
// opens framed alike at every size (a diagonal of 0.25 is the turning point).
constexpr float kEyeStandOff = 0.1f;
constexpr float kEyeStandOffShare = 0.4f;

}  // namespace

qelGLRenderer::qelGLRenderer(unsigned int id, const std::string& label, int width, int height)
    : m_lights(std::make_shared<qelLightList>()), m_trackball(std::make_shared<qelTrackball>()),
      m_pivot(std::make_shared<qelPivotWidget>()), m_camera(std::make_shared<qelGLCamera>(width, height)),
      m_points(std::make_shared<qelPointWidgetList>()), m_lines(std::make_shared<qelLineWidgetList>()),
      m_angles(std::make_shared<qelAngleWidgetList>()), m_notes(std::make_shared<qelAnnotateList>()),
      m_fpsLabel(std::make_shared<qelAnnotateWidget>(0, "")),
      m_rubberBand(std::make_shared<qelRectWidget>(0, "")),
      m_animatedBox(std::make_shared<qelBoudingBoxWidget2D>()),
      m_cornerAxes(std::make_shared<qelAxesWidget>(0, "")),
      m_originAxes(std::make_shared<qelAxesWidget>(0, "")),
      m_background(std::make_shared<qelWinBackgroundWidget>(0, "")),
      m_border(std::make_shared<qelWinBorderWidget>(0, "")), m_grid(std::make_shared<qelGridWidget>()),
      m_grid3d(std::make_shared<qel3DGridWidget>()),
      m_boundingBox(std::make_shared<qelBoudingBoxWidget>(0, "")),
      m_clipPlanes(std::make_shared<qelClipPlanes>()), m_document(std::make_shared<qelMainDoc>()),
      m_sceneAnimation(std::make_shared<qelAnimation>()),
      m_cubeMap(std::make_shared<qelCubeMapTexture>(0, "")), m_id(id), m_label(label), m_width(width),
      m_height(height)
{
    m_points->setPickerEnabled(false);
    m_points->setAddOnClickEnabled(false);
    m_points->setDragType(qelPointWidgetList::DragOnSurface);
    m_notes->setPickerDisabled();
    m_notes->setAddOnClickEnabled(false);
    m_clipPlanes->setClippingEnabled(false);
    m_clipPlanes->setDragType(qelClipPlanes::DragXY);

    // This one label shows both the frame rate and the mouse position. drawOverlayLabels rewrites
    // its text and place before each use, so only the style is fixed here.
    m_fpsLabel->setMarginX(0.0f);
    m_fpsLabel->setMarginY(0.0f);
    m_fpsLabel->getRectWidget().setDisabled();
    m_fpsLabel->getRectWidget().setBoundaryDisabled();
    m_fpsLabel->getLineWidget().setEnabled(false);
    qelTextWidget& fpsText = m_fpsLabel->getTextWidget();
    fpsText.setRenderMode(qelTextWidget::Mode2D);
    fpsText.setFontFamily("ARIAL", "BOLD", "NORMAL", qelTextWidget::PixmapFont);
    fpsText.setFontSize(11, 72);
    fpsText.setColor(0.8f, 0.8f, 0.8f);
    fpsText.setEnabled();
    m_fpsLabel->setEnabled();

    // The trackball maps mouse points over the window's size, so it needs the real one from the
    // start; glReshape keeps it in step later.
    m_trackball->setWindowSize(width, height);
    m_pivot->setDisabled();
    m_background->setEnabled();
    m_border->setEnabled();
    m_grid3d->setDisabled();
    m_boundingBox->setDisabled();
    m_grid->setHeight(-1.8f);
    m_grid->setDisabled();

    // Drawn flat in window pixels at its corners: no offset until the first
    // release would reset it.
    m_rubberBand->setRenderMode(qelRectWidget::Mode2DFlat);
    m_rubberBand->setAlpha(0.1f);
    m_rubberBand->setPosition(Vector3<float>(0.0f, 0.0f, 0.0f));
    m_rubberBand->setDisabled();

    m_animatedBox->setEnabled();

    // Both motions start disabled with their ranges prepared. The translation speed is negative
    // because the travel runs from 500 down to 0, a distance of 8 x 62.5.
    qelAnimation& scene = *m_sceneAnimation;
    scene.setRotationEnabled(false);
    scene.setSingleShotRotationEnabled(false);
    scene.setRotationAxis(Vector3<float>(0.0f, 1.0f, 0.0f));
    scene.setRotationSpeed(0.3f);
    scene.setRotationFrom(0.0f);
    scene.setRotationTo(360.0f);
    scene.setTranslationEnabled(false);
    scene.setTranslationAxis(qelAnimation::AxisZ);
    scene.setTranslationSpeed(Vector3<float>(-62.5f, -62.5f, -62.5f));
    scene.setTranslationFrom(Vector3<float>(500.0f, 500.0f, 500.0f));
    scene.setTranslationTo(Vector3<float>(0.0f, 0.0f, 0.0f));

    const float cornerSize = 30.0f;
    m_cornerAxes->setRenderMode(qelAxesWidget::Mode2D);
    m_cornerAxes->setLength(cornerSize);
    m_cornerAxes->setPosition(Vector3<float>(40.0f, 40.0f, -30.0f));
    // 30 / 2.3 is about 13.04; each letter gets it as the coordinate along its own axis.
    const float at = cornerSize / 2.3f;
    setUpCornerAxis(m_cornerAxes->getLineX(), "X", Vector3<float>(at, 0.0f, 0.0f));
    setUpCornerAxis(m_cornerAxes->getLineY(), "Y", Vector3<float>(0.0f, at, 0.0f));
    setUpCornerAxis(m_cornerAxes->getLineZ(), "Z", Vector3<float>(0.0f, 0.0f, at));

    m_originAxes->setRenderMode(qelAxesWidget::Mode3D);
    // Only a placeholder: glDisplay sets the length from the scene's size in each frame that shows
    // these axes.
    m_originAxes->setLength(0.0f);
    m_originAxes->setPosition(Vector3<float>(0.0f, 0.0f, 0.0f));
    for (qelLineWidget* line :
         {m_originAxes->getLineX(), m_originAxes->getLineY(), m_originAxes->getLineZ()}) {
        line->setLineType(qelLineWidget::VertexLine);
        line->getVertexLine()->setWidth(1.0f);
        line->setAlwaysVisibleEnabled(true);
    }
    m_originAxes->getOriginPoint()->setEnabled(false);

    m_clipPlanes->addDefaultPlanes();
}

qelGLRenderer::~qelGLRenderer() = default;

// ---- GL entry points

void qelGLRenderer::glInitialize()
{
    // Cleared first and set again only at the very end, so that a failed repeat on a new context
    // leaves the view inert instead of drawing with the old state's promise.
    m_glReady = false;
    try {
        // Must be set before glewInit, which then loads entry points even where the driver does
        // not advertise their extension.
        glewExperimental = GL_TRUE;
        const GLenum rc = glewInit();
        if (!entryPointsLoaded(rc)) {
            std::cerr << reinterpret_cast<const char*>(glewGetErrorString(rc)) << kGlewFailure;
            return;
        }
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearAccum(0.0f, 0.0f, 0.0f, 0.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_MULTISAMPLE);
        glShadeModel(GL_SMOOTH);
        // Rescales normals to unit length after the modelview transform, so that a scaled mesh
        // keeps its brightness.
        glEnable(GL_NORMALIZE);
        // Fragments with alpha 0 are dropped before they write depth, so fully transparent texels
        // do not hide what lies behind them.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
    } catch (const std::exception& e) {
        std::cerr << e.what() << kGlewFailure;
        return;
    }
    // Colour is weighted by the source alpha while alpha itself accumulates: 0.5 over 0.5 gives
    // 0.5 + 0.5 x 0.5 = 0.75. This holds until glDisplay calls glBlendFunc, which uses one pair of
    // factors for both.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Rows are tightly packed. An image 5 pixels wide with 3 bytes each has rows of 15 bytes,
    // where GL's default alignment of 4 would expect 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);

    // A host may initialise again on a new context: the six lights, not twelve.
    m_lights->clear();
    struct Light
    {
        const char* label;
        float x, y, z;
        bool on;
    };
    const Light lights[6] = {{"Front", 0.0f, 0.0f, 1e7f, true},  {"Back", 0.0f, 0.0f, -1e7f, false},
                             {"Top", 0.0f, 1e7f, 0.0f, false},   {"Bottom", 0.0f, -1e7f, 0.0f, false},
                             {"Right", 1e7f, 0.0f, 0.0f, false}, {"Left", -1e7f, 0.0f, 0.0f, false}};
    // The array index doubles as the light's id. Only id 0 gets its colours set here, and it is
    // also the only one that starts switched on.
    for (unsigned int id = 0; id < 6; ++id) {
        qelLight* light = m_lights->add(id, lights[id].label);
        light->setPosition(lights[id].x, lights[id].y, lights[id].z);
        if (id == 0) {
            light->setAmbientColor(0.2f, 0.2f, 0.2f);
            light->setDiffuseColor(0.8f, 0.8f, 0.8f);
            light->setSpecularColor(1.0f, 1.0f, 1.0f);
        }
        if (lights[id].on)
            light->setEnabled();
        else
            light->setDisabled();
    }
    m_lights->render();
    qelLight::setLocalViewer(false);
    qelLight::setTwoSided(true);
    const float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    qelLight::setGlobalAmbient(ambient);
    qelLight::setLightingEnabled(true);
    // With separate specular colour the highlight is added after texturing, so GL_MODULATE below
    // does not darken it with the texture. Without the extension everything goes through the
    // texture as one colour.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, glewIsSupported("GL_EXT_separate_specular_color")
                                                    ? GL_SEPARATE_SPECULAR_COLOR
                                                    : GL_SINGLE_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLineWidth(1.0f);
    glPointSize(1.0f);
    m_glReady = true;
}

// A resize has to go through here to reach the trackball as well; setSize alone changes only the
// stored size and the viewport. Both need the context current because of glViewport.
void qelGLRenderer::glReshape(int width, int height)
{
    setSize(width, height);
    m_trackball->setWindowSize(width, height);
}

void qelGLRenderer::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
    glViewport(0, 0, width, height);
}

// Returns a positive, finite size in each case where `empty` is one, so callers can scale and
// divide by it. The fallback serves a null box, a box shrunk to a point, and a diagonal that
// overflowed or is NaN, as NaN fails d > 0 too.
float qelGLRenderer::sceneDiagonal(const AABB<float>& box, float empty) const
{
    if (box.isNull())
        return empty;
    const float d = box.getDiagonalLength();
    return d > 0.0f && std::isfinite(d) ? d : empty;
}

qelMeshList* qelGLRenderer::meshes() const
{
    return m_document->getMeshes().get();
}

qelSkeletonRenderer* qelGLRenderer::skeletons() const
{
    return m_document->getSkeletonRenderer().get();
}

AABB<float> qelGLRenderer::getSceneBox() const
{
    qelMeshList* list = meshes();
    AABB<float> box = list ? list->getBBox() : AABB<float>();
    if (const qelSkeletonRenderer* figures = skeletons())
        box.add(figures->getBBox());
    return box;
}

// Dereferences the mesh list unchecked, so callers in this file test meshes() first.
std::vector<qelMesh*>& qelGLRenderer::getMeshList() const
{
    return meshes()->getList();
}

qelMesh* qelGLRenderer::gizmoMesh() const
{
    qelMeshList* list = meshes();
    return list ? list->getGizmoMesh() : nullptr;
}

bool qelGLRenderer::anyClipPlaneEnabled() const
{
    for (const qelClipPlaneWidget* plane : m_clipPlanes->getList())
        if (plane && plane->isEnabled())
            return true;
    return false;
}

// Sets near and far from x, half the scene's diagonal, and d, the eye's distance to the trackball
// origin. Below 5 the planes follow the size alone: x = 2 gives 0.002 and 2000. From 5 on near is
// d / x, so it moves closer as the view zooms in. With x = 50 and d = 200, near is 4 and far is
// (100 + 200 + 4) x 50 = 15200.
void qelGLRenderer::computeCameraView(float x)
{
    // In double: the squared distance of a scene some 1e19 across overflows a float.
    const Vector3<float>& eye = m_camera->getPosition();
    const float* origin = m_trackball->getOrigin();
    const Vector3<double> offset(double(eye.x) - origin[0], double(eye.y) - origin[1],
                                 double(eye.z) - origin[2]);
    const double d = offset.length();
    if (x < 5.0f) {
        m_camera->setNear(x / 1000.0);
        m_camera->setFar(x * 1000.0);
        return;
    }
    const double nearPlane = 1.0 / (x / d);
    m_camera->setNear(nearPlane);
    m_camera->setFar((2.0 * x + d + nearPlane) * 50.0);
}

// Frames the whole scene while keeping the current rotation. An empty or degenerate scene is
// treated as one with a diagonal of 50, and a centre that is not finite is not used.
void qelGLRenderer::updateCameraView()
{
    const AABB<float> box = getSceneBox();
    const float diagonal = sceneDiagonal(box, 50.0f);
    Vector3<float> centre;
    if (!box.isNull()) {
        const Vector3<float> c = box.getCenter();
        if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z))
            centre = c;
    }
    // The box's centre on the view axis, twice the diagonal away, or half the largest float for
    // a model too large for that, so that its far side still has a float depth; turns go about it.
    const float point[3] = {centre.x, centre.y, centre.z};
    // The product is formed in double, so it cannot overflow before std::min caps it. A diagonal
    // of 50 gives a distance of 100.
    const double distance = std::min(2.0 * diagonal, 0.5 * double(std::numeric_limits<float>::max()));
    m_trackball->centerOn(point, static_cast<float>(distance));
    // Speed grows with the scene, so crossing it takes the same effort at each size: a diagonal of
    // 50 gives speed 1.
    m_camera->setMovementSpeed(diagonal / 50.0f);
    // The eye stands before the point it looks at, and the trackball distance
    // counts from there: a model smaller than that stand-off would stay a dot
    // however far the zoom went. The stand-off shrinks with such a model.
    const Vector3<float>& eye = m_camera->getPosition();
    const Vector3<float>& looked = m_camera->getCenter();
    Vector3<float> standOff = eye - looked;
    const float length = standOff.length();
    // Only the direction of the old offset is kept and its length is replaced, so repeated calls
    // do not drift. Where there is no direction, because eye and target coincide or the offset is
    // not finite, the eye goes along +z. The negated test catches NaN as well.
    if (!(length > 0.0f) || !std::isfinite(length))
        standOff = Vector3<float>(0.0f, 0.0f, 1.0f);
    else
        standOff = standOff / length;
    // A diagonal of 0.05 gives 0.4 x 0.05 = 0.02; a diagonal of 10 would give 4 and is held at
    // 0.1.
    m_camera->setPosition(looked + standOff * std::min(kEyeStandOff, kEyeStandOffShare * diagonal));
}

// Does not frame the scene again: the distance stays as it was, and updateCameraView is the call
// that sets it.
void qelGLRenderer::resetSceneView()
{
    m_trackball->resetTrackball();
}

// Does nothing before glInitialize has succeeded or without a mesh list, and skips null entries.
// The context is made current again for each mesh, so an upload does not depend on what the one
// before it left current.
template <class Upload>
void qelGLRenderer::uploadEachMesh(Upload upload)
{
    if (!m_glReady || !meshes())
        return;
    for (qelMesh* mesh : getMeshList()) {
        if (!mesh)
            continue;
        glMakeCurrent();
        upload(*mesh);
    }
}

void qelGLRenderer::createBuffers()
{
    uploadEachMesh([](qelMesh& mesh) { mesh.createBuffers(); });
}

void qelGLRenderer::updateBuffers(int mask)
{
    uploadEachMesh([mask](qelMesh& mesh) { mesh.updateBuffers(mask); });
}

// Unlike the uploads above, this reaches the meshes before GL is ready too, and it does not make
// the context current.
void qelGLRenderer::setRealtimeBufferUpdatingEnabled(int mask, bool enabled)
{
    if (!meshes())
        return;
    for (qelMesh* mesh : getMeshList())
        if (mesh)
            mesh->setRealtimeBufferUpdatingEnabled(mask, enabled);
}

// Draws nothing itself: it reads back what the last frame left, at the size last given to setSize.
// Before glInitialize has succeeded the image is empty.
cv::Mat qelGLRenderer::getScreenshot(bool flip, bool bgr)
{
    if (!m_glReady)
        return cv::Mat();
    glMakeCurrent();
    // The buffer frames are drawn into: the back buffer of a double-buffered
    // window holds the last frame until the swap, the front one the frame before.
    GLint drawn = GL_FRONT;
    glGetIntegerv(GL_DRAW_BUFFER, &drawn);
    return qelTexture2D::readFrameBufferImage(m_width, m_height, 3, flip, bgr, true,
                                              static_cast<unsigned int>(drawn));
}

// The caller must have made the context current. The state is set afresh at the top of each frame,
// because neither the host nor the widgets are relied on to leave it as the drawing needs it.
void qelGLRenderer::glDisplay()
{
    if (!m_glReady)
        return;
    qelMeshList* list = meshes();
    qelSkeletonRenderer* figures = skeletons();

    glViewport(0, 0, m_width, m_height);
    glScissor(0, 0, m_width, m_height);
    glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    glClear(m_clearMask);

    m_background->render();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);

    // The bounding-box widget and the clip planes measure the meshes, which
    // are all they clip; near, far and the sizes below follow the skeletons too.
    const AABB<float> box = list ? list->getBBox() : AABB<float>();
    m_boundingBox->set(box.getMinPoint(), box.getMaxPoint());
    const AABB<float> scene = getSceneBox();
    const bool framed = (list && list->getSize() > 0) || !scene.isNull();
    // An empty scene gives g = 10 and h = 5, which is just enough for computeCameraView to take
    // the planes that depend on the distance.
    const float g = sceneDiagonal(scene, 10.0f);
    const float h = g * 0.5f;

    // Writes near and far from scratch in each frame, so the extensions below do not pile up. They
    // have to stay between this call and updateView.
    computeCameraView(h);
    if (figures && figures->getSL()->getSize() > 0)
        m_camera->setFar(m_camera->getFar() + kSkeletonDepth);
    if (m_grid->isEnabled()) {
        m_grid->setSize(h);
        // Near moves in tenfold but not under 0.001: 4 becomes 0.4, while 0.005 becomes 0.001
        // rather than 0.0005. Far then grows by twelve times the grid's size.
        m_camera->setNear(std::max(m_camera->getNear() / 10.0, 0.001));
        m_camera->setFar(m_camera->getFar() + m_grid->getSize() * 12.0f);
    }
    if (m_grid3d->isEnabled())
        m_camera->setFar(m_camera->getFar() + m_grid3d->getSize());
    if (m_cubeMap->isEnabled())
        m_camera->setFar(m_camera->getFar() + 150.0f * g + m_cubeMap->getCubeSize());

    // Under an orthographic projection, moving along the view axis changes no sizes, so the
    // trackball distance is handed over as the zoom.
    m_camera->setOrthoZoom(m_trackball->getOrigin()[2]);
    m_camera->updateView();
    m_trackball->updatePanningAndZooming();
    // GL transforms a light's position by the modelview matrix current when it is set. Placed
    // before the rotation, the lights stay with the viewer while the model turns; after it they
    // would turn along.
    m_lights->render();
    m_trackball->multiplyTrackballMatrix();

    m_sceneAnimation->update();
    m_cubeMap->render(150.0f * g);
    m_grid3d->setSize(1.5f * g);
    m_grid3d->render();
    m_grid->render();
    glFinish();

    if (list) {
        // Clipping encloses only the meshes and their shadow. The gizmo, the skeletons and the
        // widgets that follow are drawn whole, so new clipped content belongs before
        // disableClipping.
        m_clipPlanes->enableClipping();
        list->render();
        list->renderShadow();
        m_clipPlanes->disableClipping();
        list->renderGizmoWidget();
    }
    if (figures)
        figures->render();

    m_points->render();
    m_lines->render();
    m_angles->Render();

    m_clipPlanes->render();
    m_boundingBox->render();

    if (m_originAxes->isEnabled()) {
        // A diagonal of 120 gives h = 60 and so a length of 2 times m_originAxesSize.
        m_originAxes->setLength(framed ? h / 30.0f * m_originAxesSize : 1.0f);
        m_originAxes->render();
    }

    const Matrix4x4<float> rotation(m_trackball->getTrackBallMatrix());
    if (m_pivot->isEnabled()) {
        const float size = framed ? g / 1.5f : 30.0f;
        m_pivot->setSize(size);
        const float* origin = m_trackball->getOrigin();
        const float* pivot = m_trackball->getPivotOrigin();
        // Keeps the pivot widget from coming too close to the eye when the view is zoomed in. With
        // g = 60 the size is 40: a z of -120 stays, since 80 is less than 120, but -50 becomes
        // -84. Only the drawn position changes, not the trackball's pivot.
        float z = origin[2] + pivot[2];
        if (2.0f * size > std::fabs(z))
            z = -2.1f * size;
        m_pivot->setPosition(Vector3<float>(origin[0] + pivot[0], origin[1] + pivot[1], z));
        m_pivot->setTrackballMatrix(rotation);
        // The widget is lit even when the view's lighting or first light is off. The lighting
        // attribute group holds both switches, so the pop restores them.
        glPushAttrib(GL_LIGHTING_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        m_pivot->render();
        glPopAttrib();
    }

    if (m_cornerAxes->isEnabled()) {
        // These axes take the rotation alone, so they turn with the model but ignore pan and zoom.
        m_cornerAxes->setMatrix(rotation);
        m_cornerAxes->render();
    }
    m_animatedBox->render();
    if (m_fpsLabel->isEnabled())
        drawOverlayLabels();

    m_notes->render();
    m_rubberBand->render();
    m_border->render();

    // Leaves known state for the host and for the next frame. glClear obeys the scissor test and
    // the depth and stencil masks, and glDisplay clears before it sets the depth mask itself, so
    // the test must be off and the masks open when a frame ends.
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClearDepth(1.0);
    glStencilMask(0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    // Comes last so that the fence covers all of this frame's commands.
    waitForGpuFrameFence();
}

// Places, fills and renders the same label twice, so the order of these calls matters. In a
// viewport 800 wide the frame rate stands at x = 745 and the mouse position at 680.
void qelGLRenderer::drawOverlayLabels()
{
    const float right = static_cast<float>(m_camera->getViewport().width);
    m_fpsLabel->setPosition(right - 55.0f, 2.0f, 10.0f);
    m_fpsLabel->getTextWidget().setText(m_fps.getFps());
    m_fpsLabel->render();
    m_fpsLabel->setPosition(right - 120.0f, 2.0f, 10.0f);
    m_fpsLabel->getTextWidget().setText(
        mouseText(static_cast<float>(m_mouseX), static_cast<float>(glRow(m_mouseY))));
    m_fpsLabel->render();
}

// Issues no drawing of its own. The mesh loop sits behind an early return, so a step that must
// also run without a mesh list belongs above that test.
void qelGLRenderer::glIdle()
{
    m_animatedBox->idle();
    m_sceneAnimation->idle();
    if (qelSkeletonRenderer* figures = skeletons())
        figures->getML()->incrementalPosturesUpdating();
    if (!meshes())
        return;
    for (qelMesh* mesh : getMeshList())
        if (mesh)
            mesh->getAnimation().idle();
}

// True as soon as one source is moving: the scene animation, the skeletons, which count only while
// their renderer is on, or a single mesh.
bool qelGLRenderer::isAnimating() const
{
    if (m_sceneAnimation->isRunning())
        return true;
    if (const qelSkeletonRenderer* figures = skeletons())
        if (figures->isOn() && (figures->getML()->isPlaying() || figures->getSL()->isPlaying()))
            return true;
    if (!meshes())
        return false;
    for (const qelMesh* mesh : getMeshList())
        if (mesh && mesh->getAnimation().isRunning())
            return true;
    return false;
}

// ---- Sharing

void qelGLRenderer::shareRendererWidgets(const qelGLRenderer* other)
{
    if (!other)
        return;
    // These become the same objects in both views, so a change made through one shows in the
    // other. Camera, trackball, lights and grids are not taken over, which lets each view keep its
    // own viewpoint on the common document.
    m_lines = other->m_lines;
    m_angles = other->m_angles;
    m_points = other->m_points;
    m_rubberBand = other->m_rubberBand;
    m_clipPlanes = other->m_clipPlanes;
    m_document = other->m_document;
    m_originAxes = other->m_originAxes;
}

// Assigns the whole renderer, not just the selection that shareRendererWidgets takes. Null and
// self are ignored.
void qelGLRenderer::setRenderer(const qelGLRenderer* other)
{
    if (other && other != this)
        *this = *other;
}

// ---- Setters

void qelGLRenderer::setLights(const std::shared_ptr<qelLightList>& p)
{
    assignIfSet(m_lights, p);
}
// The window size is not passed on, so the new trackball works with its own until the next
// glReshape.
void qelGLRenderer::setTrackball(const std::shared_ptr<qelTrackball>& p)
{
    assignIfSet(m_trackball, p);
}
void qelGLRenderer::setPivotWidget(const std::shared_ptr<qelPivotWidget>& p)
{
    assignIfSet(m_pivot, p);
}
// The eye position and movement speed that updateCameraView gave the former camera stay behind;
// call it again to frame the scene.
void qelGLRenderer::setCamera(const std::shared_ptr<qelGLCamera>& p)
{
    assignIfSet(m_camera, p);
}
void qelGLRenderer::setPointsWidget(const std::shared_ptr<qelPointWidgetList>& p)
{
    assignIfSet(m_points, p);
}
void qelGLRenderer::setLinesWidget(const std::shared_ptr<qelLineWidgetList>& p)
{
    assignIfSet(m_lines, p);
}
void qelGLRenderer::setAnglesWidget(const std::shared_ptr<qelAngleWidgetList>& p)
{
    assignIfSet(m_angles, p);
}
void qelGLRenderer::setNotesWidget(const std::shared_ptr<qelAnnotateList>& p)
{
    assignIfSet(m_notes, p);
}
// The label given here also shows the mouse position.
void qelGLRenderer::setFpsWidget(const std::shared_ptr<qelAnnotateWidget>& p)
{
    assignIfSet(m_fpsLabel, p);
}
void qelGLRenderer::setRubberbandWidget(const std::shared_ptr<qelRectWidget>& p)
{
    assignIfSet(m_rubberBand, p);
}
void qelGLRenderer::setAnimatedBoxWidget(const std::shared_ptr<qelBoudingBoxWidget2D>& p)
{
    assignIfSet(m_animatedBox, p);
}
// Replaces the axes in the window's corner; those at the world origin have their own setter below.
void qelGLRenderer::setAxesWidget(const std::shared_ptr<qelAxesWidget>& p)
{
    assignIfSet(m_cornerAxes, p);
}
void qelGLRenderer::setOriginAxesWidget(const std::shared_ptr<qelAxesWidget>& p)
{
    assignIfSet(m_originAxes, p);
}
void qelGLRenderer::setBackgroundWidget(const std::shared_ptr<qelWinBackgroundWidget>& p)
{
    assignIfSet(m_background, p);
}
void qelGLRenderer::setWinBorderWidget(const std::shared_ptr<qelWinBorderWidget>& p)
{
    assignIfSet(m_border, p);
}
void qelGLRenderer::setGridWidget(const std::shared_ptr<qelGridWidget>& p)
{
    assignIfSet(m_grid, p);
}
void qelGLRenderer::set3dGridWidget(const std::shared_ptr<qel3DGridWidget>& p)
{
    assignIfSet(m_grid3d, p);
}
void qelGLRenderer::setBoudingBoxWidget(const std::shared_ptr<qelBoudingBoxWidget>& p)
{
    assignIfSet(m_boundingBox, p);
}
void qelGLRenderer::setClipPlanes(const std::shared_ptr<qelClipPlanes>& p)
{
    assignIfSet(m_clipPlanes, p);
}
// Refuses a document without a mesh list, since getMeshList relies on one. The new meshes are
// neither uploaded nor framed here; createBuffers and updateCameraView do that.
void qelGLRenderer::setMainDoc(const std::shared_ptr<qelMainDoc>& p)
{
    if (p && p->getMeshes())
        m_document = p;
}
void qelGLRenderer::setSceneAnimation(const std::shared_ptr<qelAnimation>& p)
{
    assignIfSet(m_sceneAnimation, p);
}
void qelGLRenderer::setCubeMap(const std::shared_ptr<qelCubeMapTexture>& p)
{
    assignIfSet(m_cubeMap, p);
}

}  // namespace QVD
