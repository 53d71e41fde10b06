/*
 * Places text notes at clicked window points and lets one of them be picked and dragged. The
 * picker switch decides which half is active: while it is on, runPicker marks the note under the
 * point and dragPoints moves the marked one; while it is off, addOnClick may append new notes.
 * Picking and dragging both read the box size left by the last render.
 */
#include "qel/widgets/qelAnnotateList.h"
#include "qel/widgets/qelLabelPicking.h"

#include <GL/glew.h>

#include "qel/util/qelStringUtil.h"

namespace QVD {

void qelAnnotateList::setPickedFlag(bool on)
{
    for (qelAnnotateWidget* note : m_list) {
        note->getRectWidget().revertOriginalColor();
        note->setPicked(on);
    }
}

bool qelAnnotateList::addOnClick(int x, int y)
{
    if (m_picker || !m_addOnClick)
        return false;
    const unsigned int id = m_nextNoteId++;
    qelAnnotateWidget* note = add(id, "-Note");
    note->setPosition(static_cast<float>(x), static_cast<float>(y), 0.0f);
    qelRectWidget& box = note->getRectWidget();
    // The counter has already advanced, so the first note (id 0, counter 1) keeps the default box
    // colour.
    if (m_nextNoteId > 1)
        box.setColor(Color4<float>::getRandomColor());
    box.setAlpha(0.3f);
    note->setMarginX(20.0f);
    note->setMarginY(20.0f);
    qelTextWidget& text = note->getTextWidget();
    text.setText(qelStringUtil::getFormatedString("Note # %d", id));
    text.setFontFamily("Times", "Bold", "Normal", qelTextWidget::PixmapFont);
    text.setFontSize(14, 72);
    note->setEnabled(true);
    return true;
}

bool qelAnnotateList::runPicker(int x, int y)
{
    if (!m_picker)
        return false;
    // Runs before the search, so a click that hits no box also drops the previous pick.
    setPickedFlag(false);
    for (qelAnnotateWidget* note : m_list) {
        if (!note->isInsideBox(static_cast<float>(x), static_cast<float>(y)))
            continue;
        note->getRectWidget().setPickedColor(kPickedLabelColour);
        note->setPicked(true);
        return true;
    }
    return false;
}

void qelAnnotateList::dragPoints(float x, float y)
{
    if (!m_picker)
        return;
    for (qelAnnotateWidget* note : m_list) {
        if (!note->getPicked())
            continue;
        const float m = note->getMarkerLineLength();
        const qelRectWidget& box = note->getRectWidget();
        // Undoes the offsets that render adds. With no translation, x = 200, marker length 10 and
        // box width 60 give position 160, a box corner at 170 and its centre back at 200.
        note->setPosition(x - m - box.width * 0.5f, y - m - box.height * 0.5f, 0.0f);
        return;
    }
}

void qelAnnotateList::render()
{
    if (m_list.empty())
        return;
    glPushMatrix();
    for (qelAnnotateWidget* note : m_list)
        note->render();
    glPopMatrix();
}

}  // namespace QVD
