#pragma once
#include "qel/math/Color4.h"

namespace QVD {

// The colour that a label box takes while the project tree selects its measurement or note
// (only its red, green and blue are taken).
inline Color4<float> treeHighlightColor()
{
    return Color4<float>(0.01f, 0.71f, 0.81f, 1.0f);
}

}  // namespace QVD
