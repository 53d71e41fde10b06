/*
 * Builds a box from 24 separate corners and draws it through fixed-function client arrays. Faces
 * share no corners because each face needs its own normal, so every box corner occurs three times.
 * One sign table serves both functions: it picks the coordinates of each corner and is sent again
 * as texture coordinates, so vertices passed for drawing must keep its order.
 */
#include "qel/render/qelBoxFaces.h"

#include <GL/glew.h>

#include "qel/render/waitForGpuFence.h"

namespace QVD {

namespace {

// Per corner: +1 takes the maximum, -1 the minimum.
const float kSigns[24][3] = {{1, 1, 1},    {-1, 1, 1},   {-1, -1, 1},  {1, -1, 1},   // +Z
                             {1, 1, 1},    {1, -1, 1},   {1, -1, -1},  {1, 1, -1},   // +X
                             {1, 1, 1},    {1, 1, -1},   {-1, 1, -1},  {-1, 1, 1},   // +Y
                             {-1, 1, 1},   {-1, 1, -1},  {-1, -1, -1}, {-1, -1, 1},  // -X
                             {-1, -1, -1}, {1, -1, -1},  {1, -1, 1},   {-1, -1, 1},  // -Y
                             {1, -1, -1},  {-1, -1, -1}, {-1, 1, -1},  {1, 1, -1}};  // -Z

// Each face's normal at its four corners.
const float kNormals[24][3] = {{0, 0, 1},  {0, 0, 1},  {0, 0, 1},  {0, 0, 1},  {1, 0, 0},  {1, 0, 0},
                               {1, 0, 0},  {1, 0, 0},  {0, 1, 0},  {0, 1, 0},  {0, 1, 0},  {0, 1, 0},
                               {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, -1, 0},
                               {0, -1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};

const unsigned int kIndices[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                   12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

}  // namespace

void getBoxFaceVertices(const Vector3<float>& minimum, const Vector3<float>& maximum, Vector3<float> out[24])
{
    // For a box from 0 to 2 on each axis, entry 1 has the signs -1, 1, 1 and becomes (0, 2, 2).
    for (int i = 0; i < 24; ++i)
        out[i] =
            Vector3<float>(kSigns[i][0] > 0 ? maximum.x : minimum.x, kSigns[i][1] > 0 ? maximum.y : minimum.y,
                           kSigns[i][2] > 0 ? maximum.z : minimum.z);
}

void renderBoxFaces(const Vector3<float>* vertices)
{
    if (!vertices)
        return;
    // With a buffer bound, GL would read the pointers below as byte offsets into it instead of as
    // memory addresses.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector3<float>), vertices);
    glNormalPointer(GL_FLOAT, 0, kNormals);
    // Applies to the client-active texture unit, which the caller selects beforehand.
    glTexCoordPointer(3, GL_FLOAT, 0, kSigns);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    waitForGpuFence();
    glDrawElements(GL_QUADS, 24, GL_UNSIGNED_INT, kIndices);
    // GL keeps the vertices pointer after the draw; an array left enabled could be read when the
    // caller's memory is gone.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace QVD
