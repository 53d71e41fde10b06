/*
 * Draws a view's background as a gradient or a textured quad, and manages the texture behind the
 * quad. The setters store a layout in four flags, and render() turns these into one of three
 * drawing paths. An image has no flag of its own: it uses the horizontal layout with an enabled
 * texture, and the same path draws a gradient when that texture is absent, disabled or has no GL
 * id. Loading, replacing and freeing images call into GL, so they need the view's context current,
 * as render() does.
 */
#include "qel/widgets/qelWinBackgroundWidget.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "qel/render/qelTexture2D.h"
#include "qel/render/waitForGpuFence.h"

namespace QVD {

// Runs whenever m_texture lets go of a texture, through unloadImage, setTexture or the destructor.
// The GL texture has to be deleted first, while the object that holds its id still exists.
void qelWinBackgroundWidget::TextureDeleter::operator()(qelTexture2D* texture) const
{
    texture->setEnabled(false);
    texture->deleteTexture();
    delete texture;
}

qelWinBackgroundWidget::qelWinBackgroundWidget(unsigned int id, const std::string& label)
    : m_id(id), m_label(label)
{}

qelWinBackgroundWidget::~qelWinBackgroundWidget() = default;

void qelWinBackgroundWidget::setColor1(float r, float g, float b, float a)
{
    m_colour1[0] = r;
    m_colour1[1] = g;
    m_colour1[2] = b;
    m_colour1[3] = a;
}

void qelWinBackgroundWidget::setColor2(float r, float g, float b, float a)
{
    m_colour2[0] = r;
    m_colour2[1] = g;
    m_colour2[2] = b;
    m_colour2[3] = a;
}

// Clears the whole layout so that each setter starts from none. With no flag set, render() would
// draw nothing, so a setter must set one afterwards.
void qelWinBackgroundWidget::reset()
{
    m_centered = m_horizontal = m_vertical = m_radial = false;
}

// A held texture can stay enabled here, and in the radial layout, because those drawing paths do
// not look at it.
void qelWinBackgroundWidget::setCenteredGradient()
{
    reset();
    m_centered = true;
}

void qelWinBackgroundWidget::setHorizontalGradient()
{
    reset();
    m_horizontal = true;
    // Without this the quad path would go on showing the image instead of the gradient.
    if (m_texture)
        m_texture->setEnabled(false);
}

void qelWinBackgroundWidget::setVerticalGradient()
{
    reset();
    // render() reaches the quad through m_horizontal, so that flag is needed as well; m_vertical
    // then just changes the order of the corner colours.
    m_horizontal = m_vertical = true;
    if (m_texture)
        m_texture->setEnabled(false);
}

void qelWinBackgroundWidget::setRadialGradient()
{
    reset();
    m_radial = true;
}

void qelWinBackgroundWidget::setToImage()
{
    // Returning before reset() keeps the current layout when there is no image to show.
    if (!m_texture)
        return;
    reset();
    m_horizontal = true;
    m_texture->setEnabled(true);
}

void qelWinBackgroundWidget::setTexture(qelTexture2D* texture)
{
    m_texture.reset(texture);
}

qelTexture2D& qelWinBackgroundWidget::texture()
{
    if (!m_texture)
        m_texture.reset(new qelTexture2D(m_id, m_label));
    return *m_texture;
}

// Needs m_texture to exist. The sampling choices are stored on the texture object, and renderQuad
// calls the matching update methods while the texture is bound.
void qelWinBackgroundWidget::useImageTexture()
{
    m_texture->setTextureWrapMode(1);
    m_texture->setLargestSupportedAnisotropyEnabled(true);
    m_texture->setMipMapFilteringEnabled(true);
    m_texture->setLinearFilteringEnabled(true);
    m_texture->setEnabled(true);
    setToImage();
}

bool qelWinBackgroundWidget::loadImage(const std::string& path, std::string* reason)
{
    // Has to be read before texture(), which creates the missing object and would make this true
    // every time.
    const bool hadTexture = m_texture != nullptr;
    qelTexture2D& t = texture();
    const bool read = t.loadImage(path, true, reason);
    if (!read || !t.createTexture2D()) {
        // Written only when reading succeeded, so that a message from the failed read is not
        // replaced.
        if (read && reason)
            *reason = "the picture cannot be made a texture";
        // A texture made for this file only must not stay behind as an empty image.
        if (!hadTexture)
            m_texture.reset();
        return false;
    }
    useImageTexture();
    m_imagePath = path;
    return true;
}

bool qelWinBackgroundWidget::setImage(const cv::Mat& image)
{
    qelTexture2D& t = texture();
    if (!t.setImage(image, true))
        return false;
    // With a GL texture already present, this path leaves the layout and the enabled flag alone. A
    // new frame sent while a gradient is showing therefore does not bring the image into view;
    // setToImage does.
    if (glIsTexture(t.getTextureId()))
        return t.updateTexture2D();
    if (!t.createTexture2D())
        return false;
    useImageTexture();
    return true;
}

bool qelWinBackgroundWidget::unloadImage()
{
    if (!m_texture)
        return false;
    // If the image layout was active, m_horizontal stays set, so the next render() draws the
    // horizontal gradient.
    m_texture.reset();
    return true;
}

void qelWinBackgroundWidget::render()
{
    if (!m_enabled)
        return;
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    double a = 1.0, b = 1.0, c = 1.0;
    if (m_texture && m_fitToView) {
        const cv::Mat& image = m_texture->getImage();
        if (image.cols > 0 && image.rows > 0) {
            a = double(viewport[2]) / image.cols;
            b = double(viewport[3]) / image.rows;
            // The smaller scale is the one at which the whole image fits. A 400 x 400 image in an
            // 800 x 600 viewport gives a = 2, b = 1.5 and c = 1.5, so the projection spans 1.333
            // by 1 to each side and the unit square covers the middle 600 x 600 pixels. Without an
            // image all three stay 1 and the square fills the viewport.
            c = std::min(a, b);
        }
    }
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-a / c, a / c, -b / c, b / c, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_ALPHA_TEST);
    // With the depth test off GL writes no depth either, so the background cannot hide what is
    // drawn after it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glNormal3d(0, 0, 1);
    // The drawing paths pass client memory pointers. With a buffer still bound, GL would take
    // those addresses as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    if (m_centered)
        renderCentered();
    else if (m_horizontal)
        renderQuad();
    else if (m_radial)
        renderRadial();

    // Undoes the pushes in reverse order: the enable bits, the modelview matrix, the projection
    // matrix, and last the transform state with the caller's matrix mode.
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

namespace {

// Takes two floats per position and four per colour, tightly packed. A null indices pointer draws
// the first count vertices in order.
void drawColoured(const float* positions, const float* colours, GLenum mode, GLsizei count,
                  const unsigned int* indices)
{
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glColorPointer(4, GL_FLOAT, 0, colours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    waitForGpuFence();
    if (indices)
        glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
    else
        glDrawArrays(mode, 0, count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void copyColour(float* to, const float* from)
{
    std::copy(from, from + 4, to);
}

// Counter-clockwise from the lower left corner; the texture coordinates and corner colours in
// renderQuad follow this order.
const float kSquare[8] = {-1, -1, 1, -1, 1, 1, -1, 1};

}  // namespace

void qelWinBackgroundWidget::renderCentered() const
{
    const float positions[10] = {-1, -1, 1, -1, 1, 1, -1, 1, 0, 0};
    float colours[20];
    for (int i = 0; i < 4; ++i)
        copyColour(colours + 4 * i, m_colour1);
    copyColour(colours + 16, m_colour2);
    // Four triangles meet at vertex 4, the centre, so colour 2 fades evenly to every edge. They
    // all wind counter-clockwise, which matters because render() does not turn face culling off.
    static const unsigned int indices[12] = {3, 0, 4, 2, 3, 4, 2, 4, 1, 1, 4, 0};
    drawColoured(positions, colours, GL_TRIANGLES, 12, indices);
}

void qelWinBackgroundWidget::renderQuad() const
{
    static const unsigned int indices[4] = {0, 1, 2, 3};
    if (m_texture && m_texture->isEnabled() && m_texture->getTextureId() != 0) {
        static const float texCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        glActiveTexture(GL_TEXTURE0);
        m_texture->bindTexture();
        m_texture->updateLargestSupportedAnisotropy();
        m_texture->updateFilteringOption();
        m_texture->updateTextureWrap();
        m_texture->updateTextureEnvMode();
        m_texture->enableGLTexture();
        // White keeps the picture's own colours if the texture environment multiplies by the
        // current colour.
        glColor4f(1, 1, 1, 1);
        glVertexPointer(2, GL_FLOAT, 0, kSquare);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        waitForGpuFence();
        glDrawElements(GL_QUADS, 4, GL_UNSIGNED_INT, indices);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glActiveTexture(GL_TEXTURE0);
        m_texture->unbindTexture();
        m_texture->disableGLTexture();
        return;
    }
    // Vertical: left edge colour 1, right edge colour 2; else bottom colour 2, top colour 1.
    const float* order[4] = {m_colour2, m_colour2, m_colour1, m_colour1};
    if (m_vertical) {
        order[0] = m_colour1;
        order[1] = m_colour2;
        order[2] = m_colour2;
        order[3] = m_colour1;
    }
    float colours[16];
    for (int i = 0; i < 4; ++i)
        copyColour(colours + 4 * i, order[i]);
    drawColoured(kSquare, colours, GL_QUADS, 4, indices);
}

// Draws a fan with its centre in colour 2 and its rim in colour 1. As the rim has radius 2, the
// middle of a window edge, at distance 1, shows an equal mix of both when the projection is not
// stretched.
void qelWinBackgroundWidget::renderRadial() const
{
    // Radius 2 keeps the rim outside the window's corners (at sqrt 2).
    float positions[73 * 2];
    float colours[73 * 4];
    positions[0] = positions[1] = 0.0f;
    copyColour(colours, m_colour2);
    positions[2] = 2.0f;
    positions[3] = 0.0f;
    for (int i = 1; i < 73; ++i) {
        // Vertex 1 is already placed at angle 0. The others sit at i * 5 degrees, so vertex 2 is
        // at 10 and vertex 72 at 360, which closes the fan on vertex 1.
        if (i >= 2) {
            const double theta = i * 2.0 * M_PI / 72.0;
            positions[2 * i] = float(2.0 * std::cos(theta));
            positions[2 * i + 1] = float(2.0 * std::sin(theta));
        }
        copyColour(colours + 4 * i, m_colour1);
    }
    drawColoured(positions, colours, GL_TRIANGLE_FAN, 73, nullptr);
}

}  // namespace QVD
