#pragma once
// Buffered writing of a model file with the number forms of the writers
// ("%f", "%.8g", "%13e", "%d", and the shortest exact form of a float)
// produced independently of the user's locale, and every write, the flush
// and the close checked.
#include <cstddef>
#include <cstdio>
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

    // Creates or replaces the file; false when it cannot be opened.
    bool open(const std::string& path);

    qelOutputFile& text(std::string_view s);
    qelOutputFile& put(char c);
    // printf "%f": six digits after the point.
    qelOutputFile& fixed(double v);
    // printf "%.<precision>g".
    qelOutputFile& general(double v, int precision);
    // The fewest digits that read back as exactly this float, in plain or
    // exponent notation, whichever is shorter.
    qelOutputFile& shortest(float v);
    // printf "%<width>e": six digits after the point, right-aligned.
    qelOutputFile& scientific(double v, int width);
    qelOutputFile& integer(long long v);
    qelOutputFile& bytes(const void* data, std::size_t size);

    // Flushes and closes; false when a write, the flush or the close failed.
    bool close();

private:
    void flush();

    std::FILE* file_ = nullptr;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace QVD
