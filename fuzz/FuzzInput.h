#pragma once
// The readers take paths: each fuzz input is written to a file of this
// process (in memory-backed /dev/shm when there is one) and read from there.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qelfuzz {

// Writes the bytes to this process's file with the given extension and returns its path.
const std::string& writeInput(const std::uint8_t* data, std::size_t size, const std::string& extension);

}  // namespace qelfuzz
