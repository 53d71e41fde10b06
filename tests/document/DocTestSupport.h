#pragma once
// Shared by the document tests: the document's state as a comparable value,
// and the real files they read.
#include <string>
#include <vector>

#include "qel/document/qelMainDoc.h"

namespace doctest {

// What an import may change: the meshes (pointer, id, label), the running id,
// the skeletons and clips and the renderer's switch.
struct DocState
{
    std::vector<const void*> meshes;
    std::vector<unsigned int> ids;
    std::vector<std::string> labels;
    int runningId = 0;
    std::size_t skeletons = 0, clips = 0;
    bool skeletonsOn = false;

    bool operator==(const DocState& o) const;
    static DocState of(const QVD::qelMainDoc& doc);
};

std::string bunnyStl();
std::string assimpModel(const std::string& relative);
// The smallest Stanford dragon, unpacked into a temporary folder.
std::string smallDragonPly();

}  // namespace doctest
