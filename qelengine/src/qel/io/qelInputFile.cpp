#include "qel/io/qelInputFile.h"

#include <algorithm>
#include <cstring>

#include <sys/types.h>

namespace QVD {

namespace {
constexpr std::size_t kMinBuffer = 4096;
constexpr std::size_t kMaxBuffer = std::size_t(1) << 20;
}  // namespace

qelInputFile::qelInputFile(std::FILE* file) : file_(file)
{
    start();
}

qelInputFile::~qelInputFile()
{
    close();
}

bool qelInputFile::open(const std::string& path)
{
    close();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        return false;
    owned_ = true;
    start();
    return true;
}

void qelInputFile::close()
{
    if (file_ && owned_)
        std::fclose(file_);
    file_ = nullptr;
    owned_ = false;
    buffer_.clear();
    buffer_.shrink_to_fit();
    begin_ = end_ = 0;
    remaining_ = 0;
    exhausted_ = true;
}

int qelInputFile::descriptor() const
{
    return file_ ? fileno(file_) : -1;
}

void qelInputFile::start()
{
    begin_ = end_ = 0;
    remaining_ = 0;
    exhausted_ = file_ == nullptr;
    if (!file_)
        return;
    const off_t here = ftello(file_);
    if (here >= 0 && fseeko(file_, 0, SEEK_END) == 0) {
        const off_t last = ftello(file_);
        if (last >= here)
            remaining_ = static_cast<std::uint64_t>(last - here);
        fseeko(file_, here, SEEK_SET);
    }
    const std::uint64_t wanted = std::min<std::uint64_t>(remaining_ + 1, kMaxBuffer);
    buffer_.resize(std::max<std::size_t>(kMinBuffer, static_cast<std::size_t>(wanted)));
}

bool qelInputFile::fill(std::size_t need)
{
    if (end_ - begin_ >= need)
        return true;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < need)
        buffer_.resize(std::max(need, buffer_.size() * 2));
    while (end_ < need && !exhausted_) {
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        if (got == 0)
            exhausted_ = true;
        end_ += got;
    }
    return end_ - begin_ >= need;
}

bool qelInputFile::atEnd()
{
    return !fill(1);
}

const unsigned char* qelInputFile::readSlow(std::size_t n)
{
    // The size check keeps a lying count from growing the buffer.
    if (n > remaining_ || !fill(n))
        return nullptr;
    const unsigned char* p = buffer_.data() + begin_;
    begin_ += n;
    remaining_ -= n;
    return p;
}

bool qelInputFile::readLine(std::string_view& line)
{
    std::size_t scanned = 0;
    for (;;) {
        const unsigned char* base = buffer_.data() + begin_;
        const std::size_t avail = end_ - begin_;
        const void* nl = avail > scanned ? std::memchr(base + scanned, '\n', avail - scanned) : nullptr;
        std::size_t length = 0;
        std::size_t consumed = 0;
        if (nl) {
            length = static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - base);
            consumed = length + 1;
        } else if (exhausted_) {
            if (avail == 0)
                return false;
            length = consumed = avail;
        } else {
            scanned = avail;
            // Grows the buffer only when the line already fills it.
            fill(avail + 1);
            continue;
        }
        begin_ += consumed;
        remaining_ -= std::min<std::uint64_t>(remaining_, consumed);
        if (length > 0 && base[length - 1] == '\r')
            --length;
        line = std::string_view(reinterpret_cast<const char*>(base), length);
        return true;
    }
}

}  // namespace QVD
