#pragma once
#include <string>

namespace QVD {

// The helper program of this name, in which third-party decoders of outside
// bytes run (qelIsolatedWorker): installed beside the program that runs, else
// where the build put it; empty when neither has it.
std::string getHelperProgramPath(const std::string& name);

}  // namespace QVD
