#pragma once
// Self-running motion of a mesh or of the whole scene: a rotation about an
// axis and a translation along chosen axes, advanced once per idle tick and
// applied to the GL modelview matrix when drawing.
#include "qel/math/Vector3.h"

namespace QVD {

class qelAnimation
{
public:
    // Translation axis bits.
    enum Axis : int
    {
        AxisX = 1,
        AxisY = 2,
        AxisZ = 8
    };

    qelAnimation() = default;
    qelAnimation(const qelAnimation&) = default;
    qelAnimation(qelAnimation&&) = default;
    qelAnimation& operator=(const qelAnimation&) = default;
    qelAnimation& operator=(qelAnimation&&) = default;

    void setRotationEnabled(bool on) { m_rotationEnabled = on; }
    void setRotationEnabled() { m_rotationEnabled = true; }
    bool isRotationEnabled() const { return m_rotationEnabled; }
    void setRotationSpeed(float s) { m_rotationSpeed = s; }
    float getRotationSpeed() const { return m_rotationSpeed; }
    // Sets the start angle and the current angle.
    void setRotationFrom(float a) { m_rotationFrom = m_rotationAngle = a; }
    // The current angle.
    float getRotationFrom() const { return m_rotationAngle; }
    void setRotationTo(float a) { m_rotationTo = a; }
    float getRotationTo() const { return m_rotationTo; }
    void setRotationAxis(const Vector3<float>& axis) { m_rotationAxis = axis; }
    const Vector3<float>& getRotationAxis() const { return m_rotationAxis; }
    void setSingleShotRotationEnabled(bool on) { m_singleShotRotation = on; }
    bool isSingleShotRotationEnabled() const { return m_singleShotRotation; }

    void setTranslationEnabled(bool on) { m_translationEnabled = on; }
    void setTranslationEnabled() { m_translationEnabled = true; }
    bool isTranslationEnabled() const { return m_translationEnabled; }
    void setTranslationSpeed(const Vector3<float>& s) { m_translationSpeed = s; }
    const Vector3<float>& getTranslationSpeed() const { return m_translationSpeed; }
    // Sets the start offset and the current offset.
    void setTranslationFrom(const Vector3<float>& t) { m_translationFrom = m_translation = t; }
    // The current offset.
    const Vector3<float>& getTranslationFrom() const { return m_translation; }
    void setTranslationTo(const Vector3<float>& t) { m_translationTo = t; }
    const Vector3<float>& getTranslationTo() const { return m_translationTo; }
    void setTranslationAxis(int bits) { m_translationAxis = bits; }
    int getTranslationAxis() const { return m_translationAxis; }
    void setSingleShotTranslationEnabled(bool on) { m_singleShotTranslation = on; }
    bool isSingleShotTranslationEnabled() const { return m_singleShotTranslation; }

    // A new mesh's slide into place: the translation from (d, d, d) to the origin in ten idle
    // steps. A distance that is no finite float (the model is too large for one) places it at
    // once instead.
    void setFlyIn(double distance);

    void setAnimationTime(float seconds) { m_animationTime = seconds; }
    float getAnimationTime() const { return m_animationTime; }
    // Switching the limit on restarts the process-wide start tick, which every
    // animation with its timer on shares.
    void setAnimationTimerEnabled(bool on);
    bool isAnimationTimerEnabled() const { return m_timerEnabled; }

    // Advances one idle step. A motion whose offset, angle or speed is not finite ends at its
    // target: it would never arrive.
    void idle();
    // True while an idle step would move something: a rotation or translation is on and, with
    // the time limit on, the limit has not passed.
    bool isRunning() const;
    // Applies the current offset and angle to the current GL matrix.
    void update() const;

private:
    bool m_timerEnabled = false;
    float m_animationTime = 5.0f;
    bool m_rotationEnabled = false;
    float m_rotationSpeed = 0.3f;
    float m_rotationAngle = 0.0f;
    float m_rotationFrom = 0.0f;
    float m_rotationTo = 360.0f;
    Vector3<float> m_rotationAxis{0.0f, 1.0f, 0.0f};
    bool m_singleShotRotation = true;
    bool m_translationEnabled = false;
    Vector3<float> m_translationSpeed{62.5f, 62.5f, 62.5f};
    Vector3<float> m_translation{500.0f, 500.0f, 500.0f};
    Vector3<float> m_translationFrom{500.0f, 500.0f, 500.0f};
    Vector3<float> m_translationTo{0.0f, 0.0f, 0.0f};
    int m_translationAxis = AxisZ;
    bool m_singleShotTranslation = true;
};

}  // namespace QVD
