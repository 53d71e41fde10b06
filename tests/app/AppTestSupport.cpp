/*
 * Drives Qt widgets from inside a running test and reads back what they did. Polling timers find a
 * dialog, popup or other widget while the test is blocked in a nested event loop, so they have to
 * be started before the call that opens it; the shared flag they return is read after that call.
 * Mouse input is translated to window coordinates and sent to the native window, which exists only
 * once the widget has been shown. The remaining helpers look up form rows and actions, measure
 * colours, count paint events and redirect descriptor 2 to a file for a while.
 */
#include "AppTestSupport.h"

#include "support/TestData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

namespace apptest {

namespace {

// The timer has no parent and frees itself through `finish`, and the lambda holds its own
// reference to the flag, so a caller may drop the returned pointer without stopping the poll.
std::shared_ptr<bool> whenPresent(std::function<QWidget*()> find, std::function<void(QWidget*)> action,
                                  int limitMs = kWidgetWaitLimitMs)
{
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    timer->setInterval(10);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QElapsedTimer clock;
    clock.start();
    const auto finish = [timer] {
        timer->stop();
        timer->deleteLater();
    };
    QObject::connect(timer, &QTimer::timeout, [finish, done, find, action, test, clock, limitMs] {
        // The test that started it is over: it must not act in a later one.
        if (testing::UnitTest::GetInstance()->current_test_info() != test)
            return finish();
        if (QWidget* widget = find()) {
            // The timer stops before the action runs. An action may start another event loop, and
            // a timer still running there would find the widget again and run the action a second
            // time.
            finish();
            action(widget);
            *done = true;
            return;
        }
        if (clock.elapsed() < limitMs)
            return;
        finish();
        ADD_FAILURE() << "the awaited widget did not appear within " << limitMs << " ms";
        // A modal dialog that was not the awaited one would hold the test for ever.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    timer->start();
    return done;
}

QWindow* windowOf(QWidget* widget, QPoint& pos)
{
    // `pos` is both input and result. It enters in the widget's pixels and leaves in those of its
    // top-level window: for a child placed at (10, 20), the point (5, 5) becomes (15, 25).
    pos = widget->mapTo(widget->window(), pos);
    return widget->window()->windowHandle();
}

}  // namespace

std::shared_ptr<bool> onWidget(std::function<QWidget*()> find, std::function<void(QWidget*)> action,
                               int limitMs)
{
    return whenPresent(std::move(find), std::move(action), limitMs);
}

std::shared_ptr<bool> answerMessageBox(int button, QString* title, QString* text)
{
    // The two string pointers are written when the box appears, not during this call, so the
    // strings have to live until then.
    return onModal([button, title, text](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box) {
            ADD_FAILURE() << "the modal widget is no message box: " << widget->metaObject()->className();
            // Closing the wrong dialog ends its modal loop, so the test goes on to report the
            // failure instead of hanging.
            widget->close();
            return;
        }
        if (title)
            *title = box->windowTitle();
        if (text)
            *text = box->text();
        // `button` answers null when the box lacks that standard button. The title and text have
        // been copied by then, so the caller still gets them.
        QAbstractButton* answer = box->button(QMessageBox::StandardButton(button));
        if (!answer) {
            ADD_FAILURE() << "the message box has no button " << button;
            box->close();
            return;
        }
        answer->click();
    });
}

std::pair<QString, QString> clickAnsweringOk(QAbstractButton* button)
{
    std::pair<QString, QString> shown;
    // A timer of this call only: it must not outlive the click and answer a later dialog.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = {box->windowTitle(), box->text()};
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    // A click that opens a modal box returns only after the box has closed, and the timer fires
    // inside that loop, so `shown` is filled by the return. If several boxes come one after
    // another, the last one's strings remain.
    if (button)
        button->click();
    return shown;
}

std::shared_ptr<bool> onModal(std::function<void(QWidget*)> action)
{
    return whenPresent([] { return QApplication::activeModalWidget(); }, std::move(action));
}

std::shared_ptr<bool> onPopup(std::function<void(QWidget*)> action)
{
    return whenPresent([] { return QApplication::activePopupWidget(); }, std::move(action));
}

void press(QWidget* widget, Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    QWindow* window = windowOf(widget, pos);
    QTest::mousePress(window, button, modifiers, pos);
}

void move(QWidget* widget, QPoint pos)
{
    QWindow* window = windowOf(widget, pos);
    QTest::mouseMove(window, pos);
}

void release(QWidget* widget, Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    QWindow* window = windowOf(widget, pos);
    QTest::mouseRelease(window, button, modifiers, pos);
}

// A null result adds no failure here; `rowInput` reports it, together with a widget of the wrong
// type.
QWidget* rowWidget(QWidget* form, const QString& label)
{
    for (auto* text : form->findChildren<QLabel*>()) {
        auto* grid =
            text->text() == label ? qobject_cast<QGridLayout*>(text->parentWidget()->layout()) : nullptr;
        // A label with the right text whose parent has no grid layout is passed over, so a later
        // label or a button can still match.
        if (!grid)
            continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(text), &row, &column, &rowSpan, &columnSpan);
        // For a label in cell (2, 0) this takes cell (2, 1). An empty cell, or one holding a
        // layout, gives null and ends the search without trying the buttons.
        QLayoutItem* beside = grid->itemAtPosition(row, column + 1);
        return beside ? beside->widget() : nullptr;
    }
    for (auto* button : form->findChildren<QAbstractButton*>()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

QAction* findAction(const QWidget* root, const QString& text)
{
    for (QAction* action : root->findChildren<QAction*>())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
}

bool showAndWait(QWidget* widget)
{
    widget->show();
    return QTest::qWaitForWindowExposed(widget);
}

bool showActive(QWidget* window)
{
    if (!showAndWait(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

double contrastRatio(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        // Undoes the gamma curve of one 0 to 255 channel, linear near black and a power above,
        // because luminances add up only in linear light.
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // Dividing the lighter by the darker makes the order of the arguments irrelevant. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double largestContrast(const QImage& image, const QRect& area, QRgb background)
{
    // 1.0 is the least ratio there is, and also the answer when the area lies wholly outside the
    // image and the loops do not run.
    double largest = 1.0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            largest = std::max(largest, contrastRatio(image.pixel(x, y), background));
    return largest;
}

QString settingsFilePath()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/ORLIX/Orlix Scanner V3.conf";
}

StderrCapture::StderrCapture() : path(qeltest::makeTempDir() + "/stderr.txt")
{
    // Text buffered before the capture goes to the old destination first; otherwise it would be
    // flushed into the file later.
    std::fflush(stderr);
    savedFd = dup(2);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Redirecting the descriptor rather than the stream also catches writes that bypass stdio.
    // Descriptor 2 then keeps the file open, so `fd` can be closed.
    dup2(fd, 2);
    close(fd);
}

StderrCapture::~StderrCapture()
{
    finish();
}

std::string StderrCapture::finish()
{
    // The destructor calls this again after an explicit `finish`, and the flag keeps it from
    // restoring from a descriptor already closed. The flush comes before the switch back, so the
    // last buffered text still lands in the file.
    if (!finished) {
        std::fflush(stderr);
        dup2(savedFd, 2);
        close(savedFd);
        finished = true;
    }
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int PaintCounter::paintsUntilRest(int first, int restMs, int limitMs)
{
    paints = 0;
    QElapsedTimer clock;
    clock.start();
    // Both phases share one clock, so `limitMs` bounds the whole call and not each phase.
    if (!QTest::qWaitFor([&] { return paints >= first; }, limitMs))
        return paints;
    int seen = paints;
    QElapsedTimer quiet;
    quiet.start();
    while (clock.elapsed() < limitMs) {
        QTest::qWait(10);
        if (paints != seen) {
            seen = paints;
            // Each new paint starts the quiet time afresh: with `restMs` 300 and paints at 100,
            // 200 and 300 ms, the answer 3 comes at about 600 ms.
            quiet.restart();
        } else if (quiet.elapsed() >= restMs) {
            return paints;
        }
    }
    return -1;
}

bool PaintCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++paints;
    // False passes the event on, so the widget still paints itself while being counted.
    return false;
}

}  // namespace apptest
