#pragma once

#include "component/item/EffectItemBaseControl.h"
#include "control/TextClearButtonControl.h"
#include "control/TextIconButtonControl.h"
#include "effect/item/EffectItemFile.h"

namespace Component {

// A file item: the caption button opens the file chooser, the value part shows the file's name
// and clears it. A chosen or dropped file goes to the focused object's item only, one undo step.
class EffectItemFileControl : public EffectItemControl<Effect::EffectItemFile> {
public:
    EffectItemFileControl(Window::WindowControlContainer& parent, std::shared_ptr<Effect::EffectBase>* effect,
                          Effect::EffectItem& item);

    void updateFile(const std::wstring& path) override;
    void updateValue() override;
    // The effect's button lives on the caption's icon part.
    bool addExtraButton(const std::wstring& caption, std::function<void()> click) override;
    void chooseFile();

    // The name after the last '\', else the item's placeholder, else "未選択".
    static std::wstring fileText(const Effect::EffectItemFile& item);

    Control::TextIconButtonControl captionButton;
    Control::TextClearButtonControl value;
};

} // namespace Component
