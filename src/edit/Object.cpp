#include "edit/Object.h"

namespace Edit {

int Object::getSectionLength(int index) const
{
    const int count = static_cast<int>(points.size());
    if (count == 0) {
        return end - start;
    }
    if (index <= 0) {
        return points[0];
    }
    if (index < count) {
        return points[index] - points[index - 1];
    }
    return end - start - points[count - 1];
}

} // namespace Edit
