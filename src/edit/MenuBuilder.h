#pragma once

#include <functional>
#include <string>

namespace Edit {

// Where the model's menus go (the scene menu): the window layer adapts its popup menus to it.
// Captions are untranslated; the receiver translates them. UI thread.
class MenuBuilder {
public:
    virtual ~MenuBuilder() = default;
    virtual void addItem(const wchar_t* caption, bool enabled, std::function<void()> action) = 0;
    virtual void addSeparator() = 0;
};

} // namespace Edit
