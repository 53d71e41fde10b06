#pragma once
// First-in-first-out queue of pixel positions with a fixed capacity, used by the
// flood-fill unwrapper. Nodes are allocated one by one; a queue is emptied by removing
// every point.
#include <opencv2/core/types.hpp>

namespace QVD {

struct pixelQueueNode
{
    int x;  // column
    int y;  // row
    pixelQueueNode* next;
};

struct pixelQueue
{
    pixelQueueNode* head = nullptr;
    pixelQueueNode* tail = nullptr;
    long capacity = 0;
    int count = 0;
};

class qelPixelQueue
{
public:
    // Sets the capacity of an empty queue.
    static void PQInit(pixelQueue* queue, long capacity);
    // Appends at the tail; 0 when the queue is full or no node can be allocated.
    static int PQAdd(pixelQueue* queue, cv::Point point);
    // Takes the head into point; 0 when the queue is empty.
    static int PQRemove(pixelQueue* queue, cv::Point* point);
    static int PQIsEmpty(pixelQueue* queue);
};

}  // namespace QVD
