/*
 * Manages one GL buffer: create obtains a name, bind attaches it to the target, allocate gives it
 * storage, and read, write or map reach the contents. Those content calls act on whatever buffer
 * is bound to m_target, so bind must come first. A zero m_name stands for no buffer and turns the
 * calls that test it into no-ops or failures.
 */
#include "qel/render/qelBufferObject.h"

#include <GL/glew.h>

namespace QVD {

qelBufferObject::qelBufferObject(const qelBufferObject& other)
    : m_target(other.m_target), m_usage(other.m_usage), m_access(other.m_access)
{}

qelBufferObject& qelBufferObject::operator=(const qelBufferObject& other)
{
    m_target = other.m_target;
    m_usage = other.m_usage;
    m_access = other.m_access;
    m_enabled = other.m_enabled;
    return *this;
}

qelBufferObject::~qelBufferObject()
{
    destroy();
}

bool qelBufferObject::create()
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    if (name == 0)
        return false;
    // Runs only once GL has given a new name, so a failure leaves the old buffer usable. It also
    // zeroes m_name, which is why the new name is stored afterwards.
    destroy();
    m_name = name;
    m_allocated = 0;
    return true;
}

void qelBufferObject::destroy()
{
    if (m_name == 0)
        return;
    // GL resets the binding of a deleted buffer to 0, so the target ends up with nothing bound,
    // whatever was bound before.
    glBindBuffer(m_target, m_name);
    glDeleteBuffers(1, &m_name);
    m_name = 0;
    m_allocated = 0;
}

bool qelBufferObject::bind() const
{
    if (!isCreated())
        return false;
    glBindBuffer(m_target, m_name);
    return true;
}

bool qelBufferObject::unbind() const
{
    if (!isCreated())
        return false;
    glBindBuffer(m_target, 0);
    return true;
}

void qelBufferObject::unbind(Type type)
{
    glBindBuffer(type, 0);
}

bool qelBufferObject::allocate(const void* data, int size)
{
    if (!isCreated())
        return false;
    glBufferData(m_target, size, data, m_usage);
    m_allocated = size;
    return true;
}

void qelBufferObject::allocate(int size)
{
    if (!isCreated())
        return;
    // Null data reserves the bytes but leaves their contents undefined until they are written.
    glBufferData(m_target, size, nullptr, m_usage);
    m_allocated = size;
}

bool qelBufferObject::read(void* data, int offset, int size) const
{
    if (!isCreated())
        return false;
    glGetBufferSubData(m_target, offset, size, data);
    return true;
}

bool qelBufferObject::write(const void* data, int offset, int size)
{
    if (!isCreated())
        return false;
    glBufferSubData(m_target, offset, size, data);
    return true;
}

void* qelBufferObject::map(Access access)
{
    if (!isCreated())
        return nullptr;
    return glMapBuffer(m_target, access);
}

bool qelBufferObject::unmap()
{
    // GL also reports false when the contents were lost while mapped; they must then be uploaded
    // again.
    return glUnmapBuffer(m_target) == GL_TRUE;
}

int qelBufferObject::getBufferSize() const
{
    if (!isCreated())
        return -1;
    GLint size = 0;
    glGetBufferParameteriv(m_target, GL_BUFFER_SIZE, &size);
    return size;
}

}  // namespace QVD
