/*
 * Carries out the commands of an effect panel's context menu: cutting, copying and pasting filter
 * effects through the window's effect clipboard, restoring, saving and deleting default values,
 * creating an alias and folding every panel. procContextMenu builds the popup, greys the entries
 * this panel can't use, and binds each entry to one command. Commands that change the object's
 * effect list open an update section, request a panel rebuild on it and push an undo record before
 * they remove or add effects. Clipboard entries are detached copies, so later edits of the
 * object's effects don't reach them.
 */
#include "component/setting/EffectSetting.h"

#include "component/common/EffectMenus.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"

namespace Component {

namespace {

// Finds the effect's definition by name in the effect service; throws when that service singleton
// doesn't exist.
Effect::EffectDefine& findDefine(const Effect::EffectBase& effect)
{
    auto* registry = System::Singleton<Effect::EffectService>::find();
    if (registry == nullptr) {
        throw System::Exception::fromMessage("Effect::EffectService::findEffect", "not found effect.");
    }
    return registry->findEffect(effect.name);
}

// The values "設定を初期化" restores: the user's saved defaults when the registry has them.
const Effect::EffectBase& defaultsOf(const Effect::EffectBase& effect)
{
    const Effect::EffectBase& registered = Edit::EffectLookup::find(effect.name);
    auto* registry = System::Singleton<Effect::EffectService>::find();
    // The definition's prototype is used only when the service's prototype for this name is the
    // very object the lookup returned; otherwise the lookup's own values are the defaults.
    if (registry != nullptr && registry->findPrototype(effect.name) == &registered) {
        return registry->findEffect(effect.name).getPrototype();
    }
    return registered;
}

// A new instance of the registered effect with the same values and flags; later edits of the
// source do not reach it.
std::shared_ptr<Effect::EffectBase> detachedCopy(const Effect::EffectBase& source)
{
    const Effect::EffectBase& prototype = Edit::EffectLookup::find(source.name);
    std::shared_ptr<Effect::EffectBase> copy = prototype.createInstance();
    // The prototype's resource is shared first, then the source's item values are copied in; the
    // disabled, folded and locked flags are copied separately below.
    copy->shareResource(prototype);
    copy->setItemData(source);
    copy->disabled = source.disabled;
    copy->folded = source.folded;
    copy->locked = source.locked;
    return copy;
}

// Only ever greys: with enabled true the item keeps whatever state the menu gave it.
void grey(const Window::MenuItem& item, bool enabled)
{
    if (!enabled) {
        ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
    }
}

} // namespace

// Whether an effect of media kind media may go on an object whose first effect targets target.
// Example: a MediaVideoAudio effect fits a TargetVideo object, and on a TargetVideoAudio object
// anything but MediaCamera fits.
bool EffectSetting::fitsMedia(uint8_t media, uint8_t target)
{
    using E = Effect::EffectBase;
    // 0 names no media: such an effect fits any object.
    return media == target || media == 0 ||
           ((target == E::TargetVideo || target == E::TargetAudio) && media == E::MediaVideoAudio) ||
           (target == E::TargetVideoAudio && media != E::MediaCamera);
}

bool EffectSetting::isFirstPanel() const
{
    const auto& panels = window.getPanels();
    // The first panel shows the object's first effect; delete, cut and cut-after are refused for
    // it.
    return !panels.empty() && panels.front().get() == this;
}

std::vector<std::shared_ptr<Effect::EffectBase>> EffectSetting::effectsFromHere() const
{
    std::vector<std::shared_ptr<Effect::EffectBase>> list;
    bool found = false;
    for (const auto& panel : window.getPanels()) {
        // found stays true once this panel is met, so the list is this panel's effect and every
        // later panel's effect, in panel order; a panel's output effect is not included.
        found = found || panel.get() == this;
        if (found) {
            list.push_back(panel->effect);
        }
    }
    return list;
}

std::vector<std::shared_ptr<Effect::EffectBase>> EffectSetting::ownEffects() const
{
    // This panel's effect, then its output effect when the panel carries one; the defaults
    // commands act on both.
    std::vector<std::shared_ptr<Effect::EffectBase>> list{effect};
    if (outputEffect) {
        list.push_back(outputEffect);
    }
    return list;
}

void EffectSetting::procContextMenu(int, int)
{
    const std::shared_ptr<Edit::Object> object = window.getObject();
    if (!object) {
        return;
    }
    const bool first = isFirstPanel();
    const bool filter = effect->kind == Effect::EffectBase::KindFilter;
    Window::PopupMenu menu;
    {
        Window::BaseMenu add(menu, L"フィルタ効果を追加");
        // The add menu is filtered by the first effect's target, 0 on an empty list; when an input
        // effect targets video and audio, the second effect's media narrows it.
        uint8_t media = object->effects.empty() ? 0 : object->effects.front()->target;
        if (!object->effects.empty() && object->effects.front()->kind == Effect::EffectBase::KindInput &&
            object->effects.size() >= 2 && media == Effect::EffectBase::TargetVideoAudio) {
            media = object->effects[1]->media;
        }
        Component::insertEffectMenu(add, object, Effect::EffectService::SelectorEffect, media, effect.get());
    }
    const std::shared_ptr<Effect::EffectBase> own = effect;
    // The lambda holds the object and the effect by value, so both stay alive until removeEffect
    // runs even if the panels are rebuilt first.
    grey(menu.insertItem(L"フィルタ効果を削除", [object, own] { Edit::EditCommand::removeEffect(object, own); }),
         !first);
    menu.insertSeparator();
    grey(menu.insertItem(L"切り取り", [this] { cutEffect(); }), !first);
    // Copy needs a filter effect; paste needs only a non-empty clipboard.
    grey(menu.insertItem(L"コピー", [this] { copyEffect(); }), filter);
    grey(menu.insertItem(L"貼り付け", [this] { pasteEffect(); }), !window.effectClipboard.empty());
    menu.insertSeparator();
    grey(menu.insertItem(L"以降を切り取り", [this] { cutAfterEffect(); }), !first);
    grey(menu.insertItem(L"以降をコピー", [this] { copyAfterEffect(); }), filter);
    if (outputEffect) {
        menu.insertSeparator();
        // Input and output switching is offered only on a panel carrying an output effect,
        // filtered by the first effect's media.
        const uint8_t media = object->effects.front()->media;
        {
            Window::BaseMenu input(menu, L"オブジェクトの入力切替");
            Component::insertEffectMenu(input, object, Effect::EffectBase::KindInput, media, nullptr);
        }
        Window::BaseMenu output(menu, L"オブジェクトの出力切替");
        Component::insertEffectMenu(output, object, Effect::EffectBase::KindOutput, media, nullptr);
    }
    menu.insertSeparator();
    menu.insertItem(L"設定を初期化", [this] { setDefaultSetting(); });
    {
        Window::BaseMenu save(menu, L"設定を保存");
        save.insertItem(L"現在の設定を初期値にする", [this] { saveDefaultSetting(); });
        save.insertItem(L"初期値を標準に戻す", [this] { deleteDefaultSetting(); });
    }
    menu.insertSeparator();
    menu.insertItem(L"エイリアスを作成", [this] { createAlias(); });
    menu.insertSeparator();
    menu.insertItem(L"全ての項目を折りたたみ/展開", [this] { toggleFoldAll(); });
    menu.insertSeparator();
    window.createWindowMenu(menu);

    // The panel shows itself selected while the menu is open; the close callback deselects it
    // again.
    deselect();
    selectedEffect = effect.get();
    selected = true;
    procPaint();
    menu.show([this] { deselect(); });
}

void EffectSetting::cutEffect()
{
    const std::shared_ptr<Edit::Object> object = window.getObject();
    if (!object || isFirstPanel()) {
        return;
    }
    System::Log::info("Component::EffectSetting::cutEffect", "cut effect");
    // The clipboard gets its copy before the removal; the update section stays open until the
    // function returns, after the removal.
    window.effectClipboard = {detachedCopy(*effect)};
    // A local owner holds the effect through removeEffect.
    const std::shared_ptr<Effect::EffectBase> removed = effect;
    Edit::UpdateSection section = editService().createUpdateSection();
    requestPanelRebuild(section, object);
    undoService().pushObjectEffect(object);
    object->removeEffect(removed.get());
}

void EffectSetting::copyEffect()
{
    if (!window.getObject() || effect->kind != Effect::EffectBase::KindFilter) {
        return;
    }
    System::Log::info("Component::EffectSetting::copyEffect", "copy effect");
    window.effectClipboard = {detachedCopy(*effect)};
}

void EffectSetting::cutAfterEffect()
{
    const std::shared_ptr<Edit::Object> object = window.getObject();
    if (!object || isFirstPanel()) {
        return;
    }
    System::Log::info("Component::EffectSetting::cutAfterEffect", "cut after effect");
    // Copies, like a single cut: an entry must not follow later edits of a pasted effect.
    const auto removed = effectsFromHere();
    window.effectClipboard.clear();
    for (const auto& entry : removed) {
        window.effectClipboard.push_back(detachedCopy(*entry));
    }
    Edit::UpdateSection section = editService().createUpdateSection();
    requestPanelRebuild(section, object);
    undoService().pushObjectEffect(object);
    // One undo record, pushed before any removal, covers every effect removed here.
    for (const auto& entry : removed) {
        object->removeEffect(entry.get());
    }
}

void EffectSetting::copyAfterEffect()
{
    if (!window.getObject() || effect->kind != Effect::EffectBase::KindFilter) {
        return;
    }
    System::Log::info("Component::EffectSetting::copyAfterEffect", "copy after effect");
    const auto copied = effectsFromHere();
    window.effectClipboard.clear();
    for (const auto& entry : copied) {
        window.effectClipboard.push_back(detachedCopy(*entry));
    }
}

void EffectSetting::pasteEffect()
{
    const std::shared_ptr<Edit::Object> object = window.getObject();
    if (!object || window.effectClipboard.empty()) {
        return;
    }
    System::Log::info("Component::EffectSetting::pasteEffect", "paste effect");
    // Pasting works from a snapshot of the clipboard; the clipboard itself is left as it is, so it
    // can be pasted again.
    const auto entries = window.effectClipboard;
    const std::shared_ptr<Effect::EffectBase> after = effect;
    Edit::UpdateSection section = editService().createUpdateSection();
    requestPanelRebuild(section, object);
    undoService().pushObjectEffect(object);
    const uint8_t target = object->effects.empty() ? 0 : object->effects.front()->target;
    // Backwards, each right after this panel's effect: they end up in clipboard order.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        // Non-filter entries and entries whose media doesn't fit the object's first target are
        // skipped without notice; an entry with media 0 always fits.
        if ((*entry)->kind != Effect::EffectBase::KindFilter || !fitsMedia((*entry)->media, target)) {
            continue;
        }
        // Each paste builds a new effect from the registered definition and copies the entry's
        // values into it, so the clipboard entry never joins the object.
        const std::shared_ptr<Effect::EffectBase> added =
            object->setEffectByDefine(Edit::EffectLookup::find((*entry)->name));
        added->setItemData(**entry);
        // The new effect gets one set of section values per section of the object.
        Edit::EffectManager::resizeSectionValues(*added, object->getSectionCount());
        // The new effect is moved to just after this panel's effect.
        object->moveLastEffectAfter(added.get(), after.get());
    }
    // Runs once, after every entry is placed.
    object->fixEffectList();
}

void EffectSetting::setDefaultSetting()
{
    const std::shared_ptr<Edit::Object> object = window.getObject();
    if (!object) {
        return;
    }
    System::Log::infoW("Component::EffectSetting::setDefaultSetting", L"initialize effect [%s]", effect->name);
    const auto effects = ownEffects();
    Edit::UpdateSection section = editService().createUpdateSection();
    requestPanelRebuild(section, object);
    for (const auto& target : effects) {
        // Each effect gets its own undo record before its values change, then its values are sized
        // to the object's section count.
        undoService().pushEffectUpdate(target);
        target->setItemData(defaultsOf(*target));
        Edit::EffectManager::resizeSectionValues(*target, object->getSectionCount());
    }
}

void EffectSetting::saveDefaultSetting()
{
    if (!window.getObject()) {
        return;
    }
    for (const auto& target : ownEffects()) {
        // Writes each effect's default file through its definition; findDefine throws when the
        // effect service is missing.
        findDefine(*target).saveDefaultFile(*target);
    }
}

void EffectSetting::deleteDefaultSetting()
{
    if (!window.getObject()) {
        return;
    }
    for (const auto& target : ownEffects()) {
        // Deletes each effect's default file through its definition; throws like saving when the
        // effect service is missing.
        findDefine(*target).deleteDefaultFile(*target);
    }
}

void EffectSetting::createAlias()
{
    const std::shared_ptr<Edit::Object> object = window.getObject();
    if (!object) {
        return;
    }
    // On the first panel the alias is made of the whole object, otherwise of this effect alone.
    if (isFirstPanel()) {
        Edit::EditCommand::saveObjectAliasSingle(object);
    } else {
        Edit::EditCommand::saveEffectAlias(effect);
    }
}

void EffectSetting::toggleFoldAll()
{
    const std::shared_ptr<Edit::Object> object = window.getObject();
    if (!object) {
        return;
    }
    // Folds every effect when any is unfolded, else unfolds every one. Example: three effects, one
    // unfolded: all three fold.
    bool anyUnfolded = false;
    for (const auto& entry : object->effects) {
        anyUnfolded = anyUnfolded || !entry->folded;
    }
    for (const auto& entry : object->effects) {
        entry->folded = anyUnfolded;
    }
    // Saved with the project: the project counts as changed, without an undo step.
    editService().getHooks().getUndo().setModified(true);
    // Every panel updates its items to the new fold state before relayout stacks them again.
    for (const auto& panel : window.getPanels()) {
        panel->updateItems();
    }
    window.relayout();
}

} // namespace Component
