#include "qelQDialog.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QGridLayout>

namespace QVD {

qelQDialog::qelQDialog(const QString& title, int spacing, int margin, QWidget* parent)
    : QDialog(parent), buttonBox(new QDialogButtonBox(Qt::Horizontal, this)),
      mainLayout(new QGridLayout(this))
{
    setObjectName(title);
    setWindowTitle(title);
    mainLayout->setObjectName("main_grid_layout");
    mainLayout->setSpacing(spacing);
    mainLayout->setContentsMargins(margin, margin, margin, margin);
}

void qelQDialog::ok_cb()
{
    qDebug() << "qelQDialog: ok_cb() called.";
}

void qelQDialog::cancel_cb()
{
    qDebug() << "qelQDialog: cancel_cb() called.";
}

void qelQDialog::apply_cb(bool checked)
{
    qDebug() << "qelQDialog: apply_cb() called with" << checked;
}

void qelQDialog::reset_cb(bool checked)
{
    qDebug() << "qelQDialog: reset_cb() called with" << checked;
}

void qelQDialog::close_cb()
{
    qDebug() << "qelQDialog: close_cb() called.";
}

void qelQDialog::closeEvent(QCloseEvent* event)
{
    close_cb();
    event->accept();
}

bool execDialog(QDialog* dialog)
{
    // A dialog shown before exec() stays as modal as it was shown: without a modality of its
    // own it would leave every other window usable while the caller waits for it.
    if (dialog->windowModality() == Qt::NonModal)
        dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->activateWindow();
    dialog->raise();
    return dialog->exec() == QDialog::Accepted;
}

}  // namespace QVD
