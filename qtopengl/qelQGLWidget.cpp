/*
 * Joins a Qt GL widget to the renderer it also inherits. Mouse positions are converted to device
 * pixels and passed to the renderer, whose trackball and camera calls change the view before
 * update() asks for a frame. GL is set up through initializeGL, which prepareGL can bring forward,
 * and the calls queued by whenGLReady run after it. A timer runs the idle step and compares the
 * input count and scene stamp with those paintGL stored, so an unchanged scene is not redrawn. The
 * mouse, wheel and key handlers make this view's context current before they call the renderer.
 */
#include "qelQGLWidget.h"

#include "matToQImage.h"
#include "qelMainWindow.h"
#include "qelQCenteralMdiArea.h"
#include "qelUserInputCounter.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelGizmoWidget.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelTrackball.h"
#include "qel/widgets/qelRectWidget.h"
#include "qel/widgets/qelWinBackgroundWidget.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QSettings>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <cmath>

namespace QVD {

namespace {

// The view's frame: 8 bits a colour, a depth and a stencil buffer, 4 samples, no stereo and no
// waiting for the screen's refresh; the application's default surface from then on. Built once
// and handed to the base, since every later change of format makes a new GL context.
QGLFormat viewFormat()
{
    QSurfaceFormat surface = QSurfaceFormat::defaultFormat();
    surface.setRedBufferSize(8);
    surface.setGreenBufferSize(8);
    surface.setBlueBufferSize(8);
    surface.setAlphaBufferSize(0);
    // The renderer's depth test, depth reads and stencil outlines need both buffers.
    surface.setDepthBufferSize(24);
    surface.setStencilBufferSize(8);
    surface.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(surface);
    QGLFormat format = QGLFormat::fromSurfaceFormat(surface);
    format.setDoubleBuffer(true);
    format.setRgba(true);
    format.setSampleBuffers(true);
    format.setSamples(4);
    format.setStereo(false);
    return format;
}

// The organisation and application names choose the store, so both must be set before a view reads
// or writes its colours.
QSettings openSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// Event positions in the device pixels the renderer works in.
QPoint devicePosition(const QMouseEvent* event)
{
    // With a ratio of 2, a click at (100, 50) becomes (200, 100).
    const int ratio = int(QApplication::desktop()->devicePixelRatio());
    return QPoint(event->x() * ratio, event->y() * ratio);
}

// A key that was not stored yet gives the fallback, so a first run starts with the default
// colours.
QColor readColor(QSettings& settings, const char* key, const QColor& fallback)
{
    const QVariant value = settings.value(key, fallback);
    return value.value<QColor>();
}

// Expects components from 0 to 1. The conversion drops the fraction: 0.5 gives 127.5 and so 127.
QColor toQColor(const float* rgba)
{
    return QColor(int(rgba[0] * 255.0f), int(rgba[1] * 255.0f), int(rgba[2] * 255.0f), int(rgba[3] * 255.0f));
}

}  // namespace

// The widget base is built before the renderer base, so QWidget::width() and height() can already
// give the renderer its starting size. Later sizes arrive through resizeGL.
qelQGLWidget::qelQGLWidget(unsigned int id, const std::string& label)
    : QGLWidget(viewFormat(), nullptr, nullptr, Qt::WindowFlags()),
      qelGLRenderer(id, label, QWidget::width(), QWidget::height())
{
    // Tells Qt that painting covers the whole widget, so no background is erased before a frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TouchPadAcceptSingleTouchEvents);
    setAutoFillBackground(false);

    qDebug() << "Desired surface format: " << format();

    // Keys reach keyPressEvent only while the view has the focus; this policy lets it take the
    // focus by click as well as by Tab.
    setFocusPolicy(Qt::StrongFocus);
}

qelQGLWidget::~qelQGLWidget()
{
    // The renderer base still exists while this body runs, so its background can be read here.
    writeSettings();
}

void qelQGLWidget::readSettings()
{
    QSettings settings = openSettings();
    // The object name is the group, so views with the same name share their colours.
    settings.beginGroup(objectName());
    const QColor top = readColor(settings, "TopColor", QColor(43, 43, 43, 255));
    const QColor bottom = readColor(settings, "BottomColor", QColor(204, 204, 204, 255));
    qelWinBackgroundWidget& background = *getBackgroundWidget();
    background.setColor1(float(top.redF()), float(top.greenF()), float(top.blueF()), float(top.alphaF()));
    background.setColor2(float(bottom.redF()), float(bottom.greenF()), float(bottom.blueF()),
                         float(bottom.alphaF()));
    settings.endGroup();
}

void qelQGLWidget::writeSettings()
{
    QSettings settings = openSettings();
    settings.beginGroup(objectName());
    qelWinBackgroundWidget& background = *getBackgroundWidget();
    settings.setValue("TopColor", toQColor(background.getColor1()));
    settings.setValue("BottomColor", toQColor(background.getColor2()));
    settings.setValue("BackgroundImage", QString::fromStdString(background.getImagePath()));
    settings.endGroup();
}

QSize qelQGLWidget::sizeHint() const
{
    return QSize(100, 100);
}

QSize qelQGLWidget::minimumSizeHint() const
{
    return QSize(100, 100);
}

bool qelQGLWidget::prepareGL()
{
    if (!isValid())
        return false;
    makeCurrent();
    // glInit() makes Qt call initializeGL, which sets up the renderer. The state is asked for
    // again afterwards, so the caller learns whether the set-up really took place.
    if (!isGLInitialized())
        glInit();
    return isGLInitialized();
}

void qelQGLWidget::whenGLReady(std::function<void()> call)
{
    // Queued before GL is tried: when prepareGL() leads to initializeGL, the queue already holds
    // the call. The run that follows here then finds an empty queue and does nothing.
    glReadyCalls.push_back(std::move(call));
    // Setting GL up now runs the calls from initializeGL.
    if (isGLInitialized() || prepareGL())
        runGLReadyCalls();
}

void qelQGLWidget::runGLReadyCalls()
{
    std::vector<std::function<void()>> calls;
    // Emptying the queue first means that no call runs twice, and that a call may itself use
    // whenGLReady() without changing the vector being walked.
    calls.swap(glReadyCalls);
    for (const std::function<void()>& call : calls)
        call();
}

void qelQGLWidget::glUpdate()
{
    update();
}

void qelQGLWidget::glMakeCurrent()
{
    makeCurrent();
}

void qelQGLWidget::refreshProjectTree(int kind)
{
    if (qelMainWindow* window = qelMainWindow::getInstance())
        window->refreshProjectTree(kind);
}

// A pick marks the mesh whose id the document's mesh list holds as picked, then refreshes the tree
// so that its tick shows. A miss clears the list's picked flag only when no mesh counts as picked,
// no id is held and selecting is enabled; otherwise it changes nothing.
void qelQGLWidget::onMeshPicked(bool picked)
{
    qelMainWindow* window = qelMainWindow::getInstance();
    qelMeshList& list = *getMainDoc()->getMeshes();
    if (picked) {
        // The tick in the project tree shows the pick: without the tree there is none.
        if (!window || !window->getProjectTreeWidget())
            return;
        const int id = list.getPickedObjectId();
        // The mesh is looked up in the current view, which need not be this one. When the current
        // widget is no 3D view, no mesh is marked but the tree is still refreshed.
        if (auto* view =
                qobject_cast<qelQGLWidget*>(qelQCenteralMdiArea::getInstance()->getCurrentWidget())) {
            for (qelMesh* mesh : view->getMeshList())
                if (mesh && int(mesh->getId()) == id)
                    mesh->setPicked(true);
        }
    } else {
        // A click on empty space clears the selection.
        if (list.getTotalPickedObjects() > 0 || list.getPickedObjectId() >= 0 || !list.isSelectableEnabled())
            return;
        list.setPickedFlag(false);
        if (!window || !window->getProjectTreeWidget())
            return;
    }
    // Both branches have returned by now if there is no main window, so the pointer is valid here.
    window->refreshProjectTree(2);
}

// The number is the kind of the tree rows to rebuild; 8 is what qelPointsItems::kind() returns,
// and the notes' 64 matches qelNotesItems in the same way.
void qelQGLWidget::onPointsWidgetChanged()
{
    refreshProjectTree(8);
}

void qelQGLWidget::onLinesWidgetChanged()
{
    refreshProjectTree(16);
}

void qelQGLWidget::onAnglesWidgetChanged()
{
    refreshProjectTree(32);
}

void qelQGLWidget::onNotesWidgetChanged()
{
    refreshProjectTree(64);
}

void qelQGLWidget::print(QPrinter* printer)
{
    makeCurrent();
    QPainter painter(printer);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // The printable area in pixels at the printer's resolution, the unit the painter draws in.
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    glMakeCurrent();
    // A frame drawn now: the front buffer may hold an older one, or nothing while hidden.
    glDisplay();
    const QImage frame = matToQImage(getScreenshot(true, true));
    // As large as the page allows with the view's proportions, centred on it.
    QRect target(QPoint(0, 0), frame.size().scaled(page.size(), Qt::KeepAspectRatio));
    // An 800 by 600 frame on a 1200 by 1600 page was scaled to 1200 by 900; centring leaves about
    // 350 pixels free above and below it.
    target.moveCenter(page.center());
    painter.drawImage(target, frame);
    painter.end();
}

// Qt keeps override cursors on a stack. The first shape of a drag is pushed and later ones replace
// it, so the single restoreOverrideCursor() in mouseReleaseEvent undoes them all.
void qelQGLWidget::setOverrideCursorShape(Qt::CursorShape shape)
{
    if (cursorOverridden) {
        QApplication::changeOverrideCursor(QCursor(shape));
        return;
    }
    QApplication::setOverrideCursor(QCursor(shape));
    cursorOverridden = true;
}

// Folds the camera, trackball and mesh state into one number with the FNV-1a hash, so that a
// change in them almost surely gives another stamp. Vertex and face data count by address and not
// by content: data edited in place shows up only through another hashed value, such as the flag
// for a pending buffer update.
std::size_t qelQGLWidget::sceneStamp()
{
    std::size_t stamp = 14695981039346656037ull;
    const auto mix = [&stamp](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            stamp = (stamp ^ bytes[i]) * 1099511628211ull;
    };
    // Hashes the object's own bytes, which suits plain values but not types that keep their data
    // elsewhere.
    const auto mixValue = [&mix](const auto& value) { mix(&value, sizeof(value)); };
    const qelGLCamera& camera = *getCamera();
    mixValue(camera.getPosition());
    mixValue(camera.getCenter());
    mixValue(camera.getUp());
    qelTrackball& trackball = *getTrackball();
    // mix() sees only an address, so the lengths are spelled out: 16 floats for the matrix and 3
    // for the origin.
    mix(trackball.getTrackBallMatrix(), 16 * sizeof(float));
    mix(trackball.getOrigin(), 3 * sizeof(float));
    if (!getMainDoc() || !getMainDoc()->getMeshes())
        return stamp;
    for (qelMesh* mesh : getMeshList()) {
        // The pointer itself is hashed, null entries included, so adding, removing or reordering
        // meshes changes the stamp.
        mixValue(mesh);
        if (!mesh)
            continue;
        mixValue(mesh->isEnabled());
        mixValue(mesh->isPicked());
        mixValue(mesh->isBuffersUpdateNeeded());
        mixValue(mesh->getVertexData().get());
        mixValue(mesh->getFaceData().get());
        mixValue(mesh->getLocalMatrix());
        mixValue(mesh->getGizmoWidget()->isEnabled());
    }
    return stamp;
}

bool qelQGLWidget::frameDue()
{
    // The scene is hashed last, only when nothing is animating and no input has come since the
    // last frame, because that is the costly test.
    return isAnimating() || qelUserInputCounter::count() != paintedInput || sceneStamp() != paintedStamp;
}

void qelQGLWidget::timerEvent(QTimerEvent*)
{
    // An animation that was running moved something in this step, its last step included.
    const bool moving = isAnimating();
    glIdle();
    // Asked after glIdle(), so that changes made by the idle step are seen in the same tick.
    if (moving || frameDue())
        update();
}

void qelQGLWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!hasFocus())
        setFocus();
    makeCurrent();
    const QPoint p = devicePosition(event);
    // buttons() holds every button that is down. With several held, the left one goes before the
    // right, and the right before the middle.
    const Qt::MouseButtons held = event->buttons();
    if (held & Qt::LeftButton) {
        leftMouseButtonPress(p.x(), p.y());
    } else if (held & Qt::RightButton) {
        rightMouseButtonPress(p.x(), p.y());
        if (getTrackball()->isZoomEnabled())
            setOverrideCursorShape(Qt::SizeVerCursor);
    } else if (held & Qt::MiddleButton) {
        middleMouseButtonPress(p.x(), p.y());
        if (getTrackball()->isPanEnabled())
            setOverrideCursorShape(Qt::SizeAllCursor);
    }
    // Ctrl with the left button starts a rubber band. The three trackball motions are switched off
    // so that the same drag does not move the view as well.
    if ((event->modifiers() & Qt::ControlModifier) && event->button() == Qt::LeftButton) {
        qelTrackball& trackball = *getTrackball();
        trackball.setSpinDisabled();
        trackball.setZoomDisabled();
        trackball.setPanDisabled();
        getRubberbandWidget()->setEnabled();
    }
    update();
}

void qelQGLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    makeCurrent();
    // button() is the one that was just released; buttons() no longer contains it.
    switch (event->button()) {
    case Qt::LeftButton:
        leftMouseButtonRelease();
        break;
    case Qt::RightButton:
        rightMouseButtonRelease();
        break;
    case Qt::MiddleButton:
        middleMouseButtonRelease();
        break;
    default:
        break;
    }
    if ((event->modifiers() & Qt::ControlModifier) && event->button() == Qt::LeftButton) {
        qelTrackball& trackball = *getTrackball();
        trackball.setSpinEnabled();
        trackball.setZoomEnabled();
        trackball.setPanEnabled();
        getRubberbandWidget()->setDisabled();
    }
    // Back to the arrow: the shape set for the drag goes, so other widgets show their own again.
    if (cursorOverridden) {
        QApplication::restoreOverrideCursor();
        cursorOverridden = false;
    }
    update();
}

void qelQGLWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    makeCurrent();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = devicePosition(event);
    // The depth under the pointer must be the scene's as it is now, not a stale buffer's.
    glDisplay();
    float point[3];
    if (!qelGLCamera::getViewToWorldCoord(p.x(), p.y(), point))
        return;
    const auto nearZero = [](float v) { return v > -1e-7f && v < 1e-7f; };
    // A point with all three coordinates at zero is taken as no usable hit, and the view stays
    // where it is.
    if (nearZero(point[0]) && nearZero(point[1]) && nearZero(point[2]))
        return;
    qelTrackball& trackball = *getTrackball();
    // The pan is given after the turn: the world point turned as the view is.
    float turned[3];
    trackball.toTrackballFrame(point, turned);
    // A turned point of (2, 1, -5) gives the origin (-2, -1, -15): x and y are negated, and z is
    // three times the point's distance in depth, on the negative side.
    trackball.setOrigin(-turned[0], -turned[1], -3.0f * std::fabs(turned[2]));
    // Keeps the origin's z below zero: a turned depth of 0 would give 0 and becomes -0.0001
    // instead.
    if (trackball.getOrigin()[2] >= 0.0f)
        trackball.setOriginZ(-0.0001f);
    update();
}

void qelQGLWidget::mouseMoveEvent(QMouseEvent* event)
{
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    if (held == Qt::NoButton)
        return;
    makeCurrent();
    const QPoint p = devicePosition(event);
    if (held & Qt::LeftButton) {
        leftMouseButtonDrag(p.x(), p.y());
        // With spinning switched off, as during a rubber-band drag, the cursor keeps its shape.
        if (getTrackball()->isSpinEnabled())
            setOverrideCursorShape(Qt::ClosedHandCursor);
    } else if (held & Qt::RightButton) {
        rightMouseButtonDrag(p.x(), p.y());
    } else if (held & Qt::MiddleButton) {
        middleMouseButtonDrag(p.x(), p.y());
    }
    setMousePostion(p.x(), p.y());
    update();
}

void qelQGLWidget::wheelEvent(QWheelEvent* event)
{
    makeCurrent();
    // One step per event, whatever the size of the turn.
    const QPoint turn = event->angleDelta();
    // The vertical turn decides, and the horizontal one counts only when the vertical is 0: (0,
    // 120) and (120, 0) both step forward, (0, -120) steps back.
    if ((turn.y() != 0 ? turn.y() : turn.x()) > 0)
        mouseWheelForward();
    else
        mouseWheelBackward();
    update();
}

void qelQGLWidget::keyPressEvent(QKeyEvent* event)
{
    makeCurrent();
    qelGLCamera& camera = *getCamera();
    switch (event->key()) {
    case Qt::Key_W:
        camera.moveForward();
        break;
    case Qt::Key_S:
        camera.moveBackward();
        break;
    case Qt::Key_A:
        camera.moveRight();
        break;
    case Qt::Key_D:
        camera.moveLeft();
        break;
    case Qt::Key_X:
        camera.setCenter(Vector3<float>(-1.0f, 0.0f, 0.0f));
        break;
    case Qt::Key_K:
        getMainDoc()->getMeshes()->redoGizmoWidget();
        break;
    // Escape stays accepted, so it goes no further, and no frame is asked for.
    case Qt::Key_Escape:
        return;
    default:
        // An ignored key event is offered to the parent widget, so shortcuts handled there keep
        // working.
        event->ignore();
        return;
    }
    update();
}

void qelQGLWidget::focusInEvent(QFocusEvent* event)
{
    makeCurrent();
    QWidget::focusInEvent(event);
}

void qelQGLWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted without showing a menu, since the right button drags in this view; an ignored event
    // would go on to the parent widget.
    event->accept();
}

void qelQGLWidget::initializeGL()
{
    makeCurrent();
    glInitialize();
    qelUserInputCounter::install();
    // Started only here, so that timerEvent does not run the idle step before the renderer's GL
    // set-up.
    idleTimerId = startTimer(idleInterval, Qt::CoarseTimer);
    // Comes after glInitialize(), because the queued calls count on a renderer that is set up.
    runGLReadyCalls();
}

void qelQGLWidget::resizeGL(int width, int height)
{
    makeCurrent();
    glReshape(width, height);
}

void qelQGLWidget::paintGL()
{
    if (!isValid())
        return;
    makeCurrent();
    // Counted before drawing: input that arrives while the frame is drawn asks for another.
    paintedInput = qelUserInputCounter::count();
    glDisplay();
    // Taken after drawing, because the frame may itself change hashed values such as the flag for
    // a pending buffer update. An earlier stamp would then differ at the next tick and cause a
    // needless frame.
    paintedStamp = sceneStamp();
}

}  // namespace QVD
