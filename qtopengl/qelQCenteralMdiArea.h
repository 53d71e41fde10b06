#pragma once
#include "qelQMdiArea.h"

namespace QVD {

// The main window's central area: one instance, created on first use. It keeps
// the views' border highlight and the project tree in step with its sub-windows.
class qelQCenteralMdiArea : public qelQMdiArea
{
public:
    static qelQCenteralMdiArea* getInstance();
    // A later getInstance() creates a new area.
    ~qelQCenteralMdiArea() override;

    // Activates and raises the window; the border shows on its view only.
    void onClickActivation(QMdiSubWindow* window) override;
    // Closes every sub-window and drops their entries from the project tree.
    void closeAllSubWins() override;

private:
    qelQCenteralMdiArea() = default;
};

}  // namespace QVD
