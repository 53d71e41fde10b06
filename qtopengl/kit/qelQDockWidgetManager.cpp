/*
 * Wraps widgets into docks of the main window and keeps a list of them to search by object name.
 * Two destroyed signals keep that list in step: a dock that is destroyed is taken out, and a
 * widget that is destroyed first has its dock deleted, which then leaves the list through its own
 * signal.
 */
#include "qelQDockWidgetManager.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>

namespace QVD {

qelQDockWidgetManager* qelQDockWidgetManager::instance()
{
    // Lives as long as the process, like the docks it tracks.
    static qelQDockWidgetManager* manager = new qelQDockWidgetManager;
    return manager;
}

qelQDockWidgetManager::qelQDockWidgetManager()
{
    setObjectName("qelQDockWidgetManager");
}

QDockWidget* qelQDockWidgetManager::addDockWidget(const char* name, QWidget* widget, Qt::DockWidgetArea area,
                                                  Qt::DockWidgetAreas allowedAreas)
{
    QMainWindow* mainWindow = nullptr;
    // The pointer is null after the loop when no top-level widget is a main window; the dock then
    // gets no parent.
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if ((mainWindow = qobject_cast<QMainWindow*>(topLevel)))
            break;
    }
    auto* dock = new QDockWidget(mainWindow);
    // Hidden before it is placed, so that adding it to the main window does not make it appear.
    dock->hide();
    const bool oneArea = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ||
                         area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    if (mainWindow && oneArea)
        mainWindow->addDockWidget(area, dock);

    connect(dock, &QObject::destroyed, this, &qelQDockWidgetManager::onDockDestroyed);
    if (widget) {
        connect(widget, &QObject::destroyed, this, &qelQDockWidgetManager::onWidgetDestroyed);
        widget->setParent(dock);
    }
    dock->setWidget(widget);
    // This is the key getWidget compares; of two docks with the same name it finds the one added
    // first.
    dock->setObjectName(QString::fromLatin1(name));
    dock->setWindowTitle(QDockWidget::tr(name));
    docks.append(dock);

    dock->setMinimumSize(10, 10);
    dock->setMaximumSize(0x7FFFF, 0x7FFFF);
    dock->setAutoFillBackground(false);
    dock->setEnabled(true);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(allowedAreas);
    return dock;
}

QWidget* qelQDockWidgetManager::getWidget(const char* name) const
{
    const QString wanted = QString::fromLatin1(name);
    for (QDockWidget* dock : docks) {
        if (dock->objectName() == wanted)
            return dock->widget();
    }
    return nullptr;
}

bool qelQDockWidgetManager::registerWidget(const char* name, QWidget* widget)
{
    const QString key = QString::fromLatin1(name);
    // A name stays taken after its widget is destroyed: the QPointer turns null, but the entry
    // remains.
    if (!widget || registeredWidgets.contains(key))
        return false;
    registeredWidgets.insert(key, widget);
    widget->hide();
    return true;
}

void qelQDockWidgetManager::onDockDestroyed(QObject* dock)
{
    // The dock is no QDockWidget any more: compare it as the object it still is.
    for (int i = 0; i < docks.size(); ++i) {
        if (static_cast<QObject*>(docks[i]) == dock) {
            docks.removeAt(i);
            return;
        }
    }
}

// The exact type check relies on addDockWidget creating plain QDockWidget objects; an instance of
// a subclass would be taken for a dock already in its destructor.
void qelQDockWidgetManager::onWidgetDestroyed(QObject* widget)
{
    for (int i = 0; i < docks.size(); ++i) {
        QDockWidget* dock = docks[i];
        // A dock in its own destructor is no QDockWidget any more: it is taking its widget
        // with it, and must not be touched again.
        if (dock->metaObject() != &QDockWidget::staticMetaObject) {
            // The dock leaves the list here, so its own destroyed signal, still to come, has
            // nothing left to do.
            disconnect(dock, &QObject::destroyed, this, &qelQDockWidgetManager::onDockDestroyed);
            docks.removeAt(i);
            return;
        }
        if (dock->widget() == widget) {
            // Deferred, because the widget is still inside its destructor and is a child of this
            // dock.
            dock->deleteLater();
            return;
        }
    }
}

}  // namespace QVD
