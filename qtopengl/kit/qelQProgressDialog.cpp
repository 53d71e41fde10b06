/*
 * Each timer tick passes the counter to the bar and then raises it, so 101 ticks show 0 to 100 and
 * the 102nd stops the timer and closes: about 5.1 seconds at an interval of 50.
 */
#include "qelQProgressDialog.h"

#include <QTimer>

namespace QVD {

qelQProgressDialog::qelQProgressDialog(const QString& title, int interval)
    : QProgressDialog(nullptr), timer(new QTimer(this))
{
    setObjectName("qelQProgressDialog");
    timer->start(interval);
    setWindowTitle(title);
    connect(timer, &QTimer::timeout, this, &qelQProgressDialog::handle_timeout_cb);
    connect(this, &QProgressDialog::canceled, this, &qelQProgressDialog::cancel_cb);
}

void qelQProgressDialog::handle_timeout_cb()
{
    if (count == 101) {
        timer->stop();
        close();
        return;
    }
    setValue(count);
    ++count;
}

void qelQProgressDialog::cancel_cb()
{
    close();
}

}  // namespace QVD
