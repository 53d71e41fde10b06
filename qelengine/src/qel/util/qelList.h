#pragma once
// Owning list of raw pointers: the base of every scene-object list (meshes,
// textures, lights, measurement widgets, clip planes, skeleton data).
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QVD {

namespace detail {

// Labels are either std::string or C strings (buffer objects); both compare
// byte-wise as unsigned values through string_view.
inline std::string_view labelView(const std::string& s)
{
    return s;
}
inline std::string_view labelView(const char* s)
{
    return s ? std::string_view(s) : std::string_view();
}

// Sorts a vector of pointer-like elements by id or label. Ids compare in the
// type getId returns (signed for lights, unsigned otherwise).
template <class Vec>
void sortByKey(Vec& v, int key, bool ascending)
{
    using Elem = typename Vec::value_type;
    if (key == 0) {
        std::sort(v.begin(), v.end(), [ascending](const Elem& a, const Elem& b) {
            return ascending ? a->getId() < b->getId() : a->getId() > b->getId();
        });
    } else if (key == 1) {
        std::sort(v.begin(), v.end(), [ascending](const Elem& a, const Elem& b) {
            const std::string_view la = labelView(a->getLabel());
            const std::string_view lb = labelView(b->getLabel());
            return ascending ? la < lb : la > lb;
        });
    }
}

// Partitions a vector sorted by the key: the first element of every run of
// equal keys stays at the front in order; returns where the repeats begin.
template <class Vec>
typename Vec::iterator uniqueByKey(Vec& v, int key)
{
    using Elem = typename Vec::value_type;
    if (key == 0)
        return std::unique(v.begin(), v.end(),
                           [](const Elem& a, const Elem& b) { return a->getId() == b->getId(); });
    if (key == 1)
        return std::unique(v.begin(), v.end(), [](const Elem& a, const Elem& b) {
            return labelView(a->getLabel()) == labelView(b->getLabel());
        });
    return v.end();
}

}  // namespace detail

template <class T>
class qelList
{
public:
    enum Type
    {
        Id = 0,
        Label = 1
    };

    qelList() = default;
    qelList(const qelList&) = delete;
    qelList& operator=(const qelList&) = delete;

    // Virtual slots in this order: destructor, add, clear, removeDuplicates, sort.
    virtual ~qelList() { clearElements(); }

    virtual T* add(unsigned int id, const std::string& label)
    {
        std::unique_ptr<T> element(new T(id, label));
        m_list.push_back(element.get());
        return element.release();
    }

    virtual void clear() { clearElements(); }

    // Keeps the first element of every key value (after an ascending sort) and
    // drops the others without deleting them: the caller takes them over.
    virtual void removeDuplicates(Type key)
    {
        if (key != Id && key != Label)
            return;
        sort(key, true);
        m_list.erase(detail::uniqueByKey(m_list, key), m_list.end());
    }

    virtual void sort(Type key, bool ascending) { detail::sortByKey(m_list, key, ascending); }

    std::size_t getSize() const { return m_list.size(); }

    T* get(std::size_t index) const { return index < m_list.size() ? m_list[index] : nullptr; }

    std::vector<T*>& getList() { return m_list; }
    const std::vector<T*>& getList() const { return m_list; }

    // Takes the object over; a null pointer is ignored.
    void add(T* element)
    {
        if (element)
            m_list.push_back(element);
    }

    T* getById(unsigned int id) const
    {
        for (T* e : m_list)
            if (e->getId() == static_cast<decltype(e->getId())>(id))
                return e;
        return nullptr;
    }

    T* getByLabel(const std::string& label) const
    {
        for (T* e : m_list)
            if (detail::labelView(e->getLabel()) == std::string_view(label))
                return e;
        return nullptr;
    }

    // Takes every entry equal to the pointer out of the list; deletes nothing.
    void remove(T* element)
    {
        if (!element)
            return;
        m_list.erase(std::remove(m_list.begin(), m_list.end(), element), m_list.end());
    }

    // Takes the object out of the list and deletes it, also when it was not in
    // the list: the caller hands it over.
    void removeAndDelete(T* element)
    {
        if (!element)
            return;
        remove(element);
        delete element;
    }

    void removeAndDelete(std::size_t index)
    {
        if (index < m_list.size())
            removeAndDelete(m_list[index]);
    }

protected:
    std::vector<T*> m_list;

private:
    // Non-virtual so the destructor clears without going through the table.
    void clearElements()
    {
        for (T* e : m_list)
            delete e;
        m_list.clear();
    }
};

}  // namespace QVD
