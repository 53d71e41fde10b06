/*
 * Checks the templates contouring class on images small enough to work out by hand, then against
 * VTK's own vtkSynchronizedTemplates3D on larger fields. The helpers build an image from a value
 * list, from one odd corner or from a sampled function, and run the filter for a list of contour
 * values. The hand-made cases fix the case tables, the order of points and triangles, the cuts
 * that are dropped, the gradients and the refusals. The comparisons with VTK use values that
 * should fall between samples, since the two may differ where a sample meets the value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkStructuredPoints.h>
#include <vtkStructuredPointsReader.h>
#include <vtkSynchronizedTemplates3D.h>

#include "ContourCompare.h"
#include "VtkErrorCatcher.h"
#include "qel/vtk/qelvtkSynchronizedTemplates3D.h"
#include "support/TestData.h"

using namespace vtktest;

namespace {

using Templates = qelvtkSynchronizedTemplates3D;

// An image of nx x ny x nz samples at origin 0 with unit spacing; values in
// x-fastest order.
vtkSmartPointer<vtkImageData> image(int nx, int ny, int nz, const std::vector<float>& values,
                                    int components = 1)
{
    auto img = vtkSmartPointer<vtkImageData>::New();
    img->SetDimensions(nx, ny, nz);
    auto a = vtkSmartPointer<vtkFloatArray>::New();
    a->SetName("field");
    a->SetNumberOfComponents(components);
    a->SetNumberOfTuples(vtkIdType(nx) * ny * nz);
    // Values are written one component at a time, so with two components the list is interleaved:
    // entries 0 and 1 belong to sample 0. The list must hold nx * ny * nz * components numbers,
    // since a shorter one would leave the tail of the array unset.
    for (std::size_t i = 0; i < values.size(); ++i)
        a->SetValue(vtkIdType(i), values[i]);
    img->GetPointData()->SetScalars(a);
    return img;
}

// The 2 x 2 x 2 image whose sample (0, 0, 0) is `corner` and the others `rest`.
vtkSmartPointer<vtkImageData> cornerImage(float corner, float rest)
{
    std::vector<float> v(8, rest);
    v[0] = corner;
    return image(2, 2, 2, v);
}

vtkSmartPointer<Templates> contour(vtkImageData* input, const std::vector<double>& values)
{
    // The filter itself is returned, not its output, and it keeps the output alive while callers
    // look at it.
    auto t = vtkSmartPointer<Templates>::New();
    t->SetInputData(input);
    t->SetNumberOfContours(int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        t->SetValue(int(i), values[i]);
    t->Update();
    return t;
}

// A sampled field f on an n^3 grid over [-1, 1]^3.
template <class F>
vtkSmartPointer<vtkImageData> field(int n, F f)
{
    std::vector<float> v;
    // n samples span n - 1 steps, so the last one falls on 1; n must be at least 2. For n = 21 the
    // step is 0.1.
    const double h = 2.0 / (n - 1);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                v.push_back(float(f(-1 + i * h, -1 + j * h, -1 + k * h)));
    auto img = image(n, n, n, v);
    img->SetOrigin(-1, -1, -1);
    img->SetSpacing(h, h, h);
    return img;
}

::testing::AssertionResult equalsVtk(vtkImageData* input, double value, double tol)
{
    // Both filters get the same input and a single value. The VTK result goes in first as the
    // reference, and tol is passed on to the comparison.
    auto ours = contour(input, {value});
    auto theirs = vtkSmartPointer<vtkSynchronizedTemplates3D>::New();
    theirs->SetInputData(input);
    theirs->SetValue(0, value);
    theirs->Update();
    return sameSurface(surfaceOf(theirs->GetOutput()), surfaceOf(ours->GetOutput()), tol);
}

TEST(qelvtkSynchronizedTemplates3DTest, NewObjectPrintsItsDefaults)
{
    auto t = vtkSmartPointer<Templates>::New();
    std::ostringstream os;
    t->PrintSelf(os, vtkIndent());
    const std::string text = os.str();
    for (const char* line : {"Compute Normals: On\n", "Compute Gradients: Off\n", "Compute Scalars: On\n",
                             "ArrayComponent: 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(qelvtkSynchronizedTemplates3DTest, CaseTablesFollowTheirRule)
{
    const int* t1 = VTK_SYNCHRONIZED_TEMPLATES_3D_TABLE_1;
    const int* t2 = VTK_SYNCHRONIZED_TEMPLATES_3D_TABLE_2;
    struct Row
    {
        int index;
        int first;
        std::vector<int> edges;
    };
    // A case index has 13 bits. Edge e owns bit 11 - e, so 3584 = 2048 + 1024 + 512 means edges 0,
    // 1 and 2. Index 7680 adds bit 12 to the same edges and gets the opposite winding, 0, 2, 1.
    // Index 4133 = 4096 + 32 + 4 + 1 names edges 6, 9 and 11.
    for (const Row& r : {Row{3584, 1, {0, 1, 2}}, Row{7680, 2711, {0, 2, 1}}, Row{4133, 1316, {9, 6, 11}}}) {
        EXPECT_EQ(t1[r.index], r.first) << r.index;
        std::vector<int> edges(t2 + r.first, t2 + r.first + 3);
        EXPECT_EQ(edges, r.edges) << r.index;
        EXPECT_EQ(t2[r.first + 3], -1) << r.index;
    }
    // Offset 0 is an empty list, so a case whose first table entry is 0 yields no triangles.
    EXPECT_EQ(t2[0], -1);
    std::map<int, int> listsBySize;
    int nonZero = 0;
    for (int index = 0; index < 8192; ++index) {
        if (t1[index] == 0)
            continue;
        ++nonZero;
        int triangles = 0;
        // Lists hold three edges per triangle and end at -1. An edge whose bit is not set has no
        // cut and so no point, which is why a list may not name one.
        for (const int* e = t2 + t1[index]; *e != -1; e += 3, ++triangles)
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(index & (1 << (11 - e[c]))) << "case " << index << " names an unset edge";
        ++listsBySize[triangles];
    }
    // A cube has 2^8 = 256 corner patterns. The two with all corners on one side have no surface,
    // which leaves 254; the counts by list size add up to the same number.
    EXPECT_EQ(nonZero, 254);
    EXPECT_EQ(listsBySize, (std::map<int, int>{{1, 16}, {2, 50}, {3, 80}, {4, 76}, {5, 32}}));
}

TEST(qelvtkSynchronizedTemplates3DTest, OneHighCornerGivesOneTriangle)
{
    auto t = contour(cornerImage(1, 0), {0.5});
    vtkPolyData* out = t->GetOutput();
    ASSERT_EQ(out->GetNumberOfPoints(), 3);
    // The cuts lie halfway along the three edges that leave the high corner, and their points are
    // made in the order x, y, z.
    const double expected[3][3] = {{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}};
    for (int i = 0; i < 3; ++i) {
        double p[3];
        out->GetPoint(i, p);
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(p[c], expected[i][c]);
        EXPECT_EQ(out->GetPointData()->GetScalars()->GetTuple1(i), 0.5);
    }
    EXPECT_STREQ(out->GetPointData()->GetScalars()->GetName(), "field");
    const Surface s = surfaceOf(out);
    ASSERT_EQ(s.triangles.size(), 1u);
    EXPECT_EQ(s.triangles[0], (std::array<vtkIdType, 3>{0, 1, 2}));
    // The gradient is (-1, -1, -1) at the corner and (-1, 0, 0) at its x neighbour. Halfway
    // between it is (-1, -0.5, -0.5), of length sqrt(1.5). The normal is that vector negated and
    // scaled to unit length, so it points toward the high corner.
    const double len = std::sqrt(1.5);
    ASSERT_EQ(s.normals.size(), 3u);
    EXPECT_NEAR(s.normals[0][0], 1 / len, 1e-6);
    EXPECT_NEAR(s.normals[0][1], 0.5 / len, 1e-6);
    EXPECT_NEAR(s.normals[0][2], 0.5 / len, 1e-6);
}

TEST(qelvtkSynchronizedTemplates3DTest, CutsOutsideTheWindowMakeNoPoint)
{
    struct Case
    {
        float corner, rest;
        double value;
        vtkIdType points;
    };
    // A cut at t along an edge makes a point just when t lies inside a window slightly narrower
    // than 0 to 1. These cases pin its ends: 1e-9 and 0.999999999 are out, while about 1e-7 and
    // 0.999999998 are in.
    const Case cases[] = {
        {1, 0, 1.0, 0},          // the corner equals the value: t = 0 on its edges
        {1, 0, 0.0, 0},          // every sample counts as at or above 0
        {1, 0, 1e-9, 0},         // t = 0.999999999
        {1, 0, 0.999999999, 0},  // t = 1e-9
        {1, 0, 2e-9, 3},        {1, 0, 0.9999999, 3},
        {-0.5f, 1e38f, 0.0, 0},  // a cut toward the cap value lies at t ~ 5e-39
    };
    for (const Case& c : cases) {
        auto t = contour(cornerImage(c.corner, c.rest), {c.value});
        EXPECT_EQ(t->GetOutput()->GetNumberOfPoints(), c.points) << c.value;
        EXPECT_EQ(t->GetOutput()->GetNumberOfPolys(), c.points / 3) << c.value;
    }
    // The only corner at or above 0 holds the cap value: no cube emits.
    auto t = contour(cornerImage(1e38f, -0.5f), {0.0});
    EXPECT_EQ(t->GetOutput()->GetNumberOfPolys(), 0);
}

TEST(qelvtkSynchronizedTemplates3DTest, EachValueGivesItsOwnSurface)
{
    auto t = contour(cornerImage(1, 0), {0.25, 0.75});
    vtkPolyData* out = t->GetOutput();
    ASSERT_EQ(out->GetNumberOfPoints(), 6);
    EXPECT_EQ(out->GetNumberOfPolys(), 2);
    // Points are grouped by contour value in the order the values were set: ids 0 to 2 belong to
    // 0.25 and ids 3 to 5 to 0.75.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out->GetPointData()->GetScalars()->GetTuple1(i), i < 3 ? 0.25 : 0.75);
    double p[3];
    out->GetPoint(3, p);
    EXPECT_DOUBLE_EQ(p[0], 0.25);  // t = (0.75 - 1) / (0 - 1)
}

TEST(qelvtkSynchronizedTemplates3DTest, BadComponentIsRefusedWithAnError)
{
    for (int component : {2, -1}) {
        // Component 0 reads 1, 0, 0, 0, 1, 0, 0, 0, which 0.5 does cut. An empty output therefore
        // shows a refusal and not a field without a surface.
        auto img = image(2, 2, 2, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 2);
        auto t = vtkSmartPointer<Templates>::New();
        auto errors = VtkErrorCatcher::on(t);
        t->SetInputData(img);
        t->SetValue(0, 0.5);
        t->SetArrayComponent(component);
        t->Update();
        EXPECT_EQ(t->GetOutput()->GetNumberOfPoints(), 0) << component;
        ASSERT_EQ(errors->messages.size(), 1u) << component;
        if (component == 2) {
            EXPECT_TRUE(errors->saw("Scalars have 2 components. ArrayComponent must be smaller than 2"));
        }
    }
}

TEST(qelvtkSynchronizedTemplates3DTest, MorePointsThanIdsHoldAreRefused)
{
    auto t = vtkSmartPointer<Templates>::New();
    EXPECT_EQ(t->GetMaximumPoints(), 2147483647);
    // Point ids are limited to 2^31 - 1, so a larger request is lowered to that limit.
    t->SetMaximumPoints(vtkIdType(1) << 40);
    EXPECT_EQ(t->GetMaximumPoints(), 2147483647);
    // The one-triangle surface needs three points.
    t->SetMaximumPoints(2);
    auto errors = VtkErrorCatcher::on(t);
    t->SetInputData(cornerImage(1, 0));
    t->SetValue(0, 0.5);
    t->Update();
    // Going over the limit empties the whole output; no partial surface is left behind.
    EXPECT_EQ(t->GetOutput()->GetNumberOfPoints(), 0);
    EXPECT_EQ(t->GetOutput()->GetNumberOfPolys(), 0);
    EXPECT_TRUE(errors->saw("The surface needs more than 2 points"));
    // Three points are exactly enough, so the limit is inclusive. The same filter recovers on its
    // next update.
    t->SetMaximumPoints(3);
    t->Update();
    EXPECT_EQ(t->GetOutput()->GetNumberOfPolys(), 1);
}

TEST(qelvtkSynchronizedTemplates3DTest, ThinImagesAndOtherPiecesGiveNothing)
{
    // One slice has no cubes. That counts as an empty result and not as an error, although the
    // middle sample is above the value.
    auto thin = image(3, 3, 1, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    auto t = vtkSmartPointer<Templates>::New();
    auto errors = VtkErrorCatcher::on(t);
    t->SetInputData(thin);
    t->SetValue(0, 0.5);
    t->Update();
    EXPECT_EQ(t->GetOutput()->GetNumberOfPoints(), 0);
    EXPECT_TRUE(errors->messages.empty());

    auto piece = vtkSmartPointer<Templates>::New();
    piece->SetInputData(cornerImage(1, 0));
    piece->SetValue(0, 0.5);
    // Asks for piece 1 of 2 with no ghost levels. The empty extent is written with each upper
    // bound below its lower bound, and no points are made, although the whole image does contain a
    // triangle.
    piece->UpdatePiece(1, 2, 0);
    const int* e = piece->GetExecuteExtent();
    EXPECT_EQ(std::vector<int>(e, e + 6), (std::vector<int>{0, -1, 0, -1, 0, -1}));
    EXPECT_EQ(piece->GetOutput()->GetNumberOfPoints(), 0);
}

TEST(qelvtkSynchronizedTemplates3DTest, GradientsUseOneSidedDifferencesOnTheBorder)
{
    // f = x^2 along x on five samples: central differences inside, one-sided at the ends.
    std::vector<float> v;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 5; ++i)
                v.push_back(float(i * i));
    auto t = vtkSmartPointer<Templates>::New();
    t->SetInputData(image(5, 2, 2, v));
    t->ComputeGradientsOn();
    t->SetValue(0, 0.5);  // cut between samples 0 and 1: t = 0.5
    t->Update();
    vtkDataArray* g = t->GetOutput()->GetPointData()->GetVectors();
    ASSERT_NE(g, nullptr);
    // At sample 0 the gradient is 1 - 0, at sample 1 it is (4 - 0) / 2.
    EXPECT_DOUBLE_EQ(g->GetComponent(0, 0), 1.5);
}

TEST(qelvtkSynchronizedTemplates3DTest, EqualsVtkWhereNoSampleMeetsTheValue)
{
    // An analytic field: the surface of a sphere that passes between samples.
    auto sphere = field(21, [](double x, double y, double z) { return x * x + y * y + z * z; });
    // Coordinates are multiples of 0.1, so the sums of squares are multiples of 0.01 up to
    // rounding, and 0.4321 falls clear of them.
    EXPECT_TRUE(equalsVtk(sphere, 0.4321, 1e-5));
    auto wave = field(17, [](double x, double y, double z) { return std::sin(3 * x) * std::cos(2 * y) + z; });
    EXPECT_TRUE(equalsVtk(wave, 0.123, 1e-5));
}

TEST(qelvtkSynchronizedTemplates3DTest, EqualsVtkOnTheHeartVolume)
{
    const std::string path = qeltest::setupTestDataDir() + "/mayavi2/heart.vtk";
    // An assertion, so the test ends here if the file is not available and the reader is not run
    // without it.
    ASSERT_TRUE(qeltest::requireFile(path));
    auto reader = vtkSmartPointer<vtkStructuredPointsReader>::New();
    reader->SetFileName(path.c_str());
    reader->Update();
    vtkImageData* heart = reader->GetOutput();
    ASSERT_EQ(heart->GetNumberOfPoints(), 32 * 32 * 12);
    auto ours = contour(heart, {128.5});
    // Guards the comparison that follows, which two empty surfaces could otherwise pass.
    EXPECT_GT(ours->GetOutput()->GetNumberOfPolys(), 1000);
    EXPECT_TRUE(equalsVtk(heart, 128.5, 1e-4));
}

}  // namespace
