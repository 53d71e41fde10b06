#pragma once
// What the point, line and angle lists do alike with their widgets' labels: pick the label under
// the mouse, and drag a picked label along with the mouse.
#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/widgets/qelAnnotateWidget.h"

namespace QVD {

// The outline of a picked label or note box.
inline const Color4<float> kPickedLabelColour(0.01f, 0.71f, 0.81f, 1.0f);

// Picks the first shown label whose box holds (x, y), and the widget it belongs to.
template <class Widgets>
bool pickLabelAt(const Widgets& widgets, int x, int y)
{
    for (auto* widget : widgets) {
        qelAnnotateWidget& label = widget->getAnnotateWidget();
        if (!label.isEnabled() || !label.isInsideBox(static_cast<float>(x), static_cast<float>(y)))
            continue;
        label.getRectWidget().setPickedColor(kPickedLabelColour);
        label.setPicked(true);
        widget->setPicked(true);
        return true;
    }
    return false;
}

// Moves the first picked label by the mouse's step (window rows grow downwards).
template <class Widgets>
bool dragPickedLabel(const Widgets& widgets, int x, int y, int lastX, int lastY)
{
    for (auto* widget : widgets) {
        qelAnnotateWidget& label = widget->getAnnotateWidget();
        if (!label.getPicked())
            continue;
        label.setTranslation(label.getTranslation() + Vector3<float>(static_cast<float>(x - lastX),
                                                                     static_cast<float>(lastY - y), 0.0f));
        return true;
    }
    return false;
}

}  // namespace QVD
