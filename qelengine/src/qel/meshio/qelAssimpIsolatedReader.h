#pragma once
// Assimp's importers crash on some malformed files (a SEGV inside the MDL
// importer, found by fuzzing the import dispatch, is one of several), and a
// crash inside them would take the program and its unsaved work down with it.
// So Assimp reads each file in a child process of its own, and hands the
// scene, post-processed and validated there, over as Assimp's binary dump,
// which Assimp then reads in this process: a file that crashes the child is
// refused with the signal named, and the program goes on. A small file whose
// counts claim gigabytes would take the machine's memory as well: the child
// may map only so much, in proportion to the file.
#include <cstdint>
#include <string>

struct aiScene;
namespace Assimp {
class Importer;
}  // namespace Assimp

namespace QVD {

class qelAssimpIsolatedReader
{
public:
    // Longest a child may read before it is stopped and the file refused.
    static constexpr int kMaxSeconds = 300;
    // Address space a child may map beyond the program's: Assimp maps about
    // 32 bytes per byte of an ASCII PLY and 70 per byte of a binary glTF
    // (1.1 GB for the Stanford dragon either way), so twice the larger share
    // of the file's size on top of 2 GiB reads real models of any size, while
    // a small file that claims millions of elements is stopped at 2 GiB.
    static constexpr std::uint64_t kBaseMemory = std::uint64_t(2) << 30;
    static constexpr std::uint64_t kMemoryPerFileByte = 128;

    // The address space the child reading this file may map.
    static std::uint64_t getMemoryAllowance(const std::string& path);

    // Reads the file with the post-processing flags in a child process and the
    // scene it made into `importer`. Null, with the reason in `reason`, when
    // Assimp cannot read the file, the scene is incomplete or has no root, or
    // the child crashed, ran out of its memory, was stopped or could not be
    // started.
    static const aiScene* read(Assimp::Importer& importer, const std::string& path, unsigned int flags,
                               std::string& reason);
};

}  // namespace QVD
