#include <exception>
#include <memory>

#include <vtkDataWriter.h>
#include <vtkErrorCode.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>

#include "qel/mesh/qelMesh.h"
#include "qel/util/qelStringUtil.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkChain.h"

namespace QVD {

qelMesh* qelMeshVtkUtil::getVTK(const std::string& path)
{
    if (qelStringUtil::convertToLower(qelStringUtil::extractFileExt(path)) != "vtk")
        return nullptr;
    try {
        qelVtkChain::silenceWarnings();
        auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
        reader->SetFileName(path.c_str());
        reader->Update();
        // A file that breaks off or lies about its counts is refused whole,
        // not taken as far as it went.
        if (reader->GetErrorCode() != vtkErrorCode::NoError)
            return nullptr;
        auto mesh = std::make_unique<qelMesh>(0, "");
        if (!toQEL(reader->GetOutput(), mesh.get()))
            return nullptr;
        return mesh.release();
    } catch (const std::exception& e) {
        qelVtkChain::report(e);
        return nullptr;
    }
}

bool qelMeshVtkUtil::exportMeshAsVTK(const std::string& path, qelMesh* mesh)
{
    try {
        vtkSmartPointer<vtkPolyData> data;
        if (!toVTK(mesh, data))
            return false;
        qelVtkChain::silenceWarnings();
        auto writer = vtkSmartPointer<vtkPolyDataWriter>::New();
        writer->SetFileName(path.c_str());
        writer->SetInputData(data);
        writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
        return writer->Write() == 1 && writer->GetErrorCode() == vtkErrorCode::NoError;
    } catch (const std::exception& e) {
        qelVtkChain::report(e);
        return false;
    }
}

}  // namespace QVD
