/*
 * Checks that a ripple filter's centre items and a displacement map's X and Y items each show as
 * one filter-point anchor in the preview, and that dragging that anchor writes new values back
 * into the same two number items. Each case clears the fixture's list, sets fixed tracks, adds and
 * renders an object, then finds and drags the point.
 */
#include "anchor/AnchorFixture.h"
#include "effect/builtin/DisplacementFilter.h"
#include "effect/builtin/RippleFilter.h"

#include <memory>
#include <string>

using namespace AnchorTest;
using Anchor::AnchorItem;

namespace {

class DeformationAnchorTest : public AnchorFixture {};

// Searches the effect's items by name in order and throws out_of_range when none matches; the
// reference dynamic_cast throws std::bad_cast if the match is not a number item.
Effect::EffectItemNumber& number(Effect::EffectBase& effect, const std::wstring& name)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            return dynamic_cast<Effect::EffectItemNumber&>(*item);
        }
    }
    throw std::out_of_range("no item");
}

// The ripple's centre and the map's place are dragged in the preview like any filter point.
TEST_F(DeformationAnchorTest, TheCentreIsAnAnchorThatDragsItsItems)
{
    struct Case {
        std::shared_ptr<Effect::EffectBase> effect;
        const wchar_t* x;
        const wchar_t* y;
    };
    const Case cases[] = {
        {std::make_shared<Effect::RippleFilter>(), L"中心X", L"中心Y"},
        {std::make_shared<Effect::DisplacementFilter>(), L"X", L"Y"},
    };
    for (const Case& c : cases) {
        list.clear();
        setTrack(number(*c.effect, c.x), L"移動無し", {40.0});
        setTrack(number(*c.effect, c.y), L"移動無し", {-10.0});
        const auto object = addObject(0, 0, 60, c.effect);
        focus(object);
        render(object, 10);
        show();
        const auto points = find(AnchorItem::KindFilterPoint);
        ASSERT_EQ(points.size(), 1u) << (std::wstring(c.x) == L"X" ? "map" : "ripple");
        // The expected x is 480 plus half the X value: 480 + 40 / 2 = 500.
        EXPECT_FLOAT_EQ(points[0]->center.x, 480.0f + 40.0f / 2);

        drag(*points[0], 10, -5);
        EXPECT_EQ(number(*c.effect, c.x).values, std::vector<int>{600});
        EXPECT_EQ(number(*c.effect, c.y).values, std::vector<int>{-200});
    }
}

} // namespace
