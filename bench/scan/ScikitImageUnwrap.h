#pragma once
// scikit-image's unwrap_phase as a benchmark peer: skimage_unwrap.py run through python3
// (QEL_PYTHON, default /usr/bin/python3, which has Debian's python3-skimage).
#include <fstream>
#include <string>
#include <vector>

#include "PeerProcess.h"

// Unwraps the raw float32 map (radians) in input, rows x cols, repeats times and writes the
// last result to output; mask, when given, is a raw byte map (0 = no phase). Returns the
// best time of one call in milliseconds, or a negative value when the peer cannot run.
inline double runScikitImageUnwrap(const std::string& script, const std::string& input, int rows, int cols,
                                   int repeats, const std::string& output, const std::string& mask = "")
{
    std::vector<std::string> args = {
        peerPython("/usr/bin/python3"), script, input, std::to_string(rows), std::to_string(cols),
        std::to_string(repeats),        output};
    if (!mask.empty())
        args.push_back(mask);
    const std::string timeFile = output + ".time";
    if (!runPeerProcess(args, timeFile))
        return -1.0;
    double seconds = -1.0;
    std::ifstream(timeFile) >> seconds;
    return seconds * 1000.0;
}
