#include "qel/math/Vector4.h"

#include <sstream>
#include <type_traits>

namespace QVD {

template <typename T>
std::string Vector4<T>::toString() const
{
    std::ostringstream os;
    os << "(" << x << ", " << y << ", " << z << ", " << w << ")";
    return os.str();
}

// Arrays of vectors go to OpenGL and file writers as packed runs of components.
static_assert(sizeof(Vector4<float>) == 4 * sizeof(float));
static_assert(std::is_trivially_copyable_v<Vector4<float>>);

template class Vector4<int>;
template class Vector4<float>;
template class Vector4<double>;

}  // namespace QVD
