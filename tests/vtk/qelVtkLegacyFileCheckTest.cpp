/*
 * Checks the test that a legacy VTK file has to pass before VTK's own reader sees it, and the
 * reason given when it does not. Files made by VTK's writer, in two versions, as text and as
 * binary and with many kinds of arrays, must be accepted and read into a mesh. Handmade texts with
 * one defect each must be refused, both by isComplete directly and by getVTK, with the same
 * reason. Most of those texts start from one small triangle file that is altered by inserting,
 * replacing or appending.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <vtkBitArray.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkFieldData.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>
#include <vtkStringArray.h>
#include <vtkVariantArray.h>

#include "qel/mesh/qelMesh.h"
#include "qel/util/qelFileReport.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkLegacyFileCheck.h"
#include "support/TestData.h"

using namespace QVD;

namespace {

// One triangle, and whatever the case adds to it.
vtkSmartPointer<vtkPolyData> triangle()
{
    auto data = vtkSmartPointer<vtkPolyData>::New();
    vtkNew<vtkPoints> points;
    points->InsertNextPoint(0, 0, 0);
    points->InsertNextPoint(1, 0, 0);
    points->InsertNextPoint(0, 1, 0);
    data->SetPoints(points);
    vtkNew<vtkCellArray> polys;
    const vtkIdType ids[3] = {0, 1, 2};
    polys->InsertNextCell(3, ids);
    data->SetPolys(polys);
    return data;
}

vtkSmartPointer<vtkIdTypeArray> ids(const char* name, int count)
{
    auto a = vtkSmartPointer<vtkIdTypeArray>::New();
    a->SetName(name);
    for (int i = 0; i < count; ++i)
        a->InsertNextValue(7 * i);
    return a;
}

// Empty, blank-holding, multi-line and long strings: their lengths take
// one, two and four bytes in binary files.
vtkSmartPointer<vtkStringArray> strings(const char* name, int count)
{
    // The lengths are 3, 0, 3, 300 and 20000. One length byte reaches to 63 and two reach to
    // 16383, so 300 needs two and 20000 needs four. A count of five is needed to write them all;
    // three gives short strings only.
    const std::string values[] = {"a b", "", "x\ny", std::string(300, 'q'), std::string(20000, 'r')};
    auto a = vtkSmartPointer<vtkStringArray>::New();
    a->SetName(name);
    for (int i = 0; i < count; ++i)
        a->InsertNextValue(values[i % 5]);
    return a;
}

vtkSmartPointer<vtkBitArray> bits(const char* name, int components, int tuples)
{
    auto a = vtkSmartPointer<vtkBitArray>::New();
    a->SetName(name);
    a->SetNumberOfComponents(components);
    // Values are added one by one, so the loop covers all components: 2 components and 3 tuples
    // make six bits, which a binary file packs into a single byte.
    for (int i = 0; i < components * tuples; ++i)
        a->InsertNextValue(i % 2);
    return a;
}

const char* kTriangle = "# vtk DataFile Version 4.2\n"
                        "one triangle\n"
                        "ASCII\n"
                        "DATASET POLYDATA\n"
                        "POINTS 3 float\n"
                        "0 0 0 1 0 0 0 1 0\n"
                        "POLYGONS 1 4\n"
                        "3 0 1 2\n";

std::string withVersion(const std::string& version)
{
    std::string text = kTriangle;
    // Replaces the first "4.2", which is the one in the version line. The new version may have
    // another length; the line numbers stay the same.
    return text.replace(text.find("4.2"), 3, version);
}

// The mesh is null when the file was refused, and reason then says why.
struct Read
{
    std::unique_ptr<qelMesh> mesh;
    std::string reason;
};

Read readVtk(const std::string& path)
{
    // The report is not passed to getVTK, so it has to exist before the call for the reason to
    // reach it.
    qelFileReport report;
    // Keeps messages printed while reading out of the test output. Each capture must be ended
    // before the next one starts, as GoogleTest allows only one at a time.
    testing::internal::CaptureStdout();
    // getVTK returns a plain pointer; the unique_ptr takes it over and deletes the mesh.
    Read r{std::unique_ptr<qelMesh>(qelMeshVtkUtil::getVTK(path)), ""};
    testing::internal::GetCapturedStdout();
    r.reason = report.getReason();
    return r;
}

}  // namespace

TEST(qelVtkLegacyFileCheck, EveryFileVtksWriterMakesIsCheckedCompleteAndRead)
{
    // Each entry adds one sort of array to a fresh triangle. With two versions and two encodings,
    // the eight sorts make 32 files.
    const struct
    {
        const char* what;
        std::function<void(vtkPolyData&)> add;
    } kinds[] = {
        {"point ids", [](vtkPolyData& d) { d.GetPointData()->AddArray(ids("ids", 3)); }},
        {"cell ids", [](vtkPolyData& d) { d.GetCellData()->AddArray(ids("cellIds", 1)); }},
        {"global ids", [](vtkPolyData& d) { d.GetPointData()->SetGlobalIds(ids("global", 3)); }},
        {"strings", [](vtkPolyData& d) { d.GetFieldData()->AddArray(strings("names", 5)); }},
        {"string pedigree ids",
         [](vtkPolyData& d) { d.GetPointData()->SetPedigreeIds(strings("pedigree", 3)); }},
        {"bits", [](vtkPolyData& d) { d.GetPointData()->AddArray(bits("flags", 2, 3)); }},
        {"bit scalars", [](vtkPolyData& d) { d.GetCellData()->SetScalars(bits("mark", 1, 1)); }},
        {"variants",
         [](vtkPolyData& d) {
             vtkNew<vtkVariantArray> a;
             a->SetName("mixed");
             a->InsertNextValue(vtkVariant(1));
             // The blank matters: in a text file blanks separate values, so the writer has to
             // encode this one and the check has to accept the encoding.
             a->InsertNextValue(vtkVariant("two words"));
             a->InsertNextValue(vtkVariant(2.5));
             d.GetPointData()->AddArray(a);
         }},
    };
    const std::string dir = qeltest::makeTempDir();
    int file = 0;
    for (const auto& kind : kinds) {
        // The versions store polygons differently: 4.2 puts a count before the ids of each one,
        // while 5.1 writes separate lists of offsets and connectivity.
        for (const int version : {42, 51}) {
            for (const bool binary : {false, true}) {
                const std::string name =
                    std::string(kind.what) + " " + std::to_string(version) + (binary ? " binary" : " ASCII");
                auto data = triangle();
                kind.add(*data);
                const std::string path = dir + "/" + std::to_string(file++) + ".vtk";
                vtkNew<vtkPolyDataWriter> writer;
                writer->SetFileName(path.c_str());
                writer->SetInputData(data);
                writer->SetFileVersion(version);
                if (binary)
                    writer->SetFileTypeToBinary();
                ASSERT_EQ(writer->Write(), 1) << name;

                std::string reason;
                // The check works on the bytes of the whole file, and the same file is then read
                // through getVTK, so the two have to agree.
                EXPECT_TRUE(qelVtkLegacyFileCheck::isComplete(qeltest::readFile(path), &reason))
                    << name << ": " << reason;
                EXPECT_EQ(reason, "") << name;
                const Read r = readVtk(path);
                ASSERT_NE(r.mesh, nullptr) << name << ": " << r.reason;
                EXPECT_EQ(r.mesh->nbVertices(), 3u) << name;
                EXPECT_EQ(r.mesh->nbFaces(), 1u) << name;
            }
        }
    }
}

TEST(qelVtkLegacyFileCheck, NumbersBeforeANulByteAndVersionsWithoutTheirMinorAreRefused)
{
    std::string nulAfterCount = kTriangle;
    // "POLYGONS 1 4" is 12 characters long, so the NUL lands directly after the 4. It is built as
    // std::string(1, '\0') because the literal "\0" would be taken as an empty string.
    nulAfterCount.replace(nulAfterCount.find("POLYGONS 1 4") + 12, 0, std::string(1, '\0'));
    std::string nulInPoints = kTriangle;
    // The pattern first matches at the fourth number of the points line, and the NUL goes in right
    // after that 1.
    nulInPoints.replace(nulInPoints.find("1 0 0 0 1 0") + 1, 0, std::string(1, '\0'));
    std::string nulInKeyword = kTriangle;
    nulInKeyword.replace(nulInKeyword.find("POLYGONS") + 4, 0, std::string(1, '\0'));
    const struct
    {
        const char* what;
        std::string text;
        // Searched for as a part of the reason, so an entry may leave out the line number.
        const char* reason;
    } cases[] = {
        {"a count followed by a NUL byte", nulAfterCount, "line 7: a NUL byte where text should be"},
        {"a NUL byte inside the points", nulInPoints, "line 6: a NUL byte where text should be"},
        {"a NUL byte inside a keyword", nulInKeyword, "line 7: a NUL byte where text should be"},
        {"version 5 alone", withVersion("5"),
         "line 1: the version line must end in a version \"major.minor\""},
        {"version 50", withVersion("50"), "the version line must end in a version \"major.minor\""},
        {"version 5 and a word", withVersion("5 x"),
         "the version line must end in a version \"major.minor\""},
        {"version 5 and a point", withVersion("5."),
         "the version line must end in a version \"major.minor\""},
        {"a minor only", withVersion(".1"), "the version line must end in a version \"major.minor\""},
        {"a version with a tail", withVersion("5.1x"),
         "the version line must end in a version \"major.minor\""},
        {"a version to come", withVersion("6.0"), "version 6.0 of the legacy format is not known here"},
        {"a string ending in a lone %",
         withVersion("4.2") + "FIELD data 1\nnames 1 2 string\nfine%20text\nbroken%\n",
         "line 12: a \"%\" not followed by two hexadecimal digits"},
        {"a name with a % and one digit",
         withVersion("4.2") + "POINT_DATA 3\nSCALARS w%2 float\nLOOKUP_TABLE default\n0 1 2\n",
         "line 10: a \"%\" not followed by two hexadecimal digits"},
        {"a variant whose type is a word",
         withVersion("4.2") + "FIELD data 1\nmixed 1 2 variant\n6 1\nFIELD3 y\n",
         "line 12: the variant type \"FIELD3\" is not an integer"},
        {"a variant whose type overflows an int",
         withVersion("4.2") + "FIELD data 1\nmixed 1 2 variant\n6 1\n4294967302 2\n",
         "line 12: the variant type \"4294967302\" is not an integer"},
        // As a fuzzer left it: VTK 9.1's reader followed a null pointer on it.
        {"a variant type lost among strings",
         "# vtk DataFile Version 4.2\n\nASCII\nDATASET POLYDATA\nFIELD INE 2\nns 1 3 string\n\n\nn\n"
         "x 1 2 variant\n6 1\nFIELD3 y\nPOINTS 6 float\n0 0 0 1 0 0. 2 0 1 0 1 1 1 1 2 2 1 2",
         "line 12: the variant type \"FIELD3\" is not an integer"},
        {"a title VTK would cut", withVersion("4.2").replace(27, 12, std::string(300, 't')),
         "line 2: the title line is longer than the 255 characters VTK reads"},
    };
    const std::string dir = qeltest::makeTempDir();
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(qelVtkLegacyFileCheck::isComplete(c.text, &reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // getVTK never hands such a file to VTK's reader, and says why.
        const std::string path = dir + "/refused.vtk";
        // Binary mode writes the text to disk byte for byte. The unnamed stream is closed at the
        // end of this statement, so the file is complete before it is read.
        std::ofstream(path, std::ios::binary) << c.text;
        const Read r = readVtk(path);
        EXPECT_EQ(r.mesh, nullptr) << c.what;
        // getVTK must pass on the reason of the check word for word, the line number included.
        EXPECT_EQ(r.reason, reason) << c.what;
    }
    // The same files with a version of both numbers, old and new, are read.
    for (const char* version : {"2.0", "3.0", "4.2"}) {
        std::string reason;
        EXPECT_TRUE(qelVtkLegacyFileCheck::isComplete(withVersion(version), &reason))
            << version << ": " << reason;
    }
}

TEST(qelVtkLegacyFileCheck, DatasetsOfOtherKindsAreNamed)
{
    // Both are well-formed files that merely hold another kind of dataset, so the reason has to
    // name that kind and not speak of damage.
    const struct
    {
        const char* file;
        const char* type;
    } samples[] = {{"uGridEx.vtk", "UNSTRUCTURED_GRID"}, {"heart.vtk", "STRUCTURED_POINTS"}};
    for (const auto& sample : samples) {
        const std::string path = qeltest::setupTestDataDir() + "/mayavi2/" + sample.file;
        ASSERT_TRUE(qeltest::requireFile(path));
        const Read r = readVtk(path);
        EXPECT_EQ(r.mesh, nullptr) << sample.file;
        EXPECT_EQ(r.reason, std::string("the file holds a dataset of type ") + sample.type +
                                ", not polygon data (POLYDATA)");
    }
    // A file can also hold fields without any DATASET line. There is no type to name then, and the
    // reason has its own wording.
    std::string reason;
    EXPECT_FALSE(qelVtkLegacyFileCheck::isComplete(
        "# vtk DataFile Version 4.2\nfields\nASCII\nFIELD data 1\nx 1 1 float\n0\n", &reason));
    EXPECT_EQ(reason, "the file holds field data only, no polygon data");
}
