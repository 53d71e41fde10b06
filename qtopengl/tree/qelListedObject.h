#pragma once
#include <algorithm>
#include <memory>

namespace QVD {

// A plain pointer to an element of an owning list (a document's meshes, a renderer's measurement
// and note lists), handed out only while that list is alive and still holds the element. Rows of
// the project tree keep their objects this way, so a row that outlived its object is inert
// instead of dangling.
template <class List, class T>
class qelListedObject
{
public:
    qelListedObject(const std::shared_ptr<List>& list, T* object) : list(list), object(object) {}

    T* get() const
    {
        const std::shared_ptr<List> owner = list.lock();
        if (!owner || !object)
            return nullptr;
        const auto& elements = owner->getList();
        return std::find(elements.begin(), elements.end(), object) != elements.end() ? object : nullptr;
    }

private:
    std::weak_ptr<List> list;
    T* object;
};

}  // namespace QVD
