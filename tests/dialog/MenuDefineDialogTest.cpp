/*
 * Checks the menu-definition dialog by reordering, relabelling and hiding entries. A test subclass
 * builds the rows from five entries kept in the fixture, sorted by their stored order. Each
 * DialogDriver step acts on the shown dialog and presses OK or Cancel, and the assertions then
 * read order, hide and label back from the entries. The fixture installs a modal box runner that
 * parents boxes to its owner window. The last test repeats one move and one untick on each of five
 * real menu dialogs over the registry's lists.
 */
#include "dialog/MenuDefineDialog.h"

#include "dialog/DialogTestSupport.h"
#include "dialog/MessageBoxHook.h"
#include "effect/RegistryTestSupport.h"
#include "media/FontManager.h"
#include "support/DialogDriver.h"
#include "window/RealInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Support::DialogDriver;

namespace {

// An entry stored in the fixture's IniFile under the Test section; getName returns the name given
// here, which rowNamed and namesByOrder match against.
class TestEntry : public Menu::MenuDefineBase {
public:
    TestEntry(System::IniFile& store, const std::wstring& name, int order, const std::wstring& label)
        : MenuDefineBase(store, "Test", name, order, label, true), name_(name)
    {
    }
    std::wstring getName() const override { return name_; }

private:
    std::wstring name_;
};

class TestMenuDialog : public Dialog::MenuDefineDialog {
public:
    // Holds the fixture's vector by reference, so what OK writes lands in the entries the
    // assertions read; the vector must outlive the dialog.
    TestMenuDialog(std::vector<std::unique_ptr<TestEntry>>& entries) : MenuDefineDialog(L"Test menu"), entries_(entries)
    {
    }

protected:
    // Rows start in stored order: with the orders reset to 0..4 the list reads n0 to n4.
    void createItemList(ItemList& list) override
    {
        std::vector<TestEntry*> sorted;
        for (const auto& entry : entries_) {
            sorted.push_back(entry.get());
        }
        // stable_sort keeps vector order for entries with equal orders.
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->order < b->order; });
        addRows(list, sorted);
    }

private:
    std::vector<std::unique_ptr<TestEntry>>& entries_;
};

using Names = std::vector<std::wstring>;

// Five entries n0 to n4 labelled B, A, B, (none), A in this order.
class MenuDefineDialogTest : public ::testing::Test {
protected:
    MenuDefineDialogTest()
    {
        const wchar_t* labels[] = {L"B", L"A", L"B", L"", L"A"};
        for (int n = 0; n < 5; ++n) {
            entries_.push_back(std::make_unique<TestEntry>(store_, L"n" + std::to_wstring(n), n, labels[n]));
        }
        // Boxes the dialog shows through the modal box runner get owner_.window as their parent
        // while the fixture lives.
        boxRunner_.emplace(Dialog::modalBoxRunner(),
                           [this](const std::function<int(HWND)>& show) { return show(owner_.window); });
    }
    // Uninstalls the seam before the members are destroyed, so no box can reach owner_ after it is
    // gone.
    ~MenuDefineDialogTest() override { boxRunner_.reset(); }

    // The entry names by their stored order.
    Names namesByOrder() const
    {
        std::vector<TestEntry*> sorted;
        for (const auto& entry : entries_) {
            sorted.push_back(entry.get());
        }
        // Ties would come out in unspecified order; the expected lists assume the orders differ.
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->order < b->order; });
        Names names;
        for (const TestEntry* entry : sorted) {
            names.push_back(entry->getName());
        }
        return names;
    }

    // Finds a shown row by entry name with a linear scan; nullptr if no row has it.
    static Dialog::MenuDefineDialog::MenuDefineItem* rowNamed(Dialog::MenuDefineDialog& dialog,
                                                              const std::wstring& name)
    {
        for (auto* row : dialog.getList()->getItemList()) {
            if (row->name == name) {
                return row;
            }
        }
        return nullptr;
    }

    // A click as the list view receives it, at a point of its client area.
    static void click(HWND list, POINT point)
    {
        ::SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
        ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        ::SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }

    // LVM_GETSUBITEMRECT reads the subitem index from top and the rectangle kind from left, so
    // this asks for the label part of column 1; its centre is where the relabel test clicks to
    // open the label editor.
    static POINT labelCell(HWND list, int line)
    {
        RECT rect{};
        rect.top = 1;
        rect.left = LVIR_LABEL;
        ::SendMessageW(list, LVM_GETSUBITEMRECT, line, reinterpret_cast<LPARAM>(&rect));
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    // The row's full bounds; 9 pixels in from the left edge, at mid height, is where the tests
    // expect the check box, so a click there toggles the tick.
    static POINT checkBox(HWND list, int line)
    {
        RECT rect{};
        rect.left = LVIR_BOUNDS;
        ::SendMessageW(list, LVM_GETITEMRECT, line, reinterpret_cast<LPARAM>(&rect));
        return {rect.left + 9, (rect.top + rect.bottom) / 2};
    }

    DialogTest::OwnerWindow owner_;
    // The store every entry is constructed over.
    System::IniFile store_;
    std::vector<std::unique_ptr<TestEntry>> entries_;
    // Optional so the destructor can uninstall it explicitly.
    std::optional<System::SeamInstall<Dialog::ModalBoxRunner>> boxRunner_;
};

// Each case resets the orders to 0..4 and opens a new dialog, so cases do not see one another's
// moves.
TEST_F(MenuDefineDialogTest, EachBulkMoveAppliesItsOrder)
{
    struct Case {
        const wchar_t* context; // null: no row under the pointer
        std::function<void(Dialog::MenuDefineDialog&)> action;
        Names order;
    };
    using Dialog::MenuDefineDialog;
    // Labels are B, A, B, none, A. groupByLabel keeps groups in the order of each label's first
    // row: B (n0, n2), A (n1, n4), then the unlabelled n3. moveLabelToTop on n1 lifts both A rows,
    // n1 and n4, above the rest, which keep their order; on n3 it lifts the one unlabelled row.
    // moveLabelToBottom on n2 sinks n0 and n2.
    const Case cases[] = {
        {nullptr, &MenuDefineDialog::groupByLabel, {L"n0", L"n2", L"n1", L"n4", L"n3"}},
        {L"n1", &MenuDefineDialog::moveLabelToTop, {L"n1", L"n4", L"n0", L"n2", L"n3"}},
        {L"n3", &MenuDefineDialog::moveLabelToTop, {L"n3", L"n0", L"n1", L"n2", L"n4"}},
        {L"n2", &MenuDefineDialog::moveLabelToBottom, {L"n1", L"n3", L"n4", L"n0", L"n2"}},
        {L"n2", &MenuDefineDialog::moveToTop, {L"n2", L"n0", L"n1", L"n3", L"n4"}},
        {L"n1", &MenuDefineDialog::moveToBottom, {L"n0", L"n2", L"n3", L"n4", L"n1"}},
        // Actions that need a row do nothing without one.
        {nullptr, &MenuDefineDialog::moveToTop, {L"n0", L"n1", L"n2", L"n3", L"n4"}},
        {nullptr, &MenuDefineDialog::moveLabelToBottom, {L"n0", L"n1", L"n2", L"n3", L"n4"}},
    };
    for (const Case& c : cases) {
        for (int n = 0; n < 5; ++n) {
            entries_[n]->order = n;
        }
        TestMenuDialog dialog(entries_);
        DialogDriver driver({[&](HWND window) {
            // Stands for the row under the pointer when the context menu opened; the actions read
            // it.
            dialog.getList()->contextRow = c.context ? rowNamed(dialog, c.context) : nullptr;
            c.action(dialog);
            // OK writes the rows' order back into the entries.
            DialogDriver::command(window, Dialog::DialogTemplate::okId);
        }});
        ASSERT_TRUE(dialog.show());
        // Tags a failure with the case's context row.
        EXPECT_EQ(namesByOrder(), c.order) << (c.context ? System::wideToUtf8(c.context) : "none");
    }
}

TEST_F(MenuDefineDialogTest, ReorderRelabelAndUntickAreAppliedOnOk)
{
    // Records the tooltips shown while it lives, so the refused label's tip can be read after
    // show.
    DialogTest::ToolTipRecorder tooltips;
    TestMenuDialog dialog(entries_);
    size_t choices = 0;
    bool editorShown = false;
    bool keptOpen = false;
    DialogDriver driver({
        [&](HWND window) {
            WindowTest::ScreenPicture(DialogTest::screenRect(window)).save(L"menu-define-dialog.png");
            const HWND list = dialog.getList()->control;
            // n4 dragged to the top, n0 unticked, n1 relabelled to a nested submenu.
            dialog.getList()->moveItem(4, 0);
            // After moveItem(4, 0) the rows are n4, n0, n1, n2, n3: the check box of row 1 unticks
            // n0, and the label cell of row 2 opens the editor on n1.
            click(list, checkBox(list, 1));
            click(list, labelCell(list, 2));
            // The label editor is a combo box created as a child of the list view.
            const HWND editor = ::FindWindowExW(list, nullptr, L"ComboBox", nullptr);
            editorShown = ::IsWindowVisible(editor);
            // The labels of the rows: A and B once each.
            choices = static_cast<size_t>(::SendMessageW(editor, CB_GETCOUNT, 0, 0));
            ::SetWindowTextW(editor, L"\\bad");
            // This OK is refused while the label has a bad format: a tip shows and both the dialog
            // and the editor stay visible, which keptOpen checks at once.
            DialogDriver::command(window, Dialog::DialogTemplate::okId);
            keptOpen = ::IsWindowVisible(window) && ::IsWindowVisible(editor);
            ::SetWindowTextW(editor, L"フォルダ\\下");
        },
        [&](HWND window) { DialogDriver::command(window, Dialog::DialogTemplate::okId); },
    });
    ASSERT_TRUE(dialog.show());
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(choices, 2u);
    EXPECT_TRUE(keptOpen);
    ASSERT_FALSE(tooltips.tips.empty());
    EXPECT_EQ(tooltips.tips[0].text, L"フォーマットが正しくありません");
    // n0 stays second, only unticked; hide is 1 for it and 0 for the relabelled n1.
    EXPECT_EQ(namesByOrder(), (Names{L"n4", L"n0", L"n1", L"n2", L"n3"}));
    EXPECT_EQ(entries_[0]->hide, 1);
    EXPECT_EQ(entries_[1]->label, L"フォルダ\\下");
    EXPECT_EQ(entries_[1]->hide, 0);
    EXPECT_EQ(entries_[4]->label, L"A");
}

// Unticking every row, a move and a direct write to a row's label all stay in the rows: show
// returns false and the entries keep their orders, hide 0 and labels.
TEST_F(MenuDefineDialogTest, HideAllThenCancelChangesNothing)
{
    TestMenuDialog dialog(entries_);
    DialogDriver driver({[&](HWND window) {
        dialog.setAllVisible(false);
        dialog.getList()->moveItem(0, 4);
        // Row 0 holds n1 after n0 was moved to the end.
        dialog.getList()->getItemList()[0]->label = L"C";
        DialogDriver::command(window, IDCANCEL);
    }});
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(namesByOrder(), (Names{L"n0", L"n1", L"n2", L"n3", L"n4"}));
    for (const auto& entry : entries_) {
        EXPECT_EQ(entry->hide, 0);
    }
    EXPECT_EQ(entries_[0]->label, L"B");
}

// The five menus' dialogs over the registry's own lists: the last entry moved to the top and the
// first unticked reach the entries.
class MenuDialogsOverTheRegistry : public RegistryTest::RegistryFixture {};

// Each case reads the entries in menu order, opens its dialog, moves the last row to the top,
// unticks row 1 and presses OK. The list read again must start with the former last entry, then
// the former first, which is now hidden.
TEST_F(MenuDialogsOverTheRegistry, EachOpensAppliesAndShowsItsEntries)
{
    DialogTest::OwnerWindow owner;
    const System::SeamInstall<Dialog::ModalBoxRunner> boxRunner(
        Dialog::modalBoxRunner(), [&](const std::function<int(HWND)>& show) { return show(owner.window); });
    // Three presets in the install's preset.params, written before makeRegistry so the registry
    // made next can read them.
    TempInstall::write(install.install() / L"preset.params", "ゆっくり=0,0.2,1\r\n速く=0,0.8,1\r\n均等=0,0.5,1\r\n");
    auto registry = makeRegistry();
    // Effects need a device; two plain classes stand for them.
    RegistryTest::registerTestEffect<1>(*registry, L"試験A");
    RegistryTest::registerTestEffect<2>(*registry, L"試験B", Effect::EffectBase::KindInput);
    // A DirectWrite factory for registering the fonts named in mainStore, which fill the font
    // menu's list.
    Microsoft::WRL::ComPtr<IDWriteFactory4> writeFactory;
    ASSERT_HRESULT_SUCCEEDED(::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory4),
                                                   reinterpret_cast<IUnknown**>(writeFactory.GetAddressOf())));
    Media::FontManager fonts;
    fonts.registerFont(writeFactory.Get(), mainStore);

    struct Case {
        const char* shot;
        std::function<std::unique_ptr<Dialog::MenuDefineDialog>()> make;
        std::function<std::vector<Menu::MenuDefineBase*>()> entries;
    };
    // Copies a list of derived entry pointers into base pointers so every case compares the same
    // type.
    const auto asBase = [](const auto& list) { return std::vector<Menu::MenuDefineBase*>(list.begin(), list.end()); };
    const Case cases[] = {
        {"menu-effect.png",
         [&] { return std::make_unique<Dialog::EffectMenuDialog>(L"オブジェクト追加メニューの設定", *registry); },
         [&] { return asBase(registry->getEffectMenuList(Effect::EffectService::SelectorAll, 0, 0)); }},
        {"menu-movement.png",
         [&] { return std::make_unique<Dialog::MovementMenuDialog>(L"トラックバー移動メニューの設定", *registry); },
         [&] { return asBase(registry->getMovementMenuList({})); }},
        {"menu-params.png",
         [&] {
             return std::make_unique<Dialog::MovementParamsMenuDialog>(L"時間制御メニューの設定",
                                                                       registry->getMovementParamsManager());
         },
         [&] { return asBase(registry->getMovementParamsManager().getMovementParamsList()); }},
        {"menu-color.png",
         [&] {
             return std::make_unique<Dialog::PresetColorMenuDialog>(L"プリセット色メニューの設定",
                                                                    registry->getPaletteManager());
         },
         [&] { return asBase(registry->getPaletteManager().getPresetColorList()); }},
        {"menu-font.png", [&] { return std::make_unique<Dialog::FontMenuDialog>(L"フォントメニューの設定", fonts); },
         [&] { return asBase(fonts.getFontListByOrder()); }},
    };
    for (const Case& c : cases) {
        const std::vector<Menu::MenuDefineBase*> before = c.entries();
        // The move and the untick need at least two rows.
        ASSERT_GE(before.size(), 2u) << c.shot;
        std::unique_ptr<Dialog::MenuDefineDialog> dialog = c.make();
        size_t lines = 0;
        DialogDriver driver({[&](HWND window) {
            lines = static_cast<size_t>(dialog->getList()->getLineCount());
            // Widens the ASCII shot name byte by byte for the picture file name.
            const std::wstring name(c.shot, c.shot + std::strlen(c.shot));
            WindowTest::ScreenPicture(DialogTest::screenRect(window)).save(name.c_str());
            // Example: with three rows, moveItem(2, 0) puts the last row first and shifts the
            // others down one, so row 1 then holds the former first entry.
            dialog->getList()->moveItem(static_cast<int>(lines) - 1, 0);
            dialog->getList()->getItem(1)->setCheck(false);
            DialogDriver::command(window, Dialog::DialogTemplate::okId);
        }});
        ASSERT_TRUE(dialog->show()) << c.shot;
        EXPECT_EQ(lines, before.size()) << c.shot;
        const std::vector<Menu::MenuDefineBase*> after = c.entries();
        EXPECT_EQ(after.front(), before.back()) << c.shot;
        EXPECT_EQ(after[1], before.front()) << c.shot;
        EXPECT_EQ(before.front()->hide, 1) << c.shot;
        // The orders written on OK run up to size minus one at the last entry.
        EXPECT_EQ(after.back()->order, static_cast<int>(after.size()) - 1) << c.shot;
    }
}

} // namespace
