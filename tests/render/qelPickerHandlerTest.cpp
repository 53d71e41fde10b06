/*
 * Runs qelPickerHandler against a real select-mode GL context and checks which drawn square a pick
 * reports. A picker subclass draws a list of named squares at chosen depths, and the fixture's
 * pick() sends one window point through runPicker() while capturing stdout, so a test can judge
 * the return value, the stored id and count, and the printed line together. Depths are given on
 * the 0..1 scale that the pixel camera produces, which lets the expected winner be read straight
 * from the item list.
 */
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelPickerHandler.h"

#include "support/GLContextFixture.h"
#include "support/PixelCamera.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using QVD::qelGLCamera;
using QVD::qelPickerHandler;

namespace {

// Squares drawn under their own names, in pixel units of a 64 x 64 view
// whose orthographic camera maps eye depth 0..10 onto depth 0..1.
struct Item
{
    unsigned int name;
    float x0, y0, x1, y1;  // GL window pixels
    float depth;           // 0..1
};

void drawItems(const std::vector<Item>& items)
{
    for (const Item& item : items) {
        // The name has to be loaded before glBegin, because GL rejects glLoadName between glBegin
        // and glEnd. Changing the name also closes the hit record of the previous square, so each
        // square gets its own record.
        glLoadName(item.name);
        // The eye looks down -z, so depth 0.3 becomes z = -3 and comes back as window depth 0.3.
        const float z = -10.f * item.depth;
        // Pixel coordinates around the view centre.
        glBegin(GL_QUADS);
        glVertex3f(item.x0 - 32, item.y0 - 32, z);
        glVertex3f(item.x1 - 32, item.y0 - 32, z);
        glVertex3f(item.x1 - 32, item.y1 - 32, z);
        glVertex3f(item.x0 - 32, item.y1 - 32, z);
        glEnd();
    }
}

// Supplies the scene through renderForPicker() and counts the calls of the onPicking() hook. With
// callBase off, the base hook is skipped, which separates what runPicker() does itself from what
// the hook adds.
class ItemPicker : public qelPickerHandler
{
public:
    std::vector<Item> items;
    int onPickingCalls = 0;
    bool callBase = true;

private:
    void onPicking() override
    {
        ++onPickingCalls;
        if (callBase)
            qelPickerHandler::onPicking();
    }

    void renderForPicker() override { drawItems(items); }
};

class qelPickerHandlerGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it is tested here before
        // the camera and picker are configured.
        if (HasFatalFailure())
            return;
        qeltest::setPixelCamera(camera);
        picker.setPickerEnabled(true);
    }

    // Runs a pick at the window point (y from the top) and returns what it printed.
    std::string pick(int x, int y, int size = 1024, bool* result = nullptr)
    {
        // Capturing has to be closed by GetCapturedStdout() before the next capture starts, so
        // both calls sit tightly around the pick.
        testing::internal::CaptureStdout();
        const bool hit = picker.runPicker(&camera, x, y, size);
        const std::string out = testing::internal::GetCapturedStdout();
        if (result)
            *result = hit;
        return out;
    }

    // The 64 x 64 size belongs with the offset of 32 in drawItems(); change one and the squares no
    // longer lie at their pixel coordinates.
    qelGLCamera camera{64, 64};
    ItemPicker picker;
};

}  // namespace

TEST(qelPickerHandler, NewHandlerIsDisabled)
{
    ItemPicker picker;
    EXPECT_FALSE(picker.isPickerEnabled());
    EXPECT_EQ(picker.getPickedObjectId(), -1);
    EXPECT_EQ(picker.getTotalPickedObjects(), 0u);
    EXPECT_EQ(picker.getPickerWidth(), 6.0);
    EXPECT_EQ(picker.getPickerHeight(), 6.0);
    qelGLCamera camera(64, 64);
    // No GL is touched: there is no context here.
    EXPECT_FALSE(picker.runPicker(&camera, 1, 1, 16));
    picker.setPickerEnabled(true);
    // Enabled now, so this refusal comes from the null camera and no longer from the disabled
    // state.
    EXPECT_FALSE(picker.runPicker(nullptr, 1, 1, 16));
    EXPECT_EQ(picker.getPickedObjectId(), -1);
}

TEST_F(qelPickerHandlerGL, ItemsLieAtTheirDepths)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    camera.updateOrtho();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    // What the picker draws, drawn in render mode under the camera's projection.
    drawItems({{1, 0, 0, 32, 64, 0.3f}, {2, 32, 0, 64, 64, 0.7f}});
    EXPECT_NEAR(readDepth(16, 32), 0.3f, 1e-4f);
    EXPECT_NEAR(readDepth(48, 32), 0.7f, 1e-4f);
}

TEST_F(qelPickerHandlerGL, NearestMinimumDepthWinsWhateverTheOrder)
{
    const Item nearItem{5, 20, 20, 40, 40, 0.3f};
    const Item farItem{9, 10, 10, 50, 50, 0.7f};
    // Both orders are drawn, so neither "first record" nor "last record" could pass for "nearest".
    // Window row 30 is GL row 34, and the point lies inside both squares.
    for (const auto& order : {std::vector<Item>{nearItem, farItem}, std::vector<Item>{farItem, nearItem}}) {
        picker.items = order;
        bool hit = false;
        const std::string out = pick(30, 30, 1024, &hit);
        EXPECT_TRUE(hit);
        EXPECT_EQ(picker.getPickedObjectId(), 5);
        EXPECT_EQ(picker.getTotalPickedObjects(), 2u);
        EXPECT_EQ(out, "2 Objects are picked and the picked object's id is 5\n");
    }
}

TEST_F(qelPickerHandlerGL, AtEqualDepthTheLaterRecordWins)
{
    // The same two squares are drawn in both orders, so the result follows the record order and
    // not the larger or smaller name.
    picker.items = {{4, 20, 20, 40, 40, 0.5f}, {6, 20, 20, 40, 40, 0.5f}};
    pick(30, 30);
    EXPECT_EQ(picker.getPickedObjectId(), 6);
    picker.items = {{6, 20, 20, 40, 40, 0.5f}, {4, 20, 20, 40, 40, 0.5f}};
    pick(30, 30);
    EXPECT_EQ(picker.getPickedObjectId(), 4);
}

TEST_F(qelPickerHandlerGL, MissFindsNothingAndPrintsNothing)
{
    picker.items = {{3, 20, 20, 30, 30, 0.5f}};
    // Rows are passed from the top, so 64 - 25 = 39 addresses GL row 25, the middle of the item.
    // This first pick leaves an id behind that the miss below has to clear.
    pick(25, 64 - 25);
    ASSERT_EQ(picker.getPickedObjectId(), 3);
    bool hit = true;
    // 10 pixels beside the item: outside the 6 x 6 region.
    const std::string out = pick(40, 64 - 25, 1024, &hit);
    EXPECT_FALSE(hit);
    EXPECT_EQ(out, "");
    EXPECT_EQ(picker.getPickedObjectId(), -1);
    EXPECT_EQ(picker.getTotalPickedObjects(), 0u);
    // Still one call, from the first pick: a miss does not reach the hook.
    EXPECT_EQ(picker.onPickingCalls, 1);
}

TEST_F(qelPickerHandlerGL, PickRegionFollowsThePickerSize)
{
    picker.items = {{3, 20, 20, 30, 30, 0.5f}};
    // A width of 30 around x = 40 spans 25 to 55 and overlaps the item, which ends at x = 30. The
    // default 6 would span 37 to 43.
    picker.setPickerWidth(30);
    bool hit = false;
    pick(40, 64 - 25, 1024, &hit);
    EXPECT_TRUE(hit) << "a 30 pixel wide region reaches the item";
    picker.setPickerWidth(0);
    pick(60, 60, 1024, &hit);
    EXPECT_TRUE(hit) << "without a region the whole view is searched";
    EXPECT_EQ(picker.getPickedObjectId(), 3);
}

TEST_F(qelPickerHandlerGL, WindowRowsCountFromTheTop)
{
    picker.items = {{7, 0, 50, 64, 64, 0.5f}};  // a band along the top edge
    bool hit = false;
    // Row 5 from the top is GL row 59, inside the band of 50 to 64. Row 58 is GL row 6, far below
    // it.
    pick(32, 5, 1024, &hit);
    EXPECT_TRUE(hit);
    pick(32, 58, 1024, &hit);
    EXPECT_FALSE(hit);
}

TEST_F(qelPickerHandlerGL, NameZeroIsReportedAsIdZero)
{
    picker.items = {{0, 20, 20, 40, 40, 0.5f}};
    bool hit = false;
    const std::string out = pick(30, 30, 1024, &hit);
    EXPECT_TRUE(hit);
    // Zero is a valid name and must stay distinct from -1, the id after a miss.
    EXPECT_EQ(picker.getPickedObjectId(), 0);
    EXPECT_EQ(out, "1 Objects are picked and the picked object's id is 0\n");
}

TEST_F(qelPickerHandlerGL, BufferOverflowIsNoPick)
{
    // Three hit records need 12 entries; a capacity of 2 names gives 8.
    picker.items = {{1, 20, 20, 40, 40, 0.2f}, {2, 20, 20, 40, 40, 0.4f}, {3, 20, 20, 40, 40, 0.6f}};
    // GL reports this overflow as -1 hits, with a partly written buffer.
    GLuint raw[8];
    // The buffer must be set before select mode is entered. A record here takes four entries: name
    // count, minimum depth, maximum depth and one name.
    glSelectBuffer(8, raw);
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName replaces the top of the name stack and is an error on an empty one, so a
    // placeholder is pushed first.
    glPushName(0);
    for (const Item& item : picker.items) {
        glLoadName(item.name);
        glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    }
    ASSERT_EQ(glRenderMode(GL_RENDER), -1);

    bool hit = true;
    const std::string out = pick(30, 30, 2, &hit);
    EXPECT_FALSE(hit);
    EXPECT_EQ(out, "");
    EXPECT_EQ(picker.getPickedObjectId(), -1);
    EXPECT_EQ(picker.getTotalPickedObjects(), 0u);
    EXPECT_EQ(picker.onPickingCalls, 0);
    // With room for all three the nearest wins again.
    pick(30, 30, 3, &hit);
    EXPECT_TRUE(hit);
    EXPECT_EQ(picker.getPickedObjectId(), 1);
}

TEST_F(qelPickerHandlerGL, NonPositiveCapacityIsNoPick)
{
    picker.items = {{1, 20, 20, 40, 40, 0.2f}};
    for (int size : {0, -5}) {
        // Starts as true so that the false below must have come from runPicker().
        bool hit = true;
        pick(30, 30, size, &hit);
        EXPECT_FALSE(hit) << size;
        EXPECT_EQ(picker.getPickedObjectId(), -1);
    }
}

TEST_F(qelPickerHandlerGL, GLIsLeftInRenderModeWithItsProjection)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A projection unlike the camera's, so a picker that left its own matrix behind would show up
    // in the comparison.
    glOrtho(-2, 2, -2, 2, -2, 2);
    float before[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, before);
    picker.items = {{2, 20, 20, 40, 40, 0.5f}};
    pick(30, 30);
    GLint mode = 0;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    EXPECT_EQ(mode, GL_RENDER);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The test entered with GL_PROJECTION selected, yet GL_MODELVIEW is expected afterwards.
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]);
}

TEST_F(qelPickerHandlerGL, ResetForgetsThePick)
{
    picker.items = {{8, 20, 20, 40, 40, 0.5f}};
    picker.callBase = false;
    pick(30, 30);
    // The id is stored even though the base hook was skipped.
    EXPECT_EQ(picker.getPickedObjectId(), 8);
    picker.resetPicker();
    EXPECT_EQ(picker.getPickedObjectId(), -1);
    EXPECT_EQ(picker.getTotalPickedObjects(), 0u);
    picker.setPickerDisabled();
    EXPECT_FALSE(picker.runPicker(&camera, 30, 30, 16));
}
