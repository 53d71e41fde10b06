#pragma once
// One OpenGL buffer object. Copies never share a GL buffer name: a copy starts
// without a buffer, and the destructor deletes the buffer it created.
#include <string>

namespace QVD {

class qelBufferObject
{
public:
    // The GL constants themselves; they go straight into the GL calls.
    enum Type : unsigned int
    {
        ArrayBuffer = 0x8892,
        ElementArrayBuffer = 0x8893
    };
    enum Usage : unsigned int
    {
        StreamDraw = 0x88E0,
        StreamRead = 0x88E1,
        StreamCopy = 0x88E2,
        StaticDraw = 0x88E4,
        StaticRead = 0x88E5,
        StaticCopy = 0x88E6,
        DynamicDraw = 0x88E8,
        DynamicRead = 0x88E9,
        DynamicCopy = 0x88EA
    };
    enum Access : unsigned int
    {
        ReadOnly = 0x88B8,
        WriteOnly = 0x88B9,
        ReadWrite = 0x88BA
    };

    qelBufferObject() = default;
    explicit qelBufferObject(Type target) : m_target(target) {}
    // Keeps neither argument: the list template constructs elements this way.
    qelBufferObject(unsigned int id, const std::string& label) {}
    // Same target, usage and access; no GL buffer, disabled.
    qelBufferObject(const qelBufferObject& other);
    // Copies target, usage, access and the enabled flag; keeps its own buffer.
    qelBufferObject& operator=(const qelBufferObject& other);
    ~qelBufferObject();

    // New GL buffer name (not bound); an older buffer is deleted first. False,
    // with the old buffer kept, when GL gives no name.
    bool create();
    bool isCreated() const { return m_name != 0; }
    void destroy();
    bool bind() const;
    bool unbind() const;
    static void unbind(Type type);

    bool allocate(const void* data, int size);
    void allocate(int size);
    bool read(void* data, int offset, int size) const;
    bool write(const void* data, int offset, int size);
    void* map(Access access);
    void* map() { return map(m_access); }
    bool unmap();
    // GL_BUFFER_SIZE of the bound target; -1 when not created.
    int getBufferSize() const;
    // Bytes of the last allocate since create, without asking GL; 0 before.
    long long getAllocatedSize() const { return m_allocated; }

    void setEnabled(bool on) { m_enabled = on; }
    void setDisabled(bool off) { m_enabled = !off; }
    bool isEnabled() const { return m_enabled; }

    Type getBufferType() const { return m_target; }
    void setBufferType(Type t) { m_target = t; }
    Usage getUsage() const { return m_usage; }
    void setUsage(Usage u) { m_usage = u; }
    Access getAccessType() const { return m_access; }
    void setAccessType(Access a) { m_access = a; }

    // The GL buffer name (0 until created) and a fixed label for the list keys.
    unsigned int getId() const { return m_name; }
    const char* getLabel() const { return "qelBufferObject"; }

private:
    Type m_target = ArrayBuffer;
    Usage m_usage = StaticDraw;
    Access m_access = ReadWrite;
    unsigned int m_name = 0;
    bool m_enabled = false;
    long long m_allocated = 0;
};

}  // namespace QVD
