#include "qel/math/Vector3.h"

#include <sstream>
#include <type_traits>

namespace QVD {

template <typename T>
std::string Vector3<T>::toString() const
{
    std::ostringstream os;
    os << "(" << x << ", " << y << ", " << z << ")";
    return os.str();
}

// Arrays of vectors go to OpenGL and file writers as packed runs of components.
static_assert(sizeof(Vector3<float>) == 3 * sizeof(float));
static_assert(std::is_trivially_copyable_v<Vector3<float>>);

template class Vector3<int>;
template class Vector3<float>;
template class Vector3<double>;

}  // namespace QVD
