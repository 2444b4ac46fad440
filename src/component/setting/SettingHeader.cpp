/*
 * Draws the setting window's section gauge and handles the mouse on it, and builds the header that
 * holds the gauge beside an add-filter button. The gauge lays the shown object's frames along a
 * bar barWidth pixels wide. frameToX and frameAt convert between frames and x, pointFrame turns a
 * point number into a frame, and hitTestPoint finds a point within 8 pixels of the mouse. The
 * mouse handlers call updateMetrics before converting any x, then move the scene's cursor through
 * the edit service's focus. Painting reads the section count, index and view mode from the setting
 * component singleton. The header passes wheel steps and right clicks to the gauge, and enables
 * its button only while updateObject holds an object.
 */
#include "component/setting/SettingHeader.h"

#include "component/common/EffectMenus.h"
#include "component/setting/SettingComponent.h"
#include "control/ButtonControl.h"
#include "control/ControlFonts.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "media/VectorIcon.h"
#include "resource/TextFormat.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/BaseMenu.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Null when the setting window does not exist; every caller checks before use.
Component::SettingComponent* settingWindow()
{
    return System::Singleton<Component::SettingComponent>::find();
}

} // namespace

namespace Control {

namespace {

using Cursor = Window::Cursor;

Edit::EditService* editService()
{
    return System::Singleton<Edit::EditService>::find();
}

// "mm:ss.cc" with a leading "-" for negative times.
std::wstring formatShortTime(double seconds)
{
    // Minutes are not wrapped into hours: 3725 s gives "62:05.00".
    const double magnitude = std::fabs(seconds);
    const auto whole = static_cast<int64_t>(magnitude);
    // Centiseconds are truncated: -75.437 gives whole 75 and 7543 % 100 = 43, so the text is
    // "-01:15.43".
    const auto centis = static_cast<int64_t>(magnitude * 100) % 100;
    wchar_t text[64];
    std::swprintf(text, 64, L"%ls%02lld:%02lld.%02lld", seconds < 0 ? L"-" : L"", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60), static_cast<long long>(centis));
    return text;
}

// Frames times videoScale over videoRate: 90 frames at rate 30 and scale 1 give 3.0 s.
double framesToSeconds(int64_t frames)
{
    const auto* edit = editService();
    const auto& scene = edit ? edit->getCurrentScene() : nullptr;
    // Without a scene or with a non-positive rate the result is 0 rather than a division by zero.
    if (!scene || scene->videoRate <= 0) {
        return 0.0;
    }
    return static_cast<double>(frames) * scene->videoScale / scene->videoRate;
}

// lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int roundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

// The same format measures the digit height in updateMetrics and draws the times in procPaint, so
// the text row and the bar bottom stay consistent.
IDWriteTextFormat* gaugeFormat()
{
    return ControlFonts::get()[Resource::TextFormatList::Control].createResource();
}

} // namespace

// With a null object only the pointer is cleared; startFrame and frameCount keep the last object's
// values.
void SettingHeaderGaugeControl::setObject(const Edit::Object* shown)
{
    object = shown;
    if (object) {
        startFrame = object->start;
        // Both ends are inclusive: start 10 and end 19 give 10 frames.
        frameCount = object->end - object->start + 1;
    }
}

// The bar layout scales with the control height. A height of 24 gives barTop round(3) + 2 = 5,
// leftMargin 6 and textOffset round(5.33) = 5.
void SettingHeaderGaugeControl::procMove()
{
    const int h = rect.height;
    barTop = roundHalfAway(h * 0.125) + 2;
    leftMargin = roundHalfAway(h * 0.25);
    textOffset = roundHalfAway(h / 4.5);
}

// Must run after any size or margin change. Every handler that converts x calls it first, because
// barWidth and barBottom are only cached here.
void SettingHeaderGaugeControl::updateMetrics()
{
    barWidth = std::max(0, rect.width - 2 * leftMargin);
    // Leaves a row under the bar one digit high for the time texts, clamped at 0 for short
    // controls.
    barBottom = std::max(0, rect.height - textOffset - measureText(gaugeFormat(), L"0").height);
}

// The first frame maps to x 0 and the last to barWidth - 1, linearly. With barWidth 101 and 11
// frames, offset 5 maps to 5 * 100 / 10 = 50.
int SettingHeaderGaugeControl::frameToX(int frame) const
{
    const int64_t offset = static_cast<int64_t>(frame) - startFrame;
    if (offset < 0 || offset >= frameCount) {
        return -1;
    }
    // A single frame or a bar under 2 pixels would divide by zero, so any frame inside the object
    // maps to 0.
    if (barWidth < 2 || frameCount < 2) {
        return 0;
    }
    return static_cast<int>(offset * (barWidth - 1) / (frameCount - 1));
}

// The inverse of frameToX, but it takes x in gauge coordinates, so leftMargin is subtracted first.
// The result is not clamped to the object; callers clamp it.
int SettingHeaderGaugeControl::frameAt(int x) const
{
    if (barWidth < 2 || frameCount < 2) {
        return 0;
    }
    // Adding half the bar width rounds to the nearer frame. With leftMargin 6, barWidth 101 and 11
    // frames, x 61 gives (55 * 10 + 50) / 100 = 6.
    return static_cast<int>((static_cast<int64_t>(x - leftMargin) * (frameCount - 1) + barWidth / 2) / (barWidth - 1));
}

// Point 0 is the start, points 1..n add the stored offsets to object->start, and anything past n
// is the frame after the end. With start 100, end 199 and points {30, 60}, k = 1 gives 130, k = 2
// gives 160 and k = 3 gives 200.
int SettingHeaderGaugeControl::pointFrame(int k) const
{
    if (!object || k <= 0) {
        return startFrame;
    }
    const int n = static_cast<int>(object->points.size());
    // The k - 1 index is safe because k >= 1 here and k <= n is checked.
    return k <= n ? object->start + object->points[static_cast<size_t>(k - 1)] : object->end + 1;
}

// Finds the section containing the frame under x, then chooses the nearer of that section's two
// bounding points.
int SettingHeaderGaugeControl::hitTestPoint(int x) const
{
    if (!object) {
        return -1;
    }
    const int g = startFrame + frameAt(x);
    const int s = object->getSectionIndex(g);
    // On a tie the section's own first point s wins.
    const int nearer = std::abs(pointFrame(s + 1) - g) < std::abs(pointFrame(s) - g) ? s + 1 : s;
    const int frame = pointFrame(nearer);
    // The frames under x - 8 and x + 8 set the accepted window, so the 8-pixel tolerance holds at
    // any zoom of frames per pixel.
    const int low = startFrame + frameAt(x - 8);
    const int high = startFrame + frameAt(x + 8);
    return low <= frame && frame <= high ? nearer : -1;
}

// Tracks two hover states: the point under the mouse, and, outside Shown mode, the section under
// it. It repaints only when either one changes.
void SettingHeaderGaugeControl::procMouseMove(int x, int)
{
    if (!object) {
        return;
    }
    updateMetrics();
    const int point = hitTestPoint(x);
    // Compared before hoveredPoint is overwritten, so a change is seen.
    bool repaint = point != hoveredPoint;
    hoveredPoint = point;
    const auto* setting = settingWindow();
    int section = -1;
    // In Shown mode the painted section follows the setting window's own index, so the hovered
    // section stays -1.
    if (setting &&
        Component::sectionViewModeOf(setting->settings.sectionViewMode) != Component::SectionViewMode::Shown) {
        // Clamped into 0..sectionCount - 1 so a frame past either end still marks the first or
        // last section.
        section =
            std::clamp(object->getSectionIndex(startFrame + frameAt(x)), 0, std::max(0, setting->sectionCount - 1));
    }
    repaint = repaint || section != hoveredSection;
    hoveredSection = section;
    // The arrow is not restored here; procMouseDrag sets it while dragging.
    if (hoveredPoint >= 0) {
        mouseService->getCursors().setCursor(Cursor::Hand);
    }
    if (repaint) {
        procPaint();
    }
}

// Clears the hover marks and repaints only when something was actually cleared.
void SettingHeaderGaugeControl::procMouseLeave()
{
    bool repaint = false;
    if (hoveredPoint != -1) {
        hoveredPoint = -1;
        repaint = true;
    }
    // The section under a right click stays marked while its menu is open.
    if (!Window::PopupMenu::isTracking() && hoveredSection != -1) {
        hoveredSection = -1;
        repaint = true;
    }
    if (repaint) {
        procPaint();
    }
}

// A press near a point jumps the cursor to that point. Otherwise the cursor follows the press x,
// and both cases start a drag.
void SettingHeaderGaugeControl::procLeftButtonDown(int x, int)
{
    if (!object) {
        return;
    }
    updateMetrics();
    // Drags report only deltas from the press, so the press x is kept to rebuild the absolute
    // position.
    pressX_ = x;
    hoveredPoint = hitTestPoint(x);
    // hoveredPoint is set from this press so a click works even without a preceding move event.
    if (hoveredPoint >= 0) {
        mouseService->getPress().beginDrag(x, 0, Cursor::Hand);
        if (auto* edit = editService()) {
            // The end point n + 1 is one frame past the object, so the clamp brings it back to
            // object->end.
            edit->getFocus().setCursorFrame(std::clamp(pointFrame(hoveredPoint), object->start, object->end));
        }
        return;
    }
    mouseService->getPress().beginDrag(x, 0, Cursor::Arrow);
    setCursorFromX(x);
}

// Even a drag that began on a point moves the cursor freely along the bar from there.
void SettingHeaderGaugeControl::procMouseDrag(int dx, int)
{
    mouseService->getCursors().setCursor(Cursor::Arrow);
    setCursorFromX(pressX_ + dx);
}

// Sets the scene cursor to the frame under x, clamped to the object's start and end.
void SettingHeaderGaugeControl::setCursorFromX(int x)
{
    if (!object) {
        return;
    }
    updateMetrics();
    // frameAt would give 0 here, so nothing is moved rather than jumping to the start.
    if (barWidth < 2 || frameCount < 2) {
        return;
    }
    if (auto* edit = editService()) {
        edit->getFocus().setCursorFrame(std::clamp(startFrame + frameAt(x), object->start, object->end));
    }
}

// Only objects placed on a layer (layer != -1) get a tooltip, and only over a hovered point.
void SettingHeaderGaugeControl::procHover()
{
    if (!object || object->layer == -1 || hoveredPoint < 0) {
        return;
    }
    const int frame = pointFrame(hoveredPoint);
    // Shows the scene time of the point, then in brackets its time relative to the object start.
    const std::wstring text = System::formatTimeCentisecond(framesToSeconds(frame)) + L" ( " +
                              formatShortTime(framesToSeconds(static_cast<int64_t>(frame) - object->start)) + L" )";
    POINT point{};
    ::GetCursorPos(&point);
    // Shifted down by the cursor height so the tip does not sit under the pointer.
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(point, text.c_str(), -1);
}

// Draws a vertical line through the bar and a diamond of radius 2 centred in the strip above it.
// The half-pixel offset centres both shapes on the pixel column.
void SettingHeaderGaugeControl::drawPoint(int x, Brush brush)
{
    drawLine(x, barTop, x, barBottom, solidBrush(brush), 1, nullptr);
    const float cx = static_cast<float>(x) + 0.5f;
    // cy is the middle of the strip above the bar, which is barTop high.
    const float cy = static_cast<float>(barTop) / 2.0f - 0.5f;
    const D2D1_POINT_2F diamond[] = {{cx - 2, cy}, {cx, cy - 2}, {cx + 2, cy}, {cx, cy + 2}};
    fillPath(diamond, solidBrush(brush));
}

// Draws the downward triangle above the bar that marks point k. k at or past the section count
// draws at the bar's right end. A point outside the object draws nothing.
void SettingHeaderGaugeControl::drawMarker(int k, Brush brush)
{
    const auto* setting = settingWindow();
    const int count = setting ? setting->sectionCount : 1;
    // Without a setting window count is 1, so every k >= 1 lands at the right end.
    int x = barWidth - 1;
    if (k < count) {
        x = frameToX(pointFrame(k));
        if (x < 0) {
            return;
        }
    }
    // The triangle is about 2 * barTop wide and reaches from y 1 to the bar's top.
    const D2D1_POINT_2F triangle[] = {{static_cast<float>(x - barTop + 2), 1.0f},
                                      {static_cast<float>(x + barTop - 1), 1.0f},
                                      {static_cast<float>(x) + 0.5f, static_cast<float>(barTop)}};
    fillPath(triangle, solidBrush(brush));
}

// Paints in back-to-front order: the strip, bar and highlighted section, then the edges and points
// over them, then the hovered point, the markers, the texts and finally the cursor line on top.
void SettingHeaderGaugeControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Grouping));
    updateMetrics();
    if (barWidth <= 0) {
        return;
    }
    // Moves the origin to the bar's left end, so every following coordinate is bar-relative, as
    // frameToX returns.
    Media::RenderTarget::origin = {rect.x + leftMargin, rect.y + textOffset};
    const int w = barWidth;
    fillRectangle(0, 0, w, barTop, solidBrush(Brush::Background));
    fillRectangleHorizontalGradient(0, barTop, w, barBottom, styleBrushes->gradient(Brush::ObjectVideo));
    IDWriteTextFormat* format = gaugeFormat();
    // Right-aligns text at rightEdge on the row below the bar and returns its left edge, so texts
    // can be chained leftwards.
    const auto drawRightText = [&](const std::wstring& text, int rightEdge, Brush brush) {
        const int width = measureText(format, text).width;
        drawText(text.c_str(), format, solidBrush(brush), rightEdge - width, barBottom - 1, width,
                 rect.height - barBottom);
        return rightEdge - width;
    };
    // Draws the object's start and end as the bar's left and right borders.
    const auto edges = [&] {
        drawLine(0, 0, 0, barBottom, solidBrush(Brush::Border), 1, nullptr);
        drawLine(w - 1, 0, w - 1, barBottom, solidBrush(Brush::Border), 1, nullptr);
    };
    const auto* setting = settingWindow();
    // Without an object or setting window only placeholder times are drawn, in the disabled
    // colour.
    if (!object || !setting) {
        edges();
        drawRightText(L"--:--.-- / --:--.--", w - 1, Brush::TextDisable);
        return;
    }
    const Component::SectionViewMode mode = Component::sectionViewModeOf(setting->settings.sectionViewMode);
    const int count = setting->sectionCount;
    // The hovered section wins. Otherwise, in Shown mode with at least two sections, the window's
    // current section is filled.
    int highlighted = hoveredSection;
    if (highlighted < 0 && mode == Component::SectionViewMode::Shown && count >= 2 && setting->sectionIndex != -1) {
        highlighted = setting->sectionIndex;
    }
    if (highlighted >= 0) {
        const int left = std::max(0, frameToX(pointFrame(highlighted)));
        // The last section runs to the right border, and a next point outside the object (x of -1)
        // is treated the same way.
        const int right = highlighted + 1 >= count ? w - 1 : frameToX(pointFrame(highlighted + 1));
        fillRectangle(left, barTop, right < 0 ? w - 1 : right, barBottom, solidBrush(Brush::ObjectVideoSelect));
    }
    edges();
    int previous = -1;
    // Points 1..count - 1 are the middle points. Point 0 and the end are the bar edges already
    // drawn.
    for (int k = 1; k < count; ++k) {
        const int x = frameToX(pointFrame(k));
        // Several points on one pixel column are drawn once.
        if (x >= 0 && x != previous) {
            drawPoint(x, Brush::Border);
        }
        previous = x;
    }
    const int n = static_cast<int>(object->points.size());
    // The start and end points have no diamond, so hovering them recolours the matching edge.
    if (hoveredPoint == 0) {
        drawLine(0, 0, 0, barBottom, solidBrush(Brush::BorderSelect), 1, nullptr);
    } else if (hoveredPoint == n + 1) {
        drawLine(w - 1, 0, w - 1, barBottom, solidBrush(Brush::BorderSelect), 1, nullptr);
    } else if (hoveredPoint > 0) {
        drawPoint(frameToX(pointFrame(hoveredPoint)), Brush::BorderSelect);
    }
    // A marker turns to the selection colour when its point is the hovered one.
    const auto markerBrush = [&](int k) { return k == hoveredPoint ? Brush::BorderSelect : Brush::ObjectSection; };
    drawMarker(setting->sectionIndex, markerBrush(setting->sectionIndex));
    // In Shown mode both ends of the shown section get a marker, otherwise only the current point.
    if (mode == Component::SectionViewMode::Shown) {
        drawMarker(setting->sectionIndex + 1, markerBrush(setting->sectionIndex + 1));
    }
    // The object length is drawn at the right end, and the cursor text goes to the left of it.
    const int lengthStart = drawRightText(L" " + formatShortTime(framesToSeconds(frameCount)), w - 1, Brush::Text);
    // A cursor outside the object still shows its relative time, but greyed.
    const bool inside = object->start <= cursorFrame && cursorFrame <= object->end;
    drawRightText(formatShortTime(framesToSeconds(static_cast<int64_t>(cursorFrame) - object->start)) + L" /",
                  lengthStart, inside ? Brush::Text : Brush::TextDisable);
    // frameToX returns -1 outside the object, so the cursor line appears only while the cursor is
    // inside it.
    const int cursorX = frameToX(cursorFrame);
    if (cursorX >= 0) {
        drawLine(cursorX, 0, cursorX, barBottom, solidBrush(Brush::FrameCursor), 1, nullptr);
    }
}

// Builds the right-click menu of section commands for the setting window's object. Each command
// captures the object and the state at open time.
void SettingHeaderGaugeControl::showSectionMenu()
{
    auto* setting = settingWindow();
    if (!setting) {
        return;
    }
    Window::PopupMenu menu;
    // Without either the gauge's or the window's object, the window's own menu is shown instead.
    if (!object || !setting->getObject()) {
        setting->createWindowMenu(menu);
        menu.show();
        return;
    }
    // The commands hold the shared object, frame and index captured now, so they act on what was
    // shown when the menu opened.
    const std::shared_ptr<Edit::Object> shown = setting->getObject();
    const int n = static_cast<int>(shown->points.size());
    const int frame = cursorFrame;
    const int sectionIndex = setting->sectionIndex;
    // In Shown mode the length command applies to the current section, otherwise to the section
    // under the right click. procMouseLeave keeps that section marked while the menu tracks.
    const int lengthSection =
        Component::sectionViewModeOf(setting->settings.sectionViewMode) == Component::SectionViewMode::Shown
            ? sectionIndex
            : hoveredSection;
    // Greys an item by its command id when its condition fails.
    const auto grey = [](const Window::MenuItem& item, bool enabled) {
        if (!enabled) {
            ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
        }
    };
    // Enabled only when the cursor frame lies inside a section of the object.
    grey(menu.insertItem(L"カーソル位置に中間点を追加",
                         [shown, frame] { Edit::EditCommand::createSection(shown, frame); }),
         shown->isInsideSection(frame));
    // Only middle points 1..n can be deleted; the start and end points cannot.
    grey(menu.insertItem(L"中間点を削除",
                         [shown, sectionIndex] { Edit::EditCommand::deleteSection(shown, sectionIndex); }),
         sectionIndex >= 1 && sectionIndex <= n);
    menu.insertSeparator();
    // Even spacing needs at least two sections.
    grey(menu.insertItem(L"中間点を均等配置", [shown] { Edit::EditCommand::changeSectionSpaceEvenly(shown); }),
         setting->sectionCount >= 2);
    // Enabled only when a section was chosen, either current or hovered.
    grey(menu.insertItem(L"選択区間の長さを変更",
                         [shown, lengthSection] { Edit::EditCommand::changeSectionLength(shown, lengthSection); }),
         lengthSection != -1);
    // When the menu closes, the kept section mark is dropped and the gauge repainted.
    menu.show([this] {
        hoveredSection = -1;
        procPaint();
    });
}

} // namespace Control

namespace Component {

// Every child rectangle comes from height alone. For height 32, height / 4 is 8 and height / 4 * 3
// / 2 - height is -20.
SettingHeader::SettingHeader(Window::WindowControlContainer& container, int32_t x, int32_t y, int32_t width,
                             int32_t height)
    : WindowControlRenderTarget(container, x, y, width, height), gauge(children, 0, 0, height / 4 * 3 / 2 - height, 0),
      buttonArea(children, height / 4 * 3 / 2 - height, height / 4, 0, -(height / 4)),
      addFilterButton(buttonArea, 0, 0, height - 2 * (height / 4), 0)
{
    acceptsContextMenu = true;
    acceptsWheel = true;
    // Removes the button area from the mouse service's handling.
    mouseService->removeMouse(&buttonArea);
    addFilterButton.icon = &Media::Icons::plus;
    addFilterButton.framed = true;
    addFilterButton.toolTipText = L"フィルタ効果を追加";
    // The button starts disabled, and updateObject enables it once an object is shown.
    addFilterButton.acceptsMouse = false;
    addFilterButton.clickCallback = [this](Control::ButtonControl&) { showAddFilterMenu(); };
}

// Opens the effect menu filtered by the media the object's filters apply to. It does nothing
// without an object or with an object that has no effects.
void SettingHeader::showAddFilterMenu()
{
    auto* setting = settingWindow();
    const std::shared_ptr<Edit::Object> object = setting ? setting->getObject() : nullptr;
    if (!object || object->effects.empty()) {
        return;
    }
    const auto& effects = object->effects;
    // The media comes from the first effect's target unless the exception below applies.
    uint8_t media = effects.front()->target;
    // A media object that carries video and audio takes the filters of what its output makes.
    if (effects.front()->kind == Effect::EffectBase::KindInput && effects.size() >= 2 &&
        media == Effect::EffectBase::TargetVideoAudio) {
        media = effects[1]->media;
    }
    Window::PopupMenu menu;
    Component::insertEffectMenu(menu, object, Effect::EffectService::SelectorEffect, media, nullptr);
    menu.show();
}

// Each wheel message moves one frame whatever the delta's size: positive goes back and negative
// goes forward, clamped to the object's range.
void SettingHeader::procMouseWheel(int, int, int delta)
{
    const Edit::Object* object = gauge.object;
    auto* edit = System::Singleton<Edit::EditService>::find();
    if (!object || !edit || !edit->getCurrentScene()) {
        return;
    }
    const int current = edit->getCurrentScene()->editState.cursorFrame;
    const int frame = std::clamp(delta > 0 ? current - 1 : current + 1, object->start, object->end);
    // At either end the clamp leaves the frame unchanged, and no cursor update is sent.
    if (frame != current) {
        edit->getFocus().setCursorFrame(frame);
    }
}

// Right clicks anywhere on the header open the gauge's section menu.
void SettingHeader::procContextMenu(int, int)
{
    gauge.showSectionMenu();
}

// Fills the header background first, then paints every child over it in container order.
void SettingHeader::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Grouping));
    for (Window::WindowControl* child : children.controls) {
        child->procPaint();
    }
}

// Shows the object in the gauge and repaints it. The button is repainted only when its enabled
// state flips.
void SettingHeader::updateObject(const Edit::Object* object)
{
    gauge.setObject(object);
    gauge.procPaint();
    const bool enabled = object != nullptr;
    if (addFilterButton.acceptsMouse != enabled) {
        addFilterButton.acceptsMouse = enabled;
        addFilterButton.procPaint();
    }
}

} // namespace Component
