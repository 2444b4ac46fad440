#pragma once

#include "window/WindowControlRenderTarget.h"

#include <memory>
#include <string>

namespace Effect {
struct Palette;
}

namespace Component {

class EffectColorSettingComponent;

// The 64 swatches of one palette in eight rows of eight: a click gives the swatch's colour to the
// colour window's target; the context menu stores, copies, pastes and names swatches (a named
// swatch is a preset colour). It also owns the palette menu of the window's title button.
class EffectColorPaletteControl : public Window::WindowControlRenderTarget {
public:
    EffectColorPaletteControl(Window::WindowControlContainer& container, EffectColorSettingComponent& owner);

    void procMouseMove(int x, int y) override;
    void procLeftButtonDown(int x, int y) override;
    void procMouseLeave() override;
    void procContextMenu(int x, int y) override;
    void procHover() override;
    void procPaint() override;

    // The palette of that name, else the first one; it becomes the window's "SelectPalette".
    void setPalette(const std::wstring& name);
    // The palettes to choose from and "新しいパレットを作成".
    void selectPalette();
    // Asks a name and saves a copy of the shown palette without its preset names under it.
    void createPalette();
    // Asks a preset name and label for swatch index; a name another swatch has moves after a
    // confirmation.
    void setPresetName(int index);

    // The swatch under the mouse, or -1.
    int hoverIndex = -1;
    bool menuOpen = false;
    std::shared_ptr<Effect::Palette> palette;

private:
    void showSwatchMenu(int index);
    void saveAndReload();

    EffectColorSettingComponent& owner_;
};

} // namespace Component
