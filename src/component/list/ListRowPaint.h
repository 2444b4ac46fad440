#pragma once

#include "control/ButtonControl.h"

#include <string>

namespace Component {

// The rows of the scene and object lists: body, icon, name cut with an ellipsis to textWidth and
// the 2-pixel "Grouping" line under them. Inside the row's paint scope.
void paintListRow(Control::ButtonControl& row, ID2D1SolidColorBrush* body, Window::WindowDrawTarget::Bitmap icon,
                  const std::wstring& name, int32_t textWidth, bool enabled);

} // namespace Component
