#pragma once
// Independent programs that judge the files our writers make. A checker that
// is not installed fails the test (scripts/setup.sh installs them all).
#include <gtest/gtest.h>

#include <string>

namespace meshiotest {

// xmllint --noout accepts the file.
::testing::AssertionResult xmlWellFormed(const std::string& path);
// gtscheck reads the file as a valid GTS surface (it may still find the
// surface open or self-intersecting: real scans are).
::testing::AssertionResult gtsValid(const std::string& path);
// Python's json.load reads the file.
::testing::AssertionResult jsonLoads(const std::string& path);
// pycollada loads the COLLADA file and an XML parser finds no id twice.
::testing::AssertionResult colladaLoads(const std::string& path);
// Runs the Python code with Debian's python3 and the path as sys.argv[1];
// succeeds when it exits with 0.
::testing::AssertionResult pythonAccepts(const std::string& code, const std::string& path);
// The triangles Coin generates from the Inventor file; -1 when it cannot read it.
long coinTriangleCount(const std::string& path);

}  // namespace meshiotest
