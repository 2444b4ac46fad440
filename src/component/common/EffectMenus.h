#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemNumber;
class MovementDefine;
class PresetColorDefine;
} // namespace Effect
namespace Media {
class FontDefine;
}
namespace Menu {
class MenuDefineBase;
}
namespace Window {
class BaseMenu;
}

// The popup builders of the menu-definition lists: effects and aliases, movements, preset colours
// and fonts. Each fills a menu the caller owns, with one submenu per label path, skips hidden
// entries, keeps the list order and binds every item to its action; the action runs after the
// popup has closed. UI thread only.
namespace Component {

// The submenus one build has made, by label path; they belong to their parent menus.
using LabelPathMenuMap = std::unordered_map<std::wstring, std::unique_ptr<Window::BaseMenu>>;

// The entry's "label", translated as a whole through the language file's "Effect" section.
std::wstring getDefineLabel(const Menu::MenuDefineBase& entry);
// The submenu for a label path ("A\B" nests B in A); the root for an empty path.
Window::BaseMenu& getLabelPathMenu(const std::wstring& path, Window::BaseMenu& root, LabelPathMenuMap& map);

// selector: 200 object-creating entries, 201 filters, else one kind. The chosen entry makes an
// object (or loads an object alias) at the layer and frame.
void insertEffectAddMenu(Window::BaseMenu& menu, int layer, int frame, uint8_t selector);
// The chosen entry joins the object's chain after `position` (the default place when null).
// media: 0 for any. For kinds 1 and 2 the object's own input or output effect is marked.
void insertEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object, uint8_t kind, uint8_t media,
                      const Effect::EffectBase* position);
// Flat lists of the entries that share the current effect's label, the current one marked: a
// filter is replaced in place, an input or control effect switched.
void insertSwitchFilterMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                            const Effect::EffectBase& current);
void insertSwitchInputMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                           const Effect::EffectBase& current);
void insertSwitchControlMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                             const Effect::EffectBase& current);
// The item's current movement is marked.
void insertMovementMenu(Window::BaseMenu& menu, const Effect::EffectItemNumber& item,
                        std::function<void(const Effect::MovementDefine&)> chosen);
void insertPresetColorMenu(Window::BaseMenu& menu, std::function<void(const Effect::PresetColorDefine&)> chosen);
// The font whose name equals currentFont exactly is marked.
void insertFontMenu(Window::BaseMenu& menu, std::function<void(const Media::FontDefine&)> chosen,
                    const std::wstring& currentFont);

} // namespace Component
