#pragma once
// Buffered, forward-only reading of a model file: lines for the text formats,
// runs of bytes for the binary ones. It always knows how many bytes lie ahead,
// so that readers can check the counts a header claims before they reserve
// memory for them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace QVD {

class qelInputFile
{
public:
    qelInputFile() = default;
    // Reads an open file from its current position; the caller keeps the file
    // and closes it, and must not read from it while this object is in use.
    explicit qelInputFile(std::FILE* file);
    ~qelInputFile();
    qelInputFile(const qelInputFile&) = delete;
    qelInputFile& operator=(const qelInputFile&) = delete;

    // Opens the path for reading as bytes; false when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    void close();
    // The descriptor number of the open file, -1 when none is open.
    int descriptor() const;

    // Bytes between the reading position and the end of the file.
    std::uint64_t remaining() const { return remaining_; }
    bool atEnd();

    // The next line, without its line feed and without a carriage return
    // before it. The view stays valid until the next read. False at the end.
    bool readLine(std::string_view& line);

    // The next n bytes in one run, valid until the next read; null, with
    // nothing consumed, when fewer than n bytes are left.
    const unsigned char* read(std::size_t n)
    {
        if (end_ - begin_ >= n) {
            const unsigned char* p = buffer_.data() + begin_;
            begin_ += n;
            remaining_ -= n;
            return p;
        }
        return readSlow(n);
    }

private:
    void start();
    const unsigned char* readSlow(std::size_t n);
    // Makes at least `need` unread bytes available, unless the file ends first.
    bool fill(std::size_t need);

    std::FILE* file_ = nullptr;
    bool owned_ = false;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t remaining_ = 0;
    bool exhausted_ = false;
};

}  // namespace QVD
