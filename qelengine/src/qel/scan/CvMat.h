#pragma once
// The scanning engine's plain image record. Phase, mask, marker, quality and texture
// maps live in it and are handed between functions as holders (CvMat**): a heap cell
// holding the record pointer, owned with the record and its buffer by its creator.
// Pixel (row, col) of every map is element row * cols + col; all code relies on
// step == cols * element size.

namespace QVD {

struct CvMat
{
    int type = 0;                   // OpenCV type code, low 12 bits (depth and channels)
    int step = 0;                   // bytes per row
    unsigned char* data = nullptr;  // rows * step + 4 bytes, not owned by the record itself
    int rows = 0;
    int cols = 0;
    // The implicit copy and move assignments copy all five fields and leave a moved-from
    // record unchanged: both records then share the buffer and neither owns it.
};

// Bytes per element of an OpenCV type code (depth size times channel count).
int getCvMatElementSize(int type);

// A new record with a zero-filled buffer of rows * step + 4 bytes (null data when rows or
// cols is 0). Throws std::invalid_argument "Non-positive width or height" for a negative size.
CvMat* createCvMat(int rows, int cols, int type);
// The same with one 32-bit int per element (CV_32SC1).
CvMat* createIntCvMat(int rows, int cols);
// A new holder of a new record; release it with releaseCvMat.
CvMat** createCvMatHolder(int rows, int cols, int type);
// Frees the record's buffer, the record and the holder; a null holder is ignored.
void releaseCvMat(CvMat** holder);

// True when the holder carries a record of exactly rows x cols whose buffer has room for
// bytesPerPixel bytes per pixel at the linear index. Every function that writes maps of
// its callers checks them with this first, so a map of the wrong size is refused, not overrun.
bool isCvMatUsable(CvMat** holder, int rows, int cols, int bytesPerPixel);

}  // namespace QVD
