#pragma once
// Buffered writing of a model file with the number forms of the writers
// ("%f", "%.8g", "%13e", "%d", and the shortest exact form of a float)
// produced independently of the user's locale, and every write, the flush
// and the close checked.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace QVD {

class qelOutputFile
{
public:
    qelOutputFile() = default;
    // Closes a file still open; its result is lost, so writers call close().
    ~qelOutputFile();
    qelOutputFile(const qelOutputFile&) = delete;
    qelOutputFile& operator=(const qelOutputFile&) = delete;

    // Creates or replaces the file; false when it cannot be opened (the
    // reason goes to the caller's qelFileReport).
    bool open(const std::string& path);

    qelOutputFile& text(std::string_view s)
    {
        if (s.size() > kCapacity - used_)
            return longText(s);
        std::memcpy(buffer_.get() + used_, s.data(), s.size());
        used_ += s.size();
        return *this;
    }
    qelOutputFile& put(char c)
    {
        if (used_ == kCapacity)
            flush();
        buffer_[used_++] = c;
        return *this;
    }
    // printf "%f": six digits after the point.
    qelOutputFile& fixed(double v);
    // printf "%.<precision>g".
    qelOutputFile& general(double v, int precision);
    // The fewest digits that read back as exactly this float, in plain or
    // exponent notation, whichever is shorter.
    qelOutputFile& shortest(float v);
    // The same with a decimal point in a whole number ("1.0", not "1"), for
    // readers that take a comma after a whole number for a decimal comma.
    qelOutputFile& shortestWithPoint(float v);
    // printf "%<width>e": six digits after the point, right-aligned.
    qelOutputFile& scientific(double v, int width);
    qelOutputFile& integer(long long v);
    qelOutputFile& bytes(const void* data, std::size_t size);

    // Flushes and closes; false when a write, the flush or the close failed
    // (the reason goes to the caller's qelFileReport).
    bool close();

private:
    static constexpr std::size_t kCapacity = std::size_t(1) << 16;

    void flush();
    // Marks the file failed, keeping the first error.
    void fail();
    qelOutputFile& longText(std::string_view s);
    // Room for n more bytes (n well below the capacity).
    char* room(std::size_t n)
    {
        if (n > kCapacity - used_)
            flush();
        return buffer_.get() + used_;
    }

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kCapacity);
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
    std::string path_;
};

}  // namespace QVD
