#pragma once

#include <functional>
#include <utility>

namespace System {

// An int together with the check that corrects it (the timeline's zoom levels). UI thread.
struct CheckedValue {
    using Check = std::function<void(int& value)>;

    // Applies the check at once, so the value is one the check accepts.
    void setCheck(Check newCheck)
    {
        check = std::move(newCheck);
        if (check) {
            check(value);
        }
    }

    int value = 0;
    Check check;
};

} // namespace System
