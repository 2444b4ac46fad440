/*
 * Tests RegistryLookup. While one exists, it is the global EffectLookup: it finds prototypes
 * registered in an effect service, pairs an input effect with its output, maps dropped file names
 * to input effect names, and gives new media objects an output effect. After it is destroyed,
 * questions to the global lookup throw.
 */
#include "edit/RegistryLookup.h"

#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "event/EventService.h"
#include "support/TempInstall.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

namespace {

TEST(RegistryLookup, TheProjectModelFindsEffectsInTheRegistryWhileTheLookupLives)
{
    TempInstall install;
    System::IniFile mainStore;
    System::IniFile effectConf;
    Effect::EffectService registry(mainStore, effectConf);
    registry.registerEffect<EditTest::VideoInput>();
    registry.registerEffect<EditTest::VideoOutput>();
    {
        const Edit::RegistryLookup lookup(registry);
        // The global accessor returns the same prototype pointer the registry holds. It is not a
        // copy.
        const Effect::EffectBase* input = Edit::EffectLookup::get().findEffect(EditTest::videoInputName);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input, registry.findPrototype(EditTest::videoInputName));
        EXPECT_EQ(lookup.findEffect(L"未登録"), nullptr);
        const Effect::EffectBase* output = lookup.getOutputEffect(*input);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(std::wstring_view(output->name), EditTest::videoOutputName);
        // The pairing goes one way only: an output effect has no input effect.
        EXPECT_EQ(lookup.getInputEffect(*output), nullptr);
        // Dragged files: the quick test and the drop agree on what a text input takes.
        EXPECT_TRUE(lookup.isInputFile(L"C:\\a\\note.TXT"));
        EXPECT_EQ(lookup.getInputEffectName(L"C:\\a\\note.TXT"), L"テキスト");
        EXPECT_FALSE(lookup.isInputFile(L"C:\\a\\note.xyz"));
        EXPECT_EQ(lookup.getInputEffectName(L"C:\\a\\note.xyz"), L"");

        // A new media object gets its input and its output from the registry.
        Event::EventService events;
        Edit::EditService edit{events};
        auto section = edit.createUpdateSection();
        // Marking the update section as changing layers lets it create an object in the current
        // scene.
        section.layersChanged = true;
        // Creating from the input name appends the paired output, so the object holds two effects:
        // input first, then output.
        const auto object = section.getScene().createObject(EditTest::videoInputName, 0, 0, 9);
        ASSERT_EQ(object->effects.size(), 2u);
        EXPECT_EQ(std::wstring_view(object->effects[1]->name), EditTest::videoOutputName);
    }
    // Without a lookup every question throws.
    EXPECT_THROW(Edit::EffectLookup::get().findEffect(EditTest::videoInputName), std::exception);
}

} // namespace
