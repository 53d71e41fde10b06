#pragma once
// The window background of a view: a two-colour gradient (centred, horizontal,
// vertical or radial) or an image, drawn before anything else. With fit to
// view the image (and any gradient while an image is held) keeps the aspect
// ratio of the stored texture image.
#include <memory>
#include <string>

#include <opencv2/core.hpp>

namespace QVD {

class qelTexture2D;

class qelWinBackgroundWidget
{
public:
    explicit qelWinBackgroundWidget(unsigned int id = 0, const std::string& label = "");
    qelWinBackgroundWidget(const qelWinBackgroundWidget&) = delete;
    qelWinBackgroundWidget& operator=(const qelWinBackgroundWidget&) = delete;
    // Frees the GL texture; needs the view's context current when one exists.
    ~qelWinBackgroundWidget();

    void setEnabled(bool on) { m_enabled = on; }
    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }

    // Colour 1 is the top, left or outer colour; colour 2 the bottom, right or
    // inner one. The getters hand out the four floats for writing.
    void setColor1(float r, float g, float b, float a);
    void setColor1(const float* rgba) { setColor1(rgba[0], rgba[1], rgba[2], rgba[3]); }
    void setColor2(float r, float g, float b, float a);
    void setColor2(const float* rgba) { setColor2(rgba[0], rgba[1], rgba[2], rgba[3]); }
    float* getColor1() { return m_colour1; }
    float* getColor2() { return m_colour2; }

    void setCenteredGradient();
    // Both switch a held image off.
    void setHorizontalGradient();
    void setVerticalGradient();
    void setRadialGradient();
    // Shows the held image; nothing without one.
    void setToImage();
    void setFitToView(bool on) { m_fitToView = on; }
    bool isFitToView() const { return m_fitToView; }

    // Loads the file (first row shown on top) into a new GL texture and
    // switches to the image layout. False, with the layout kept and why in
    // `reason` when given, when the file cannot be read or the texture not made.
    bool loadImage(const std::string& path, std::string* reason = nullptr);
    // The same for an image in memory; a texture that already exists on the
    // GPU is only re-uploaded.
    bool setImage(const cv::Mat& image);
    // Frees the texture; false when there is none. Layout and path stay.
    bool unloadImage();
    qelTexture2D* getTexture() const { return m_texture.get(); }
    // Takes ownership.
    void setTexture(qelTexture2D* texture);

    const std::string& getImagePath() const { return m_imagePath; }
    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }

    // Over the whole viewport, depth test off; nothing while disabled.
    void render();

private:
    struct TextureDeleter
    {
        void operator()(qelTexture2D* texture) const;
    };

    void reset();
    // Creates the texture when missing.
    qelTexture2D& texture();
    void useImageTexture();
    void renderCentered() const;
    void renderQuad() const;
    void renderRadial() const;

    std::unique_ptr<qelTexture2D, TextureDeleter> m_texture;
    unsigned int m_id;
    std::string m_label;
    std::string m_imagePath;
    bool m_enabled = false;
    bool m_centered = false;
    bool m_horizontal = false;
    bool m_vertical = false;
    bool m_radial = true;
    float m_colour1[4] = {38.0f / 255.0f, 44.0f / 255.0f, 49.0f / 255.0f, 1.0f};
    float m_colour2[4] = {138.0f / 255.0f, 148.0f / 255.0f, 163.0f / 255.0f, 1.0f};
    bool m_fitToView = false;
};

}  // namespace QVD
