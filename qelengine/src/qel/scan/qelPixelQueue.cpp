/*
 * Keeps the waiting points in a singly linked list: PQAdd links each new node behind tail,
 * PQRemove unlinks and deletes head, and count, head and tail have to change together.
 */
#include "qel/scan/qelPixelQueue.h"

#include <new>

namespace QVD {

void qelPixelQueue::PQInit(pixelQueue* queue, long capacity)
{
    queue->capacity = capacity;
    queue->count = 0;
    queue->head = nullptr;
    queue->tail = nullptr;
}

int qelPixelQueue::PQAdd(pixelQueue* queue, cv::Point point)
{
    if (queue->count >= queue->capacity)
        return 0;
    auto* node = new (std::nothrow) pixelQueueNode{point.x, point.y, nullptr};
    if (!node)
        return 0;
    ++queue->count;
    if (queue->tail)
        queue->tail->next = node;
    else
        queue->head = node;
    queue->tail = node;
    return 1;
}

int qelPixelQueue::PQRemove(pixelQueue* queue, cv::Point* point)
{
    pixelQueueNode* node = queue->head;
    if (!node)
        return 0;
    *point = cv::Point(node->x, node->y);
    --queue->count;
    queue->head = node->next;
    delete node;
    // After the last removal tail still points at the deleted node; without this reset the next
    // PQAdd would write through it.
    if (queue->count == 0)
        queue->tail = nullptr;
    return 1;
}

int qelPixelQueue::PQIsEmpty(pixelQueue* queue)
{
    return queue->head == queue->tail && queue->head == nullptr ? 1 : 0;
}

}  // namespace QVD
