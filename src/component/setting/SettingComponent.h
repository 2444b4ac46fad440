#pragma once

#include "component/setting/SettingHeader.h"
#include "component/setting/SettingSection.h"
#include "control/ScrollBarControl.h"
#include "control/SmallControls.h"
#include "event/EventInstance.h"
#include "setting/Defaults.h"
#include "system/Config.h"
#include "system/Timer.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <memory>
#include <optional>
#include <vector>

namespace Edit {
class EditService;
class Object;
} // namespace Edit
namespace Effect {
class EffectBase;
}
namespace Window {
class BaseMenu;
}

namespace Component {

class EffectSetting;

// The object setting window "オブジェクト設定": the header with the section gauge, one effect panel
// per effect of the focused object (an input effect's panel carries its output effect) and a
// vertical scroll bar. It follows the focus, the cursor and content changes, and owns the section
// indices, the "Setting" options and the effect clipboard other windows read. A process-wide
// singleton; UI thread only.
class SettingComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
public:
    // The "Setting" section of the main settings.
    struct Settings {
        int sectionViewMode = static_cast<int>(SectionViewMode::Shown);
        int slideMouseHidden = 0;
        int sliderButtonHidden = 0;
        int sliderCursorHidden = 0;
        int sliderMoveMode = Setting::Defaults::sliderMoveMode;
        int sliderMoveRatio = Setting::Defaults::sliderMoveRatio;
        int displayPositionByFrame = 0;
        int sliderDirectMove = Setting::Defaults::sliderDirectMove;
    };

    SettingComponent();
    ~SettingComponent() override;

    void procMouseDrag(int dx, int dy) override;
    void procRightButtonDown(int x, int y) override;
    void procMouseWheel(int x, int y, int delta) override;
    void procPaint() override;
    void procMove() override;
    void createWindowMenu(Window::BaseMenu& menu) override;
    void setVisible(bool show) override;
    void recreateClient() override;

    // Shows the object, or nothing; the object already shown changes nothing.
    void setObject(const std::shared_ptr<Edit::Object>& object);
    void updateFrame(int frame);
    void updateSection(int frame);
    // Every item control shows the values of the current section.
    void updateSectionValues();
    // A section anchor clicked in the preview: the section holding its point's frame becomes the
    // current one, its values shown; when it changed, the section listeners redraw the anchors.
    void showSectionAt(int frame);
    // The section after the current one is part of the current section's display.
    bool showsNextSection() const;
    void createPanels();
    // Stacks the panels and their rows; the total is the panels' height.
    void layoutPanels();
    void clearPanels();
    void updateScroll(int position);
    void scrollTo(int position);

    // The refreshes closing edit scopes ask for.
    void invalidateSections() { sectionCount = 0; }
    // Drops the panels and builds them again for the shown object.
    void rebuildPanels();
    // Enable and lock buttons and item values follow the effects again.
    void refreshPanels();
    // List 9: the shown object (or the whole scene) changed.
    void procContentChanged(const std::shared_ptr<Edit::Object>& object);

    const std::shared_ptr<Edit::Object>& getObject() const { return object_; }
    const std::vector<std::unique_ptr<EffectSetting>>& getPanels() const { return panels_; }
    // The panels' rows repaint after a panel changed its height.
    void relayout();
    void swapPanels(size_t first, size_t second);
    int getScrollPosition() const { return position_; }
    int getTotalHeight() const { return totalHeight_; }
    int getHeaderHeight() const { return headerHeight_; }
    SettingHeader& getHeader() { return header_; }

    Settings settings;
    int sectionIndex = 0;
    int pointIndex = 0;
    // 0: not computed.
    int sectionCount = 0;
    std::vector<std::shared_ptr<Effect::EffectBase>> effectClipboard;

private:
    void fillBelowPanels();
    void paintPanels();
    // Runs after an option changed; the section display options also tell the other windows.
    void applyOption(bool sectionDisplay);
    void showSliderDialog();
    int currentFrame() const;
    std::shared_ptr<Edit::Object> currentFocus() const;

    Edit::EditService* edit_;
    System::Config::Section section_{"Setting"};
    System::Config::Int sectionViewMode_{section_, "SectionViewMode", &settings.sectionViewMode};
    System::Config::Int slideMouseHidden_{section_, "SlideMouseHidden", &settings.slideMouseHidden};
    System::Config::Int sliderButtonHidden_{section_, "SliderButtonHidden", &settings.sliderButtonHidden};
    System::Config::Int sliderCursorHidden_{section_, "SliderCursorHidden", &settings.sliderCursorHidden};
    System::Config::Int sliderMoveMode_{section_, "SliderMoveMode", &settings.sliderMoveMode};
    System::Config::Int sliderMoveRatio_{section_, "SliderMoveRatio", &settings.sliderMoveRatio};
    System::Config::Int displayPositionByFrame_{section_, "DisplayPositionByFrame", &settings.displayPositionByFrame};
    System::Config::Int sliderDirectMove_{section_, "SliderDirectMove", &settings.sliderDirectMove};
    std::unique_ptr<System::Config::Binding> binding_;

    std::shared_ptr<Edit::Object> object_;
    int headerHeight_;
    int totalHeight_ = 0;
    int position_ = 0;
    int dragStartPosition_ = 0;

    Window::WindowControlContainer container_{*this};
    Control::LayoutControl panelArea_;
    Window::WindowControlContainer panelContainer_{panelArea_};
    SettingHeader header_;
    Control::ScrollBarControl scrollBar_;
    std::vector<std::unique_ptr<EffectSetting>> panels_;
    // Panels dropped while one of their own buttons may still be running its handler; deleted
    // from the message loop.
    std::vector<std::unique_ptr<EffectSetting>> retired_;
    System::Timer retireTimer_;
};

} // namespace Component
