/*
 * Gives the header's extern template declarations their one definition, compiled for all five
 * element types.
 */
#include "qel/math/Color4.h"

namespace QVD {

template class Color4<char>;
template class Color4<unsigned char>;
template class Color4<int>;
template class Color4<float>;
template class Color4<double>;

}  // namespace QVD
