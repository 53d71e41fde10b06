#pragma once
// GLEW before any Qt GL header.
#include <GL/glew.h>

#include <QGLWidget>

#include "qel/renderer/qelGLRenderer.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QPrinter;

namespace QVD {

// The application's 3D view: a Qt GL widget that is at the same time the renderer of its scene.
// It hands GL set-up, frames and resizes to the renderer, runs the renderer's idle step every
// 40 ms and draws a frame then only when an animation runs, the user gave input anywhere in the
// program, or the scene's meshes or camera changed since the last frame (a software-rendered
// frame costs a large part of a core), turns mouse, wheel and keys into trackball and camera
// operations, keeps the background
// colours in the settings group named after its object name, and prints its frame.
class qelQGLWidget : public QGLWidget, public qelGLRenderer
{
    Q_OBJECT

public:
    qelQGLWidget(unsigned int id, const std::string& label);
    // Writes the background settings.
    ~qelQGLWidget() override;

    // Reads "TopColor" and "BottomColor" into the background; call after setting the object name.
    void readSettings();
    void writeSettings();

    // Makes the context current and, when the view has not been painted yet, sets GL up now, so
    // that meshes can be given buffers before the first frame. False without a usable context.
    bool prepareGL();
    // Runs the call with the view's GL set up: at once when it can be, else at the end of the
    // view's GL initialisation (settings read before the window shows wait for it).
    void whenGLReady(std::function<void()> call);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Renderer hooks.
    void glUpdate() override;
    void glMakeCurrent() override;
    void onMeshPicked(bool picked) override;
    void onPointsWidgetChanged() override;
    void onLinesWidgetChanged() override;
    void onAnglesWidgetChanged() override;
    void onNotesWidgetChanged() override;

public Q_SLOTS:
    // One page holding a freshly drawn frame with the view's proportions, centred on the page.
    void print(QPrinter* printer);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    // Refreshes the project tree with the change kind, when the main window holds one.
    static void refreshProjectTree(int kind);
    // Replaces the cursor shape this view shows while a button is held.
    void setOverrideCursorShape(Qt::CursorShape shape);
    // A summary of what the frame shows that can change without an input event: the meshes
    // (which, their flags, data and pending uploads) and the camera.
    std::size_t sceneStamp();
    // True when a frame is due at this tick.
    bool frameDue();
    void runGLReadyCalls();

    int idleInterval = 40;
    int idleTimerId = 0;
    bool cursorOverridden = false;
    std::size_t paintedStamp = 0;
    unsigned long long paintedInput = 0;
    std::vector<std::function<void()>> glReadyCalls;
};

}  // namespace QVD
