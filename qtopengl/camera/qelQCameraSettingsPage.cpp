#include "qelQCameraSettingsPage.h"

#include "qelQCameraSettingsDlg.h"

#include <QGridLayout>

namespace QVD {

qelQCameraSettingsPage::qelQCameraSettingsPage(QWidget* parent)
    : qelQInputDialog(tr("Camera"), 10, 10, parent), cameraSettingsDlg(new qelQCameraSettingsDlg)
{
    // Made without parent, so that the layout takes it in as a child widget, not a window.
    mainLayout->addWidget(cameraSettingsDlg);
    cameraSettingsDlg->form().buttonBox->hide();
}

}  // namespace QVD
