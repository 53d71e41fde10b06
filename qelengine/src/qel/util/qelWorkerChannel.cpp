/*
 * Passes small fixed-size messages over a Unix socket, each able to carry one open file descriptor
 * as ancillary data. Both directions go through an Envelope, which ties the header bytes, the
 * control buffer and the msghdr that points at them into one object. Sending fills it and hands it
 * to sendmsg; receiving waits for the deadline if there is one, reads a whole header and unpacks
 * it. Only the header crosses the socket as bytes, so both ends must be built with the same layout
 * of that struct.
 */
#include "qel/util/qelWorkerChannel.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QVD {
namespace workerchannel {

namespace {

// A message's length and status and, beside them, the descriptor of its file.
struct Envelope
{
    struct
    {
        std::uint64_t size = 0;
        std::uint64_t number = 0;
        char status = 0;
    } head;
    // The pointers here and in header refer to members of this same object. A copy would still
    // point into its source, which is why copying is deleted below.
    iovec part{&head, sizeof head};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{nullptr, 0, &part, 1, control, sizeof control, 0};

    Envelope() = default;
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;
};

}  // namespace

bool send(int socket, const Message& message)
{
    // The caller keeps its own descriptor open: the kernel gives the receiver a duplicate, and
    // nothing here closes message.file.
    Envelope envelope;
    envelope.head.size = message.size;
    envelope.head.number = message.number;
    envelope.head.status = message.status;
    const int file = message.file;
    if (file >= 0) {
        cmsghdr* rights = CMSG_FIRSTHDR(&envelope.header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &file, sizeof(int));
    } else {
        // Without a file the control buffer must be detached, or its zeroed bytes would be sent as
        // a malformed control message.
        envelope.header.msg_control = nullptr;
        envelope.header.msg_controllen = 0;
    }
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // process.
        const ssize_t n = ::sendmsg(socket, &envelope.header, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n == static_cast<ssize_t>(sizeof envelope.head);
    }
}

bool receive(int socket, Message& message, const std::chrono::steady_clock::time_point* deadline, bool& late)
{
    int file = -1;
    message = Message();
    if (deadline) {
        for (;;) {
            // The time left is worked out anew on each pass, so an interrupted poll does not
            // extend the deadline. The cast drops fractions: 0.9 ms left counts as 0 and is late.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                late = true;
                return false;
            }
            pollfd ready{socket, POLLIN, 0};
            // A hang-up also makes poll return above 0; recvmsg then reports the end of the
            // stream.
            if (::poll(&ready, 1, static_cast<int>(left.count())) > 0)
                break;
        }
    }
    Envelope envelope;
    ssize_t n = 0;
    do {
        n = ::recvmsg(socket, &envelope.header, MSG_WAITALL | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    const cmsghdr* rights = CMSG_FIRSTHDR(&envelope.header);
    if (rights && rights->cmsg_level == SOL_SOCKET && rights->cmsg_type == SCM_RIGHTS)
        std::memcpy(&file, CMSG_DATA(rights), sizeof(int));
    // A descriptor can arrive with a header that was cut short, and is closed here so that it does
    // not leak.
    if (n != static_cast<ssize_t>(sizeof envelope.head)) {
        if (file >= 0)
            ::close(file);
        file = -1;
        return false;
    }
    message.size = envelope.head.size;
    message.number = envelope.head.number;
    message.status = envelope.head.status;
    message.file = file;
    return true;
}

}  // namespace workerchannel
}  // namespace QVD
