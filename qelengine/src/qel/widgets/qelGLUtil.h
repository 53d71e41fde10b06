#pragma once
// Static drawing and query helpers on the current GL context (compatibility
// profile with GLU). Functions that push attributes or matrices restore them;
// the others leave what they set (colour, normal, line width, material) as
// they set it.
#include <opencv2/core.hpp>

#include <vector>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

struct GLUquadric;

namespace QVD {

// What getGLInfo reads of the implementation; the texts belong to GL.
struct qelGLInfoStruct
{
    const unsigned char* vendor = nullptr;
    const unsigned char* renderer = nullptr;
    // Not filled by getGLInfo.
    const unsigned char* reserved = nullptr;
    const unsigned char* extensions = nullptr;
    const unsigned char* version = nullptr;
    const unsigned char* gluExtensions = nullptr;
    const unsigned char* gluVersion = nullptr;
    int maxLights = 0;
    int maxClipPlanes = 0;
    int maxModelViewStackDepth = 0;
    int maxProjectionStackDepth = 0;
    int maxTextureStackDepth = 0;
    int maxNameStackDepth = 0;
    int maxAttribStackDepth = 0;
    int maxTextureSize = 0;
    int maxListNesting = 0;
    int maxEvalOrder = 0;
    int maxViewportWidth = 0;
    int maxViewportHeight = 0;
    int auxBuffers = 0;
    int pointSizeMax = 0;
    int pointSizeMin = 0;
    float pointSizeGranularity = 0.0f;
    int lineWidthMax = 0;
    int lineWidthMin = 0;
    float lineWidthGranularity = 0.0f;
    int redBits = 0;
    int blueBits = 0;
    int greenBits = 0;
    int alphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
};

class qelGLUtil
{
public:
    qelGLUtil() = delete;

    // Each vertex's index drawn at the vertex (white bitmap Times 11).
    static void renderVerticesIDs(const std::vector<Vector3<float>>& vertices);
    // Each triangle's index drawn at its centroid (yellow); triangles that
    // point past the vertices are skipped.
    static void renderFacesIDs(const std::vector<Vector3<float>>& vertices,
                               const std::vector<qelFaceIndices3<unsigned int>>& triangles);

    // count points as line primitives of the GL mode (GL_LINES, GL_LINE_LOOP ...),
    // unlit, in one colour and width.
    static void renderLines(const Vector3<float>* points, unsigned int count, const Color4<float>& colour,
                            float width, unsigned int mode);
    // count points of one colour and size, unlit, over everything (no depth test).
    static void renderPoints(const Vector3<float>* points, unsigned int count, const Color4<float>& colour,
                             float size);

    // Frames the whole viewport with three lines of widths 6, 4 and 2.
    static void HighlightGLWindow(float r, float g, float b, float a);
    // A coloured demonstration spiral as one quad strip.
    static void drawSpiral(bool variant);

    // The axis-aligned box as six quads with face normals and cube-map
    // texture coordinates (the corner sign patterns).
    static void renderBox(const Vector3<float>& minimum, const Vector3<float>& maximum);
    // Six quads from 24 vertices, four per face in the order +Z, +X, +Y, -X, -Y, -Z.
    static void renderBox(const Vector3<float>* vertices);
    // The box of edge size about the origin.
    static void renderBox(float size);
    // Three lines at each corner along x, y and z, each an axis's extent over
    // the divisor long, offset by the skew on the other two axes.
    static void renderBoxCorners(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                 const Vector3<float>& skew, float divisor);
    // The box as 12 smooth-normal triangles, moved by (x, y, z).
    static void renderTriangularCube(const Vector3<float>& minimum, const Vector3<float>& maximum, float x,
                                     float y, float z);
    static void renderTriangularCube(float size, float x, float y, float z);
    // The rectangle spanned by p and q in the plane z = q.z; GL_POINTS draws its first corner only.
    static void drawQuad(const Vector3<float>& p, const Vector3<float>& q, unsigned int mode);
    // Coloured rectangles in the planes x, y or z = value between minimum and maximum.
    static void drawPlaneX(float x, const float minimum[3], const float maximum[3], float r, float g, float b,
                           float a);
    static void drawPlaneY(float y, const float minimum[3], const float maximum[3], float r, float g, float b,
                           float a);
    static void drawPlaneZ(float z, const float minimum[3], const float maximum[3], float r, float g, float b,
                           float a);

    // Reads the front buffer from window point (x, y) (lower left) into the
    // image, which gives the width and height; with flip the first row is the
    // top. False, reading nothing, unless the image is 8-bit, continuous and of
    // 1 to 4 channels.
    static bool getGLScreenshot(int x, int y, cv::Mat& image, bool flip, bool bgr);

    // Nine segments through the origin: the axes and both diagonals of each
    // coordinate plane, half size long each way.
    static void buildLineStar(float size);
    static void renderLineStar(float size, float width, float r, float g, float b);

    // A capped cylinder (or truncated cone) from one point to another, 32 slices.
    static void drawSolidCylinder(const Vector3<float>& from, const Vector3<float>& to, float baseRadius,
                                  float topRadius, bool wireframe);
    static void drawSolidCylinder(float x0, float y0, float z0, float x1, float y1, float z1,
                                  float baseRadius, float topRadius, int slices, GLUquadric* quadric);
    // Its own quadric and saved enable, depth and current state.
    static void drawSolidCylinder(const Vector3<float>& from, const Vector3<float>& to, float baseRadius,
                                  float topRadius, int slices, bool wireframe);
    // An arrow from the first point to the second: a shaft of the radius and
    // a head twice as wide, four radii long.
    static void drawArrow(float x0, float y0, float z0, float x1, float y1, float z1, float radius,
                          int slices, GLUquadric* quadric);
    static void drawArrow(const Vector3<float>& from, const Vector3<float>& to, float radius, int slices,
                          bool wireframe);

    // Front-and-back material from one colour and three factors; colour material on.
    static void setGLMaterial(float r, float g, float b, float a, float ambient, float diffuse,
                              float specular, float shininess);
    // A zero material; colour material off.
    static void setGLMaterialToDefaultState();

    // The displacement in the model's frame of a window drag (dx, dy) in a plane.
    static Vector3<float> getDraggedPos_XY(float dx, float dy);
    static Vector3<float> getDraggedPos_XZ(float dx, float dy);
    static Vector3<float> getDraggedPos_YZ(float dx, float dy);

    static qelGLInfoStruct getGLInfo();

    // The box edge along one axis farthest (on screen) from the box centre:
    // where a dimension ruler reads best. Start and end go to the out arrays.
    static void ChooseXForDottedLine(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                     const double modelView[16], const double projection[16],
                                     const int viewport[4], double start[3], double end[3]);
    static void ChooseYForDottedLine(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                     const double modelView[16], const double projection[16],
                                     const int viewport[4], double start[3], double end[3]);
    static void ChooseZForDottedLine(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                     const double modelView[16], const double projection[16],
                                     const int viewport[4], double start[3], double end[3]);

    // A ruler from p0 (value a) to p1 (value b): major ticks at the multiples
    // of step (one fifth of the range when step is not positive) with labels,
    // ten minor ticks per step and large end points (and the point of value 0
    // when the range crosses it). A label shows its point's x, y or z, the
    // first flag set, as an integer; with no flag set there are no labels. A
    // step too fine for the range is widened ten times until at most
    // kMaxRulerTicks major ticks remain; a range that is empty, inverted or
    // not finite draws its end points and their labels only.
    static void renderDottedLine(const Vector3<float>& p0, const Vector3<float>& p1, float a, float b,
                                 float step, const Color4<float>& pointColour,
                                 const Color4<float>& textColour, float pointSize, bool labelX, bool labelY,
                                 bool labelZ);
    static constexpr int kMaxRulerTicks = 1000;
};

}  // namespace QVD
