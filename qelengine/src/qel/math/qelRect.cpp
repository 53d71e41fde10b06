/*
 * Instantiates qelRect once for the four element types its header declares extern.
 */
#include "qel/math/qelRect.h"

namespace QVD {

template class qelRect<int>;
template class qelRect<unsigned int>;
template class qelRect<float>;
template class qelRect<double>;

}  // namespace QVD
