#pragma once
// Owning list of text widgets drawn with one call.
#include "qel/util/qelList.h"
#include "qel/widgets/qelTextWidget.h"

namespace QVD {

class qelTextWidgetList : public qelList<qelTextWidget>
{
public:
    // Every enabled element with a font of its kind: Mode2D at its window
    // position, Mode3D (non-empty text only) at its projected world position.
    void render();
};

}  // namespace QVD
