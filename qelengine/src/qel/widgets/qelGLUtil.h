#pragma once
// Static drawing helpers on the current GL context (compatibility profile).
// Functions that push attributes restore GL afterwards; the others leave what
// they set (colour, normal, line width, material) as they set it.
#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"

namespace QVD {

class qelGLUtil
{
public:
    qelGLUtil() = delete;

    // count points as line primitives of the GL mode (GL_LINES, GL_LINE_LOOP ...),
    // unlit, in one colour and width.
    static void renderLines(const Vector3<float>* points, unsigned int count, const Color4<float>& colour,
                            float width, unsigned int mode);
    // count points of one colour and size, unlit, over everything (no depth test).
    static void renderPoints(const Vector3<float>* points, unsigned int count, const Color4<float>& colour,
                             float size);
};

}  // namespace QVD
