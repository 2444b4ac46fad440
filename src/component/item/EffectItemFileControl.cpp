/*
 * Shows and edits a file item of an effect: the caption button opens the open-file dialog starting
 * from the current path, the value part shows the file's name with a clear button, and both paths
 * end in updateFile. updateFile records undo, stores the path with its variables expanded and
 * notifies the effect of the change.
 */
#include "component/item/EffectItemFileControl.h"

#include "component/item/EffectItemChoiceControls.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "dialog/FileDialog.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "setting/Metric.h"
#include "system/FileName.h"
#include "undo/UndoService.h"

#include <cwchar>

namespace Component {

namespace {

// The chooser's filter: zero-terminated parts ended by an empty one, kept whole.
std::wstring filterText(const wchar_t* filter)
{
    // A null filter gives an empty string.
    if (filter == nullptr) {
        return {};
    }
    const wchar_t* end = filter;
    // Each step skips one part and its zero, stopping on the empty part; for A\0B\0\0 end moves 0,
    // 2, 4, and the length 4 + 1 = 5 keeps the final zero.
    while (*end != L'\0') {
        end += std::wcslen(end) + 1;
    }
    return std::wstring(filter, static_cast<size_t>(end - filter) + 1);
}

} // namespace

EffectItemFileControl::EffectItemFileControl(Window::WindowControlContainer& parent,
                                             std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      captionButton(layout, headerWidth, itemCaption(item)), value(layout, headerWidth + marginWidth, 0, 0, 0)
{
    captionButton.clickCallback = [this](Control::ButtonControl&) { chooseFile(); };
    value.clearCallback = [this] { updateFile(L""); };
    // The clear button shows only while a path is set.
    value.showPredicate = [this] { return !this->item->path.empty(); };
    // The effect's information tooltip shows over the file's name as over the row.
    value.hoverCallback = [this] { procHover(); };
    value.backgroundProvider = [this] {
        // The row's background follows whether this row's effect is the selected one.
        const bool selected = EffectSetting::selectedEffect == this->effect->get();
        return solidBrush(selected ? Brush::GroupingSelect : Brush::Grouping);
    };
    updateValue();
}

std::wstring EffectItemFileControl::fileText(const Effect::EffectItemFile& item)
{
    if (!item.path.empty()) {
        // With no backslash the whole path is shown.
        const size_t slash = item.path.find_last_of(L'\\');
        return slash == std::wstring::npos ? item.path : item.path.substr(slash + 1);
    }
    if (item.emptyText != nullptr) {
        return item.emptyText;
    }
    return translateEffectText(L"未選択");
}

void EffectItemFileControl::updateValue()
{
    value.text = fileText(*item);
    value.procPaint();
}

void EffectItemFileControl::chooseFile()
{
    std::wstring path = item->path;
    // The file changes only when the dialog reports a choice.
    if (Dialog::showOpenFileDialog(path, filterText(item->filter))) {
        updateFile(path);
    }
}

void EffectItemFileControl::updateFile(const std::wstring& path)
{
    Edit::UpdateSection section = editService().createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    const std::shared_ptr<Edit::Object> focus = setting ? setting->getObject() : nullptr;
    section.target = focus;
    // Undo starts and the effect is recorded before the path is written, so the step holds the old
    // path.
    section.beginUndo();
    undoService().pushEffectUpdate(*effect);
    item->path = path;
    // Variables are expanded in the stored path itself, after assignment.
    System::FileName::expandVariable(item->path);
    notifyItemChanged(**effect, section, focus, *effect, *item);
    updateValue();
}

bool EffectItemFileControl::addExtraButton(const std::wstring& caption, std::function<void()> click)
{
    captionButton.iconToolTipText = caption;
    captionButton.iconBitmap = Bitmap::Gear;
    captionButton.iconClickCallback = [click = std::move(click)](Control::ButtonControl&) { click(); };
    captionButton.procMove();
    captionButton.procPaint();
    // The button is always reported as added.
    return true;
}

} // namespace Component
