/*
 * Moves a mesh or scene by fixed increments: idle advances the offset and angle by one step, and
 * update sends them to the GL matrix for drawing. Speed therefore depends on how often idle is
 * called, not on elapsed time. The optional time limit is measured from one start tick shared by
 * the whole process, so restarting it for one animation extends the others that use it.
 */
#include "qel/render/qelAnimation.h"

#include <GL/glew.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace QVD {

namespace {

// Process-wide time limit record: start tick in 100 ns units, a name and the
// elapsed seconds of the last check.
struct AnimationTimer
{
    std::int64_t startTick;
    std::string name = "Process ";
    double elapsed = 0.0;
};

std::int64_t currentTick()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // The steady clock ignores changes to the system time; dividing a difference of these ticks by
    // 1e7 gives seconds.
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

AnimationTimer& timer()
{
    static AnimationTimer record{currentTick()};
    return record;
}

// Taken at start-up, like the record's start tick.
const bool timerStarted = (timer(), true);

}  // namespace

void qelAnimation::setAnimationTimerEnabled(bool on)
{
    m_timerEnabled = on;
    if (on)
        timer().startTick = currentTick();
}

void qelAnimation::setFlyIn(double distance)
{
    // The range is tested before the cast because converting a double beyond float's range is
    // undefined.
    const bool finite = std::isfinite(distance) && std::fabs(distance) <= std::numeric_limits<float>::max();
    const float d = finite ? static_cast<float>(distance) : 0.0f;
    m_translationEnabled = finite;
    setTranslationFrom(Vector3<float>(d, d, d));
    // With distance 50 each step is -5, reaching 0 after ten. Target and axis bits keep their
    // current settings, so the slide relies on a target of zero.
    setTranslationSpeed(Vector3<float>(d, d, d) * -0.1f);
}

bool qelAnimation::isRunning() const
{
    if (!m_translationEnabled && !m_rotationEnabled)
        return false;
    return !m_timerEnabled || double(currentTick() - timer().startTick) / 1e7 < m_animationTime;
}

void qelAnimation::idle()
{
    if (!m_translationEnabled && !m_rotationEnabled)
        return;
    if (m_timerEnabled) {
        AnimationTimer& t = timer();
        t.elapsed = double(currentTick() - t.startTick) / 1e7;
        // Running out of time freezes the motion but leaves it enabled, so restarting the timer
        // resumes it from here.
        if (t.elapsed >= m_animationTime)
            return;
    }
    if (m_translationEnabled) {
        const int bits[3] = {AxisX, AxisY, AxisZ};
        for (int i = 0; i < 3; ++i) {
            if (!(m_translationAxis & bits[i]))
                continue;
            float& value = m_translation[i];
            const float speed = m_translationSpeed[i];
            const float target = m_translationTo[i];
            value += speed;
            const bool finite = std::isfinite(value) && std::isfinite(speed) &&
                                std::isfinite(m_translationFrom[i]) && std::isfinite(target);
            // The sign of the speed decides which side counts as past the target: from 5 with
            // speed -10 and target 0, the value becomes -5 and has arrived.
            const bool arrived = value == target || (speed < 0.0f ? value < target : value > target);
            if (!finite || (arrived && m_singleShotTranslation)) {
                value = std::isfinite(target) ? target : 0.0f;
                // The first axis to finish ends the whole translation, though later axes still
                // take this tick's step.
                m_translationEnabled = false;
            } else if (arrived) {
                value = m_translationFrom[i];
            }
        }
    }
    if (m_rotationEnabled) {
        m_rotationAngle += m_rotationSpeed;
        const bool finite =
            std::isfinite(m_rotationAngle) && std::isfinite(m_rotationFrom) && std::isfinite(m_rotationTo);
        const bool arrived = m_rotationTo <= m_rotationAngle;
        if (!finite || (arrived && m_singleShotRotation)) {
            m_rotationAngle = std::isfinite(m_rotationTo) ? m_rotationTo : 0.0f;
            m_rotationEnabled = false;
        } else if (arrived) {
            m_rotationAngle = m_rotationFrom;
        }
    }
}

// A motion that has ended is no longer applied, which is seamless when its target is a zero offset
// or a full turn.
void qelAnimation::update() const
{
    if (m_translationEnabled) {
        if (m_translationAxis & AxisX)
            glTranslatef(m_translation.x, 0.0f, 0.0f);
        if (m_translationAxis & AxisY)
            glTranslatef(0.0f, m_translation.y, 0.0f);
        if (m_translationAxis & AxisZ)
            glTranslatef(0.0f, 0.0f, m_translation.z);
    }
    // GL multiplies on the right, so issuing the rotation after the translation turns the mesh
    // about its own origin before shifting it.
    if (m_rotationEnabled && m_rotationAngle != 0.0f && !(m_rotationAxis == 0.0f))
        glRotatef(m_rotationAngle, m_rotationAxis.x, m_rotationAxis.y, m_rotationAxis.z);
}

}  // namespace QVD
