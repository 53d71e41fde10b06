#pragma once
#include "qelQInputDialog.h"

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

namespace QVD {

// The preference page "SLS": where "Save All" puts the captured patterns, and the unwrapping
// and mesh parameters that every scan starts with. Its rows persist in the settings group
// "SettingsScanParam".
class qelQScanSettingsPage : public qelQInputDialog
{
    Q_OBJECT

public:
    explicit qelQScanSettingsPage(QWidget* parent = nullptr);

    // Gives the images of the last object scan (the fringe frames, then the texture frame),
    // taken under the lock of whoever keeps them; none while no object has been scanned.
    using ImageSource = std::function<std::vector<cv::Mat>()>;
    void setObjectImageSource(ImageSource source);

public Q_SLOTS:
    // "Save All": writes the object scan's images as <path>_0, <path>_1, ... beside the path.
    void pushButton_cb(bool checked) override;

private:
    void saveObjectImages();

    qelQBrowseButton* patternsPath;
    ImageSource objectImages;
};

}  // namespace QVD
