#pragma once
#include <QProgressDialog>

class QTimer;

namespace QVD {

// A progress dialog paced by its own timer, started at construction: one step from 0 to 100
// per interval, then it closes itself on the next tick. It shows that work is going on, not
// how far it is.
class qelQProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    qelQProgressDialog(const QString& title, int interval);

public Q_SLOTS:
    virtual void handle_timeout_cb();
    void cancel_cb();

private:
    QTimer* timer;
    int count = 0;
};

}  // namespace QVD
