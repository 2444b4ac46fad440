// A new user's first project in the running program, from start to reopening, by real input: a
// new project of a size typed into its dialog, a figure and a text of Japanese characters from the
// timeline's menu, a movie ffmpeg wrote dropped on the timeline, a value changed in the setting
// window, the figure dragged in the preview (the setting window follows), an export to AVI from
// the File menu, Save As, a change left unsaved, the exit item answered Cancel then OK, and the
// project opened again from the recent list. check-walk-through.sh writes the movie, runs this
// test with SORVEL_WALK_DIR naming its folder, and reads the export back with ffprobe and ffmpeg:
// frames upright and the preview's pixels at two places (walk-samples.txt). A screenshot of each
// stage is kept in the folder; without it the test skips.

#include "ProgramSteps.h"
#include "component/item/EffectItemTypedControls.h"
#include "effect/item/EffectItemText.h"
#include "plugin/output/OutputService.h"
#include "setting/SettingService.h"
#include "support/MessageBoxRecorder.h"
#include "system/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace ProgramTest;
using Support::MessageBoxRecorder;
using WindowTest::RealInput;

constexpr int projectWidth = 640;
constexpr int projectHeight = 360;
// The movie check-walk-through.sh writes: red, a blue box at the top left and a green one at the
// bottom right.
constexpr int movieWidth = 64;
constexpr int movieHeight = 48;

const std::wstring walkThroughText = L"日本語のテキスト";
const std::wstring question = L"現在の編集データは破棄されますがよろしいですか？";

std::optional<fs::path> walkFolder()
{
    const char* folder = std::getenv("SORVEL_WALK_DIR");
    if (folder == nullptr) {
        return std::nullopt;
    }
    // The file dialogs take no '/' in a typed name.
    return fs::path("Z:" + std::string(folder)).make_preferred();
}

// Sets the text of the dialog's edit box that shows `from`; whether there was one.
bool replaceEditText(HWND dialog, const std::wstring& from, const std::wstring& to)
{
    struct Search {
        const std::wstring& from;
        HWND found = nullptr;
    } search{from};
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            wchar_t name[16] = {};
            wchar_t text[64] = {};
            ::GetClassNameW(child, name, 16);
            ::GetWindowTextW(child, text, 64);
            if (_wcsicmp(name, L"Edit") == 0 && search.from == text) {
                search.found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
        ::SendMessageW(search.found, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(to.c_str()));
    }
    return search.found != nullptr;
}

// The setting window's text editor, or null; UI thread.
Component::EffectItemTextControl* textEditor()
{
    for (const auto& panel : System::Singleton<Component::SettingComponent>::get().getPanels()) {
        for (const auto& control : panel->items) {
            if (auto* text = dynamic_cast<Component::EffectItemTextControl*>(control.get())) {
                return text;
            }
        }
    }
    return nullptr;
}

// Whether the control shows whole in its window.
bool showsWhole(const Window::WindowControl& control)
{
    return control.clippedRect.width == control.rect.width && control.clippedRect.height == control.rect.height &&
           control.rect.height > 0;
}

// The middle of the control in screen pixels.
POINT middleOf(const Window::WindowControl& control)
{
    POINT point{control.rect.x + control.rect.width / 2, control.rect.y + control.rect.height / 2};
    ::ClientToScreen(control.hwnd, &point);
    return point;
}

std::wstring textOf(int layer)
{
    return itemOf<Effect::EffectItemText>(*firstObject(layer), L"テキスト").text;
}

std::wstring fileOf(int layer)
{
    for (const Effect::EffectItem* item : firstObject(layer)->effects.front()->items) {
        if (item->getFilePath() != nullptr && *item->getFilePath() != 0) {
            return item->getFilePath();
        }
    }
    return {};
}

// The questions among the boxes.
size_t questions(const std::vector<Support::RecordedBox>& boxes)
{
    return static_cast<size_t>(
        std::count_if(boxes.begin(), boxes.end(), [](const auto& box) { return box.text == question; }));
}

// Waits until the program has asked its question once more than `asked`.
bool waitForQuestion(std::vector<Support::RecordedBox>& seen, size_t asked)
{
    return waitFor([&] {
        const auto boxes = MessageBoxRecorder::instance().takeBoxes();
        seen.insert(seen.end(), boxes.begin(), boxes.end());
        return questions(seen) > asked;
    });
}

// The whole screen as a person would see it.
void saveScreen(const fs::path& path)
{
    const int w = ::GetSystemMetrics(SM_CXSCREEN);
    const int h = ::GetSystemMetrics(SM_CYSCREEN);
    const WindowTest::ScreenPicture whole({0, 0, w, h});
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels.push_back(whole.at(x, y));
        }
    }
    Media::ImageService images;
    images.saveToFile(path.wstring(), pixels.data(), w, h, w * 4, GUID_WICPixelFormat32bppBGR, GUID_ContainerFormatPng,
                      nullptr, nullptr);
}

// A place of the frame and the colour the preview shows there (0xRRGGBB).
struct Sample {
    int x;
    int y;
    uint32_t colour;
};

// The preview's colour at a point of the frame, when the preview's pixels around it are all alike.
std::optional<uint32_t> flatColourAt(const PreviewPixels& preview, double x, double y)
{
    const int px = static_cast<int>((x + 0.5) * preview.width / projectWidth);
    const int py = static_cast<int>((y + 0.5) * preview.height / projectHeight);
    if (px < 2 || py < 2 || px + 2 >= preview.width || py + 2 >= preview.height) {
        return std::nullopt;
    }
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (preview.at(px + dx, py + dy) != preview.at(px, py)) {
                return std::nullopt;
            }
        }
    }
    return preview.at(px, py);
}

std::string rgb(uint32_t colour)
{
    return std::to_string(colour >> 16 & 0xFF) + " " + std::to_string(colour >> 8 & 0xFF) + " " +
           std::to_string(colour & 0xFF);
}

TEST(RealInputProgramWalkThrough, ANewUsersFirstProjectIsExportedSavedQuitAndComesBackWhole)
{
    const auto folder = walkFolder();
    if (!folder) {
        GTEST_SKIP() << "run by check-walk-through.sh";
    }
    TempInstall install;
    const fs::path movie = install.data() / L"walk.avi";
    fs::copy_file(*folder / "walk.avi", movie);
    const fs::path exported = *folder / "walk-export.avi";
    const fs::path typedName = install.data() / L"walk";
    const auto shot = [&folder](const UiCalls& ui, const char* name) {
        ui.run([&] { saveClientShot(*folder / name); });
    };
    MessageBoxRecorder::instance().takeBoxes();

    bool sized = false;
    bool released = false;
    double itemX = 0;
    double itemY = 0;
    double shownX = -1;
    double shownY = -1;
    double scale = 0;
    double sizeBefore = 0;
    double textSize = 0;
    std::wstring typedText;
    int movieFrames = 0;
    std::vector<Sample> samples;
    bool exportEnded = false;
    std::wstring savedPath;
    Shown before;
    std::wstring movieBefore;
    bool keptOpen = false;
    bool closed = false;
    std::vector<Support::RecordedBox> boxes;
    bool logBefore = false;
    bool logAfter = false;
    int linesBefore = 0;
    int logRows = 0;
    std::map<std::string, Window::Rect> panelsWithLog;
    std::map<std::string, Window::Rect> panelsAfterLog;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        const HWND main = mainWindow();
        // A new project, its size typed into the dialog.
        RealInput::pressKeys({VK_CONTROL}, 'N');
        const HWND dialog = waitForDialog(main);
        ASSERT_NE(dialog, nullptr) << "the new project's dialog";
        const auto [width, height] = ui.get<std::pair<int, int>>([] {
            const auto& setting = System::Singleton<Setting::SettingService>::get();
            return std::pair{setting.projectWidth, setting.projectHeight};
        });
        ASSERT_TRUE(replaceEditText(dialog, std::to_wstring(width), std::to_wstring(projectWidth)));
        ASSERT_TRUE(replaceEditText(dialog, std::to_wstring(height), std::to_wstring(projectHeight)));
        pressOk(dialog);
        sized = waitFor([&] {
            return openDialogs(main).empty() && ui.get<bool>([] {
                return edit().getCurrentScene()->videoWidth == projectWidth &&
                       edit().getCurrentScene()->videoHeight == projectHeight;
            });
        });
        ASSERT_TRUE(sized);
        shot(ui, "walk-1-new-project.png");

        // A figure and a text from the timeline's menu; the text typed into the setting window
        // and made larger with its size slider.
        ASSERT_TRUE(addObjectFromTimeline(ui, 0, 0, L"図形")) << "the figure from the menu";
        ASSERT_TRUE(waitFor([&ui] { return ui.get<bool>([] { return firstObject(0) != nullptr; }); }));
        ASSERT_TRUE(addObjectFromTimeline(ui, 0, 1, L"テキスト")) << "the text from the menu";
        ASSERT_TRUE(waitFor([&ui] { return ui.get<bool>([] { return firstObject(1) != nullptr; }); }));
        ASSERT_TRUE(focusObject(ui, 1));
        ASSERT_TRUE(scrollSettingUntil(ui, [] { return showsWhole(shownNumber(L"サイズ")->startSlider); }));
        sizeBefore = ui.get<double>([] { return number(*firstObject(1), L"サイズ").getKeyValue(0); });
        drag(ui.get<POINT>([] { return middleOf(shownNumber(L"サイズ")->startSlider); }), 40);
        // Sent calls overtake the input still queued: the drag has ended once the capture goes.
        waitFor([&] {
            return ui.get<bool>([&] {
                return ::GetCapture() == nullptr && number(*firstObject(1), L"サイズ").getKeyValue(0) != sizeBefore;
            });
        });
        ASSERT_TRUE(scrollSettingUntil(ui, [] { return textEditor() != nullptr && showsWhole(textEditor()->edit); }))
            << "the text's editor in the setting window";
        RealInput::clickAt(ui.get<POINT>([] { return middleOf(textEditor()->edit); }));
        typeText(walkThroughText);
        // A click elsewhere ends the typing, one undo step.
        RealInput::clickAt(ui.get<POINT>([] { return timelineCell(0, 1); }));
        waitFor([&ui] { return ui.get<bool>([] { return textOf(1) == walkThroughText; }); });
        ui.run([&] {
            typedText = textOf(1);
            textSize = number(*firstObject(1), L"サイズ").getKeyValue(0);
        });
        shot(ui, "walk-2-figure-and-text.png");

        // The movie dropped on the third layer at the first frame.
        ASSERT_TRUE(ui.get<bool>([&movie] { return dropFiles({movie}, timelineCell(0, 2)); })) << "the drop";
        ASSERT_TRUE(waitFor([&ui] { return ui.get<bool>([] { return firstObject(2) != nullptr; }); }));
        movieFrames = ui.get<int>([] { return firstObject(2)->end - firstObject(2)->start + 1; });
        shot(ui, "walk-3-movie-dropped.png");

        // 表示 > ログ表示: the log shows the lines logged before it opened and one logged after,
        // every panel keeps a place of its own, and the program still answers: the menu opens
        // again and closes the log, and a click on the timeline focuses the movie.
        const HMENU display = window().displayMenu.getHandle();
        const auto panelsBefore = ui.get<std::map<std::string, Window::Rect>>(panelRects);
        // The program may go on logging meanwhile: a refresh counts at least the lines kept when
        // the window opened, and then at least those kept once the line was logged.
        const int keptAtOpen = ui.get<int>(keptLogLines);
        ASSERT_TRUE(clickMenuItem(main, 2, display, L"ログ表示"));
        logBefore = waitFor([&ui, keptAtOpen] {
            return ui.get<bool>(
                [keptAtOpen] { return logPanel().view.isActive() && logPanel().view.total >= keptAtOpen; });
        });
        ASSERT_TRUE(logBefore) << "the log window's view";
        linesBefore = ui.get<int>([] { return logPanel().view.total; });
        System::Log::warn("RealInputProgramWalkThrough", "logged while the log window shows");
        const int keptAfter = ui.get<int>(keptLogLines);
        logAfter = waitFor(
            [&ui, keptAfter] { return ui.get<bool>([keptAfter] { return logPanel().view.total >= keptAfter; }); });
        panelsWithLog = ui.get<std::map<std::string, Window::Rect>>(panelRects);
        // The lines show once the window painted after the refresh.
        waitFor([&ui, &logRows] {
            logRows = ui.get<int>(inkedLogRows);
            return logRows > 0;
        });
        shot(ui, "walk-3-log-window.png");
        ASSERT_TRUE(clickMenuItem(main, 2, display, L"ログ表示"));
        waitFor([&ui] { return ui.get<bool>([] { return logPanel().isHidden(); }); });
        panelsAfterLog = ui.get<std::map<std::string, Window::Rect>>(panelRects);
        EXPECT_EQ(panelsWithLog.size(), panelsBefore.size() + 1) << "the log panel showed";
        EXPECT_TRUE(panelsApart(panelsWithLog)) << "each panel in a place of its own beside the log";
        EXPECT_TRUE(sameRects(panelsAfterLog, panelsBefore)) << "every panel back in its place";
        ASSERT_TRUE(focusObject(ui, 2)) << "a click on the timeline after the log window";
        ASSERT_TRUE(focusObject(ui, 1));

        // The figure dragged in the preview by a part below the text and the movie, which lie
        // over its middle.
        ASSERT_TRUE(focusObject(ui, 0));
        const double radius = ui.get<double>([] { return number(*firstObject(0), L"サイズ").getKeyValue(0) / 2; });
        const auto below = [radius] {
            const RECT image = previewImage();
            const double frameY = projectHeight / 2.0 + 0.8 * radius;
            return screen({(image.left + image.right) / 2,
                           image.top + static_cast<LONG>(frameY * (image.bottom - image.top) / projectHeight)});
        };
        const POINT from = ui.get<POINT>(below);
        drag(from, 40, 20);
        released = waitFor([&ui] {
            return ui.get<bool>(
                [] { return ::GetCapture() == nullptr && number(*firstObject(0), L"X").getKeyValue(0) != 0.0; });
        });
        ui.run([&] {
            itemX = number(*firstObject(0), L"X").getKeyValue(0);
            itemY = number(*firstObject(0), L"Y").getKeyValue(0);
            shownX = shownNumber(L"X")->startSlider.getValue();
            shownY = shownNumber(L"Y")->startSlider.getValue();
            const RECT image = previewImage();
            scale = projectWidth / static_cast<double>(image.right - image.left);
        });
        shot(ui, "walk-4-figure-dragged.png");

        // Two places of the preview: the movie's blue box and a part of the figure that nothing covers.
        const PreviewPixels preview = settledPreview(ui);
        // The figure's outline, drawn over the picture while it has the focus, may cross the box.
        for (const auto& [dx, dy] : {std::pair{12, 8}, {6, 4}, {18, 4}, {6, 12}, {18, 12}}) {
            const int x = projectWidth / 2 - movieWidth / 2 + dx;
            const int y = projectHeight / 2 - movieHeight / 2 + dy;
            if (const auto colour = flatColourAt(preview, x, y)) {
                samples.push_back({x, y, *colour});
                break;
            }
        }
        const double figureX = projectWidth / 2.0 + itemX;
        const double figureY = projectHeight / 2.0 + itemY;
        for (const auto& [dx, dy] : {std::pair{0.0, 1.0}, {0.7, 0.7}, {-0.7, 0.7}, {1.0, 0.0}, {-1.0, 0.0}}) {
            const int x = static_cast<int>(figureX + 0.6 * radius * dx);
            const int y = static_cast<int>(figureY + 0.6 * radius * dy);
            const auto colour = flatColourAt(preview, x, y);
            if (colour && *colour != preview.pixels[0]) {
                samples.push_back({x, y, *colour});
                break;
            }
        }

        // File > ファイル出力 > the AVI writer, the name typed into its save dialog.
        const HMENU file = window().fileMenu.getHandle();
        ASSERT_TRUE(clickMenuItem(main, 0, file, L"ファイル出力"));
        const HMENU writers = ::GetSubMenu(file, itemPosition(file, L"ファイル出力"));
        ASSERT_TRUE(WindowTest::MenuPopups::waitForMenu(writers));
        ASSERT_TRUE(clickShownItem(writers, 0)) << "the AVI writer";
        const HWND save = waitForDialog(main);
        const HWND name = save != nullptr ? fileNameField(save) : nullptr;
        ASSERT_NE(name, nullptr) << "the export's save dialog";
        ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(exported.wstring().c_str()));
        pressOk(save);
        exportEnded = waitFor(
            [&] {
                return openDialogs(main).empty() && fs::exists(exported) &&
                       ui.get<bool>([] { return !System::Singleton<Plugin::OutputService>::get().isOutputting(); });
            },
            240000);
        if (!exportEnded) {
            // What stays open (a dialog, a box) shows on the whole screen, not in the window.
            saveScreen(*folder / "walk-5-export-not-ended.png");
        }
        shot(ui, "walk-5-exported.png");

        // Saved under a name typed without its extension; what the program shows of it then.
        RealInput::bringToFront(main);
        savedPath = saveAsTyped(ui, typedName);
        ASSERT_TRUE(focusObject(ui, 0));
        before = ui.get<Shown>(readShown);
        before.preview = settledPreview(ui);
        movieBefore = ui.get<std::wstring>([] { return fileOf(2); });
        shot(ui, "walk-6-saved.png");

        // A change left unsaved: the figure deleted. The exit item asks; Cancel keeps the window.
        RealInput::bringToFront(main);
        RealInput::pressKeys({}, VK_DELETE);
        ASSERT_TRUE(waitFor([&ui] { return ui.get<bool>([] { return firstObject(0) == nullptr; }); }));
        MessageBoxRecorder::instance().queueAnswer(IDCANCEL);
        ASSERT_TRUE(clickMenuItem(main, 0, file, L"終了"));
        ASSERT_TRUE(waitForQuestion(boxes, 0)) << "the question at the exit";
        // After the window's own messages have run it is still there.
        ui.run([] {});
        keptOpen = ::IsWindow(main) && ::IsWindowVisible(main);
        shot(ui, "walk-7-exit-cancelled.png");
        RealInput::bringToFront(main);
        MessageBoxRecorder::instance().queueAnswer(IDOK);
        ASSERT_TRUE(clickMenuItem(main, 0, file, L"終了"));
        ASSERT_TRUE(waitForQuestion(boxes, 1));
        closed = waitFor([main] { return !::IsWindow(main); });
    });
    const auto late = MessageBoxRecorder::instance().takeBoxes();
    boxes.insert(boxes.end(), late.begin(), late.end());
    ASSERT_TRUE(sized) << "the new project has the typed size";
    EXPECT_EQ(typedText, walkThroughText);
    EXPECT_GT(textSize, sizeBefore) << "the text's size grew with its slider";
    EXPECT_GT(movieFrames, 1);
    EXPECT_GT(linesBefore, 0) << "the lines logged before the log window opened";
    EXPECT_TRUE(logAfter) << "the line logged while it showed";
    EXPECT_GT(logRows, 0) << "the log window's pixels";
    EXPECT_TRUE(released) << "the drag moved the figure";
    // 40 by 20 screen pixels, in the frame's pixels at the preview's scale; the figure's edges
    // snap to the movie's and the text's within 8 pixels of the preview. The sliders follow.
    EXPECT_NEAR(itemX, 40 * scale, 8 * scale);
    EXPECT_NEAR(itemY, 20 * scale, 8 * scale);
    EXPECT_NEAR(shownX, itemX, 1.0);
    EXPECT_NEAR(shownY, itemY, 1.0);
    ASSERT_EQ(samples.size(), 2u) << "the movie's box and the figure in the preview";
    EXPECT_GT(samples[0].colour & 0xFF, 200u) << "the movie's top left box is blue in the preview";
    EXPECT_TRUE(exportEnded);
    EXPECT_EQ(savedPath, typedName.wstring() + L".svp2");
    EXPECT_TRUE(keptOpen) << "Cancel keeps the program";
    EXPECT_TRUE(closed) << "OK ends it";
    EXPECT_EQ(questions(boxes), 2u);
    EXPECT_EQ(boxes.size(), 2u) << "no other box";

    std::ofstream out(*folder / "walk-samples.txt");
    out << "size " << projectWidth << " " << projectHeight << "\n";
    out << "movie " << movieWidth << " " << movieHeight << " " << movieFrames << "\n";
    for (const Sample& sample : samples) {
        out << "preview " << sample.x << " " << sample.y << " " << rgb(sample.colour) << "\n";
    }
    out.close();

    // Started again: the project from the recent list, as it was saved, without a box.
    Shown reopened;
    bool sameAsBefore = false;
    std::wstring textAfter;
    std::wstring movieAfter;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        ASSERT_TRUE(openRecentProject(mainWindow()));
        ASSERT_TRUE(waitFor(
            [&ui] { return ui.get<bool>([] { return firstObject(0) != nullptr && firstObject(2) != nullptr; }); }));
        ASSERT_TRUE(focusObject(ui, 0));
        sameAsBefore = waitFor([&] {
            reopened = ui.get<Shown>(readShown);
            return reopened.preview == before.preview;
        });
        textAfter = ui.get<std::wstring>([] { return textOf(1); });
        movieAfter = ui.get<std::wstring>([] { return fileOf(2); });
        shot(ui, "walk-8-reopened.png");
        ui.run([] { edit().getHooks().getUndo().setModified(false); });
    });
    for (const auto& box : MessageBoxRecorder::instance().takeBoxes()) {
        ADD_FAILURE() << "box shown: " << System::wideToUtf8(box.text);
    }
    EXPECT_EQ(reopened.rows.size(), 3u) << "the figure, the text and the movie";
    EXPECT_EQ(reopened.rows, before.rows);
    EXPECT_EQ(reopened.values, before.values);
    EXPECT_TRUE(sameAsBefore) << "the preview's pixels";
    EXPECT_EQ(textAfter, walkThroughText);
    EXPECT_EQ(movieAfter, movie.wstring());
    EXPECT_EQ(movieBefore, movie.wstring());
}

} // namespace
