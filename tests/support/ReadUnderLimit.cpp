// Reads one model file with one of io's readers under an address-space limit,
// and prints what came of it on a line of its own after whatever the reader
// printed: "=> read" or "=> refused: <reason>". A reader that aborts or
// crashes ends the process with a signal instead.
//
//     ReadUnderLimit <ply|stl|off|fcs|xyz|asc|pts> <path> <limit in MiB>
//
// Run by the io tests in a process of its own: the limit is the process's,
// and the sanitizers of the test build reserve terabytes of address space, so
// this program is built without them.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qel/io/qelOFFFileHandler.h"
#include "qel/io/qelPLYFileHandler.h"
#include "qel/io/qelPTSFileHandler.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/util/qelFileReport.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <reader> <path> <limit in MiB>\n", argv[0]);
        return 2;
    }
    const std::string reader = argv[1];
    const char* path = argv[2];
    const rlim_t limit = static_cast<rlim_t>(std::strtoull(argv[3], nullptr, 10)) << 20;
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) {
        std::perror("setrlimit");
        return 2;
    }
    QVD::qelFileReport report;
    bool read = false;
    if (reader == "ply")
        read = QVD::qelPLYFileHandler().execute(path);
    else if (reader == "stl")
        read = QVD::qelSTLFileHandler().execute(path);
    else if (reader == "off" || reader == "fcs")
        read = QVD::qelOFFFileHandler().execute(path);
    else if (reader == "xyz" || reader == "asc")
        read = QVD::qelPTSFileHandler().importXYZ(path, reader == "asc");
    else if (reader == "pts")
        read = QVD::qelPTSFileHandler().importPTS(path);
    else
        return 2;
    const std::string reason = report.getReason();
    std::fflush(stdout);
    std::printf(read ? "\n=> read\n" : "\n=> refused: %s\n", reason.c_str());
    return 0;
}
