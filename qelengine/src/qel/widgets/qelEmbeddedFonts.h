#pragma once
// The twelve PostScript Type 1 fonts compiled into the program, indexed by
// family x 4 + style (0 regular, 1 italic, 2 bold, 3 bold italic); families
// 0 URW Gothic L, 1 Courier 10 Pitch, 2 Bitstream Charter.
#include <cstddef>

namespace QVD {

struct qelEmbeddedFont
{
    const unsigned char* data;
    std::size_t size;
};

// Index 0..11; the table is built once, on first use.
const qelEmbeddedFont& getEmbeddedFont(int index);

}  // namespace QVD
