/*
 * Gives the header's extern template declarations their one definition, compiled for all three
 * element types.
 */
#include "qel/math/Matrix4x4.h"

namespace QVD {

template class Matrix4x4<int>;
template class Matrix4x4<float>;
template class Matrix4x4<double>;

}  // namespace QVD
