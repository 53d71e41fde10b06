#include "limitThreads.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include <malloc.h>

#include <opencv2/core.hpp>

void limitThreads()
{
    // OpenJPEG decodes tiles on threads of its own, as many as this says.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    ::setenv("OPJ_NUM_THREADS", std::to_string(threads).c_str(), 1);
    ::mallopt(M_ARENA_MAX, 2);
    cv::setNumThreads(0);
}
