#pragma once
// Walks a legacy VTK poly-data file (ASCII or binary, versions before 5 and
// 5.x) section by section without building anything, so that VTK's reader is
// handed only files it reads to their end: VTK 9.1's reader takes a file that
// breaks off as far as it goes without reporting it, and crashes on some
// (a cut in the polygons). Counts are checked against what the file holds
// before anything is allocated for them.
#include <string>

namespace QVD {

class qelVtkLegacyFileCheck
{
public:
    // True when the bytes are a complete poly-data file: the header, every
    // announced value present and of its type, cell lists consistent with
    // their sizes, attribute counts equal to the points and cells they
    // describe. Bit and string arrays are refused.
    static bool isComplete(const std::string& bytes);
};

}  // namespace QVD
