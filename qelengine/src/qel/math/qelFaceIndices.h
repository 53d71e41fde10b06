#pragma once
// Vertex-index tuples of mesh elements: qelFaceEdge (V1, V2), qelFaceIndices3
// (a triangle) and qelFaceIndices4 (a quad). Instantiated for char, unsigned
// char, int and unsigned int (qelFaceIndices.cpp). A position that was never
// given a vertex holds the unset marker, the largest value of T.
//
// Arithmetic wraps at the range of T (also for signed T), and a division by
// zero gives the unset marker, so no index operation can trap.
#include "qel/math/ValueTypeSupport.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace QVD {

namespace detail {

// Shared storage and operations of the three tuples. D is the tuple class,
// N its number of indices; the indices are N contiguous T with nothing else.
template <typename D, typename T, int N>
class IndexTupleOps
{
public:
    static constexpr T unset() { return std::numeric_limits<T>::max(); }

    void set(T a) { std::fill(idx, idx + N, a); }
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    void set(const P* p)
    {
        std::copy(p, p + N, idx);
    }
    // Every index to the unset marker, not to 0.
    void setZero() { set(unset()); }

    // i must lie in 0 .. N-1.
    T& operator[](int i) { return idx[i]; }
    const T& operator[](int i) const { return idx[i]; }
    void get(T* out) const { std::copy(idx, idx + N, out); }
    T getMin() const { return *std::min_element(idx, idx + N); }
    T getMax() const { return *std::max_element(idx, idx + N); }
    T getsum() const
    {
        T s = T(0);
        for (int i = 0; i < N; ++i)
            s = add(s, idx[i]);
        return s;
    }
    static int getElements() { return N; }
    static D getMin(const D& a, const D& b)
    {
        return combine(a, b, [](T p, T q) { return std::min(p, q); });
    }
    static D getMax(const D& a, const D& b)
    {
        return combine(a, b, [](T p, T q) { return std::max(p, q); });
    }
    static void swap(D& a, D& b) { std::swap(a, b); }

    // Hash functor: FNV-1a of the first two or three indices (a quad hashes
    // as its triangle); the object's own indices do not enter.
    std::uint64_t operator()(const D& t) const
    {
        std::uint64_t h = hashComponent(t.idx[0]) ^ (hashComponent(t.idx[1]) << 1);
        if constexpr (N >= 3)
            h ^= hashComponent(t.idx[2]);
        return h;
    }
    std::string toString() const;
    void print() const {}

    // Reverses the winding.
    void reverse() { std::reverse(idx, idx + N); }
    void translate(T a)
    {
        apply([a](T p) { return add(p, a); });
    }
    void scale(T a)
    {
        apply([a](T p) { return mul(p, a); });
    }
    D& operator++()
    {
        translate(T(1));
        return self();
    }
    D& operator--()
    {
        apply([](T p) { return sub(p, T(1)); });
        return self();
    }
    const D operator++(int)
    {
        const D old(self());
        ++*this;
        return old;
    }
    const D operator--(int)
    {
        const D old(self());
        --*this;
        return old;
    }

    D operator+(const D& o) const { return combine(self(), o, add); }
    D operator-(const D& o) const { return combine(self(), o, sub); }
    D operator*(const D& o) const { return combine(self(), o, mul); }
    D operator/(const D& o) const { return combine(self(), o, div); }
    D operator+(T a) const
    {
        D r(self());
        r.translate(a);
        return r;
    }
    D operator-(T a) const
    {
        D r(self());
        r.apply([a](T p) { return sub(p, a); });
        return r;
    }
    D operator*(T a) const
    {
        D r(self());
        r.scale(a);
        return r;
    }
    D operator/(T a) const
    {
        D r(self());
        r.apply([a](T p) { return div(p, a); });
        return r;
    }
    D& operator+=(const D& o) { return self() = self() + o; }
    D& operator-=(const D& o) { return self() = self() - o; }
    D& operator*=(T a) { return self() = self() * a; }
    D& operator/=(T a) { return self() = self() / a; }

    bool operator==(const D& o) const { return std::equal(idx, idx + N, o.idx); }
    bool operator!=(const D& o) const { return !(*this == o); }
    // < and > are lexicographic; <= and >= hold index by index.
    bool operator<(const D& o) const { return std::lexicographical_compare(idx, idx + N, o.idx, o.idx + N); }
    bool operator>(const D& o) const { return o < self(); }
    bool operator<=(const D& o) const
    {
        return all2(o, [](T p, T q) { return p <= q; });
    }
    bool operator>=(const D& o) const
    {
        return all2(o, [](T p, T q) { return p >= q; });
    }
    // Comparisons with one value hold only when they hold for every index,
    // so a tuple holding a besides other values is neither == nor != to a.
    bool operator==(T a) const
    {
        return all([a](T p) { return p == a; });
    }
    bool operator!=(T a) const
    {
        return all([a](T p) { return p != a; });
    }
    bool operator<(T a) const
    {
        return all([a](T p) { return p < a; });
    }
    bool operator>(T a) const
    {
        return all([a](T p) { return p > a; });
    }
    bool operator<=(T a) const
    {
        return all([a](T p) { return p <= a; });
    }
    bool operator>=(T a) const
    {
        return all([a](T p) { return p >= a; });
    }

protected:
    IndexTupleOps() { setZero(); }

    T idx[N];

    using U = std::make_unsigned_t<T>;
    // Computed in the unsigned type so that signed indices wrap instead of overflowing.
    static T add(T a, T b) { return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b))); }
    static T sub(T a, T b) { return static_cast<T>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b))); }
    static T mul(T a, T b) { return static_cast<T>(static_cast<U>(static_cast<U>(a) * static_cast<U>(b))); }
    static T div(T a, T b)
    {
        if (b == T(0))
            return unset();
        if constexpr (std::is_signed_v<T>) {
            if (a == std::numeric_limits<T>::min() && b == T(-1))
                return a;
        }
        return static_cast<T>(a / b);
    }

private:
    D& self() { return static_cast<D&>(*this); }
    const D& self() const { return static_cast<const D&>(*this); }
    template <typename F>
    void apply(F f)
    {
        for (int i = 0; i < N; ++i)
            idx[i] = f(idx[i]);
    }
    template <typename F>
    static D combine(const D& a, const D& b, F f)
    {
        D r;
        for (int i = 0; i < N; ++i)
            r.idx[i] = f(a.idx[i], b.idx[i]);
        return r;
    }
    template <typename F>
    bool all(F f) const
    {
        return std::all_of(idx, idx + N, f);
    }
    template <typename F>
    bool all2(const D& o, F f) const
    {
        for (int i = 0; i < N; ++i) {
            if (!f(idx[i], o.idx[i]))
                return false;
        }
        return true;
    }
};

}  // namespace detail

// A directed edge from V1 to V2: (a, b) and (b, a) differ.
template <typename T>
class qelFaceEdge : public detail::IndexTupleOps<qelFaceEdge<T>, T, 2>
{
    using Base = detail::IndexTupleOps<qelFaceEdge<T>, T, 2>;
    friend Base;

public:
    using Base::set;

    qelFaceEdge() = default;
    explicit qelFaceEdge(T a) { set(a); }
    qelFaceEdge(T a, T b) { set(a, b); }
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    explicit qelFaceEdge(const P* p)
    {
        set(p);
    }
    qelFaceEdge(const qelFaceEdge&) = default;
    qelFaceEdge& operator=(const qelFaceEdge&) = default;

    void set(T a, T b)
    {
        idx[0] = a;
        idx[1] = b;
    }
    void set(const qelFaceEdge& e) { *this = e; }
    void setV1(T a) { idx[0] = a; }
    void setV2(T a) { idx[1] = a; }

    const T& V1() const { return idx[0]; }
    const T& V2() const { return idx[1]; }
    const T& getV1() const { return idx[0]; }
    const T& getV2() const { return idx[1]; }
    using Base::get;
    void get(T& a, T& b) const
    {
        a = idx[0];
        b = idx[1];
    }

    void translateV1(T a) { idx[0] = Base::add(idx[0], a); }
    void translateV2(T a) { idx[1] = Base::add(idx[1], a); }

private:
    using Base::idx;
};

// A triangle in winding order.
template <typename T>
class qelFaceIndices3 : public detail::IndexTupleOps<qelFaceIndices3<T>, T, 3>
{
    using Base = detail::IndexTupleOps<qelFaceIndices3<T>, T, 3>;
    friend Base;

public:
    using Base::set;

    qelFaceIndices3() = default;
    explicit qelFaceIndices3(T a) { set(a); }
    qelFaceIndices3(T a, T b, T c) { set(a, b, c); }
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    explicit qelFaceIndices3(const P* p)
    {
        set(p);
    }
    // V3 stays unset.
    explicit qelFaceIndices3(const qelFaceEdge<T>& e) { set(e); }
    qelFaceIndices3(const qelFaceIndices3&) = default;
    qelFaceIndices3& operator=(const qelFaceIndices3&) = default;

    void set(T a, T b, T c)
    {
        idx[0] = a;
        idx[1] = b;
        idx[2] = c;
    }
    void set(const qelFaceIndices3& t) { *this = t; }
    void set(const qelFaceEdge<T>& e) { set(e.V1(), e.V2(), Base::unset()); }
    void setV1(T a) { idx[0] = a; }
    void setV2(T a) { idx[1] = a; }
    void setV3(T a) { idx[2] = a; }

    const T& V1() const { return idx[0]; }
    const T& V2() const { return idx[1]; }
    const T& V3() const { return idx[2]; }
    const T& getV1() const { return idx[0]; }
    const T& getV2() const { return idx[1]; }
    const T& getV3() const { return idx[2]; }
    using Base::get;
    void get(T& a, T& b, T& c) const
    {
        a = idx[0];
        b = idx[1];
        c = idx[2];
    }

    qelFaceEdge<T> getEdge1() const { return qelFaceEdge<T>(idx[0], idx[1]); }
    qelFaceEdge<T> getEdge2() const { return qelFaceEdge<T>(idx[1], idx[2]); }
    qelFaceEdge<T> getEdge3() const { return qelFaceEdge<T>(idx[2], idx[0]); }
    void reverseEdge1() { std::swap(idx[0], idx[1]); }
    void reverseEdge2() { std::swap(idx[1], idx[2]); }
    void reverseEdge3() { std::swap(idx[2], idx[0]); }

    void translateV1(T a) { idx[0] = Base::add(idx[0], a); }
    void translateV2(T a) { idx[1] = Base::add(idx[1], a); }
    void translateV3(T a) { idx[2] = Base::add(idx[2], a); }

private:
    using Base::idx;
};

// A quad in winding order; its first three indices double as a triangle.
template <typename T>
class qelFaceIndices4 : public detail::IndexTupleOps<qelFaceIndices4<T>, T, 4>
{
    using Base = detail::IndexTupleOps<qelFaceIndices4<T>, T, 4>;
    friend Base;

public:
    using Base::set;

    qelFaceIndices4() = default;
    explicit qelFaceIndices4(T a) { set(a); }
    // V4 stays unset.
    qelFaceIndices4(T a, T b, T c) { set(a, b, c, Base::unset()); }
    qelFaceIndices4(T a, T b, T c, T d) { set(a, b, c, d); }
    template <typename P, std::enable_if_t<std::is_same_v<P, T>, int> = 0>
    explicit qelFaceIndices4(const P* p)
    {
        set(p);
    }
    // V3 and V4 stay unset.
    explicit qelFaceIndices4(const qelFaceEdge<T>& e) { set(e); }
    explicit qelFaceIndices4(const qelFaceIndices3<T>& t) { set(t); }
    qelFaceIndices4(const qelFaceIndices3<T>& t, T d) { set(t, d); }
    qelFaceIndices4(const qelFaceIndices4&) = default;
    qelFaceIndices4& operator=(const qelFaceIndices4&) = default;

    void set(T a, T b, T c, T d)
    {
        idx[0] = a;
        idx[1] = b;
        idx[2] = c;
        idx[3] = d;
    }
    void set(const qelFaceIndices4& q) { *this = q; }
    void set(const qelFaceEdge<T>& e) { set(e.V1(), e.V2(), Base::unset(), Base::unset()); }
    void set(const qelFaceIndices3<T>& t) { set(t, Base::unset()); }
    void set(const qelFaceIndices3<T>& t, T d) { set(t.V1(), t.V2(), t.V3(), d); }
    void setV1(T a) { idx[0] = a; }
    void setV2(T a) { idx[1] = a; }
    void setV3(T a) { idx[2] = a; }
    void setV4(T a) { idx[3] = a; }

    const T& V1() const { return idx[0]; }
    const T& V2() const { return idx[1]; }
    const T& V3() const { return idx[2]; }
    const T& V4() const { return idx[3]; }
    const T& getV1() const { return idx[0]; }
    const T& getV2() const { return idx[1]; }
    const T& getV3() const { return idx[2]; }
    const T& getV4() const { return idx[3]; }
    using Base::get;
    void get(T& a, T& b, T& c, T& d) const
    {
        a = idx[0];
        b = idx[1];
        c = idx[2];
        d = idx[3];
    }
    // V1..V3 as a triangle. A const copy rather than a view in place: such a
    // view breaks type-based alias analysis in optimised builds, and the const
    // result turns an attempted write through it into a compile error.
    const qelFaceIndices3<T> getFaceIndices3() const { return qelFaceIndices3<T>(idx[0], idx[1], idx[2]); }

    void translateV1(T a) { idx[0] = Base::add(idx[0], a); }
    void translateV2(T a) { idx[1] = Base::add(idx[1], a); }
    void translateV3(T a) { idx[2] = Base::add(idx[2], a); }
    void translateV4(T a) { idx[3] = Base::add(idx[3], a); }

private:
    using Base::idx;
};

// The application's name for the triangle of mesh data.
using FaceIndices3u = qelFaceIndices3<unsigned int>;

extern template class detail::IndexTupleOps<qelFaceEdge<char>, char, 2>;
extern template class detail::IndexTupleOps<qelFaceEdge<unsigned char>, unsigned char, 2>;
extern template class detail::IndexTupleOps<qelFaceEdge<int>, int, 2>;
extern template class detail::IndexTupleOps<qelFaceEdge<unsigned int>, unsigned int, 2>;
extern template class detail::IndexTupleOps<qelFaceIndices3<char>, char, 3>;
extern template class detail::IndexTupleOps<qelFaceIndices3<unsigned char>, unsigned char, 3>;
extern template class detail::IndexTupleOps<qelFaceIndices3<int>, int, 3>;
extern template class detail::IndexTupleOps<qelFaceIndices3<unsigned int>, unsigned int, 3>;
extern template class detail::IndexTupleOps<qelFaceIndices4<char>, char, 4>;
extern template class detail::IndexTupleOps<qelFaceIndices4<unsigned char>, unsigned char, 4>;
extern template class detail::IndexTupleOps<qelFaceIndices4<int>, int, 4>;
extern template class detail::IndexTupleOps<qelFaceIndices4<unsigned int>, unsigned int, 4>;
extern template class qelFaceEdge<char>;
extern template class qelFaceEdge<unsigned char>;
extern template class qelFaceEdge<int>;
extern template class qelFaceEdge<unsigned int>;
extern template class qelFaceIndices3<char>;
extern template class qelFaceIndices3<unsigned char>;
extern template class qelFaceIndices3<int>;
extern template class qelFaceIndices3<unsigned int>;
extern template class qelFaceIndices4<char>;
extern template class qelFaceIndices4<unsigned char>;
extern template class qelFaceIndices4<int>;
extern template class qelFaceIndices4<unsigned int>;

}  // namespace QVD
