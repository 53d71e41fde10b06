/*
 * Samples distance fields around a few simple shapes and checks single grid values against
 * distances worked out by hand. Most tests build poly data from point and cell lists, run a
 * modeller over a 5 x 5 x 5 grid on [-1, 1]^3, and read values back by grid index. The two process
 * modes, 0 per voxel and 1 per cell, are run side by side because they give opposite signs for the
 * same geometry. Other tests cover setter limits, the search radius, the split of slices among
 * threads and scaling to an integer type.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include "VtkErrorCatcher.h"
#include "VtkTestMeshes.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelvtkImplicitModeller.h"

using namespace vtktest;

namespace {

using Modeller = qelvtkImplicitModeller;
// The float literal is widened to double on purpose: the nearest float to 1e38 is not the nearest
// double, and the exact comparisons below would fail against a plain 1.0e38.
constexpr double kCap = double(1.0e38f);

// Poly data of the given points and cells (each a list of point ids).
vtkSmartPointer<vtkPolyData> polyData(const std::vector<std::array<double, 3>>& points,
                                      const std::vector<std::vector<vtkIdType>>& polys,
                                      const std::vector<std::vector<vtkIdType>>& lines = {})
{
    // The polygon and line arrays are both set even when their lists are empty. A polygon's point
    // order fixes its normal, and with it the signs the tests expect.
    auto data = vtkSmartPointer<vtkPolyData>::New();
    auto pts = vtkSmartPointer<vtkPoints>::New();
    for (const auto& p : points)
        pts->InsertNextPoint(p.data());
    data->SetPoints(pts);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& c : polys)
        cells->InsertNextCell(vtkIdType(c.size()), c.data());
    data->SetPolys(cells);
    auto lineCells = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& c : lines)
        lineCells->InsertNextCell(vtkIdType(c.size()), c.data());
    data->SetLines(lineCells);
    return data;
}

// A modeller over [-1, 1]^3 with 5 samples per axis (spacing 0.5) and a
// search radius of 1.
vtkSmartPointer<Modeller> unitModeller(vtkPolyData* input, int mode, int threads = 1)
{
    auto m = vtkSmartPointer<Modeller>::New();
    m->SetInputData(input);
    m->SetModelBounds(-1, 1, -1, 1, -1, 1);
    m->SetSampleDimensions(5, 5, 5);
    // The distance is a fraction of the largest side: 0.5 * 2 gives the radius of 1. Bounds
    // adjustment is switched off below so that the samples stay at multiples of 0.5, and capping
    // so that the outer faces keep their computed values.
    m->SetMaximumDistance(0.5);
    m->SetProcessMode(mode);
    m->SetNumberOfThreads(threads);
    m->AdjustBoundsOff();
    m->CappingOff();
    m->Update();
    return m;
}

double valueAt(Modeller* m, int i, int j, int k)
{
    // The strides 5 and 25 hold for a 5 x 5 x 5 grid and no other. Index i stands for the
    // coordinate -1 + 0.5 * i, so (2, 2, 3) is tuple 87, at (0, 0, 0.5).
    return m->GetOutput()->GetPointData()->GetScalars()->GetComponent(i + 5 * j + 25 * k, 0);
}

const std::vector<std::array<double, 3>> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(qelvtkImplicitModellerTest, NewModellerPrintsItsDefaults)
{
    auto m = vtkSmartPointer<Modeller>::New();
    std::ostringstream os;
    m->PrintSelf(os, vtkIndent());
    for (const char* line :
         {"Sample Dimensions: (50, 50, 50)\n", "Maximum Distance: 0.1\n", "Adjust Distance: 0.0125\n",
          "Process Mode: 0\n", "Process Mode: PerVoxel\n", "Locator Max Level: 5\n", "OutputScalarType: 10\n",
          "Capping: On\n", "AdjustBounds: On\n", "ScaleToMaximumDistance: Off\n", "Cap Value: 1e+38\n"})
        EXPECT_NE(os.str().find(line), std::string::npos) << line;
    // The printed 1e+38 is rounded, so the exact cap value is compared separately.
    EXPECT_EQ(m->GetCapValue(), kCap);
}

TEST(qelvtkImplicitModellerTest, SettersClampAndRefuse)
{
    auto m = vtkSmartPointer<Modeller>::New();
    // Out-of-range values are pulled to the nearest limit: the distance to 1, the adjustment to
    // -1, the thread count into 1 to 64 and the mode to 1.
    m->SetMaximumDistance(2);
    EXPECT_EQ(m->GetMaximumDistance(), 1.0);
    m->SetAdjustDistance(-3);
    EXPECT_EQ(m->GetAdjustDistance(), -1.0);
    m->SetNumberOfThreads(100);
    EXPECT_EQ(m->GetNumberOfThreads(), 64);
    m->SetNumberOfThreads(0);
    EXPECT_EQ(m->GetNumberOfThreads(), 1);
    m->SetProcessMode(5);
    EXPECT_EQ(m->GetProcessMode(), 1);

    auto errors = VtkErrorCatcher::on(m);
    struct Case
    {
        int dims[3];
        const char* message;
    };
    // Dimensions are refused as a whole, not clamped. A zero is a bad dimension, while a one
    // leaves no thickness along that axis; in both cases the previous 50 x 50 x 50 stays in force.
    for (Case c : {Case{{0, 10, 10}, "Bad Sample Dimensions, retaining previous values"},
                   Case{{1, 10, 10}, "Sample dimensions must define a volume!"}}) {
        // Cleared for each case, so that a message from the case before cannot satisfy the check.
        errors->messages.clear();
        m->SetSampleDimensions(c.dims);
        EXPECT_TRUE(errors->saw(c.message)) << c.message;
        const int* d = m->GetSampleDimensions();
        EXPECT_EQ(std::vector<int>(d, d + 3), (std::vector<int>{50, 50, 50}));
    }
}

TEST(qelvtkImplicitModellerTest, RadiusIsAFractionOfTheLargestSide)
{
    auto m = vtkSmartPointer<Modeller>::New();
    m->SetMaximumDistance(0.1);
    m->AdjustBoundsOff();
    m->SetInputData(polyData({{0, 0, 0}, {10, 4, 2}}, {}));
    // The sides are 10, 4 and 2, and 0.1 of the largest is 1.0. The bounds are computed by a
    // direct call, without an update.
    EXPECT_DOUBLE_EQ(m->ComputeModelBounds(), 1.0);
    auto lonely = vtkSmartPointer<Modeller>::New();
    auto errors = VtkErrorCatcher::on(lonely);
    // Without an input the call reports an error and returns the cap value as the radius.
    EXPECT_EQ(lonely->ComputeModelBounds(), kCap);
    EXPECT_TRUE(errors->saw("An input must be specified to Compute the model bounds."));
}

TEST(qelvtkImplicitModellerTest, SignsFollowTheModeAndTheNormal)
{
    auto triangle = polyData(kTriangle, {{0, 1, 2}});
    // The triangle's points run counter-clockwise seen from above, so its normal is +z. Per voxel,
    // the side the normal points to is negative; per cell, it is positive.
    auto voxel = unitModeller(triangle, 0);
    auto cell = unitModeller(triangle, 1);
    // (0, 0, 0.5) above the corner, (0, 0, -0.5) below, (0, 0, 0) on it.
    EXPECT_DOUBLE_EQ(valueAt(voxel, 2, 2, 3), -0.5);
    EXPECT_DOUBLE_EQ(valueAt(voxel, 2, 2, 1), 0.5);
    EXPECT_DOUBLE_EQ(valueAt(voxel, 2, 2, 2), 0.0);
    EXPECT_DOUBLE_EQ(valueAt(cell, 2, 2, 3), 0.5);
    EXPECT_DOUBLE_EQ(valueAt(cell, 2, 2, 1), -0.5);
    EXPECT_DOUBLE_EQ(valueAt(cell, 2, 2, 2), 0.0);
    // (1, 1, 1) lies sqrt(1.5) from the triangle, beyond the radius.
    EXPECT_EQ(valueAt(voxel, 4, 4, 4), kCap);
    EXPECT_EQ(valueAt(cell, 4, 4, 4), kCap);
    // Capping overwrites the outer faces, whatever was computed there.
    auto capped = vtkSmartPointer<Modeller>::New();
    capped->SetInputData(triangle);
    capped->SetModelBounds(-1, 1, -1, 1, -1, 1);
    capped->SetSampleDimensions(5, 5, 5);
    capped->SetMaximumDistance(0.5);
    capped->AdjustBoundsOff();
    // Capping and mode 0 are left at their defaults here. The sample (2, 2, 3) is inside the grid
    // and keeps its distance of -0.5, while the two samples on outer faces take the cap value.
    capped->Update();
    EXPECT_EQ(valueAt(capped, 2, 2, 4), kCap);
    EXPECT_EQ(valueAt(capped, 0, 2, 2), kCap);
    EXPECT_DOUBLE_EQ(valueAt(capped, 2, 2, 3), -0.5);
}

TEST(qelvtkImplicitModellerTest, CellsWithoutAPlaneHaveNoSide)
{
    // A collinear triangle and a line (two points): per voxel 0, per cell
    // the distance unsigned.
    for (bool asLine : {false, true}) {
        auto data = asLine ? polyData({{0, 0, 0}, {1, 0, 0}}, {}, {{0, 1}})
                           : polyData({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}}, {{0, 1, 2}});
        auto voxel = unitModeller(data, 0);
        auto cell = unitModeller(data, 1);
        // Slices 1 and 3 put the sample at (0.5, 0, -0.5) and (0.5, 0, 0.5), each 0.5 from the
        // segment. Equal results on both sides show that no sign was made up from a normal of zero
        // length.
        for (int k : {1, 3}) {
            EXPECT_EQ(valueAt(voxel, 3, 2, k), 0.0) << asLine;
            EXPECT_DOUBLE_EQ(valueAt(cell, 3, 2, k), 0.5) << asLine;
        }
    }
}

TEST(qelvtkImplicitModellerTest, TheCloserCellKeepsTheGridPoint)
{
    // Two parallel triangles at z = 0 and z = 0.75, the upper one facing
    // down: (0, 0, 0.5) is 0.25 below it, on the side its normal points to.
    auto data = polyData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.75}, {1, 0, 0.75}, {0, 1, 0.75}},
                         {{0, 1, 2}, {3, 5, 4}});
    // The lower triangle is 0.5 away and also within the radius of 1. If it won, the results would
    // be 0.5 and -0.5 instead of 0.25 and -0.25.
    EXPECT_DOUBLE_EQ(valueAt(unitModeller(data, 1), 2, 2, 3), 0.25);
    EXPECT_DOUBLE_EQ(valueAt(unitModeller(data, 0), 2, 2, 3), -0.25);
}

TEST(qelvtkImplicitModellerTest, ThreadsSplitTheSlicesWithoutChangingABit)
{
    struct Case
    {
        int thread, threads, d2;
        bool has;
        int lo, hi;
    };
    // Both ends of a range are inclusive. With 8 threads and 5 slices the first five threads take
    // one slice each and the rest get none. With 3 threads and 10 slices the first takes 0 to 2
    // and the last takes 6 to 9, picking up the remainder.
    const Case cases[] = {{0, 8, 5, true, 0, 0},  {4, 8, 5, true, 4, 4},  {5, 8, 5, false, 0, 0},
                          {7, 8, 5, false, 0, 0}, {0, 3, 10, true, 0, 2}, {2, 3, 10, true, 6, 9},
                          {0, 1, 7, true, 0, 6}};
    for (const Case& c : cases) {
        int range[2] = {0, 0};
        EXPECT_EQ(Modeller::GetSlab(c.thread, c.threads, c.d2, range), c.has) << c.thread << "/" << c.threads;
        // Without a slab the bounds mean nothing, so lo and hi are read just for threads that have
        // work.
        if (c.has) {
            EXPECT_EQ(range[0], c.lo);
            EXPECT_EQ(range[1], c.hi);
        }
    }

    auto sphere = meshFrom(makeUvSphere(14, 20));
    vtkSmartPointer<vtkPolyData> data;
    ASSERT_TRUE(QVD::qelMeshVtkUtil::toVTK(sphere.get(), data));
    auto run = [&](int threads, int d2) {
        auto m = vtkSmartPointer<Modeller>::New();
        m->SetInputData(data);
        m->SetSampleDimensions(23, 19, d2);
        m->SetMaximumDistance(0.2);
        m->SetNumberOfThreads(threads);
        m->Update();
        vtkDataArray* s = m->GetOutput()->GetPointData()->GetScalars();
        // The cast to float holds because the output type is left at its default, VTK_FLOAT. The
        // values are copied out because the modeller and its output go away when the lambda
        // returns.
        const auto* p = static_cast<const float*>(s->GetVoidPointer(0));
        return std::vector<float>(p, p + s->GetNumberOfTuples());
    };
    // Five slices leave some of 8 threads idle, and 31 divides evenly by neither 3 nor 8, so both
    // uneven kinds of split are covered.
    for (int d2 : {5, 31}) {
        const std::vector<float> one = run(1, d2);
        for (int threads : {3, 8}) {
            const std::vector<float> many = run(threads, d2);
            ASSERT_EQ(one.size(), many.size());
            // Comparing bytes is stricter than comparing floats, for which 0.0 and -0.0 are equal.
            EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(float)), 0)
                << threads << " threads, " << d2 << " slices";
        }
    }
}

TEST(qelvtkImplicitModellerTest, IntegerOutputScalesToTheRadius)
{
    auto m = vtkSmartPointer<Modeller>::New();
    m->SetOutputScalarType(VTK_SHORT);
    // The cap value follows the output type: for shorts it is their largest value, 32767.
    EXPECT_EQ(m->GetCapValue(), 32767.0);
    m->SetInputData(polyData(kTriangle, {{0, 1, 2}}));
    m->SetModelBounds(-1, 1, -1, 1, -1, 1);
    m->SetSampleDimensions(5, 5, 5);
    m->SetMaximumDistance(0.5);
    m->SetProcessMode(1);
    m->ScaleToMaximumDistanceOn();
    m->AdjustBoundsOff();
    m->CappingOff();
    m->Update();
    ASSERT_EQ(m->GetOutput()->GetScalarType(), VTK_SHORT);
    // 0.5 of a radius of 1, scaled to 32767 and truncated.
    EXPECT_EQ(valueAt(m, 2, 2, 3), 16383.0);
    EXPECT_EQ(valueAt(m, 2, 2, 1), -16383.0);
    EXPECT_EQ(valueAt(m, 4, 4, 4), 32767.0);
}

}  // namespace
