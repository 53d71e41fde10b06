#pragma once
#include "qelQPreferencesDialog.h"

namespace QVD {

class qelQCameraSettingsPage;
class qelQScanSettingsPage;

// The application's preferences ("Settings"): the group "Scanning" with the pages "SLS" and
// "Camera", and the group "General" with the page "Background".
class qelQPreferencesPages : public qelQPreferencesDialog
{
    Q_OBJECT

public:
    explicit qelQPreferencesPages(QWidget* parent = nullptr);

    qelQScanSettingsPage* getScanSettingsPage() const { return scanSettingsPage; }
    qelQCameraSettingsPage* getCameraSettingsPage() const { return cameraSettingsPage; }

protected:
    QWidget* createPage(const QString& pageTitle) override;

private:
    qelQScanSettingsPage* scanSettingsPage = nullptr;
    qelQCameraSettingsPage* cameraSettingsPage = nullptr;
};

}  // namespace QVD
