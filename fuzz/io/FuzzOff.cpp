// OFF/COFF and FCS files: the first byte picks the extension, the rest is the file.
#include "FuzzInput.h"

#include "qel/io/qelOFFFileHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    QVD::qelOFFFileHandler off;
    off.execute(qelfuzz::writeInput(data + 1, size - 1, (data[0] & 1) ? "fcs" : "off").c_str());
    return 0;
}
