#include "PreviewProgram.h"

#include "anchor/AnchorItem.h"
#include "component/setting/SettingComponent.h"
#include "effect/movement/MovementCatalog.h"

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

class RealInputSectionAnchorTest : public PreviewProgram {
protected:
    static Component::SettingComponent& setting() { return System::Singleton<Component::SettingComponent>::get(); }

    // The section anchor of that point, once the preview has it.
    static const Anchor::AnchorItem* sectionAnchor(const Edit::Object& object, int point)
    {
        for (const Anchor::AnchorItem& anchor : preview().picture.video.anchors) {
            if (anchor.object.get() == &object && anchor.id == point &&
                anchor.flags.test(Anchor::AnchorItem::Flag::section) && !anchor.screenVertices.empty()) {
                return &anchor;
            }
        }
        return nullptr;
    }
};

// A click on a section anchor in the preview moves the setting window to that section, and the
// preview's anchors follow the setting window's current section.
TEST_F(RealInputSectionAnchorTest, AClickedSectionAnchorBecomesTheSettingWindowsSection)
{
    run([&] {
        RealInput::bringToFront(mainWindow());
        FrameCounter counter;
        const auto object = addFocusedObject({1.0f, 0.0f, 0.0f, 1.0f});
        {
            // Two sections: X runs straight from -300 through 0 to 300 at frames 0, 50 and 99.
            Edit::UpdateSection scope = edit().createUpdateSection();
            scope.contentChanged = true;
            object->points = {50};
            Effect::EffectItemNumber& x = item(*object, L"X");
            x.movement = &Effect::findMovement(L"直線移動");
            x.values = {-300 * x.scale, 0, 300 * x.scale};
        }
        setting().settings.sectionViewMode = static_cast<int>(Component::SectionViewMode::Shown);
        ASSERT_TRUE(waitForFrames(counter, 1));
        const ULONGLONG end = ::GetTickCount64() + 20000;
        while (!sectionAnchor(*object, 2) && ::GetTickCount64() < end) {
            RealInput::pump(20);
        }
        const Anchor::AnchorItem* last = sectionAnchor(*object, 2);
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(setting().getObject(), object);
        EXPECT_EQ(setting().sectionIndex, 0);
        Anchor::AnchorHost& host = preview().picture.video.getHost();
        EXPECT_EQ(host.currentSection(), 0);
        EXPECT_TRUE(host.nextSectionShown());

        // The middle of the last point's anchor, 300 frame pixels right of the centre: no other
        // section's anchor reaches there.
        float x = 0.0f;
        float y = 0.0f;
        for (const Anchor::Float2& vertex : last->screenVertices) {
            x += vertex.x / static_cast<float>(last->screenVertices.size());
            y += vertex.y / static_cast<float>(last->screenVertices.size());
        }
        const Component::PreviewControl& view = preview().picture;
        POINT click{view.video.rect.x + static_cast<LONG>(std::lround(x)),
                    view.video.rect.y + static_cast<LONG>(std::lround(y))};
        ::ClientToScreen(mainWindow(), &click);
        const size_t framesBefore = counter.frames.size();
        RealInput::moveTo(click);
        RealInput::moveTo({click.x + 1, click.y});
        RealInput::moveTo(click);
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
        RealInput::button(MOUSEEVENTF_LEFTUP);

        // The last point ends the second section; the cursor stays where it was, and the preview
        // draws the new section's anchors.
        EXPECT_TRUE(waitForFrames(counter, framesBefore + 1));
        EXPECT_EQ(setting().sectionIndex, 1);
        EXPECT_EQ(host.currentSection(), 1);
        EXPECT_EQ(edit().getCurrentScene()->editState.cursorFrame, 0);
        save(picture(), L"section-anchor-clicked.png");

        // Without the next section shown, the preview is told so.
        setting().settings.sectionViewMode = static_cast<int>(Component::SectionViewMode::Hidden);
        EXPECT_FALSE(host.nextSectionShown());
    });
}

} // namespace
} // namespace ComponentTest
