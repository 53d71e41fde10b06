#pragma once
#include <QMetaType>
#include <QRect>

namespace QVD {

// A finished rubber-band selection of an image box, sent by value.
struct qelQCVImageBoxMouseData
{
    // Box pixels as dragged, not normalised: width and height are negative for a band
    // dragged up or to the left.
    QRect selectionBox;
    bool leftButtonReleased = false;
};

}  // namespace QVD

Q_DECLARE_METATYPE(QVD::qelQCVImageBoxMouseData)
