#pragma once

#include "component/timeline/EditComponent.h"
#include "component/timeline/TimelineGeometry.h"
#include "window/Rect.h"

#include <cstdint>
#include <optional>

namespace Edit {
class Object;
class Scene;
} // namespace Edit

namespace Component {

// What a running gesture holds in its hand, which the rows mark.
enum class TimelineGrip { None, StartEdge, EndEdge, MiddlePoint };

// Everything the rows of the object area show, read-only: the scene through the view's mapping,
// the display settings, the hovered and focus objects and what the running gesture marks.
struct TimelineRowModel {
    const Edit::Scene& scene;
    TimelineGeometry::Mapping mapping;
    const EditComponent::Settings& settings;
    int64_t cursorFrame = 0;
    // The layer under the pointer in the layer header.
    int headerHoveredLayer = -1;
    const Edit::Object* hovered = nullptr;
    TimelineGeometry::Part hoveredPart = TimelineGeometry::Part::Body;
    int hoveredIndex = -1;
    const Edit::Object* focus = nullptr;
    TimelineGrip grip = TimelineGrip::None;
    // A start trim of one object keeps the waveform on the media while the start moves.
    std::optional<int64_t> trimmedStartOrigin;
    Window::Rect band{};
    // The columns of the row being drawn again (a strip a cursor covered); the whole row when empty.
    int64_t stripLeft = 0;
    int64_t stripRight = 0;
};

} // namespace Component
