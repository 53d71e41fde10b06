/*
 * Builds the paths under which tests look for their inputs and hands out scratch directories for
 * their output. The input paths are only put together, not checked; requireFile is what turns an
 * absent file into a test failure. Each directory from makeTempDir is recorded in one process-wide
 * list, whose destructor deletes them all at normal exit.
 */
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace qeltest {
namespace {

std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset, so the fallback is used.
    return (v && *v) ? std::string(v) : fallback;
}

struct TempDirs
{
    std::vector<fs::path> dirs;
    ~TempDirs()
    {
        // With an error code remove_all reports failure instead of throwing, which inside a
        // destructor would end the process.
        std::error_code ec;
        for (const auto& d : dirs)
            fs::remove_all(d, ec);
    }
};

TempDirs& tempDirs()
{
    static TempDirs t;
    return t;
}

}  // namespace

std::string setupTestDataDir()
{
    return envOr("QEL_TESTDATA_DIR", std::string(QEL_SOURCE_DIR) + "/.testdata");
}

std::string npmTestDataDir()
{
    return setupTestDataDir() + "/node_modules";
}

std::string repoTestDataDir()
{
    return std::string(QEL_SOURCE_DIR) + "/tests/data";
}

std::string assimpModelsDir()
{
    return "/usr/share/assimp/models";
}

std::string makeTempDir()
{
    std::random_device rd;
    // Null when no test is running; the directory name then starts from "qeltest".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "qeltest";
    // Names of parameterised tests contain '/', which would otherwise split the name into nested
    // directories.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    fs::path dir = fs::temp_directory_path() / ("qel_" + name + "_" + std::to_string(rd()));
    fs::create_directories(dir);
    tempDirs().dirs.push_back(dir);
    return dir.string();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

bool requireFile(const std::string& path)
{
    if (fs::exists(path))
        return true;
    ADD_FAILURE() << "missing test input " << path << " (run scripts/setup.sh)";
    return false;
}

}  // namespace qeltest
