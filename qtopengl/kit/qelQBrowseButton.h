#pragma once
#include <QPushButton>

class QFileDialog;
class QLineEdit;

namespace QVD {

// A push button that runs its own file dialog and writes the chosen path into its line
// edit. The owner configures the dialog (title, filter, modes, folder) and places the edit.
class qelQBrowseButton : public QPushButton
{
    Q_OBJECT

public:
    explicit qelQBrowseButton(QWidget* parent = nullptr);

    QFileDialog* fileDialog;
    QLineEdit* lineEdit;

public Q_SLOTS:
    // Runs the file dialog modally; an accepted choice replaces the edit's text, a rejected
    // one changes nothing.
    void onBrowse();
};

}  // namespace QVD
