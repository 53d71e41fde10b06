#pragma once
// The program from its first line to its last: main() only calls runProgram.
#include "NimboNamespace.h"

namespace NIMBOWARE_NAMESPACE {

// Global switches, message handler, application object and identity, then runApplication.
int runProgram(int argc, char** argv);

// With the application object in place: the splash (unless "Window/ShowSplash" is false), the
// main window, the update service and the event loop. Returns the event loop's result; the
// main window is destroyed before it returns.
int runApplication();

}  // namespace NIMBOWARE_NAMESPACE
