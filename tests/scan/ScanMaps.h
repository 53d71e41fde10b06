#pragma once
// A CvMat holder owned by the test, with typed access to its pixels.
#include <algorithm>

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

}  // namespace qeltest
