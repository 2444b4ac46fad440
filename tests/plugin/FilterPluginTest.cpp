/*
 * Loads test filter plug-in DLLs into FilterPlugin, FilterPluginService and EffectService, and
 * checks what each layer builds from the plug-in's tables and callbacks. The fixture's load
 * installs a DLL under a given file name, constructs the FilterPlugin, fetches the SetTestMode and
 * GetLastObject hooks from that module and sets Invert. A later load rebinds both hooks to the
 * newer module. callVideo and callAudio are exercised on plain 8-bit pictures and float sample
 * blocks, while the message box recorder (cleared in SetUp) and a log capture observe what
 * registration reports.
 */
#include "plugin/filter/FilterPluginEffect.h"
#include "plugin/filter/FilterPluginService.h"
#include "plugin/filter/FilterPluginTable.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "plugin/PluginTestFiles.h"
#include "plugin/filter/TrustModuleService.h"
#include "render/context/RenderContext.h"
#include "support/LogCapture.h"
#include "support/MessageBoxRecorder.h"
#include "system/Exception.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Plugin::FilterPicture;
using Plugin::FilterPlugin;
using Plugin::FilterPluginEffect;
using Plugin::FilterSampleBlock;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using enum PluginTest::FilterMode;

class FilterPluginTest : public ::testing::Test {
protected:
    // Boxes left from an earlier test would otherwise show up in boxTexts here.
    void SetUp() override { Support::MessageBoxRecorder::instance().reset(); }

    std::shared_ptr<FilterPlugin> load(const wchar_t* library, const wchar_t* name = L"test.svf2")
    {
        const std::wstring path = PluginTest::installPlugin(install, library, name);
        auto plugin = std::make_shared<FilterPlugin>(path);
        // Relies on the FilterPlugin built on the line before: GetModuleHandleW only returns a
        // module that is already loaded.
        const HMODULE module = ::GetModuleHandleW(path.c_str());
        setMode = reinterpret_cast<void (*)(int)>(::GetProcAddress(module, "SetTestMode"));
        getLastObject = reinterpret_cast<void (*)(FILTER_OBJECT_INFO*)>(::GetProcAddress(module, "GetLastObject"));
        setMode(Invert);
        return plugin;
    }

    static std::vector<std::wstring> boxTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& box : Support::MessageBoxRecorder::instance().takeBoxes()) {
            // Only the text of each recorded box is kept.
            texts.push_back(box.text);
        }
        return texts;
    }

    Render::RenderContext makeContext()
    {
        // The object spans frames 10 to 19, ten frames, and is rendered at 12, which the record
        // checks later turn into frame 2 of 10.
        object->start = 10;
        object->end = 19;
        Render::RenderContext context;
        context.object = object;
        context.frame = 12;
        context.time = 12;
        Render::ObjectSection::set(context.section, *object, 12, 12);
        return context;
    }

    TempInstall install;
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>();
    void (*setMode)(int) = nullptr;
    void (*getLastObject)(FILTER_OBJECT_INFO*) = nullptr;
};

TEST_F(FilterPluginTest, ThePluginTableBecomesAnEffectWithItems)
{
    const auto plugin = load(L"test_filter_plugin.dll");
    EXPECT_EQ(plugin->name, L"test filter plugin");
    EXPECT_EQ(plugin->information, L"test filter plugin information");
    // The label is optional: this plug-in sets one, and the input plug-in loaded at the end does
    // not.
    EXPECT_EQ(plugin->label, std::optional<std::wstring>(L"テスト"));
    // kind and media are 3 here, against 1 for the input plug-in below. The effect's target and
    // the registry's type and media type carry the same numbers.
    EXPECT_EQ(plugin->kind, 3);
    EXPECT_EQ(plugin->media, 3);

    FilterPluginEffect effect(plugin);
    EXPECT_STREQ(effect.name, L"test filter plugin");
    EXPECT_EQ(effect.target, 3);
    // There is one track item, counted for index 0; index 1 has none.
    EXPECT_EQ(effect.getTrackNum(0), 1);
    EXPECT_EQ(effect.getTrackNum(1), 0);
    ASSERT_EQ(effect.items.size(), 5u);
    const auto& track = effect.items[0]->to<Effect::EffectItemNumber>();
    EXPECT_EQ(track.name, L"強さ");
    EXPECT_EQ(track.defaultValue, 5);
    EXPECT_EQ(track.maximum, 100);
    EXPECT_EQ(track.scale, 10);
    EXPECT_TRUE(effect.items[1]->to<Effect::EffectItemCheck>().value);
    // The colour item prints as six hex digits.
    EXPECT_EQ(effect.items[2]->toString(), "123456");
    const auto& select = effect.items[3]->to<Effect::EffectItemSelect>();
    EXPECT_EQ(select.value, 2);
    EXPECT_EQ(select.list->getName(1), L"小");
    const auto& file = effect.items[4]->to<Effect::EffectItemFile>();
    // A file item's default path is resolved against the install's data folder.
    EXPECT_EQ(file.path, (install.data() / L"image.png").wstring());
    // The extension is accepted when written in capitals, while .txt is not.
    EXPECT_TRUE(effect.isDropFileSupported(L"C:\\a.BMP"));
    EXPECT_FALSE(effect.isDropFileSupported(L"C:\\a.txt"));

    // Instances share the plug-in and its choice lists.
    const auto instance = std::dynamic_pointer_cast<FilterPluginEffect>(effect.createInstance());
    EXPECT_EQ(instance->getPlugin(), plugin);
    EXPECT_EQ(instance->items[3]->to<Effect::EffectItemSelect>().list->getNames().size(), 2u);

    // This second load rebinds setMode and getLastObject to the input DLL.
    const auto input = load(L"test_filter_plugin_input.dll", L"input.svf2");
    EXPECT_EQ(input->kind, 1);
    EXPECT_EQ(input->media, 1);
    EXPECT_FALSE(input->label);
}

TEST_F(FilterPluginTest, TheServiceReportsPluginsItCannotLoad)
{
    Support::LogCapture log;
    Plugin::FilterPluginService service;
    service.registerPlugin(PluginTest::installPlugin(install, L"test_filter_plugin.dll", L"good.svf2"));
    service.registerPlugin(PluginTest::installPlugin(install, L"test_filter_plugin_bad_flag.dll", L"flag.svf2"));
    // The bad-flag plug-in is rejected at registration: only the good one is listed, and one box
    // names the cause.
    ASSERT_EQ(service.getPluginList().size(), 1u);
    const auto boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], testing::StartsWith(L"Failed to register filter plugin.\n\n"));
    EXPECT_THAT(boxes[0], HasSubstr(L"invalid filter plugin flag"));
    EXPECT_THAT(
        log.of("INFO"),
        testing::Contains("Plugin::FilterPluginService::registerPlugin|register filter plugin [test filter plugin]"));

    // An item record of an unknown kind fails the effect, not the plug-in.
    service.registerPlugin(PluginTest::installPlugin(install, L"test_filter_plugin_bad_item.dll", L"item.svf2"));
    // The bad-item plug-in does register; its failure appears only when FilterPluginEffect reads
    // the item records.
    ASSERT_EQ(service.getPluginList().size(), 2u);
    try {
        FilterPluginEffect effect(service.getPluginList()[1]);
        // A try block rather than EXPECT_THROW lets the message text be checked too.
        ADD_FAILURE() << "built";
    } catch (const System::Exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("invalid item type"));
    }
}

TEST_F(FilterPluginTest, StartUpLoadsThePluginsTheUserTrusts)
{
    PluginTest::installPlugin(install, L"test_filter_plugin.dll", L"good.svf2");
    PluginTest::installPlugin(install, L"test_filter_plugin_input.dll", L"refused.svf2");
    PluginTest::installPlugin(install, L"test_filter_plugin.dll", L"other.svf");
    System::SingletonHolder<Plugin::TrustModuleService> trust;
    std::vector<std::wstring> asked;
    // The question callback records each key it is asked about and answers yes only for good.svf2.
    System::Singleton<Plugin::TrustModuleService>::get().setQuestion([&](const std::wstring& key) {
        asked.push_back(key);
        return key == L"good.svf2";
    });
    Plugin::FilterPluginService service;
    service.loadPluginFolder();
    // Only the two .svf2 files are asked about. other.svf is neither asked about nor listed, and
    // refused.svf2 stays unloaded without any message box.
    EXPECT_THAT(asked, testing::UnorderedElementsAre(L"good.svf2", L"refused.svf2"));
    ASSERT_EQ(service.getPluginList().size(), 1u);
    EXPECT_EQ(service.getPluginList()[0]->name, L"test filter plugin");
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(FilterPluginTest, TheRegistryMakesOneEffectPerPlugin)
{
    System::SingletonHolder<Plugin::FilterPluginService> holder;
    auto& service = System::Singleton<Plugin::FilterPluginService>::get();
    service.registerPlugin(PluginTest::installPlugin(install, L"test_filter_plugin.dll", L"good.svf2"));
    service.registerPlugin(PluginTest::installPlugin(install, L"test_filter_plugin_input.dll", L"input.svf2"));
    service.registerPlugin(PluginTest::installPlugin(install, L"test_filter_plugin_bad_item.dll", L"item.svf2"));
    service.registerPlugin(PluginTest::installPlugin(install, L"test_filter_plugin.dll", L"again.svf2"));
    // All four register, including the bad-item plug-in and the same-named again.svf2. Their
    // problems appear only when the registry turns plug-ins into effects.
    ASSERT_EQ(service.getPluginList().size(), 4u);

    System::IniFile mainStore;
    System::IniFile effectConf;
    // A label stored in the main store under the effect's key overrides the plug-in's own label.
    mainStore.getValue("Effect.test input plugin", "label").text = "Mine";
    {
        // The registry is scoped so that it is destroyed before a second one is built from an
        // empty store.
        Effect::EffectService registry(mainStore, effectConf);
        Effect::EffectDefine& filter = registry.findEffect(L"test filter plugin");
        EXPECT_EQ(filter.label, L"テスト");
        EXPECT_EQ(filter.getType(), 3);
        EXPECT_EQ(filter.getMediaType(), 3);
        EXPECT_EQ(registry.findEffect(L"test input plugin").label, L"Mine");
        EXPECT_EQ(registry.findEffect(L"test input plugin").getType(), 1);
        const auto boxes = boxTexts();
        // There are two boxes, in order: the bad item failing its effect, then again.svf2 clashing
        // with the first plug-in's key.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_THAT(boxes[0], HasSubstr(L"invalid item type"));
        EXPECT_EQ(boxes[1], L"Failed to register effect. [test filter plugin]\n\nDuplicate effects with the same key "
                            L"exist.");
    }
    System::IniFile fresh;
    Effect::EffectService registry(fresh, effectConf);
    // With no stored label, the input plug-in, which has none of its own, gets this default.
    EXPECT_EQ(registry.findEffect(L"test input plugin").label, L"カスタムオブジェクト");
}

TEST_F(FilterPluginTest, ItemValuesReachThePluginRecords)
{
    const auto plugin = load(L"test_filter_plugin.dll");
    FilterPluginEffect effect(plugin);
    auto& track = effect.items[0]->to<Effect::EffectItemNumber>();
    // A single value gives setValue(0.3, 0) a slot at index 0 to write.
    track.values.assign(1, 0);
    track.setValue(0.3, 0);
    effect.items[1]->to<Effect::EffectItemCheck>().value = false;
    effect.items[2]->fromString("a1b2c3");
    effect.items[3]->to<Effect::EffectItemSelect>().value = 1;
    effect.items[4]->setFilePath(L"C:\\other.bmp");
    // Copies the effect's item values into the plug-in's item records for this context.
    effect.updateTableItems(makeContext());

    const auto& records = plugin->getItems();
    // The record holds 0.3f widened to double, so the value passes through float on its way.
    EXPECT_EQ(static_cast<const FILTER_ITEM_TRACK*>(records[0].record)->value, static_cast<double>(0.3f));
    EXPECT_FALSE(static_cast<const FILTER_ITEM_CHECK*>(records[1].record)->value);
    // "a1b2c3" is parsed as hex, giving 0xa1b2c3.
    EXPECT_EQ(static_cast<const FILTER_ITEM_COLOR*>(records[2].record)->value, 0xa1b2c3);
    EXPECT_EQ(static_cast<const FILTER_ITEM_SELECT*>(records[3].record)->value, 1);
    EXPECT_STREQ(static_cast<const FILTER_ITEM_FILE*>(records[4].record)->value, L"C:\\other.bmp");
}

TEST_F(FilterPluginTest, VideoRoundTripThroughTheCallbacks)
{
    const auto plugin = load(L"test_filter_plugin.dll");
    FilterPluginEffect effect(plugin);
    for (auto* item : effect.items) {
        if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
            number->values.assign(1, number->defaultValue);
        }
    }
    const Render::RenderContext context = makeContext();
    // Premultiplied: opaque red, half-transparent green, transparent, opaque grey-blue.
    const FilterPicture picture{2, 2, {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255}};

    const auto inverted = effect.callVideo(context, picture);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->width, 2);
    EXPECT_EQ(inverted->height, 2);
    // Each straight colour byte inverts as 255 minus c, with premultiplication undone and redone.
    // Half green (0,128,0,128) becomes straight (0,255,0), inverts to (255,0,255) and
    // premultiplies back to (128,0,128,128). The transparent pixel stays zero, and opaque
    // (10,20,30) becomes (245,235,225).
    EXPECT_THAT(inverted->pixels, ElementsAre(0, 255, 255, 255, 128, 0, 128, 128, 0, 0, 0, 0, 245, 235, 225, 255));

    setMode(PassThrough);
    EXPECT_EQ(effect.callVideo(context, picture)->pixels, picture.pixels);
    // With no input picture, PassThrough gives nothing.
    EXPECT_FALSE(effect.callVideo(context, std::nullopt));
    setMode(AnswerFalse);
    // A false answer from the plug-in also gives nothing.
    EXPECT_FALSE(effect.callVideo(context, picture));

    // A new size reaches the object record, and get_image then returns the new picture.
    setMode(Resize);
    const auto resized = effect.callVideo(context, picture);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->width, 2);
    EXPECT_EQ(resized->height, 1);
    // The first pixel is kept, and the second is half-transparent blue at 128.
    EXPECT_THAT(resized->pixels, ElementsAre(255, 0, 0, 255, 0, 0, 128, 128));

    setMode(Crash);
    // A crash inside the plug-in surfaces as a System::Exception, and every later call throws with
    // its own message.
    EXPECT_THROW(effect.callVideo(context, picture), System::Exception);
    try {
        effect.callVideo(context, picture);
        ADD_FAILURE() << "called after a crash";
    } catch (const System::Exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("plugin disabled after a crash."));
    }
}

TEST_F(FilterPluginTest, TheObjectRecordCarriesTheIdAndTheFrameOffset)
{
    const auto plugin = load(L"test_filter_plugin.dll");
    FilterPluginEffect effect(plugin);
    Edit::Scene scene{1, 0};
    scene.videoRate = 30;
    scene.videoScale = 1;
    const FilterPicture picture{1, 1, {1, 2, 3, 255}};
    setMode(PassThrough);
    const struct {
        int frameOffset;
        int frame;
        int frameTotal;
        double time;
    } cases[] = {{0, 2, 10, 2.0 / 30}, {2, 0, 8, 0.0}, {-3, 5, 13, 5.0 / 30}};
    for (const auto& c : cases) {
        Render::RenderContext context = makeContext();
        context.scene = &scene;
        context.frameOffset = c.frameOffset;
        ASSERT_TRUE(effect.callVideo(context, picture));
        FILTER_OBJECT_INFO record{};
        getLastObject(&record);
        // The record id is the object's id widened to 64 bits. The last check shows the id is not
        // zero, so this match is not just 0 against 0.
        EXPECT_EQ(record.id, static_cast<int64_t>(object->id));
        EXPECT_EQ(record.frame, c.frame) << c.frameOffset;
        EXPECT_EQ(record.frame_total, c.frameTotal) << c.frameOffset;
        EXPECT_DOUBLE_EQ(record.time, c.time) << c.frameOffset;
        EXPECT_DOUBLE_EQ(record.time_total, c.frameTotal / 30.0);
    }
    EXPECT_NE(object->id, 0u);
}

TEST_F(FilterPluginTest, AudioBlocksThroughTheCallbacks)
{
    const auto plugin = load(L"test_filter_plugin.dll");
    FilterPluginEffect effect(plugin);
    effect.items[0]->to<Effect::EffectItemNumber>().values.assign(1, 0);
    const Render::RenderContext context = makeContext();

    // The second channel, doubled, into the first.
    const auto filtered = effect.callAudio(context, {0, 4}, FilterSampleBlock{{{0, 0, 0, 0}, {1, 2, 3, 4}}});
    ASSERT_TRUE(filtered);
    EXPECT_THAT(filtered->channels, ElementsAre(ElementsAre(2, 4, 6, 8), ElementsAre(1, 2, 3, 4)));

    // One channel: channel 1 names the first.
    const auto mono = effect.callAudio(context, {0, 2}, FilterSampleBlock{{{1, 2}}});
    EXPECT_THAT(mono->channels, ElementsAre(ElementsAre(2, 4)));

    // Without input the block is made silent; only the first channel was set.
    setMode(Resize);
    const auto made = effect.callAudio(context, {0, 3}, std::nullopt);
    ASSERT_TRUE(made);
    // The made block has two channels of the three requested samples; the second stays silent.
    EXPECT_THAT(made->channels, ElementsAre(ElementsAre(1, 1, 1), ElementsAre(0, 0, 0)));

    setMode(PassThrough);
    // PassThrough with no input makes no block.
    EXPECT_FALSE(effect.callAudio(context, {0, 3}, std::nullopt));
}

TEST_F(FilterPluginTest, APictureTooLargeForMemoryIsRefused)
{
    const auto plugin = load(L"test_filter_plugin.dll");
    FilterPluginEffect effect(plugin);
    const Render::RenderContext context = makeContext();
    const FilterPicture picture{1, 1, {1, 2, 3, 255}};
    setMode(Oversize);
    try {
        effect.callVideo(context, picture);
        ADD_FAILURE() << "an oversize picture was taken";
    } catch (const System::Exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("image size too large."));
    }
    // The refusal ends that call only.
    setMode(PassThrough);
    // The same effect filters normally after the refusal.
    EXPECT_EQ(effect.callVideo(context, picture)->pixels, picture.pixels);
}

TEST_F(FilterPluginTest, ABlockWithoutChannelsGetsTheTwoThePluginWasToldOf)
{
    const auto plugin = load(L"test_filter_plugin.dll");
    FilterPluginEffect effect(plugin);
    effect.items[0]->to<Effect::EffectItemNumber>().values.assign(1, 0);
    const Render::RenderContext context = makeContext();
    // An empty block asked for three samples comes back with two silent channels. Doubling a
    // silent second channel keeps the first at zero.
    const auto filtered = effect.callAudio(context, {0, 3}, FilterSampleBlock{});
    ASSERT_TRUE(filtered);
    EXPECT_THAT(filtered->channels, ElementsAre(ElementsAre(0, 0, 0), ElementsAre(0, 0, 0)));
}

} // namespace
