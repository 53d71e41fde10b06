/*
 * Draws the list's usable text widgets in list order inside one saved matrix, skipping null
 * entries and choosing the draw path per widget.
 */
#include "qel/widgets/qelTextWidgetList.h"

#include <GL/glew.h>

namespace QVD {

void qelTextWidgetList::render()
{
    glPushMatrix();
    for (qelTextWidget* text : m_list) {
        if (!text || !text->isEnabled() || !text->getFont())
            continue;
        if (text->getRenderMode() == qelTextWidget::Mode2D)
            text->render2D();
        else if (!text->getText().empty())
            text->render3D();
    }
    glPopMatrix();
}

}  // namespace QVD
