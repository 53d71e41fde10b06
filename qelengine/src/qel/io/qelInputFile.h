#pragma once
// Buffered, forward-only reading of a model file: lines for the text formats,
// runs of bytes for the binary ones. It always knows how many bytes lie ahead,
// so that readers can check the counts a header claims before they reserve
// memory for them, and it never holds more than one bounded line: a file
// without line ends is refused, not swallowed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace QVD {

class qelInputFile
{
public:
    // The longest line readLine hands out, its line feed not counted.
    static constexpr std::size_t kMaxLineBytes = std::size_t(4) << 20;

    // Opens the path for reading as bytes when it names a regular file. A
    // directory, a FIFO or a device is refused at once (a FIFO without a
    // writer would block, a device would never end). Null, with the reason
    // naming the path in `error`, when the file cannot be read.
    static std::FILE* openRegularFile(const std::string& path, std::string& error);

    qelInputFile() = default;
    // Reads an open file from its current position; the caller keeps the file
    // and closes it, and must not read from it while this object is in use.
    explicit qelInputFile(std::FILE* file);
    ~qelInputFile();
    qelInputFile(const qelInputFile&) = delete;
    qelInputFile& operator=(const qelInputFile&) = delete;

    // Opens the path with openRegularFile; false, with error() telling why,
    // when it cannot be read.
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    void close();
    // The descriptor number of the open file, -1 when none is open.
    int descriptor() const;

    // Why the last open or read stopped short; empty when it did not, or when
    // a read simply reached the end of the file.
    const std::string& error() const { return error_; }
    // Lines handed out by readLine so far: the number of the last one.
    std::uint64_t lineNumber() const { return lines_; }

    // Bytes between the reading position and the end of the file.
    std::uint64_t remaining() const { return remaining_; }
    bool atEnd();

    // The next line, without its line feed and without a carriage return
    // before it. The view stays valid until the next read. False at the end,
    // and when the line is longer than kMaxLineBytes or the file cannot be
    // read (error() then tells which).
    bool readLine(std::string_view& line);

    // The whole lines that follow, as many as the buffer holds and at least
    // one, their line ends included (a last line of the file may lack one),
    // for readers that scan text without caring where lines end. Every line
    // is within the bound; false at the end and as readLine fails.
    bool readLines(std::string_view& block);

    // The next n bytes in one run, valid until the next read; null, with
    // nothing consumed, when fewer than n bytes are left.
    const unsigned char* read(std::size_t n)
    {
        if (end_ - begin_ >= n) {
            const unsigned char* p = buffer_.get() + begin_;
            begin_ += n;
            remaining_ -= n;
            return p;
        }
        return readSlow(n);
    }

    // Up to n bytes ahead, left unread; valid until the next read. Returns
    // how many are available (fewer only at the end of the file).
    std::size_t peek(std::size_t n, const unsigned char*& data);

private:
    void start();
    const unsigned char* readSlow(std::size_t n);
    // Makes at least `need` unread bytes available, unless the file ends first.
    bool fill(std::size_t need);
    void reserve(std::size_t capacity);

    std::FILE* file_ = nullptr;
    bool owned_ = false;
    // Not value-initialised: a buffer the size of a small file is filled by
    // the read itself.
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t remaining_ = 0;
    std::uint64_t lines_ = 0;
    bool exhausted_ = false;
    std::string error_;
};

}  // namespace QVD
