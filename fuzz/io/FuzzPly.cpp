// PLY files through the handler (and so the whole of ply_io).
#include "FuzzInput.h"

#include "qel/io/qelPLYFileHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVD::qelPLYFileHandler ply;
    ply.execute(qelfuzz::writeInput(data, size, "ply").c_str());
    return 0;
}
