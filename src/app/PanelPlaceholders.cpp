#include "app/PanelPlaceholders.h"

#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

namespace App {

namespace {

struct PanelDefault {
    const wchar_t* title;
    const char* section;
    int32_t kind;
    Window::DefaultLayout layout;
};

constexpr PanelDefault logDefault{L"ログ表示", "Window.log", 1, {0.0f, 0.7f, 1.0f, 1.0f, 4, false}};

} // namespace

PanelPlaceholders::PanelPlaceholders()
{
    // Explorer n counts from 1; only the first is shown by default. None for 0 or less.
    const int explorers =
        System::Singleton<Setting::SettingService>::instance->layout.getValue("ExplorerWindowNum").toInt(1);
    for (int i = 0; i < explorers; ++i) {
        const std::wstring number = std::to_wstring(i + 1);
        add(L"メディアエクスプローラー:" + number, "Window.explorer:" + std::to_string(i + 1), 0,
            {0.0f, 0.0f, 0.2f, 0.7f, 0, i == 0});
    }
    add(logDefault.title, logDefault.section, logDefault.kind, logDefault.layout);
}

void PanelPlaceholders::add(std::wstring title, std::string section, int32_t kind, const Window::DefaultLayout& layout)
{
    definitions_.push_back({std::move(title), std::move(section), kind, layout});
    panels_.push_back(std::make_unique<Panel>(*this, definitions_.size() - 1));
}

Window::WindowClient* PanelPlaceholders::findPanel(const std::wstring& windowId) const
{
    for (const auto& panel : panels_) {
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
    PanelPlaceholders& owner = owner_;
    const size_t index = index_;
    // The old panel writes its placement back before the new one reads it.
    owner.panels_[index].reset();
    owner.panels_[index] = std::make_unique<Panel>(owner, index);
}

} // namespace App
