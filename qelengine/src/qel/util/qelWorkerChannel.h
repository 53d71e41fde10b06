#pragma once
// The messages between the program and a helper process (qelIsolatedWorker,
// qelIsolatedService): each is its length, a number and a status byte over a
// Unix socket, with, beside them, the descriptor of a file that holds its
// bytes (the request's own file, or a memory file). The number of a request is
// the address space it may map; of an answer that it ran out, that allowance. One copy each way however large
// a picture is, and two wake-ups per request rather than one for each socket buffer full, which on a busy
// machine each cost a time slice.
#include <chrono>
#include <cstdint>

namespace QVD {
namespace workerchannel {

constexpr char kRequest = 'R';
constexpr char kDone = 'D';
constexpr char kFailed = 'F';
// The address space a request was allowed ran out; the length is that allowance, and no file comes.
constexpr char kOutOfMemory = 'M';

struct Message
{
    char status = 0;
    std::uint64_t size = 0;
    std::uint64_t number = 0;
    // -1 for none; a received one is the receiver's to close.
    int file = -1;
};

// Sends a message. False when the socket is closed.
bool send(int socket, const Message& message);

// Waits for a message until the deadline (none: as long as it takes). False
// at the end of the stream, on an error or at the deadline, which sets `late`.
bool receive(int socket, Message& message, const std::chrono::steady_clock::time_point* deadline, bool& late);

}  // namespace workerchannel
}  // namespace QVD
