#pragma once

class QString;
class QWidget;

namespace QVD {

// What the widgets below the main window ask of it (status texts, the hardware panel, the
// project tree, the active view, the projector display), so that they need not include it.
// The main window implements it and registers itself while it exists; the views and the
// display come back as plain widgets for the caller to cast to the class it knows.
class qelAppShell
{
public:
    // The registered shell, or null when there is no main window.
    static qelAppShell* getInstance();

    // The shell's own window, e.g. as the parent of a dialog.
    virtual QWidget* getShellWidget() = 0;
    // Shows the text in the status bar for `timeout` ms; callable from any thread.
    virtual void showStatusMessage(const QString& text, int timeout) = 0;
    // The text of the hardware panel's projector button.
    virtual void setProjectorStatus(const QString& text) = 0;
    // The project tree's widget, or null while there is none.
    virtual QWidget* getProjectTreeWidget() const = 0;
    // Refreshes the project tree for the change kind.
    virtual void refreshProjectTree(int kind) = 0;
    // Drops the project tree's entries of every view.
    virtual void clearProjectTreeViews() = 0;
    // The central area's current widget when it is a 3D view, else null.
    virtual QWidget* getActiveViewWidget() const = 0;
    // The window the projector shows; reached from the camera's processing threads too.
    virtual QWidget* getProjectorDisplayWidget() const = 0;

protected:
    qelAppShell() = default;
    ~qelAppShell();
    qelAppShell(const qelAppShell&) = delete;
    qelAppShell& operator=(const qelAppShell&) = delete;

    // Makes this the shell that getInstance() returns, and ends that again.
    void registerShell();
    void unregisterShell();
};

}  // namespace QVD
