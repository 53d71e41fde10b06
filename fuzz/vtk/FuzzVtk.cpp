// Legacy VTK files through getVTK: the completeness check, and VTK's own
// reader for what the check passes, then the mesh exchange.
#include "FuzzInput.h"

#include <memory>

#include "qel/mesh/qelMesh.h"
#include "qel/util/qelFileReport.h"
#include "qel/vtk/qelMeshVtkUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVD::qelFileReport report;
    std::unique_ptr<QVD::qelMesh> mesh(QVD::qelMeshVtkUtil::getVTK(qelfuzz::writeInput(data, size, "vtk")));
    // A refusal always says why.
    if (!mesh && report.getReason().empty())
        __builtin_trap();
    return 0;
}
