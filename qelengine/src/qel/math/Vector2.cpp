#include "qel/math/Vector2.h"

#include <sstream>
#include <type_traits>

namespace QVD {

template <typename T>
std::string Vector2<T>::toString() const
{
    std::ostringstream os;
    os << "(" << x << ", " << y << ")";
    return os.str();
}

// Arrays of vectors go to OpenGL and file writers as packed runs of components.
static_assert(sizeof(Vector2<float>) == 2 * sizeof(float));
static_assert(std::is_trivially_copyable_v<Vector2<float>>);

template class Vector2<int>;
template class Vector2<float>;
template class Vector2<double>;

}  // namespace QVD
