#pragma once
// The renderer of one 3D view: owns (through shared pointers, which other
// renderers may share) the camera, trackball, lights, document, scene
// animation, cube map and every overlay and measurement widget; draws a frame,
// advances the animations, frames the camera on the meshes and turns mouse
// input into picks, measurements, widget drags, spins and rubber-band
// selections. It knows no window system: the host window derives from it,
// forwards its GL and input events and answers the seven hooks. Everything
// runs on the GUI thread with the host's GL context current.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "qel/math/AABB.h"
#include "qel/math/Color4.h"
#include "qel/render/qelFPS.h"

namespace QVD {

class qelAngleWidgetList;
class qelAnimation;
class qelAnnotateList;
class qelAnnotateWidget;
class qelAxesWidget;
class qelBoudingBoxWidget;
class qelBoudingBoxWidget2D;
class qelClipPlanes;
class qelCubeMapTexture;
class qelGLCamera;
class qel3DGridWidget;
class qelGridWidget;
class qelLightList;
class qelLineWidgetList;
class qelMainDoc;
class qelMesh;
class qelMeshList;
class qelPivotWidget;
class qelPointWidgetList;
class qelRectWidget;
class qelSkeletonRenderer;
class qelTrackball;
class qelWinBackgroundWidget;
class qelWinBorderWidget;

class qelGLRenderer
{
public:
    // Makes every owned object with the view's defaults; no GL call.
    qelGLRenderer(unsigned int id, const std::string& label, int width, int height);
    // Shares every object of the other renderer; copies the plain values.
    qelGLRenderer(const qelGLRenderer& other) = default;
    qelGLRenderer& operator=(const qelGLRenderer& other) = default;
    virtual ~qelGLRenderer();

    // ---- Host hooks
    virtual void glUpdate() = 0;
    // Before each mesh's buffer upload and before a screenshot.
    virtual void glMakeCurrent() = 0;
    // A left press hit a mesh (true), or hit nothing while mesh picking is on.
    virtual void onMeshPicked(bool picked) = 0;
    // A measurement or note was added or picked on a press, or released.
    virtual void onPointsWidgetChanged() = 0;
    virtual void onLinesWidgetChanged() = 0;
    virtual void onAnglesWidgetChanged() = 0;
    virtual void onNotesWidgetChanged() = 0;

    // ---- GL entry points
    // One-time set-up: extension loading, render states and the six lights.
    // When the extensions cannot be loaded it says so on the standard error
    // and leaves the view dark: frames, uploads and screenshots do nothing.
    void glInitialize();
    bool isGLInitialized() const { return m_glReady; }
    // Size, viewport and the trackball's window.
    void glReshape(int width, int height);
    // Size and viewport only.
    void setSize(int width, int height);
    void glDisplay();
    // One step of every self-running motion: the animated box, the scene, the
    // skeletons' clips (by their clocks) and every mesh.
    void glIdle();
    // True while an idle step moves what a frame shows: the scene's or a mesh's animation
    // runs, or a shown skeleton's clip plays (a BVH clip advances as the next frame draws
    // it). The corner box's slow turn is decoration and does not count: a host that draws
    // only for moving or changed scenes lets it show its angle at the next frame.
    bool isAnimating() const;

    // Near and far of the camera for a scene of half diagonal x.
    void computeCameraView(float x);
    // Frames the scene's box: its centre on the view axis at twice its diagonal,
    // turns about that centre, the camera's movement and, for a scene smaller
    // than a quarter unit, the eye's stand-off scaled to it.
    void updateCameraView();
    // What the camera frames: the box of the meshes joined with the skeletons'
    // (their joints over every frame of their clips); null when there is neither.
    AABB<float> getSceneBox() const;
    void resetSceneView();
    // Each mesh, after glMakeCurrent: its buffers made, or re-uploaded by the
    // mask (507 re-uploads everything).
    void createBuffers();
    void updateBuffers(int mask);
    void setRealtimeBufferUpdatingEnabled(int mask, bool enabled);
    // The frame just drawn, three channels of 8 bits, its width cut to a
    // multiple of 4 about the centre; empty before a successful glInitialize.
    cv::Mat getScreenshot(bool flip, bool bgr);

    // Takes over the other's distance, angle and point lists, rubber band,
    // clip planes, document and origin axes.
    void shareRendererWidgets(const qelGLRenderer* other);
    void setRenderer(const qelGLRenderer* other);
    const qelGLRenderer* getRenderer() const { return this; }

    // ---- Mouse, in window pixels with y downwards
    void leftMouseButtonPress(int x, int y);
    void leftMouseButtonDrag(int x, int y);
    void leftMouseButtonRelease();
    void rightMouseButtonPress(int x, int y);
    void rightMouseButtonDrag(int x, int y);
    void rightMouseButtonRelease();
    void middleMouseButtonPress(int x, int y);
    void middleMouseButtonDrag(int x, int y);
    void middleMouseButtonRelease();
    void mouseWheelForward();
    void mouseWheelBackward();

    // ---- Owned objects. A null pointer is refused: the current object stays.
    void setLights(const std::shared_ptr<qelLightList>& p);
    const std::shared_ptr<qelLightList>& getLights() const { return m_lights; }
    void setTrackball(const std::shared_ptr<qelTrackball>& p);
    const std::shared_ptr<qelTrackball>& getTrackball() const { return m_trackball; }
    void setPivotWidget(const std::shared_ptr<qelPivotWidget>& p);
    const std::shared_ptr<qelPivotWidget>& getPivotWidget() const { return m_pivot; }
    void setCamera(const std::shared_ptr<qelGLCamera>& p);
    const std::shared_ptr<qelGLCamera>& getCamera() const { return m_camera; }
    void setPointsWidget(const std::shared_ptr<qelPointWidgetList>& p);
    const std::shared_ptr<qelPointWidgetList>& getPointsWidget() const { return m_points; }
    void setLinesWidget(const std::shared_ptr<qelLineWidgetList>& p);
    const std::shared_ptr<qelLineWidgetList>& getLinesWidget() const { return m_lines; }
    void setAnglesWidget(const std::shared_ptr<qelAngleWidgetList>& p);
    const std::shared_ptr<qelAngleWidgetList>& getAnglesWidget() const { return m_angles; }
    void setNotesWidget(const std::shared_ptr<qelAnnotateList>& p);
    const std::shared_ptr<qelAnnotateList>& getNotesWidget() const { return m_notes; }
    void setFpsWidget(const std::shared_ptr<qelAnnotateWidget>& p);
    const std::shared_ptr<qelAnnotateWidget>& getFpsWidget() const { return m_fpsLabel; }
    void setRubberbandWidget(const std::shared_ptr<qelRectWidget>& p);
    const std::shared_ptr<qelRectWidget>& getRubberbandWidget() const { return m_rubberBand; }
    void setAnimatedBoxWidget(const std::shared_ptr<qelBoudingBoxWidget2D>& p);
    const std::shared_ptr<qelBoudingBoxWidget2D>& getAnimatedBoxWidget() const { return m_animatedBox; }
    void setAxesWidget(const std::shared_ptr<qelAxesWidget>& p);
    const std::shared_ptr<qelAxesWidget>& getAxesWidget() const { return m_cornerAxes; }
    void setOriginAxesWidget(const std::shared_ptr<qelAxesWidget>& p);
    const std::shared_ptr<qelAxesWidget>& getOriginAxesWidget() const { return m_originAxes; }
    void setBackgroundWidget(const std::shared_ptr<qelWinBackgroundWidget>& p);
    const std::shared_ptr<qelWinBackgroundWidget>& getBackgroundWidget() const { return m_background; }
    void setWinBorderWidget(const std::shared_ptr<qelWinBorderWidget>& p);
    const std::shared_ptr<qelWinBorderWidget>& getWinBorderWidget() const { return m_border; }
    void setGridWidget(const std::shared_ptr<qelGridWidget>& p);
    const std::shared_ptr<qelGridWidget>& getGridWidget() const { return m_grid; }
    void set3dGridWidget(const std::shared_ptr<qel3DGridWidget>& p);
    const std::shared_ptr<qel3DGridWidget>& get3dGridWidget() const { return m_grid3d; }
    void setBoudingBoxWidget(const std::shared_ptr<qelBoudingBoxWidget>& p);
    const std::shared_ptr<qelBoudingBoxWidget>& getBoudingBoxWidget() const { return m_boundingBox; }
    void setClipPlanes(const std::shared_ptr<qelClipPlanes>& p);
    const std::shared_ptr<qelClipPlanes>& getClipPlanes() const { return m_clipPlanes; }
    // A document without a mesh list is refused too.
    void setMainDoc(const std::shared_ptr<qelMainDoc>& p);
    const std::shared_ptr<qelMainDoc>& getMainDoc() const { return m_document; }
    void setSceneAnimation(const std::shared_ptr<qelAnimation>& p);
    const std::shared_ptr<qelAnimation>& getSceneAnimation() const { return m_sceneAnimation; }
    void setCubeMap(const std::shared_ptr<qelCubeMapTexture>& p);
    const std::shared_ptr<qelCubeMapTexture>& getCubeMap() const { return m_cubeMap; }

    // The frame-rate counter whose text each frame draws.
    const qelFPS& getFpsCounter() const { return m_fps; }

    // The document's meshes.
    std::vector<qelMesh*>& getMeshList() const;

    // ---- Plain values
    void setId(unsigned int id) { m_id = id; }
    unsigned int getId() const { return m_id; }
    void setLabel(const std::string& label) { m_label = label; }
    const std::string& getLabel() const { return m_label; }
    void setWidth(int w) { m_width = w; }
    int getWidth() const { return m_width; }
    void setHeight(int h) { m_height = h; }
    int getHeight() const { return m_height; }
    void setGLClear(unsigned int mask) { m_clearMask = mask; }
    unsigned int getGLClear() const { return m_clearMask; }
    void mouseMove(int x, int y) { m_mouseX = x, m_mouseY = y; }
    void setMousePostion(int x, int y) { mouseMove(x, y); }
    void setMousePositionX(int x) { m_mouseX = x; }
    void setMousePositionY(int y) { m_mouseY = y; }
    int getMousePositionX() const { return m_mouseX; }
    int getMousePositionY() const { return m_mouseY; }
    void setLastMousePostion(int x, int y) { m_lastX = x, m_lastY = y; }
    void setLastMousePostionX(int x) { m_lastX = x; }
    void setLastMousePostionY(int y) { m_lastY = y; }
    int getLastMousePostionX() const { return m_lastX; }
    int getLastMousePostionY() const { return m_lastY; }
    void setOriginAxesSize(float s) { m_originAxesSize = s; }
    float getOriginAxesSize() const { return m_originAxesSize; }
    void setTrackballPivotPointEnabled(bool on) { m_trackballPivotPoint = on; }
    bool isTrackballPivotPointEnabled() const { return m_trackballPivotPoint; }
    void setPivotVisibility(bool on) { m_pivotVisibility = on; }
    bool getPivotVisibility() const { return m_pivotVisibility; }
    void setClearColor(const Color4<float>& c) { m_clearColor = c; }
    const Color4<float>& getClearColor() const { return m_clearColor; }
    void realtimeRubberBandSelectionEnabled(bool on) { m_realtimeRubberBand = on; }
    bool isRealtimeRubberBandSelectionEnabled() const { return m_realtimeRubberBand; }

private:
    // The scene's box and the diagonal to frame: `empty` stands for a
    // document without a measurable box (no mesh, only null boxes, or a
    // diagonal of 0 or not finite).
    float sceneDiagonal(const AABB<float>& box, float empty) const;
    qelMeshList* meshes() const;
    // The document's skeleton renderer; null when the document holds none.
    qelSkeletonRenderer* skeletons() const;
    // Each mesh in turn with the host's context made current; nothing before
    // a successful glInitialize.
    template <class Upload>
    void uploadEachMesh(Upload upload);
    // The first picked mesh whose gizmo is on, when any mesh has its gizmo on.
    qelMesh* gizmoMesh() const;
    bool anyClipPlaneEnabled() const;
    // y of a window point in GL window coordinates (upwards).
    int glRow(int y) const { return m_height - y - 1; }
    void drawOverlayLabels();

    std::shared_ptr<qelLightList> m_lights;
    std::shared_ptr<qelTrackball> m_trackball;
    std::shared_ptr<qelPivotWidget> m_pivot;
    std::shared_ptr<qelGLCamera> m_camera;
    std::shared_ptr<qelPointWidgetList> m_points;
    std::shared_ptr<qelLineWidgetList> m_lines;
    std::shared_ptr<qelAngleWidgetList> m_angles;
    std::shared_ptr<qelAnnotateList> m_notes;
    std::shared_ptr<qelAnnotateWidget> m_fpsLabel;
    std::shared_ptr<qelRectWidget> m_rubberBand;
    std::shared_ptr<qelBoudingBoxWidget2D> m_animatedBox;
    std::shared_ptr<qelAxesWidget> m_cornerAxes;
    std::shared_ptr<qelAxesWidget> m_originAxes;
    std::shared_ptr<qelWinBackgroundWidget> m_background;
    std::shared_ptr<qelWinBorderWidget> m_border;
    std::shared_ptr<qelGridWidget> m_grid;
    std::shared_ptr<qel3DGridWidget> m_grid3d;
    std::shared_ptr<qelBoudingBoxWidget> m_boundingBox;
    std::shared_ptr<qelClipPlanes> m_clipPlanes;
    std::shared_ptr<qelMainDoc> m_document;
    std::shared_ptr<qelAnimation> m_sceneAnimation;
    std::shared_ptr<qelCubeMapTexture> m_cubeMap;
    qelFPS m_fps{"FPS: %4.1f"};
    unsigned int m_id;
    std::string m_label;
    int m_width;
    int m_height;
    // Colour, depth and stencil.
    unsigned int m_clearMask = 0x4500;
    int m_mouseX = 0;
    int m_mouseY = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    float m_originAxesSize = 1.0f;
    bool m_trackballPivotPoint = false;
    bool m_pivotVisibility = false;
    Color4<float> m_clearColor{138.0f / 255.0f, 148.0f / 255.0f, 163.0f / 255.0f, 1.0f};
    bool m_realtimeRubberBand = true;
    // Whether glInitialize found the GL entry points the drawing needs.
    bool m_glReady = false;
};

}  // namespace QVD
