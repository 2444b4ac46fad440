#include "effect/item/EffectItem.h"

#include <array>

namespace Effect {

namespace {

// Indexed by type code; written at start-up on the UI thread.
std::array<EffectItem::ControlMaker, 256>& controlMakers()
{
    static std::array<EffectItem::ControlMaker, 256> makers;
    return makers;
}

} // namespace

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

void EffectItem::fromLroParameter(const std::string& value, const std::wstring&, const std::wstring&, bool)
{
    fromString(value);
}

EffectItem::ControlPtr EffectItem::createControl(Window::WindowControlContainer& parent,
                                                 std::shared_ptr<EffectBase>* effect)
{
    const ControlMaker& maker = controlMakers()[type];
    return maker ? maker(*this, parent, effect) : nullptr;
}

void EffectItem::setControlMaker(uint8_t type, ControlMaker maker)
{
    controlMakers()[type] = std::move(maker);
}

void EffectItem::setFilePath(const wchar_t*)
{
    throw System::Exception::fromMessage("Effect::EffectItem::setFilePath", "not implement.");
}

} // namespace Effect
