#pragma once
#include <QObject>

namespace QVD {

// Widens every dialog that opens with a title bar to show its whole title there: a form of a few
// rows is narrower than "Volumetric Mesh Merger" beside the window's icon and buttons, and the
// window system would shorten the title in the middle.
class qelWindowTitleFit : public QObject
{
    Q_OBJECT

public:
    // Installs the fit on the application once; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace QVD
