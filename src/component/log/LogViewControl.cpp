/*
 * Draws the log lines and keeps the view's line count in step with the logger. A timer on the UI
 * loop, armed only while the control is visible and non-empty, polls the logger's change counter;
 * on a change it takes the new count, jumps firstLine to the newest lines and has the owner cap
 * the scroll and repaint. A paint copies the rows in view into a cache under the logger's mutex,
 * then draws them from the bottom up with one solid brush per level colour. While playback runs,
 * both the timer and syncLines hold the count back, so new lines don't redraw the view during
 * play.
 */
#include "component/log/LogViewControl.h"

#include "component/log/LogComponent.h"
#include "control/ControlFonts.h"
#include "render/PlaybackService.h"
#include "resource/TextFormat.h"
#include "system/Exception.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <wrl/client.h>

namespace Component {

namespace {

IDWriteTextFormat* logFormat()
{
    return Control::ControlFonts::get()[Resource::TextFormatList::Log].createResource();
}

// Row height in whole pixels, at least 1 because procMove and the owner's drag divide by it.
int formatLineHeight()
{
    return std::max(
        static_cast<int>(std::ceil(Control::ControlFonts::get()[Resource::TextFormatList::Log].getHeight())), 1);
}

// A missing playback service counts as not playing.
bool isPlaying()
{
    const auto* playback = System::Singleton<Render::PlaybackService>::find();
    return playback != nullptr && playback->isPlaying();
}

} // namespace

std::wstring makeLogDisplayText(const std::string& line)
{
    static constexpr std::string_view head = "<lambda";
    static constexpr std::string_view tail = ">::operator ()";
    static constexpr std::string_view shown = "<lambda>";
    std::string text = line;
    // Searches resume after the inserted text, so each lambda in a line shrinks; a head with no
    // tail after it ends the loop and leaves the rest as it is.
    size_t at = text.find(head);
    while (at != std::string::npos) {
        // At least one character of the generated name lies between the two.
        const size_t end = text.find(tail, at + head.size() + 1);
        if (end == std::string::npos) {
            break;
        }
        text.replace(at, end + tail.size() - at, shown);
        at = text.find(head, at + shown.size());
    }
    return System::ansiToWide(text);
}

LogViewControl::LogViewControl(Window::WindowControlContainer& container, LogComponent& owner, System::Logger& logger,
                               Sync::WaitHandleRegistry& loop)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), lineHeight(formatLineHeight()), owner_(owner), logger_(logger),
      timer_(loop, [this] { onTimer(); })
{
    // The control takes no mouse input; the owning window handles the wheel, the drag and the
    // menu.
    mouseService->removeMouse(this);
}

void LogViewControl::procMove()
{
    // One extra row covers a partly shown top row: 100 pixels at 16 per row gives 7.
    visibleCount = rect.height / lineHeight + 1;
    const bool active = visible && rect.width > 0 && rect.height > 0;
    // The timer is armed or cleared only when the state changes.
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        timer_.setInterval(refreshInterval);
    } else {
        timer_.clear();
    }
}

void LogViewControl::onTimer()
{
    // The change stays pending: seenCounter_ is not updated, so the first tick after playback
    // picks it up.
    if (isPlaying()) {
        return;
    }
    const int counter = logger_.getChangeCount();
    if (counter == seenCounter_) {
        return;
    }
    seenCounter_ = counter;
    {
        const std::lock_guard lock(logger_.getMutex());
        total = static_cast<int>(logger_.getViewLines().size());
    }
    // Jumps to the newest lines; updateScroll then pulls this back to total - visibleCount.
    firstLine = total;
    owner_.updateScroll();
    owner_.repaint();
}

void LogViewControl::syncLines()
{
    cache_.clear();
    const std::lock_guard lock(logger_.getMutex());
    const auto& lines = logger_.getViewLines();
    // While playing, a repaint shows the lines of the last refresh: the new ones wait for the timer.
    if (!isPlaying() || total > static_cast<int>(lines.size())) {
        // During play the count can still shrink, as after a clear, which keeps the indexes within
        // the lines.
        total = static_cast<int>(lines.size());
    }
    const size_t start = static_cast<size_t>(std::max(total - firstLine - visibleCount, 0));
    for (size_t i = start; i < static_cast<size_t>(total) && cache_.size() < static_cast<size_t>(visibleCount); ++i) {
        cache_.push_back({lines[i].type, lines[i].text});
    }
}

void LogViewControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Background));
    syncLines();
    IDWriteTextFormat* format = logFormat();
    // One brush per colour, made at most once per paint.
    std::map<unsigned, Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>> brushes;
    for (size_t e = 0; e < cache_.size(); ++e) {
        // Lines without a type draw white.
        const unsigned color = cache_[e].type != nullptr ? cache_[e].type->color : 0xFFFFFF;
        auto& brush = brushes[color];
        if (!brush) {
            // The 0xRRGGBB value splits into bytes: 0x4080C0 gives about 0.25, 0.5 and 0.75.
            const D2D1_COLOR_F rgb{static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                                   static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                                   static_cast<float>(color & 0xFF) / 255.0f, 1.0f};
            const HRESULT result = owner->target->CreateSolidColorBrush(rgb, brush.GetAddressOf());
            if (FAILED(result)) {
                throw System::Exception::fromHResult("CreateSolidColorBrush", "Component::LogViewControl::procPaint",
                                                     result);
            }
        }
        const std::wstring text = makeLogDisplayText(cache_[e].text);
        // Row e counts up from the bottom; e = 0 has its top at rect.height - lineHeight.
        const int y = rect.height - static_cast<int>(e) * lineHeight - lineHeight;
        drawText(text.c_str(), format, brush.Get(), 0, y, 0, lineHeight);
    }
}

} // namespace Component
