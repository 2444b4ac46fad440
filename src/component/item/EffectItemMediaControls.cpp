/*
 * Settings rows for effect items whose value comes from a shared list, a file or a scene: a combo
 * of list entries or a file, a font choice, a mask from a list, an image file or a scene, and a
 * plain scene choice. The list controls share one drop-down list box, and each marks it as its own
 * with its EffectItemSelectBase pointer, so the wheel and the destructor act only on a list that
 * row opened. A list choice goes through applyToSelected to the matching items of every selected
 * object, while files and scenes change only the focused object's item inside a SingleEdit undo
 * step. Values the list no longer holds show a placeholder and are logged once per item name and
 * value.
 */
#include "component/item/EffectItemMediaControls.h"

#include "component/common/EffectMenus.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "dialog/FileDialog.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "media/FontDefine.h"
#include "plugin/input/InputService.h"
#include "setting/Metric.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"

#include <cwchar>
#include <set>
#include <utility>

namespace Component {

namespace {

// The chooser's filter: zero-terminated parts ended by an empty one, kept whole.
std::wstring mediaFilterText(const wchar_t* filter)
{
    // Same walk as the file control's filter: parts are skipped up to the empty one, and one more
    // character keeps its terminating zero.
    if (filter == nullptr) {
        return {};
    }
    const wchar_t* end = filter;
    while (*end != L'\0') {
        end += std::wcslen(end) + 1;
    }
    return std::wstring(filter, static_cast<size_t>(end - filter) + 1);
}

// After the name of a font this machine does not have.
constexpr const wchar_t* missingFontMark = L" (?)";

std::wstring fileNameOf(const std::wstring& path)
{
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole path is
    // returned.
    return path.substr(path.rfind(L'\\') + 1);
}

// A name of the list, translated, or the placeholder for a value the list lost.
std::wstring listName(const Effect::EffectItem& item, const Effect::EffectItemSelect::SharedList* list, int value)
{
    // A missing list and a value absent from it both go to missingChoiceText, which also logs it.
    if (list == nullptr || !list->hasValue(value)) {
        return missingChoiceText(item, value);
    }
    return translateEffectText(list->getName(value));
}

int validated(const Effect::EffectItemSelect::SharedList* list, int value)
{
    // A value the list lacks becomes the list's first value, so 7 in a list of 0 to 3 becomes 0;
    // with no list the value passes through unchanged.
    return list != nullptr && !list->hasValue(value) ? list->getFirstValue() : value;
}

// The value button's wheel moves the shown list of this control, and only that.
void bindWheel(Control::TextButtonWheelControl& button, const void* tag)
{
    // The tag, not the button, decides ownership, and both checks run again at wheel time because
    // another row may have opened the list since.
    button.wheelPredicate = [tag](Control::TextButtonWheelControl&) {
        return Window::ListBox::isShown() && Window::ListBox::isOwnedBy(tag);
    };
    button.wheelCallback = [tag](Control::TextButtonWheelControl&, int delta) {
        if (Window::ListBox::isShown() && Window::ListBox::isOwnedBy(tag)) {
            // Wheel down, a negative delta, moves the selection one entry forward; wheel up moves
            // it one back.
            Window::ListBox::moveSelection(delta < 0 ? 1 : -1);
        }
    };
}

void hideListOf(const void* tag)
{
    // A list is hidden only if this tag owns it, so a row never closes a list another row opened.
    if (Window::ListBox::isShown() && Window::ListBox::isOwnedBy(tag)) {
        Window::ListBox::hide();
    }
}

void showChoiceList(const Effect::EffectItemSelect::SharedList* list, int current,
                    const std::function<void(int)>& choose, HWND window, const Window::Rect& place, const void* tag)
{
    // The list is reset before the entries are added; each entry calls choose with its own value,
    // and the current value's entry is marked.
    Window::ListBox::initialize();
    if (list != nullptr) {
        for (const auto& [value, name] : list->getNames()) {
            Window::ListBox::addEntry(
                translateEffectText(*name), [choose, value = value] { choose(value); }, value == current);
        }
    }
    // The list is shown over the given rectangle with the tag as its owner.
    Window::ListBox::show(window, place.x, place.y, place.width, place.height, tag);
}

// The edit of the focused object's item alone, one undo step.
struct SingleEdit {
    explicit SingleEdit(EffectItemBaseControl& control)
        : section(editService().createUpdateSection()), focus(control.setting ? control.setting->getObject() : nullptr)
    {
        section.contentChanged = true;
        section.timeWindowRefresh = true;
        section.target = focus;
        section.beginUndo();
        undoService().pushEffectUpdate(*control.effect);
    }

    Edit::UpdateSection section;
    std::shared_ptr<Edit::Object> focus;
};

void radioItem(Window::BaseMenu& menu, const std::wstring& caption, bool checked, std::function<void()> action)
{
    // The radio style and its check state are set on the Win32 menu by command id.
    const Window::MenuItem entry = menu.insertItem(caption.c_str(), std::move(action));
    entry.setRadioCheck();
    ::CheckMenuItem(entry.menu, static_cast<UINT>(entry.commandId),
                    MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Every panel build and refresh asks again; the log hears of each item and value once.
void warnMissingChoice(const Effect::EffectItem& item, int value)
{
    // The set lasts for the whole run; emplace's second is true only for a name and value pair not
    // seen before.
    static std::set<std::pair<std::wstring, int>> warned;
    if (warned.emplace(item.name, value).second) {
        System::Log::warnW("Component::missingChoiceText", L"value %d is not in the list of [%s]", value,
                           item.name.c_str());
    }
}

} // namespace

std::vector<std::shared_ptr<Edit::Scene>> sceneChoices()
{
    Edit::EditService& edit = editService();
    const auto& current = edit.getCurrentScene();
    // Without a current scene the id is 0, which the filter already leaves out.
    const int currentId = current ? current->getId() : 0;
    return Edit::filterSceneList(edit.getProject().getSceneList(), [currentId](const std::shared_ptr<Edit::Scene>& s) {
        // Scene 0 and the current scene are left out of the choices.
        return s->getId() != 0 && s->getId() != currentId;
    });
}

std::wstring missingChoiceText(const Effect::EffectItem& item, int value)
{
    warnMissingChoice(item, value);
    return L"?";
}

EffectItemComboFileControl::EffectItemComboFileControl(Window::WindowControlContainer& parent,
                                                       std::shared_ptr<Effect::EffectBase>* effect,
                                                       Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      captionButton(layout, 0, 0, headerWidth, 0), valueButton(layout, headerWidth + marginWidth, 0, 0, 0, 1)
{
    captionButton.caption = itemCaption(item);
    captionButton.toolTipText = L"ファイルから選択";
    captionButton.clickCallback = [this](Control::ButtonControl&) { chooseFile(); };
    valueButton.clickCallback = [this](Control::ButtonControl&) { showList(); };
    // The tag is this object's EffectItemSelectBase part, the same pointer showList passes, so
    // wheel and list agree on the owner.
    bindWheel(valueButton, static_cast<EffectItemSelectBase*>(this));
    updateValue();
}

EffectItemComboFileControl::~EffectItemComboFileControl()
{
    // The list's entries call back into this control, so a list this row opened is closed with it.
    hideListOf(static_cast<EffectItemSelectBase*>(this));
}

void EffectItemComboFileControl::updateValue()
{
    // A non-negative index means a list entry is chosen; -1 means the file path is used.
    valueButton.caption = item->index >= 0 ? listName(*item, item->list, item->index) : fileNameOf(item->path);
    valueButton.procPaint();
}

void EffectItemComboFileControl::selectValue(int value)
{
    Edit::UpdateSection section = editService().createUpdateSection();
    applyToSelected(
        section, *item,
        [](Effect::EffectItem& other) { return dynamic_cast<Effect::EffectItemComboFile*>(&other) != nullptr; },
        [value](Effect::EffectItem& target) {
            auto& combo = static_cast<Effect::EffectItemComboFile&>(target);
            // A list choice clears the file path, and a value missing from the target's own list
            // becomes that list's first value.
            combo.path.clear();
            combo.index = validated(combo.list, value);
        });
    updateValue();
}

void EffectItemComboFileControl::chooseFile()
{
    std::wstring path = item->path;
    if (Dialog::showOpenFileDialog(path, mediaFilterText(item->fileKinds))) {
        updateFile(path);
    }
}

void EffectItemComboFileControl::updateFile(const std::wstring& path)
{
    SingleEdit edit(*this);
    // An empty path leaves the item unchanged, while the undo step and the change notice still
    // happen.
    if (!path.empty()) {
        item->path = path;
        System::FileName::expandVariable(item->path);
        // Setting index to -1 switches the item from a list entry to the file.
        item->index = -1;
    }
    notifyItemChanged(**effect, edit.section, edit.focus, *effect, *item);
    updateValue();
}

void EffectItemComboFileControl::showList()
{
    showChoiceList(
        item->list, item->index, [this](int value) { selectValue(value); }, hwnd, valueButton.rect,
        static_cast<EffectItemSelectBase*>(this));
}

EffectItemFontSelectControl::EffectItemFontSelectControl(Window::WindowControlContainer& parent,
                                                         std::shared_ptr<Effect::EffectBase>* effect,
                                                         Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      captionButton(layout, 0, 0, headerWidth, 0), valueButton(layout, headerWidth + marginWidth, 0, 0, 0, 1)
{
    captionButton.caption = itemCaption(item);
    captionButton.clickCallback = [this](Control::ButtonControl&) { showFontMenu(); };
    valueButton.clickCallback = [this](Control::ButtonControl&) { showList(); };
    bindWheel(valueButton, static_cast<EffectItemSelectBase*>(this));
    updateValue();
}

EffectItemFontSelectControl::~EffectItemFontSelectControl()
{
    hideListOf(static_cast<EffectItemSelectBase*>(this));
}

void EffectItemFontSelectControl::updateValue()
{
    // A font of another machine keeps its name: shown with the mark of a missing font.
    const std::wstring kept =
        item->list == nullptr || item->list->hasValue(item->value) ? std::wstring() : item->getFontName();
    if (!kept.empty()) {
        warnMissingChoice(*item, item->value);
    }
    valueButton.caption = kept.empty() ? listName(*item, item->list, item->value) : kept + missingFontMark;
    valueButton.procPaint();
}

void EffectItemFontSelectControl::selectValue(int value)
{
    Edit::UpdateSection section = editService().createUpdateSection();
    applyToSelected(
        section, *item,
        [](Effect::EffectItem& other) { return dynamic_cast<Effect::EffectItemFontSelect*>(&other) != nullptr; },
        [value](Effect::EffectItem& target) { writeItemValue(static_cast<Effect::EffectItemSelect&>(target), value); });
    updateValue();
}

void EffectItemFontSelectControl::showFontMenu()
{
    const auto* list = item->list;
    // The menu marks the current font only when its value is in the list.
    const std::wstring current = list != nullptr && list->hasValue(item->value) ? list->getName(item->value) : L"";
    Window::PopupMenu menu;
    Component::insertFontMenu(
        menu,
        [this, list](const Media::FontDefine& font) {
            const std::wstring name = font.getName();
            // A font with an empty name, or one not in the list, is sent as -1.
            selectValue(list != nullptr && !name.empty() && list->contains(name) ? list->getValue(name) : -1);
        },
        current);
    menu.show();
}

void EffectItemFontSelectControl::showList()
{
    showChoiceList(
        item->list, item->value, [this](int value) { selectValue(value); }, hwnd, valueButton.rect,
        static_cast<EffectItemSelectBase*>(this));
}

EffectItemMaskSelectControl::EffectItemMaskSelectControl(Window::WindowControlContainer& parent,
                                                         std::shared_ptr<Effect::EffectBase>* effect,
                                                         Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      captionButton(layout, 0, 0, headerWidth, 0), valueButton(layout, headerWidth + marginWidth, 0, 0, 0, 1)
{
    captionButton.caption = itemCaption(item);
    captionButton.toolTipText = L"ファイル・シーンから選択";
    captionButton.clickCallback = [this](Control::ButtonControl&) { showMenu(); };
    valueButton.clickCallback = [this](Control::ButtonControl&) { showList(); };
    bindWheel(valueButton, static_cast<EffectItemSelectBase*>(this));
    if (this->item->fitCheck != nullptr) {
        // The companion check's visibility is set straight from the scene here, before the row is
        // shown, so no rebuild is asked for.
        const_cast<Effect::EffectItemCheck*>(this->item->fitCheck)->visible = this->item->scene >= 0;
    }
    updateValue();
}

EffectItemMaskSelectControl::~EffectItemMaskSelectControl()
{
    hideListOf(static_cast<EffectItemSelectBase*>(this));
}

namespace {

// The companion check shows exactly while a scene is chosen; the panels are rebuilt to add or
// drop its row.
void applyCompanionRule(Effect::EffectItemMaskSelect& item, Edit::UpdateSection& section)
{
    // When the visibility already matches nothing happens, so the panels are rebuilt only on a
    // change.
    if (item.fitCheck == nullptr || item.fitCheck->visible == (item.scene >= 0)) {
        return;
    }
    section.refreshItemWindows();
    const_cast<Effect::EffectItemCheck*>(item.fitCheck)->visible = item.scene >= 0;
}

} // namespace

void EffectItemMaskSelectControl::updateValue()
{
    // With neither a figure nor a scene the file name shows; a scene id of 0 or more takes
    // priority over the figure.
    if (item->figure < 0 && item->scene < 0) {
        valueButton.caption = fileNameOf(item->path);
    } else if (item->scene < 0) {
        valueButton.caption = listName(*item, item->list, item->figure);
    } else {
        valueButton.caption = editService().getSceneName(item->scene);
    }
    valueButton.procPaint();
}

void EffectItemMaskSelectControl::selectValue(int value)
{
    Edit::UpdateSection section = editService().createUpdateSection();
    applyToSelected(
        section, *item,
        [](Effect::EffectItem& other) { return dynamic_cast<Effect::EffectItemMaskSelect*>(&other) != nullptr; },
        [value](Effect::EffectItem& target) {
            auto& mask = static_cast<Effect::EffectItemMaskSelect&>(target);
            // A list choice clears both the file and the scene.
            mask.path.clear();
            mask.scene = -1;
            mask.figure = validated(mask.list, value);
        });
    // The companion rule is checked on this control's own item.
    applyCompanionRule(*item, section);
    updateValue();
}

void EffectItemMaskSelectControl::chooseFile()
{
    std::wstring path = item->path;
    const auto* input = System::Singleton<Plugin::InputService>::find();
    if (Dialog::showOpenFileDialog(path, input != nullptr ? input->getImageFileFilter() : std::wstring())) {
        updateFile(path);
    }
}

void EffectItemMaskSelectControl::updateFile(const std::wstring& path)
{
    SingleEdit edit(*this);
    // An empty path keeps the item, while the undo step and the rule check still run.
    if (!path.empty()) {
        item->path = path;
        System::FileName::expandVariable(item->path);
        item->figure = -1;
        item->scene = -1;
    }
    applyCompanionRule(*item, edit.section);
    updateValue();
}

void EffectItemMaskSelectControl::selectScene(int id)
{
    SingleEdit edit(*this);
    item->setScene(id);
    applyCompanionRule(*item, edit.section);
    updateValue();
}

void EffectItemMaskSelectControl::showMenu()
{
    Window::PopupMenu menu;
    menu.insertItem(Window::translateMenuText(L"ファイルから選択").c_str(), [this] { chooseFile(); });
    const auto scenes = sceneChoices();
    // The separator and the scene entries appear only when there is at least one scene to offer.
    if (!scenes.empty()) {
        menu.insertSeparator();
        for (const auto& scene : scenes) {
            const int id = scene->getId();
            // The chosen scene carries the radio mark.
            radioItem(menu, editService().getSceneName(id), id == item->scene, [this, id] { selectScene(id); });
        }
    }
    menu.show();
}

void EffectItemMaskSelectControl::showList()
{
    showChoiceList(
        item->list, item->figure, [this](int value) { selectValue(value); }, hwnd, valueButton.rect,
        static_cast<EffectItemSelectBase*>(this));
}

EffectItemSceneControl::EffectItemSceneControl(Window::WindowControlContainer& parent,
                                               std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      captionButton(layout, 0, 0, headerWidth, 0), value(layout, headerWidth + marginWidth, 0, 0, 0, L"", 0)
{
    captionButton.caption = itemCaption(item);
    captionButton.clickCallback = [this](Control::ButtonControl&) { showSceneMenu(); };
    updateValue();
}

void EffectItemSceneControl::updateValue()
{
    const int id = item->value;
    // Scene id 0 means nothing is chosen.
    if (id == 0) {
        value.text = translateEffectText(L"未選択");
    } else {
        const std::wstring name = editService().getSceneName(id);
        // A scene with no name shows its default name for the id.
        value.text = name.empty() ? Edit::Scene::getDefaultName(id) : name;
    }
    value.procPaint();
}

void EffectItemSceneControl::selectScene(int id)
{
    SingleEdit edit(*this);
    item->value = id;
    notifyItemChanged(**effect, edit.section, edit.focus, *effect, *item);
    updateValue();
}

void EffectItemSceneControl::showSceneMenu()
{
    const auto scenes = sceneChoices();
    if (scenes.empty()) {
        // With no other scene there is no menu; a tooltip at the cursor shows instead.
        Window::ToolTips::showAtCursor(L"シーンを追加すると表示されます", 3000);
        return;
    }
    Window::PopupMenu menu;
    for (const auto& scene : scenes) {
        const int id = scene->getId();
        radioItem(menu, editService().getSceneName(id), id == item->value, [this, id] { selectScene(id); });
    }
    menu.show();
}

} // namespace Component
