#include "qel/widgets/qelTextWidget.h"

#include <GL/glew.h>
#include <FTGL/ftgl.h>

#include <algorithm>
#include <cmath>

#include "qel/render/qelTexture2D.h"
#include "qel/widgets/qelEmbeddedFonts.h"

namespace QVD {

namespace {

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

bool validKind(int kind)
{
    return kind >= 0 && kind <= 6;
}

}  // namespace

qelTextWidget::qelTextWidget(unsigned int id, const std::string& label)
    : m_layout(std::make_unique<FTSimpleLayout>()), m_id(id), m_label(label)
{
    m_layouts = {m_layout.get(), nullptr};
}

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

void qelTextWidget::installFont(FontType kind, const char* path, const unsigned char* data, std::size_t size)
{
    if (!validKind(kind))
        return;
    m_layout->SetFont(nullptr);
    m_fonts[kind].reset(makeFont(kind, path, data, size));
    FTFont* font = m_fonts[kind].get();
    if (font->Error() == 0 && font->FaceSize(static_cast<unsigned int>(m_fontSize), 72)) {
        font->Depth(3.0f);
        font->Outset(-0.5f, 1.5f);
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
    const qelEmbeddedFont& font = getEmbeddedFont(family * 4 + bold * 2 + italic);
    installFont(kind, nullptr, font.data, font.size);
    m_fontType = kind;
    m_family = family;
    m_bold = bold;
    m_italic = italic;
}

void qelTextWidget::setFontFamily(const std::string& family, const std::string& weight,
                                  const std::string& style, FontType kind)
{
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
    if (!validKind(kind) || !m_fonts[kind])
        return;
    m_fontType = kind;
    if (m_lineLayout == 0)
        m_layout->SetFont(m_fonts[kind].get());
}

FTFont* qelTextWidget::getFont() const
{
    return m_fonts[m_fontType].get();
}

void qelTextWidget::setFontSize(int size, int resolution)
{
    if (size < 2)
        return;
    FTFont* font = getFont();
    if (!font)
        return;
    font->FaceSize(static_cast<unsigned int>(size), static_cast<unsigned int>(resolution));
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
    return m_lineLayout == 0 ? static_cast<int>(std::trunc(m_layout->GetLineLength())) : 0;
}

void qelTextWidget::setAlignment(int alignment)
{
    if (m_lineLayout != 0 || alignment < 0 || alignment > 3)
        return;
    static const FTGL::TextAlignment modes[4] = {FTGL::ALIGN_LEFT, FTGL::ALIGN_CENTER, FTGL::ALIGN_RIGHT,
                                                 FTGL::ALIGN_JUSTIFY};
    m_layout->SetAlignment(modes[alignment]);
}

FTBBox qelTextWidget::getTextBBox() const
{
    FTFont* font = getFont();
    if (!font)
        return FTBBox();
    if (m_lineLayout == 0)
        return m_layout->BBox(m_text.c_str());
    return font->BBox(m_text.c_str(), -1, FTPoint(), FTPoint());
}

void qelTextWidget::setTexture(qelTexture2D* texture)
{
    m_texture.reset(texture);
}

void qelTextWidget::takeCloneOf(const qelTextWidget& other)
{
    m_enabled = other.m_enabled;
    m_position = other.m_position;
    m_colour = other.m_colour;
    m_renderMode = other.m_renderMode;
    m_renderType = other.m_renderType;
    setFontFamily(other.m_family, other.m_bold, other.m_italic, other.m_fontType);
    m_text = other.m_text;
    if (other.m_fontSize > 1 && getFont()) {
        getFont()->FaceSize(static_cast<unsigned int>(other.m_fontSize), 72);
        m_fontSize = other.m_fontSize;
    }
    if (other.m_texture)
        m_texture.reset(static_cast<qelTexture2D*>(other.m_texture->getClone()));
}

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
    m_layout->SetFont(nullptr);
    m_layout = std::move(clone->m_layout);
    m_layouts = {m_layout.get(), nullptr};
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
