/*
 * Compiles the box template once for int, float and double, matching the header's extern
 * declarations.
 */
#include "qel/math/AABB.h"

namespace QVD {

template class AABB<int>;
template class AABB<float>;
template class AABB<double>;

}  // namespace QVD
