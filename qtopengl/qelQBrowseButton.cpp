/*
 * Opens its own file dialog on a click and writes the chosen path into its own line edit; a
 * cancelled dialog leaves the text as it was.
 */
#include "qelQBrowseButton.h"

#include "sizeFileDialog.h"

#include <QFileDialog>
#include <QLineEdit>

namespace QVD {

qelQBrowseButton::qelQBrowseButton(QWidget* parent)
    : QPushButton(parent), fileDialog(new QFileDialog(this)), lineEdit(new QLineEdit(this))
{
    sizeFileDialog(*fileDialog);
    setObjectName("qelQBrowseButton");
    connect(this, &QPushButton::clicked, this, &qelQBrowseButton::onBrowse);
}

void qelQBrowseButton::onBrowse()
{
    if (fileDialog->exec() == QDialog::Accepted)
        lineEdit->setText(fileDialog->selectedFiles().join(QString()));
}

}  // namespace QVD
