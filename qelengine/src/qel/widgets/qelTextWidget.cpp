/*
 * Renders text with FTGL fonts, in window space or at a projected scene position. Each font kind
 * has its own slot in m_fonts, m_fontType selects the active one, and m_layout holds a plain
 * pointer to a font it does not own. The code therefore detaches the layout before a font is
 * replaced or destroyed. Text is turned into valid UTF-8 when set, so drawing and measuring can
 * pass it to FTGL as it is. Copies build their own fonts, since the fonts belong to one widget.
 */
#include "qel/widgets/qelTextWidget.h"

#include <GL/glew.h>
#include <FTGL/ftgl.h>

#include <algorithm>
#include <cmath>

#include "qel/render/qelGLCamera.h"
#include "qel/render/qelTexture2D.h"
#include "qel/widgets/qelEmbeddedFonts.h"

namespace QVD {

namespace {

// A path takes precedence over the memory block. FTGL does not copy the block, so it must outlive
// the font.
template <class Font>
FTFont* makeFont(const char* path, const unsigned char* data, std::size_t size)
{
    return path ? new Font(path) : new Font(data, size);
}

FTFont* makeFont(int kind, const char* path, const unsigned char* data, std::size_t size)
{
    switch (kind) {
    case qelTextWidget::BitmapFont:
        return makeFont<FTBitmapFont>(path, data, size);
    case qelTextWidget::PixmapFont:
        return makeFont<FTPixmapFont>(path, data, size);
    case qelTextWidget::OutlineFont:
        return makeFont<FTOutlineFont>(path, data, size);
    case qelTextWidget::PolygonFont:
        return makeFont<FTPolygonFont>(path, data, size);
    case qelTextWidget::ExtrudeFont:
        return makeFont<FTExtrudeFont>(path, data, size);
    case qelTextWidget::TextureFont:
        return makeFont<FTTextureFont>(path, data, size);
    case qelTextWidget::BufferFont:
        return makeFont<FTBufferFont>(path, data, size);
    default:
        return nullptr;
    }
}

// Guards m_fonts against an index from a kind outside the seven that makeFont handles.
bool validKind(int kind)
{
    return kind >= 0 && kind <= 6;
}

// Length of the well-formed UTF-8 sequence at s[i] (shortest form, no
// surrogates, at most U+10FFFF); 0 when none starts there.
std::size_t utf8SequenceAt(const std::string& s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    std::size_t n;
    // Allowed range of the second byte. Some lead bytes narrow it below; later bytes use the full
    // 0x80 to 0xBF.
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are left out because they could encode only characters below U+0080, which
    // have a one-byte form.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        // After 0xE0 a second byte below 0xA0 would encode less than U+0800, which fits in two
        // bytes. After 0xED one above 0x9F would reach the surrogates from U+D800.
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        // 0xF0 0x90 starts at U+10000, the first character that needs four bytes; 0xF4 0x8F ends
        // at U+10FFFF.
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is rejected before its further bytes are read.
    if (i + n > s.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

// Copies well-formed sequences and reads each stray byte as Latin-1. out is cleared first, so it
// must not be the same string as text.
void assignValidUtf8(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8SequenceAt(text, i);
        if (n > 0) {
            out.append(text, i, n);
            i += n;
        } else {
            // ASCII never gets here, so the byte is 0x80 or above and needs two bytes in UTF-8. A
            // lone 0xE9 becomes 0xC3 0xA9, which is U+00E9.
            const auto latin1 = static_cast<unsigned char>(text[i++]);
            out.push_back(static_cast<char>(0xC0 | (latin1 >> 6)));
            out.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
        }
    }
}

}  // namespace

qelTextWidget::qelTextWidget(unsigned int id, const std::string& label)
    : m_layout(std::make_unique<FTSimpleLayout>()), m_id(id), m_label(label)
{
    // Slot 0 is the simple layout and slot 1 stays null; with line layout 1 the font draws the
    // text itself.
    m_layouts = {m_layout.get(), nullptr};
}

// Delegating creates the layout first, which takeCloneOf needs when it installs a font.
qelTextWidget::qelTextWidget(const qelTextWidget& other) : qelTextWidget(other.m_id, other.m_label)
{
    takeCloneOf(other);
}

qelTextWidget& qelTextWidget::operator=(const qelTextWidget& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

qelTextWidget::~qelTextWidget()
{
    m_enabled = false;
    // The layout refers to a font: drop that reference before the fonts go.
    m_layout->SetFont(nullptr);
    clearFonts();
    if (m_texture)
        m_texture->deleteTexture();
}

// Replaces the font of one kind and points the layout at it. It leaves m_fontType alone;
// setFontFamily sets that itself.
void qelTextWidget::installFont(FontType kind, const char* path, const unsigned char* data, std::size_t size)
{
    if (!validKind(kind))
        return;
    // The reset below destroys the old font of this kind, and the layout may still point at it.
    m_layout->SetFont(nullptr);
    m_fonts[kind].reset(makeFont(kind, path, data, size));
    FTFont* font = m_fonts[kind].get();
    // At 72 dpi one point is one pixel. The settings inside are applied when the font has loaded
    // and accepted the size.
    if (font->Error() == 0 && font->FaceSize(static_cast<unsigned int>(m_fontSize), 72)) {
        font->Depth(3.0f);
        font->Outset(-0.5f, 1.5f);
        // The stored text is UTF-8, so glyphs are looked up by Unicode code point.
        font->CharMap(ft_encoding_unicode);
    }
    m_layout->SetFont(font);
}

void qelTextWidget::loadFont(const char* path, FontType kind)
{
    if (!path)
        return;
    installFont(kind, path, nullptr, 0);
}

void qelTextWidget::setFontFamily(int family, int bold, int italic, FontType kind)
{
    if (!validKind(kind))
        return;
    family = std::clamp(family, 0, 2);
    bold = std::clamp(bold, 0, 1);
    italic = std::clamp(italic, 0, 1);
    // Four faces for each family, ordered by bold and then italic: family 2, bold, upright is 2 *
    // 4 + 2 + 0 = 10. The clamps above keep the index within 0 to 11.
    const qelEmbeddedFont& font = getEmbeddedFont(family * 4 + bold * 2 + italic);
    installFont(kind, nullptr, font.data, font.size);
    m_fontType = kind;
    // Stored after clamping, so that takeCloneOf can rebuild the same face.
    m_family = family;
    m_bold = bold;
    m_italic = italic;
}

void qelTextWidget::setFontFamily(const std::string& family, const std::string& weight,
                                  const std::string& style, FontType kind)
{
    // An unrecognised family gives 0, and an unrecognised weight or style gives the regular one.
    // "Times", "Bold", "Italic" gives face 11.
    int f = 0;
    if (family == "Courier" || family == "COURIER")
        f = 1;
    else if (family == "Times" || family == "TIMES")
        f = 2;
    const int bold = (weight == "Bold" || weight == "BOLD") ? 1 : 0;
    const int italic = (style == "Italic" || style == "ITALIC") ? 1 : 0;
    setFontFamily(f, bold, italic, kind);
}

void qelTextWidget::clearFonts()
{
    m_layout->SetFont(nullptr);
    for (auto& font : m_fonts)
        font.reset();
}

void qelTextWidget::setFontype(FontType kind)
{
    // A kind without an installed font is ignored, so the current selection stays in use.
    if (!validKind(kind) || !m_fonts[kind])
        return;
    m_fontType = kind;
    if (m_lineLayout == 0)
        m_layout->SetFont(m_fonts[kind].get());
}

// The widget keeps ownership. The result is null while the active kind has no font, so callers
// test it.
FTFont* qelTextWidget::getFont() const
{
    return m_fonts[m_fontType].get();
}

void qelTextWidget::setFontSize(int size, int resolution)
{
    // Sizes below 2 are ignored, as is any size while no font is active.
    if (size < 2)
        return;
    FTFont* font = getFont();
    if (!font)
        return;
    font->FaceSize(static_cast<unsigned int>(size), static_cast<unsigned int>(resolution));
    // Kept so that a font installed later starts at the same size, though at 72 dpi.
    m_fontSize = size;
}

int qelTextWidget::getFontSize() const
{
    const FTFont* font = getFont();
    return font ? static_cast<int>(font->FaceSize()) : 0;
}

void qelTextWidget::setLineLayout(int layout)
{
    // Only the two layout slots exist.
    if (layout == 0 || layout == 1)
        m_lineLayout = layout;
}

void qelTextWidget::setLineWidth(float width)
{
    if (m_lineLayout == 0)
        m_layout->SetLineLength(width);
}

int qelTextWidget::getLineWidth() const
{
    // The fraction is cut off, so 80.7 gives 80; without the simple layout the result is 0.
    return m_lineLayout == 0 ? static_cast<int>(std::trunc(m_layout->GetLineLength())) : 0;
}

void qelTextWidget::setAlignment(int alignment)
{
    if (m_lineLayout != 0 || alignment < 0 || alignment > 3)
        return;
    // Indexed by the alignment, which the check above limits to 0 to 3.
    static const FTGL::TextAlignment modes[4] = {FTGL::ALIGN_LEFT, FTGL::ALIGN_CENTER, FTGL::ALIGN_RIGHT,
                                                 FTGL::ALIGN_JUSTIFY};
    m_layout->SetAlignment(modes[alignment]);
}

FTBBox qelTextWidget::getTextBBox() const
{
    FTFont* font = getFont();
    if (!font)
        return FTBBox();
    // The box must come from whatever draws the text: the layout takes the line length and
    // alignment into account, the font measures a single run.
    if (m_lineLayout == 0)
        return m_layout->BBox(m_text.c_str());
    return font->BBox(m_text.c_str(), -1, FTPoint(), FTPoint());
}

void qelTextWidget::setText(const std::string& text)
{
    // assignValidUtf8 clears its output before reading, so passing the widget's own text would
    // erase it. That text is already valid.
    if (&text == &m_text)
        return;
    assignValidUtf8(text, m_text);
}

void qelTextWidget::render()
{
    if (!m_enabled || !getFont())
        return;
    if (m_renderMode == Mode3D) {
        // Tested before render3D so that empty text leaves the position unconverted.
        if (m_text.empty())
            return;
        render3D();
    } else {
        render2D();
    }
}

void qelTextWidget::render3D()
{
    // The view coordinates replace the scene position in m_position, and render2D places the text
    // by them.
    qelGLCamera::getWorldToViewCoord(m_position.ptr(), m_position.ptr());
    render2D();
}

void qelTextWidget::render2D()
{
    if (m_text.empty())
        return;
    FTFont* font = getFont();
    qelGLCamera::saveGLState2D(-1.0f, 1.0f);
    glShadeModel(GL_FLAT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Set before glRasterPos2f, because GL records the current colour together with the raster
    // position, and bitmap glyphs are drawn in that recorded colour.
    glColor4f(m_colour.r, m_colour.g, m_colour.b, m_colour.a);
    // Bitmap and pixmap glyphs are drawn at the raster position, the other kinds as geometry that
    // follows the matrix.
    if (m_fontType == BitmapFont || m_fontType == PixmapFont) {
        // A raster position outside the viewport is invalid and GL would drop
        // the whole string: start at the (always valid) lower-left corner and
        // move the raster position from there, which keeps it valid.
        glRasterPos2f(0.0f, 0.0f);
        glBitmap(0, 0, 0.0f, 0.0f, m_position.x, m_position.y, nullptr);
    } else {
        glTranslatef(m_position.x, m_position.y, 0.0f);
    }
    // A texture is applied to the texture font alone, and then with blending off and the depth
    // test on, the reverse of the state set above.
    const bool textured = m_fontType == TextureFont && m_texture && m_texture->isEnabled();
    if (textured) {
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glActiveTexture(GL_TEXTURE0);
        m_texture->bindTexture();
        m_texture->updateLargestSupportedAnisotropy();
        m_texture->updateFilteringOption();
        m_texture->updateTextureWrap();
        m_texture->updateTextureEnvMode();
        m_texture->enableGLTexture();
    }
    // The length of -1 tells FTGL to read up to the terminating null.
    if (m_lineLayout == 0)
        m_layout->Render(m_text.c_str(), -1, FTPoint(), m_renderType);
    else
        font->Render(m_text.c_str(), -1, FTPoint(), FTPoint(), m_renderType);
    if (textured) {
        glActiveTexture(GL_TEXTURE0);
        m_texture->unbindTexture();
        m_texture->disableGLTexture();
    }
    qelGLCamera::restoreGLState2D();
}

// Takes ownership of the texture and drops the one held before; null leaves the widget without
// one.
void qelTextWidget::setTexture(qelTexture2D* texture)
{
    m_texture.reset(texture);
}

// Expects a widget that already has its layout. The font is created anew from family, weight and
// style, since two widgets cannot own the same one.
void qelTextWidget::takeCloneOf(const qelTextWidget& other)
{
    m_enabled = other.m_enabled;
    m_position = other.m_position;
    m_colour = other.m_colour;
    m_renderMode = other.m_renderMode;
    m_renderType = other.m_renderType;
    setFontFamily(other.m_family, other.m_bold, other.m_italic, other.m_fontType);
    m_text = other.m_text;
    // Follows setFontFamily, which has just installed the font at this widget's own previous size.
    if (other.m_fontSize > 1 && getFont()) {
        getFont()->FaceSize(static_cast<unsigned int>(other.m_fontSize), 72);
        m_fontSize = other.m_fontSize;
    }
    if (other.m_texture)
        m_texture.reset(static_cast<qelTexture2D*>(other.m_texture->getClone()));
}

// The caller owns the result.
qelTextWidget* qelTextWidget::getClone() const
{
    auto* clone = new qelTextWidget(m_id, m_label);
    clone->takeCloneOf(*this);
    return clone;
}

void qelTextWidget::copyFrom(const qelTextWidget& other)
{
    // Build the copy first: other may own what this widget is about to release.
    std::unique_ptr<qelTextWidget> clone(other.getClone());
    // The old fonts are destroyed when m_fonts is replaced below, so the old layout lets go of its
    // font first.
    m_layout->SetFont(nullptr);
    m_layout = std::move(clone->m_layout);
    // m_layouts holds plain pointers and would otherwise still refer to the layout just released.
    m_layouts = {m_layout.get(), nullptr};
    // The font objects stay where they are while their ownership moves, so the layout taken over
    // above still points at the right font.
    m_fonts = std::move(clone->m_fonts);
    if (m_texture)
        m_texture->deleteTexture();
    m_texture = std::move(clone->m_texture);
    m_id = clone->m_id;
    m_label = clone->m_label;
    m_enabled = clone->m_enabled;
    m_text = clone->m_text;
    m_fontType = clone->m_fontType;
    m_position = clone->m_position;
    m_colour = clone->m_colour;
    m_renderMode = clone->m_renderMode;
    m_renderType = clone->m_renderType;
    m_lineLayout = clone->m_lineLayout;
    m_fontSize = clone->m_fontSize;
    m_family = clone->m_family;
    m_bold = clone->m_bold;
    m_italic = clone->m_italic;
    // The moved-from clone must not touch the fonts now held here.
    clone->m_layout = std::make_unique<FTSimpleLayout>();
}

}  // namespace QVD
