/*
 * Tests the four side handles of the clip filter: which handles appear, which section id they
 * carry, and how a drag on one changes only its own side value in one undo step. side looks an
 * item up by its display name, so the cases can name the four sides. The fixture renders the 200 x
 * 100 object into the half-size preview and counts undo groups across a whole test.
 */
#include "anchor/AnchorFixture.h"
#include "effect/builtin/ClipFilters.h"

#include <algorithm>
#include <map>
#include <stdexcept>

using namespace AnchorTest;
using Anchor::AnchorItem;

namespace {

class ClipHandleTest : public AnchorFixture {
protected:
    // Throws out_of_range when no item has the name, and the reference dynamic_cast throws
    // bad_cast when the item is not a number item.
    static Effect::EffectItemNumber& side(Effect::EffectBase& effect, const std::wstring& name)
    {
        for (Effect::EffectItem* item : effect.items) {
            if (item->name == name) {
                return dynamic_cast<Effect::EffectItemNumber&>(*item);
            }
        }
        throw std::out_of_range("no item");
    }
};

TEST_F(ClipHandleTest, EachSideHandleDragsItsOwnItemInOneUndoStep)
{
    auto clip = std::make_shared<Effect::ClipFilter>();
    for (const wchar_t* name : {L"上", L"下", L"左", L"右"}) {
        setTrack(side(*clip, name), L"移動無し", {10.0});
    }
    const auto object = addObject(0, 0, 60, clip);
    focus(object);
    render(object, 15, 200.0f, 100.0f);
    show();
    // The handles are matched by their side flag below, not by their order in the list.
    const auto handles = find(AnchorItem::KindSmallPoint);
    ASSERT_EQ(handles.size(), 4u);

    // Half-size preview: one preview pixel is two object pixels. Each side grows as its handle
    // moves inwards; the other direction of the drag does nothing.
    struct Case {
        AnchorItem::Flag flag;
        const wchar_t* item;
        int dx, dy;
        double expected;
        float x, y;
    };
    // Half of 200 x 100 puts the handles at x ±100 and y ±50. For the left side, 6 preview pixels
    // right are 12 object pixels, so 10 + 12 = 22; for the top, 4 down are 8, so 10 + 8 = 18.
    // Right and bottom mirror these with negative moves.
    const Case cases[] = {
        {AnchorItem::Flag::sideH1, L"左", 6, 3, 22, -100, 0},
        {AnchorItem::Flag::sideH2, L"右", -6, 3, 22, 100, 0},
        {AnchorItem::Flag::sideV1, L"上", 3, 4, 18, 0, -50},
        {AnchorItem::Flag::sideV2, L"下", 3, -4, 18, 0, 50},
    };
    // steps counts the drags so far, because the recorder's counters keep adding up across the
    // cases.
    int steps = 0;
    for (const Case& test : cases) {
        const auto found = std::find_if(handles.begin(), handles.end(),
                                        [&](const AnchorItem* item) { return item->flags.test(test.flag); });
        ASSERT_NE(found, handles.end());
        const AnchorItem& handle = **found;
        EXPECT_EQ(handle.id, AnchorItem::allSectionsId);
        EXPECT_FLOAT_EQ(handle.dragPoint[0].x, test.x);
        EXPECT_FLOAT_EQ(handle.dragPoint[0].y, test.y);
        // All four values are taken before the drag, so the loop below can show that the other
        // three stayed put.
        const std::map<std::wstring, double> before = {{L"上", side(*clip, L"上").getKeyValue(0)},
                                                       {L"下", side(*clip, L"下").getKeyValue(0)},
                                                       {L"左", side(*clip, L"左").getKeyValue(0)},
                                                       {L"右", side(*clip, L"右").getKeyValue(0)}};
        drag(handle, test.dx, test.dy);
        ++steps;
        EXPECT_NEAR(side(*clip, test.item).getKeyValue(0), test.expected, 1e-6);
        for (const auto& [name, value] : before) {
            if (name != test.item) {
                EXPECT_DOUBLE_EQ(side(*clip, name).getKeyValue(0), value) << "only the dragged side changes";
            }
        }
        EXPECT_EQ(undo.begun, steps);
        EXPECT_EQ(undo.committed, steps);
        EXPECT_EQ(undoEffects.back(), clip.get());
    }
}

TEST_F(ClipHandleTest, HandlesShowOnlyOnTheFocusObjectAndOnEditablePoints)
{
    auto clip = std::make_shared<Effect::ClipFilter>();
    for (const wchar_t* name : {L"上", L"下", L"右"}) {
        setTrack(side(*clip, name), L"移動無し", {0.0});
    }
    // 左 moves: only on its key points (the start, the boundary at 30 and the end) is it editable.
    setTrack(side(*clip, L"左"), L"直線移動", {0.0, 10.0, 20.0});
    // The boundary at 30 gives key points at frames 0, 30 and 60.
    const auto object = addObject(0, 0, 60, clip, {30});
    const auto leftHandles = [&] {
        const auto handles = find(AnchorItem::KindSmallPoint);
        return std::count_if(handles.begin(), handles.end(),
                             [](const AnchorItem* item) { return item->flags.test(AnchorItem::Flag::sideH1); });
    };
    // No focus is set yet, so this render publishes no handles.
    render(object, 0);
    show();
    EXPECT_TRUE(find(AnchorItem::KindSmallPoint).empty()) << "not the focus object";

    focus(object);
    struct Case {
        int frame;
        int id;
    };
    // At each key point all four handles carry that key's index, 0, 1 or 2.
    for (const Case test : {Case{0, 0}, Case{30, 1}, Case{60, 2}}) {
        list.clear();
        render(object, test.frame);
        show();
        const auto handles = find(AnchorItem::KindSmallPoint);
        ASSERT_EQ(handles.size(), 4u) << "frame " << test.frame;
        for (const AnchorItem* handle : handles) {
            EXPECT_EQ(handle->id, test.id) << "frame " << test.frame;
        }
    }
    list.clear();
    // Frame 15 lies between the keys of 左, so its handle is left out while the three fixed sides
    // still show theirs.
    render(object, 15);
    show();
    EXPECT_EQ(find(AnchorItem::KindSmallPoint).size(), 3u);
    EXPECT_EQ(leftHandles(), 0);
}

} // namespace
