#pragma once
// One line (or one laid-out block) of text drawn with FTGL in window space.
// The widget owns one font per FTGL kind, loaded from a file, from memory or
// from the fonts compiled into the program. Copies get fonts of their own.
#include <array>
#include <memory>
#include <string>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"

class FTFont;
class FTLayout;
class FTSimpleLayout;
class FTBBox;

namespace QVD {

class qelTexture2D;

class qelTextWidget
{
public:
    enum FontType : int
    {
        BitmapFont = 0,
        PixmapFont = 1,
        OutlineFont = 2,
        PolygonFont = 3,
        ExtrudeFont = 4,
        TextureFont = 5,
        BufferFont = 6
    };
    enum RenderMode : int
    {
        Mode2D = 0,
        Mode3D = 1
    };

    explicit qelTextWidget(unsigned int id = 0, const std::string& label = "");
    // Deep copies: the copy loads the compiled-in font of the same family and
    // style in the same kind (see getClone).
    qelTextWidget(const qelTextWidget& other);
    qelTextWidget& operator=(const qelTextWidget& other);
    ~qelTextWidget();

    // Loads a font file as the kind; other kinds do nothing.
    void loadFont(const char* path, FontType kind);
    // Loads a compiled-in font: family 0..2 (Gothic, Courier, Charter), bold
    // and italic 0..1, all clamped.
    void setFontFamily(int family, int bold, int italic, FontType kind);
    // "Courier"/"COURIER" is family 1, "Times"/"TIMES" family 2, anything else 0;
    // "Bold"/"BOLD" and "Italic"/"ITALIC" switch the style on.
    void setFontFamily(const std::string& family, const std::string& weight, const std::string& style,
                       FontType kind);
    void clearFonts();
    void setFontype(FontType kind);
    FontType getFontype() const { return m_fontType; }
    int getFamily() const { return m_family; }
    int getBold() const { return m_bold; }
    int getItalic() const { return m_italic; }
    FTFont* getFont() const;

    // Sizes below 2 and a missing font of the current kind change nothing.
    void setFontSize(int size, int resolution);
    // The face size the current font reports; 0 without one.
    int getFontSize() const;

    // FTGL decodes UTF-8 without bounds checks, so the text is kept as valid
    // UTF-8: a byte that starts no complete sequence is taken as Latin-1 (as
    // FTGL itself draws it) and stored as that character's UTF-8 form.
    void setText(const std::string& text);
    const std::string& getText() const { return m_text; }
    void setPosition(const Vector3<float>& p) { m_position = p; }
    void setPosition(float x, float y, float z) { m_position = Vector3<float>(x, y, z); }
    const Vector3<float>& getPosition() const { return m_position; }
    void setColor(const Color4<float>& c) { m_colour = c; }
    void setColor(float r, float g, float b, float a) { m_colour = Color4<float>(r, g, b, a); }
    void setColor(float r, float g, float b) { m_colour = Color4<float>(r, g, b, m_colour.a); }
    void setAlpha(float a) { m_colour.a = a; }
    float getAlpha() const { return m_colour.a; }
    const Color4<float>& getColor() const { return m_colour; }
    void setRenderMode(RenderMode m) { m_renderMode = m; }
    RenderMode getRenderMode() const { return m_renderMode; }
    void setRenderType(int bits) { m_renderType = bits; }
    int getRenderType() const { return m_renderType; }
    void setLineLayout(int layout);
    int getLineLayout() const { return m_lineLayout; }
    void setLineWidth(float width);
    int getLineWidth() const;
    void setAlignment(int alignment);
    // Box of the whole text; a zero box without a font of the current kind.
    FTBBox getTextBBox() const;
    // Takes ownership.
    void setTexture(qelTexture2D* texture);
    qelTexture2D* getTexture() const { return m_texture.get(); }

    void setEnabled(bool on) { m_enabled = on; }
    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setId(unsigned int id) { m_id = id; }
    unsigned int getId() const { return m_id; }
    void setLabel(const std::string& label) { m_label = label; }
    const std::string& getLabel() const { return m_label; }

    // Nothing while disabled or without a font of the current kind; in
    // Mode3D the position is first projected in place to window coordinates.
    void render();

    // Deep copy; the caller owns it.
    qelTextWidget* getClone() const;
    void copyFrom(const qelTextWidget& other);

private:
    friend class qelTextWidgetList;

    // Projects the position in place, then draws in window space.
    void render3D();
    // Draws at the position taken as window pixels (origin lower left).
    void render2D();

    // Replaces the font of the kind; from a file when path is set, else from memory.
    void installFont(FontType kind, const char* path, const unsigned char* data, std::size_t size);
    // The clone steps of getClone applied to this freshly constructed widget.
    void takeCloneOf(const qelTextWidget& other);

    std::unique_ptr<FTSimpleLayout> m_layout;
    std::array<FTLayout*, 2> m_layouts{};
    std::array<std::unique_ptr<FTFont>, 7> m_fonts;
    std::unique_ptr<qelTexture2D> m_texture;
    unsigned int m_id;
    std::string m_label;
    bool m_enabled = false;
    std::string m_text;
    FontType m_fontType = BitmapFont;
    Vector3<float> m_position{0.0f, 0.0f, 0.0f};
    Color4<float> m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    RenderMode m_renderMode = Mode3D;
    int m_renderType = 0xFFFF;
    int m_lineLayout = 0;
    int m_fontSize = 12;
    int m_family = 0;
    int m_bold = 0;
    int m_italic = 0;
};

}  // namespace QVD
