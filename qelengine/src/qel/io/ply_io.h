#pragma once
// Reader of PLY polygon files as free functions over plain records.
//
// ply_read_header describes the file's elements and properties; the caller
// then takes the elements in header order: it selects one, asks with
// ply_find_property_setup for the properties it wants (each stored with a
// type and at a byte offset of its own record), calls ply_get_other_properties
// so that the rest lands in a side record, and reads the instances one by one
// with ply_get_element; or it reads the whole element with
// ply_read_other_element, which keeps it in the state. The file is read
// forward only, element after element.
//
// Every count the file gives (instances, list items, string lengths) is
// checked against the bytes left in the file before memory is reserved for
// it; a file that fails a check is refused with a message on stderr.
//
// The state reads the caller's file through a buffer of its own: the file's
// position runs ahead of the reading, and the caller leaves the file alone
// until it releases the state (then it closes it).
//
// Lists, strings and side records that ply_get_element stores into a
// caller's record live in the state and stay valid until the next
// ply_get_element call; callers copy what they keep. Those of other elements
// live as long as the state.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QVD {

class qelInputFile;

enum PlyType : int
{
    PLY_INVALID = 0,
    PLY_INT8 = 1,
    PLY_INT16 = 2,
    PLY_INT32 = 3,
    PLY_UINT8 = 4,
    PLY_UINT16 = 5,
    PLY_UINT32 = 6,
    PLY_FLOAT32 = 7,
    PLY_FLOAT64 = 8
};

enum PlyFormat : int
{
    PLY_ASCII = 1,
    PLY_BINARY_BE = 2,
    PLY_BINARY_LE = 3
};

enum PlyKind : int
{
    PLY_SCALAR = 0,
    PLY_LIST = 1,
    PLY_STRING = 2
};

// One property as the header declares it and as the caller wants it stored.
struct PlyPropertyDesc
{
    std::string name;
    int fileType = PLY_INVALID;    // for a list: the type of its items
    int storedType = PLY_INVALID;  // type of the field in the caller's record
    int offset = 0;                // of the field, or of a list's or string's pointer
    int kind = PLY_SCALAR;
    int countFileType = PLY_INVALID;    // a list's item count in the file
    int countStoredType = PLY_INVALID;  // and in the record
    int countOffset = 0;
};

struct PlyElementDesc
{
    std::string name;
    int instanceCount = 0;
    std::vector<PlyPropertyDesc> properties;
    std::vector<unsigned char> requested;  // 1 per property the caller asked for
    int otherOffset = -1;                  // side-record pointer in the caller's record, -1 for none
    int otherSize = 0;
};

// The unrequested properties of an element with their offsets in the side record.
struct PlyOtherPropsDesc
{
    std::string elementName;
    int size = 0;
    std::vector<PlyPropertyDesc> properties;
};

// Bump allocator for the lists, strings and side records that reads store.
class PlyArena
{
public:
    // 8-byte aligned; null for 0 bytes. Throws std::bad_alloc.
    void* allocate(std::size_t bytes);
    // Forgets everything allocated but keeps the largest block for reuse.
    void reset();

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::vector<std::size_t> sizes_;
    std::size_t used_ = 0;
};

// An element read whole with ply_read_other_element: one side record per
// instance, laid out by `props`, `stride` bytes apart in `records`.
struct PlyOtherElement
{
    std::string name;
    int instanceCount = 0;
    PlyOtherPropsDesc props;
    std::size_t stride = 0;
    std::vector<unsigned char> records;
    PlyArena storage;

    const unsigned char* record(int i) const { return records.data() + stride * static_cast<std::size_t>(i); }
};

struct PlyReaderState
{
    PlyReaderState();
    ~PlyReaderState();
    PlyReaderState(const PlyReaderState&) = delete;
    PlyReaderState& operator=(const PlyReaderState&) = delete;

    std::FILE* file = nullptr;  // the caller's
    int format = PLY_ASCII;
    float version = 0.0f;
    std::vector<PlyElementDesc> elements;
    std::vector<std::string> comments;
    std::vector<std::string> objInfo;
    int current = -1;
    std::vector<PlyOtherElement> otherElements;

    std::unique_ptr<qelInputFile> input;
    PlyArena scratch;
    std::vector<std::string_view> words;  // of the current ASCII line
};

// The type code of a current or old type name ("float32" or "float"), 0 when unknown.
int type_code_of(std::string_view name);
// Bytes of a type, 0 for an unknown one.
int ply_type_size(int type);

// Reads the header of a file open for reading and positioned at its start.
// Null when the header is refused (the reason on stderr).
std::unique_ptr<PlyReaderState> ply_read_header(std::FILE* file, int& elementCount,
                                                std::vector<std::string>& elementNames);

// Makes element `index` current; false for an index out of range.
bool ply_select_element(PlyReaderState& state, int index, std::string& name, int& instanceCount);

// Asks for one property of the current element, to be stored as the
// descriptor says; false (with a warning) when the element has none of that name.
bool ply_find_property_setup(PlyReaderState& state, const PlyPropertyDesc& prop);

// Makes the element current and lays out a side record for every property not
// asked for; its address goes into the caller's record at otherOffset.
std::optional<PlyOtherPropsDesc> ply_get_other_properties(PlyReaderState& state, int element,
                                                          int otherOffset);

// Reads the next instance of the current element into the record.
bool ply_get_element(PlyReaderState& state, void* record);

// Reads every instance of the current element and keeps them in
// state.otherElements; null when an instance could not be read.
const std::vector<PlyOtherElement>* ply_read_other_element(PlyReaderState& state);

}  // namespace QVD
