#pragma once
// The helper process's side of qelIsolatedWorker: the loop that answers the
// program's requests with one kind of work, run by the helper program. The
// process is started from an executable, so it shares none of the program's
// memory and none of its threads' locks. It ends when the program closes its
// socket or ends, however it ends, even in the middle of a request; a fault
// ends it without a core file. A request that runs out of the address space
// it is allowed is answered so, whether the work saw a failed allocation as
// such or as bad data.
#include <cstdint>
#include <functional>
#include <string_view>

namespace QVD {

class qelIsolatedService
{
public:
    // The descriptor of the socket to the program, in the helper process.
    static constexpr int kSocket = 3;

    // What the program asked: the bytes of a file it handed over, mapped.
    class Request
    {
    public:
        // The first `size` bytes of `file`, which the request closes when it goes.
        Request(int file, std::uint64_t size);
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        // Empty, with a size, when they could not be mapped.
        std::string_view bytes() const { return {m_bytes, m_bytes ? static_cast<std::size_t>(m_size) : 0}; }
        std::uint64_t size() const { return m_size; }
        // The file the bytes are mapped from, open for reading as long as the request runs.
        int descriptor() const { return m_file; }

    private:
        int m_file;
        std::uint64_t m_size;
        const char* m_bytes = nullptr;
        bool m_mapped = false;
    };

    // Where the work writes its answer: a memory file that the program reads
    // from, so that a large answer (a picture) is copied once.
    class Reply
    {
    public:
        Reply();
        ~Reply();
        Reply(const Reply&) = delete;
        Reply& operator=(const Reply&) = delete;

        // Appends the bytes; throws std::bad_alloc when the file cannot take them.
        void write(const void* data, std::size_t size);
        void write(std::string_view text) { write(text.data(), text.size()); }
        // Makes the first `size` bytes of the memory file `file` the answer,
        // in place of what was written: an answer the work made in such a
        // file goes as it is. Throws std::bad_alloc when it cannot be had.
        void useFile(int file, std::uint64_t size);
        // The memory file and how much of it was written.
        int descriptor() const { return m_file; }
        std::uint64_t size() const { return m_size; }

    private:
        int m_file;
        std::uint64_t m_size = 0;
    };

    // Writes the answer to a request, or throws: a std::bad_alloc is an
    // allocation that failed, any other exception a refusal whose text is its
    // what().
    using Work = std::function<void(const Request& request, Reply& reply)>;

    // Answers the requests that come on `socket` until the program closes it; 0 then.
    static int serve(int socket, const Work& work);

    // Lets the request at hand map `bytes` beyond what this process has mapped
    // now (0: as much as it likes). Each request starts with the allowance the
    // program gave it; work that learns from the request what it needs (an
    // image's size from its header) sets its own.
    static void allowAddressSpace(std::uint64_t bytes);

    // Called by the helper program's allocator when an allocation fails; safe
    // in a signal handler and inside malloc.
    static void noteFailedAllocation();
};

}  // namespace QVD
