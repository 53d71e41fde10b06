#include "qel/meshio/qelAssimpIsolatedReader.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QVD {

namespace {

// What the child sends: a status byte, then the scene's dump or the reason.
constexpr char kScene = 'S';
constexpr char kRefused = 'R';

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

[[noreturn]] void readInChild(int fd, const std::string& path, unsigned int flags)
{
    // A crash ends this process with its signal, whatever handlers the
    // program (or a test harness) installed.
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, SIG_DFL);
    std::string message(1, kRefused);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!scene) {
        message += importer.GetErrorString();
    } else if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
        message += "the scene Assimp read is incomplete";
    } else {
        Assimp::Exporter exporter;
        const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "assbin");
        if (blob) {
            message.assign(1, kScene);
            message.append(static_cast<const char*>(blob->data), blob->size);
        } else {
            message += std::string("the scene cannot be handed over: ") + exporter.GetErrorString();
        }
    }
    writeAll(fd, message.data(), message.size());
    ::_exit(0);
}

}  // namespace

const aiScene* qelAssimpIsolatedReader::read(Assimp::Importer& importer, const std::string& path,
                                             unsigned int flags, std::string& reason)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        reason = std::string("cannot start the reader: ") + std::strerror(errno);
        return nullptr;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        reason = std::string("cannot start the reader: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    if (child == 0) {
        ::close(fds[0]);
        readInChild(fds[1], path, flags);
    }
    ::close(fds[1]);

    // Read while the child writes, so that a large scene cannot fill the pipe and stall it.
    std::string message;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kMaxSeconds);
    bool late = false;
    char buffer[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (late)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    if (late) {
        reason = "Assimp did not finish reading the file within " + std::to_string(kMaxSeconds) + " seconds";
        return nullptr;
    }
    if (WIFSIGNALED(status)) {
        reason = std::string("Assimp's importer crashed on the file (") + strsignal(WTERMSIG(status)) + ")";
        return nullptr;
    }
    if (message.empty() || (message[0] != kScene && message[0] != kRefused)) {
        reason = "Assimp's importer ended without a result";
        return nullptr;
    }
    if (message[0] == kRefused) {
        reason = message.substr(1);
        return nullptr;
    }
    const aiScene* scene = importer.ReadFileFromMemory(message.data() + 1, message.size() - 1, 0, "assbin");
    if (!scene)
        reason = std::string("the scene could not be taken over: ") + importer.GetErrorString();
    return scene;
}

}  // namespace QVD
