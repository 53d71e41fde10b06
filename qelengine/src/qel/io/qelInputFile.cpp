/*
 * Serves a file from a sliding window, the bytes of buffer_ from begin_ up to end_, as lines,
 * blocks of lines or fixed runs. start measures the bytes ahead and sizes the buffer; the reading
 * methods then look in the window, call fill when it holds too little, and advance begin_ while
 * lowering remaining_. fill may move or replace the buffer, so pointers into it are taken again
 * after it. exhausted_ marks that fread has nothing more to give, and error_ tells a failure from
 * a plain end.
 */
#include "qel/io/qelInputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace QVD {

namespace {
constexpr std::size_t kMinBuffer = 4096;
constexpr std::size_t kMaxBuffer = std::size_t(1) << 20;

// Counted in runs of 255 bytes into byte-wide sums, a loop that compilers
// vectorise.
std::uint64_t countLineFeeds(const unsigned char* p, std::size_t n)
{
    std::uint64_t total = 0;
    while (n > 0) {
        // A run holds at most 255 line feeds, so the byte-wide sum cannot wrap; 600 bytes go as
        // runs of 255, 255 and 90.
        const std::size_t run = std::min<std::size_t>(n, 255);
        unsigned char sum = 0;
        for (std::size_t i = 0; i < run; ++i)
            sum = static_cast<unsigned char>(sum + (p[i] == '\n'));
        total += sum;
        p += run;
        n -= run;
    }
    return total;
}
}  // namespace

std::FILE* qelInputFile::openRegularFile(const std::string& path, std::string& error)
{
    error.clear();
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0)
        error = "cannot open '" + path + "': " + std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        error = "'" + path + "' is a directory";
    else if (!S_ISREG(info.st_mode))
        error = "'" + path + "' is not a regular file";
    if (error.empty()) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // On success the stream owns the descriptor and fclose closes it; when fdopen fails,
        // control falls through to the close below.
        if (std::FILE* file = ::fdopen(fd, "rb"))
            return file;
        error = "cannot open '" + path + "': " + std::strerror(errno);
    }
    ::close(fd);
    return nullptr;
}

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
    // The old file goes first, so a failed open leaves the object closed, not on its previous
    // file.
    close();
    file_ = openRegularFile(path, error_);
    if (!file_)
        return false;
    // Makes close call fclose; a file handed to the constructor is left open for its caller.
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
    buffer_.reset();
    capacity_ = 0;
    begin_ = end_ = 0;
    remaining_ = 0;
    lines_ = 0;
    // Keeps fill from calling fread on the null file, so line reads after a close just report the
    // end.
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
    lines_ = 0;
    error_.clear();
    exhausted_ = file_ == nullptr;
    if (!file_)
        return;
    // The bytes ahead are the end offset minus the current one, and the position is put back
    // afterwards. When the file cannot seek, remaining_ stays 0.
    const off_t here = ftello(file_);
    if (here >= 0 && fseeko(file_, 0, SEEK_END) == 0) {
        const off_t last = ftello(file_);
        if (last >= here)
            remaining_ = static_cast<std::uint64_t>(last - here);
        fseeko(file_, here, SEEK_SET);
    }
    // A small file is read in one piece; the extra byte lets that read see the end.
    const std::uint64_t wanted = std::min<std::uint64_t>(remaining_ + 1, kMaxBuffer);
    buffer_.reset();
    capacity_ = 0;
    // A 100-byte file gets 4096 bytes, one of 10000 gets 10001, and from 1 MiB up the buffer
    // starts at 1 MiB.
    reserve(std::max<std::size_t>(kMinBuffer, static_cast<std::size_t>(wanted)));
}

void qelInputFile::reserve(std::size_t capacity)
{
    std::unique_ptr<unsigned char[]> bigger(new unsigned char[capacity]);
    if (end_ > begin_)
        std::memcpy(bigger.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    buffer_ = std::move(bigger);
    capacity_ = capacity;
}

bool qelInputFile::fill(std::size_t need)
{
    if (end_ - begin_ >= need)
        return true;
    if (need > capacity_) {
        // Doubling limits the copying for a long line: 1 MiB grows to 2, then 4, then to 4 MiB + 2
        // bytes, where the bound cuts it off.
        std::size_t grown = std::max(need, capacity_ * 2);
        // A line never needs more than its bound and its line end.
        if (need <= kMaxLineBytes + 2)
            grown = std::min(grown, kMaxLineBytes + 2);
        reserve(grown);
    } else if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // begin_ is 0 here on every path, so end_ counts the unread bytes. As end_ < need <=
    // capacity_, there is room to read into, and an fread of 0 bytes means the end or a failure.
    while (end_ < need && !exhausted_) {
        const std::size_t got = std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
        if (got == 0) {
            exhausted_ = true;
            if (std::ferror(file_))
                error_ = std::string("read error: ") + std::strerror(errno);
        }
        end_ += got;
    }
    return end_ - begin_ >= need;
}

bool qelInputFile::atEnd()
{
    return !fill(1);
}

std::size_t qelInputFile::peek(std::size_t n, const unsigned char*& data)
{
    fill(n);
    data = buffer_.get() + begin_;
    return std::min(n, end_ - begin_);
}

const unsigned char* qelInputFile::readSlow(std::size_t n)
{
    // The size check keeps a lying count from growing the buffer.
    if (n > remaining_ || !fill(n))
        return nullptr;
    const unsigned char* p = buffer_.get() + begin_;
    begin_ += n;
    remaining_ -= n;
    return p;
}

bool qelInputFile::readLines(std::string_view& block)
{
    for (;;) {
        const unsigned char* base = buffer_.get() + begin_;
        const std::size_t avail = end_ - begin_;
        // Looking no further than a line may reach keeps every line of the
        // block within the bound.
        const std::size_t window = std::min(avail, kMaxLineBytes + 2);
        const void* nl = window > 0 ? ::memrchr(base, '\n', window) : nullptr;
        std::size_t length = 0;
        if (nl) {
            // With the bytes a, LF, b, LF, c buffered, the block is the first four; c stays for
            // the next call to complete.
            length = static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - base) + 1;
        } else if (avail <= kMaxLineBytes + 1 && !exhausted_) {
            fill(avail + 1);
            continue;
        } else if (!error_.empty() || avail == 0) {
            // Whole lines already buffered are still handed out after a read error; only the
            // unfinished tail is withheld.
            return false;
        } else {
            // The last line of the file, or one past the bound.
            length = avail;
            std::size_t text = length;
            if (base[text - 1] == '\r')
                --text;
            if (text > kMaxLineBytes) {
                error_ = "line " + std::to_string(lines_ + 1) + " holds more than " +
                         std::to_string(kMaxLineBytes) + " bytes without a line end";
                return false;
            }
            ++lines_;
        }
        block = std::string_view(reinterpret_cast<const char*>(base), length);
        lines_ += countLineFeeds(base, length);
        begin_ += length;
        remaining_ -= std::min<std::uint64_t>(remaining_, length);
        return true;
    }
}

bool qelInputFile::readLine(std::string_view& line)
{
    std::size_t scanned = 0;
    for (;;) {
        const unsigned char* base = buffer_.get() + begin_;
        const std::size_t avail = end_ - begin_;
        const void* nl = avail > scanned ? std::memchr(base + scanned, '\n', avail - scanned) : nullptr;
        std::size_t length = 0;
        std::size_t consumed = 0;
        if (nl) {
            length = static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - base);
            consumed = length + 1;
        } else if (avail <= kMaxLineBytes + 1 && !exhausted_) {
            // Counted from begin_, so it still holds when fill moves the bytes, and the next
            // search covers only the new ones.
            scanned = avail;
            // Grows the buffer only when the line already fills it; the byte
            // past the bound may be a carriage return.
            fill(avail + 1);
            continue;
        } else if (!error_.empty() || avail == 0) {
            return false;
        } else {
            length = consumed = avail;
        }
        // For "v 1" ended by CR LF, length goes from 4 to 3 while consumed stays 5, so both
        // line-end bytes are skipped. An empty line gives an empty view and true.
        if (length > 0 && base[length - 1] == '\r')
            --length;
        if (length > kMaxLineBytes) {
            error_ = "line " + std::to_string(lines_ + 1) + " holds more than " +
                     std::to_string(kMaxLineBytes) + " bytes without a line end";
            return false;
        }
        begin_ += consumed;
        remaining_ -= std::min<std::uint64_t>(remaining_, consumed);
        ++lines_;
        line = std::string_view(reinterpret_cast<const char*>(base), length);
        return true;
    }
}

}  // namespace QVD
