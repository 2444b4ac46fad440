/*
 * Lets a run of colour-setting effects stand in for the colour items of the effect ahead of them.
 * getColor reads the three number items at the context. getExpandedColor finds the effect that
 * owns a colour item and counts the colour items before it to get the item's index. It then takes
 * the setting at that index from the run right behind the effect.
 */
#include "effect/builtin/ExpandedColorFilter.h"

#include "edit/Object.h"
#include "effect/builtin/ColorFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "effect/item/EffectItemColor.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <string_view>

namespace Effect {

namespace {

::Media::RGBF ownColor(const EffectItemColor& item)
{
    return {item.r / 255.0f, item.g / 255.0f, item.b / 255.0f, 1.0f};
}

bool isColorItem(const EffectItem& item)
{
    return item.type == EffectItem::TypeColor || item.type == EffectItem::TypeColorOrNone;
}

} // namespace

ExpandedColorFilter::ExpandedColorFilter() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = colorCategory;
}

// Passes the picture through unchanged; the effect only supplies colours.
EffectBase::ImagePtr ExpandedColorFilter::filterVideo(Render::RenderContext&, ImagePtr image)
{
    return image;
}

std::array<uint8_t, 3> ExpandedColorFilter::getColor(const Render::RenderContext& context) const
{
    std::array<uint8_t, 3> bytes{};
    const EffectItemNumber* channels[3] = {&r, &g, &b};
    for (size_t i = 0; i < 3; ++i) {
        // Clamped before rounding, so that far-off (or NaN) values of a movement stay in range.
        const double value = channels[i]->getValue(context);
        // Example: 300 gives 255, -3 and NaN give 0, and 127.5 gives 128.
        bytes[i] = static_cast<uint8_t>(FilterPasses::nearest(value > 0.0 ? std::min(value, 255.0) : 0.0));
    }
    return bytes;
}

::Media::RGBF ExpandedColorFilter::getExpandedColor(const EffectItemColor& item, const Render::RenderContext& context)
{
    // Without an object, or when none of its effects holds the item, the item's own colour is
    // used.
    if (!context.object) {
        return ownColor(item);
    }
    const auto& effects = context.object->effects;
    const auto owner = std::find_if(effects.begin(), effects.end(), [&item](const auto& effect) {
        return effect && std::find(effect->items.begin(), effect->items.end(), &item) != effect->items.end();
    });
    if (owner == effects.end()) {
        return ownColor(item);
    }
    const auto place = std::find((*owner)->items.begin(), (*owner)->items.end(), &item);
    // n counts the colour items ahead of the item, so the third colour item has n = 2.
    auto n = std::count_if((*owner)->items.begin(), place, [](const EffectItem* other) { return isColorItem(*other); });
    // An input is followed by its output, which the run does not start at.
    const auto skip = (*owner)->kind == KindInput ? 2 : 1;
    // The skip is capped at the end of the list so that the start never passes effects.end().
    for (auto next = owner + std::min<std::ptrdiff_t>(skip, effects.end() - owner); next != effects.end(); ++next) {
        const auto* setting = dynamic_cast<const ExpandedColorFilter*>(next->get());
        // The run ends at the first entry that is not this class under this name.
        if (!setting || std::wstring_view(setting->name) != effectName) {
            break;
        }
        if (n-- == 0) {
            const auto bytes = setting->getColor(context);
            return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, 1.0f};
        }
    }
    return ownColor(item);
}

} // namespace Effect
