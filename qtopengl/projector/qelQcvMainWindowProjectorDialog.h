#pragma once
#include "qelQInputDialog.h"
#include "qelQcvProjectorDisplay.h"

class QComboBox;
class QScreen;
class QSpinBox;

namespace QVD {

class qelQCVImageBox;

// Chooses the screen the projector is attached to, the pattern size, the number of phase steps
// and the fringe pitch; shows a focus image for the projector's lens and "connects" the
// projector: builds the fringe patterns and shows the projector display, which it owns, full
// screen on that screen. Its rows are kept in the settings group "ConnectProjector".
class qelQcvMainWindowProjectorDialog : public qelQInputDialog
{
    Q_OBJECT

public:
    qelQcvMainWindowProjectorDialog(const QString& title, QWidget* parent = nullptr);
    ~qelQcvMainWindowProjectorDialog() override;

    qelQcvProjectorDisplay* getProjectorDisplay() { return &projectorDisplay; }
    qelQCVImageBox* getFocusImageBox() const { return focusImageBox; }

public Q_SLOTS:
    // Opens the focus image full screen on the chosen screen, or closes it when it is open.
    void showFocusImage();
    void connect_cb();

private:
    // The chosen screen; null, after a warning when there is only one, when there is none.
    QScreen* chosenScreen();

    qelQcvProjectorDisplay projectorDisplay;
    qelQCVImageBox* focusImageBox;
    QComboBox* deviceBox;
    QSpinBox* widthBox;
    QSpinBox* heightBox;
    QComboBox* stepBox;
    QComboBox* pitchBox;
};

}  // namespace QVD
