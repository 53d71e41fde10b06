#pragma once
#include "qelQMdiArea.h"

namespace QVD {

// The main window's central area: one instance, created on first use.
class qelQCenteralMdiArea : public qelQMdiArea
{
public:
    static qelQCenteralMdiArea* getInstance();
    // A later getInstance() creates a new area.
    ~qelQCenteralMdiArea() override;

private:
    qelQCenteralMdiArea() = default;
};

}  // namespace QVD
