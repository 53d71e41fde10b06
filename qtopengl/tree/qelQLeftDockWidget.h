#pragma once
#include <QWidget>

namespace QVD {

class qelQProjectTree;

// The widget of the point-cloud panel that holds the project tree ("left_tree"), filling it.
class qelQLeftDockWidget : public QWidget
{
    Q_OBJECT

public:
    explicit qelQLeftDockWidget(QWidget* parent = nullptr);
    ~qelQLeftDockWidget() override;

    qelQProjectTree* getTree() const { return tree; }

private:
    qelQProjectTree* tree;
};

}  // namespace QVD
