/*
 * Runs the contour filter on small hand-built data sets and checks the points, cells and arrays
 * that come out. The helpers form a chain: one turns a list of numbers into a scalar array, one
 * wraps such an array in an image, and one sets up a filter, updates it and hands back the output.
 * The tests then vary the kind of input, because image volumes, flat images, rows of samples, poly
 * data and unstructured grids are contoured along different paths. Expected values are worked out
 * by hand, except for volumes, which are compared with the templates class run directly.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include <vtkBitArray.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkExecutive.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkUniformGrid.h>
#include <vtkUnstructuredGrid.h>

#include "ContourCompare.h"
#include "VtkErrorCatcher.h"
#include "qel/vtk/qelvtkContourFilter.h"
#include "qel/vtk/qelvtkSynchronizedTemplates3D.h"

using namespace vtktest;

namespace {

// An unstructured grid that does not call itself one, as grids of other
// storage do: it is contoured cell by cell.
class OtherGrid : public vtkUnstructuredGrid
{
public:
    static OtherGrid* New();
    vtkTypeMacro(OtherGrid, vtkUnstructuredGrid);
    int GetDataObjectType() override { return VTK_UNSTRUCTURED_GRID_BASE; }
};
vtkStandardNewMacro(OtherGrid);

// One component per point, in the order of the list, so entry i belongs to point id i of the data
// set it is attached to.
vtkSmartPointer<vtkFloatArray> scalarsOf(const std::vector<float>& values)
{
    auto a = vtkSmartPointer<vtkFloatArray>::New();
    a->SetName("s");
    for (float v : values)
        a->InsertNextValue(v);
    return a;
}

// Samples of x + 2y + 3z (never equal to the values used below) on an
// image of the given dimensions.
template <class Image = vtkImageData>
vtkSmartPointer<Image> ramp(int nx, int ny, int nz)
{
    auto img = vtkSmartPointer<Image>::New();
    img->SetDimensions(nx, ny, nz);
    std::vector<float> v;
    // x runs fastest and z slowest, which is the order of point ids in a vtkImageData. A 2 x 2 x 2
    // ramp therefore starts 0, 1, 2, 3, 3, 4, 5, 6.
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                v.push_back(float(i + 2 * j + 3 * k));
    img->GetPointData()->SetScalars(scalarsOf(v));
    return img;
}

// The filter is local and is released on return. The smart pointer returned takes its own
// reference to the output before that happens, so callers may keep the result.
vtkSmartPointer<vtkPolyData> contour(vtkDataSet* input, double value, bool tree = false)
{
    auto f = vtkSmartPointer<qelvtkContourFilter>::New();
    f->SetInputData(input);
    f->SetUseScalarTree(tree);
    f->SetValue(0, value);
    f->Update();
    return f->GetOutput();
}

TEST(qelvtkContourFilterTest, NewFilterHoldsZeroAndNoHelpers)
{
    // A fresh filter already holds one contour value, 0.0, so contour() can set index 0 without
    // first setting the number of contours.
    auto f = vtkSmartPointer<qelvtkContourFilter>::New();
    EXPECT_EQ(f->GetNumberOfContours(), 1);
    EXPECT_EQ(f->GetValue(0), 0.0);
    std::ostringstream os;
    f->PrintSelf(os, vtkIndent());
    for (const char* line : {"Compute Normals: On\n", "Compute Gradients: Off\n", "Compute Scalars: On\n",
                             "Use Scalar Tree: Off\n", "Scalar Tree: (none)\n", "Locator: (none)\n"})
        EXPECT_NE(os.str().find(line), std::string::npos) << line;
}

TEST(qelvtkContourFilterTest, EstimatesTheOutputOfTheCellPath)
{
    struct Case
    {
        vtkIdType cells, values, estimate;
    };
    // The estimates fit cells^0.75 times the number of values, rounded down to a multiple of 1024
    // and at least 1024. For 100000 cells the power is about 5623, giving 5 * 1024 = 5120; two
    // values give about 11246 and so 10240. With 10 cells or none the minimum applies.
    for (const Case& c : {Case{10, 1, 1024}, Case{100000, 1, 5120}, Case{100000, 2, 10240}, Case{0, 3, 1024}})
        EXPECT_EQ(qelvtkContourFilter::EstimateOutputSize(c.cells, c.values), c.estimate) << c.cells;
}

TEST(qelvtkContourFilterTest, VolumesGoToTheTemplatesWhateverTheTree)
{
    auto img = ramp(5, 4, 3);
    auto direct = vtkSmartPointer<qelvtkSynchronizedTemplates3D>::New();
    direct->SetInputData(img);
    // The ramp holds whole numbers, so 4.5 falls between samples and no cut lands on a grid point.
    direct->SetValue(0, 4.5);
    direct->Update();
    for (bool tree : {false, true}) {
        vtkSmartPointer<vtkPolyData> out = contour(img, 4.5, tree);
        EXPECT_TRUE(sameSurface(surfaceOf(direct->GetOutput()), surfaceOf(out), 1e-9)) << tree;
        // Normals and scalars are on by default and gradients are off, so the output must carry
        // the first two and have no vectors.
        ASSERT_NE(out->GetPointData()->GetNormals(), nullptr);
        EXPECT_EQ(out->GetPointData()->GetVectors(), nullptr);
        EXPECT_NE(out->GetPointData()->GetScalars(), nullptr);
    }
    // The templates' window: a value met by samples makes no point there,
    // where contouring cell by cell would.
    EXPECT_EQ(contour(ramp(2, 2, 2), 0.0)->GetNumberOfPoints(), 0);
}

TEST(qelvtkContourFilterTest, EachKindOfImageTakesItsPath)
{
    // Flat along z: iso-lines.
    vtkSmartPointer<vtkPolyData> lines = contour(ramp(5, 5, 1), 3.5);
    EXPECT_GT(lines->GetNumberOfLines(), 0);
    EXPECT_EQ(lines->GetNumberOfPolys(), 0);
    // A row of samples: cell by cell, lines give vertices.
    vtkSmartPointer<vtkPolyData> row = contour(ramp(6, 1, 1), 2.5);
    // The samples run 0 to 5 along x, so 2.5 is crossed once, between samples 2 and 3.
    EXPECT_EQ(row->GetNumberOfVerts(), 1);
    // A uniform grid and bit scalars are contoured cell by cell: points are
    // merged, so triangles share them.
    vtkSmartPointer<vtkPolyData> uniform = contour(ramp<vtkUniformGrid>(4, 4, 4), 5.5);
    EXPECT_GT(uniform->GetNumberOfPolys(), 0);
    EXPECT_LT(uniform->GetNumberOfPoints(), 3 * uniform->GetNumberOfPolys());
    auto bits = ramp(3, 3, 3);
    auto b = vtkSmartPointer<vtkBitArray>::New();
    // Point 13 is 1 + 3 * 1 + 9 * 1, the centre of the 3 x 3 x 3 image. It is the one set bit, so
    // the surface at 0.5 has to wrap around it.
    for (int i = 0; i < 27; ++i)
        b->InsertNextValue(i == 13 ? 1 : 0);
    bits->GetPointData()->SetScalars(b);
    EXPECT_GT(contour(bits, 0.5)->GetNumberOfPolys(), 0);
    // No scalars: nothing, and success.
    auto bare = vtkSmartPointer<vtkImageData>::New();
    bare->SetDimensions(3, 3, 3);
    auto f = vtkSmartPointer<qelvtkContourFilter>::New();
    f->SetInputData(bare);
    // Updating through the executive returns a status, which the filter's own Update() does not;
    // that is how success is told apart from an empty output after a failure.
    EXPECT_EQ(f->GetExecutive()->Update(), 1);
    EXPECT_EQ(f->GetOutput()->GetNumberOfPoints(), 0);
}

TEST(qelvtkContourFilterTest, CellsKeepAllTheirScalars)
{
    // One triangle with scalars above 2, contoured at 3: a line from 3/5 of
    // the edge 0-1 to 3/10 of the edge 0-2.
    auto data = vtkSmartPointer<vtkPolyData>::New();
    auto pts = vtkSmartPointer<vtkPoints>::New();
    pts->InsertNextPoint(0, 0, 0);
    pts->InsertNextPoint(10, 0, 0);
    pts->InsertNextPoint(0, 10, 0);
    data->SetPoints(pts);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType tri[3] = {0, 1, 2};
    polys->InsertNextCell(3, tri);
    data->SetPolys(polys);
    // The edge 1-2 runs from 5 to 10 and does not cross 3, so two of the three edges are cut and
    // one line results.
    data->GetPointData()->SetScalars(scalarsOf({0, 5, 10}));
    vtkSmartPointer<vtkPolyData> out = contour(data, 3.0);
    ASSERT_EQ(out->GetNumberOfLines(), 1);
    ASSERT_EQ(out->GetNumberOfPoints(), 2);
    std::vector<std::array<double, 3>> got(2);
    out->GetPoint(0, got[0].data());
    out->GetPoint(1, got[1].data());
    // The order of the two end points is not part of what is tested. Sorting by x puts (0, 3, 0)
    // first and (6, 0, 0) second, whichever was made first.
    std::sort(got.begin(), got.end());
    EXPECT_NEAR(got[0][0], 0.0, 1e-6);
    EXPECT_NEAR(got[0][1], 3.0, 1e-6);
    EXPECT_NEAR(got[1][0], 6.0, 1e-6);
    EXPECT_NEAR(got[1][1], 0.0, 1e-6);
}

TEST(qelvtkContourFilterTest, LinesComeBeforePolygonsWithTheirCellData)
{
    auto data = vtkSmartPointer<vtkPolyData>::New();
    auto pts = vtkSmartPointer<vtkPoints>::New();
    for (double x : {0.0, 1.0})
        pts->InsertNextPoint(x, 0, 0);
    pts->InsertNextPoint(0, 1, 0);
    data->SetPoints(pts);
    auto lines = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType line[2] = {0, 1};
    lines->InsertNextCell(2, line);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType tri[3] = {0, 1, 2};
    polys->InsertNextCell(3, tri);
    data->SetPolys(polys);
    // Poly data numbers its cells by kind, lines before polygons, and not by the order of the Set
    // calls. The line is therefore cell 0 although it is set after the triangle.
    data->SetLines(lines);
    data->GetPointData()->SetScalars(scalarsOf({0, 1, 1}));
    auto ids = vtkSmartPointer<vtkIntArray>::New();
    ids->SetName("source");
    ids->InsertNextValue(10);  // the line (cell 0)
    ids->InsertNextValue(20);  // the triangle (cell 1)
    data->GetCellData()->AddArray(ids);
    // At 0.5 the line is cut once and gives a vertex, and the triangle is cut on two edges and
    // gives a line. Output vertices are numbered before output lines, so tuple 0 must come from
    // the line and tuple 1 from the triangle.
    vtkSmartPointer<vtkPolyData> out = contour(data, 0.5);
    ASSERT_EQ(out->GetNumberOfVerts(), 1);
    ASSERT_EQ(out->GetNumberOfLines(), 1);
    vtkDataArray* source = out->GetCellData()->GetArray("source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetTuple1(0), 10);
    EXPECT_EQ(source->GetTuple1(1), 20);
}

TEST(qelvtkContourFilterTest, EveryVtkCellTypeIsKnownAndOthersAreSkipped)
{
    auto grid = vtkSmartPointer<OtherGrid>::New();
    auto pts = vtkSmartPointer<vtkPoints>::New();
    for (int i = 0; i < 6; ++i)
        pts->InsertNextPoint(i, i % 2, 0);
    grid->SetPoints(pts);
    const vtkIdType curve[3] = {0, 1, 2};  // a quadratic Lagrange curve: ends 0, 1, middle 2
    grid->InsertNextCell(VTK_LAGRANGE_CURVE, 3, curve);
    const vtkIdType bogus[2] = {3, 4};
    // The scalars at points 3 and 4 are 0 and 1, which straddle 0.25. If this cell were contoured
    // like a line it would add a third vertex and fail the count at the end.
    grid->InsertNextCell(200, 2, bogus);
    const vtkIdType line[2] = {4, 5};
    grid->InsertNextCell(VTK_LINE, 2, line);
    grid->GetPointData()->SetScalars(scalarsOf({0, 1, 0.5f, 0, 1, 0}));
    auto f = vtkSmartPointer<qelvtkContourFilter>::New();
    auto errors = VtkErrorCatcher::on(f);
    f->SetInputData(grid);
    f->SetValue(0, 0.25);
    f->Update();
    // Exactly one message: the Lagrange curve must pass without a complaint, and the unknown cell
    // must not stop the line after it from being contoured.
    ASSERT_EQ(errors->messages.size(), 1u);
    EXPECT_TRUE(errors->saw("Unknown cell type 200"));
    // One vertex on the curve, one on the line.
    EXPECT_EQ(f->GetOutput()->GetNumberOfVerts(), 2);
}

}  // namespace
