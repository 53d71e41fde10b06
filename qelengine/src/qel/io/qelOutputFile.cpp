#include "qel/io/qelOutputFile.h"

#include <charconv>

namespace QVD {

namespace {
constexpr std::size_t kFlushSize = std::size_t(1) << 16;
}  // namespace

qelOutputFile::~qelOutputFile()
{
    close();
}

bool qelOutputFile::open(const std::string& path)
{
    close();
    file_ = std::fopen(path.c_str(), "wb");
    failed_ = file_ == nullptr;
    buffer_.clear();
    buffer_.reserve(kFlushSize + 512);
    return file_ != nullptr;
}

void qelOutputFile::flush()
{
    if (!file_ || buffer_.empty())
        return;
    if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
}

qelOutputFile& qelOutputFile::text(std::string_view s)
{
    buffer_.append(s);
    if (buffer_.size() >= kFlushSize)
        flush();
    return *this;
}

qelOutputFile& qelOutputFile::put(char c)
{
    buffer_.push_back(c);
    if (buffer_.size() >= kFlushSize)
        flush();
    return *this;
}

qelOutputFile& qelOutputFile::fixed(double v)
{
    // The largest double in "%f" form has 309 integer digits.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

qelOutputFile& qelOutputFile::general(double v, int precision)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    return text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

qelOutputFile& qelOutputFile::shortest(float v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

qelOutputFile& qelOutputFile::scientific(double v, int width)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    const auto length = static_cast<int>(r.ptr - buf);
    for (int i = length; i < width; ++i)
        put(' ');
    return text(std::string_view(buf, static_cast<std::size_t>(length)));
}

qelOutputFile& qelOutputFile::integer(long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

qelOutputFile& qelOutputFile::bytes(const void* data, std::size_t size)
{
    return text(std::string_view(static_cast<const char*>(data), size));
}

bool qelOutputFile::close()
{
    if (!file_)
        return false;
    flush();
    if (std::fflush(file_) != 0 || std::ferror(file_))
        failed_ = true;
    if (std::fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
    return !failed_;
}

}  // namespace QVD
