#pragma once
#include <QDialog>

class QCloseEvent;
class QDialogButtonBox;
class QGridLayout;

namespace QVD {

// Base of the application's dialogs: a horizontal button box that callers place themselves
// (by convention in a last group box), a grid layout named "main_grid_layout" that receives
// the dialog's group boxes, and the five callbacks that subclasses override. Every close,
// also by the window's close button, goes through close_cb.
class qelQDialog : public QDialog
{
    Q_OBJECT

public:
    qelQDialog(const QString& title, int spacing, int margin, QWidget* parent = nullptr);

    QDialogButtonBox* getButtonBox() const { return buttonBox; }
    QGridLayout* getMainLayout() const { return mainLayout; }

public Q_SLOTS:
    virtual void ok_cb();
    virtual void cancel_cb();
    virtual void apply_cb(bool checked);
    virtual void reset_cb(bool checked);
    virtual void close_cb();

protected:
    void closeEvent(QCloseEvent* event) override;

    QDialogButtonBox* buttonBox;
    QGridLayout* mainLayout;
    // The next grid row a row builder uses, shared by all group boxes of the dialog.
    int rowCounter = 0;
};

// Shows, activates and raises the dialog, runs it modally (application-modal unless it has a
// modality of its own) and tells whether it was accepted.
bool execDialog(QDialog* dialog);

}  // namespace QVD
