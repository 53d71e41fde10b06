/*
 * Creates, checks and frees image records and their holders. Creation works outwards: the step
 * from the type code, the record, its zeroed buffer, then the holder if one is wanted, and a
 * failed allocation frees what came before it. Release runs from the buffer to the holder, because
 * each pointer is reached through the next one out.
 */
#include "qel/scan/CvMat.h"

#include <climits>
#include <cstddef>
#include <stdexcept>

namespace QVD {

int getCvMatElementSize(int type)
{
    static const int depthSize[8] = {1, 1, 2, 2, 4, 4, 8, 2};
    // Type 21, for example, has depth code 5 and (21 >> 3) + 1 = 3 channels, so an element takes 4
    // * 3 = 12 bytes.
    const int channels = ((type & 0xFFF) >> 3) + 1;
    return depthSize[type & 7] * channels;
}

CvMat* createCvMat(int rows, int cols, int type)
{
    if (rows < 0 || cols < 0)
        throw std::invalid_argument("Non-positive width or height");
    // Multiplied in 64 bits, so that a huge cols meets the INT_MAX test instead of overflowing an
    // int.
    const long long step = static_cast<long long>(cols) * getCvMatElementSize(type);
    if (step > INT_MAX)
        throw std::invalid_argument("Row too large");

    auto* mat = new CvMat;
    mat->type = type & 0xFFF;
    mat->step = static_cast<int>(step);
    mat->rows = rows;
    mat->cols = cols;
    if (rows != 0 && cols != 0) {
        try {
            mat->data = new unsigned char[static_cast<std::size_t>(rows) * mat->step + 4]();
        } catch (...) {
            delete mat;
            throw;
        }
    }
    return mat;
}

CvMat* createIntCvMat(int rows, int cols)
{
    return createCvMat(rows, cols, 4);
}

CvMat** createCvMatHolder(int rows, int cols, int type)
{
    CvMat* mat = createCvMat(rows, cols, type);
    try {
        return new CvMat*(mat);
    } catch (...) {
        delete[] mat->data;
        delete mat;
        throw;
    }
}

void releaseCvMat(CvMat** holder)
{
    if (!holder)
        return;
    if (*holder) {
        delete[](*holder)->data;
        delete *holder;
    }
    delete holder;
}

bool isCvMatUsable(CvMat** holder, int rows, int cols, int bytesPerPixel)
{
    if (!holder || !*holder)
        return false;
    const CvMat& m = **holder;
    if (m.rows != rows || m.cols != cols || rows <= 0 || cols <= 0 || !m.data)
        return false;
    return static_cast<long long>(m.step) >= static_cast<long long>(cols) * bytesPerPixel;
}

}  // namespace QVD
