#pragma once
// Assimp's importers crash on some malformed files (a SEGV inside the MDL
// importer, found by fuzzing the import dispatch, is one of several), and a
// crash inside them would take the program and its unsaved work down with it.
// So Assimp reads each file in the model helper (OrlixScannerModelHelper), and
// hands the scene, post-processed and validated there, over as Assimp's
// binary dump, which Assimp then reads in this process: a file that crashes
// the helper is refused with the signal named, and the program goes on. A
// small file whose counts claim gigabytes would take the machine's memory as
// well: the helper may map only so much for a file, in proportion to it.
#include <cstdint>
#include <string>

#include "qel/util/qelIsolatedService.h"

struct aiScene;
namespace Assimp {
class Importer;
}  // namespace Assimp

namespace QVD {

class qelAssimpIsolatedReader
{
public:
    // How long the helper may read a file before it is stopped and the file
    // refused: 10 seconds and one more for each MiB of it, 300 at most.
    // Assimp reads the Stanford dragon's 34 MB in a few seconds, while some of
    // its importers never finish a malformed file of a few hundred bytes.
    static int getTimeLimit(const std::string& path);
    // Address space the helper may map for a file beyond what it holds: Assimp maps about
    // 32 bytes per byte of an ASCII PLY and 70 per byte of a binary glTF
    // (1.1 GB for the Stanford dragon either way), so twice the larger share
    // of the file's size on top of 2 GiB reads real models of any size, while
    // a small file that claims millions of elements is stopped at 2 GiB.
    static constexpr std::uint64_t kBaseMemory = std::uint64_t(2) << 30;
    static constexpr std::uint64_t kMemoryPerFileByte = 128;

    // The address space the helper reading this file may map.
    static std::uint64_t getMemoryAllowance(const std::string& path);

    // Reads the file with the post-processing flags in the helper and the
    // scene it made into `importer`. Null, with the reason in `reason`, when
    // Assimp cannot read the file, the scene is incomplete or has no root, or
    // the helper crashed, ran out of its memory, was stopped or could not be
    // started.
    static const aiScene* read(Assimp::Importer& importer, const std::string& path, unsigned int flags,
                               std::string& reason);

    // Answers a request of the model helper: the post-processing flags
    // (32 bits, this machine's order) and the file's path.
    static void serve(const qelIsolatedService::Request& request, qelIsolatedService::Reply& reply);
};

}  // namespace QVD
