// The parallel light's panel in the object setting window: its shadow check decides, live,
// whether the shadow extent is offered.

#include "SettingFixture.h"

#include "effect/builtin/CameraEffects.h"

#include <gtest/gtest.h>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

class RealInputCameraLightWindowTest : public SettingFixture {
protected:
    RealInputCameraLightWindowTest()
    {
        {
            Edit::UpdateSection section = edit().createUpdateSection();
            objectAt(0)->effects.push_back(light);
        }
        window().rebuildPanels();
        RealInput::bringToFront(mainWindow());
        RealInput::pump(50);
    }

    Component::EffectSetting& lightPanel() { return *window().getPanels().back(); }
    Component::EffectItemCheckControl& shadowCheck()
    {
        return dynamic_cast<Component::EffectItemCheckControl&>(*lightPanel().findItemControl(&light->shadow));
    }
    // Scrolled until the control stands whole in the window.
    void reveal(const Window::WindowControl& control)
    {
        for (int position = 0; position < window().getTotalHeight(); position += 10) {
            if (control.clippedRect.height > 0 && control.clippedRect.height == control.rect.height) {
                break;
            }
            window().scrollTo(position);
        }
        RealInput::pump(30);
    }

    std::shared_ptr<Effect::CameraLight> light = std::make_shared<Effect::CameraLight>();
};

TEST_F(RealInputCameraLightWindowTest, TheShadowCheckTakesTheExtentOutOfThePanelAndBringsItBack)
{
    ASSERT_TRUE(light->shadow.value);
    ASSERT_NE(lightPanel().findItemControl(&light->shadowRange), nullptr);
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        const size_t steps = undoSteps();
        reveal(shadowCheck().check);
        RealInput::clickAt(centreOf(shadowCheck().check));
        RealInput::pump(50);
        EXPECT_EQ(light->shadow.value, ticked);
        EXPECT_EQ(undoSteps(), steps + 1);
        // The panel was laid out again at once, with or without the extent's row.
        EXPECT_EQ(lightPanel().findItemControl(&light->shadowRange) != nullptr, ticked);
        EXPECT_EQ(shadowCheck().check.checked, ticked);
        if (!ticked) {
            save(picture(), L"camera-light-without-shadow.png");
        }
    }
}

} // namespace
} // namespace ComponentTest
