/*
 * A set of fixed-function GL helpers: lines, points, boxes, planes, cylinders, arrows, index
 * labels and rulers, along with a screenshot reader, material setup, drag conversion and a query
 * of GL limits. Shapes are worked out on the CPU as corner or point arrays, or left to GLU
 * quadrics, and placed through the matrix stack. They rely on a current GL context and on the
 * matrices the caller has loaded. Text goes through two static widgets that live from their first
 * use to the end of the program.
 */
#include "qel/widgets/qelGLUtil.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <climits>
#include <cmath>
#include <iostream>
#include <vector>

#include "qel/math/qelMath.h"
#include "qel/render/qelBoxFaces.h"
#include "qel/render/qelOverlayState.h"
#include "qel/render/qelTextureUpload.h"
#include "qel/render/renderClientArrays.h"
#include "qel/widgets/qelBoxWidget.h"
#include "qel/widgets/qelTextWidget.h"

namespace QVD {

namespace {

// 180 / pi: glRotatef takes degrees, while atan2 and acos return radians.
constexpr float kDegreesPerRadian = 57.29578f;

// GL takes a signed count, and a larger unsigned one would turn negative in the cast; it is cut to
// INT_MAX instead.
int drawCount(unsigned int count)
{
    return count > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

// Turns +z onto the direction d (the rotation of the point-to-point shapes).
void rotateZOnto(const Vector3<float>& d)
{
    // GL applies the later rotation first: the shape is tilted about y, then swung about z. For d
    // = (0, 1, 0) both angles are 90, taking +z to +x and then to +y. The length of d does not
    // matter, and a zero d leaves the matrix alone.
    if (d.x != 0.0f || d.y != 0.0f) {
        glRotatef(std::atan2(d.y, d.x) * kDegreesPerRadian, 0.0f, 0.0f, 1.0f);
        glRotatef(std::atan2(std::sqrt(d.x * d.x + d.y * d.y), d.z) * kDegreesPerRadian, 0.0f, 1.0f, 0.0f);
    } else if (d.z < 0.0f) {
        // Straight down there is no heading to compute, so half a turn about x does it.
        glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    }
}

// A cylinder of the length along +z with its two caps.
void cappedCylinder(GLUquadric* quadric, float baseRadius, float topRadius, float length, int slices)
{
    gluQuadricOrientation(quadric, GLU_OUTSIDE);
    gluCylinder(quadric, baseRadius, topRadius, length, slices, 1);
    // A GLU disk faces +z; turned inside, the base cap faces away from the body.
    gluQuadricOrientation(quadric, GLU_INSIDE);
    gluDisk(quadric, 0.0, baseRadius, slices, 1);
    // The matrix stays at the far end afterwards, so callers enclose this in glPushMatrix and
    // glPopMatrix.
    glTranslatef(0.0f, 0.0f, length);
    gluQuadricOrientation(quadric, GLU_OUTSIDE);
    gluDisk(quadric, 0.0, topRadius, slices, 1);
}

GLUquadric* newQuadric(bool wireframe)
{
    // Null when GLU cannot allocate one. The caller owns the result and frees it with
    // gluDeleteQuadric.
    GLUquadric* quadric = gluNewQuadric();
    if (quadric) {
        gluQuadricDrawStyle(quadric, wireframe ? GLU_LINE : GLU_FILL);
        gluQuadricNormals(quadric, GLU_SMOOTH);
    }
    return quadric;
}

// The matrix's transposed rotation applied to w.
Vector3<float> dragged(const float m[16], const Vector3<float>& w)
{
    // GL matrices are stored by columns, so component j is column j dotted with w. For a pure
    // rotation this is the inverse, taking an eye-space vector to object space; the translation in
    // m[12] to m[14] plays no part.
    Vector3<float> out;
    float* c[3] = {&out.x, &out.y, &out.z};
    for (int j = 0; j < 3; ++j)
        *c[j] = m[4 * j] * w.x + m[4 * j + 1] * w.y + m[4 * j + 2] * w.z;
    return out;
}

void polygonPlane(const float normal[3], const Vector3<float> corners[4], float r, float g, float b, float a)
{
    // The colour stays current after the call. The alpha shows only if the caller has blending on.
    glColor4f(r, g, b, a);
    glBegin(GL_POLYGON);
    glNormal3fv(normal);
    for (int i = 0; i < 4; ++i)
        glVertex3f(corners[i].x, corners[i].y, corners[i].z);
    glEnd();
}

// The four box edges along one axis (0 x, 1 y, 2 z) in their fixed order; the
// one whose projected middle lies farthest from the projected box centre.
void chooseEdge(int axis, const Vector3<float>& minimum, const Vector3<float>& maximum,
                const double modelView[16], const double projection[16], const int viewport[4],
                double start[3], double end[3])
{
    // Window coordinates in pixels; the depth is dropped because the choice depends on distance on
    // screen.
    auto project = [&](double x, double y, double z, double out[3]) {
        gluProject(x, y, z, modelView, projection, viewport, &out[0], &out[1], &out[2]);
        out[2] = 0.0;
    };
    const Vector3<float> centre = (minimum + maximum) * 0.5f;
    double c[3];
    project(centre.x, centre.y, centre.z, c);
    const float lo[3] = {minimum.x, minimum.y, minimum.z};
    const float hi[3] = {maximum.x, maximum.y, maximum.z};
    // The other two axes, the first changing fastest.
    const int u = axis == 0 ? 1 : 0;
    // Axis 0 gives u, v = y, z; axis 1 gives x, z; axis 2 gives x, y.
    const int v = axis == 2 ? 1 : 2;
    // Lower than any distance, so the first edge is taken at once and later ones must beat it.
    double best = -3.40282e38;
    for (int k = 0; k < 4; ++k) {
        double a[3], b[3];
        a[axis] = lo[axis];
        b[axis] = hi[axis];
        // Bit 0 of k picks the side along u and bit 1 the side along v: k = 1 is the edge at high
        // u and low v.
        a[u] = b[u] = (k & 1) ? hi[u] : lo[u];
        a[v] = b[v] = (k & 2) ? hi[v] : lo[v];
        double pa[3], pb[3];
        project(a[0], a[1], a[2], pa);
        project(b[0], b[1], b[2], pb);
        const double mx = 0.5 * (pa[0] + pb[0]) - c[0];
        const double my = 0.5 * (pa[1] + pb[1]) - c[1];
        const double distance = std::sqrt(mx * mx + my * my);
        // Strictly greater, so on a tie the earlier edge stays, which keeps the choice steady for
        // symmetric views.
        if (distance > best) {
            best = distance;
            for (int i = 0; i < 3; ++i) {
                // The result is in scene coordinates, not the projected ones used for comparing.
                start[i] = a[i];
                end[i] = b[i];
            }
        }
    }
}

}  // namespace

void qelGLUtil::renderLines(const Vector3<float>* points, unsigned int count, const Color4<float>& colour,
                            float width, unsigned int mode)
{
    pushOverlayState();
    // GL does not cull lines; this matters when mode names a filled primitive.
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glLineWidth(width);
    renderClientVertices(points, drawCount(count), mode);
    popOverlayState();
}

void qelGLUtil::renderPoints(const Vector3<float>* points, unsigned int count, const Color4<float>& colour,
                             float size)
{
    pushOverlayState();
    glDisable(GL_STENCIL_TEST);
    // Without the depth test the points show even where nearer geometry has been drawn.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 0.99999999);
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glPointSize(size);
    renderClientVertices(points, drawCount(count), GL_POINTS);
    popOverlayState();
}

// Frames the viewport. Identity modelview and a -1 to 1 projection put the quad's corners exactly
// in the viewport corners, whatever the scene's camera is.
void qelGLUtil::HighlightGLWindow(float r, float g, float b, float a)
{
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    if (a < 1.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4f(r, g, b, a);
    // The strips overlap, so a translucent frame gets denser towards the border: with a = 0.5 the
    // coverage is 0.5, then 0.75, then 0.875 where all three lie.
    for (float width : {6.0f, 4.0f, 2.0f}) {
        glLineWidth(width);
        drawQuad(Vector3<float>(-1, -1, 1), Vector3<float>(1, 1, 1), GL_LINE_LOOP);
    }
    glPopAttrib();
    // Projection and modelview have separate stacks, so each pop needs its own mode set first.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    // The attribute pop has just restored the caller's matrix mode; this overrides it, so the
    // function ends in modelview mode.
    glMatrixMode(GL_MODELVIEW);
}

namespace {

// The number labels' text widget, set up for one call.
qelTextWidget& numberLabel(const Color4<float>& colour)
{
    // One widget serves vertex and face labels alike, so a returned reference shows the colour of
    // the latest call.
    static qelTextWidget text;
    text.setFontFamily("TIMES", "NORMAL", "NORMAL", qelTextWidget::BitmapFont);
    text.setFontSize(11, 72);
    text.setRenderMode(qelTextWidget::Mode3D);
    text.setEnabled(true);
    text.setColor(colour);
    return text;
}

}  // namespace

void qelGLUtil::renderVerticesIDs(const std::vector<Vector3<float>>& vertices)
{
    if (vertices.empty())
        return;
    qelTextWidget& text = numberLabel(Color4<float>(1.0f, 1.0f, 1.0f, 1.0f));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        text.setPosition(vertices[i]);
        text.setText(std::to_string(i));
        text.render();
    }
}

void qelGLUtil::renderFacesIDs(const std::vector<Vector3<float>>& vertices,
                               const std::vector<qelFaceIndices3<unsigned int>>& triangles)
{
    if (vertices.empty() || triangles.empty())
        return;
    qelTextWidget& text = numberLabel(Color4<float>(1.0f, 1.0f, 0.0f, 1.0f));
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const qelFaceIndices3<unsigned int>& t = triangles[i];
        // A triangle with an index outside the vertices is skipped, but the numbering goes on, so
        // labels match positions in the triangle list.
        if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size())
            continue;
        // The centroid: corners (0,0,0), (3,0,0) and (0,3,0) put the label at (1,1,0).
        text.setPosition((vertices[t[0]] + vertices[t[1]] + vertices[t[2]]) * 0.33333334f);
        text.setText(std::to_string(i));
        text.render();
    }
}

// A band of constant width 20 that winds inward: the outer radius falls from 50 to about 20 while
// the angle reaches 20.8 radians, some 3.3 turns. Its 100 vertex pairs make 99 quads.
void qelGLUtil::drawSpiral(bool variant)
{
    glBegin(GL_QUAD_STRIP);
    for (int t = 0; t < 100; ++t) {
        const float c = static_cast<float>(t) / 100.0f;
        const float angle = 21.0f * c;
        const float cs = std::cos(angle), sn = std::sin(angle);
        glColor3f(1.0f - c, variant ? 0.8f : 0.2f, variant ? 0.5f * c : c);
        glNormal3f(50.0f * cs, 50.0f * sn, std::sqrt(0.75f));
        glVertex3f((30.0f - 30.0f * c) * cs, (30.0f - 30.0f * c) * sn, c - 0.45f);
        glVertex3f((50.0f - 30.0f * c) * cs, (50.0f - 30.0f * c) * sn, c - 0.5f);
    }
    glEnd();
}

void qelGLUtil::renderBox(const Vector3<float>& minimum, const Vector3<float>& maximum)
{
    Vector3<float> vertices[24];
    getBoxFaceVertices(minimum, maximum, vertices);
    renderBox(vertices);
}

// Expects 24 vertices, four for each of the six faces, in the order getBoxFaceVertices writes
// them.
void qelGLUtil::renderBox(const Vector3<float>* vertices)
{
    renderBoxFaces(vertices);
}

void qelGLUtil::renderBox(float size)
{
    const float h = 0.5f * size;
    renderBox(Vector3<float>(-h, -h, -h), Vector3<float>(h, h, h));
}

// Draws three short strokes at each corner, inward along the axes. With a box from 0 to 10 and
// divisor 5 the step is 2, so strokes along x run from 0 to 2 and from 10 to 8. The divisor must
// not be 0.
void qelGLUtil::renderBoxCorners(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                 const Vector3<float>& skew, float divisor)
{
    const float lo[3] = {minimum.x, minimum.y, minimum.z};
    const float hi[3] = {maximum.x, maximum.y, maximum.z};
    const float s[3] = {skew.x, skew.y, skew.z};
    // Eight corners, three axes and two end points make 48.
    Vector3<float> points[48];
    int n = 0;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the corner number choose the high side in x, y and z.
        const bool high[3] = {(corner & 1) != 0, (corner & 2) != 0, (corner & 4) != 0};
        float c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = high[i] ? hi[i] : lo[i];
        for (int axis = 0; axis < 3; ++axis) {
            float e[3];
            for (int i = 0; i < 3; ++i)
                e[i] = c[i] + s[i];
            const float step = (hi[axis] - lo[axis]) / divisor;
            // Overwrites the skewed value, so the skew bends a stroke sideways but leaves its
            // reach along its own axis unchanged.
            e[axis] = high[axis] ? c[axis] - step : c[axis] + step;
            points[n++] = Vector3<float>(c[0], c[1], c[2]);
            points[n++] = Vector3<float>(e[0], e[1], e[2]);
        }
    }
    renderClientVertices(points, 48, GL_LINES);
}

void qelGLUtil::renderTriangularCube(const Vector3<float>& minimum, const Vector3<float>& maximum, float x,
                                     float y, float z)
{
    Vector3<float> vertices[8];
    for (int i = 0; i < 8; ++i) {
        // The vertices must follow the order of kCornerSigns, because the shared triangles and
        // normals index corners by it.
        const Vector3<float>& s = qelBoxWidget::kCornerSigns[i];
        vertices[i] = Vector3<float>(s.x > 0 ? maximum.x : minimum.x, s.y > 0 ? maximum.y : minimum.y,
                                     s.z > 0 ? maximum.z : minimum.z);
    }
    glPushMatrix();
    glTranslatef(x, y, z);
    renderClientTrianglesWithNormals(vertices, qelBoxWidget::kCornerNormals, qelBoxWidget::kTriangles, 12);
    glPopMatrix();
}

void qelGLUtil::renderTriangularCube(float size, float x, float y, float z)
{
    const float h = 0.5f * size;
    renderTriangularCube(Vector3<float>(-h, -h, -h), Vector3<float>(h, h, h), x, y, z);
}

// The rectangle lies at q.z; p.z is not used. With p below q in x and y, the corners run
// counterclockwise seen from +z. In GL_POINTS mode just the corner q is drawn.
void qelGLUtil::drawQuad(const Vector3<float>& p, const Vector3<float>& q, unsigned int mode)
{
    const Vector3<float> corners[4] = {Vector3<float>(q.x, q.y, q.z), Vector3<float>(p.x, q.y, q.z),
                                       Vector3<float>(p.x, p.y, q.z), Vector3<float>(q.x, p.y, q.z)};
    renderClientVertices(corners, mode == GL_POINTS ? 1 : 4, mode);
}

void qelGLUtil::drawPlaneX(float x, const float minimum[3], const float maximum[3], float r, float g, float b,
                           float a)
{
    const float normal[3] = {-1, 0, 0};
    // The order runs counterclockwise seen from -x, so the front face agrees with the normal.
    // Entry 0 of minimum and maximum is not read.
    const Vector3<float> corners[4] = {
        Vector3<float>(x, maximum[1], minimum[2]), Vector3<float>(x, minimum[1], minimum[2]),
        Vector3<float>(x, minimum[1], maximum[2]), Vector3<float>(x, maximum[1], maximum[2])};
    polygonPlane(normal, corners, r, g, b, a);
}

void qelGLUtil::drawPlaneY(float y, const float minimum[3], const float maximum[3], float r, float g, float b,
                           float a)
{
    const float normal[3] = {0, -1, 0};
    const Vector3<float> corners[4] = {
        Vector3<float>(minimum[0], y, maximum[2]), Vector3<float>(minimum[0], y, minimum[2]),
        Vector3<float>(maximum[0], y, minimum[2]), Vector3<float>(maximum[0], y, maximum[2])};
    polygonPlane(normal, corners, r, g, b, a);
}

void qelGLUtil::drawPlaneZ(float z, const float minimum[3], const float maximum[3], float r, float g, float b,
                           float a)
{
    // Faces +z, whereas the X and Y planes face the negative direction; the corner order follows
    // suit.
    const float normal[3] = {0, 0, 1};
    const Vector3<float> corners[4] = {
        Vector3<float>(minimum[0], maximum[1], z), Vector3<float>(minimum[0], minimum[1], z),
        Vector3<float>(maximum[0], minimum[1], z), Vector3<float>(maximum[0], maximum[1], z)};
    polygonPlane(normal, corners, r, g, b, a);
}

// The caller allocates the image, and its size and channel count decide what is read. Other than
// 8-bit, continuous data of 1 to 4 channels returns false before GL is touched. (x, y) is the
// lower left corner in window coordinates.
bool qelGLUtil::getGLScreenshot(int x, int y, cv::Mat& image, bool flip, bool bgr)
{
    const int channels = image.channels();
    if (image.empty() || image.depth() != CV_8U || !image.isContinuous() || channels < 1 || channels > 4)
        return false;
    GLenum format = GL_RGB;
    GLint internalFormat = 3;
    getTextureFormat(channels, bgr, format, internalFormat);
    GLint readBuffer = GL_FRONT, packBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    // With a pack buffer bound, glReadPixels would take image.data as an offset into that buffer
    // instead of a memory address.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glReadBuffer(GL_FRONT);
    {
        // A continuous image has no gaps between rows, while GL's default pack alignment of 4
        // would stretch a 15-byte row of five RGB pixels to 16 and overrun the image.
        const qelTightPixelStore tight(qelTightPixelStore::Pack);
        glFlush();
        glFinish();
        glReadPixels(x, y, image.cols, image.rows, format, GL_UNSIGNED_BYTE, image.data);
    }
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    // GL delivers the bottom row first, OpenCV expects the top row first.
    if (flip)
        cv::flip(image, image, 0);
    return true;
}

void qelGLUtil::buildLineStar(float size)
{
    // Nine segments through the centre: the three axes, of length size, and six face diagonals,
    // longer by the square root of 2. Size 2 gives 2 and about 2.83.
    const float h = 0.5f * size;
    const float segments[9][6] = {{-h, 0, 0, h, 0, 0},  {0, 0, -h, 0, 0, h},  {0, -h, 0, 0, h, 0},
                                  {0, -h, -h, 0, h, h}, {0, -h, h, 0, h, -h}, {h, 0, -h, -h, 0, h},
                                  {-h, -h, 0, h, h, 0}, {h, -h, 0, -h, h, 0}, {-h, 0, -h, h, 0, h}};
    glBegin(GL_LINES);
    for (const auto& s : segments) {
        glVertex3f(s[0], s[1], s[2]);
        glVertex3f(s[3], s[4], s[5]);
    }
    glEnd();
}

void qelGLUtil::renderLineStar(float size, float width, float r, float g, float b)
{
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);
    // Pulls the star slightly towards the viewer, so it wins over surfaces at the same depth.
    glDepthRange(0.0, 0.999);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(width);
    glColor3f(r, g, b);
    buildLineStar(size);
    // Reset by hand, since the depth range belongs to GL_VIEWPORT_BIT, which is not pushed above.
    // It becomes GL's default, not the caller's earlier range.
    glDepthRange(0.0, 1.0);
    glPopAttrib();
}

void qelGLUtil::drawSolidCylinder(const Vector3<float>& from, const Vector3<float>& to, float baseRadius,
                                  float topRadius, bool wireframe)
{
    GLUquadric* quadric = newQuadric(wireframe);
    if (!quadric)
        return;
    glPushMatrix();
    glTranslatef(from.x, from.y, from.z);
    const Vector3<float> d = to - from;
    // After the move to the start point, local +z runs along the axis, so the helper can build the
    // cylinder upright.
    rotateZOnto(d);
    cappedCylinder(quadric, baseRadius, topRadius, d.length(), 32);
    glPopMatrix();
    gluDeleteQuadric(quadric);
}

// Uses the caller's quadric with its draw style and does not free it; the orientation is left at
// GLU_OUTSIDE.
void qelGLUtil::drawSolidCylinder(float x0, float y0, float z0, float x1, float y1, float z1,
                                  float baseRadius, float topRadius, int slices, GLUquadric* quadric)
{
    if (!quadric)
        return;
    Vector3<float> d(x1 - x0, y1 - y0, z1 - z0);
    // Both components of the rotation axis below are multiplied by d.z, so an exact 0 would leave
    // no axis to turn about.
    if (d.z == 0.0f)
        d.z = 1e-8f;
    const float length = d.length();
    glPushMatrix();
    glTranslatef(x0, y0, z0);
    if (d.x != 0.0f || d.y != 0.0f) {
        float angle = std::acos(d.z / length) * kDegreesPerRadian;
        // For a negative d.z the axis below flips as well, and the two signs cancel: d = (1, 0,
        // -1) gives -135 degrees about -y, the same as 135 about +y.
        if (d.z < 0.0f)
            angle = -angle;
        glRotatef(angle, -d.z * d.y, d.z * d.x, 0.0f);
    } else if (d.z < 0.0f) {
        glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    }
    cappedCylinder(quadric, baseRadius, topRadius, length, slices);
    glPopMatrix();
}

void qelGLUtil::drawSolidCylinder(const Vector3<float>& from, const Vector3<float>& to, float baseRadius,
                                  float topRadius, int slices, bool wireframe)
{
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    GLUquadric* quadric = newQuadric(wireframe);
    // A null quadric draws nothing there, and control still reaches the glPopAttrib that matches
    // the push.
    drawSolidCylinder(from.x, from.y, from.z, to.x, to.y, to.z, baseRadius, topRadius, slices, quadric);
    if (quadric)
        gluDeleteQuadric(quadric);
    glPopAttrib();
}

// The tip lands exactly on the end point. The head is 4 radii long, so the arrow must be at least
// that long or the shaft length turns negative. Length 10 and radius 0.5 give a shaft from 0 to 8
// and a cone from 8 to 10.
void qelGLUtil::drawArrow(float x0, float y0, float z0, float x1, float y1, float z1, float radius,
                          int slices, GLUquadric* quadric)
{
    if (!quadric)
        return;
    const Vector3<float> d(x1 - x0, y1 - y0, z1 - z0);
    const float length = d.length();
    const float head = 4.0f * radius;
    glPushMatrix();
    glTranslatef(x0, y0, z0);
    rotateZOnto(d);
    glTranslatef(0.0f, 0.0f, length - head);
    gluQuadricOrientation(quadric, GLU_OUTSIDE);
    gluCylinder(quadric, 2.0f * radius, 0.0, head, slices, 1);
    gluQuadricOrientation(quadric, GLU_INSIDE);
    gluDisk(quadric, 0.0, 2.0f * radius, slices, 1);
    // Steps back from the base of the head to the start point for the shaft.
    glTranslatef(0.0f, 0.0f, head - length);
    gluQuadricOrientation(quadric, GLU_OUTSIDE);
    gluCylinder(quadric, radius, radius, length - head, slices, 1);
    gluQuadricOrientation(quadric, GLU_INSIDE);
    gluDisk(quadric, 0.0, radius, slices, 1);
    glPopMatrix();
}

void qelGLUtil::drawArrow(const Vector3<float>& from, const Vector3<float>& to, float radius, int slices,
                          bool wireframe)
{
    GLUquadric* quadric = newQuadric(wireframe);
    if (!quadric)
        return;
    drawArrow(from.x, from.y, from.z, to.x, to.y, to.z, radius, slices, quadric);
    gluDeleteQuadric(quadric);
}

void qelGLUtil::setGLMaterial(float r, float g, float b, float a, float ambient, float diffuse,
                              float specular, float shininess)
{
    // The factors scale the colour but not the alpha: r = 0.5 with ambient 0.4 gives 0.2.
    const float ka[4] = {r * ambient, g * ambient, b * ambient, a};
    const float kd[4] = {r * diffuse, g * diffuse, b * diffuse, a};
    const float ks[4] = {r * specular, g * specular, b * specular, a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ka);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kd);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, ks);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    // From here glColor drives the properties chosen by glColorMaterial, ambient and diffuse by
    // default.
    glEnable(GL_COLOR_MATERIAL);
}

void qelGLUtil::setGLMaterialToDefaultState()
{
    const float zero[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    // Ends the tracking that setGLMaterial turned on, so later glColor calls leave the material
    // alone.
    glDisable(GL_COLOR_MATERIAL);
}

// Reads the modelview current at the call, so the scene's view must be loaded, as for the two
// variants below. With an unrotated view the result is (dx, dy, 0).
Vector3<float> qelGLUtil::getDraggedPos_XY(float dx, float dy)
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return dragged(m, Vector3<float>(m[10] * dx, dy, -m[2] * dx));
}

Vector3<float> qelGLUtil::getDraggedPos_XZ(float dx, float dy)
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Weighted by how far y and x point at the viewer. Seen from above, with m[6] = 1 and m[2] =
    // 0, the result is (dx, 0, -dy); in an unrotated view the plane is edge-on and the result is
    // zero.
    return dragged(m, Vector3<float>(m[6] * dx + m[2] * dy, m[6] * dy - m[2] * dx, 0.0f));
}

Vector3<float> qelGLUtil::getDraggedPos_YZ(float dx, float dy)
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // With x pointing at the viewer, y to the right and z up, m[2] is 1 and the result is (0, dx,
    // dy).
    return dragged(m, Vector3<float>(m[2] * dx - m[6] * dy, m[6] * dx + m[2] * dy, 0.0f));
}

qelGLInfoStruct qelGLUtil::getGLInfo()
{
    qelGLInfoStruct info;
    // The string query runs as the argument, before the body, so the error check follows it
    // directly. An error still pending from earlier GL work would be reported under the first
    // name. The value is passed on even then.
    auto text = [](const GLubyte* value, const char* name) {
        if (glGetError() != GL_NO_ERROR)
            std::cout << name << ": Not Available\n";
        return value;
    };
    info.vendor = text(glGetString(GL_VENDOR), "GL_VENDOR");
    info.renderer = text(glGetString(GL_RENDERER), "GL_RENDERER");
    info.version = text(glGetString(GL_VERSION), "GL_VERSION");
    info.extensions = text(glGetString(GL_EXTENSIONS), "GL_EXTENSIONS");
    info.gluVersion = text(gluGetString(GLU_VERSION), "GLU_VERSION");
    info.gluExtensions = text(gluGetString(GLU_EXTENSIONS), "GLU_EXTENSIONS");
    // Ties each GL name to the field it fills, so a further integer limit needs just one more row.
    const std::pair<GLenum, int*> integers[] = {
        {GL_MAX_LIGHTS, &info.maxLights},
        {GL_MAX_CLIP_PLANES, &info.maxClipPlanes},
        {GL_MAX_MODELVIEW_STACK_DEPTH, &info.maxModelViewStackDepth},
        {GL_MAX_PROJECTION_STACK_DEPTH, &info.maxProjectionStackDepth},
        {GL_MAX_TEXTURE_STACK_DEPTH, &info.maxTextureStackDepth},
        {GL_MAX_NAME_STACK_DEPTH, &info.maxNameStackDepth},
        {GL_MAX_ATTRIB_STACK_DEPTH, &info.maxAttribStackDepth},
        {GL_MAX_TEXTURE_SIZE, &info.maxTextureSize},
        {GL_MAX_LIST_NESTING, &info.maxListNesting},
        {GL_MAX_EVAL_ORDER, &info.maxEvalOrder},
        {GL_AUX_BUFFERS, &info.auxBuffers},
        {GL_RED_BITS, &info.redBits},
        {GL_BLUE_BITS, &info.blueBits},
        {GL_GREEN_BITS, &info.greenBits},
        {GL_ALPHA_BITS, &info.alphaBits},
        {GL_DEPTH_BITS, &info.depthBits},
        {GL_STENCIL_BITS, &info.stencilBits},
    };
    for (const auto& [name, value] : integers)
        glGetIntegerv(name, value);
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    info.maxViewportWidth = viewport[0];
    info.maxViewportHeight = viewport[1];
    float range[2] = {0, 0};
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    // GL returns the minimum first and the maximum second. Fractions are cut off: a smallest size
    // of 0.5 is stored as 0.
    info.pointSizeMax = static_cast<int>(range[1]);
    info.pointSizeMin = static_cast<int>(range[0]);
    glGetFloatv(GL_POINT_SIZE_GRANULARITY, &info.pointSizeGranularity);
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    info.lineWidthMax = static_cast<int>(range[1]);
    info.lineWidthMin = static_cast<int>(range[0]);
    glGetFloatv(GL_LINE_WIDTH_GRANULARITY, &info.lineWidthGranularity);
    return info;
}

// Picks among the four edges parallel to x; start receives the end at minimum.x and end the one at
// maximum.x. The y and z variants work alike on their axes.
void qelGLUtil::ChooseXForDottedLine(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                     const double modelView[16], const double projection[16],
                                     const int viewport[4], double start[3], double end[3])
{
    chooseEdge(0, minimum, maximum, modelView, projection, viewport, start, end);
}

void qelGLUtil::ChooseYForDottedLine(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                     const double modelView[16], const double projection[16],
                                     const int viewport[4], double start[3], double end[3])
{
    chooseEdge(1, minimum, maximum, modelView, projection, viewport, start, end);
}

void qelGLUtil::ChooseZForDottedLine(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                     const double modelView[16], const double projection[16],
                                     const int viewport[4], double start[3], double end[3])
{
    chooseEdge(2, minimum, maximum, modelView, projection, viewport, start, end);
}

namespace {

// The ruler's label text: the coordinate truncated to an int, saturated at
// the int range (a float cast beyond it is undefined).
std::string rulerLabel(double value)
{
    // Truncation goes towards zero: 2.7 shows as 2 and -2.7 as -2. NaN must be kept out by the
    // caller, as no comparison below would catch it.
    const double t = std::trunc(value);
    const int v = t >= double(INT_MAX) ? INT_MAX : t <= double(INT_MIN) ? INT_MIN : static_cast<int>(t);
    return toStringWithPrecision(v, 3);
}

qelTextWidget& rulerText()
{
    // Font and mode are set once, in the initialiser; the colour is set by each renderDottedLine
    // call.
    static qelTextWidget text = [] {
        qelTextWidget t(0, "");
        t.setFontFamily("ARIAL", "BOLD", "NORMAL", qelTextWidget::BitmapFont);
        t.setFontSize(10, 72);
        t.setRenderMode(qelTextWidget::Mode3D);
        t.setEnabled(true);
        return t;
    }();
    return text;
}

}  // namespace

// Draws a ruler from p0 to p1 on which the values a to b are spread evenly. Three point sizes mark
// minor ticks, major ticks and the ends.
void qelGLUtil::renderDottedLine(const Vector3<float>& p0, const Vector3<float>& p1, float a, float b,
                                 float step, const Color4<float>& pointColour,
                                 const Color4<float>& textColour, float pointSize, bool labelX, bool labelY,
                                 bool labelZ)
{
    const bool labels = labelX || labelY || labelZ;
    // If several flags are set, x wins over y and y over z. Labels show the coordinate of the
    // point itself, not its value between a and b.
    const int axis = labelX ? 0 : labelY ? 1 : 2;
    qelTextWidget& text = rulerText();
    text.setColor(textColour);
    auto label = [&](const Vector3<double>& p) {
        const double value = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        if (!labels || std::isnan(value))
            return;
        text.setPosition(Vector3<float>(float(p.x), float(p.y), float(p.z)));
        text.setText(rulerLabel(value));
        text.render();
        // Puts the point colour back for the ticks drawn after a label.
        glColor4f(pointColour.r, pointColour.g, pointColour.b, pointColour.a);
    };
    auto draw = [](const std::vector<Vector3<float>>& points, float size) {
        glPointSize(size);
        renderClientVertices(points.data(), static_cast<int>(points.size()), GL_POINTS);
    };

    // Double precision throughout: a float value stops growing once the step
    // falls below its spacing, and counting by index ends every loop.
    const double lo = a, hi = b;
    const Vector3<double> start(p0.x, p0.y, p0.z), end(p1.x, p1.y, p1.z);
    // Requiring hi > lo also keeps the division by hi - lo below away from zero.
    const bool ranged = std::isfinite(lo) && std::isfinite(hi) && hi > lo && std::isfinite(start.x) &&
                        std::isfinite(start.y) && std::isfinite(start.z) && std::isfinite(end.x) &&
                        std::isfinite(end.y) && std::isfinite(end.z);
    double major = step;
    // A step that is zero, negative, NaN or infinite is replaced by a fifth of the range.
    if (!(major > 0.0) || !std::isfinite(major))
        major = (hi - lo) / 5.0;

    glPushAttrib(GL_POINT_BIT);
    glColor4f(pointColour.r, pointColour.g, pointColour.b, pointColour.a);
    std::vector<Vector3<float>> points;
    Vector3<double> origin = start;
    if (ranged && major > 0.0) {
        // A step too fine for the range is coarsened tenfold until the tick count fits, so ticks
        // stay on round multiples of the step.
        while ((hi - lo) / major > kMaxRulerTicks)
            major *= 10.0;
        // dir is the movement per unit of value and origin the place of value 0. For values 2 to
        // 12 from x = 0 to x = 20, dir is 2 and origin -4, so value 5 lies at x = 6.
        const Vector3<double> dir = (end - start) / (hi - lo);
        origin = start - dir * lo;
        auto at = [&](double t) { return origin + dir * t; };
        auto toFloat = [](const Vector3<double>& p) {
            return Vector3<float>(float(p.x), float(p.y), float(p.z));
        };

        const double quarter = major / 4.0;
        // The first multiple of major past lo: with major 5, lo = 3 gives 5, lo = 10 gives 15 and
        // lo = -7 gives -5.
        double first = lo > 0.0    ? lo - std::fmod(lo, major) + major
                       : lo == 0.0 ? major
                                   : lo + std::fmod(-lo, major);
        // A tick closer than a quarter step would crowd the start label: for lo = 4 and major 5
        // the tick at 5 is passed over for 10. It also moves on when a negative lo is itself a
        // multiple.
        if (first - lo < quarter)
            first += major;
        const double minor = major / 10.0;
        // fmod keeps the sign of lo, so a negative lo already rounds up towards zero: with minor
        // 0.5, -7.2 gives -7 and 3 gives 3.5.
        const double firstMinor = lo - std::fmod(lo, minor) + (lo > 0.0 ? minor : 0.0);

        for (int i = 0; i <= kMaxRulerTicks && first + i * major < hi; ++i)
            points.push_back(toFloat(at(first + i * major)));
        draw(points, pointSize + 1.0f);
        // Labels stop a quarter step before hi to leave room for the end label, though the tick
        // itself is still drawn.
        for (int i = 0; i <= kMaxRulerTicks && first + i * major + quarter < hi; ++i)
            label(at(first + i * major));
        label(start);
        label(end);
        points.clear();
        // Minor ticks also fall on the major ones, whose larger points remain visible around them.
        for (int i = 0; i <= 10 * (kMaxRulerTicks + 1) && firstMinor + i * minor < hi; ++i)
            points.push_back(toFloat(at(firstMinor + i * minor)));
        draw(points, pointSize);
    } else {
        label(start);
        label(end);
    }
    points.assign({p0, p1});
    // Opposite signs mean value 0 lies strictly inside the range, so it is marked as large as the
    // ends.
    if (ranged && lo * hi < 0.0)
        points.push_back(Vector3<float>(float(origin.x), float(origin.y), float(origin.z)));
    draw(points, pointSize + 4.0f);
    glPopAttrib();
}

}  // namespace QVD
