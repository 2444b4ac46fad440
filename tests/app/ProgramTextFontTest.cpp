// Japanese text whose family is missing, or has no Japanese glyphs, draws with a family that has
// them: the family chosen for a text, and the running program's export of a text object whose
// font is the default of a system without it, read back by the platform's decoder.

#include "ProgramTestSupport.h"
#include "app/Application.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/input/TextInput.h"
#include "effect/item/EffectItemFontSelect.h"
#include "media/Direct2DService.h"
#include "media/FontFallback.h"
#include "media/ImageService.h"
#include "plugin/output/OutputService.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

const std::wstring japanese = L"日本語のテキスト";

// Whether the registered family has a glyph for every character.
bool covers(const std::wstring& family, std::wstring_view text)
{
    for (const Media::FontDefine* font : Media::Direct2DService::Get().fontManager.getFontListByOrder()) {
        if (font->name == family) {
            return std::all_of(text.begin(), text.end(), [font](wchar_t c) {
                BOOL exists = FALSE;
                return SUCCEEDED(font->font->HasCharacter(c, &exists)) && exists;
            });
        }
    }
    return false;
}

class FontFallbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Media::Direct2DService::create(nullptr, L"Family That Is Not Installed"); }
    static void TearDownTestSuite() { Media::Direct2DService::release(); }
    static const Media::FontManager& fonts() { return Media::Direct2DService::Get().fontManager; }
};

TEST_F(FontFallbackTest, AFamilyWithoutTheGlyphsOfTheTextGivesWayToOneWithThem)
{
    // The test prefix registers IPAGothic, under whatever name the register gives it.
    std::wstring japaneseFamily;
    for (const Media::FontDefine* font : fonts().getFontListByOrder()) {
        if (japaneseFamily.empty() && covers(font->name, japanese)) {
            japaneseFamily = font->name;
        }
    }
    ASSERT_FALSE(japaneseFamily.empty()) << "a family with Japanese glyphs";
    ASSERT_FALSE(covers(L"DejaVu Sans", japanese));
    struct Case {
        const char* name;
        std::wstring family;
        std::wstring text;
        // Empty: any family that has every glyph of the text other than the named one.
        std::wstring drawn;
    };
    const Case cases[] = {
        {"an installed family with the glyphs", japaneseFamily, japanese, japaneseFamily},
        {"a missing family", L"Yu Gothic UI", japanese, L""},
        {"an installed family without them", L"DejaVu Sans", japanese, L""},
        {"Latin text in an installed family", L"DejaVu Sans", L"Sorvel 2", L"DejaVu Sans"},
        {"Latin text in a missing family", L"No Such Family", L"Sorvel 2", L""},
        {"no text", L"DejaVu Sans", L"", L"DejaVu Sans"},
        {"control characters only", L"DejaVu Sans", L"\r\n\t", L"DejaVu Sans"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::wstring drawn = Media::findDrawnFamily(fonts(), test.family, test.text);
        if (!test.drawn.empty()) {
            EXPECT_EQ(System::wideToUtf8(drawn), System::wideToUtf8(test.drawn));
        } else {
            EXPECT_NE(drawn, test.family);
            EXPECT_TRUE(covers(drawn, test.text)) << System::wideToUtf8(drawn);
        }
    }
}

TEST_F(FontFallbackTest, EachSubstitutionIsLoggedOnce)
{
    Support::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        Media::findDrawnFamily(fonts(), L"Family Logged Once", japanese);
    }
    const auto lines = log.lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("Family Logged Once") != std::string::npos; }),
        1);
}

// The running program with the shipped settings, whose default family Wine does not have: a
// Japanese text object exported as PNG with its font item as a new object gets it, then with
// each IPA family chosen; the stored font stays as it was.
TEST(ProgramTextFont, JapaneseTextInTheDefaultFontOfAnotherSystemDrawsWithJapaneseGlyphs)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    Support::copyLuaLibraries(install.install());
    std::vector<std::wstring> failures;
    std::vector<fs::path> stills;
    int storedBefore = -1;
    int storedAfter = -2;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        auto& edit = *System::Singleton<Edit::EditService>::instance;
        Edit::EditCommand::createObject(Effect::TextInput::effectName, 0, 0,
                                        [](const std::shared_ptr<Edit::Object>& object, Edit::UpdateSection&) {
                                            auto& text = dynamic_cast<Effect::TextInput&>(*object->effects.front());
                                            text.text.text = japanese;
                                            text.size.values = {20000};
                                        });
        auto& text =
            dynamic_cast<Effect::TextInput&>(*edit.getCurrentScene()->getLayer(0).objects.front()->effects.front());
        storedBefore = text.font.value;
        auto& output = *System::Singleton<Plugin::OutputService>::instance;
        auto& ui = output.getUi();
        const auto showError = ui.showError;
        ui.showError = [&](const std::wstring& error) { failures.push_back(error); };
        const auto& fontList = Effect::EffectItemFontSelect::getFontList();
        // As created, then each listed family with Japanese glyphs (the IPA families of the
        // test prefix, under whatever names the register gives them).
        std::vector<std::wstring> families{L""};
        for (const Media::FontDefine* font : Media::Direct2DService::Get().fontManager.getFontListByOrder()) {
            if (covers(font->name, japanese) && fontList.contains(font->name)) {
                families.push_back(font->name);
            }
        }
        for (const std::wstring& family : families) {
            if (!family.empty()) {
                // In an edit scope, so that no cached frame of the old font is exported.
                Edit::UpdateSection section = edit.createUpdateSection();
                section.contentChanged = true;
                text.font.value = fontList.getValue(family);
            }
            const fs::path still = install.data() / (L"text-" + std::to_wstring(stills.size()) + L".png");
            stills.push_back(still);
            ui.showSaveFileDialog = [still](std::wstring& chosen, const std::wstring&, const std::wstring&,
                                            Plugin::OutputPlugin*, bool, DWORD) {
                chosen = still.wstring();
                return true;
            };
            output.outputFile(1);
            ProgramTest::pumpUntil([&output] { return !output.isOutputting(); }, 60000);
            if (family.empty()) {
                storedAfter = text.font.value;
            }
        }
        ui.showError = showError;
        edit.getUndo().setModified(false);
        ::PostMessageW(System::Singleton<Window::WindowService>::instance->getMainWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_TRUE(failures.empty());
    EXPECT_EQ(storedAfter, storedBefore) << "drawing leaves the stored font alone";
    ASSERT_GE(stills.size(), 2u);

    System::SingletonHolder<Media::ImageService> images;
    const auto read = [](const fs::path& path) {
        const auto frame = Media::ImageService::get().loadFromFile(path.wstring());
        std::vector<uint8_t> pixels;
        for (uint32_t y = 0; y < frame->height; ++y) {
            pixels.insert(pixels.end(), frame->row(y), frame->row(y) + frame->width * 4);
        }
        return pixels;
    };
    const std::vector<uint8_t> asCreated = read(stills.front());
    bool matchesAJapaneseFamily = false;
    for (size_t i = 1; i < stills.size(); ++i) {
        matchesAJapaneseFamily = matchesAJapaneseFamily || read(stills[i]) == asCreated;
    }
    EXPECT_TRUE(matchesAJapaneseFamily) << "drawn as one of the IPA families draws it";
}

} // namespace
