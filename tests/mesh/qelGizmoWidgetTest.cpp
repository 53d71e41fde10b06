#include <gtest/gtest.h>

#include <memory>

#include "qel/mesh/qelGizmoWidget.h"

using namespace QVD;

namespace {

TEST(GizmoWidgetTest, DefaultsAlphaResetAndClone)
{
    qelGizmoWidget gizmo;
    EXPECT_FALSE(gizmo.isEnabled());
    EXPECT_FLOAT_EQ(gizmo.getPosition().x, -1000000.0f);
    EXPECT_EQ(gizmo.getPickedMeshId(), -1);
    EXPECT_EQ(gizmo.getAnnotateFormat().size(), 123u);
    EXPECT_FLOAT_EQ(gizmo.getSphereColor().a, 0.1f);
    gizmo.setAlpha(0.9f);
    EXPECT_FLOAT_EQ(gizmo.getCubeZColor().a, 0.9f);
    EXPECT_FLOAT_EQ(gizmo.getSphereColor().a, 0.1f);
    gizmo.setArrowXColor(Color4<float>(0.95f, 0.95f, 0, 1));
    gizmo.reset();
    EXPECT_FLOAT_EQ(gizmo.getArrowXColor().r, 0.8f);
    EXPECT_FLOAT_EQ(gizmo.getArrowXColor().a, 0.9f);
    gizmo.setEnabled(true);
    gizmo.setLength(6.0f);
    std::unique_ptr<qelGizmoWidget> clone(gizmo.getClone());
    EXPECT_TRUE(clone->isEnabled());
    EXPECT_FLOAT_EQ(clone->getLength(), 6.0f);
    EXPECT_FLOAT_EQ(clone->getAlpha(), 0.9f);  // the colours, not the alpha field
}

}  // namespace
