/*
 * Builds one empty render-target panel for each entry of a fixed table, so the window service can
 * place, float and dock them by window id. Each panel keeps its owner and an index, and reads its
 * title, section, kind and layout from the definition at that index. The definitions and the
 * panels grow in step, so one index names both. findPanel walks the panels by id, and
 * recreateClient swaps a fresh panel into the same slot.
 */
#include "app/PanelPlaceholders.h"

#include "window/WindowService.h"

namespace App {

namespace {

struct PanelDefault {
    const wchar_t* title;
    const char* section;
    int32_t kind;
    Window::DefaultLayout layout;
};

// In the order the panels are built.
constexpr PanelDefault panelDefaults[] = {
    {L"時間制御編集", "Window.setting.time", 2, {0.5f, 0.7f, 0.8f, 1.0f, 3, false}},
    {L"テキスト編集", "Window.setting.text", 2, {0.5f, 0.7f, 0.8f, 1.0f, 3, false}},
    {L"シーンリスト", "Window.scene.list", 1, {0.0f, 0.7f, 0.2f, 1.0f, 0, true}},
    {L"オブジェクトリスト", "Window.object.list", 1, {0.8f, 0.0f, 1.0f, 0.3f, 1, true}},
};

} // namespace

PanelPlaceholders::PanelPlaceholders()
{
    for (const PanelDefault& panel : panelDefaults) {
        add(panel.title, panel.section, panel.kind, panel.layout);
    }
}

// A deque keeps earlier definitions in place as it grows, so the strings that existing panels were
// built from stay valid.
void PanelPlaceholders::add(std::wstring title, std::string section, int32_t kind, const Window::DefaultLayout& layout)
{
    definitions_.push_back({std::move(title), std::move(section), kind, layout});
    // The new definition's index, so slot i of panels_ always belongs to definition i.
    panels_.push_back(std::make_unique<Panel>(*this, definitions_.size() - 1));
}

Window::WindowClient* PanelPlaceholders::findPanel(const std::wstring& windowId) const
{
    for (const auto& panel : panels_) {
        // A slot is null only while recreateClient is swapping it.
        if (panel && windowId == panel->windowId) {
            return panel.get();
        }
    }
    return nullptr;
}

PanelPlaceholders::Panel::Panel(PanelPlaceholders& owner, size_t index)
    : WindowClientRenderTarget(owner.definitions_[index].title.c_str(), owner.definitions_[index].section,
                               owner.definitions_[index].layout, owner.definitions_[index].kind),
      owner_(owner), index_(index)
{
}

void PanelPlaceholders::Panel::procPaint()
{
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
    fillBackground(solidBrush(Brush::Background));
}

void PanelPlaceholders::Panel::recreateClient()
{
    // Copied out first, because resetting the slot destroys this panel and its members with it.
    PanelPlaceholders& owner = owner_;
    const size_t index = index_;
    // The old panel writes its placement back before the new one reads it.
    owner.panels_[index].reset();
    owner.panels_[index] = std::make_unique<Panel>(owner, index);
}

} // namespace App
