#pragma once
// Assimp's importers crash on some malformed files (a SEGV inside the MDL
// importer, found by fuzzing the import dispatch, is one of several), and a
// crash inside them would take the program and its unsaved work down with it.
// So Assimp reads each file in a child process of its own, and hands the
// scene, post-processed and validated there, over as Assimp's binary dump,
// which Assimp then reads in this process: a file that crashes the child is
// refused with the signal named, and the program goes on.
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

    // Reads the file with the post-processing flags in a child process and the
    // scene it made into `importer`. Null, with the reason in `reason`, when
    // Assimp cannot read the file, the scene is incomplete or has no root, or
    // the child crashed, was stopped or could not be started.
    static const aiScene* read(Assimp::Importer& importer, const std::string& path, unsigned int flags,
                               std::string& reason);
};

}  // namespace QVD
