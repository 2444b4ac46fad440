/*
 * Drives the preview's context menu, its drop handling and its player bar inside the whole running
 * program, and checks what each action changes. findItem walks a popup menu and its submenus by
 * caption. choose installs a replacement for the popup menu's chooser, so that when the preview
 * opens its menu the chooser looks up the item, records its state and returns its command as if it
 * had been picked. Each test runs in PreviewProgram::run, usually adds a focused object and waits
 * for a rendered frame, then acts and inspects settings, layout, the clipboard or the scene.
 * clipboardPixel reads back the DIB that the copy commands leave on the clipboard.
 */
#include "PreviewProgram.h"

#include "effect/input/TextInput.h"
#include "render/context/DisplaySettings.h"
#include "system/FileName.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"

#include <fstream>

namespace ComponentTest {
namespace {

// The command of the item with the caption in the menu or its submenus (0 when absent), and
// whether it is checked or grayed.
struct FoundItem {
    UINT command = 0;
    bool checked = false;
    bool grayed = false;
};

// Searches depth-first in menu order and returns the first leaf whose caption matches exactly, so
// a submenu's items are searched before that submenu's later siblings.
FoundItem findItem(HMENU menu, const std::wstring& caption)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // The buffer is zero-filled, so an item without text compares as an empty caption.
        wchar_t text[256] = {};
        MENUITEMINFOW info{sizeof(info)};
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        // The call is offered 255 of the 256 elements, so the zero-filled last element always
        // terminates the text.
        info.cch = 255;
        ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // An entry that opens a submenu is only searched into; its own caption is never compared.
        if (info.hSubMenu) {
            // A nested search that found nothing returns a zero command, and the scan then goes on
            // with the next sibling.
            if (const FoundItem found = findItem(info.hSubMenu, caption); found.command != 0) {
                return found;
            }
        } else if (caption == text) {
            // The state bits are read while the menu is shown, before the chosen command runs, so
            // checked and grayed describe the item as it was before choosing it.
            return {info.wID, (info.fState & MFS_CHECKED) != 0, (info.fState & MFS_GRAYED) != 0};
        }
    }
    return {};
}

class PreviewMenuTest : public PreviewProgram {
protected:
    // Opens the preview's menu over the picture and chooses the item; what the item showed.
    FoundItem choose(const std::wstring& caption)
    {
        // Declared outside the block so the lambda can fill it and it can be returned after the
        // chooser replacement has gone.
        FoundItem shown;
        {
            // The braces limit the lifetime of chosen to this one opening of the menu.
            const System::SeamInstall<Window::PopupMenu::Chooser> chosen(Window::PopupMenu::chooser(),
                                                                         [&](HMENU menu, POINT) {
                                                                             shown = findItem(menu, caption);
                                                                             // The found command, or 0 when no item matched, is
                                                                             // what the preview receives as the user's choice.
                                                                             return static_cast<int32_t>(shown.command);
                                                                         });
            preview().procContextMenu(10, 10);
        }
        return shown;
    }
};

TEST_F(PreviewMenuTest, TheGridItemTogglesTheSettingAndTheNextFrameShowsTheGrid)
{
    run([&] {
        FrameCounter counter;
        addFocusedObject({0.0f, 0.0f, 1.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        // The grid width is set directly in the scene's edit state. The line count checked below
        // depends on this value.
        edit().getCurrentScene()->editState.gridWidth = 100;
        // The first choice turns the grid on: the item reads unchecked because its state was taken
        // before the toggle.
        const FoundItem item = choose(L"グリッド(XY軸)の表示");
        ASSERT_NE(item.command, 0u);
        EXPECT_FALSE(item.checked);
        EXPECT_EQ(System::Singleton<Render::DisplaySettings>::get().gridXY, 1);
        // A second frame is awaited so that the anchors come from a frame drawn with the grid.
        ASSERT_TRUE(waitForFrames(counter, 2));
        int lines = 0;
        for (const Anchor::AnchorItem& anchor : preview().picture.video.anchors) {
            // The bool adds 1 for each grid line and 0 for any other anchor.
            lines += anchor.kind == Anchor::AnchorItem::KindGridLine;
        }
        // 19 vertical lines at a grid of 100 over 1920 pixels, 5 horizontal ones at 200 over 1080 and
        // the four default guides.
        EXPECT_EQ(lines, 19 + 5 + 4);
        // The line through the centre crosses the black frame above the figure.
        Component::PreviewControl& view = preview().picture;
        const Component::PreviewControl::ImageRect image = view.updateImageRect();
        // The image's centre column, and a row 5 pixels below its top edge, in main-window client
        // pixels.
        const int x = view.video.rect.x + static_cast<int>((image.left + image.right) / 2);
        const int y = view.video.rect.y + static_cast<int>(image.top) + 5;
        const WindowTest::ClientPicture shot = picture();
        save(shot, L"preview-grid.png");
        bool lit = false;
        // Three neighbouring columns are checked, so a line drawn one pixel off the computed
        // centre still counts.
        for (int dx = -1; dx <= 1; ++dx) {
            lit = lit || shot.at(x + dx, y) != 0;
        }
        EXPECT_TRUE(lit);
        // Choosing again shows the item checked, which was its state before this second toggle,
        // and turns the setting back to 0.
        EXPECT_TRUE(choose(L"グリッド(XY軸)の表示").checked);
        EXPECT_EQ(System::Singleton<Render::DisplaySettings>::get().gridXY, 0);
    });
}

TEST_F(PreviewMenuTest, ZoomItemsComeFromTheListAndTheLevelMeterHides)
{
    run([&] {
        FrameCounter counter;
        addFocusedObject({0.0f, 0.0f, 1.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        // Before any zoom is chosen, the window-size entry is the checked one.
        EXPECT_TRUE(choose(L"WindowSize").checked);
        // A non-zero command shows that the list holds a 200% entry. Choosing it sets the zoom.
        EXPECT_NE(choose(L"200%").command, 0u);
        EXPECT_EQ(preview().displayZoom, 200);
        EXPECT_TRUE(preview().picture.areScrollBarsShown());
        // Reopening the menu reads the 200% entry as checked, and choosing it again keeps the zoom
        // at 200.
        EXPECT_TRUE(choose(L"200%").checked);

        // Recorded while the meter is shown, so that hiding and showing it can be compared with
        // this width.
        const int width = preview().picture.rect.width;
        choose(L"音量レベルメーターの表示");
        EXPECT_FALSE(preview().levelMeter.visible);
        // The picture takes the meter's column ("LevelMeterWidth").
        EXPECT_EQ(preview().picture.rect.width, width + 32);
        // Showing the meter again gives its column back and restores the recorded width.
        choose(L"音量レベルメーターの表示");
        EXPECT_TRUE(preview().levelMeter.visible);
        EXPECT_EQ(preview().picture.rect.width, width);
    });
}

// The pixel of the clipboard's DIB at (x, y) from the top, 0xAARRGGBB; its bit count beside.
uint32_t clipboardPixel(int x, int y, int& bitCount)
{
    // Stays 0 when the clipboard cannot be opened or holds no DIB. In those cases bitCount is left
    // untouched.
    uint32_t pixel = 0;
    if (!::OpenClipboard(nullptr)) {
        return 0;
    }
    if (const HANDLE data = ::GetClipboardData(CF_DIB)) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(data));
        bitCount = header->biBitCount;
        // Bytes per pixel: 3 for a 24-bit DIB, 4 for a 32-bit one.
        const int bytes = header->biBitCount / 8;
        // DIB rows are padded to 4 bytes. For example, a width of 5 at 3 bytes is 15 bytes,
        // rounded up to a stride of 16. A width of 1920 gives 5760, which needs no padding.
        const int stride = (header->biWidth * bytes + 3) & ~3;
        // The pixel bits are taken to start right after the header, with no colour table or masks
        // in between.
        const uint8_t* bits = reinterpret_cast<const uint8_t*>(header + 1);
        // A positive biHeight means the rows are stored bottom-up, so row y from the top is stored
        // at biHeight - 1 - y. For example, y 540 in a 1080-row image is stored row 539.
        const uint8_t* p = bits + (header->biHeight - 1 - y) * stride + x * bytes;
        // The stored bytes are in blue, green, red (and alpha) order and are reassembled as
        // 0xAARRGGBB. A 24-bit pixel is given full alpha.
        pixel = (bytes == 4 ? uint32_t(p[3]) << 24 : 0xFF000000u) | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return pixel;
}

TEST_F(PreviewMenuTest, TheFrameGoesToTheClipboardWithAndWithoutAlpha)
{
    run([&] {
        FrameCounter counter;
        addFocusedObject({1.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_TRUE(waitForFrames(counter, 1));
        for (const bool alpha : {false, true}) {
            // Taken before the command so that the wait below can tell when the clipboard has been
            // written.
            const DWORD sequence = ::GetClipboardSequenceNumber();
            ASSERT_NE(
                choose(alpha ? L"クリップボードにイメージをコピー(背景透過)" : L"クリップボードにイメージをコピー")
                    .command,
                0u);
            // The copy is waited for by pumping messages, for at most 10 seconds, until the
            // clipboard's sequence number changes.
            const ULONGLONG end = ::GetTickCount64() + 10000;
            while (::GetClipboardSequenceNumber() == sequence && ::GetTickCount64() < end) {
                WindowTest::RealInput::pump(20);
            }
            int bitCount = 0;
            // (960, 540) is the centre of a 1920 x 1080 frame, inside the red 400 x 300 figure, so
            // the pixel reads opaque red in both modes.
            EXPECT_EQ(clipboardPixel(960, 540, bitCount), 0xFFFF0000u) << alpha;
            EXPECT_EQ(bitCount, alpha ? 32 : 24);
            // Outside the figure: black, and see-through with alpha.
            EXPECT_EQ(clipboardPixel(10, 10, bitCount), alpha ? 0x00000000u : 0xFF000000u) << alpha;
        }
    });
}

TEST_F(PreviewMenuTest, ALanguageFileReplacesItsNamesakeOnlyAfterAskingAndAFailedCopyIsShown)
{
    run([&] {
        auto& boxes = Support::MessageBoxRecorder::instance();
        // A file that cannot be copied: the drop is handled and the failure shown, nothing thrown.
        Window::DropInfo missing;
        // A path whose folder does not exist, so copying it into the language folder cannot
        // succeed.
        missing.files = {L"C:\\nowhere\\missing.svl2"};
        EXPECT_TRUE(preview().procDrop(0, 0, missing));
        // takeBoxes also empties the recorder. Without this, run would report the expected box as
        // a failure once the program closes.
        EXPECT_EQ(boxes.takeBoxes().size(), 1u);

        // A namesake in the language folder stays when the user says no.
        const std::wstring folder = System::FileName::makeExpandedPath(L"%Language%");
        ::CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring installed = folder + L"\\same.svl2";
        // The file contents are markers: reading "installed" back later shows the file was not
        // replaced.
        TempInstall::write(installed, "installed");
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        const std::wstring dropped = std::wstring(temp) + L"same.svl2";
        TempInstall::write(dropped, "dropped");
        // The queued IDNO answers the question that the drop is expected to ask.
        boxes.queueAnswer(IDNO);
        Window::DropInfo same;
        same.files = {dropped};
        EXPECT_TRUE(preview().procDrop(0, 0, same));
        const auto asked = boxes.takeBoxes();
        ASSERT_EQ(asked.size(), 1u);
        // The question names the clashing file.
        EXPECT_NE(asked[0].text.find(L"same.svl2"), std::wstring::npos);
        EXPECT_EQ(TempInstall::read(installed), "installed");
        ::DeleteFileW(dropped.c_str());
        ::DeleteFileW(installed.c_str());
    });
}

TEST_F(PreviewMenuTest, ThePlayerBarLaysOutItsChildrenByItsHeight)
{
    run([&] {
        Component::PlayerNavigateControl& bar = preview().playerBar;
        // Every offset below follows from this 32-pixel height.
        ASSERT_EQ(bar.rect.height, 32);
        // The inner edges lie 6 pixels in from each side of the bar.
        const int left = bar.rect.x + 6;
        const int right = bar.rect.x + bar.rect.width - 6;
        // The seek bar ends 244 pixels left of the inner right edge, and the first button starts
        // at right - 238, which leaves a 6-pixel gap.
        EXPECT_EQ(bar.seekBar.rect.x + bar.seekBar.rect.width, right - 244);
        const Window::WindowControl* buttons[] = {&bar.playButton,
                                                  &bar.stopButton,
                                                  &bar.previousFrameButton,
                                                  &bar.nextFrameButton,
                                                  &bar.previousSectionButton,
                                                  &bar.nextSectionButton,
                                                  &bar.rangeStartButton,
                                                  &bar.rangeEndButton};
        // The buttons are 20 wide and 6 apart, a step of 26. For k = 7 the button spans right - 56
        // to right - 36. The volume button, 12 wide from right - 30, ends at right - 18, and the
        // zoom button fills the last 12 pixels.
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(buttons[k]->rect.x, right - 238 + 26 * k) << k;
            EXPECT_EQ(buttons[k]->rect.width, 20) << k;
            // A 20-pixel button is centred in the 32-pixel bar: (32 - 20) / 2 = 6. The 12-pixel
            // zoom button gets (32 - 12) / 2 = 10.
            EXPECT_EQ(buttons[k]->rect.y - bar.rect.y, 6) << k;
            EXPECT_EQ(buttons[k]->rect.height, 20) << k;
        }
        EXPECT_EQ(bar.volumeButton.rect.x, right - 30);
        EXPECT_EQ(bar.volumeButton.rect.width, 12);
        EXPECT_EQ(bar.zoomButton.rect.x, right - 12);
        EXPECT_EQ(bar.zoomButton.rect.y - bar.rect.y, 10);
        EXPECT_EQ(bar.zoomButton.rect.height, 12);
        EXPECT_EQ(bar.timeCounter.rect.x, left);

        // An empty scene at frame 0: no steps at all.
        EXPECT_FALSE(bar.previousFrameButton.acceptsMouse);
        EXPECT_FALSE(bar.nextFrameButton.acceptsMouse);
        EXPECT_FALSE(bar.previousSectionButton.acceptsMouse);
        EXPECT_FALSE(bar.nextSectionButton.acceptsMouse);
        // On the focus object's start: forwards only.
        addFocusedObject({0.0f, 0.0f, 1.0f, 1.0f});
        EXPECT_FALSE(bar.previousFrameButton.acceptsMouse);
        EXPECT_TRUE(bar.nextFrameButton.acceptsMouse);
        EXPECT_FALSE(bar.previousSectionButton.acceptsMouse);
        EXPECT_TRUE(bar.nextSectionButton.acceptsMouse);

        // The volume drags two pixels a step and stays within 0..100.
        bar.volumeButton.addValue(50, 41 / 2);
        EXPECT_EQ(bar.volumeButton.getValue(), 70);
        // Both large steps are clamped: 50 + 500 stops at 100 and 50 - 500 stops at 0.
        bar.volumeButton.addValue(50, 500);
        EXPECT_EQ(bar.volumeButton.getValue(), 100);
        bar.volumeButton.addValue(50, -500);
        EXPECT_EQ(bar.volumeButton.getValue(), 0);

        // The range buttons mark the seek bar's second range.
        edit().getFocus().setCursorFrame(30);
        bar.rangeStartButton.clickCallback(bar.rangeStartButton);
        edit().getFocus().setCursorFrame(60);
        bar.rangeEndButton.clickCallback(bar.rangeEndButton);
        EXPECT_EQ(bar.seekBar.secondStart, 30);
        EXPECT_EQ(bar.seekBar.secondEnd, 60);
        EXPECT_EQ(bar.seekBar.value, 60);
        save(picture(), L"preview-bar.png");
    });
}

TEST_F(PreviewMenuTest, DroppedProjectsOpenAndFilesFindTheFirstFreeLayer)
{
    run([&] {
        // A saved project dropped with another file opens (its path adopted); the other file is ignored.
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        const std::wstring saved = std::wstring(temp) + L"preview-drop.svp2";
        // The project is saved first so that a real file can be dropped back.
        ASSERT_TRUE(edit().getProjectCommands().saveProject(saved, false));
        // Clearing the path lets the check below see that the dropped project's path was adopted.
        edit().getProject().path.clear();
        Window::DropInfo drop;
        // The last 4 characters, the lower-case extension, are replaced by upper case, so the drop
        // also exercises an extension in a different case. The text file beside it is expected to
        // be ignored.
        drop.files = {saved.substr(0, saved.size() - 4) + L"SVP2", L"C:\\a.txt"};
        EXPECT_TRUE(preview().procDrop(0, 0, drop));
        EXPECT_EQ(System::FileName::getExtension(edit().getProject().path), L"svp2");
        ::DeleteFileW(saved.c_str());
        const auto object = addFocusedObject({0.0f, 0.0f, 1.0f, 1.0f});
        Edit::Scene& scene = *edit().getCurrentScene();
        // Layer 0 holds the object over 0..99; layer 2 another from 50.
        {
            Edit::UpdateSection scope = edit().createUpdateSection();
            scope.layersChanged = true;
            // The object goes on layer 2 over frames 50 to 99, so at frame 10 only layer 0 is
            // taken.
            scope.getScene().addObject(2, 50, 99)->effects = {
                std::make_shared<FillInput>(std::array<float, 4>{}, 4, 4)};
        }
        // The search starts at the displayed layer and takes the first layer free at the frame.
        // From layer 0 at frame 10 that is layer 1. From layer 2, frame 10 is free there, so it
        // gives 2. At frame 60, layer 2 is taken, so it gives 3.
        EXPECT_EQ(Component::PreviewEditComponent::findFreeLayer(scene, 10), 1);
        scene.editState.displayLayer = 2;
        EXPECT_EQ(Component::PreviewEditComponent::findFreeLayer(scene, 10), 2);
        EXPECT_EQ(Component::PreviewEditComponent::findFreeLayer(scene, 60), 3);
        // Restored so that the later drops start from layer 0 again.
        scene.editState.displayLayer = 0;

        Window::DropInfo refused;
        refused.files = {L"C:\\a.svl2", L"C:\\b.svl2"};
        // Two language files at once are refused, as is an unknown extension.
        EXPECT_FALSE(preview().procDragOver(0, 0, refused));
        refused.files = {L"C:\\a.xyz"};
        EXPECT_FALSE(preview().procDragOver(0, 0, refused));
        // A text file becomes a text object.
        Window::DropInfo textFile;
        textFile.files = {L"C:\\a.txt"};
        EXPECT_TRUE(preview().procDragOver(0, 0, textFile));
        Window::DropInfo project;
        project.files = {L"C:\\none\\PROJECT.SVP2", L"C:\\a.txt"};
        // Drag-over judges only the names: this project path does not exist and is still accepted.
        EXPECT_TRUE(preview().procDragOver(0, 0, project));
        Window::DropInfo alias;
        alias.files = {L"C:\\a.Object"};
        EXPECT_TRUE(preview().procDragOver(0, 0, alias));

        // A dropped text file becomes a text object holding the file's text.
        const std::wstring note = std::wstring(temp) + L"preview-drop.txt";
        // Written in binary so that the bytes reach the file unchanged.
        std::ofstream(std::filesystem::path(note), std::ios::binary) << "\xe3\x81\x82\x62\x63";
        Window::DropInfo textDrop;
        textDrop.files = {note};
        EXPECT_TRUE(preview().procDrop(0, 0, textDrop));
        ::DeleteFileW(note.c_str());
        int texts = 0;
        for (int layer = 0; layer <= scene.getLastLayer(); ++layer) {
            for (const auto& placed : scene.getLayer(layer).objects) {
                // Every object placed in this test has at least one effect, so front() is always
                // valid here. Only the dropped text object has a TextInput first.
                if (const auto* text = dynamic_cast<const Effect::TextInput*>(placed->effects.front().get())) {
                    EXPECT_EQ(text->text.text, std::wstring(L"\x3042") + L"bc");
                    ++texts;
                }
            }
        }
        // Exactly one text object shows that the drop created one object and that the earlier
        // project drop's text file created none.
        EXPECT_EQ(texts, 1);
    });
}

} // namespace
} // namespace ComponentTest
