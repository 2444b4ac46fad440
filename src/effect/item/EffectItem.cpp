/*
 * Registers each new item in its owner's list, so the declaration order of an effect's members
 * becomes the order of its items. The clone constructor copies type, name and notifyChange without
 * registering. Controls come from a UI-thread seam whose default maker returns an empty pointer.
 */
#include "effect/item/EffectItem.h"

namespace Effect {

EffectItem::EffectItem(ItemList* owner, uint8_t type, std::wstring name) : type(type), name(std::move(name))
{
    if (owner) {
        owner->push_back(this);
    }
}

EffectItem::EffectItem(const EffectItem* source)
    : type(source->type), name(source->name), notifyChange(source->notifyChange)
{
}

// Legacy values are read as plain text by default; the key, effect name and number flag are
// ignored.
void EffectItem::fromLroParameter(const std::string& value, const std::wstring&, const std::wstring&, bool)
{
    fromString(value);
}

EffectItem::ControlPtr EffectItem::createControl(Window::WindowControlContainer& parent,
                                                 std::shared_ptr<EffectBase>* effect)
{
    return controlMaker().get()(*this, parent, effect);
}

System::Seam<EffectItem::ControlMaker>& EffectItem::controlMaker()
{
    // Without the setting window no item has a control: nothing shows them.
    static System::Seam<ControlMaker> seam(
        System::SeamThread::Ui,
        [](EffectItem&, Window::WindowControlContainer&, std::shared_ptr<EffectBase>*) { return ControlPtr(); });
    return seam;
}

void EffectItem::setFilePath(const wchar_t*)
{
    // Only items that hold a path override this; on any other item, setting a path throws.
    throw System::Exception::fromMessage("Effect::EffectItem::setFilePath", "not implement.");
}

} // namespace Effect
