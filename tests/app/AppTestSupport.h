#pragma once
// Helpers of the application tests: driving modal dialogs and real mouse drags, and reading
// what went to the standard error stream.
#include <QAbstractButton>
#include <QAction>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

// Readable Qt values in GoogleTest's failure messages.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QRect& rect, std::ostream* out);

// Lets the event loop run until `value` equals `expected` (5 s at most), then compares them.
#define EXPECT_SOON_EQ(value, expected)                                                                      \
    do {                                                                                                     \
        static_cast<void>(QTest::qWaitFor([&] { return (value) == (expected); }, 5000));                     \
        EXPECT_EQ(value, expected);                                                                          \
    } while (0)

namespace apptest {

// How long the helpers below look for their widget: longer than any wait of the tests, so a helper
// that gives up has met a fault.
constexpr int kWidgetWaitLimitMs = 20000;

// Runs `action` on the first modal widget that appears (polled from a timer, so that it runs
// inside the modal loop). Returns a flag that becomes true once the action has run. The polling
// stops when the test that started it ends, and fails that test when nothing has appeared within
// the limit, closing the modal dialog that may hold the test.
std::shared_ptr<bool> onModal(std::function<void(QWidget*)> action);
// The same for the first popup (menus).
std::shared_ptr<bool> onPopup(std::function<void(QWidget*)> action);
// The same for the first widget that `find` returns.
std::shared_ptr<bool> onWidget(std::function<QWidget*()> find, std::function<void(QWidget*)> action,
                               int limitMs = kWidgetWaitLimitMs);
// Answers the first modal message box with `button`; its title and text go to `title` and `text`
// when given.
std::shared_ptr<bool> answerMessageBox(int button, QString* title = nullptr, QString* text = nullptr);
// Clicks the button; a message box the click opens is answered with Ok. The box's title and
// text, empty when none appeared.
std::pair<QString, QString> clickAnsweringOk(QAbstractButton* button);

// Real mouse input through the widget's window: QTest's QWidget overloads deliver no mouse
// moves, so drags need the QWindow ones. Positions are in the widget's own pixels.
void press(QWidget* widget, Qt::MouseButton button, QPoint pos,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void move(QWidget* widget, QPoint pos);
void release(QWidget* widget, Qt::MouseButton button, QPoint pos,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The input of a form row found by its label: the widget beside the label in its grid, or,
// for check boxes and push buttons, the button carrying the label. Null, failing the test,
// when there is none of that type.
QWidget* rowWidget(QWidget* form, const QString& label);
template <typename T>
T* rowInput(QWidget* form, const QString& label)
{
    auto* input = qobject_cast<T*>(rowWidget(form, label));
    if (!input)
        ADD_FAILURE() << "the row " << label.toStdString() << " holds no " << T::staticMetaObject.className();
    return input;
}

// The first action with that text among the widget's children; null, failing the test, when there
// is none. Trigger it after the search: an action may change or free the others.
QAction* findAction(const QWidget* root, const QString& text);

// Shows the widget and waits until it is on screen.
bool showAndWait(QWidget* widget);
// Shows the window, activates it and waits until it is the active window (application shortcuts
// and key clicks need it).
bool showActive(QWidget* window);

// The contrast ratio of two colours (1 to 21), from their relative luminances as the web's
// accessibility guidelines define them; 4.5 is the least for legible text.
double contrastRatio(QRgb a, QRgb b);
// The largest contrast between `background` and any pixel of the image inside the rectangle:
// that of the text drawn there.
double largestContrast(const QImage& image, const QRect& area, QRgb background);

// The settings file that QSettings writes for the application (XDG_CONFIG_HOME is set by main).
QString settingsFilePath();

// Collects what is written to the standard error stream (file descriptor 2) while it lives.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    // Stops capturing and returns the text.
    std::string finish();

private:
    int savedFd;
    std::string path;
    bool finished = false;
};

// Counts the paint events a widget receives while it is installed as the widget's event filter.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    // Counts anew and lets the event loop run until at least `first` paints have come and then none
    // for `restMs`. Answers the paints counted: fewer than `first` when they did not come within
    // `limitMs`, -1 when the widget kept painting until then. It waits for what is drawn, not for a
    // moment, so that frames coming late on a busy machine are still counted.
    int paintsUntilRest(int first, int restMs = 500, int limitMs = kWidgetWaitLimitMs);

protected:
    bool eventFilter(QObject*, QEvent* event) override;
};

}  // namespace apptest
