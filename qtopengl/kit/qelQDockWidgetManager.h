#pragma once
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QDockWidget;
class QWidget;

namespace QVD {

// The one keeper of the main window's docks: wraps widgets into docks, finds a dock's
// widget by the dock's name, and forgets docks as they are destroyed. A dock whose widget is
// destroyed first is deleted with it.
class qelQDockWidgetManager : public QObject
{
    Q_OBJECT

public:
    static qelQDockWidgetManager* instance();

    // A hidden dock named `name` holding the widget, parented to the application's first
    // top-level QMainWindow and placed in `area` there when `area` is exactly one of left,
    // right, top or bottom; without a main window or with another area it is not placed.
    QDockWidget* addDockWidget(const char* name, QWidget* widget, Qt::DockWidgetArea area,
                               Qt::DockWidgetAreas allowedAreas);
    // The widget of the first dock named `name`, or null. Registered names are not searched.
    QWidget* getWidget(const char* name) const;
    // Records the widget under a new name and hides it; false for a taken name or no widget.
    bool registerWidget(const char* name, QWidget* widget);

    QList<QDockWidget*> getDocks() const { return docks; }

public Q_SLOTS:
    void onDockDestroyed(QObject* dock);
    void onWidgetDestroyed(QObject* widget);

private:
    qelQDockWidgetManager();

    QList<QDockWidget*> docks;  // not owned: the main window owns them
    QMap<QString, QPointer<QWidget>> registeredWidgets;
};

}  // namespace QVD
