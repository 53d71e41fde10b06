/*
 * Gathers output in a 64 KiB block and hands it to stdio when the block is full or the file
 * closes. Numbers are formed by std::to_chars, either straight into the block or in a small local
 * array that then goes through text(). Errors are sticky: the first failed write is remembered,
 * later data is dropped, and close() reports the failure, so a writer can chain its calls and
 * check once at the end.
 */
#include "qel/io/qelOutputFile.h"

#include "qel/util/qelFileReport.h"

#include <cerrno>
#include <cmath>

#include <charconv>

namespace QVD {

qelOutputFile::~qelOutputFile()
{
    close();
}

bool qelOutputFile::open(const std::string& path)
{
    close();
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    // A new file starts without the last one's failure. A failed open leaves the mark set, and
    // what is written afterwards is dropped.
    failed_ = file_ == nullptr;
    used_ = 0;
    if (!file_)
        qelFileReport::refuse("cannot write '" + path + "': " + std::strerror(errno));
    return file_ != nullptr;
}

void qelOutputFile::flush()
{
    if (file_ && !failed_ && used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_)
        fail();
    // Emptied even after a failure or without a file, so that text() and put() find room again.
    used_ = 0;
}

void qelOutputFile::fail()
{
    if (!failed_)
        error_ = errno;
    failed_ = true;
}

qelOutputFile& qelOutputFile::longText(std::string_view s)
{
    // What is buffered goes out first to keep the order. A piece of up to kCapacity bytes then
    // fits the empty buffer, so text() does not come back here.
    flush();
    if (s.size() <= kCapacity)
        return text(s);
    if (file_ && !failed_ && std::fwrite(s.data(), 1, s.size(), file_) != s.size())
        fail();
    return *this;
}

qelOutputFile& qelOutputFile::fixed(double v)
{
    // The largest double in "%f" form has 309 integer digits.
    constexpr std::size_t kLongest = 400;
    char* at = room(kLongest);
    used_ = static_cast<std::size_t>(std::to_chars(at, at + kLongest, v, std::chars_format::fixed, 6).ptr -
                                     buffer_.get());
    return *this;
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

qelOutputFile& qelOutputFile::shortestWithPoint(float v)
{
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    const std::string_view number(buf, static_cast<std::size_t>(end - buf));
    // 3 becomes "3.0"; "0.5" and "1e+20" stay as they are, and inf or nan gets no suffix.
    if (std::isfinite(v) && number.find_first_of(".e") == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
    }
    return text(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

qelOutputFile& qelOutputFile::scientific(double v, int width)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    const auto length = static_cast<int>(r.ptr - buf);
    // "1.500000e+00" has 12 characters, so width 13 gives one blank; a longer number is not cut.
    for (int i = length; i < width; ++i)
        put(' ');
    return text(std::string_view(buf, static_cast<std::size_t>(length)));
}

qelOutputFile& qelOutputFile::integer(long long v)
{
    constexpr std::size_t kLongest = 24;
    char* at = room(kLongest);
    used_ = static_cast<std::size_t>(std::to_chars(at, at + kLongest, v).ptr - buffer_.get());
    return *this;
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
        fail();
    // Closed even after a failure, since the handle must be released either way.
    if (std::fclose(file_) != 0)
        fail();
    file_ = nullptr;
    if (failed_)
        qelFileReport::refuse("writing '" + path_ + "' failed: " + std::strerror(error_));
    return !failed_;
}

}  // namespace QVD
