#pragma once
#include <string>

namespace QVD {

// The helper program, in which third-party decoders of outside bytes run
// (qelIsolatedWorker): installed beside the program that runs, else where the
// build put it; empty when neither has it.
std::string getHelperProgramPath();

}  // namespace QVD
