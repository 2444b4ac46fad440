/*
 * Implements the curve editor of the time-curve window and the TimeControlTarget it edits. A
 * target names an object, one of its effects and a time-controlled number item; setCurve writes
 * control-point values to that item, or to every member of its linked group. The control keeps the
 * curve as ControlAnchor values in anchors, drawn in a box 10 pixels inside each edge, and uses
 * TimeCurve for hit tests, dragging, sampling and adding or deleting anchors. A drag opens an undo
 * group in procLeftButtonDown, moves anchors in dragTo and commits the group in endDrag. Menu
 * edits write with their own undo step through writeCurve.
 */
#include "component/timecurve/EffectTimeSettingControl.h"

#include "component/item/EffectItemBaseControl.h"
#include "component/item/EffectItemChoiceControls.h"
#include "component/timecurve/EffectTimeSettingComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementBase.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"
#include "window/KeyState.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Component {

namespace {

// Snap reach in screen pixels; a candidate counts only when it is strictly closer than this.
constexpr double snapPixels = 8.0;

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

bool isLinked(const Effect::EffectItemNumber& item)
{
    return item.group != nullptr && item.group->linked;
}

// Turns control coordinates into render-target coordinates by adding the target's origin.
D2D1_POINT_2F at(const Media::RenderTarget& target, double x, double y)
{
    return {static_cast<float>(x) + static_cast<float>(target.origin.x),
            static_cast<float>(y) + static_cast<float>(target.origin.y)};
}

void fillCircle(Media::RenderTarget& target, double x, double y, float radius, ID2D1Brush* brush)
{
    target.owner->target->FillEllipse(D2D1_ELLIPSE{at(target, x, y), radius, radius}, brush);
}

void drawCircle(Media::RenderTarget& target, double x, double y, float radius, ID2D1Brush* brush)
{
    target.owner->target->DrawEllipse(D2D1_ELLIPSE{at(target, x, y), radius, radius}, brush, 2.0f, nullptr);
}

// The nearest candidate within 8 pixels replaces the value; ties keep the earlier one.
void snapTo(double& value, const std::vector<double>& candidates, int pixels)
{
    // Distances are in pixels, the 0-to-1 gap times the box size. Example: at width 400, value
    // 0.51 is 4 pixels from candidate 0.5 and snaps, while 0.53 is 12 pixels off and stays.
    double best = snapPixels;
    double chosen = value;
    for (const double candidate : candidates) {
        const double distance = pixels * std::abs(candidate - value);
        if (distance < best) {
            best = distance;
            chosen = candidate;
        }
    }
    value = chosen;
}

} // namespace

std::wstring TimeControlTarget::getText() const
{
    // An unbound target has no text.
    if (item == nullptr || !effect) {
        return {};
    }
    const wchar_t* effectName = effect->name;
    // For an output effect, the object's first effect names the target.
    if (effect->kind == Effect::EffectBase::KindOutput && object && !object->effects.empty()) {
        effectName = object->effects.front()->name;
    }
    std::wstring names = itemCaption(*item);
    // A linked group lists all member captions, starting at this item and wrapping: members X, Y,
    // Z with item Y give "Y,Z,X". An item missing from the list starts the list at the first
    // member.
    if (isLinked(*item)) {
        const auto& members = item->group->members;
        const auto found = std::find(members.begin(), members.end(), item);
        const size_t start = found == members.end() ? 0 : static_cast<size_t>(found - members.begin());
        names.clear();
        for (size_t k = 0; k < members.size(); ++k) {
            names += (k == 0 ? L"" : L",") + itemCaption(*members[(start + k) % members.size()]);
        }
    }
    return translateEffectText(effectName) + L" [" + names + L"]";
}

void TimeControlTarget::setCurve(const std::vector<double>& values) const
{
    // item must be set. Members of a linked group share one curve, so each member gets the same
    // values.
    if (isLinked(*item)) {
        for (Effect::EffectItemNumber* member : item->group->members) {
            member->curve = values;
        }
        return;
    }
    item->curve = values;
}

std::vector<TimeControlTarget> listTimeControlTargets(const std::shared_ptr<Edit::Object>& object)
{
    std::vector<TimeControlTarget> targets;
    if (!object) {
        return targets;
    }
    for (const auto& effect : object->effects) {
        for (Effect::EffectItem* item : effect->items) {
            auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
            // Uses the same test as the window's focus search: number type and a time-controlled
            // movement.
            if (number == nullptr || item->type != Effect::EffectItem::TypeNumber || !number->movement->timeControl) {
                continue;
            }
            // A linked group of two or more members is listed once, through its first member.
            if (isLinked(*number) && number->group->members.size() >= 2 && number->group->members.front() != number) {
                continue;
            }
            targets.push_back({object, effect, number});
        }
    }
    return targets;
}

EffectTimeSettingControl::EffectTimeSettingControl(Window::WindowControlContainer& container,
                                                   EffectTimeSettingComponent& owner, int32_t top)
    : WindowControlRenderTarget(container, 0, top, 0, 0), owner_(owner)
{
    acceptsContextMenu = true;
    // Starts with the anchors made from an empty value list until a target is bound.
    anchors = TimeCurve::anchorsFromValues({});
}

void EffectTimeSettingControl::procMove()
{
    // Leaves a 10-pixel margin on each side; drawing, cursor mapping and the context menu's point
    // all offset by 10.
    box = {rect.width - 20, rect.height - 20};
}

bool EffectTimeSettingControl::setTarget(const TimeControlTarget& bound)
{
    // Binding the target that is already bound does nothing and reports false.
    if (bound == target) {
        return false;
    }
    target = bound;
    // The anchors are rebuilt from the item's stored curve.
    setControlPoints(target.item->curve);
    // The cursor line shows at once, not only after the cursor next moves.
    const auto& scene = editService().getCurrentScene();
    cursorRatio = scene ? cursorRatioAt(scene->editState.cursorFrame) : -1.0f;
    procPaint();
    return true;
}

bool EffectTimeSettingControl::clearTarget()
{
    if (!isBound()) {
        return false;
    }
    // hover is cleared too, so no highlight or menu index refers to anchors that are gone.
    target = {};
    hover = {};
    anchors.clear();
    procPaint();
    return true;
}

void EffectTimeSettingControl::setControlPoints(const std::vector<double>& values)
{
    anchors = TimeCurve::anchorsFromValues(values);
}

float EffectTimeSettingControl::cursorRatioAt(int frame) const
{
    // Needs a bound target. A frame outside the object gives -1, which procPaint and
    // showCursorFrame treat as no cursor. Example: object 100 to 200 with frame 150 gives 0.5. A
    // zero-length object divides by 1.
    const Edit::Object& object = *target.object;
    if (frame < object.start || frame > object.end) {
        return -1.0f;
    }
    return static_cast<float>(frame - object.start) / static_cast<float>(std::max(object.end - object.start, 1));
}

void EffectTimeSettingControl::showCursorFrame(int frame)
{
    if (!isBound()) {
        return;
    }
    const float ratio = cursorRatioAt(frame);
    // Repaints only when the line is or was inside the object, so moves that stay outside draw
    // nothing.
    if (ratio >= 0.0f || cursorRatio >= 0.0f) {
        cursorRatio = ratio;
        procPaint();
    }
}

void EffectTimeSettingControl::moveCursorFrame(int x)
{
    if (!isBound()) {
        return;
    }
    const Edit::Object& object = *target.object;
    const int length = object.end - object.start;
    // x minus the margin is scaled from the box width to the object's frame length. Example: box
    // width 400, object 100 to 300 and x 210 give (200 * 200) / 400 = 100, so frame 200.
    const float offset = static_cast<float>((x - 10) * length) / static_cast<float>(std::max(box.width, 1));
    // Rounded and clamped into the object, so clicks in the margins pick its first or last frame.
    const int frame = std::clamp(object.start + static_cast<int>(std::lround(offset)), object.start, object.end);
    editService().getFocus().setCursorFrame(frame);
}

bool EffectTimeSettingControl::hitTest(int x, int y)
{
    // The position is kept so endDrag can recompute hover where the pointer ended.
    lastX_ = x;
    lastY_ = y;
    const TimeCurve::Hit hit = isBound() ? TimeCurve::hitTest(anchors, box, x, y) : TimeCurve::Hit{};
    // A change is reported only when the part or index differs, which limits repaints to real
    // hover changes.
    if (hit.part == hover.part && hit.index == hover.index) {
        return false;
    }
    hover = hit;
    return true;
}

void EffectTimeSettingControl::procMouseMove(int x, int y)
{
    if (hitTest(x, y)) {
        procPaint();
    }
}

void EffectTimeSettingControl::procMouseLeave()
{
    // Hover stays during a drag; when nothing was hovered, there is nothing to repaint.
    if (dragPart != TimeCurve::Part::None || hover.part == TimeCurve::Part::None) {
        return;
    }
    hover = {};
    procPaint();
}

void EffectTimeSettingControl::procLeftButtonDown(int x, int y)
{
    // Pressing a hovered part starts an anchor drag. The index check rejects a hover that points
    // past the current anchor list.
    if (hover.part != TimeCurve::Part::None && dragPart == TimeCurve::Part::None &&
        static_cast<size_t>(hover.index) < anchors.size()) {
        dragPart = hover.part;
        dragIndex = hover.index;
        // The anchor as it stood at the press is kept for dragAnchor. procMouseDrag's offsets are
        // measured from the press point.
        dragOrigin = anchors[static_cast<size_t>(dragIndex)];
        pressX_ = x;
        pressY_ = y;
        mouseService->getPress().beginDrag(x, y, Window::Cursor::SizeAll);
        Undo::UndoService& undo = undoService();
        // One undo group spans the whole drag: the effect's state is recorded once here and
        // endDrag commits it, so dragTo writes without undo.
        undo.openGroup();
        undo.pushEffectUpdate(target.effect);
        return;
    }
    if (isBound()) {
        // Elsewhere, the press moves the cursor frame. This drag begins at (0, 0), and
        // procMouseDrag passes its dx to moveCursorFrame as the x position.
        mouseService->getPress().beginDrag(0, 0, Window::Cursor::Arrow);
        moveCursorFrame(x);
    }
}

void EffectTimeSettingControl::procMouseDrag(int dx, int dy)
{
    if (dragPart != TimeCurve::Part::None) {
        // Tracks the pointer position for endDrag's hit test.
        lastX_ = pressX_ + dx;
        lastY_ = pressY_ + dy;
        dragTo(dx, dy);
    } else if (isBound()) {
        moveCursorFrame(dx);
    }
}

void EffectTimeSettingControl::procKeyRelease()
{
    endDrag();
}

void EffectTimeSettingControl::procCaptureLost()
{
    endDrag();
}

void EffectTimeSettingControl::endDrag()
{
    // A cursor drag has no anchor drag to end.
    if (dragPart == TimeCurve::Part::None) {
        return;
    }
    dragPart = TimeCurve::Part::None;
    Undo::UndoService& undo = undoService();
    // The group opened at the press is committed once, however many moves came between.
    if (undo.isGroupOpen()) {
        undo.commitUndo();
    }
    hitTest(lastX_, lastY_);
    procPaint();
}

void EffectTimeSettingControl::snap(ControlAnchor& anchor) const
{
    if (!isBound()) {
        return;
    }
    const Edit::Object& object = *target.object;
    const double length = std::max(object.end - object.start, 1);
    // The cursor ratio is always a time candidate. Its -1, used when the cursor is outside the
    // object, lies outside the curve's 0-to-1 range.
    std::vector<double> times{cursorRatio};
    if (owner_.displaySectionTime != 0) {
        for (const int point : object.points) {
            // Section points are divided by the object's length, as procPaint does when drawing
            // them.
            times.push_back(point / length);
        }
    }
    snapTo(anchor.x, times, box.width);
    // Height snapping needs the position option on and at least one section position; without
    // them, even the 0 and 1 edges are no targets.
    if (owner_.displaySectionPosition == 0) {
        return;
    }
    const std::vector<double> positions = target.item->movement->getSectionPositions(object, *target.item);
    if (positions.empty()) {
        return;
    }
    // Of the two edges, only the nearer one is offered: y 0.3 may snap to 0 but never to 1.
    std::vector<double> heights{anchor.y < 0.5 ? 0.0 : 1.0};
    heights.insert(heights.end(), positions.begin(), positions.end());
    snapTo(anchor.y, heights, box.height);
}

void EffectTimeSettingControl::dragTo(double dx, double dy)
{
    // Needs a bound target, two or more anchors and an index still inside the list.
    if (!isBound() || anchors.size() < 2 || static_cast<size_t>(dragIndex) >= anchors.size()) {
        return;
    }
    // The Shift state is read at each move and passed on, and snap runs on the moved anchor.
    TimeCurve::dragAnchor(anchors, static_cast<size_t>(dragIndex), dragPart, dragOrigin, dx, dy, box,
                          Window::isKeyDown(VK_SHIFT), [this](ControlAnchor& anchor) { snap(anchor); });
    // Written without undo, because the press already opened the group.
    writeCurve(false, getControlPoints());
}

void EffectTimeSettingControl::writeCurve(bool withUndo, const std::vector<double>& values)
{
    // Held: the scope's refresh may rebind the window.
    const TimeControlTarget written = target;
    {
        // The section closes at the brace below, after the curve is set and before the repaint. It
        // is flagged with contentChanged and timeWindowRefresh for the target's object.
        Edit::UpdateSection section = editService().createUpdateSection();
        section.contentChanged = true;
        section.timeWindowRefresh = true;
        section.target = written.object;
        // With undo, the effect's state is recorded before setCurve changes it.
        if (withUndo) {
            section.beginUndo();
            undoService().pushEffectUpdate(written.effect);
        }
        written.setCurve(values);
    }
    procPaint();
}

void EffectTimeSettingControl::applyControlPoints(const std::vector<double>& values)
{
    if (!isBound()) {
        return;
    }
    // The anchors come from the values, and those same values are written, so the item stores the
    // preset as given.
    setControlPoints(values);
    writeCurve(true, values);
}

void EffectTimeSettingControl::addControlPoint(double x, double y)
{
    if (!isBound()) {
        return;
    }
    // x and y are curve coordinates from 0 to 1, as procContextMenu computes them.
    TimeCurve::addAnchor(anchors, x, y);
    writeCurve(true, getControlPoints());
}

void EffectTimeSettingControl::deleteControlPoint(int index)
{
    // If deleteAnchor refuses the index, the curve is not written and no undo step is added.
    if (!isBound() || index < 0 || !TimeCurve::deleteAnchor(anchors, static_cast<size_t>(index))) {
        return;
    }
    writeCurve(true, getControlPoints());
}

void EffectTimeSettingControl::procContextMenu(int x, int y)
{
    // Disabled entries stay visible but greyed.
    const auto grey = [](const Window::MenuItem& item, bool enabled) {
        if (!enabled) {
            ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
        }
    };
    const bool bound = isBound();
    // The click in curve coordinates, with y flipped so that up is larger. Example: box 400 by 200
    // and click (210, 60) give x 0.5 and y 1 - 50 / 200 = 0.75.
    const double curveX = static_cast<double>(x - 10) / std::max(box.width, 1);
    const double curveY = 1.0 - static_cast<double>(y - 10) / std::max(box.height, 1);
    // Only a hovered middle point can be deleted; end points and handles give -1.
    const int hovered = hover.part == TimeCurve::Part::MiddlePoint ? hover.index : -1;
    Window::PopupMenu menu;
    grey(menu.insertItem(L"制御点を追加", [this, curveX, curveY] { addControlPoint(curveX, curveY); }), bound);
    // Index 0 stays greyed, as does -1.
    grey(menu.insertItem(L"制御点を削除", [this, hovered] { deleteControlPoint(hovered); }), bound && hovered > 0);
    menu.insertSeparator();
    grey(menu.insertItem(L"コピー", [this] { copyControlPoints(); }), bound);
    grey(menu.insertItem(L"貼り付け", [this] { pasteControlPoints(); }), bound);
    menu.insertSeparator();
    // The window's own menu follows, so its options and base entries appear here too.
    owner_.createWindowMenu(menu);
    menu.show();
}

void EffectTimeSettingControl::drawAnchor(const ControlAnchor& anchor, AnchorHandles handles, TimeCurve::Part highlight)
{
    // Curve to pixels: x runs across the box and y is flipped, both offset by the 10-pixel margin.
    const double px = box.width * anchor.x + 10.0;
    const double py = (1.0 - anchor.y) * box.height + 10.0;
    const double hx = box.width * anchor.hx;
    // Handle offsets are scaled the same way, with y negated because screen y grows downward.
    const double hy = -(box.height * anchor.hy);
    fillCircle(*this, px, py, 4.0f, solidBrush(Brush::Anchor));
    ID2D1Brush* line = solidBrush(highlight != TimeCurve::Part::None ? Brush::AnchorSelect : Brush::Anchor);
    const double length = std::hypot(hx, hy);
    // The incoming handle is drawn mirrored with sign -1, the outgoing one at +h.
    const auto handle = [&](double sign, Brush end) {
        // The line stops 4 pixels short of the handle circle, and handles shorter than that get no
        // line. Example: length 20 gives factor 0.8, so the line ends 16 pixels out.
        if (length >= 4.0) {
            const double factor = 1.0 - 4.0 / length;
            owner->target->DrawLine(at(*this, px, py), at(*this, px + sign * hx * factor, py + sign * hy * factor),
                                    line, 2.0f, nullptr);
        }
        drawCircle(*this, px + sign * hx, py + sign * hy, 3.5f, solidBrush(end));
    };
    if (handles.incoming) {
        handle(-1.0, Brush::AnchorOut);
    }
    if (handles.outgoing) {
        handle(1.0, Brush::AnchorIn);
    }
    // The highlighted part is drawn again, larger, on top.
    switch (highlight) {
    case TimeCurve::Part::HandleOut:
        fillCircle(*this, px + hx, py + hy, 4.5f, solidBrush(Brush::AnchorIn));
        break;
    case TimeCurve::Part::HandleIn:
        fillCircle(*this, px - hx, py - hy, 4.5f, solidBrush(Brush::AnchorOut));
        break;
    case TimeCurve::Part::EndPoint:
    case TimeCurve::Part::MiddlePoint:
        fillCircle(*this, px, py, 5.0f, solidBrush(Brush::AnchorSelect));
        break;
    case TimeCurve::Part::None:
        break;
    }
}

void EffectTimeSettingControl::procPaint()
{
    // Nothing is drawn without a paintable target or a non-empty area.
    if (!canPaint() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const PaintScope scope(*this);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Background));
    const int w = box.width;
    const int h = box.height;
    if (w <= 0 || h <= 0) {
        return;
    }
    fillRectangle(10, 10, w + 11, h + 11, solidBrush(Brush::Grouping));
    drawRectangle(10, 10, w + 11, h + 11, solidBrush(Brush::Border), 1, nullptr);
    ID2D1StrokeStyle* dashed = strokeStyles_.get(0);
    // Dashed half lines run through the middle of the box both ways.
    drawLine(10, (h + 20) / 2, w + 10, (h + 20) / 2, solidBrush(Brush::BorderHalf), 1, dashed);
    drawLine((w + 20) / 2, 10, (w + 20) / 2, h + 10, solidBrush(Brush::BorderHalf), 1, dashed);
    const size_t count = anchors.size();
    // Fewer than two anchors make no curve, so only the empty grid shows.
    if (count < 2) {
        return;
    }
    if (isBound()) {
        const Edit::Object& object = *target.object;
        const double length = std::max(object.end - object.start, 1);
        if (owner_.displaySectionTime != 0) {
            for (const int point : object.points) {
                // A section time line sits at point / length of the width, plus the margin.
                const int x = roundHalfAway(point / length * w) + 10;
                drawLine(x, 10, x, h + 10, solidBrush(Brush::BorderHalf), 1, nullptr);
            }
        }
        if (owner_.displaySectionPosition != 0) {
            for (const double position : target.item->movement->getSectionPositions(object, *target.item)) {
                const int y = roundHalfAway((1.0 - position) * h) + 10;
                drawLine(10, y, w + 10, y, solidBrush(Brush::BorderHalf), 1, nullptr);
            }
        }
    }
    if (cursorRatio >= 0.0f) {
        const int x = roundHalfAway(w * static_cast<double>(cursorRatio)) + 10;
        // The cursor line crosses the full control height, margins included.
        drawLine(x, 0, x, rect.height, solidBrush(Brush::FrameCursor), 1, nullptr);
    }
    // The curve is sampled every 3 pixels: width 300 gives 100 segments, and under 3 pixels there
    // is one point and no line.
    const int samples = w / 3;
    D2D1_POINT_2F previous{};
    for (int j = 0; j <= samples; ++j) {
        const double b = samples == 0 ? 0.0 : static_cast<double>(j) / samples;
        const D2D1_POINT_2F point = at(*this, w * b + 10.0, (1.0 - TimeCurve::curveValue(anchors, b)) * h + 10.0);
        if (j > 0) {
            owner->target->DrawLine(previous, point, solidBrush(Brush::Anchor), 1.0f, nullptr);
        }
        previous = point;
    }
    for (size_t k = 0; k < count; ++k) {
        // The first anchor has no incoming handle and the last has no outgoing one.
        drawAnchor(anchors[k], {.outgoing = k + 1 < count, .incoming = k > 0}, TimeCurve::Part::None);
    }
    // The hovered anchor is drawn last so its highlight sits above the others.
    if (hover.part != TimeCurve::Part::None && static_cast<size_t>(hover.index) < count) {
        const size_t k = static_cast<size_t>(hover.index);
        drawAnchor(anchors[k], {.outgoing = k + 1 < count, .incoming = k > 0}, hover.part);
    }
}

} // namespace Component
