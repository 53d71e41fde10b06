/*
 * Builds interleaved vertex layouts and attaches them to a GL vertex array object. A layout
 * collects its elements push by push while the stride grows with them; addLayout then turns each
 * element into an attribute pointer, its place in the layout being the attribute index. The array
 * owns one GL name, with 0 for none, and a move hands the name over so that it is deleted once.
 * Destroying a created array, also through the destructor, needs its GL context current.
 */
#include "qel/render/qelVertexArray.h"

#include <GL/glew.h>

#include <cstdint>
#include <utility>

namespace QVD {

unsigned int qelVertexBufferElements::getSize(unsigned int type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
        return 4;
    default:
        return 0;
    }
}

void qelVertexBufferLayout::pushF(unsigned int count)
{
    m_elements.push_back({GL_FLOAT, count, false});
    m_stride += 4 * count;
}

// The shader sees these integers converted to float, since addLayout uses glVertexAttribPointer
// for each type.
void qelVertexBufferLayout::pushI(unsigned int count)
{
    m_elements.push_back({GL_UNSIGNED_INT, count, false});
    m_stride += 4 * count;
}

void qelVertexBufferLayout::pushB(unsigned int count)
{
    // Normalized, so bytes 0 to 255 arrive as 0.0 to 1.0.
    m_elements.push_back({GL_UNSIGNED_BYTE, count, true});
    m_stride += count;
}

qelVertexArray::qelVertexArray(qelVertexArray&& other) noexcept : m_name(std::exchange(other.m_name, 0u)) {}

qelVertexArray& qelVertexArray::operator=(qelVertexArray&& other) noexcept
{
    if (this != &other) {
        destroy();
        m_name = std::exchange(other.m_name, 0u);
    }
    return *this;
}

qelVertexArray::~qelVertexArray()
{
    destroy();
}

bool qelVertexArray::create()
{
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    if (name == 0)
        return false;
    // The old array goes only after the new name exists, so a failed create leaves it usable.
    destroy();
    m_name = name;
    return true;
}

bool qelVertexArray::isInUse() const
{
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    return static_cast<unsigned int>(bound) == m_name;
}

void qelVertexArray::destroy()
{
    if (m_name == 0)
        return;
    glDeleteVertexArrays(1, &m_name);
    m_name = 0;
}

bool qelVertexArray::bind() const
{
    if (m_name == 0)
        return false;
    glBindVertexArray(m_name);
    return true;
}

void qelVertexArray::unbind() const
{
    if (isInUse())
        glBindVertexArray(0);
}

void qelVertexArray::addLayout(const qelBufferObject& buffer, const qelVertexBufferLayout& layout)
{
    if (m_name == 0)
        return;
    bind();
    if (!buffer.isCreated())
        return;
    buffer.bind();
    std::uintptr_t offset = 0;
    const std::vector<qelVertexBufferElements> elements = layout.getElements();
    for (GLuint i = 0; i < elements.size(); ++i) {
        const qelVertexBufferElements& e = elements[i];
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, e.count, e.type, e.normalized ? GL_TRUE : GL_FALSE, layout.getStride(),
                              reinterpret_cast<const void*>(offset));
        // With pushF(3), pushF(2), pushB(4) the offsets are 0, 12 and 20 and the stride is 24.
        offset += e.count * qelVertexBufferElements::getSize(e.type);
    }
    glBindBuffer(buffer.getBufferType(), 0);
}

}  // namespace QVD
