// XYZ, ASC and PTS point files: the first byte picks the reader, the rest is the file.
#include "FuzzInput.h"

#include "qel/io/qelPTSFileHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    QVD::qelPTSFileHandler pts;
    const std::string& path = qelfuzz::writeInput(data + 1, size - 1, "pts");
    switch (data[0] % 3) {
    case 0:
        pts.importXYZ(path.c_str(), false);
        break;
    case 1:
        pts.importXYZ(path.c_str(), true);
        break;
    default:
        pts.importPTS(path.c_str());
        break;
    }
    return 0;
}
