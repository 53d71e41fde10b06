/*
 * Reads and writes legacy VTK polygon files and turns a folder of DICOM slices into a surface
 * mesh. Each path ends in toQEL or begins with toVTK, which convert between qelMesh and
 * vtkPolyData, while VTK readers, filters and writers do the rest. Exceptions are caught within
 * each method and become a null or false result. The VTK file paths also pass a reason to
 * qelFileReport, whereas the DICOM path returns null without one. A mesh that is returned belongs
 * to the caller.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>

#include <vtkCellData.h>
#include <vtkDICOMImageReader.h>
#include <vtkDataWriter.h>
#include <vtkImageData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkErrorCode.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>

#include "qel/mesh/qelMesh.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkChain.h"
#include "qel/vtk/qelVtkLegacyFileCheck.h"
#include "qel/vtk/qelvtkContourFilter.h"

namespace QVD {

namespace {

const std::string kVersionLine = "# vtk DataFile Version";

// Printed, and the reason of the caller's report; the result of a failed read.
qelMesh* refuse(const std::string& reason)
{
    std::printf("%s\n", reason.c_str());
    qelFileReport::refuse(reason);
    return nullptr;
}

// As refuse, the result of a failed write.
bool unwritten(const std::string& reason)
{
    // refuse gives null in every case, so this comparison is false in every case; it lets the bool
    // methods report in the same single expression.
    return refuse(reason) != nullptr;
}

// Points and the attribute arrays (all that toVTK makes) as doubles, names
// and roles kept.
void asDoubles(vtkPolyData* data)
{
    auto points = vtkSmartPointer<vtkDoubleArray>::New();
    // DeepCopy converts the values to the type of the receiving array. It has to run before
    // SetData, which replaces the array being copied from.
    points->DeepCopy(data->GetPoints()->GetData());
    data->GetPoints()->SetData(points);
    for (vtkDataSetAttributes* attributes : {static_cast<vtkDataSetAttributes*>(data->GetPointData()),
                                             static_cast<vtkDataSetAttributes*>(data->GetCellData())}) {
        // Going by role instead of array index stays valid while SetAttribute swaps arrays
        // underneath. A role that is empty, or whose array is not of floats, is skipped by the
        // failed downcast.
        for (int role = 0; role < vtkDataSetAttributes::NUM_ATTRIBUTES; ++role) {
            vtkDataArray* floats = vtkFloatArray::SafeDownCast(attributes->GetAttribute(role));
            if (!floats)
                continue;
            auto doubles = vtkSmartPointer<vtkDoubleArray>::New();
            doubles->DeepCopy(floats);
            doubles->SetName(floats->GetName());
            attributes->SetAttribute(doubles, role);
        }
    }
}

}  // namespace

// A path with another extension gives null without any report, so the caller cannot take a null
// alone as a reported refusal. The extension is compared in lower case, so ".VTK" is accepted.
qelMesh* qelMeshVtkUtil::getVTK(const std::string& path)
{
    if (qelStringUtil::convertToLower(qelStringUtil::extractFileExt(path)) != "vtk")
        return nullptr;
    try {
        // VTK's reader takes a file that breaks off as far as it goes (and
        // crashes on some): only a file checked complete is handed to it.
        {
            // The scope closes the stream and frees the bytes before VTK opens the file and reads
            // it a second time.
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return refuse("cannot open '" + path + "': " + std::strerror(errno));
            // A file that is no legacy VTK file is refused before the whole of it is read.
            std::string bytes(kVersionLine.size(), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // A file shorter than the version line leaves fewer bytes: one of 10 bytes gives a
            // string of 10, which cannot equal the 22 characters of kVersionLine, so nothing more
            // is read.
            bytes.resize(static_cast<std::size_t>(in.gcount()));
            if (bytes == kVersionLine)
                bytes.append((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string reason;
            // bad() marks an input error. A file that is merely short sets the end and fail bits,
            // and goes on to the completeness check for its reason.
            if (in.bad())
                return refuse("cannot read '" + path + "'");
            if (!qelVtkLegacyFileCheck::isComplete(bytes, &reason))
                return refuse(reason);
        }
        qelVtkChain::silenceWarnings();
        auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
        reader->SetFileName(path.c_str());
        reader->Update();
        if (reader->GetErrorCode() != vtkErrorCode::NoError)
            return refuse(std::string("VTK's reader failed: ") +
                          vtkErrorCode::GetStringFromErrorCode(reader->GetErrorCode()));
        // The unique_ptr frees the mesh if toQEL refuses or throws; release hands it over only on
        // success.
        auto mesh = std::make_unique<qelMesh>(0, "");
        if (!toQEL(reader->GetOutput(), mesh.get()))
            return refuse("the file holds no points");
        return mesh.release();
    } catch (const std::bad_alloc&) {
        return refuse("there is not enough memory to read the file");
    } catch (const std::exception& e) {
        qelVtkChain::report(e);
        return refuse(e.what());
    }
}

bool qelMeshVtkUtil::exportMeshAsVTK(const std::string& path, qelMesh* mesh)
{
    try {
        vtkSmartPointer<vtkPolyData> data;
        if (!toVTK(mesh, data))
            return unwritten("the mesh has no vertices to write");
        // Must come before the writer gets the data, since it exchanges the arrays inside it.
        asDoubles(data);
        qelVtkChain::silenceWarnings();
        auto writer = vtkSmartPointer<vtkPolyDataWriter>::New();
        writer->SetFileName(path.c_str());
        writer->SetInputData(data);
        // Version 4.2 stores each cell as a count followed by its point ids, which older readers
        // understand; the 5.x layout with separate offsets and connectivity is unknown to them.
        writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
        if (writer->Write() == 1 && writer->GetErrorCode() == vtkErrorCode::NoError)
            return true;
        // Write can fail without leaving an error code, in which case the message falls back to
        // "it failed".
        const unsigned long code = writer->GetErrorCode();
        return unwritten(
            "VTK's writer cannot write '" + path + "': " +
            (code == vtkErrorCode::NoError ? "it failed" : vtkErrorCode::GetStringFromErrorCode(code)));
    } catch (const std::exception& e) {
        qelVtkChain::report(e);
        return unwritten(e.what());
    }
}

// Builds the surface where the image samples cross isoValue and keeps its largest connected piece.
qelMesh* qelMeshVtkUtil::getDICOM(const std::string& directory, double isoValue)
{
    try {
        qelVtkChain::silenceWarnings();
        auto reader = vtkSmartPointer<vtkDICOMImageReader>::New();
        reader->SetDirectoryName(directory.c_str());
        reader->Update();
        // A surface needs samples on both sides along every axis.
        int dims[3];
        reader->GetOutput()->GetDimensions(dims);
        // The dimensions are known only after Update. A folder with one slice of 512 x 512 has
        // dims[2] == 1 and gives null.
        if (reader->GetErrorCode() != vtkErrorCode::NoError || dims[0] < 2 || dims[1] < 2 || dims[2] < 2)
            return nullptr;
        auto contour = vtkSmartPointer<qelvtkContourFilter>::New();
        contour->SetInputConnection(reader->GetOutputPort(0));
        contour->UseScalarTreeOn();
        contour->SetValue(0, isoValue);
        contour->Update();
        auto connectivity = vtkSmartPointer<vtkPolyDataConnectivityFilter>::New();
        connectivity->SetInputConnection(contour->GetOutputPort(0));
        // Drops the smaller separate pieces, such as specks of noise, so the result is a single
        // connected surface.
        connectivity->SetExtractionModeToLargestRegion();
        connectivity->Update();
        vtkPolyData* surface = connectivity->GetOutput();
        // An isoValue outside the range of the samples crosses no cell and leaves no polygons.
        if (surface->GetNumberOfPolys() == 0)
            return nullptr;
        auto mesh = std::make_unique<qelMesh>(0, "");
        if (!toQEL(surface, mesh.get()))
            return nullptr;
        return mesh.release();
    } catch (const std::exception& e) {
        qelVtkChain::report(e);
        return nullptr;
    }
}

}  // namespace QVD
