#include "qelQCenteralMdiArea.h"

namespace QVD {

namespace {

qelQCenteralMdiArea* instance = nullptr;

}  // namespace

qelQCenteralMdiArea* qelQCenteralMdiArea::getInstance()
{
    if (!instance)
        instance = new qelQCenteralMdiArea;
    return instance;
}

qelQCenteralMdiArea::~qelQCenteralMdiArea()
{
    instance = nullptr;
}

}  // namespace QVD
