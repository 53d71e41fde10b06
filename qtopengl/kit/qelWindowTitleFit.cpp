#include "qelWindowTitleFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace QVD {

namespace {

// The width a window needs for its title, its icon and three title-bar buttons.
int titleWidth(const QWidget& window)
{
    // The window system draws the title in a font of its own: the application's, in bold, is as
    // wide as the usual ones. Icon and buttons take about two lines' height each, with padding.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(window.windowTitle()) + 8 * metrics.height();
}

}  // namespace

void qelWindowTitleFit::install()
{
    static qelWindowTitleFit* fit = nullptr;
    if (fit || !QCoreApplication::instance())
        return;
    fit = new qelWindowTitleFit(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(fit);
}

bool qelWindowTitleFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || dialog->windowTitle().isEmpty() ||
        dialog->windowFlags().testFlag(Qt::FramelessWindowHint) || dialog->isFullScreen())
        return false;
    const int needed = titleWidth(*dialog);
    if (dialog->width() >= needed)
        return false;
    dialog->setMaximumWidth(std::max(dialog->maximumWidth(), needed));
    dialog->setMinimumWidth(needed);
    dialog->resize(needed, dialog->height());
    return false;
}

}  // namespace QVD
