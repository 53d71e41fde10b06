// VRML 1.0, Inventor and VRML 2.0 files through the VRML handler.
#include "FuzzInput.h"

#include "qel/meshio/qelVRMLFileHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVD::qelVRMLFileHandler vrml;
    vrml.execute(qelfuzz::writeInput(data, size, "wrl").c_str());
    return 0;
}
