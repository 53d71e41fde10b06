#pragma once
// One clip plane: a translucent rectangle in the scene with the plane
// equation it cuts the meshes with. Its id is its GL clip-plane index
// (GL_CLIP_PLANE0 + id) and its selection name.
#include <string>

#include "qel/widgets/qelRectWidget.h"

namespace QVD {

class qelClipPlaneWidget : public qelRectWidget
{
public:
    explicit qelClipPlaneWidget(unsigned int id = 0, const std::string& label = "");

    // Stored times the sign: a point survives where a x + b y + c z + d >= 0.
    void setEquation(double a, double b, double c, double d);
    void setEquation(const double* abcd) { setEquation(abcd[0], abcd[1], abcd[2], abcd[3]); }
    const double* getEquation() const { return m_equation; }
    // Keeps the other half-space, now and for later equations.
    void reverseEquation();
    double getSign() const { return m_sign; }
    void setPicked(bool on) { m_picked = on; }
    bool isPicked() const { return m_picked; }

    static void enableClippingPlane(int index, const double* equation);
    static void disableClippingPlane(int index);

private:
    double m_equation[4] = {1.0, 0.0, 0.0, 1.0};
    bool m_picked = false;
    double m_sign = -1.0;
};

}  // namespace QVD
