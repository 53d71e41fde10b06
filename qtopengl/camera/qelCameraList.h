#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace QVD {

// The connected cameras' widgets in connection order, owned: clearing or destroying the list
// deletes them. The first entry is the camera the scan commands use.
template <class T>
class qelCameraList
{
public:
    qelCameraList() = default;
    qelCameraList(const qelCameraList&) = delete;
    qelCameraList& operator=(const qelCameraList&) = delete;
    virtual ~qelCameraList() { clear(); }

    void append(T* item) { items.push_back(item); }
    // Gives the item up without deleting it; false when it is not in the list.
    bool take(T* item)
    {
        const auto found = std::find(items.begin(), items.end(), item);
        if (found == items.end())
            return false;
        items.erase(found);
        return true;
    }
    // Each item leaves the list before it is deleted, so that a deletion that looks at the
    // list finds it gone.
    void clear()
    {
        while (!items.empty()) {
            T* item = items.back();
            items.pop_back();
            delete item;
        }
    }

    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    T* at(std::size_t index) const { return items.at(index); }
    typename std::vector<T*>::const_iterator begin() const { return items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items.end(); }

private:
    std::vector<T*> items;
};

}  // namespace QVD
