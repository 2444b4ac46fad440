#pragma once

#include "component/item/EffectItemChoiceControls.h"
#include "control/ButtonControl.h"
#include "control/SmallControls.h"
#include "effect/item/EffectItemComboFile.h"
#include "effect/item/EffectItemFontSelect.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemMaskSelect.h"

#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Scene;
}

namespace Component {

// A choice of a list or a file instead: the caption button opens the file chooser, the value
// button the drop-down list. A list entry goes to every selected object; a chosen file to the
// focused object only.
class EffectItemComboFileControl : public EffectItemControl<Effect::EffectItemComboFile>,
                                   public EffectItemSelectBase<Effect::EffectItemComboFile> {
public:
    EffectItemComboFileControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                               Effect::EffectItem& item);
    ~EffectItemComboFileControl() override;

    void updateValue() override;
    void updateFile(const std::wstring& path) override;
    void selectValue(int value) override;
    void chooseFile();
    void showList();

    Control::TextButtonControl captionButton;
    Control::TextButtonWheelControl valueButton;
};

// A font of the shared font list: the caption button opens the font menu, the value button the
// drop-down list. A choice goes to every selected object.
class EffectItemFontSelectControl : public EffectItemControl<Effect::EffectItemFontSelect>,
                                    public EffectItemSelectBase<Effect::EffectItemFontSelect> {
public:
    EffectItemFontSelectControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                                Effect::EffectItem& item);
    ~EffectItemFontSelectControl() override;

    void updateValue() override;
    void selectValue(int value) override;
    void showFontMenu();
    void showList();

    Control::TextButtonControl captionButton;
    Control::TextButtonWheelControl valueButton;
};

// A mask source: a figure from the drop-down list (every selected object), or a scene or an
// image file from the caption's menu (the focused object only). The owning effect's companion
// check shows exactly while a scene is chosen.
class EffectItemMaskSelectControl : public EffectItemControl<Effect::EffectItemMaskSelect>,
                                    public EffectItemSelectBase<Effect::EffectItemMaskSelect> {
public:
    EffectItemMaskSelectControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                                Effect::EffectItem& item);
    ~EffectItemMaskSelectControl() override;

    void updateValue() override;
    void updateFile(const std::wstring& path) override;
    void selectValue(int value) override;
    void selectScene(int id);
    void chooseFile();
    void showMenu();
    void showList();

    Control::TextButtonControl captionButton;
    Control::TextButtonWheelControl valueButton;
};

// A scene of the project: the caption button opens the scene menu, the text names the scene.
class EffectItemSceneControl : public EffectItemControl<Effect::EffectItemInteger> {
public:
    EffectItemSceneControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                           Effect::EffectItem& item);

    void updateValue() override;
    void selectScene(int id);
    void showSceneMenu();

    Control::TextButtonControl captionButton;
    Control::TextControl value;
};

// The scenes an item may name: all but the root scene and the current one, ascending id.
std::vector<std::shared_ptr<Edit::Scene>> sceneChoices();
// The name of a choice missing from its list: a placeholder, and one warning in the log for each
// item name and value.
std::wstring missingChoiceText(const Effect::EffectItem& item, int value);

} // namespace Component
