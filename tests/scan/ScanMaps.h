#pragma once
// A CvMat holder owned by the test, with typed access to its pixels.
#include <algorithm>
#include <cstdlib>

#include <opencv2/core.hpp>

#include "qel/scan/CvMat.h"

namespace qeltest {

class ScanMap
{
public:
    ScanMap(int rows, int cols, int type = CV_32FC1) : holder(QVD::createCvMatHolder(rows, cols, type)) {}
    ~ScanMap() { QVD::releaseCvMat(holder); }
    ScanMap(const ScanMap&) = delete;
    ScanMap& operator=(const ScanMap&) = delete;

    operator QVD::CvMat**() const { return holder; }
    float* f() const { return reinterpret_cast<float*>((*holder)->data); }
    unsigned char* b() const { return (*holder)->data; }
    int size() const { return (*holder)->rows * (*holder)->cols; }
    void fillFloat(float v) const { std::fill(f(), f() + size(), v); }
    void fillByte(unsigned char v) const { std::fill(b(), b() + size(), v); }

private:
    QVD::CvMat** holder;
};

// A 60 x 80 map's dark area around its centre (30, 40), where no pixel carries phase but a
// speck of 3 x 3 pixels on the centre; the scene's pixel nearest the centre is (30, 50).
struct DarkCentreWithSpeck
{
    static bool dark(int r, int c) { return r >= 20 && r < 42 && c >= 28 && c < 50; }
    static bool speck(int r, int c) { return std::abs(r - 30) <= 1 && std::abs(c - 40) <= 1; }
    // Clears the unwrap mask (60 x 80 bytes) where the dark area has no speck.
    static void apply(unsigned char* unwrapMask)
    {
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 80; ++c)
                if (dark(r, c) && !speck(r, c))
                    unwrapMask[r * 80 + c] = 0;
    }
};

}  // namespace qeltest
