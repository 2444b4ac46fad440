// A text whose family is missing draws with the face DirectWrite draws the default family with:
// the family chosen for a text, and the running program's export of a text object whose font is
// the default of a system without it, read back by the platform's decoder; and a font named by a
// project of another machine kept through a load and a save.

#include "ProgramTestSupport.h"
#include "app/Application.h"
#include "component/item/EffectItemMediaControls.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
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
#include "setting/Metric.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/MessageBoxRecorder.h"
#include "support/OutputUiScript.h"
#include "support/TempInstall.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowService.h"

#include <d2d1.h>
#include <dwrite.h>
#include <gtest/gtest.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

const std::wstring japanese = L"日本語のテキスト";

// Bright pixels of an exported still picture: the text's ink; -1 when the still does not load.
int stillInk(const fs::path& still)
{
    System::SingletonHolder<Media::ImageService> images;
    const auto frame = Media::ImageService::get().loadFromFile(still.wstring());
    if (!frame) {
        ADD_FAILURE() << "the still did not load: " << still;
        return -1;
    }
    int ink = 0;
    for (uint32_t y = 0; y < frame->height; ++y) {
        for (uint32_t x = 0; x < frame->width; ++x) {
            const uint8_t* pixel = frame->row(y) + x * 4;
            ink += pixel[0] + pixel[1] + pixel[2] > 300 ? 1 : 0;
        }
    }
    return ink;
}

// An exported still picture's pixels, B, G, R, A a pixel, top row first; empty when it does not load.
std::vector<uint8_t> stillPixels(const fs::path& still)
{
    System::SingletonHolder<Media::ImageService> images;
    const auto frame = Media::ImageService::get().loadFromFile(still.wstring());
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; frame && y < frame->height; ++y) {
        pixels.insert(pixels.end(), frame->row(y), frame->row(y) + frame->width * 4);
    }
    return pixels;
}

// Whether the registered family has a glyph for every character.
bool covers(const std::wstring& family, std::wstring_view text)
{
    for (const Media::FontDefine* font :
         System::Singleton<Media::Direct2DService>::get().fontManager.getFontListByOrder()) {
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
    static void SetUpTestSuite() { direct2D.emplace(nullptr, L"Family That Is Not Installed"); }
    static void TearDownTestSuite() { direct2D.reset(); }
    static const Media::FontManager& fonts() { return System::Singleton<Media::Direct2DService>::get().fontManager; }

    static inline std::optional<System::SingletonHolder<Media::Direct2DService>> direct2D;
};

// A registered family draws every text in its own face, whatever glyphs it lacks; a family that
// is not registered draws with the face DirectWrite draws the default family with (the suite's
// default is missing too), logged once per name.
TEST_F(FontFallbackTest, OnlyAFamilyThatIsNotRegisteredDrawsWithAnotherFace)
{
    ASSERT_FALSE(covers(L"DejaVu Sans", japanese));
    const std::wstring standIn = fonts().drawingName(fonts().defaultFamily);
    ASSERT_TRUE(fonts().isRegistered(standIn)) << System::wideToUtf8(standIn);
    struct Case {
        std::wstring family;
        std::wstring drawn;
    };
    const Case cases[] = {
        {L"DejaVu Sans", L"DejaVu Sans"}, {L"DejaVu Serif", L"DejaVu Serif"}, {standIn, standIn},
        {L"Yu Gothic UI", standIn},       {L"No Such Family", standIn},
    };
    Support::LogCapture log;
    for (int round = 0; round < 2; ++round) {
        for (const Case& test : cases) {
            SCOPED_TRACE(System::wideToUtf8(test.family));
            EXPECT_EQ(System::wideToUtf8(Media::findDrawnFamily(fonts(), test.family)), System::wideToUtf8(test.drawn));
        }
    }
    const auto lines = log.lines();
    const auto logged = [&lines](const std::string& name) {
        return std::count_if(lines.begin(), lines.end(), [&name](const std::string& line) {
            return line.find("font [" + name + "] not found") != std::string::npos;
        });
    };
    EXPECT_EQ(logged("No Such Family"), 1);
    EXPECT_EQ(logged("DejaVu Sans"), 0);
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
        auto& edit = System::Singleton<Edit::EditService>::get();
        Edit::EditCommand::createObject(Effect::TextInput::effectName, 0, 0,
                                        [](const std::shared_ptr<Edit::Object>& object, Edit::UpdateSection&) {
                                            auto& text = dynamic_cast<Effect::TextInput&>(*object->effects.front());
                                            text.text.text = japanese;
                                            text.size.values = {20000};
                                        });
        auto& text =
            dynamic_cast<Effect::TextInput&>(*edit.getCurrentScene()->getLayer(0).objects.front()->effects.front());
        storedBefore = text.font.value;
        auto& output = System::Singleton<Plugin::OutputService>::get();
        auto& ui = Support::scriptOutputUi(output);
        const auto showError = ui.showError;
        ui.showError = [&](const std::wstring& error) { failures.push_back(error); };
        const auto& fontList = Effect::EffectItemFontSelect::getFontList();
        // As created, then each listed family with Japanese glyphs (the IPA families of the
        // test prefix, under whatever names the register gives them).
        std::vector<std::wstring> families{L""};
        for (const Media::FontDefine* font :
             System::Singleton<Media::Direct2DService>::get().fontManager.getFontListByOrder()) {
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
        edit.getHooks().getUndo().setModified(false);
        ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0);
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

// A project saved on a machine with a font this one lacks: loaded, shown, drawn and saved again,
// the stored name comes back unchanged; the row shows the placeholder with one warning, and the
// text draws exactly as the face DirectWrite draws the default family with draws it.
TEST(ProgramTextFont, AFontOfAnotherMachineKeepsItsNameThroughLoadAndSaveAndDrawsWithTheDefaultsFace)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    Support::copyLuaLibraries(install.install());
    const std::string foreign = "Font Of Another Machine";
    const fs::path project = install.data() / L"foreign.svp2";
    TempInstall::write(project, "[project]\r\nversion=2001600\r\ndisplay.scene=0\r\n"
                                "[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=320\r\nvideo.height=120\r\n"
                                "video.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\ncursor.frame=0\r\n"
                                "[0]\r\nlayer=0\r\nframe=0,29\r\nfocus=1\r\n"
                                "[0.0]\r\neffect.name=テキスト\r\nフォント=" +
                                    foreign + "\r\n[0.1]\r\neffect.name=標準描画\r\n");
    const fs::path saved = install.data() / L"saved.svp2";
    const fs::path still = install.data() / L"foreign.png";
    const fs::path standInStill = install.data() / L"stand-in.png";
    std::vector<std::wstring> failures;
    std::wstring standIn;
    std::wstring loadedName;
    std::wstring shown;
    bool savedOk = false;
    int warnings = 0;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        auto& edit = System::Singleton<Edit::EditService>::get();
        const HWND mainWindow = System::Singleton<Window::WindowService>::get().getMainWindow();
        ASSERT_TRUE(edit.getProjectCommands().loadProject(project.wstring()));
        const auto object = edit.getCurrentScene()->getLayer(0).objects.at(0);
        auto& text = dynamic_cast<Effect::TextInput&>(*object->effects.front());
        loadedName = text.font.getFontName();
        {
            Edit::UpdateSection section = edit.createUpdateSection();
            section.contentChanged = true;
            text.text.text = japanese;
        }
        edit.getFocus().setFocusObject(object);
        Component::EffectItemFontSelectControl* row = nullptr;
        ProgramTest::pumpUntil(
            [&] {
                for (const auto& panel : System::Singleton<Component::SettingComponent>::get().getPanels()) {
                    if (auto* found =
                            dynamic_cast<Component::EffectItemFontSelectControl*>(panel->findItemControl(&text.font))) {
                        row = found;
                    }
                }
                return row != nullptr;
            },
            5000);
        if (row != nullptr) {
            shown = row->valueButton.caption;
        }
        // The warnings as the log window lists them.
        if (auto* logger = System::Singleton<System::Logger>::find()) {
            const std::lock_guard lock(logger->getMutex());
            for (const auto& line : logger->getViewLines()) {
                warnings +=
                    std::string(line.type->name) == "WARN" && line.text.find("missingChoiceText") != std::string::npos;
            }
        }
        ProgramTest::exportTo(1, still, failures);
        savedOk = edit.getProjectCommands().saveProject(saved.wstring(), false);
        // The same text in the face DirectWrite draws the default family with, chosen by name.
        const auto& fonts = System::Singleton<Media::Direct2DService>::get().fontManager;
        const auto& fontList = Effect::EffectItemFontSelect::getFontList();
        standIn = fonts.drawingName(fonts.defaultFamily);
        if (fontList.contains(standIn)) {
            Edit::UpdateSection section = edit.createUpdateSection();
            section.contentChanged = true;
            text.font.value = fontList.getValue(standIn);
        }
        ProgramTest::exportTo(1, standInStill, failures);
        edit.getHooks().getUndo().setModified(false);
        ::PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_TRUE(failures.empty());
    EXPECT_EQ(System::wideToUtf8(loadedName), foreign);
    EXPECT_EQ(System::wideToUtf8(shown), foreign + " (?)") << "the kept name, marked as missing";
    EXPECT_EQ(warnings, 1) << "one warning for the row";

    // The saved file, read as bytes: the name as it was.
    ASSERT_TRUE(savedOk);
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("フォント=" + foreign + "\r\n"), std::string::npos) << bytes;

    // The Japanese text is drawn, as the default family's face draws it.
    const int ink = stillInk(still);
    EXPECT_GT(ink, 200) << "the text drew";
    ASSERT_TRUE(Effect::EffectItemFontSelect::getFontList().contains(standIn)) << System::wideToUtf8(standIn);
    EXPECT_EQ(stillPixels(still), stillPixels(standInStill)) << System::wideToUtf8(standIn);
}

// Latin text drawn by Direct2D in a family, white on black, as the interface draws its texts.
std::vector<uint32_t> interfaceTextPixels(const std::wstring& family, const std::wstring& text)
{
    constexpr UINT width = 240;
    constexpr UINT height = 48;
    Microsoft::WRL::ComPtr<IWICImagingFactory> wic;
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;
    Microsoft::WRL::ComPtr<ID2D1Factory> d2d;
    Microsoft::WRL::ComPtr<ID2D1RenderTarget> target;
    Microsoft::WRL::ComPtr<IDWriteFactory> write;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> white;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))) ||
        FAILED(wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap)) ||
        FAILED(::D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, d2d.GetAddressOf())) ||
        FAILED(d2d->CreateWicBitmapRenderTarget(bitmap.Get(), D2D1::RenderTargetProperties(), &target)) ||
        FAILED(::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                     reinterpret_cast<IUnknown**>(write.GetAddressOf()))) ||
        FAILED(write->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL, 24.0f, L"", &format)) ||
        FAILED(target->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f), &white))) {
        ADD_FAILURE() << "no Direct2D drawing";
        return {};
    }
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f));
    target->DrawText(text.c_str(), static_cast<UINT32>(text.size()), format.Get(),
                     D2D1::RectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), white.Get());
    EXPECT_HRESULT_SUCCEEDED(target->EndDraw());
    target.Reset();
    std::vector<uint32_t> pixels(width * height);
    EXPECT_HRESULT_SUCCEEDED(bitmap->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size() * 4),
                                                reinterpret_cast<BYTE*>(pixels.data())));
    return pixels;
}

// The shipped default family is missing under Wine: a new text object takes the font the
// interface draws with in its place, not the first family that has the letters (a mathematics
// font here), and its text draws.
TEST(ProgramTextFont, ANewTextObjectWithoutTheDefaultFamilyTakesTheInterfacesFont)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    Support::copyLuaLibraries(install.install());
    const std::wstring latin = L"Sorvel Agx";
    const fs::path still = install.data() / L"latin.png";
    std::vector<std::wstring> failures;
    std::wstring defaultFamily;
    bool defaultInstalled = true;
    std::wstring created;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        auto& edit = System::Singleton<Edit::EditService>::get();
        defaultFamily = Setting::Metric::DefaultFamily;
        defaultInstalled = covers(defaultFamily, latin);
        Edit::EditCommand::createObject(Effect::TextInput::effectName, 0, 0,
                                        [&latin](const std::shared_ptr<Edit::Object>& object, Edit::UpdateSection&) {
                                            auto& text = dynamic_cast<Effect::TextInput&>(*object->effects.front());
                                            text.text.text = latin;
                                            text.size.values = {20000};
                                        });
        const auto& text =
            dynamic_cast<Effect::TextInput&>(*edit.getCurrentScene()->getLayer(0).objects.front()->effects.front());
        created = text.font.getFontName();
        ProgramTest::exportTo(1, still, failures);
        edit.getHooks().getUndo().setModified(false);
        ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_TRUE(failures.empty());
    ASSERT_EQ(defaultFamily, L"Yu Gothic UI");
    ASSERT_FALSE(defaultInstalled) << "the default family is installed here";
    EXPECT_NE(created, defaultFamily);

    // The interface's texts, in the missing family, draw exactly as the object's font draws.
    const std::vector<uint32_t> asInterface = interfaceTextPixels(defaultFamily, latin);
    EXPECT_GT(std::count_if(asInterface.begin(), asInterface.end(), [](uint32_t p) { return (p & 0xFF) > 0x80; }), 50);
    EXPECT_TRUE(asInterface == interfaceTextPixels(created, latin)) << System::wideToUtf8(created);

    // The object's text is drawn: ink in the frame.
    const int ink = stillInk(still);
    EXPECT_GT(ink, 100) << "the text drew";
}

} // namespace
