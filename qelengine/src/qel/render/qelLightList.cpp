/*
 * Renders the listed lights, choosing GL lights by list position, not by id.
 */
#include "qel/render/qelLightList.h"

#include <GL/glew.h>

namespace QVD {

void qelLightList::render()
{
    for (std::size_t i = 0; i < getSize(); ++i)
        if (qelLight* light = get(i))
            light->render(static_cast<int>(GL_LIGHT0 + i));
}

}  // namespace QVD
