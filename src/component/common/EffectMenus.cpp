/*
 * Builds popup menus from definition lists held by the effect service, its palette manager and the
 * Direct2D font manager. insertDefines is the shared path: each visible entry goes under the
 * submenu for its translated label path, found or created by getLabelPathMenu. The entry is bound
 * to an action lambda and marked with a radio bullet by markCurrent when the current-test accepts
 * it. The switch menus instead go through insertSwitchMenu, a flat list of entries sharing the
 * current effect's label. Effect and alias choices end in setEffect, which sends aliases to
 * loadEffectAlias.
 */
#include "component/common/EffectMenus.h"

#include "edit/EditCommand.h"
#include "edit/Object.h"
#include "effect/AliasDefine.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "effect/Palette.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementDefine.h"
#include "media/Direct2DService.h"
#include "media/FontDefine.h"
#include "setting/MenuDefineBase.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "translate/TranslateService.h"
#include "window/BaseMenu.h"

namespace Component {

namespace {

Effect::EffectService& registry()
{
    // Throws when the EffectService singleton is missing; the builders call this while evaluating
    // their arguments, before any item is inserted.
    auto* effects = System::Singleton<Effect::EffectService>::find();
    if (effects == nullptr) {
        throw System::Exception::fromMessage("Component", "effect service not created.");
    }
    return *effects;
}

// The item and, when its submenu is a direct item of the root, that submenu get the bullet.
void markCurrent(Window::BaseMenu& root, Window::BaseMenu& holder, const Window::MenuItem& item)
{
    // A bullet needs MFT_RADIOCHECK in the type and MFS_CHECKED in the state. The existing bits
    // are read first so they are kept; flags only chooses lookup by command id or by position.
    const auto bullet = [](HMENU menu, UINT position, UINT flags) {
        MENUITEMINFOW info{sizeof(info)};
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        ::GetMenuItemInfoW(menu, position, (flags & MF_BYPOSITION) != 0, &info);
        info.fType |= MFT_RADIOCHECK;
        info.fState |= MFS_CHECKED;
        ::SetMenuItemInfoW(menu, position, (flags & MF_BYPOSITION) != 0, &info);
    };
    bullet(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND);
    // An item placed directly in the root has no parent submenu entry to mark.
    if (&holder == &root) {
        return;
    }
    const int position = root.findSubMenuPosition(holder.getHandle());
    // A negative position means the holder's handle is not an item of the root, as for a deeper
    // path like "A\B"; then only the item itself is marked.
    if (position >= 0) {
        bullet(root.getHandle(), static_cast<UINT>(position), MF_BYPOSITION);
    }
}

// The common loop: one item per shown entry under its label path; `current` picks the entry to
// mark.
template <typename Define, typename Action, typename Current>
void insertDefines(Window::BaseMenu& menu, const std::vector<Define*>& list, Action action, Current current)
{
    // The map lives for one call, so entries with the same label path in this list share one
    // submenu; submenus are never reused across calls.
    LabelPathMenuMap map;
    for (Define* entry : list) {
        if (entry->hide != 0) {
            continue;
        }
        Window::BaseMenu& holder = getLabelPathMenu(getDefineLabel(*entry), menu, map);
        const Window::MenuItem item =
            holder.insertItem(entry->getDisplayName().c_str(), [entry, action] { action(*entry); });
        if (current(*entry)) {
            markCurrent(menu, holder, item);
        }
    }
}

// Adds the entry's effect, or the effect alias's effects, to the object.
void setEffect(Effect::EffectMenuDefine& entry, const std::shared_ptr<Edit::Object>& object,
               const Effect::EffectBase* position, bool replace)
{
    // An effect alias is loaded from its file into the object; any other entry is set by name.
    if (entry.getType() == Effect::EffectMenuDefine::KindEffectAlias) {
        const auto& alias = static_cast<Effect::AliasDefine&>(entry);
        Edit::EditCommand::loadEffectAlias(object, alias.getFilePath(), position, replace);
        return;
    }
    Edit::EditCommand::setEffect(object, entry.getName(), position, replace);
}

void insertSwitchMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                      const Effect::EffectBase& current, uint8_t kind, uint8_t target, bool replace)
{
    Effect::EffectService& effects = registry();
    // The current effect's label, looked up by its name, limits the list; entries under any other
    // label are skipped.
    const std::wstring currentLabel = effects.findEffect(current.name).label;
    // Replacing passes the current effect as the position; the non-replacing switches pass null.
    const Effect::EffectBase* position = replace ? &current : nullptr;
    for (Effect::EffectMenuDefine* entry : effects.getEffectMenuList(kind, current.media, target)) {
        if (entry->hide != 0 || entry->label != currentLabel) {
            continue;
        }
        const Window::MenuItem item =
            menu.insertItem(entry->getDisplayName().c_str(),
                            [entry, object, position, replace] { setEffect(*entry, object, position, replace); });
        // Every listed item gets the radio style, and each is checked or unchecked by isSameEffect
        // against the current effect.
        item.setRadioCheck();
        ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId),
                        MF_BYCOMMAND | (entry->isSameEffect(current) ? MF_CHECKED : MF_UNCHECKED));
    }
}

} // namespace

std::wstring getDefineLabel(const Menu::MenuDefineBase& entry)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    // Without the service, with translation inactive or with an empty label, the raw label is
    // returned.
    if (translate == nullptr || !Translate::TranslateService::isActive() || entry.label.empty()) {
        return entry.label;
    }
    return Translate::TranslateService::findText(translate->effect, entry.label.c_str());
}

Window::BaseMenu& getLabelPathMenu(const std::wstring& path, Window::BaseMenu& root, LabelPathMenuMap& map)
{
    if (path.empty()) {
        return root;
    }
    // key accumulates the path prefix: "A\B" gives "A", then "A\B". So two paths starting with "A"
    // share one "A" submenu, while a "B" under another parent gets its own.
    std::wstring key;
    Window::BaseMenu* current = &root;
    for (const std::wstring& part : System::splitWideString(path, L'\\')) {
        if (!key.empty()) {
            key += L'\\';
        }
        key += part;
        auto found = map.find(key);
        if (found == map.end()) {
            // A missing level is created inside the previous level, captioned with only its own
            // part, and kept in the map under its full prefix.
            found = map.emplace(key, std::make_unique<Window::BaseMenu>(*current, part.c_str())).first;
        }
        current = found->second.get();
    }
    return *current;
}

void insertEffectAddMenu(Window::BaseMenu& menu, int layer, int frame, uint8_t selector)
{
    // Media and target are passed as 0, and the current-test never marks an entry.
    insertDefines(
        menu, registry().getEffectMenuList(selector, 0, 0),
        [layer, frame](Effect::EffectMenuDefine& entry) {
            // An object alias loads its file at the layer and frame; any other entry creates an
            // object by name.
            if (entry.getType() == Effect::EffectMenuDefine::KindObjectAlias) {
                Edit::EditCommand::loadObjectAlias(static_cast<Effect::AliasDefine&>(entry).getFilePath(), layer,
                                                   frame);
            } else {
                Edit::EditCommand::createObject(entry.getName(), layer, frame);
            }
        },
        [](Effect::EffectMenuDefine&) { return false; });
}

void insertEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object, uint8_t kind, uint8_t media,
                      const Effect::EffectBase* position)
{
    const Effect::EffectBase* current = nullptr;
    const auto& effects = object->effects;
    // An input effect counts only as the first effect, and an output only as the second after an
    // input. With [input, output, filter], kind input marks effects[0] and kind output marks
    // effects[1]; with [filter], nothing is marked.
    const bool inputFirst = !effects.empty() && effects.front()->kind == Effect::EffectBase::KindInput;
    if (kind == Effect::EffectBase::KindInput && inputFirst) {
        current = effects.front().get();
    } else if (kind == Effect::EffectBase::KindOutput && inputFirst && effects.size() >= 2) {
        current = effects[1].get();
    }
    insertDefines(
        menu, registry().getEffectMenuList(kind, media, 0),
        [object, position](Effect::EffectMenuDefine& entry) { setEffect(entry, object, position, false); },
        [current](Effect::EffectMenuDefine& entry) { return current != nullptr && entry.isSameEffect(*current); });
}

void insertSwitchFilterMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                            const Effect::EffectBase& current)
{
    insertSwitchMenu(menu, object, current, Effect::EffectBase::KindFilter, 0, true);
}

void insertSwitchInputMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                           const Effect::EffectBase& current)
{
    // Input and control switches pass replace false, so their position is null.
    insertSwitchMenu(menu, object, current, Effect::EffectBase::KindInput, 0, false);
}

void insertSwitchControlMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                             const Effect::EffectBase& current)
{
    // Control effects are listed with TargetNone as the target, where filters and inputs use 0.
    insertSwitchMenu(menu, object, current, Effect::EffectBase::KindControl, Effect::EffectBase::TargetNone, false);
}

void insertMovementMenu(Window::BaseMenu& menu, const Effect::EffectItemNumber& item,
                        std::function<void(const Effect::MovementDefine&)> chosen)
{
    // The movement is compared by address with each entry's prototype, so only the identical
    // prototype object is marked.
    const Effect::MovementBase* movement = item.movement;
    insertDefines(
        menu, registry().getMovementMenuList({}),
        [chosen = std::move(chosen)](Effect::MovementDefine& entry) { chosen(entry); },
        [movement](Effect::MovementDefine& entry) { return &entry.getPrototype() == movement; });
}

void insertPresetColorMenu(Window::BaseMenu& menu, std::function<void(const Effect::PresetColorDefine&)> chosen)
{
    // Preset colours are never marked.
    insertDefines(
        menu, registry().getPaletteManager().getPresetColorList(),
        [chosen = std::move(chosen)](Effect::PresetColorDefine& entry) { chosen(entry); },
        [](Effect::PresetColorDefine&) { return false; });
}

void insertFontMenu(Window::BaseMenu& menu, std::function<void(const Media::FontDefine&)> chosen,
                    const std::wstring& currentFont)
{
    // Fonts come from the Direct2D service instead of the effect registry, with a missing-service
    // check of their own.
    auto* direct2D = System::Singleton<Media::Direct2DService>::find();
    if (direct2D == nullptr) {
        throw System::Exception::fromMessage("Component::insertFontMenu", "direct2d service not created.");
    }
    insertDefines(
        menu, direct2D->fontManager.getFontListByOrder(),
        [chosen = std::move(chosen)](Media::FontDefine& entry) { chosen(entry); },
        [&currentFont](Media::FontDefine& entry) { return entry.name == currentFont; });
}

} // namespace Component
