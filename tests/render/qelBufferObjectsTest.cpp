/*
 * Checks the buffer object, buffer set, vertex layout and vertex array classes, first as plain
 * data and then against a live GL context. The first group runs with no context current, so a
 * guard that let a call through to GL would show there. The GL group builds on fixtures: BufferGL
 * supplies byte patterns and read-back, DrawGL adds a four-vertex scene whose result is judged by
 * single pixels, and VertexArrayGL adds a liveness check for array names. Data goes up through
 * create or update, comes back through read or as pixels, and binding queries confirm that the
 * calls put GL state back.
 */
#include "qel/render/qelBufferObjects.h"
#include "qel/render/qelVertexArray.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

using QVD::GLModes;
using QVD::qelBufferObject;
using QVD::qelBufferObjects;
using QVD::qelVertexArray;
using QVD::qelVertexBufferElements;
using QVD::qelVertexBufferLayout;

using qeltest::glInteger;
using qeltest::glVertexAttrib;

namespace {

// ---------------------------------------------------------------- data side (no GL)

TEST(qelBufferObject, ConstructsUncreatedAndDisabledWithTheDefaultTarget)
{
    // The three ways of constructing differ only in the target: the arguments 42 and "ignored"
    // leave no trace, while the enumerator argument selects the element target. The expected
    // values are written as raw numbers, so a changed enumerator value in the class fails here
    // instead of agreeing with itself.
    const qelBufferObject plain;
    const qelBufferObject fromList(42, "ignored");
    const qelBufferObject element(qelBufferObject::ElementArrayBuffer);
    for (const qelBufferObject* b : {&plain, &fromList, &element}) {
        EXPECT_EQ(b->getUsage(), 0x88E4u);
        EXPECT_EQ(b->getAccessType(), 0x88BAu);
        EXPECT_FALSE(b->isCreated());
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->getId(), 0u);
        EXPECT_STREQ(b->getLabel(), "qelBufferObject");
    }
    EXPECT_EQ(plain.getBufferType(), 0x8892u);
    EXPECT_EQ(fromList.getBufferType(), 0x8892u);
    EXPECT_EQ(element.getBufferType(), 0x8893u);
}

TEST(qelBufferObject, FlagAccessorsSetAndNegate)
{
    qelBufferObject b;
    b.setEnabled(true);
    EXPECT_TRUE(b.isEnabled());
    // setDisabled writes the same flag as setEnabled with the sense turned round, so
    // setDisabled(false) switches the buffer on again.
    b.setDisabled(true);
    EXPECT_FALSE(b.isEnabled());
    b.setDisabled(false);
    EXPECT_TRUE(b.isEnabled());
    b.setUsage(qelBufferObject::DynamicDraw);
    b.setAccessType(qelBufferObject::WriteOnly);
    b.setBufferType(qelBufferObject::ElementArrayBuffer);
    EXPECT_EQ(b.getUsage(), 0x88E8u);
    EXPECT_EQ(b.getAccessType(), 0x88B9u);
    EXPECT_EQ(b.getBufferType(), 0x8893u);
}

// Copy construction and assignment treat the enabled flag differently: a constructed copy takes
// target, usage and access but starts disabled, while an assigned object takes the flag as well.
// Code that replaces one with the other changes which slots get drawn.
TEST(qelBufferObject, CopyConstructionStartsUncreatedAndDisabled)
{
    qelBufferObject source(qelBufferObject::ElementArrayBuffer);
    source.setUsage(qelBufferObject::StreamDraw);
    source.setAccessType(qelBufferObject::ReadOnly);
    source.setEnabled(true);
    const qelBufferObject copy(source);
    EXPECT_EQ(copy.getBufferType(), qelBufferObject::ElementArrayBuffer);
    EXPECT_EQ(copy.getUsage(), qelBufferObject::StreamDraw);
    EXPECT_EQ(copy.getAccessType(), qelBufferObject::ReadOnly);
    EXPECT_FALSE(copy.isEnabled());
    EXPECT_FALSE(copy.isCreated());

    qelBufferObject assigned;
    assigned = source;
    EXPECT_TRUE(assigned.isEnabled()) << "assignment copies the enabled flag";
    EXPECT_EQ(assigned.getUsage(), qelBufferObject::StreamDraw);
}

// Each refused operation reports in its own way: -1 for the size, null for a mapping and false for
// read, write, the two-argument allocate, bind and unbind. The one-argument allocate and destroy
// are called as plain statements and must leave the object uncreated.
TEST(qelBufferObject, OperationsOnAnUncreatedBufferFailWithoutGL)
{
    // No context is current here: none of these may reach GL.
    qelBufferObject b;
    char bytes[8] = {};
    EXPECT_EQ(b.getBufferSize(), -1);
    EXPECT_EQ(b.map(), nullptr);
    EXPECT_EQ(b.map(qelBufferObject::ReadOnly), nullptr);
    EXPECT_FALSE(b.read(bytes, 0, 8));
    EXPECT_FALSE(b.write(bytes, 0, 8));
    EXPECT_FALSE(b.allocate(bytes, 8));
    EXPECT_FALSE(b.bind());
    EXPECT_FALSE(b.unbind());
    b.allocate(8);
    b.destroy();
    EXPECT_FALSE(b.isCreated());
}

TEST(qelBufferObjects, HasEightSlotsWithTheIndexSlotOnTheElementTarget)
{
    const qelBufferObjects set;
    // Stops the test on a wrong size, because the loop below reaches all eight slots by number.
    ASSERT_EQ(set.getSize(), 8u);
    for (int s = 0; s < 8; ++s) {
        const qelBufferObject& b = set.slot(static_cast<GLModes::BufferType>(s));
        EXPECT_EQ(b.getBufferType(), s == GLModes::Index ? 0x8893u : 0x8892u) << "slot " << s;
        EXPECT_EQ(b.getUsage(), 0x88E4u);
        EXPECT_FALSE(b.isCreated());
        EXPECT_FALSE(b.isEnabled());
        // get and slot must lead to the same object, one as a pointer and the other as a
        // reference. One past the end, get(8) answers with null.
        EXPECT_EQ(set.get(s).get(), &b);
    }
    EXPECT_EQ(set.get(8), nullptr);
}

// Copying or assigning a set copies the pointers, so the same slot has the same address in each of
// them. getClone builds separate buffer objects, which keep their target but not the enabled flag:
// Color is on in the source and its copy, and off in the clone.
TEST(qelBufferObjects, CopiesShareTheBufferObjectsButClonesDoNot)
{
    qelBufferObjects set;
    set.slot(GLModes::Color).setEnabled(true);
    const qelBufferObjects copy(set);
    qelBufferObjects assigned;
    assigned = set;
    const std::shared_ptr<qelBufferObjects> clone = set.getClone();
    ASSERT_EQ(clone->getSize(), 8u);
    for (int s = 0; s < 8; ++s) {
        const auto slot = static_cast<GLModes::BufferType>(s);
        EXPECT_EQ(&copy.slot(slot), &set.slot(slot));
        EXPECT_EQ(&assigned.slot(slot), &set.slot(slot));
        EXPECT_NE(&clone->slot(slot), &set.slot(slot));
    }
    EXPECT_TRUE(copy.slot(GLModes::Color).isEnabled());
    EXPECT_FALSE(clone->slot(GLModes::Color).isEnabled());
    EXPECT_EQ(clone->slot(GLModes::Index).getBufferType(), qelBufferObject::ElementArrayBuffer);
}

TEST(qelBufferObjects, DrawAndRenderWithNoCountTouchNothing)
{
    // Without a context any GL call here would be a fault of the guard.
    qelBufferObjects set;
    // With an enabled but uncreated index slot, render in mode 5 would go on to draw arrays if the
    // count were positive, so the zero and negative counts alone have to stop these calls.
    set.slot(GLModes::Index).setEnabled(true);
    set.draw(5, 0);
    set.draw(5, -3);
    set.render(5, 0);
    set.render(1, -1);
    set.renderFlatLines(GL_TRIANGLES, 0, nullptr, 1.0f);
    set.renderPoints(-1, nullptr, 1.0f);
    // Null data ends the update even though a size of 16 is given. The later call has real data,
    // and there the uncreated slot is the reason to stop; update does not create a buffer by
    // itself.
    set.update(nullptr, 16, GLModes::Vertex);
    const float data[3] = {1, 2, 3};
    set.update(data, sizeof data, GLModes::Vertex);  // never created
    EXPECT_FALSE(set.slot(GLModes::Vertex).isCreated());
}

// Position in the table is the render mode, so mode 1 gives points and mode 5 gives triangles, the
// two modes used by the drawing tests. Mode 0 and values outside 0 to 10 give 0xFFFF; zero could
// not serve as "no primitive" because GL_POINTS is itself 0.
TEST(qelBufferObjects, RenderModesMapToTheirPrimitives)
{
    const unsigned int expected[11] = {0xFFFF,        GL_POINTS,     GL_LINES,          GL_LINE_LOOP,
                                       GL_LINE_STRIP, GL_TRIANGLES,  GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,
                                       GL_QUADS,      GL_QUAD_STRIP, GL_POLYGON};
    for (int mode = 0; mode <= 10; ++mode)
        EXPECT_EQ(qelBufferObjects::primitiveOf(mode), expected[mode]) << mode;
    EXPECT_EQ(qelBufferObjects::primitiveOf(11), 0xFFFFu);
    EXPECT_EQ(qelBufferObjects::primitiveOf(-1), 0xFFFFu);
}

TEST(qelVertexBufferLayout, PushesGrowTheStrideByTheComponentBytes)
{
    EXPECT_EQ(qelVertexBufferElements::getSize(GL_UNSIGNED_BYTE), 1u);
    EXPECT_EQ(qelVertexBufferElements::getSize(GL_UNSIGNED_INT), 4u);
    EXPECT_EQ(qelVertexBufferElements::getSize(GL_FLOAT), 4u);
    // A component type that the layout does not handle has size 0 instead of raising an error, so
    // it would add nothing to a stride.
    EXPECT_EQ(qelVertexBufferElements::getSize(GL_DOUBLE), 0u);

    qelVertexBufferLayout layout;
    EXPECT_EQ(layout.getStride(), 0u);
    layout.pushF(3);
    layout.pushB(4);
    layout.pushI(2);
    // Three floats take 12 bytes, four unsigned bytes take 4 and two unsigned ints take 8, so the
    // stride is 24.
    EXPECT_EQ(layout.getStride(), 12u + 4u + 8u);
    const std::vector<qelVertexBufferElements> e = layout.getElements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].type, unsigned(GL_FLOAT));
    EXPECT_EQ(e[0].count, 3u);
    EXPECT_FALSE(e[0].normalized);
    EXPECT_EQ(e[1].type, unsigned(GL_UNSIGNED_BYTE));
    EXPECT_EQ(e[1].count, 4u);
    // Only the byte push marks its element as normalized, which makes GL scale 0 to 255 into 0 to
    // 1; float and unsigned int elements are passed on without that flag.
    EXPECT_TRUE(e[1].normalized);
    EXPECT_EQ(e[2].type, unsigned(GL_UNSIGNED_INT));
    EXPECT_FALSE(e[2].normalized);
    // The copy owns its element list and stride: one more byte makes it 25 while the source stays
    // at 24.
    qelVertexBufferLayout copy = layout;
    copy.pushB(1);
    EXPECT_EQ(layout.getStride(), 24u);
    EXPECT_EQ(copy.getStride(), 25u);
}

// An array without a name must get through bind, addLayout, a move and destruction with no context
// current. The layout holds an element so that addLayout would have an attribute to set if it did
// not stop early.
TEST(qelVertexArray, AnUncreatedArrayNeedsNoGL)
{
    qelVertexArray a;
    EXPECT_EQ(a.getId(), 0u);
    EXPECT_FALSE(a.isCreated());
    EXPECT_FALSE(a.bind());
    qelVertexBufferLayout layout;
    layout.pushF(3);
    a.addLayout(qelBufferObject(), layout);
    qelVertexArray moved(std::move(a));
    EXPECT_EQ(moved.getId(), 0u);
}

// ---------------------------------------------------------------- GL side

class BufferGL : public qeltest::GLContextFixture
{
protected:
    // Bytes of a buffer object, read through the object itself.
    static std::vector<unsigned char> contents(qelBufferObject& b, int size)
    {
        // Binds first because the read works on the buffer bound to the object's target, and
        // unbinds afterwards, so callers find that target at 0. The checks are EXPECT, not ASSERT,
        // since a fatal assertion cannot return from a function that yields a value.
        std::vector<unsigned char> out(static_cast<std::size_t>(size));
        EXPECT_TRUE(b.bind());
        EXPECT_TRUE(b.read(out.data(), 0, size));
        b.unbind();
        return out;
    }

    static std::vector<unsigned char> pattern(int size, int seed)
    {
        // Byte i is (i * 7 + seed) modulo 256, so seed 1 starts 1, 8, 15. The run repeats only
        // after 256 bytes, and two seeds that differ modulo 256 differ at every position, which
        // makes leftover data from an earlier upload visible.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>((i * 7 + seed) & 0xFF);
        return bytes;
    }
};

TEST_F(BufferGL, CreateMakesANewBufferAndDeletesTheOldOne)
{
    GLuint first = 0;
    {
        qelBufferObject b;
        ASSERT_TRUE(b.create());
        first = b.getId();
        EXPECT_NE(first, 0u);
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0) << "create does not bind";
        // glGenBuffers only reserves a name, and glIsBuffer answers true once that name has been
        // bound. The bind must therefore come before the liveness check.
        ASSERT_TRUE(b.bind());
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), GLint(first));
        EXPECT_TRUE(glIsBuffer(first));
        ASSERT_TRUE(b.create());
        // GL may hand out a freed name again, so this inequality is certain only if the new name
        // is generated while the old buffer still exists.
        EXPECT_NE(b.getId(), first);
        EXPECT_FALSE(glIsBuffer(first));
        // The old buffer was still bound when it was deleted, and GL resets such a binding to 0.
        // The new buffer is not bound in its place.
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0) << "deleting leaves the target unbound";
        first = b.getId();
        // Binding once turns the second name into a real buffer object. Without that, glIsBuffer
        // would be false after the scope whether or not the destructor deleted anything.
        b.bind();
        b.unbind();
        EXPECT_TRUE(glIsBuffer(first));
    }
    EXPECT_FALSE(glIsBuffer(first)) << "the destructor deletes the buffer";
}

// Follows one buffer through its whole life on the element target. The order matters: bind comes
// before allocate, and allocate before write, read and map, since these act on the store of the
// bound buffer.
TEST_F(BufferGL, CreatedBufferAllocatesWritesReadsAndMaps)
{
    qelBufferObject b(qelBufferObject::ElementArrayBuffer);
    ASSERT_TRUE(b.create());
    ASSERT_TRUE(b.bind());
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(b.getId()));
    const std::vector<unsigned char> data = pattern(64, 3);
    ASSERT_TRUE(b.allocate(data.data(), 64));
    EXPECT_EQ(b.getBufferSize(), 64);
    const unsigned char patch[4] = {9, 8, 7, 6};
    ASSERT_TRUE(b.write(patch, 10, 4));
    std::vector<unsigned char> back(64);
    ASSERT_TRUE(b.read(back.data(), 0, 64));
    std::vector<unsigned char> expected = data;
    // Applies the same four-byte patch to the expected data at offset 10, so the full comparison
    // also proves that the bytes on both sides of it were left alone.
    std::copy(patch, patch + 4, expected.begin() + 10);
    EXPECT_EQ(back, expected);

    auto* mapped = static_cast<unsigned char*>(b.map(qelBufferObject::ReadWrite));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[10], 9);
    mapped[0] = 200;
    // The buffer must be unmapped before the next read, because GL refuses glGetBufferSubData on a
    // buffer that is mapped this way.
    EXPECT_TRUE(b.unmap());
    ASSERT_TRUE(b.read(back.data(), 0, 1));
    EXPECT_EQ(back[0], 200);

    // Allocating without data replaces the 64-byte store with a new one of 16 bytes. Its contents
    // are undefined, so only the size is checked.
    b.allocate(16);
    EXPECT_EQ(b.getBufferSize(), 16);
    EXPECT_TRUE(b.unbind());
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

// Assignment copies the settings but not the GL name. If the name were copied too, two objects
// would delete the same buffer and the receiver's own one would leak.
TEST_F(BufferGL, AssignmentKeepsTheReceiversOwnBuffer)
{
    qelBufferObject a, b(qelBufferObject::ElementArrayBuffer);
    ASSERT_TRUE(a.create());
    ASSERT_TRUE(b.create());
    b.setEnabled(true);
    const GLuint own = a.getId();
    a = b;
    EXPECT_EQ(a.getId(), own);
    EXPECT_NE(a.getId(), b.getId());
    EXPECT_TRUE(a.isEnabled());
    EXPECT_EQ(a.getBufferType(), qelBufferObject::ElementArrayBuffer);
    const qelBufferObject copy(b);
    EXPECT_FALSE(copy.isCreated());
}

TEST_F(BufferGL, SetCreateUploadsIntoTheSlotAndUnbinds)
{
    qelBufferObjects set;
    const std::vector<unsigned char> vertices = pattern(48, 1);
    const std::vector<unsigned char> indices = pattern(24, 5);
    set.create(vertices.data(), 48, GLModes::Vertex);
    set.create(indices.data(), 24, GLModes::Index);
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(contents(set.slot(GLModes::Vertex), 48), vertices);
    EXPECT_EQ(contents(set.slot(GLModes::Index), 24), indices);
    EXPECT_FALSE(set.slot(GLModes::Vertex).isEnabled()) << "create leaves the enabled flag to the mesh";

    // Creating again replaces the slot's GL buffer.
    const GLuint old = set.slot(GLModes::Vertex).getId();
    // Uses a smaller upload than the first, 24 bytes after 48, so the size check shows that the
    // store was replaced and not merely overwritten at its start.
    set.create(indices.data(), 24, GLModes::Vertex);
    EXPECT_FALSE(glIsBuffer(old));
    // getBufferSize asks GL about the bound buffer, so the slot has to be bound around the query.
    ASSERT_TRUE(set.slot(GLModes::Vertex).bind());
    EXPECT_EQ(set.slot(GLModes::Vertex).getBufferSize(), 24);
    set.slot(GLModes::Vertex).unbind();
    EXPECT_EQ(contents(set.slot(GLModes::Vertex), 24), indices);
}

TEST_F(BufferGL, UpdateGoesThroughSubDataBelow32000BytesAndMappingFromThere)
{
    struct Case
    {
        int size;
        bool mapped;
    };
    // The first two sizes sit on either side of the limit: 31999 bytes go through glBufferSubData
    // and 32000 is the first size that is mapped. The others lie well inside each range.
    const Case cases[] = {{31999, false}, {32000, true}, {100000, true}, {16, false}};
    for (const Case& c : cases) {
        qelBufferObjects set;
        const std::vector<unsigned char> first = pattern(c.size, 1);
        const std::vector<unsigned char> second = pattern(c.size, 77);
        set.create(first.data(), c.size, GLModes::Color);
        set.update(second.data(), c.size, GLModes::Color);
        EXPECT_EQ(contents(set.slot(GLModes::Color), c.size), second) << c.size << " bytes";

        // With an access GL refuses, the mapping fails and the data still
        // arrives through glBufferSubData.
        set.slot(GLModes::Color).setAccessType(static_cast<qelBufferObject::Access>(0));
        const std::vector<unsigned char> third = pattern(c.size, 140);
        set.update(third.data(), c.size, GLModes::Color);
        // The error tells which road was taken. With access 0 a mapping attempt raises
        // GL_INVALID_ENUM, while the smaller sizes do not try to map and leave no error. Reading
        // the flag also clears it for the next case.
        EXPECT_EQ(glGetError(), c.mapped ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR)) << c.size;
        EXPECT_EQ(contents(set.slot(GLModes::Color), c.size), third) << c.size << " bytes";
        // An update fills the existing store, so the allocated size stays as create set it. Unlike
        // getBufferSize above, it is asked for here with nothing bound.
        EXPECT_EQ(set.slot(GLModes::Color).getAllocatedSize(), c.size);
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    }
}

TEST_F(BufferGL, UpdateOfNullDataOrAnUncreatedSlotMakesNoGLCall)
{
    qelBufferObjects set;
    const std::vector<unsigned char> data = pattern(32, 2);
    set.create(data.data(), 32, GLModes::Vertex);
    GLuint sentinel = 0;
    // The sentinel buffer stays bound to both targets during the three updates. Since an update
    // that did its work would end with its target at 0, finding the sentinel still there shows
    // that none of them got that far.
    glGenBuffers(1, &sentinel);
    glBindBuffer(GL_ARRAY_BUFFER, sentinel);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sentinel);
    set.update(nullptr, 32, GLModes::Vertex);
    set.update(data.data(), 32, GLModes::Normal);
    set.update(data.data(), 32, GLModes::Index);
    // Any call would have bound the target and reset it to 0.
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), GLint(sentinel));
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(sentinel));
    EXPECT_FALSE(set.slot(GLModes::Normal).isCreated());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &sentinel);
    EXPECT_EQ(contents(set.slot(GLModes::Vertex), 32), data);
}

// Each row pairs a slot with its switch, its fixed attribute location and the format the switch
// must set. Every row is tried first without a buffer, which must leave the attribute off, and
// then again after an upload.
TEST_F(BufferGL, AttributeSwitchesPointGenericAttributesAtTheSlots)
{
    struct Case
    {
        GLModes::BufferType slot;
        void (qelBufferObjects::*enable)(bool);
        GLuint location;
        GLint components;
        GLenum type;
        bool normalized;
    };
    const Case cases[] = {
        {GLModes::Vertex, &qelBufferObjects::enableVertexAttribute, 0, 3, GL_FLOAT, false},
        {GLModes::Normal, &qelBufferObjects::enableNormalAttribute, 2, 3, GL_FLOAT, false},
        {GLModes::Color, &qelBufferObjects::enableColorAttribute, 3, 4, GL_FLOAT, false},
        {GLModes::SecColor, &qelBufferObjects::enableSecColorAttribute, 4, 4, GL_FLOAT, false},
        {GLModes::TexCoord, &qelBufferObjects::enableMultiTexCoord0Attribute, 8, 2, GL_FLOAT, false},
        {GLModes::FogCoord, &qelBufferObjects::enableFogCoordAttribute, 5, 3, GL_FLOAT, false},
        {GLModes::EdgeFlag, &qelBufferObjects::enableIsOnEdgeAttribute, 16, 1, GL_UNSIGNED_BYTE, true},
    };
    // Valid locations run from 0 to this limit minus one. Where the limit is 16, the edge flag's
    // location 16 does not exist: querying it would itself raise an error, so the test skips the
    // queries but still expects the switch to cause none.
    const GLint locations = glInteger(GL_MAX_VERTEX_ATTRIBS);
    qelBufferObjects set;
    const std::vector<unsigned char> data = pattern(64, 0);
    for (const Case& c : cases) {
        (set.*c.enable)(true);
        if (GLint(c.location) < locations) {
            EXPECT_EQ(glVertexAttrib(c.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0)
                << "slot " << c.slot << " has no buffer yet";
        }
        set.create(data.data(), 64, c.slot);
        (set.*c.enable)(true);
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "slot " << c.slot;
        if (GLint(c.location) >= locations)
            continue;  // the attribute stays off there
        EXPECT_EQ(glVertexAttrib(c.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1) << "slot " << c.slot;
        EXPECT_EQ(glVertexAttrib(c.location, GL_VERTEX_ATTRIB_ARRAY_SIZE), c.components);
        EXPECT_EQ(glVertexAttrib(c.location, GL_VERTEX_ATTRIB_ARRAY_TYPE), GLint(c.type));
        EXPECT_EQ(glVertexAttrib(c.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), c.normalized ? 1 : 0);
        // A stride of 0 tells GL that the elements are tightly packed, which fits slots that each
        // hold a single attribute.
        EXPECT_EQ(glVertexAttrib(c.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 0);
        // The attribute remembers the buffer that was bound when its pointer was set, so it still
        // names the slot's buffer after the array target has gone back to 0.
        EXPECT_EQ(glVertexAttrib(c.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
                  GLint(set.slot(c.slot).getId()));
        (set.*c.enable)(false);
        EXPECT_EQ(glVertexAttrib(c.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
    }
    set.enableTangentAttribute(true);
    set.enableBiTangentAttribute(true);
}

// Two triangles over the middle of a 64 x 64 view, vertices on pixel centres
// (16, 16), (47, 16), (16, 47) and (47, 47).
class DrawGL : public BufferGL
{
protected:
    void SetUp() override
    {
        // The base set-up has to run before the GL calls below. The identity matrices make the
        // positions plain clip coordinates.
        BufferGL::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // In a 64-pixel view, -p maps to (1 - 15.5 / 32) * 32 = 16.5 and +p to 47.5, the centres
        // of pixels 16 and 47.
        const float p = 15.5f / 32.0f;
        const float positions[12] = {-p, -p, 0, p, -p, 0, -p, p, 0, p, p, 0};
        const float red[16] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
        set.create(positions, sizeof positions, GLModes::Vertex);
        set.create(red, sizeof red, GLModes::Color);
        set.slot(GLModes::Vertex).setEnabled(true);
        set.slot(GLModes::Color).setEnabled(true);
    }

    void setIndices(std::array<unsigned int, 3> indices)
    {
        set.create(indices.data(), sizeof indices, GLModes::Index);
    }

    // Only full red counts as lit and only the black clear colour as dark, so a pixel in some
    // other colour fails both checks.
    bool lit(int x, int y) { return qeltest::pixelNear(readPixel(x, y), {255, 0, 0}); }
    bool dark(int x, int y) { return qeltest::pixelNear(readPixel(x, y), {0, 0, 0}); }

    qelBufferObjects set;
};

TEST_F(DrawGL, RenderFollowsTheIndexSlotAndTheRenderMode)
{
    struct Case
    {
        const char* what;
        bool indexEnabled, indexCreated;
        int mode, count;
        std::array<int, 2> litPixel, darkPixel;
    };
    // The pixels tell the draw paths apart. Indices 1, 3, 2 cover the upper right triangle with
    // (44, 44), while plain arrays use vertices 0, 1, 2 and cover (20, 20). With points, only the
    // vertex pixels light up. A lit pixel of -1 means that no lit pixel is expected.
    const Case cases[] = {
        {"index disabled: points whatever the mode", false, true, 5, 3, {16, 47}, {20, 20}},
        {"index enabled and created: elements", true, true, 5, 3, {44, 44}, {20, 20}},
        {"index enabled but not created: arrays", true, false, 5, 3, {20, 20}, {44, 44}},
        {"points draw arrays even with an index buffer", true, true, 1, 3, {47, 16}, {47, 47}},
        {"no count", true, true, 5, 0, {-1, -1}, {44, 44}},
        {"negative count", false, false, 5, -2, {-1, -1}, {16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        // Drops the index buffer of the previous case, so that "not created" really holds for the
        // rows that ask for it.
        set.slot(GLModes::Index).destroy();
        if (c.indexCreated)
            setIndices(c.mode == 1 ? std::array<unsigned, 3>{3, 3, 3} : std::array<unsigned, 3>{1, 3, 2});
        set.slot(GLModes::Index).setEnabled(c.indexEnabled);
        set.render(c.mode, c.count);
        if (c.litPixel[0] >= 0) {
            EXPECT_TRUE(lit(c.litPixel[0], c.litPixel[1]));
        }
        EXPECT_TRUE(dark(c.darkPixel[0], c.darkPixel[1]));
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_EQ(glErrors(), "");
    }
}

TEST_F(DrawGL, RenderUsesOnlyBuffersThatAreEnabledAndCreated)
{
    setIndices({0, 1, 2});
    set.slot(GLModes::Index).setEnabled(true);
    set.slot(GLModes::Color).setEnabled(false);  // created, disabled
    set.slot(GLModes::Normal).setEnabled(true);  // enabled, never created
    // The current colour applies when no colour array is in use. Green therefore shows that the
    // disabled red buffer was left out.
    glColor4f(0, 1, 0, 1);
    set.render(5, 3);
    EXPECT_TRUE(qeltest::pixelNear(readPixel(20, 20), {0, 255, 0}));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
}

TEST_F(DrawGL, RenderLeavesOutSlotsHoldingFewerElementsThanTheVertices)
{
    setIndices({0, 1, 2});
    set.slot(GLModes::Index).setEnabled(true);
    // A colour takes 16 bytes, so 48 bytes hold three, while the 48 bytes of positions hold four
    // vertices at 12 bytes each. The slot is left out as a whole even though the draw uses only
    // vertices 0 to 2, and the triangle comes out in the current green.
    const float blue[12] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};  // three colours, four vertices
    set.create(blue, sizeof blue, GLModes::Color);
    EXPECT_FALSE(set.holdsEveryVertex(GLModes::Color));
    EXPECT_TRUE(set.holdsEveryVertex(GLModes::Vertex));
    EXPECT_EQ(set.heldElements(GLModes::Vertex), 4);
    // The 12 bytes of three indices count as one element here, not as three.
    EXPECT_EQ(set.heldElements(GLModes::Index), 1);
    glColor4f(0, 1, 0, 1);
    set.render(5, 3);
    EXPECT_TRUE(qeltest::pixelNear(readPixel(20, 20), {0, 255, 0}));
}

TEST_F(DrawGL, RenderSetsTheFixedFunctionPointersOfEverySlot)
{
    // Sixteen bytes per vertex is enough for the widest format used, four floats, so none of these
    // slots is left out for holding too few elements.
    const std::vector<unsigned char> data = pattern(4 * 16, 0);
    for (int s = GLModes::Normal; s <= GLModes::EdgeFlag; ++s) {
        if (s == GLModes::Color)
            continue;
        set.create(data.data(), int(data.size()), static_cast<GLModes::BufferType>(s));
        set.slot(static_cast<GLModes::BufferType>(s)).setEnabled(true);
    }
    // Edge flags of 1 keep every edge; colour stays red from the fixture.
    const unsigned char edges[4] = {1, 1, 1, 1};
    set.create(edges, 4, GLModes::EdgeFlag);
    set.render(5, 4);
    struct Binding
    {
        GLenum binding;
        GLModes::BufferType slot;
    };
    const Binding bindings[] = {{GL_VERTEX_ARRAY_BUFFER_BINDING, GLModes::Vertex},
                                {GL_NORMAL_ARRAY_BUFFER_BINDING, GLModes::Normal},
                                {GL_COLOR_ARRAY_BUFFER_BINDING, GLModes::Color},
                                {GL_SECONDARY_COLOR_ARRAY_BUFFER_BINDING, GLModes::SecColor},
                                {GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GLModes::TexCoord},
                                {GL_FOG_COORD_ARRAY_BUFFER_BINDING, GLModes::FogCoord},
                                {GL_EDGE_FLAG_ARRAY_BUFFER_BINDING, GLModes::EdgeFlag}};
    // Disabling a client array does not clear its pointer or its buffer, so what render set up can
    // still be queried after it has switched the arrays off again.
    for (const Binding& b : bindings) {
        EXPECT_EQ(glInteger(b.binding), GLint(set.slot(b.slot).getId())) << "slot " << b.slot;
    }
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_SIZE), 3);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_STRIDE), 0);
    EXPECT_EQ(glInteger(GL_NORMAL_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(glInteger(GL_COLOR_ARRAY_SIZE), 4);
    EXPECT_EQ(glInteger(GL_SECONDARY_COLOR_ARRAY_SIZE), 4);
    EXPECT_EQ(glInteger(GL_TEXTURE_COORD_ARRAY_SIZE), 2);
    // Fog coordinates are stored as three floats per vertex but the fixed function reads one, so
    // the stride of 12 steps over the other two. The tightly packed arrays keep a stride of 0.
    EXPECT_EQ(glInteger(GL_FOG_COORD_ARRAY_STRIDE), 12);
    EXPECT_EQ(glInteger(GL_EDGE_FLAG_ARRAY_STRIDE), 0);
    for (GLenum state : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY,
                         GL_TEXTURE_COORD_ARRAY, GL_FOG_COORD_ARRAY, GL_EDGE_FLAG_ARRAY}) {
        EXPECT_FALSE(glIsEnabled(state)) << std::hex << state;
    }
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    // Four vertices drawn as points (no index buffer enabled).
    EXPECT_TRUE(lit(47, 47));
}

TEST_F(DrawGL, DrawWithGenericAttributesInAVertexArray)
{
    // The vertex-array road of a mesh: bind, switch attributes on, draw, unbind.
    qelVertexArray vao;
    ASSERT_TRUE(vao.create());
    ASSERT_TRUE(vao.bind());
    setIndices({1, 3, 2});
    set.slot(GLModes::Index).setEnabled(true);
    set.enableVertexAttribute(true);
    // Attribute 0 feeds the position in the compatibility profile; the colour
    // comes from the current colour.
    glColor4f(1, 0, 0, 1);
    // Only the position attribute was switched on and draw adds no colour array, so the enabled
    // Color slot has no effect here. The indices pick vertices 1, 3 and 2, which light (44, 44)
    // and leave (20, 20) dark.
    set.draw(5, 3);
    set.enableVertexAttribute(false);
    vao.unbind();
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), 0);
    // The element binding belongs to the vertex array, so this reads the binding of the default
    // array that is current after the unbind.
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_TRUE(lit(44, 44));
    EXPECT_TRUE(dark(20, 20));
}

TEST_F(DrawGL, RenderPointsDrawsWideDotsAndRestoresTheState)
{
    const float blue[4] = {0, 0, 1, 1};
    set.renderPoints(3, blue, 5.0f);
    EXPECT_TRUE(qeltest::pixelNear(readPixel(16, 16), {0, 0, 255}));
    // A 5-pixel point centred on pixel 16 reaches from 14 to 18, so (18, 18) is its outermost
    // corner.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(18, 18), {0, 0, 255})) << "5 pixels wide";
    EXPECT_TRUE(dark(47, 47)) << "only three vertices";
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    // The width of 5 must not outlast the call: point size, blending, client arrays and shade
    // model are all back at GL's defaults.
    EXPECT_FLOAT_EQ(size, 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_SMOOTH);
}

TEST_F(DrawGL, RenderFlatLinesOutlinesIndexedPrimitives)
{
    const float green[4] = {0, 1, 0, 1};
    // Unlike render, renderFlatLines does not fall back to plain arrays when the index slot has no
    // buffer. It draws nothing.
    set.renderFlatLines(GL_TRIANGLES, 3, green, 1.0f);
    EXPECT_TRUE(dark(30, 16)) << "no index buffer: nothing drawn";
    setIndices({0, 1, 2});
    set.renderFlatLines(GL_TRIANGLES, 3, green, 1.0f);
    // Pixel (30, 16) lies on the bottom edge from (16, 16) to (47, 16), while (20, 20) is inside
    // the triangle and would be green only if it were filled.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(30, 16), {0, 255, 0}));
    EXPECT_TRUE(dark(20, 20)) << "outline only";
    // GL_POLYGON_MODE returns two values, for front and back faces, so the query needs room for
    // both.
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 1.0f);
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

// Even when every slot of the source is uploaded and enabled, the clone's slots are uncreated and
// disabled, and the source keeps its buffers. Slot 7 is the index slot, the one on the element
// target.
TEST_F(BufferGL, CloneOfAnUploadedSetHasNoBuffers)
{
    qelBufferObjects set;
    const std::vector<unsigned char> data = pattern(12, 0);
    for (int s = 0; s < 8; ++s) {
        set.create(data.data(), 12, static_cast<GLModes::BufferType>(s));
        set.slot(static_cast<GLModes::BufferType>(s)).setEnabled(true);
    }
    const std::shared_ptr<qelBufferObjects> clone = set.getClone();
    for (int s = 0; s < 8; ++s) {
        const auto slot = static_cast<GLModes::BufferType>(s);
        EXPECT_FALSE(clone->slot(slot).isCreated());
        EXPECT_FALSE(clone->slot(slot).isEnabled());
        EXPECT_EQ(clone->slot(slot).getBufferType(), s == 7 ? 0x8893u : 0x8892u);
        EXPECT_TRUE(set.slot(slot).isCreated());
    }
    // A copy shares: what one creates the other sees.
    qelBufferObjects copy(set);
    // The new buffer is made through the copy, yet the original reports the same name, because
    // both sets point to one buffer object.
    copy.create(data.data(), 12, GLModes::Vertex);
    EXPECT_EQ(copy.slot(GLModes::Vertex).getId(), set.slot(GLModes::Vertex).getId());
}

class VertexArrayGL : public BufferGL
{
protected:
    // glIsVertexArray is false for a name that was generated but not yet bound, as well as for a
    // deleted one. The tests therefore bind and unbind an array before relying on this answer.
    static bool everBoundAndAlive(GLuint name) { return glIsVertexArray(name) == GL_TRUE; }
};

TEST_F(VertexArrayGL, CreateReplacesAndTheDestructorDeletes)
{
    GLuint first = 0, second = 0;
    {
        qelVertexArray a;
        ASSERT_TRUE(a.create());
        first = a.getId();
        ASSERT_TRUE(a.bind());
        EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), GLint(first));
        EXPECT_TRUE(a.isInUse());
        a.unbind();
        EXPECT_TRUE(everBoundAndAlive(first));
        ASSERT_TRUE(a.create());
        second = a.getId();
        EXPECT_NE(second, first);
        EXPECT_FALSE(everBoundAndAlive(first));
        // Makes the second array a real object, so that the check after the scope can only turn
        // false through the destructor.
        a.bind();
        a.unbind();
    }
    EXPECT_FALSE(everBoundAndAlive(second));
}

TEST_F(VertexArrayGL, MovingTakesTheName)
{
    qelVertexArray a;
    ASSERT_TRUE(a.create());
    const GLuint name = a.getId();
    a.bind();
    a.unbind();
    qelVertexArray b(std::move(a));
    // The moved-from array must give up its name, otherwise both destructors would delete the same
    // array.
    EXPECT_EQ(a.getId(), 0u);
    EXPECT_EQ(b.getId(), name);
    qelVertexArray c;
    ASSERT_TRUE(c.create());
    const GLuint replaced = c.getId();
    c.bind();
    c.unbind();
    // Move assignment deletes the array that c held before it takes over the new name. The name
    // passed from a through b to c stays alive throughout.
    c = std::move(b);
    EXPECT_EQ(c.getId(), name);
    EXPECT_FALSE(everBoundAndAlive(replaced));
    EXPECT_TRUE(everBoundAndAlive(name));
}

TEST_F(VertexArrayGL, UnbindLeavesAnotherArrayBound)
{
    qelVertexArray a, b;
    ASSERT_TRUE(a.create());
    ASSERT_TRUE(b.create());
    b.bind();
    EXPECT_FALSE(a.isInUse());
    // Unbinding an array that is not the current one must do nothing, so a late unbind cannot
    // disturb a mesh whose array is in use.
    a.unbind();
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), GLint(b.getId()));
    b.unbind();
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), 0);
    b.destroy();
    EXPECT_EQ(b.getId(), 0u);
}

// Attributes get their locations in push order, and each offset is the byte size of what was
// pushed before it. The three floats sit at location 0 and offset 0, the four bytes at location 1
// and offset 12, and both share the stride of 16.
TEST_F(VertexArrayGL, AddLayoutInterleavesAttributesAndLeavesTheArrayBound)
{
    qelBufferObject buffer;
    ASSERT_TRUE(buffer.create());
    qelVertexBufferLayout layout;
    layout.pushF(3);
    layout.pushB(4);
    qelVertexArray a;
    ASSERT_TRUE(a.create());
    a.addLayout(buffer, layout);
    // addLayout leaves the array bound, and the attribute queries below depend on that since they
    // read the state of the current array. The caller has to unbind it.
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), GLint(a.getId()));
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glVertexAttrib(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    EXPECT_EQ(glVertexAttrib(0, GL_VERTEX_ATTRIB_ARRAY_SIZE), 3);
    EXPECT_EQ(glVertexAttrib(0, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(glVertexAttrib(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 16);
    EXPECT_EQ(glVertexAttrib(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    EXPECT_EQ(glVertexAttrib(1, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
    EXPECT_EQ(glVertexAttrib(1, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
    EXPECT_EQ(glVertexAttrib(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), 1);
    EXPECT_EQ(glVertexAttrib(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 16);
    EXPECT_EQ(glVertexAttrib(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), GLint(buffer.getId()));
    void* offset = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(offset), 12u);
    a.unbind();
}

TEST_F(VertexArrayGL, AddLayoutWithoutABufferOnlyBindsTheArray)
{
    qelVertexBufferLayout layout;
    layout.pushF(3);
    qelVertexArray none;
    // The array is checked before the buffer: without a name nothing is bound at all, while a
    // created array is bound and stays so even though the missing buffer keeps its attribute 0
    // off.
    none.addLayout(qelBufferObject(), layout);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), 0) << "an uncreated array does nothing";

    qelVertexArray a;
    ASSERT_TRUE(a.create());
    a.addLayout(qelBufferObject(), layout);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), GLint(a.getId()));
    EXPECT_EQ(glVertexAttrib(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
    a.unbind();
}

}  // namespace
