#pragma once
#include "qelQInputDialog.h"

#include <memory>

namespace QVD {

class Ui_qelBackgroundDlg;
class qelGLRenderer;

// The "Scene Background" page: the active 3D view's background layout (none, four gradients
// or an image), its two colours, the image file and whether the image is stretched. Every
// change reaches the view at once and is kept in the settings group "SceneBackground", from
// which the dialog restores the layout, colours, file and stretch when it is built.
class qelQtBackgroundDlg : public qelQInputDialog
{
    Q_OBJECT

public:
    qelQtBackgroundDlg();
    ~qelQtBackgroundDlg() override;

    Ui_qelBackgroundDlg* form() const { return ui.get(); }

public Q_SLOTS:
    void gradient_changed(const QString& text);
    void topclr_cb();
    void bottomclr_cb();
    void browse_cb();
    void stretch_cb(bool checked);
    void reset_cb();

private:
    using qelQInputDialog::reset_cb;
    // The renderer of the central area's only sub-window, or of its active one; null without
    // a 3D view there.
    static qelGLRenderer* activeView();
    void restoreSettings();
    // Loads the stored image and shows it once the view's GL is set up; until then the page
    // shows the layout it had.
    void restoreImage(const QString& path);
    void storeSetting(const QString& key, const QVariant& value) const;
    // Loads the file into the view's background and shows it; false, changing nothing, when it
    // cannot be read, with why in `reason` when given.
    bool loadImage(const QString& path, std::string* reason = nullptr);

    std::unique_ptr<Ui_qelBackgroundDlg> ui;
    // Until the stored state is restored nothing is stored and no file dialog may open.
    bool restoring = true;
};

}  // namespace QVD
