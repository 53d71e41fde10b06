/*
 * Tests the PLY reader from the header to the single instance. A test writes its bytes to a
 * temporary file, has the header parsed into a state, selects an element, says which properties go
 * to which offsets of its own record, and then reads one instance per call. That order matters,
 * since reading uses the selection and the requests stored in the state. Properties nobody asked
 * for can be gathered in a side record, and elements nobody knows can be kept whole. Failures show
 * as a null state or a false result, with the reason on stderr.
 */
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "qel/io/ply_io.h"
#include "support/TestData.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using namespace QVD;

namespace {

// Lets unique_ptr close the file. The deleter is not called for a null pointer, so it needs no
// test.
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// An opened file with what its header said. Members are destroyed in reverse order, so the state
// goes before the file it reads from.
struct PlyFile
{
    std::unique_ptr<std::FILE, FileCloser> file;
    std::unique_ptr<PlyReaderState> state;
    int count = 0;
    std::vector<std::string> names;
};

// Writes the bytes to a fresh directory and parses the header. The state is null when the header
// is refused. Binary mode keeps carriage returns and data bytes as they were written.
PlyFile openPly(const std::string& bytes)
{
    PlyFile ply;
    const std::string path = iotest::writeFile(qeltest::makeTempDir(), "test.ply", bytes);
    ply.file.reset(std::fopen(path.c_str(), "rb"));
    ply.state = ply_read_header(ply.file.get(), ply.count, ply.names);
    return ply;
}

// Requests a single value: storedType is the type wanted in the caller's record and offset its
// place there. The type in the file may differ, and the reader converts. The kind stays at its
// default.
PlyPropertyDesc scalar(const char* name, int storedType, std::size_t offset)
{
    PlyPropertyDesc p;
    p.name = name;
    p.storedType = storedType;
    p.offset = static_cast<int>(offset);
    return p;
}

// Requests a list. The record gets a pointer to the items at offset and their number at
// countOffset, each in the stored type named here.
PlyPropertyDesc list(const char* name, int storedType, std::size_t offset, int countType,
                     std::size_t countOffset)
{
    PlyPropertyDesc p = scalar(name, storedType, offset);
    p.kind = PLY_LIST;
    p.countStoredType = countType;
    p.countOffset = static_cast<int>(countOffset);
    return p;
}

// Makes an element current, which has to come before its properties are requested or read. A
// failed ASSERT leaves this helper but not the calling test.
void select(PlyFile& ply, int index)
{
    std::string name;
    int count = 0;
    ASSERT_TRUE(ply_select_element(*ply.state, index, name, count));
}

// Stops at end_header, so a test appends the lines of the three vertices itself, or fewer to
// provoke an error.
const char* kTriangleHeader = "ply\n"
                              "format ascii 1.0\n"
                              "element vertex 3\n"
                              "property float x\n"
                              "property float y\n"
                              "property float z\n"
                              "end_header\n";

}  // namespace

TEST(PlyIo, HeaderDescribesElementsAndProperties)
{
    PlyFile ply = openPly(std::string(kTriangleHeader) + "0 0 0\n1 0 0\n0 1 0\n");
    ASSERT_TRUE(ply.state);
    EXPECT_EQ(ply.count, 1);
    EXPECT_EQ(ply.names, std::vector<std::string>{"vertex"});
    EXPECT_EQ(ply.state->format, PLY_ASCII);
    EXPECT_FLOAT_EQ(ply.state->version, 1.0f);
    const PlyElementDesc& e = ply.state->elements.at(0);
    EXPECT_EQ(e.instanceCount, 3);
    ASSERT_EQ(e.properties.size(), 3u);
    for (const auto& p : e.properties) {
        EXPECT_EQ(p.kind, PLY_SCALAR);
        EXPECT_EQ(p.fileType, PLY_FLOAT32);
    }
    // Offset -1 means that no side record is set up, and the zeros below that no property has been
    // requested yet.
    EXPECT_EQ(e.otherOffset, -1);
    EXPECT_EQ(e.requested, std::vector<unsigned char>(3, 0));
}

TEST(PlyIo, TypeNamesUnderBothNameSets)
{
    const char* current[] = {"int8", "int16", "int32", "uint8", "uint16", "uint32", "float32", "float64"};
    const char* old[] = {"char", "short", "int", "uchar", "ushort", "uint", "float", "double"};
    const int sizes[] = {1, 2, 4, 1, 2, 4, 4, 8};
    for (int i = 0; i < 8; ++i) {
        // The codes run from 1 to 8 in the order of these arrays, so an old name and its current
        // one give the same code. Code 0 stands for an unknown type.
        EXPECT_EQ(type_code_of(current[i]), i + 1) << current[i];
        EXPECT_EQ(type_code_of(old[i]), i + 1) << old[i];
        EXPECT_EQ(ply_type_size(i + 1), sizes[i]);
    }
    // Names are matched with their case, so "Float" is unknown.
    EXPECT_EQ(type_code_of("Float"), PLY_INVALID);
    EXPECT_EQ(type_code_of("int64"), PLY_INVALID);
}

TEST(PlyIo, ListPropertyTypes)
{
    PlyFile ply = openPly("ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int "
                          "vertex_indices\nend_header\n3 0 1 2\n");
    ASSERT_TRUE(ply.state);
    const PlyPropertyDesc& p = ply.state->elements.at(0).properties.at(0);
    // The first type after "list" is that of the count and the second that of the items.
    EXPECT_EQ(p.kind, PLY_LIST);
    EXPECT_EQ(p.countFileType, PLY_UINT8);
    EXPECT_EQ(p.fileType, PLY_INT32);
    EXPECT_EQ(p.name, "vertex_indices");
}

TEST(PlyIo, RefusedHeaders)
{
    // A valid rest of a file, so a row that appends it is refused for the lines in front of it.
    const std::string tail = "element vertex 1\nproperty float x\nend_header\n1\n";
    // Counts are held against the data as well: 100 vertices cannot fit in the four bytes after
    // their header, and 100000 instances without properties have no data at all. 3000000000 is
    // refused because an int ends at 2147483647.
    const struct
    {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"not ply", "plyx\nformat ascii 1.0\n" + tail, "does not start with \"ply\""},
        {"empty", "", "does not start with \"ply\""},
        {"format of two words", "ply\nformat ascii\n" + tail, "three words"},
        {"format of four words", "ply\nformat ascii 1.0 x\n" + tail, "three words"},
        {"unknown format", "ply\nformat binary 1.0\n" + tail, "unknown format"},
        {"no format", "ply\n" + tail, "no format line"},
        {"no end_header", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n", "no end_header"},
        {"short element line", "ply\nformat ascii 1.0\nelement vertex\nend_header\n", "instance count"},
        {"count not a number", "ply\nformat ascii 1.0\nelement vertex many\nend_header\n", "not an integer"},
        {"negative count", "ply\nformat ascii 1.0\nelement vertex -3\nproperty float x\nend_header\n",
         "negative"},
        {"count beyond int", "ply\nformat ascii 1.0\nelement vertex 3000000000\nend_header\n", "too large"},
        {"property before element", "ply\nformat ascii 1.0\nproperty float x\n" + tail, "before any element"},
        {"short property line", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float\nend_header\n1\n",
         "needs a type"},
        {"short list line", "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int\nend_header\n0\n",
         "list property"},
        {"count beyond the data",
         "ply\nformat ascii 1.0\nelement vertex 100\nproperty float x\nend_header\n1\n2\n", "more than the"},
        {"no data for instances", "ply\nformat binary_little_endian 1.0\nelement junk 100000\nend_header\n",
         "hold no data"},
    };
    for (const auto& c : cases) {
        // The reason for a refusal goes to stderr, so it is captured around the parse. A fragment
        // of the message is enough to tell that the header failed for the expected reason.
        testing::internal::CaptureStderr();
        PlyFile ply = openPly(c.text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ply.state) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
}

TEST(PlyIo, CommentsAndObjectInformation)
{
    // Zero instances need no data, so the file may end with its header. The blanks or the tab
    // after the keyword are dropped, while those inside the text stay.
    PlyFile ply =
        openPly("ply\nformat ascii 1.0\ncomment   made by hand\ncomment\tcolumns\nobj_info  scan 7\n"
                "element vertex 0\nproperty float x\nend_header\n");
    ASSERT_TRUE(ply.state);
    EXPECT_EQ(ply.state->comments, (std::vector<std::string>{"made by hand", "columns"}));
    EXPECT_EQ(ply.state->objInfo, std::vector<std::string>{"scan 7"});
}

TEST(PlyIo, BinaryHeaderWithCarriageReturns)
{
    // The data starts after the "\n" that follows the last "\r". Were that pair taken for a single
    // character, the float would be read one byte off.
    std::string text =
        "ply\r\nformat binary_little_endian 1.0\r\nelement vertex 1\r\nproperty float x\r\nend_header\r\n";
    const float one = 1.0f;
    // Copies the float in the byte order of the machine, which matches the header on a
    // little-endian one.
    text.append(reinterpret_cast<const char*>(&one), 4);
    PlyFile ply = openPly(text);
    ASSERT_TRUE(ply.state);
    EXPECT_EQ(ply.state->format, PLY_BINARY_LE);
    select(ply, 0);
    ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar("x", PLY_FLOAT32, 0)));
    float x = 0;
    ASSERT_TRUE(ply_get_element(*ply.state, &x));
    EXPECT_EQ(x, 1.0f);
}

TEST(PlyIo, BinaryValuesInBothByteOrders)
{
    const struct
    {
        const char* format;
        const char* type;
        // Built with an explicit length, since a plain literal would end at its first zero byte.
        std::string bytes;
        double expected;
    } cases[] = {
        {"binary_big_endian", "float32", std::string("\x3F\x80\x00\x00", 4), 1.0},
        {"binary_little_endian", "float32", std::string("\x00\x00\x80\x3F", 4), 1.0},
        {"binary_big_endian", "float64", std::string("\x3F\xF8\0\0\0\0\0\0", 8), 1.5},
        {"binary_little_endian", "float64", std::string("\0\0\0\0\0\0\xF8\x3F", 8), 1.5},
        {"binary_big_endian", "int16", std::string("\xFF\xFE", 2), -2.0},
        {"binary_little_endian", "int16", std::string("\xFE\xFF", 2), -2.0},
        {"binary_big_endian", "uint16", std::string("\xFF\xFE", 2), 65534.0},
        {"binary_little_endian", "int32", std::string("\xFF\xFF\xFF\xFF", 4), -1.0},
        {"binary_big_endian", "uint32", std::string("\x00\x01\x00\x00", 4), 65536.0},
        {"binary_little_endian", "char", std::string("\x80", 1), -128.0},
        {"binary_little_endian", "uchar", std::string("\x80", 1), 128.0},
    };
    for (const auto& c : cases) {
        PlyFile ply = openPly(std::string("ply\nformat ") + c.format + " 1.0\nelement v 1\nproperty " +
                              c.type + " a\nend_header\n" + c.bytes);
        ASSERT_TRUE(ply.state) << c.format << " " << c.type;
        select(ply, 0);
        // Every row is stored as a double, which holds each of the expected values exactly. The
        // sign depends on the type in the file: the same two bytes give -2 as int16 and 65534 as
        // uint16.
        ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar("a", PLY_FLOAT64, 0)));
        double value = 0;
        ASSERT_TRUE(ply_get_element(*ply.state, &value)) << c.format << " " << c.type;
        EXPECT_EQ(value, c.expected) << c.format << " " << c.type;
    }
}

TEST(PlyIo, StoredTypesConvertFromFileTypes)
{
    // int32 into uint8 is cut to its width; float into int32 truncated; uint32
    // into float64 exact; a float too large for int32 saturates.
    struct Record
    {
        std::uint8_t a;
        std::int32_t b;
        double c;
        std::int32_t d;
    };
    PlyFile ply =
        openPly("ply\nformat ascii 1.0\nelement v 1\nproperty int a\nproperty float b\nproperty uint c\n"
                "property double d\nend_header\n257 -2.75 4294967295 1e300\n");
    ASSERT_TRUE(ply.state);
    select(ply, 0);
    // offsetof accounts for the padding the compiler puts between members of different size.
    ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar("a", PLY_UINT8, offsetof(Record, a))));
    ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar("b", PLY_INT32, offsetof(Record, b))));
    ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar("c", PLY_FLOAT64, offsetof(Record, c))));
    ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar("d", PLY_INT32, offsetof(Record, d))));
    Record r{};
    ASSERT_TRUE(ply_get_element(*ply.state, &r));
    // 257 is 256 + 1, and the low byte alone is kept.
    EXPECT_EQ(r.a, 1);
    // Truncation goes towards zero; rounding down would give -3.
    EXPECT_EQ(r.b, -2);
    EXPECT_EQ(r.c, 4294967295.0);
    // 1e300 is clamped to the largest int32.
    EXPECT_EQ(r.d, 2147483647);
}

TEST(PlyIo, QuotedWordIsOneString)
{
    struct Record
    {
        char* label;
        float x;
    };
    PlyFile ply =
        openPly("ply\nformat ascii 1.0\nelement tag 1\nproperty string label\nproperty float x\nend_header\n"
                "\"left ear\" 2.5\n");
    ASSERT_TRUE(ply.state);
    select(ply, 0);
    PlyPropertyDesc label = scalar("label", PLY_INT8, offsetof(Record, label));
    // scalar() leaves the kind alone, so it is set here. The record then receives a pointer to the
    // text and not a single character.
    label.kind = PLY_STRING;
    ASSERT_TRUE(ply_find_property_setup(*ply.state, label));
    ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar("x", PLY_FLOAT32, offsetof(Record, x))));
    Record r{};
    ASSERT_TRUE(ply_get_element(*ply.state, &r));
    ASSERT_NE(r.label, nullptr);
    // The quotes are removed and the blank between them does not split the word, so 2.5 is still
    // the second value and reaches x.
    EXPECT_STREQ(r.label, "left ear");
    EXPECT_EQ(r.x, 2.5f);
}

TEST(PlyIo, ListsWithAndWithoutItems)
{
    struct Face
    {
        std::int32_t count;
        std::int32_t* items;
    };
    PlyFile ply =
        openPly("ply\nformat ascii 1.0\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
                "0\n4 7 8 9 10\n");
    ASSERT_TRUE(ply.state);
    select(ply, 0);
    ASSERT_TRUE(ply_find_property_setup(*ply.state, list("vertex_indices", PLY_INT32, offsetof(Face, items),
                                                         PLY_INT32, offsetof(Face, count))));
    Face f{};
    // Any address that is not null will do. It shows that the reader itself writes null for an
    // empty list and does not leave the field as it was.
    f.items = reinterpret_cast<std::int32_t*>(&f);
    ASSERT_TRUE(ply_get_element(*ply.state, &f));
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.items, nullptr);
    // Each call moves on to the next instance, here into the same record.
    ASSERT_TRUE(ply_get_element(*ply.state, &f));
    // Fatal, because the lines below read items up to index 3.
    ASSERT_EQ(f.count, 4);
    EXPECT_EQ(f.items[0], 7);
    EXPECT_EQ(f.items[3], 10);
}

TEST(PlyIo, UnrequestedPropertiesGoToASideRecordLargestFirst)
{
    struct Record
    {
        float x;
        unsigned char* other;
    };
    PlyFile ply = openPly("ply\nformat ascii 1.0\nelement vertex 1\nproperty uchar c\nproperty float x\n"
                          "property int flag\nproperty double q\nend_header\n200 1.5 -7 0.25\n");
    ASSERT_TRUE(ply.state);
    select(ply, 0);
    // Has to come before the next call, which gathers the properties not requested so far.
    ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar("x", PLY_FLOAT32, offsetof(Record, x))));
    const auto other = ply_get_other_properties(*ply.state, 0, offsetof(Record, other));
    ASSERT_TRUE(other);
    // The members are packed by size, largest first: the 8-byte q at 0, the 4-byte flag at 8 and
    // the 1-byte c at 12, which makes 13 bytes without padding.
    EXPECT_EQ(other->size, 13);
    ASSERT_EQ(other->properties.size(), 3u);
    // The descriptions keep the order of the file, c, flag, q; the offsets alone reflect the
    // packing.
    EXPECT_EQ(other->properties[0].name, "c");
    EXPECT_EQ(other->properties[0].offset, 12);
    EXPECT_EQ(other->properties[1].offset, 8);
    EXPECT_EQ(other->properties[2].offset, 0);
    Record r{};
    ASSERT_TRUE(ply_get_element(*ply.state, &r));
    EXPECT_EQ(r.x, 1.5f);
    ASSERT_NE(r.other, nullptr);
    double q = 0;
    std::int32_t flag = 0;
    // The side record is plain bytes, so values are copied out at their offsets instead of being
    // read through a cast pointer.
    std::memcpy(&q, r.other, 8);
    std::memcpy(&flag, r.other + 8, 4);
    EXPECT_EQ(q, 0.25);
    EXPECT_EQ(flag, -7);
    EXPECT_EQ(r.other[12], 200);
}

TEST(PlyIo, NoSideRecordWhenEverythingIsRequested)
{
    struct Record
    {
        float x, y, z;
        void* other;
    };
    PlyFile ply = openPly(std::string(kTriangleHeader) + "1 2 3\n4 5 6\n7 8 9\n");
    ASSERT_TRUE(ply.state);
    select(ply, 0);
    for (const auto& [name, offset] : {std::pair<const char*, std::size_t>{"x", offsetof(Record, x)},
                                       {"y", offsetof(Record, y)},
                                       {"z", offsetof(Record, z)}})
        ASSERT_TRUE(ply_find_property_setup(*ply.state, scalar(name, PLY_FLOAT32, offset)));
    const auto other = ply_get_other_properties(*ply.state, 0, offsetof(Record, other));
    // The call succeeds even with nothing left over. It returns an empty description and leaves
    // the offset at -1, so later reads have no side record to store.
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->properties.empty());
    EXPECT_EQ(ply.state->elements[0].otherOffset, -1);
    Record r{};
    // Points the field at the record itself, so that any write by the reader, even of null, would
    // show.
    r.other = &r;
    ASSERT_TRUE(ply_get_element(*ply.state, &r));
    EXPECT_EQ(r.other, &r);
    EXPECT_EQ(r.z, 3.0f);
}

TEST(PlyIo, MissingPropertyWarns)
{
    PlyFile ply = openPly(std::string(kTriangleHeader) + "0 0 0\n1 0 0\n0 1 0\n");
    ASSERT_TRUE(ply.state);
    select(ply, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ply_find_property_setup(*ply.state, scalar("red", PLY_FLOAT32, 0)));
    // Compares the whole text, including the two blanks after the colon. The property is looked up
    // when it is requested, before any instance is read.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning:  Can't find property 'red' in element 'vertex'\n");
}

TEST(PlyIo, OtherElementIsKeptWhole)
{
    PlyFile ply = openPly("ply\nformat ascii 1.0\nelement edge 2\nproperty int a\nproperty int b\n"
                          "property list uchar float w\nend_header\n0 1 2 0.5 0.25\n1 2 0\n");
    ASSERT_TRUE(ply.state);
    select(ply, 0);
    // Reads all instances of the selected element without any request and returns the list of
    // elements kept so far, here the one just read.
    const auto* others = ply_read_other_element(*ply.state);
    ASSERT_NE(others, nullptr);
    ASSERT_EQ(others->size(), 1u);
    const PlyOtherElement& edge = others->front();
    EXPECT_EQ(edge.name, "edge");
    EXPECT_EQ(edge.instanceCount, 2);
    // Layout: list pointer at 0, then a, b, then the uchar count.
    std::int32_t b = 0;
    // record(1) is the second edge, from the line "1 2 0". Properties are indexed in file order,
    // so 1 is b.
    std::memcpy(&b, edge.record(1) + edge.props.properties[1].offset, 4);
    EXPECT_EQ(b, 2);
    const float* w = nullptr;
    // The record holds a pointer to the items and not the items themselves, so the pointer is
    // copied out first and then followed.
    std::memcpy(&w, edge.record(0) + edge.props.properties[2].offset, sizeof w);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[1], 0.25f);
    // The second edge has an empty list. Its count is still stored, in the one byte that the file
    // type uchar takes.
    EXPECT_EQ(edge.record(1)[edge.props.properties[2].countOffset], 0);
}

TEST(PlyIo, InstanceReadsThatFail)
{
    struct Face
    {
        std::int32_t count;
        std::int32_t* items;
    };
    // Shared by the rows that read a list. The count is stored as int32 whatever its type in the
    // file.
    const PlyPropertyDesc faceList =
        list("vertex_indices", PLY_INT32, offsetof(Face, items), PLY_INT32, offsetof(Face, count));
    const std::string asciiFace =
        "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\n"
        "end_header\n";
    // The count is a signed char here, so the single byte FF is -1. With 7F the list claims 127
    // items of 4 bytes each, while 4 bytes are left.
    const std::string binaryFace = "ply\nformat binary_little_endian 1.0\nelement face 1\n"
                                   "property list char int vertex_indices\nend_header\n";
    const struct
    {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"ascii file ends early", std::string(kTriangleHeader) + "1.000000 2.000000 3.000000\n",
         "unexpected end of file"},
        {"ascii line too short", asciiFace + "3 0 1\n", "fewer values"},
        {"ascii word not a number", asciiFace + "3 0 one 2\n", "not a number"},
        {"ascii negative count",
         "ply\nformat ascii 1.0\nelement face 1\nproperty list char int vertex_indices\n"
         "end_header\n-1 5\n",
         "negative"},
        {"binary negative count", binaryFace + std::string("\xFF", 1), "negative"},
        {"binary list past the end", binaryFace + std::string("\x7F\0\0\0\0", 5), "runs past the end"},
        {"unknown type", "ply\nformat ascii 1.0\nelement face 1\nproperty int64 a\nend_header\n5\n",
         "bad type = 0"},
    };
    for (const auto& c : cases) {
        PlyFile ply = openPly(c.text);
        // The headers themselves are sound. Even the unknown type passes here and is reported when
        // an instance is read.
        ASSERT_TRUE(ply.state) << c.name;
        select(ply, 0);
        Face f{};
        // A target for the rows that request nothing. Their values must still be parsed to get
        // past them, so errors are found all the same.
        float xyz[3];
        // The row with the unknown type also calls its element "face" but has no list, so the name
        // alone would not decide which request fits.
        const bool isFace = ply.names[0] == "face" && ply.state->elements[0].properties[0].kind == PLY_LIST;
        if (isFace) {
            ASSERT_TRUE(ply_find_property_setup(*ply.state, faceList));
        }
        // Capturing starts after the setup, so the text holds messages from reading instances and
        // none from the requests.
        testing::internal::CaptureStderr();
        bool ok = true;
        // Stops at the first failure. In the file that ends early the first of three vertices is
        // complete and reads well, and the second finds no line.
        for (int i = 0; ok && i < ply.state->elements[0].instanceCount; ++i)
            ok = ply_get_element(*ply.state, isFace ? static_cast<void*>(&f) : static_cast<void*>(xyz));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
}

TEST(PlyIo, LongLineIsOneInstance)
{
    // A face of 3000 corners takes a line far longer than any fixed buffer.
    std::string text =
        "ply\nformat ascii 1.0\nelement face 1\nproperty list int int vertex_indices\nend_header\n3000";
    // Corner i holds the value i, so the last item shows that nothing was lost or shifted along
    // the line.
    for (int i = 0; i < 3000; ++i)
        text += " " + std::to_string(i);
    text += "\n";
    struct Face
    {
        std::int32_t count;
        std::int32_t* items;
    };
    PlyFile ply = openPly(text);
    ASSERT_TRUE(ply.state);
    select(ply, 0);
    ASSERT_TRUE(ply_find_property_setup(*ply.state, list("vertex_indices", PLY_INT32, offsetof(Face, items),
                                                         PLY_INT32, offsetof(Face, count))));
    Face f{};
    ASSERT_TRUE(ply_get_element(*ply.state, &f));
    ASSERT_EQ(f.count, 3000);
    EXPECT_EQ(f.items[2999], 2999);
}
