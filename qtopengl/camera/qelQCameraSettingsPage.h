#pragma once
#include "qelQInputDialog.h"

namespace QVD {

class qelQCameraSettingsDlg;

// The preference page "Camera": the camera settings dialog without its own Ok and Cancel.
class qelQCameraSettingsPage : public qelQInputDialog
{
    Q_OBJECT

public:
    explicit qelQCameraSettingsPage(QWidget* parent = nullptr);

    qelQCameraSettingsDlg* getCameraSettingsDlg() const { return cameraSettingsDlg; }

private:
    qelQCameraSettingsDlg* cameraSettingsDlg;
};

}  // namespace QVD
