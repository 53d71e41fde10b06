#pragma once
// List of shared elements: the list holds one reference to each element, and
// copies of the list share them. Base of a mesh's GL buffer objects.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "qel/util/qelList.h"

namespace QVD {

template <class T>
class qelSmartList
{
public:
    enum Type
    {
        Id = 0,
        Label = 1
    };

    qelSmartList() = default;
    qelSmartList(const qelSmartList&) = default;
    qelSmartList& operator=(const qelSmartList&) = default;

    // Virtual slots in this order: destructor, add, clear, removeDuplicates, sort.
    virtual ~qelSmartList() = default;

    virtual const std::shared_ptr<T> add(unsigned int id, const std::string& label)
    {
        std::shared_ptr<T> element = std::make_shared<T>(id, label);
        m_list.push_back(element);
        return element;
    }

    virtual void clear() { m_list.clear(); }

    // Keeps the first element of every key value (after an ascending sort) and
    // releases the list's references to the others.
    virtual void removeDuplicates(Type key)
    {
        if (key != Id && key != Label)
            return;
        sort(key, true);
        m_list.erase(detail::uniqueByKey(m_list, key), m_list.end());
    }

    virtual void sort(Type key, bool ascending) { detail::sortByKey(m_list, key, ascending); }

    std::size_t getSize() const { return m_list.size(); }

    const std::shared_ptr<T> get(std::size_t index) const
    {
        return index < m_list.size() ? m_list[index] : std::shared_ptr<T>();
    }

    std::vector<std::shared_ptr<T>>& getList() { return m_list; }
    const std::vector<std::shared_ptr<T>>& getList() const { return m_list; }

protected:
    std::vector<std::shared_ptr<T>> m_list;
};

}  // namespace QVD
