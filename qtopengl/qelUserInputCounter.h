#pragma once
#include <QObject>

namespace QVD {

// Counts the user's input anywhere in the program: presses, releases, drags, wheel turns, keys
// and drops, and windows that open, close or change size. Whatever the user changes in a dialog, menu, tree
// or view comes after such an event, so a view that has drawn since the count last moved shows every change
// the user made.
class qelUserInputCounter : public QObject
{
    Q_OBJECT

public:
    // Installs the counter on the application once; later calls do nothing.
    static void install();
    static unsigned long long count();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace QVD
