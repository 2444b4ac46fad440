// Clipping and a wipe on an object in the running program: the preview shows only what the cut
// and the wipe leave, where the object stood, and offers the four side handles of the cut.
#include "PreviewProgram.h"

#include "anchor/AnchorItem.h"
#include "effect/item/EffectItemSelect.h"

#include <cmath>

namespace ComponentTest {
namespace {

constexpr uint32_t red = 0xFF0000;
constexpr uint32_t black = 0x000000;

bool similar(uint32_t colour, uint32_t expected)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((colour >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 8) {
            return false;
        }
    }
    return true;
}

class PreviewClipTest : public PreviewProgram {
protected:
    static std::shared_ptr<Effect::EffectBase> filter(const wchar_t* name)
    {
        return System::Singleton<Effect::EffectService>::get().createEffect(name);
    }

    static Effect::EffectItem& find(Effect::EffectBase& effect, const wchar_t* name)
    {
        for (Effect::EffectItem* entry : effect.items) {
            if (entry->name == std::wstring(name)) {
                return *entry;
            }
        }
        throw std::runtime_error("no item");
    }
};

TEST_F(PreviewClipTest, AClippedObjectWipingInShowsWhatIsLeftWhereItStood)
{
    run([&] {
        FrameCounter counter;
        const auto object = addFocusedObject({1.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        const Edit::Scene& scene = *edit().getCurrentScene();
        ASSERT_GT(scene.videoRate, 0);
        // Half a second into a one-second wipe from the left ("ワイプ(横)").
        const int frame = int(std::lround(0.5 * scene.videoRate / scene.videoScale));
        {
            Edit::UpdateSection scope = edit().createUpdateSection();
            scope.contentChanged = true;
            auto clip = filter(L"クリッピング");
            dynamic_cast<Effect::EffectItemNumber&>(find(*clip, L"左")).setValue(200, 0);
            auto wipe = filter(L"ワイプ");
            dynamic_cast<Effect::EffectItemNumber&>(find(*wipe, L"イン")).setValue(1, 0);
            dynamic_cast<Effect::EffectItemNumber&>(find(*wipe, L"アウト")).setValue(0, 0);
            dynamic_cast<Effect::EffectItemNumber&>(find(*wipe, L"ぼかし")).setValue(0, 0);
            dynamic_cast<Effect::EffectItemSelect&>(find(*wipe, L"ワイプの種類")).value = 3;
            object->effects.push_back(clip);
            object->effects.push_back(wipe);
        }
        counter.frames.clear();
        edit().getFocus().setCursorFrame(frame);
        ASSERT_TRUE(waitForFrames(counter, 1));

        Component::PreviewControl& view = preview().picture;
        const Component::PreviewControl::ImageRect image = view.updateImageRect();
        const double scale = (image.right - image.left) / 1920.0;
        const POINT centre = imageCentre();
        const WindowTest::ClientPicture shot = picture();
        save(shot, L"preview-clip-wipe.png");
        // Frame pixels from the object's centre: the left half of the 400 x 300 object is cut
        // away, the wipe has brought in the left half of what remains.
        const auto at = [&](int x, int y) {
            return shot.at(centre.x + int(std::lround(x * scale)), centre.y + int(std::lround(y * scale)));
        };
        const struct {
            int x, y;
            uint32_t colour;
            const char* what;
        } cases[] = {
            {-150, 60, black, "cut away"},        {-50, -60, black, "cut away"},  {30, 60, red, "wiped in"},
            {70, -100, red, "wiped in"},          {150, 60, black, "not yet in"}, {180, -100, black, "not yet in"},
            {300, 0, black, "beside the object"},
        };
        for (const auto& test : cases) {
            EXPECT_TRUE(similar(at(test.x, test.y), test.colour))
                << test.what << " at " << test.x << "," << test.y << ": " << std::hex << at(test.x, test.y);
        }
        // The cut's handles came with the frame, one per side.
        Anchor::AnchorItem::Flags sides;
        for (const Anchor::AnchorItem& anchor : view.video.anchors) {
            if (anchor.kind == Anchor::AnchorItem::KindSmallPoint) {
                sides |= anchor.flags &
                         Anchor::AnchorItem::Flags{Anchor::AnchorItem::Flag::sideH1, Anchor::AnchorItem::Flag::sideH2,
                                                   Anchor::AnchorItem::Flag::sideV1, Anchor::AnchorItem::Flag::sideV2};
            }
        }
        EXPECT_EQ(sides.bits(), 0x1E0u);
    });
}

} // namespace
} // namespace ComponentTest
