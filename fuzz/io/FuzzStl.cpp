// STL files, binary and ASCII, with and without vertex merging.
#include "FuzzInput.h"

#include "qel/io/qelSTLFileHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVD::qelSTLFileHandler stl;
    // Whether to merge comes from the last byte, which a binary file's 84-byte
    // header and 50-byte facets leave alone.
    stl.setDuplicateRemovalFlagEnabled(size > 0 && (data[size - 1] & 1));
    stl.execute(qelfuzz::writeInput(data, size, "stl").c_str());
    return 0;
}
