/*
 * Finds what lies under a window point by drawing the scene in OpenGL's selection mode and reading
 * back the hit records. A pick runs from the public entry through a wrapper that stores or clears
 * the result, down to the routine that narrows the projection, calls the derived class's drawing
 * and scans the records. The GL context must be current, and its viewport must be the one the
 * point refers to. The last result stays in the handler until the next attempted pick or a reset.
 */
#include "qel/render/qelPickerHandler.h"

#include "qel/render/qelGLCamera.h"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <iostream>

namespace QVD {

bool qelPickerHandler::runPicker(qelGLCamera* camera, int x, int y, int size)
{
    if (!m_enabled || !camera)
        return false;
    qelPicker picker;
    picker.size = size;
    return donePicker(camera, &picker, x, y);
}

bool qelPickerHandler::donePicker(qelGLCamera* camera, qelPicker* picker, int x, int y)
{
    if (execPicker(camera, picker, x, y)) {
        m_totalPicked = picker->hits;
        m_pickedId = picker->id;
        onPicking();
        return true;
    }
    // A miss also clears the previous result, so an old id cannot outlive a failed pick.
    m_totalPicked = 0;
    m_pickedId = -1;
    return false;
}

bool qelPickerHandler::execPicker(qelGLCamera* camera, qelPicker* picker, int x, int y)
{
    picker->hits = 0;
    picker->id = 0;
    // Four entries per name must fit a GLsizei.
    if (picker->size <= 0 || picker->size > INT_MAX / 4)
        return false;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);

    const GLsizei entries = picker->size * 4;
    picker->buffer.reset(new unsigned int[static_cast<size_t>(entries)]);
    // The buffer has to be given before selection mode is entered; GL refuses the mode otherwise.
    glSelectBuffer(entries, picker->buffer.get());
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName needs a name already on the stack to replace. Items drawn without loading one
    // report this 0, which counts as a hit without an id.
    glPushName(0);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // GL counts y from the bottom edge: in a viewport 600 high, y = 10 becomes 590. The pick
    // matrix goes in ahead of the projection, because it must act on its result.
    camera->setPickMatrix(x, viewport[3] - y, m_pickerWidth, m_pickerHeight);
    if (camera->isOrthoEnabled())
        camera->updateOrtho();
    else
        camera->updatePerspective();

    glMatrixMode(GL_MODELVIEW);
    renderForPicker();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glFlush();

    // A negative count means the buffer overflowed: its records cannot be
    // trusted, so the pick finds nothing rather than a made-up name.
    const GLint hits = glRenderMode(GL_RENDER);
    picker->hits = hits > 0 ? static_cast<unsigned int>(hits) : 0u;

    GLuint best = 0xFFFFFFFFu;
    const GLuint* records = picker->buffer.get();
    size_t at = 0;
    for (unsigned int i = 0; i < picker->hits; ++i) {
        // A record is (n, minimum depth, maximum depth, n names).
        if (at + 3 > static_cast<size_t>(entries))
            break;
        const GLuint names = records[at];
        const GLuint minDepth = records[at + 1];
        const GLuint maxDepth = records[at + 2];
        const bool hasName = names > 0 && at + 3 < static_cast<size_t>(entries);
        const int name = hasName ? static_cast<int>(records[at + 3]) : 0;
        // The smallest minimum wins; among equal minima the later record.
        if (minDepth <= best) {
            best = minDepth;
            picker->id = name;
            if (maxDepth <= best)
                best = maxDepth;
        }
        // A record with one name takes four entries, one with two names takes five.
        at += static_cast<size_t>(names) + 3;
    }
    if (picker->id != 0)
        picker->depth = std::clamp(best / 4294967295.0, 0.0, 1.0);

    glPopName();
    glMatrixMode(GL_MODELVIEW);
    return picker->hits != 0;
}

void qelPickerHandler::onPicking()
{
    // An id above INT_MAX turns negative in the cast and is reported as no object.
    if (m_totalPicked == 0 || m_pickedId < 0)
        std::cout << "No object is picked." << std::endl;
    else
        std::cout << m_totalPicked << " Objects are picked and the picked object's id is " << m_pickedId
                  << std::endl;
}

void qelPickerHandler::resetPicker()
{
    m_totalPicked = 0;
    m_pickedId = -1;
}

}  // namespace QVD
