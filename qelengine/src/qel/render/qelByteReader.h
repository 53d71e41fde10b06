#pragma once
// Reads numbers from a span of bytes, never past its end: a read beyond it
// gives 0 and marks the reader as run out, so that a parser can walk a file's
// structure first and ask once whether the bytes held it.
#include <cstddef>
#include <cstdint>

namespace QVD {

class qelByteReader
{
public:
    qelByteReader(const unsigned char* bytes, std::size_t size, std::size_t at = 0)
        : m_bytes(bytes), m_size(size), m_at(at)
    {}

    std::size_t size() const { return m_size; }
    std::size_t at() const { return m_at; }
    std::size_t left() const { return m_at < m_size ? m_size - m_at : 0; }
    // Whether a read or skip went past the end.
    bool ranOut() const { return m_ranOut; }

    void seek(std::size_t at)
    {
        m_at = at;
        if (at > m_size)
            m_ranOut = true;
    }
    void skip(std::uint64_t count)
    {
        if (count > left()) {
            m_at = m_size;
            m_ranOut = true;
        } else {
            m_at += static_cast<std::size_t>(count);
        }
    }
    std::uint8_t u8()
    {
        if (m_at >= m_size) {
            m_ranOut = true;
            return 0;
        }
        return m_bytes[m_at++];
    }
    std::uint32_t u16le()
    {
        const std::uint32_t low = u8();
        return low | std::uint32_t(u8()) << 8;
    }
    std::uint32_t u16be()
    {
        const std::uint32_t high = u8();
        return high << 8 | u8();
    }
    std::uint32_t u32le()
    {
        const std::uint32_t low = u16le();
        return low | u16le() << 16;
    }
    std::uint32_t u32be()
    {
        const std::uint32_t high = u16be();
        return high << 16 | u16be();
    }
    std::uint64_t u64le()
    {
        const std::uint64_t low = u32le();
        return low | std::uint64_t(u32le()) << 32;
    }
    std::uint64_t u64be()
    {
        const std::uint64_t high = u32be();
        return high << 32 | u32be();
    }
    // Whether the bytes at the reading position are these; the position stays.
    bool startsWith(const char* text, std::size_t length) const
    {
        if (length > left())
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (m_bytes[m_at + i] != static_cast<unsigned char>(text[i]))
                return false;
        return true;
    }
    const unsigned char* data() const { return m_bytes; }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
    std::size_t m_at;
    bool m_ranOut = false;
};

}  // namespace QVD
