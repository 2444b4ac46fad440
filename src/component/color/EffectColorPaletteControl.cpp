/*
 * Shows the selected palette as an 8 x 8 grid of swatches in the colour window and edits it. A
 * click puts the swatch's colour into the window. The context menu stores the current colour,
 * copies or pastes through the window's clipboard, or sets or clears a preset name; the store,
 * paste and clear items save the palette and then reload the preset colours inside an edit scope.
 * Palettes are found, listed, saved and loaded through the effect service's palette manager, and
 * the window's selectPalette name follows the palette shown.
 */
#include "component/color/EffectColorPaletteControl.h"

#include "component/color/ColorEditMath.h"
#include "component/color/EffectColorControls.h"
#include "component/color/EffectColorSettingComponent.h"
#include "component/item/EffectItemBaseControl.h"
#include "control/ButtonControl.h"
#include "control/ControlFonts.h"
#include "dialog/DialogItemText.h"
#include "dialog/ErrorDialog.h"
#include "dialog/InputDialogs.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"
#include "effect/Palette.h"
#include "resource/TextFormat.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/BaseMenu.h"

#include <windows.h>

#include <cmath>

namespace Component {

namespace {

Effect::PaletteManager& palettes()
{
    return System::Singleton<Effect::EffectService>::get().getPaletteManager();
}

Media::RGBF entryColor(const Effect::PaletteColor& entry)
{
    return {entry.r, entry.g, entry.b, 1.0f};
}

std::wstring translateMessage(const wchar_t* text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    // Without the translate service, or while translation is inactive, the source text is shown as
    // it stands.
    if (translate == nullptr || !Translate::TranslateService::isActive()) {
        return text;
    }
    return Translate::TranslateService::findText(translate->message, text);
}

// The menus and the setting windows show preset colours: they follow inside an edit scope.
void runPresetUpdate(const std::function<void()>& work)
{
    // The work runs while the section is alive, with content changes and a time window refresh
    // flagged.
    Edit::UpdateSection section = editService().createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    work();
}

} // namespace

EffectColorPaletteControl::EffectColorPaletteControl(Window::WindowControlContainer& container,
                                                     EffectColorSettingComponent& owner)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), owner_(owner)
{
    acceptsContextMenu = true;
}

void EffectColorPaletteControl::procMouseMove(int x, int y)
{
    // The index is clamped into the grid, so it is 0..63 over the control and becomes -1 only on
    // leaving.
    const int index = ColorEdit::paletteIndexAt(x, y, rect.width, rect.height);
    if (index != hoverIndex) {
        hoverIndex = index;
        procPaint();
        // Asks for the leave notification that procMouseLeave handles.
        trackMouseLeave();
    }
}

void EffectColorPaletteControl::procMouseLeave()
{
    // While the swatch menu is open the hovered swatch stays highlighted; the menu's close
    // callback clears it.
    if (menuOpen) {
        return;
    }
    hoverIndex = -1;
    procPaint();
}

void EffectColorPaletteControl::procLeftButtonDown(int x, int y)
{
    // A grid too small to show its swatches offers none.
    if (!palette || rect.width < 16 || rect.height < 16) {
        return;
    }
    // The press itself may be the first event over the grid.
    hoverIndex = ColorEdit::paletteIndexAt(x, y, rect.width, rect.height);
    const Effect::PaletteColor& entry = palette->entries.at(static_cast<size_t>(hoverIndex));
    // entryColor sets alpha to 1, so a swatch always gives an opaque colour.
    owner_.setColor(entryColor(entry));
    owner_.applyColor();
}

void EffectColorPaletteControl::procHover()
{
    if (hoverIndex < 0 || !palette) {
        return;
    }
    const Effect::PaletteColor& entry = palette->entries.at(static_cast<size_t>(hoverIndex));
    // The tooltip lists the preset name if there is one, then the palette name, then the colour as
    // bytes.
    std::wstring text;
    if (!entry.name.empty()) {
        text += translateMessage(L"プリセット名") + L" : " + entry.name + L"\n";
    }
    text += translateMessage(L"パレット") + L" : " + palette->name;
    const Media::RGB8 bytes = entryColor(entry).toRGB8();
    text += L"\nR : " + std::to_wstring(bytes.r) + L"\nG : " + std::to_wstring(bytes.g) + L"\nB : " +
            std::to_wstring(bytes.b);
    Control::showToolTipAtCursor(text);
}

void EffectColorPaletteControl::procContextMenu(int, int)
{
    // Away from a swatch, or without a palette, the window's own menu is shown instead.
    if (hoverIndex < 0 || !palette) {
        Window::PopupMenu menu;
        owner_.createWindowMenu(menu);
        menu.show();
        return;
    }
    showSwatchMenu(hoverIndex);
}

void EffectColorPaletteControl::saveAndReload()
{
    // The file is saved first, then the preset colours reload inside an edit scope, so menus and
    // setting windows that show them follow.
    palettes().savePalette(*palette);
    runPresetUpdate([] { palettes().reloadPresetColor(); });
}

void EffectColorPaletteControl::showSwatchMenu(int index)
{
    Effect::PaletteColor& entry = palette->entries.at(static_cast<size_t>(index));
    Window::PopupMenu menu;
    // The callbacks hold the entry by reference into the palette's entries.
    menu.insertItem(L"現在の色を登録", [this, &entry] {
        const Media::RGBF color = owner_.getColor();
        entry.r = color.r;
        entry.g = color.g;
        entry.b = color.b;
        // Storing and pasting both force alpha to 1.
        entry.a = 1.0f;
        saveAndReload();
        procPaint();
    });
    menu.insertSeparator();
    menu.insertItem(L"コピー", [this, &entry] { owner_.clipboard = entryColor(entry); });
    menu.insertItem(L"貼り付け", [this, &entry] {
        entry.r = owner_.clipboard.r;
        entry.g = owner_.clipboard.g;
        entry.b = owner_.clipboard.b;
        entry.a = 1.0f;
        saveAndReload();
        procPaint();
    });
    menu.insertSeparator();
    menu.insertItem(L"プリセット名を設定", [this, index] {
        setPresetName(index);
        procPaint();
    });
    const Window::MenuItem clear = menu.insertItem(L"プリセット名を解除", [this, &entry] {
        entry.name.clear();
        saveAndReload();
        procPaint();
    });
    // Clearing the name is greyed out when the entry has none.
    if (entry.name.empty()) {
        ::EnableMenuItem(clear.menu, static_cast<UINT>(clear.commandId), MF_BYCOMMAND | MF_GRAYED);
    }
    // The palette stays held while its entry is edited from the menu.
    const std::shared_ptr<Effect::Palette> held = palette;
    // menuOpen keeps procMouseLeave from clearing the hover while the menu shows; the close
    // callback resets both.
    menuOpen = true;
    menu.show([this] {
        menuOpen = false;
        hoverIndex = -1;
        procPaint();
    });
}

void EffectColorPaletteControl::setPresetName(int index)
{
    // The local copy of the pointer keeps the palette alive while the dialogs run.
    const std::shared_ptr<Effect::Palette> held = palette;
    if (!held) {
        return;
    }
    const std::wstring current = held->entries.at(static_cast<size_t>(index)).name;
    std::wstring name = current;
    std::wstring label;
    // The dialog starts with the label of the preset that has the entry's name; with several, the
    // last match wins.
    for (Effect::PresetColorDefine* define : palettes().getPresetColorList()) {
        if (define->name == name) {
            label = define->label;
        }
    }
    const std::vector<std::wstring> labels = palettes().getPresetColorLabelList();
    // The dialog repeats until the name is unchanged, unused by another preset, or confirmed as a
    // replacement; cancelling leaves everything as it was.
    while (true) {
        Dialog::InputNameLabelDialog dialog(L"プリセット名を設定 - 色設定");
        if (!dialog.show(L"プリセット名", name, label, labels)) {
            return;
        }
        if (name == current || palettes().findPresetColor(name) == nullptr ||
            Dialog::showConfirm(translateMessage(L"同名のプリセットが存在しています\n変更しますか？"))) {
            break;
        }
    }
    // The label is applied only once the name is set, and goes to every preset with that name.
    if (!palettes().setColorName(*held, index, name)) {
        return;
    }
    for (Effect::PresetColorDefine* define : palettes().getPresetColorList()) {
        if (define->name == name) {
            define->label = label;
        }
    }
}

void EffectColorPaletteControl::setPalette(const std::wstring& name)
{
    // An unknown name falls back to the first palette; with no palettes, the shown palette and the
    // window's name stay as they were.
    std::shared_ptr<Effect::Palette> found = palettes().findPalette(name);
    if (!found) {
        const auto list = palettes().getPaletteList();
        if (list.empty()) {
            return;
        }
        found = list.front();
    }
    // The window records the name actually shown, so a fallback is remembered too.
    owner_.selectPalette = found->name;
    palette = std::move(found);
}

void EffectColorPaletteControl::selectPalette()
{
    Window::PopupMenu menu;
    for (const auto& each : palettes().getPaletteList()) {
        const std::wstring name = each->name;
        const Window::MenuItem item = menu.insertItem(name.c_str(), [this, name] {
            System::Log::infoW("Component::EffectColorPaletteControl::selectPalette", L"change palette : %s",
                               name.c_str());
            setPalette(name);
            procPaint();
        });
        // The radio mark goes to the palette the window has selected.
        item.setRadioCheck();
        ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId),
                        MF_BYCOMMAND | (name == owner_.selectPalette ? MF_CHECKED : MF_UNCHECKED));
    }
    menu.insertSeparator();
    menu.insertItem(L"新しいパレットを作成", [this] {
        createPalette();
        procPaint();
    });
    menu.show();
}

void EffectColorPaletteControl::createPalette()
{
    Dialog::DialogTemplate dialog(L"パレットを作成 - 色設定");
    Dialog::DialogItemNameText* item = dialog.addItemNameText(L"パレット名", std::wstring());
    if (!dialog.create(0, nullptr)) {
        return;
    }
    const std::wstring name = item->value;
    // A name that could leave the folder or name a device never reaches the file system.
    if (!System::FileName::isSafeFileName(name)) {
        Dialog::showError(L"%s\n\n%s", L"パレット名に使用できない文字が含まれています", name.c_str());
        return;
    }
    const std::wstring path = Effect::PaletteManager::makePaletteFilePath(name);
    // An existing file is overwritten only after confirmation.
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !Dialog::showConfirm(translateMessage(L"同名のパレットが存在しています\n上書きしますか？"))) {
        return;
    }
    System::Log::infoW("Component::EffectColorPaletteControl::createPalette", L"create palette : %s", name.c_str());
    Effect::Palette created{name, {}};
    // A new palette copies the shown palette's colours, or starts from Palette::size default
    // entries; in both cases the preset names are cleared.
    if (palette) {
        created.entries = palette->entries;
    } else {
        created.entries.resize(Effect::Palette::size);
    }
    for (Effect::PaletteColor& entry : created.entries) {
        entry.name.clear();
    }
    if (!palettes().savePalette(created)) {
        return;
    }
    // Reloading after the save lists the new palette, so setPalette can find it by name.
    runPresetUpdate([] { palettes().loadPalette(); });
    setPalette(name);
}

void EffectColorPaletteControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int w = rect.width;
    const int h = rect.height;
    fillRectangle(0, 0, w, h, solidBrush(Brush::Grouping));
    if (w < 16 || h < 16 || !palette) {
        return;
    }
    Resource::TextFormat& format = Control::ControlFonts::get()[Resource::TextFormatList::ControlSmall];
    IDWriteTextFormat* textFormat = format.createResource();
    // The height of one line of the small control font.
    const int textHeight = Control::measureText(textFormat, L"Ag").height;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> shade = makeColorBrush(*this, {0.0f, 0.0f, 0.0f, 128.0f / 255.0f});
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const Effect::PaletteColor& entry = palette->entries.at(static_cast<size_t>(r * 8 + c));
            // Cells split the width and height in eighths by integer division, and each leaves its
            // first row and column as a gap: with w 100, column 1 spans 13 to 25.
            const int left = c * w / 8 + 1;
            const int top = r * h / 8 + 1;
            const int right = (c + 1) * w / 8;
            const int bottom = (r + 1) * h / 8;
            fillRectangle(left, top, right, bottom, makeColorBrush(*this, {entry.r, entry.g, entry.b, 1.0f}).Get());
            if (entry.name.empty()) {
                continue;
            }
            // A name is written only when a cell is taller than two lines of text; otherwise an
            // outline in the contrast grey marks a named swatch.
            if (h / 8 > 2 * textHeight) {
                // The shaded strip, one line plus a pixel high at the cell's bottom, is
                // half-transparent black under the name.
                const int strip = bottom - textHeight - 1;
                fillRectangle(left, strip, right, bottom, shade.Get());
                // The clip takes target coordinates, hence the origin is added to each edge.
                const DrawScope clip(*this, Media::RenderTarget::origin.x + left, Media::RenderTarget::origin.y + strip,
                                     Media::RenderTarget::origin.x + right, Media::RenderTarget::origin.y + bottom,
                                     true);
                drawText(entry.name.c_str(), textFormat, solidBrush(Brush::Text), 1, 0, 0, 0);
            } else {
                drawOutline(*this, static_cast<float>(left) + 1.5f, static_cast<float>(top) + 1.5f,
                            static_cast<float>(right) - 1.5f, static_cast<float>(bottom) - 1.5f,
                            makeColorBrush(*this, contrastGreyColor(entryColor(entry))).Get(), 1.75f);
            }
        }
    }
    if (hoverIndex >= 0) {
        const int r = hoverIndex / 8;
        const int c = hoverIndex % 8;
        // The hover outline lies one pixel further inside than the cell's fill.
        const float left = static_cast<float>(c * w / 8 + 2);
        const float top = static_cast<float>(r * h / 8 + 2);
        const float right = static_cast<float>((c + 1) * w / 8 - 1);
        const float bottom = static_cast<float>((r + 1) * h / 8 - 1);
        drawOutline(*this, left, top, right, bottom, solidBrush(Brush::AnchorEdge), 3.0f);
        drawOutline(*this, left, top, right, bottom, solidBrush(Brush::AnchorHover), 2.0f);
    }
}

} // namespace Component
