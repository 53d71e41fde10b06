#include "qel/vtk/qelMeshVtkUtil.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCleanPolyData.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>

#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/mesh/qelMesh.h"
#include "qel/meshdata/FaceData.h"
#include "qel/meshdata/VertexData.h"
#include "qel/vtk/qelVtkChain.h"

namespace QVD {

namespace {

// A float array with one tuple of `components` floats per engine value.
template <class T>
vtkSmartPointer<vtkFloatArray> floatArray(const char* name, int components, const std::vector<T>& values)
{
    auto a = vtkSmartPointer<vtkFloatArray>::New();
    a->SetName(name);
    a->SetNumberOfComponents(components);
    a->SetNumberOfTuples(static_cast<vtkIdType>(values.size()));
    float* out = a->GetPointer(0);
    for (const T& value : values) {
        for (int c = 0; c < components; ++c)
            *out++ = value[c];
    }
    return a;
}

// The array of that name when it holds floats or doubles in `components`
// components and `tuples` tuples; null otherwise.
vtkDataArray* realArray(vtkFieldData* data, const char* name, int components, vtkIdType tuples)
{
    vtkAbstractArray* a = data->GetAbstractArray(name);
    if (!vtkFloatArray::SafeDownCast(a) && !vtkDoubleArray::SafeDownCast(a))
        return nullptr;
    if (a->GetNumberOfComponents() != components || a->GetNumberOfTuples() != tuples)
        return nullptr;
    return vtkDataArray::SafeDownCast(a);
}

template <class T, class Source>
void copyValues(const Source* in, int components, std::vector<T>& values)
{
    for (T& value : values) {
        for (int c = 0; c < components; ++c)
            value[c] = static_cast<float>(*in++);
    }
}

template <class T>
void copyArray(vtkDataArray* a, std::vector<T>& values)
{
    values.resize(static_cast<std::size_t>(a->GetNumberOfTuples()));
    const int components = a->GetNumberOfComponents();
    if (auto* f = vtkFloatArray::SafeDownCast(a))
        copyValues(f->GetPointer(0), components, values);
    else
        copyValues(vtkDoubleArray::SafeDownCast(a)->GetPointer(0), components, values);
}

// Fans every polygon of at least three points into triangles (0, k, k + 1),
// remembering the polygon each triangle came from. False when a polygon
// names a point outside [0, pointCount).
struct FanTriangulation
{
    vtkIdType pointCount;
    std::vector<qelFaceIndices3<unsigned int>>& triangles;
    std::vector<vtkIdType>& sourceCell;
    bool ok = true;

    template <class State>
    void operator()(State& state)
    {
        const auto* offsets = state.GetOffsets()->GetPointer(0);
        const auto* conn = state.GetConnectivity()->GetPointer(0);
        const vtkIdType cells = state.GetNumberOfCells();
        vtkIdType made = 0;
        for (vtkIdType c = 0; c < cells; ++c) {
            const vtkIdType n = offsets[c + 1] - offsets[c];
            if (n >= 3)
                made += n - 2;
        }
        triangles.resize(static_cast<std::size_t>(made));
        sourceCell.resize(static_cast<std::size_t>(made));
        std::size_t t = 0;
        for (vtkIdType c = 0; c < cells; ++c) {
            const auto* p = conn + offsets[c];
            const vtkIdType n = offsets[c + 1] - offsets[c];
            for (vtkIdType k = 0; k < n; ++k) {
                if (p[k] < 0 || p[k] >= pointCount) {
                    ok = false;
                    return;
                }
            }
            for (vtkIdType k = 1; k + 1 < n; ++k, ++t) {
                triangles[t] = qelFaceIndices3<unsigned int>(static_cast<unsigned int>(p[0]),
                                                             static_cast<unsigned int>(p[k]),
                                                             static_cast<unsigned int>(p[k + 1]));
                sourceCell[t] = c;
            }
        }
    }
};

}  // namespace

bool qelMeshVtkUtil::toVTK(qelMesh* mesh, vtkSmartPointer<vtkPolyData>& out)
{
    if (!mesh || mesh->nbVertices() == 0)
        return false;
    const VertexData& v = *mesh->getVertexData();
    const FaceData& f = *mesh->getFaceData();
    const std::size_t n = v.vertices.size();
    if (n > static_cast<std::size_t>(std::numeric_limits<unsigned int>::max()))
        return false;
    for (const auto& t : f.triangles) {
        if (t.V1() >= n || t.V2() >= n || t.V3() >= n)
            return false;
    }

    auto data = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(floatArray("Points", 3, v.vertices));
    data->SetPoints(points);

    vtkPointData* pd = data->GetPointData();
    if (v.colors.size() == n)
        pd->SetScalars(floatArray("Colors", 4, v.colors));
    if (v.normals.size() == n)
        pd->SetNormals(floatArray("Normals", 3, v.normals));
    if (v.texCoords.size() == n)
        pd->SetTCoords(floatArray("TCoords", 2, v.texCoords));

    const std::size_t nt = f.triangles.size();
    if (nt > 0) {
        auto offsets = vtkSmartPointer<vtkIdTypeArray>::New();
        auto conn = vtkSmartPointer<vtkIdTypeArray>::New();
        offsets->SetNumberOfValues(static_cast<vtkIdType>(nt + 1));
        conn->SetNumberOfValues(static_cast<vtkIdType>(3 * nt));
        vtkIdType* o = offsets->GetPointer(0);
        vtkIdType* c = conn->GetPointer(0);
        for (std::size_t i = 0; i < nt; ++i) {
            const auto& t = f.triangles[i];
            o[i] = static_cast<vtkIdType>(3 * i);
            c[3 * i] = t.V1();
            c[3 * i + 1] = t.V2();
            c[3 * i + 2] = t.V3();
        }
        o[nt] = static_cast<vtkIdType>(3 * nt);
        auto polys = vtkSmartPointer<vtkCellArray>::New();
        polys->SetData(offsets, conn);
        data->SetPolys(polys);
        if (f.faceNormals.size() == nt)
            data->GetCellData()->SetNormals(floatArray("Normals", 3, f.faceNormals));
    }
    out = data;
    return true;
}

bool qelMeshVtkUtil::toQEL(vtkPolyData* data, qelMesh* mesh)
{
    if (!data || !mesh || !data->GetPointData() || !data->GetPoints())
        return false;
    const vtkIdType n = data->GetNumberOfPoints();
    if (n <= 0 || n > static_cast<vtkIdType>(std::numeric_limits<unsigned int>::max()))
        return false;

    // Everything is read into fresh arrays first: bad data leaves the mesh untouched.
    VertexData v;
    FaceData f;
    v.vertices.resize(static_cast<std::size_t>(n));
    vtkDataArray* positions = data->GetPoints()->GetData();
    if (vtkFloatArray::SafeDownCast(positions) || vtkDoubleArray::SafeDownCast(positions)) {
        copyArray(positions, v.vertices);
    } else {
        double p[3];
        for (vtkIdType i = 0; i < n; ++i) {
            data->GetPoint(i, p);
            v.vertices[static_cast<std::size_t>(i)] =
                Vector3<float>(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        }
    }

    vtkPointData* pd = data->GetPointData();
    for (const char* name : {"Colors", "Scalars", "RGB"}) {
        vtkAbstractArray* candidate = pd->GetAbstractArray(name);
        if (!vtkFloatArray::SafeDownCast(candidate) && !vtkDoubleArray::SafeDownCast(candidate))
            continue;
        if (vtkDataArray* a = realArray(pd, name, 4, n))
            copyArray(a, v.colors);
        break;
    }
    if (vtkDataArray* a = realArray(pd, "Normals", 3, n))
        copyArray(a, v.normals);
    if (vtkDataArray* a = realArray(pd, "TCoords", 2, n))
        copyArray(a, v.texCoords);

    vtkCellArray* polys = data->GetPolys();
    if (polys && polys->GetNumberOfCells() > 0) {
        std::vector<vtkIdType> sourceCell;
        FanTriangulation fan{n, f.triangles, sourceCell};
        polys->Visit(fan);
        if (!fan.ok)
            return false;
        // Cell data runs over vertices, lines, polygons and strips in that order.
        const vtkIdType first = data->GetNumberOfVerts() + data->GetNumberOfLines();
        if (vtkDataArray* a = realArray(data->GetCellData(), "Normals", 3, data->GetNumberOfCells())) {
            std::vector<Vector3<float>> cellNormals;
            copyArray(a, cellNormals);
            f.faceNormals.resize(sourceCell.size());
            for (std::size_t t = 0; t < sourceCell.size(); ++t)
                f.faceNormals[t] = cellNormals[static_cast<std::size_t>(first + sourceCell[t])];
        }
    }

    mesh->clearData();
    VertexData& mv = *mesh->getVertexData();
    FaceData& mf = *mesh->getFaceData();
    mv.vertices.swap(v.vertices);
    mv.colors.swap(v.colors);
    mv.normals.swap(v.normals);
    mv.texCoords.swap(v.texCoords);
    mf.triangles.swap(f.triangles);
    mf.faceNormals.swap(f.faceNormals);
    return true;
}

bool qelMeshVtkUtil::cleanMesh(qelMesh* mesh, double tolerance)
{
    return qelVtkChain::run(mesh, [tolerance](vtkPolyData* input) {
        auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
        clean->SetTolerance(tolerance);
        clean->PieceInvariantOn();
        clean->ConvertLinesToPointsOn();
        clean->ConvertPolysToLinesOn();
        clean->ConvertStripsToPolysOn();
        return qelVtkChain::update(clean, input);
    });
}

}  // namespace QVD
