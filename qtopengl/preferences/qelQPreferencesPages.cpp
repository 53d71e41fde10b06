/*
 * Registers the pages, has the base class build them through createPage and opens on the first
 * "Scanning" tab.
 */
#include "qelQPreferencesPages.h"

#include "qelQCameraSettingsPage.h"
#include "qelQScanSettingsPage.h"
#include "qelQtBackgroundDlg.h"

namespace QVD {

qelQPreferencesPages::qelQPreferencesPages(QWidget* parent) : qelQPreferencesDialog(parent)
{
    setObjectName("PreferencesDialog");
    setWindowTitle(tr("Settings"));
    resize(770, 454);
    addPage("SLS", "Scanning");
    addPage("Camera", "Scanning");
    addPage("Background", "General");
    // Needs the registrations above, and reaches this class's createPage because the base
    // constructor has already finished.
    createPages(":/images/images/", "_icon.png", QSize(40, 40));
    showPage("Scanning", 0);
}

QWidget* qelQPreferencesPages::createPage(const QString& pageTitle)
{
    if (pageTitle == "SLS") {
        // Made without a parent; the tab widget becomes the owner, and the field only remembers
        // the page.
        scanSettingsPage = new qelQScanSettingsPage;
        return scanSettingsPage;
    }
    if (pageTitle == "Camera") {
        cameraSettingsPage = new qelQCameraSettingsPage;
        return cameraSettingsPage;
    }
    if (pageTitle == "Background")
        return new qelQtBackgroundDlg;
    return nullptr;
}

}  // namespace QVD
