/*
 * An event filter on the application object sees events ahead of their receivers and adds one to a
 * process-wide total for user input and window changes. install() takes effect only once the
 * application object exists; count() then reads the total, which a caller compares with an earlier
 * reading. The filter holds no event back.
 */
#include "qelUserInputCounter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <atomic>

namespace QVD {

namespace {

std::atomic<unsigned long long> inputCount{0};

}  // namespace

void qelUserInputCounter::install()
{
    static qelUserInputCounter* counter = nullptr;
    // Without an application object the pointer stays null, so a later call can still install the
    // counter.
    if (counter || !QCoreApplication::instance())
        return;
    counter = new qelUserInputCounter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(counter);
}

unsigned long long qelUserInputCounter::count()
{
    return inputCount.load(std::memory_order_relaxed);
}

bool qelUserInputCounter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        // A hover changes nothing; a drag may move a slider, a splitter or the view.
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            break;
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::Hide:
    case QEvent::Show:
    case QEvent::Resize:
        // One action can add several, as a key press may arrive as ShortcutOverride and then
        // KeyPress: compare totals for change, not for size.
        ++inputCount;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace QVD
