#pragma once
// Where tests find their input files and put their output.
#include <string>

namespace qeltest {

// Everything scripts/setup.sh fetches, e.g. ".../mayavi2" (files from Debian packages).
std::string setupTestDataDir();
// Models installed by scripts/setup.sh (npm packages), e.g. ".../node_modules/stl-models".
std::string npmTestDataDir();
// Real files that the project did not write, kept in the repository (tests/data, see its README).
std::string repoTestDataDir();
// Debian's assimp-testmodels.
std::string assimpModelsDir();
// A fresh, empty directory for the running test; removed at process exit.
std::string makeTempDir();
// The whole file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// Writes the bytes to dir/name and returns the path.
std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes);
// Fails the current test when the path does not exist: external data is never skipped silently.
bool requireFile(const std::string& path);

}  // namespace qeltest
