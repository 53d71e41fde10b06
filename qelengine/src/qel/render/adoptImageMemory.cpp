#include "qel/render/adoptImageMemory.h"

#include <memory>

namespace QVD {

namespace {

// Gives adopted memory back when the images over it are gone; it allocates nothing.
class AdoptingAllocator : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int, const int*, int, void*, size_t*, cv::AccessFlag,
                           cv::UMatUsageFlags) const override
    {
        return nullptr;
    }
    bool allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const override { return false; }
    void deallocate(cv::UMatData* data) const override
    {
        if (!data)
            return;
        std::unique_ptr<std::function<void()>> release(static_cast<std::function<void()>*>(data->userdata));
        data->userdata = nullptr;
        delete data;
        if (release && *release)
            (*release)();
    }
};

}  // namespace

cv::Mat adoptImageMemory(int rows, int columns, int type, void* pixels, std::function<void()> release)
{
    static const AdoptingAllocator allocator;
    cv::Mat image(rows, columns, type, pixels);
    auto* data = new cv::UMatData(&allocator);
    data->data = data->origdata = static_cast<uchar*>(pixels);
    data->size = image.total() * image.elemSize();
    data->userdata = new std::function<void()>(std::move(release));
    data->refcount = 1;
    // Only the memory's record knows the adopting allocator: an image made
    // anew in this one's place (create) takes OpenCV's own.
    image.u = data;
    return image;
}

}  // namespace QVD
