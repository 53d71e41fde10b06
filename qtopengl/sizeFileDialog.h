#pragma once
// The size a file dialog opens at: large enough that its detail view shows every column whole.
class QFileDialog;

namespace QVD {

// 960 x 600, within 90 % of the available area of the screen the dialog's parent is on, the
// detail view's columns as wide as their contents and the name column taking the rest.
void sizeFileDialog(QFileDialog& dialog);

}  // namespace QVD
