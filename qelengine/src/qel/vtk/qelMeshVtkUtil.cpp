/*
 * Converts meshes between the engine's vertex and face vectors and VTK polydata, and cleans a mesh
 * through a VTK filter. toVTK copies positions, matching attributes and triangles into arrays
 * whose names toQEL looks up on the way back. toQEL first validates the polygons with
 * PolygonCheck, then clears the mesh, and only then fills it, with FanTriangulation splitting
 * larger polygons. The templates in between let float and double arrays, and 32-bit and 64-bit
 * cell storage, share the same code.
 */
#include "qel/vtk/qelMeshVtkUtil.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCleanPolyData.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkTypeInt32Array.h>
#include <vtkTypeInt64Array.h>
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
    // The tuples are already allocated, so the values can be written straight through the raw
    // pointer, component after component.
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
    // An unknown name gives null, which fails both casts, so the array exists wherever its shape
    // is tested below.
    vtkAbstractArray* a = data->GetAbstractArray(name);
    if (!vtkFloatArray::SafeDownCast(a) && !vtkDoubleArray::SafeDownCast(a))
        return nullptr;
    if (a->GetNumberOfComponents() != components || a->GetNumberOfTuples() != tuples)
        return nullptr;
    return vtkDataArray::SafeDownCast(a);
}

// Engine values from consecutive numbers: the number per value and the value.
constexpr int componentsOf(const Vector3<float>*)
{
    // The pointer parameter only selects the overload by type. Callers pass null and it is never
    // read, which lets the count be a compile-time constant.
    return 3;
}
constexpr int componentsOf(const Color4<float>*)
{
    return 4;
}
constexpr int componentsOf(const Vector2<float>*)
{
    return 2;
}
inline Vector3<float> fromNumbers(const Vector3<float>*, const float* p)
{
    return {p[0], p[1], p[2]};
}
inline Color4<float> fromNumbers(const Color4<float>*, const float* p)
{
    return {p[0], p[1], p[2], p[3]};
}
inline Vector2<float> fromNumbers(const Vector2<float>*, const float* p)
{
    return {p[0], p[1]};
}

// Yields make(0), make(1), ...: a vector assigned from a range of these
// constructs each element once, without first filling it with defaults.
template <class Make>
class MadeValues
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = decltype(std::declval<const Make&>()(vtkIdType(0)));
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = value_type;

    // Only the address of make is kept, so the callable must outlive the iterator.
    MadeValues(vtkIdType i, const Make& make) : m_i(i), m_make(&make) {}
    value_type operator*() const { return (*m_make)(m_i); }
    MadeValues& operator++()
    {
        ++m_i;
        return *this;
    }
    MadeValues operator++(int)
    {
        MadeValues before = *this;
        ++m_i;
        return before;
    }
    // Compares positions alone; both iterators are expected to come from the same callable.
    bool operator==(const MadeValues& o) const { return m_i == o.m_i; }
    bool operator!=(const MadeValues& o) const { return m_i != o.m_i; }

private:
    vtkIdType m_i;
    const Make* m_make;
};

template <class T, class Make>
void assignMade(std::vector<T>& values, vtkIdType count, const Make& make)
{
    // The forward category lets assign measure the range first and allocate at most once. A count
    // of 0 leaves the vector empty.
    values.assign(MadeValues<Make>(0, make), MadeValues<Make>(count, make));
}

template <class T, class Source>
void copyValues(const Source* in, vtkIdType tuples, std::vector<T>& values)
{
    // Static, so that the lambda may use it without capturing it (clang requires that).
    static constexpr int components = componentsOf(static_cast<const T*>(nullptr));
    // Value i starts at number components * i: with 3 components, value 2 is read from numbers 6,
    // 7 and 8. Doubles are narrowed to float here.
    assignMade(values, tuples, [in](vtkIdType i) {
        float p[components];
        for (int c = 0; c < components; ++c)
            p[c] = static_cast<float>(in[components * i + c]);
        return fromNumbers(static_cast<const T*>(nullptr), p);
    });
}

// A float or double array of the value's component count (as realArray
// returns it) into engine values.
template <class T>
void copyArray(vtkDataArray* a, std::vector<T>& values)
{
    // The array must hold floats or doubles, since the second branch uses its cast without testing
    // it.
    const vtkIdType tuples = a->GetNumberOfTuples();
    if (auto* f = vtkFloatArray::SafeDownCast(a))
        copyValues(f->GetPointer(0), tuples, values);
    else
        copyValues(vtkDoubleArray::SafeDownCast(a)->GetPointer(0), tuples, values);
}

// What the polygons of a cell array make: checked before the mesh is
// touched. False when a polygon names a point outside [0, pointCount).
struct PolygonCheck
{
    // toQEL limits pointCount to the unsigned int range, so it keeps its value when converted to
    // the unsigned form of a 32-bit id.
    vtkIdType pointCount;
    bool ok = true;
    bool allTriangles = true;
    vtkIdType triangles = 0;

    // A template because Visit passes a state with either 32-bit or 64-bit arrays. The answers
    // stay in the fields, where toQEL and FanTriangulation read them.
    template <class State>
    void operator()(State& state)
    {
        const auto* offsets = state.GetOffsets()->GetPointer(0);
        const auto* conn = state.GetConnectivity()->GetPointer(0);
        const vtkIdType cells = state.GetNumberOfCells();
        // There is one more offset than there are cells, and the last one is the total number of
        // point ids.
        const vtkIdType ids = offsets[cells];
        // Negative ids turn into huge unsigned ones: one comparison finds both
        // (counted rather than branched on, so that the loops vectorise).
        using Id = std::remove_cv_t<std::remove_reference_t<decltype(conn[0])>>;
        using Unsigned = std::make_unsigned_t<Id>;
        // With 100 points, a 32-bit id of -1 becomes 4294967295 and fails the same test as an id
        // of 100.
        const Unsigned limit = static_cast<Unsigned>(pointCount);
        std::size_t outside = 0;
        for (vtkIdType i = 0; i < ids; ++i)
            outside += static_cast<Unsigned>(conn[i]) >= limit;
        ok = outside == 0;
        std::size_t others = 0;
        for (vtkIdType c = 0; c < cells; ++c)
            others += offsets[c + 1] - offsets[c] != 3;
        allTriangles = others == 0;
        if (allTriangles) {
            triangles = cells;
            return;
        }
        for (vtkIdType c = 0; c < cells; ++c) {
            // A polygon of n points gives n - 2 triangles, and one with fewer than 3 gives none:
            // sizes 3, 4 and 2 add up to 1 + 2 + 0 = 3.
            const vtkIdType n = offsets[c + 1] - offsets[c];
            triangles += n >= 3 ? n - 2 : 0;
        }
    }
};

// Fans every polygon of at least three points into triangles (0, k, k + 1),
// remembering the polygon each triangle came from when asked; the ids are
// those PolygonCheck accepted.
struct FanTriangulation
{
    const PolygonCheck& check;
    std::vector<qelFaceIndices3<unsigned int>>& triangles;
    // Null when the caller has no per-cell data to carry over; otherwise it receives one polygon
    // index per triangle, in the order of the triangles.
    std::vector<vtkIdType>* sourceCell;

    template <class State>
    void operator()(State& state)
    {
        const auto* offsets = state.GetOffsets()->GetPointer(0);
        const auto* conn = state.GetConnectivity()->GetPointer(0);
        const vtkIdType cells = state.GetNumberOfCells();
        if (sourceCell)
            sourceCell->reserve(static_cast<std::size_t>(check.triangles));
        // With three ids in each cell, cell c starts at 3 * c and the offsets need not be read.
        if (check.allTriangles) {
            // One triangle per cell, in the cells' order: a straight copy.
            assignMade(triangles, cells, [conn](vtkIdType c) {
                return qelFaceIndices3<unsigned int>(static_cast<unsigned int>(conn[3 * c]),
                                                     static_cast<unsigned int>(conn[3 * c + 1]),
                                                     static_cast<unsigned int>(conn[3 * c + 2]));
            });
            for (vtkIdType c = 0; sourceCell && c < cells; ++c)
                sourceCell->push_back(c);
            return;
        }
        // The loop below appends, so the vector must be empty on entry; toQEL sees to that by
        // clearing the mesh first.
        triangles.reserve(static_cast<std::size_t>(check.triangles));
        for (vtkIdType c = 0; c < cells; ++c) {
            const auto* p = conn + offsets[c];
            const vtkIdType n = offsets[c + 1] - offsets[c];
            // A quad gives (0, 1, 2) and (0, 2, 3). Polygons with fewer than three points never
            // enter the loop, so triangle and cell numbers can drift apart.
            for (vtkIdType k = 1; k + 1 < n; ++k) {
                triangles.emplace_back(static_cast<unsigned int>(p[0]), static_cast<unsigned int>(p[k]),
                                       static_cast<unsigned int>(p[k + 1]));
                if (sourceCell)
                    sourceCell->push_back(c);
            }
        }
    }
};

// Polys of one cell per triangle, in VTK's 32-bit storage when the ids fit
// (half the bytes of its default 64-bit storage); null when a triangle names
// a vertex at or beyond `vertexCount`.
template <class IdArray, class Id>
vtkSmartPointer<vtkCellArray> trianglesToCells(const std::vector<qelFaceIndices3<unsigned int>>& triangles,
                                               std::size_t vertexCount)
{
    const std::size_t nt = triangles.size();
    auto offsets = vtkSmartPointer<IdArray>::New();
    auto conn = vtkSmartPointer<IdArray>::New();
    // Two triangles need the offsets 0, 3, 6: one start per cell plus the end of the last.
    offsets->SetNumberOfValues(static_cast<vtkIdType>(nt + 1));
    conn->SetNumberOfValues(static_cast<vtkIdType>(3 * nt));
    Id* o = offsets->GetPointer(0);
    Id* c = conn->GetPointer(0);
    unsigned int highest = 0;
    for (std::size_t i = 0; i < nt; ++i) {
        const auto& t = triangles[i];
        o[i] = static_cast<Id>(3 * i);
        c[3 * i] = static_cast<Id>(t.V1());
        c[3 * i + 1] = static_cast<Id>(t.V2());
        c[3 * i + 2] = static_cast<Id>(t.V3());
        // Tracking the highest id allows a single range check after the loop; on failure the
        // filled arrays are simply dropped.
        highest = std::max({highest, t.V1(), t.V2(), t.V3()});
    }
    o[nt] = static_cast<Id>(3 * nt);
    if (highest >= vertexCount)
        return nullptr;
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->SetData(offsets, conn);
    return cells;
}

}  // namespace

// Returns false for a mesh without vertices or with a triangle naming a missing vertex, and
// assigns out only on success. A mesh without triangles converts to bare points.
bool qelMeshVtkUtil::toVTK(qelMesh* mesh, vtkSmartPointer<vtkPolyData>& out)
{
    if (!mesh || mesh->nbVertices() == 0)
        return false;
    const VertexData& v = *mesh->getVertexData();
    const FaceData& f = *mesh->getFaceData();
    const std::size_t n = v.vertices.size();
    if (n > static_cast<std::size_t>(std::numeric_limits<unsigned int>::max()))
        return false;

    auto data = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(floatArray("Points", 3, v.vertices));
    data->SetPoints(points);

    vtkPointData* pd = data->GetPointData();
    // An attribute travels only when it has one value per vertex; one of another length is left
    // out and the conversion goes on.
    if (v.colors.size() == n)
        pd->SetScalars(floatArray("Colors", 4, v.colors));
    if (v.normals.size() == n)
        pd->SetNormals(floatArray("Normals", 3, v.normals));
    if (v.texCoords.size() == n)
        pd->SetTCoords(floatArray("TCoords", 2, v.texCoords));

    const std::size_t nt = f.triangles.size();
    if (nt > 0) {
        // Both the ids and the offsets must fit: the last offset is 3 * nt, so 715827882 triangles
        // still pass with 2147483646.
        const bool fits32 = n <= std::size_t(std::numeric_limits<std::int32_t>::max()) &&
                            3 * nt <= std::size_t(std::numeric_limits<std::int32_t>::max());
        vtkSmartPointer<vtkCellArray> polys =
            fits32 ? trianglesToCells<vtkTypeInt32Array, std::int32_t>(f.triangles, n)
                   : trianglesToCells<vtkTypeInt64Array, vtkTypeInt64>(f.triangles, n);
        if (!polys)
            return false;
        data->SetPolys(polys);
        // Triangles are the only cells here, so the index of a cell normal equals the index of its
        // triangle.
        if (f.faceNormals.size() == nt)
            data->GetCellData()->SetNormals(floatArray("Normals", 3, f.faceNormals));
    }
    out = data;
    return true;
}

// Replaces the mesh's contents with the points and polygons of data; vertices, lines and strips
// make no faces. Data with points but no polygons is accepted and gives a mesh without triangles.
bool qelMeshVtkUtil::toQEL(vtkPolyData* data, qelMesh* mesh)
{
    if (!data || !mesh || !data->GetPointData() || !data->GetPoints())
        return false;
    const vtkIdType n = data->GetNumberOfPoints();
    // Engine faces store their vertex ids as unsigned int, so larger point sets are refused.
    if (n <= 0 || n > static_cast<vtkIdType>(std::numeric_limits<unsigned int>::max()))
        return false;

    // Everything is checked before the mesh is touched; the mesh's arrays are
    // then refilled in place, keeping their memory.
    vtkPointData* pd = data->GetPointData();
    vtkDataArray* colours = nullptr;
    for (const char* name : {"Colors", "Scalars", "RGB"}) {
        vtkAbstractArray* candidate = pd->GetAbstractArray(name);
        // Names are tried in order and arrays of other types, such as bytes, are passed over. The
        // first float or double array settles the search, even when its shape is wrong and
        // realArray returns null.
        if (!vtkFloatArray::SafeDownCast(candidate) && !vtkDoubleArray::SafeDownCast(candidate))
            continue;
        colours = realArray(pd, name, 4, n);
        break;
    }
    vtkDataArray* normals = realArray(pd, "Normals", 3, n);
    vtkDataArray* texCoords = realArray(pd, "TCoords", 2, n);
    vtkCellArray* polys = data->GetPolys();
    const bool hasPolygons = polys && polys->GetNumberOfCells() > 0;
    PolygonCheck check{n};
    if (hasPolygons)
        polys->Visit(check);
    // Without polygons the check never ran and ok keeps its initial true.
    if (!check.ok)
        return false;
    // The tuple count is compared with all cells, not just polygons, because cell data also covers
    // vertices, lines and strips.
    vtkDataArray* cellNormals =
        hasPolygons ? realArray(data->GetCellData(), "Normals", 3, data->GetNumberOfCells()) : nullptr;

    // Past this point the old contents are gone, so any new validation belongs above it.
    mesh->clearData();
    VertexData& v = *mesh->getVertexData();
    FaceData& f = *mesh->getFaceData();
    vtkDataArray* positions = data->GetPoints()->GetData();
    if (vtkFloatArray::SafeDownCast(positions) || vtkDoubleArray::SafeDownCast(positions)) {
        copyArray(positions, v.vertices);
    } else {
        // Points stored in another number type go through GetPoint, which delivers doubles
        // whatever the storage.
        assignMade(v.vertices, n, [data](vtkIdType i) {
            double p[3];
            data->GetPoint(i, p);
            return Vector3<float>(static_cast<float>(p[0]), static_cast<float>(p[1]),
                                  static_cast<float>(p[2]));
        });
    }
    if (colours)
        copyArray(colours, v.colors);
    if (normals)
        copyArray(normals, v.normals);
    if (texCoords)
        copyArray(texCoords, v.texCoords);
    if (hasPolygons) {
        std::vector<vtkIdType> sourceCell;
        // Source cells are recorded only when there are normals to look up with them.
        FanTriangulation fan{check, f.triangles, cellNormals ? &sourceCell : nullptr};
        polys->Visit(fan);
        if (cellNormals) {
            // Cell data runs over vertices, lines, polygons and strips in that order.
            const vtkIdType first = data->GetNumberOfVerts() + data->GetNumberOfLines();
            std::vector<Vector3<float>> perCell;
            copyArray(cellNormals, perCell);
            // Each triangle takes the normal of the polygon it was cut from. With 2 vertex cells
            // and 1 line, polygon 4 has its normal at index 2 + 1 + 4 = 7, and both triangles of a
            // quad get the same one.
            assignMade(f.faceNormals, static_cast<vtkIdType>(sourceCell.size()), [&](vtkIdType t) {
                return perCell[static_cast<std::size_t>(first + sourceCell[static_cast<std::size_t>(t)])];
            });
        }
    }
    return true;
}

// Merges nearby points by handing qelVtkChain::run a step that takes polydata and returns the
// filtered result.
bool qelMeshVtkUtil::cleanMesh(qelMesh* mesh, double tolerance)
{
    return qelVtkChain::run(mesh, [tolerance](vtkPolyData* input) {
        auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
        // VTK reads this as a fraction of the bounding box diagonal and not as a length: 0.001 on
        // a diagonal of 200 merges points within 0.2.
        clean->SetTolerance(tolerance);
        clean->PieceInvariantOn();
        // A triangle whose corners merge is turned into a line or a point instead of staying a
        // polygon with repeated corners.
        clean->ConvertLinesToPointsOn();
        clean->ConvertPolysToLinesOn();
        clean->ConvertStripsToPolysOn();
        return qelVtkChain::update(clean, input);
    });
}

}  // namespace QVD
