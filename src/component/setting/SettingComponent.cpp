/*
 * Builds and runs the object setting window: one EffectSetting panel per non-output effect of the
 * focused object, stacked under a header with a section gauge, beside a scroll bar. The
 * constructor takes the event, edit and setting services, throwing when one is missing, binds the
 * Setting options to the main store and subscribes to cursor, focus, object and scene events.
 * Showing an object follows one order: compute the section for the cursor frame, create the
 * panels, lay them out, then move and paint. Dropped panels wait in retired_ until a timer deletes
 * them, and scrolling shifts the panel container by the scroll position.
 */
#include "component/setting/SettingComponent.h"

#include "component/setting/EffectSetting.h"
#include "component/setting/SettingSection.h"
#include "component/setting/SettingWindowRefresh.h"
#include "control/SliderInputControl.h"
#include "dialog/SliderSettingDialog.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "event/EventService.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/ReplaceClient.h"
#include "window/WindowMouseService.h"
#include "window/WindowRenderTarget.h"

#include <algorithm>

namespace Component {

namespace {

constexpr Window::DefaultLayout settingLayout{0.8f, 0.3f, 1.0f, 0.7f, 1, true};

// Each lookup below throws instead of returning null, so construction fails when a service is
// missing.
Event::EventService& settingEvents()
{
    auto* events = System::Singleton<Event::EventService>::find();
    if (events == nullptr) {
        throw System::Exception::fromMessage("Component::SettingComponent", "event service not created.");
    }
    return *events;
}

Edit::EditService* requireEditService()
{
    auto* edit = System::Singleton<Edit::EditService>::find();
    if (edit == nullptr) {
        throw System::Exception::fromMessage("Component::SettingComponent", "edit service not created.");
    }
    return edit;
}

int readHeaderHeight()
{
    auto* setting = System::Singleton<Setting::SettingService>::find();
    if (setting == nullptr) {
        throw System::Exception::fromMessage("Component::SettingComponent", "setting service not created.");
    }
    return setting->layout.getValue("SettingHeaderHeight").toInt();
}

} // namespace

// headerHeight_ is declared before panelArea_ and header_, so it is already read when they are
// built from it.
SettingComponent::SettingComponent()
    : EventInstance(settingEvents()),
      WindowClientRenderTarget(L"オブジェクト設定", "Window.setting", settingLayout, KindFloating),
      edit_(requireEditService()), headerHeight_(readHeaderHeight()),
      panelArea_(container_, 0, headerHeight_, -Setting::Metric::ScrollBarSize, 0),
      header_(container_, 0, 0, -Setting::Metric::ScrollBarSize, headerHeight_),
      scrollBar_(container_, -Setting::Metric::ScrollBarSize, 0, Setting::Metric::ScrollBarSize)
{
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        // Without the setting service the options keep their struct defaults and are bound to no
        // store.
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
    acceptsRightButton = true;
    acceptsContextMenu = true;
    acceptsWheel = true;
    mouseService->removeMouse(&panelArea_);
    // The scroll bar moves two item rows per step.
    scrollBar_.step = 2 * Setting::Metric::SettingItemRowHeight;
    scrollBar_.scrollCallback = [this](Control::ScrollBarControl&, int position) { scrollTo(position); };

    // Slider controls read their options through this callback; the destructor installs an empty
    // one in its place.
    Control::SliderInputControl::optionsReader().install([this] {
        return Control::SliderOptions{settings.sliderMoveMode, settings.sliderMoveRatio, settings.sliderDirectMove};
    });
    // The setting window's refresh is installed on the edit service.
    SettingWindowRefresh::installOn(*edit_);

    addListener<Event::ListenerType::CursorFrame>([this](int frame) { updateFrame(frame); });
    addListener<Event::ListenerType::FocusObject>(
        [this](const std::shared_ptr<Edit::Object>& object) { setObject(object); });
    addListener<Event::ListenerType::ObjectChanged>(
        [this](const std::shared_ptr<Edit::Object>& object) { procContentChanged(object); });
    // A scene change refocuses and redraws at the new scene's cursor frame.
    addListener<Event::ListenerType::SceneChanged>([this](int) {
        setObject(currentFocus());
        updateFrame(currentFrame());
    });
}

SettingComponent::~SettingComponent()
{
    // The timer is cleared before retired_, so its callback can't run on a destroyed window.
    Control::SliderInputControl::optionsReader().install({});
    retireTimer_.clear();
    retired_.clear();
    panels_.clear();
}

int SettingComponent::currentFrame() const
{
    const auto& scene = edit_->getCurrentScene();
    // Without a current scene the frame is 0 and the focus is null.
    return scene ? scene->editState.cursorFrame : 0;
}

std::shared_ptr<Edit::Object> SettingComponent::currentFocus() const
{
    const auto& scene = edit_->getCurrentScene();
    return scene ? scene->editState.focusObject : nullptr;
}

void SettingComponent::setObject(const std::shared_ptr<Edit::Object>& object)
{
    if (object == object_) {
        return;
    }
    // The old panels are torn down before anything new is built, and the scroll goes back to the
    // top.
    object_.reset();
    totalHeight_ = 0;
    clearPanels();
    updateScroll(0);
    if (object) {
        object_ = object;
        updateSection(currentFrame());
        createPanels();
        layoutPanels();
        updateScroll(0);
    }
    // The header is updated and painted even when the window now shows nothing.
    header_.gauge.cursorFrame = currentFrame();
    procMove();
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    header_.updateObject(object_.get());
    procPaint();
}

void SettingComponent::updateFrame(int frame)
{
    if (!object_) {
        return;
    }
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    // Recomputes the section for the frame and pushes its values into every control; only the
    // gauge repaints.
    updateSection(frame);
    updateSectionValues();
    header_.gauge.cursorFrame = frame;
    header_.gauge.procPaint();
}

void SettingComponent::updateSection(int frame)
{
    if (!object_) {
        return;
    }
    // Indices come from computeSectionIndices for the view mode stored in the settings.
    const SectionIndices indices = computeSectionIndices(*object_, frame, sectionViewModeOf(settings.sectionViewMode));
    sectionIndex = indices.sectionIndex;
    pointIndex = indices.pointIndex;
    sectionCount = indices.sectionCount;
}

void SettingComponent::showSectionAt(int frame)
{
    if (!object_) {
        return;
    }
    const int before = sectionIndex;
    updateSection(frame);
    updateSectionValues();
    header_.gauge.procPaint();
    // Listeners hear of it only when the section index changed.
    if (sectionIndex != before) {
        settingEvents().callListeners<Event::ListenerType::SettingSection>(sectionIndex);
    }
}

bool SettingComponent::showsNextSection() const
{
    return sectionViewModeOf(settings.sectionViewMode) == SectionViewMode::Shown;
}

void SettingComponent::updateSectionValues()
{
    if (!object_) {
        return;
    }
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    for (const auto& panel : panels_) {
        for (const auto& control : panel->items) {
            control->updateSection();
        }
    }
}

void SettingComponent::createPanels()
{
    clearPanels();
    if (!object_) {
        return;
    }
    const auto& effects = object_->effects;
    for (size_t i = 0; i < effects.size(); ++i) {
        const auto& effect = effects[i];
        if (effect->kind == Effect::EffectBase::KindOutput) {
            continue;
        }
        // The chain keeps an input effect's output effect right behind it.
        std::shared_ptr<Effect::EffectBase> output;
        // An input effect that is last in the list gets a null output effect.
        if (effect->kind == Effect::EffectBase::KindInput && i + 1 < effects.size()) {
            output = effects[i + 1];
        }
        panels_.push_back(std::make_unique<EffectSetting>(*this, panelContainer_, effect, std::move(output)));
    }
}

void SettingComponent::layoutPanels()
{
    int total = 0;
    for (const auto& panel : panels_) {
        // Rows start below the panel's own header; a folded panel is just its header. Example:
        // header 20 and two rows of 24 with endRatio 1 give 68; a row with endRatio 0.5 adds
        // nothing, so the next control shares its y.
        int y = panel->getHeaderHeight();
        if (!panel->effect->folded) {
            for (const auto& control : panel->items) {
                control->layoutX = 0;
                control->layoutY = y;
                control->layoutWidth = 0;
                // A control whose share ends before the right edge leaves the next on its row.
                if (control->endRatio >= 1.0f) {
                    y += control->layoutHeight;
                }
            }
        }
        panel->layoutX = 0;
        panel->layoutY = total;
        panel->layoutWidth = 0;
        panel->layoutHeight = y;
        // Panels stack with no gap: each starts where the previous one ended.
        total += y;
    }
    totalHeight_ = total;
}

void SettingComponent::clearPanels()
{
    if (panels_.empty()) {
        return;
    }
    // A panel's own button may have asked for this (the clipping and camera toggles): the panels
    // leave the layout and the mouse at once and are deleted once the handler has returned.
    for (auto& panel : panels_) {
        std::erase(panelContainer_.controls, panel.get());
        panel->setRect(0, 0, 0, 0);
        panel->visible = false;
        panel->children.updateLayout();
        retired_.push_back(std::move(panel));
    }
    panels_.clear();
    // The timer callback clears the timer itself and then deletes the retired panels.
    retireTimer_.set(1, [this] {
        retireTimer_.clear();
        retired_.clear();
    });
}

void SettingComponent::rebuildPanels()
{
    clearPanels();
    if (!object_) {
        return;
    }
    updateSection(currentFrame());
    createPanels();
    layoutPanels();
    procMove();
    procPaint();
}

void SettingComponent::refreshPanels()
{
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    for (const auto& panel : panels_) {
        panel->refresh();
    }
    procPaint();
}

void SettingComponent::procContentChanged(const std::shared_ptr<Edit::Object>& object)
{
    // A change to another object is ignored; a null object stands for the whole scene and still
    // applies.
    if (!object_ || (object && object != object_)) {
        return;
    }
    // An object at layer -1 empties the window.
    if (object_->layer == -1) {
        setObject(nullptr);
        return;
    }
    // When the panels were cleared, they are built again in the same order as in setObject.
    if (panels_.empty()) {
        updateSection(currentFrame());
        createPanels();
        layoutPanels();
        procMove();
    }
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    // sectionCount 0, set by invalidateSections, is the only case in which sections are computed
    // again.
    if (sectionCount == 0) {
        updateSection(currentFrame());
        updateSectionValues();
    }
    header_.updateObject(object_.get());
    procPaint();
}

void SettingComponent::relayout()
{
    layoutPanels();
    procMove();
    procPaint();
}

void SettingComponent::swapPanels(size_t first, size_t second)
{
    // Swaps only the list order; positions follow on the next layoutPanels.
    std::swap(panels_[first], panels_[second]);
}

void SettingComponent::updateScroll(int position)
{
    const int clientHeight = rect.height;
    const int margin = settingBottomMargin(clientHeight, Setting::Metric::SettingItemRowHeight);
    // The largest position lets the last panel plus a bottom margin reach the client's bottom.
    // Example: total 500, header 40, margin 30 and client 300 give 270, so a position of 400
    // becomes 270.
    const int largest = std::max(0, totalHeight_ + headerHeight_ + margin - clientHeight);
    position = std::clamp(position, 0, largest);
    scrollBar_.minimum = std::min(0, totalHeight_ + margin);
    scrollBar_.maximum = std::max(0, totalHeight_ + margin);
    scrollBar_.setPosition(scrollBar_.start, scrollBar_.end);
    scrollBar_.setPosition(position, position + clientHeight - headerHeight_);
    position_ = position;
    // Panels are offset by the position, so a larger position moves them up.
    panelContainer_.offsetY = position;
    panelContainer_.updateLayout();
}

void SettingComponent::scrollTo(int position)
{
    updateScroll(position);
    // A hidden window only updates its position.
    if (isHidden()) {
        return;
    }
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    fillBelowPanels();
    scrollBar_.procPaint();
    paintPanels();
}

void SettingComponent::procMouseWheel(int x, int y, int delta)
{
    scrollBar_.procMouseWheel(x, y, delta);
}

void SettingComponent::procRightButtonDown(int x, int y)
{
    dragStartPosition_ = position_;
    mouseService->getPress().beginDrag(x, y, Window::Cursor::SizeAll);
}

void SettingComponent::procMouseDrag(int, int dy)
{
    // Dragging moves the content with the mouse: dragging down 30 pixels lowers the position by 30
    // from where the drag began.
    scrollTo(dragStartPosition_ - dy);
}

void SettingComponent::fillBelowPanels()
{
    // gap is negative when the panels end above the client's bottom, its size being the empty
    // height. Example: header 40, total 200, position 0 and height 300 give -60, so the bottom 60
    // pixels left of the scroll bar are filled.
    const int gap = headerHeight_ + totalHeight_ - position_ - rect.height;
    const int right = rect.width - Setting::Metric::ScrollBarSize;
    if (gap >= 0 || right <= 0) {
        return;
    }
    const int top = rect.y + rect.height + gap;
    const DrawScope scope(*this, rect.x, std::max(top, rect.y), rect.x + right, rect.y + rect.height, true);
    fillBackground(solidBrush(Brush::Background));
}

void SettingComponent::paintPanels()
{
    for (const auto& panel : panels_) {
        panel->procPaint();
    }
}

void SettingComponent::procPaint()
{
    if (isHidden() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    fillBelowPanels();
    for (Window::WindowControl* child : container_.controls) {
        child->procPaint();
    }
    paintPanels();
}

void SettingComponent::procMove()
{
    // The layout follows the new size first, then the scroll position is clamped to it.
    container_.updateLayout();
    updateScroll(position_);
}

void SettingComponent::setVisible(bool show)
{
    WindowClient::setVisible(show);
    // A window shown again picks up a focus that changed while it was hidden; the same object
    // changes nothing.
    setObject(currentFocus());
}

void SettingComponent::recreateClient()
{
    Window::replaceClient<SettingComponent>();
}

void SettingComponent::applyOption(bool sectionDisplay)
{
    // createPanels clears first, so every control is built again with the new options.
    updateSection(currentFrame());
    createPanels();
    layoutPanels();
    procMove();
    procPaint();
    if (sectionDisplay) {
        // A null object reaches every ObjectChanged listener, this window included, as a
        // whole-scene change.
        settingEvents().callListeners<Event::ListenerType::ObjectChanged>(std::shared_ptr<Edit::Object>());
    }
}

void SettingComponent::showSliderDialog()
{
    Dialog::SliderSettingDialog dialog(L"スライダーの移動量の設定");
    // The option applies only when the dialog is confirmed.
    if (dialog.show(settings.sliderMoveMode, settings.sliderMoveRatio)) {
        applyOption(false);
    }
}

void SettingComponent::createWindowMenu(Window::BaseMenu& menu)
{
    {
        Window::BaseMenu options(menu, L"オプション");
        {
            Window::BaseMenu view(options, L"区間表示");
            const std::pair<const wchar_t*, SectionViewMode> modes[] = {
                {L"区間表示しない", SectionViewMode::Hidden},
                {L"区間表示する", SectionViewMode::Shown},
                {L"2点間のみ表示", SectionViewMode::TwoPointsOnly}};
            for (const auto& [caption, mode] : modes) {
                // Each item carries its own mode; the one equal to the stored mode is checked.
                const Window::MenuItem item = view.insertItem(caption, [this, mode = mode] {
                    settings.sectionViewMode = static_cast<int>(mode);
                    applyOption(true);
                });
                item.setRadioCheck();
                ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId),
                                MF_BYCOMMAND |
                                    (settings.sectionViewMode == static_cast<int>(mode) ? MF_CHECKED : MF_UNCHECKED));
            }
        }
        options.insertSeparator();
        options.insertItem(L"スライダーの移動量の設定", [this] { showSliderDialog(); });
        options.insertSeparator();
        // A toggle sets 1 when the value was 0, else 0; checked says what the caption says.
        const auto toggle = [&](const wchar_t* caption, int Settings::*value, bool checkedWhenSet) {
            const Window::MenuItem item = options.insertItem(caption, [this, value] {
                settings.*value = settings.*value == 0 ? 1 : 0;
                applyOption(false);
            });
            const bool checked = (settings.*value != 0) == checkedWhenSet;
            ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId),
                            MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
        };
        toggle(L"スライダーをクリックした位置に移動", &Settings::sliderDirectMove, true);
        // With checkedWhenSet false the item is checked while the value is 0.
        toggle(L"スライダーの増減ボタンを表示", &Settings::sliderButtonHidden, false);
        toggle(L"スライダーの値の位置を表示", &Settings::sliderCursorHidden, false);
        toggle(L"スライド時にマウスを移動しない", &Settings::slideMouseHidden, true);
        toggle(L"再生位置をフレーム番号で表示", &Settings::displayPositionByFrame, true);
    }
    // The window's common menu items follow the options submenu.
    WindowClient::createWindowMenu(menu);
}

} // namespace Component
