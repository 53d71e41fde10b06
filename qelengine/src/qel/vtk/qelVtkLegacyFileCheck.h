#pragma once
// Walks a legacy VTK poly-data file (ASCII or binary, versions before 5 and
// 5.x) section by section without building anything, so that VTK's reader is
// handed only files it reads to their end: VTK 9.1's reader takes a file that
// breaks off as far as it goes without reporting it, and crashes on some (a
// cut in the polygons, a number followed by a NUL byte, a version line
// without its minor number). Counts are checked against what the file holds
// before anything is allocated for them.
#include <string>

namespace QVD {

class qelVtkLegacyFileCheck
{
public:
    // True when the bytes are a complete poly-data file: a version line
    // "major.minor" of version 1 to 5, the header, every announced value
    // present and of its type (numbers, vtkIdType, bit, string and variant
    // arrays, as VTK's writer writes them), cells consistent with their sizes
    // and naming points the file has, attribute counts equal to the points and
    // cells they describe, no NUL byte outside binary data and no word VTK's
    // reader would cut. Otherwise false, with the reason in `reason` when it
    // is given (a dataset of another kind is named).
    static bool isComplete(const std::string& bytes, std::string* reason = nullptr);
};

}  // namespace QVD
