#pragma once

#include "component/item/EffectItemBaseControl.h"
#include "control/IconButtonControl.h"
#include "control/SmallControls.h"
#include "effect/SettingPanel.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Effect {
class EffectBase;
class EffectItem;
} // namespace Effect

namespace Component {

class EffectSetting;
class SettingComponent;

// The header row of an effect panel: the fold button, the title and the right-hand buttons
// (enable, lock, switch, clipping, camera). A press outside the buttons goes on to the panel.
class EffectSettingHeader : public Window::WindowControlRenderTarget {
public:
    EffectSettingHeader(EffectSetting& panel, Window::WindowControl& parent);

    void procLeftButtonDown(int x, int y) override;
    void procMouseEnter() override { procPaint(); }
    void procMouseLeave() override { procPaint(); }
    void procPaint() override;
    void procMove() override { children.updateLayout(); }

    // The next button from the right; the title then ends at its left.
    void placeButton(Control::ButtonControl& button);

    EffectSetting& panel;
    int32_t pitch;
    int32_t buttonCount = 0;
    Window::WindowControlContainer children{*this};
    Control::LayoutControl row;
    Control::IconButtonControl foldButton;
    Control::TextControl title;
    Control::LayoutControl strip;
    std::optional<Control::CheckButtonControl> enableCheck;
    std::optional<Control::CheckBitmapButtonControl> lockButton;
    std::optional<Control::BitmapButtonControl> switchButton;
    std::optional<Control::CheckBitmapButtonControl> clippingButton;
    std::optional<Control::CheckBitmapButtonControl> cameraButton;

private:
    ID2D1SolidColorBrush* buttonBackground();
};

// One effect of the shown object in the object setting window: a header row and one control per
// item (an input effect's panel shows its output effect's items first). A filter panel reorders
// by dragging. Built and deleted by the window; its effects stay alive while it does. As it is
// built, its effect adjusts the item controls through the Effect::SettingPanel side. UI thread.
class EffectSetting : public Window::WindowControlRenderTarget, public Effect::SettingPanel {
public:
    EffectSetting(SettingComponent& window, Window::WindowControlContainer& container,
                  std::shared_ptr<Effect::EffectBase> effect, std::shared_ptr<Effect::EffectBase> output = nullptr);
    ~EffectSetting() override;

    void procMouseDrag(int dx, int dy) override;
    void procLeftButtonDown(int x, int y) override;
    void procCaptureLost() override;
    void procContextMenu(int x, int y) override;
    bool procDragOver(int x, int y, Window::DropInfo& drop) override;
    bool procDrop(int x, int y, Window::DropInfo& drop) override;
    void procPaint() override;
    void procMove() override { children.updateLayout(); }

    void updateItems();
    EffectItemBaseControl* findItemControl(const Effect::EffectItem* item) const;
    Effect::ItemControl* findItemControl(const Effect::EffectItem& item) override { return findItemControl(&item); }
    bool showsPlayPositionAsFrame() const override;
    std::shared_ptr<Edit::Object> getObject() const override;
    // Clears the selected effect and repaints its panel.
    void deselect();
    // Enable and lock buttons from the effect, then every item control's value.
    void refresh();
    // The panel menu's commands; each does nothing while the window shows no object.
    void cutEffect();
    void copyEffect();
    void pasteEffect();
    void cutAfterEffect();
    void copyAfterEffect();
    void setDefaultSetting();
    void saveDefaultSetting();
    void deleteDefaultSetting();
    void createAlias();
    void toggleFoldAll();
    bool isFirstPanel() const;
    // Whether an effect of the media fits an object whose first effect has the target.
    static bool fitsMedia(uint8_t media, uint8_t target);

    // Header row plus rows, as the window stacks them.
    int32_t getHeaderHeight() const;

    // The panels' and rows' background: "GroupingSelect" inset by 2 for the selected effect, else
    // "GroupingHover" or "Grouping". Into an open draw scope with the origin at the control.
    static void paintRowBackground(Window::WindowDrawTarget& target, int32_t width, int32_t height,
                                   const Effect::EffectBase* effect, bool hovered);
    // The effect whose panel is selected (dragged or showing its menu), or null.
    static const Effect::EffectBase* selectedEffect;

    SettingComponent& window;
    bool selected = false;
    bool dragUndoOpen = false;
    std::shared_ptr<Effect::EffectBase> effect;
    std::shared_ptr<Effect::EffectBase> outputEffect;
    Window::WindowControlContainer children{*this};
    Control::LayoutControl headerRow;
    Control::RectControl separator;
    EffectSettingHeader header;
    std::vector<std::shared_ptr<EffectItemBaseControl>> items;

private:
    void initHeader();
    void toggleFold();
    // The switch popup of the panel's kind: filters, the object's input or a scene-change control.
    void showSwitchMenu();
    void moveUp(int d);
    void moveDown(int d);
    // Swaps the effect with its chain neighbour in one step of the drag's undo group.
    void moveInChain(bool up);
    // This panel's effect and the effects of the panels after it, in panel order.
    std::vector<std::shared_ptr<Effect::EffectBase>> effectsFromHere() const;
    // Effects with the object's flags: the input panel carries the output effect too.
    std::vector<std::shared_ptr<Effect::EffectBase>> ownEffects() const;
    EffectItemBaseControl* findFileItemControl() const;
    bool acceptsFile(const Window::DropInfo& drop) const;
};

} // namespace Component
