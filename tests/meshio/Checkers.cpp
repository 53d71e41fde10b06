/*
 * Judges written mesh files with external command-line programs and with Coin, and turns the
 * outcomes into values a test can assert on. The command-based checks quote the path and go
 * through run, which collects exit status and output; judged then wraps the verdict that each
 * check reaches by its own rule for acceptable statuses. The Coin check works inside the test
 * process and returns a triangle count instead.
 */
#include "Checkers.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace meshiotest {

namespace {

// Inside single quotes the shell takes every character literally except the quote itself, so each
// quote closes the string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s)
{
    std::string quoted = "'";
    for (const char c : s)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Run
{
    // Stays -1 when the program is absent or the pipe cannot be opened, and is set to -1 when the
    // child does not exit normally. No check here accepts -1.
    int status = -1;
    std::string output;
};

// Runs the program with the arguments, standard error joined to the output.
Run run(const std::string& program, const std::string& arguments)
{
    Run r;
    if (!std::filesystem::exists(program)) {
        r.output = program + " is not installed (run scripts/setup.sh)";
        return r;
    }
    // The arguments reach the shell as they are, so callers quote their own parts; this is what
    // lets gtsValid pass a < redirection.
    FILE* pipe = popen((shellQuote(program) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.output.append(buffer, got);
    // pclose returns a wait status, not the exit code, which has to be unpacked from it.
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Trimmed only after the pipe has been read to its end, so a talkative child can finish and
    // the failure message stays short.
    if (r.output.size() > 2000)
        r.output.resize(2000);
    return r;
}

::testing::AssertionResult judged(const Run& r, bool accepted)
{
    if (accepted)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << r.status << ": " << r.output;
}

void trianglesOf(void* counter, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
                 const SoPrimitiveVertex*)
{
    ++*static_cast<long*>(counter);
}

}  // namespace

::testing::AssertionResult xmlWellFormed(const std::string& path)
{
    const Run r = run("/usr/bin/xmllint", "--noout " + shellQuote(path));
    // Standard error is part of the output, so a mere warning with status 0 also fails the file.
    return judged(r, r.status == 0 && r.output.empty());
}

::testing::AssertionResult gtsValid(const std::string& path)
{
    // Status 1 is a file that is not valid GTS; 2 and 3 judge the surface.
    const Run r = run("/usr/bin/gtscheck", "< " + shellQuote(path));
    return judged(r, r.status == 0 || r.status == 2 || r.status == 3);
}

::testing::AssertionResult pythonAccepts(const std::string& code, const std::string& path)
{
    const Run r = run("/usr/bin/python3", "-c " + shellQuote(code) + " " + shellQuote(path));
    return judged(r, r.status == 0);
}

::testing::AssertionResult jsonLoads(const std::string& path)
{
    return pythonAccepts("import json, sys; json.load(open(sys.argv[1]))", path);
}

::testing::AssertionResult colladaLoads(const std::string& path)
{
    return pythonAccepts(
        "import collada, collections, sys, xml.etree.ElementTree as ET\n"
        "collada.Collada(sys.argv[1])\n"
        "ids = collections.Counter(e.get('id') for e in ET.parse(sys.argv[1]).iter() if e.get('id'))\n"
        "twice = [i for i, n in ids.items() if n > 1]\n"
        "sys.exit('ids used twice: ' + ' '.join(twice) if twice else 0)\n",
        path);
}

long coinTriangleCount(const std::string& path)
{
    SoDB::init();
    SoInput in;
    if (!in.openFile(path.c_str()))
        return -1;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root)
        return -1;
    // readAll returns a node with no references; without this one, the action's own ref and unref
    // would delete the graph during apply.
    root->ref();
    long count = 0;
    SoCallbackAction action;
    // SoShape is the base class of the shapes, so the callback fires for triangles of every shape
    // type.
    action.addTriangleCallback(SoShape::getClassTypeId(), trianglesOf, &count);
    action.apply(root);
    root->unref();
    return count;
}

}  // namespace meshiotest
