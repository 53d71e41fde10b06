/*
 * Defines the text output of the index tuples and instantiates their templates for the four index
 * types. The header only declares toString() and marks these instantiations extern, so other
 * sources link to the code emitted here. The compile-time checks stop the build if the tuple
 * layout changes.
 */
#include "qel/math/qelFaceIndices.h"

#include <sstream>

namespace QVD {

namespace detail {

// char indices go to the stream as characters, the others as decimals.
template <typename D, typename T, int N>
std::string IndexTupleOps<D, T, N>::toString() const
{
    std::ostringstream os;
    os << "(";
    // The separator precedes each index but the first, giving (4, 7, 9); an unset position prints
    // its marker, 4294967295 for a 32-bit unsigned int.
    for (int i = 0; i < N; ++i)
        os << (i ? ", " : "") << idx[i];
    os << ")";
    return os.str();
}

// A new index type needs entries here, in the list below and in the header's extern declarations.
template class IndexTupleOps<qelFaceEdge<char>, char, 2>;
template class IndexTupleOps<qelFaceEdge<unsigned char>, unsigned char, 2>;
template class IndexTupleOps<qelFaceEdge<int>, int, 2>;
template class IndexTupleOps<qelFaceEdge<unsigned int>, unsigned int, 2>;
template class IndexTupleOps<qelFaceIndices3<char>, char, 3>;
template class IndexTupleOps<qelFaceIndices3<unsigned char>, unsigned char, 3>;
template class IndexTupleOps<qelFaceIndices3<int>, int, 3>;
template class IndexTupleOps<qelFaceIndices3<unsigned int>, unsigned int, 3>;
template class IndexTupleOps<qelFaceIndices4<char>, char, 4>;
template class IndexTupleOps<qelFaceIndices4<unsigned char>, unsigned char, 4>;
template class IndexTupleOps<qelFaceIndices4<int>, int, 4>;
template class IndexTupleOps<qelFaceIndices4<unsigned int>, unsigned int, 4>;

}  // namespace detail

// Mesh arrays hand the tuples to OpenGL and file writers as packed indices.
static_assert(sizeof(qelFaceEdge<unsigned int>) == 2 * sizeof(unsigned int));
static_assert(sizeof(qelFaceIndices3<unsigned int>) == 3 * sizeof(unsigned int));
static_assert(sizeof(qelFaceIndices4<unsigned int>) == 4 * sizeof(unsigned int));
// A hand-written copy constructor or a virtual function would fail this check.
static_assert(std::is_trivially_copyable_v<qelFaceIndices3<unsigned int>>);

// Instantiating a derived class does not instantiate its base's members, hence the separate list
// above.
template class qelFaceEdge<char>;
template class qelFaceEdge<unsigned char>;
template class qelFaceEdge<int>;
template class qelFaceEdge<unsigned int>;
template class qelFaceIndices3<char>;
template class qelFaceIndices3<unsigned char>;
template class qelFaceIndices3<int>;
template class qelFaceIndices3<unsigned int>;
template class qelFaceIndices4<char>;
template class qelFaceIndices4<unsigned char>;
template class qelFaceIndices4<int>;
template class qelFaceIndices4<unsigned int>;

}  // namespace QVD
