#pragma once
// The ground grid: a board of square cells in the horizontal plane at its
// height, centred on the y axis, drawn as a checkerboard of two colours, as one
// flat colour or as a wireframe.
#include "qel/math/Color4.h"

namespace QVD {

class qelGridWidget
{
public:
    enum GridType : int
    {
        Checkerboard = 0,
        Wireframe = 1,
        Flat = 2
    };
    // Boards of more cells draw nothing: their vertex arrays would run to
    // gigabytes and their index count past an int.
    static constexpr long long kMaxCells = 1 << 20;

    qelGridWidget() = default;

    // Nothing while disabled; no cells (but the state still set and restored)
    // for a resolution of 0 or less or more than kMaxCells cells.
    void render();

    qelGridWidget* getClone() const { return new qelGridWidget(*this); }
    void copyFrom(const qelGridWidget& other) { *this = other; }

    void setSize(float s) { m_size = s; }
    float getSize() const { return m_size; }
    void setResolutionX(int n) { m_resolutionX = n; }
    int getResolutionX() const { return m_resolutionX; }
    void setResolutionZ(int n) { m_resolutionZ = n; }
    int getResolutionZ() const { return m_resolutionZ; }
    void setHeight(float h) { m_height = h; }
    float getHeight() const { return m_height; }
    void setEnabled(bool on) { m_enabled = on; }
    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setLineWidth(float w) { m_lineWidth = w; }
    float getLineWidth() const { return m_lineWidth; }
    // Odd cells of the checkerboard, every cell of the other types.
    void setBox1Color(const Color4<float>& c) { m_box1 = c; }
    const Color4<float>& getBox1Color() const { return m_box1; }
    // Even cells of the checkerboard.
    void setBox2Color(const Color4<float>& c) { m_box2 = c; }
    const Color4<float>& getBox2Color() const { return m_box2; }
    void setGridType(GridType t) { m_gridType = t; }
    void setGridType(int t) { m_gridType = static_cast<GridType>(t); }
    GridType getGridType() const { return m_gridType; }
    void setAlpha(float a) { m_box1.a = m_box2.a = a; }
    float getAlpha() const { return m_box1.a; }

private:
    float m_size = 10.0f;
    int m_resolutionX = 25;
    int m_resolutionZ = 25;
    float m_height = 0.0f;
    bool m_enabled = false;
    float m_lineWidth = 1.0f;
    Color4<float> m_box1{0.3f, 0.3f, 0.3f, 1.0f};
    Color4<float> m_box2{0.592f, 0.56f, 0.501f, 1.0f};
    GridType m_gridType = Checkerboard;
};

}  // namespace QVD
