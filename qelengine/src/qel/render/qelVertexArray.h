#pragma once
// A GL vertex array object and the interleaved attribute layouts it can take.
#include <vector>

#include "qel/render/qelBufferObject.h"

namespace QVD {

// One attribute of an interleaved layout.
struct qelVertexBufferElements
{
    unsigned int type;  // GL_FLOAT, GL_UNSIGNED_INT or GL_UNSIGNED_BYTE
    unsigned int count;
    bool normalized;

    // Bytes of one component; 0 for any other type.
    static unsigned int getSize(unsigned int type);
};

class qelVertexBufferLayout
{
public:
    void pushF(unsigned int count);
    void pushI(unsigned int count);
    void pushB(unsigned int count);
    std::vector<qelVertexBufferElements> getElements() const { return m_elements; }
    unsigned int getStride() const { return m_stride; }

private:
    unsigned int m_stride = 0;
    std::vector<qelVertexBufferElements> m_elements;
};

class qelVertexArray
{
public:
    qelVertexArray() = default;
    qelVertexArray(const qelVertexArray&) = delete;
    qelVertexArray& operator=(const qelVertexArray&) = delete;
    qelVertexArray(qelVertexArray&& other) noexcept;
    qelVertexArray& operator=(qelVertexArray&& other) noexcept;
    ~qelVertexArray();

    bool create();
    bool isCreated() const { return m_name != 0; }
    // Whether GL_VERTEX_ARRAY_BINDING is this array.
    bool isInUse() const;
    void destroy();
    bool bind() const;
    // Unbinds only when this array is the one bound.
    void unbind() const;
    void addLayout(const qelBufferObject& buffer, const qelVertexBufferLayout& layout);
    unsigned int getId() const { return m_name; }

private:
    unsigned int m_name = 0;
};

}  // namespace QVD
