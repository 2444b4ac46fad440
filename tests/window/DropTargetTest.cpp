/*
 * Drives the drop target that the framework registers on its windows by calling IDropTarget
 * directly, using shell data objects for real files and a plain-text data object. It then checks
 * which panel hears drag-over, leave and drop. The fixture splits the client between a panel that
 * accepts drops and one that refuses them, and both panels log every call they receive. The tests
 * cover one registration per window, the effect answered to the source, the drop delivered only
 * after Drop returns, refusal while a modal section is active, and refusal of text drags.
 */
#include "RealInput.h"
#include "WindowFixture.h"

#include "system/ComInterface.h"
#include "window/DropTarget.h"
#include "window/ModalWindowSection.h"
#include "window/WindowFloating.h"

#include <shlobj.h>
#include <wrl/client.h>

#include <fstream>

namespace WindowTest {
namespace {

using Microsoft::WRL::ComPtr;

// A panel that takes file drops (or not) and records what reaches it.
class DropPanel : public TestPanel {
public:
    DropPanel(const wchar_t* id, const std::string& section, const Window::DefaultLayout& layout, bool accepts)
        : TestPanel(id, section, layout, 1)
    {
        // When this flag is false the panel's handlers are never reached; the refusing panel's
        // empty log shows it.
        acceptsDrop = accepts;
    }
    bool procDragOver(int x, int y, Window::DropInfo& drop) override
    {
        calls.push_back("over");
        // The file list is replaced on each call, so after the drop it can be compared with
        // paths_.
        files = drop.files;
        lastX = x;
        lastY = y;
        return true;
    }
    bool procDrop(int x, int y, Window::DropInfo& drop) override
    {
        calls.push_back("drop");
        files = drop.files;
        return true;
    }
    void procDragLeave() override { calls.push_back("leave"); }

    std::vector<std::string> calls;
    std::vector<std::wstring> files;
    int lastX = -1;
    int lastY = -1;
};

// A drag of plain text: it has no file list.
class TextData : public System::ComInterface<IDataObject> {
public:
    // GetData fills no medium: it only answers S_OK for CF_UNICODETEXT and DV_E_FORMATETC for
    // anything else, including a file list.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM*) override { return QueryGetData(format); }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format->cfFormat == CF_UNICODETEXT ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // out->ptd is cleared even though the call fails.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

class DropTargetTest : public WindowFixture {
protected:
    DropTargetTest()
    {
        resizeClient(800, 600);
        buildAccepting();
        refusing_ = std::make_unique<DropPanel>(L"b", "Window.b",
                                                Window::DefaultLayout{0.5f, 0.0f, 1.0f, 1.0f, 4, true}, false);
        // updateLayout gives both panels their rects, which screenPoint relies on.
        service().updateLayout();
    }

    ~DropTargetTest() override
    {
        // Both panels go before the base fixture, and accepting_ goes first, which is the reverse
        // of the default member order.
        accepting_.reset();
        refusing_.reset();
    }

    // The panel is rebuilt from its section, as a real panel is after it floated or docked.
    void buildAccepting()
    {
        // The old panel is destroyed before the new one is built under the same id and section.
        accepting_.reset();
        accepting_ =
            std::make_unique<DropPanel>(L"a", "Window.a", Window::DefaultLayout{0.0f, 0.0f, 0.5f, 1.0f, 0, true}, true);
    }

    // The target OLE keeps for the window, as a drag from another program reaches it.
    static IDropTarget* registeredTarget(HWND window)
    {
        // Reads the pointer that the registration stored as a window property, without taking a
        // reference.
        return static_cast<IDropTarget*>(::GetPropW(window, L"OleDropTargetInterface"));
    }

    POINTL screenPoint(const DropPanel& panel, int x, int y)
    {
        // panel.rect is in main-window client coordinates, so the accepting panel's (10, 20)
        // becomes a client point, which is then converted to the screen point a drag source
        // reports.
        POINT point{panel.rect.x + x, panel.rect.y + y};
        ::ClientToScreen(mainWindow(), &point);
        return {point.x, point.y};
    }

    // Real files and the shell's data object for them, as a file manager drags them.
    ComPtr<IDataObject> fileData(const std::vector<std::wstring>& names)
    {
        const std::filesystem::path folder = install_.install() / L"drop";
        std::filesystem::create_directories(folder);
        std::vector<PIDLIST_ABSOLUTE> items;
        std::vector<PCUITEMID_CHILD> children;
        ComPtr<IShellFolder> parent;
        for (const std::wstring& name : names) {
            // Each file gets one byte so that it exists when SHParseDisplayName looks it up.
            std::ofstream(folder / name) << "x";
            PIDLIST_ABSOLUTE item = nullptr;
            EXPECT_HRESULT_SUCCEEDED(::SHParseDisplayName((folder / name).c_str(), nullptr, &item, 0, nullptr));
            items.push_back(item);
            PCUITEMID_CHILD child = nullptr;
            // All names sit in one folder, so the parent bound for the last file serves every
            // child ID.
            parent.Reset();
            EXPECT_HRESULT_SUCCEEDED(::SHBindToParent(item, IID_PPV_ARGS(&parent), &child));
            children.push_back(child);
            paths_.push_back((folder / name).wstring());
        }
        ComPtr<IDataObject> data;
        // The child IDs point into the absolute IDs, so those are freed only after the data object
        // has been made.
        EXPECT_HRESULT_SUCCEEDED(parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), children.data(),
                                                       IID_IDataObject, nullptr, &data));
        for (PIDLIST_ABSOLUTE item : items) {
            ::ILFree(item);
        }
        return data;
    }

    std::unique_ptr<DropPanel> accepting_;
    std::unique_ptr<DropPanel> refusing_;
    std::vector<std::wstring> paths_;
};

TEST_F(DropTargetTest, EveryFrameworkWindowRegistersItsTargetFromCreationToDestruction)
{
    ComPtr<IDropTarget> other;
    {
        // A second target exists only to try a second registration on windows that already have
        // one.
        auto* target = new Window::DropTarget(mainWindow());
        other.Attach(target);
    }
    // The framework's target is already registered, so RegisterDragDrop refuses another.
    EXPECT_EQ(::RegisterDragDrop(mainWindow(), other.Get()), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_NE(registeredTarget(mainWindow()), nullptr);

    accepting_->setFloating(true);
    // The floating panel is rebuilt, as a real one is, and its floating window must carry its own
    // registration.
    buildAccepting();
    ASSERT_TRUE(accepting_->isFloating());
    const HWND floating = accepting_->floatingWindow->getWindow();
    EXPECT_EQ(::RegisterDragDrop(floating, other.Get()), DRAGDROP_E_ALREADYREGISTERED);
    accepting_.reset();
    // Destroying the panel takes its floating window with it.
    EXPECT_FALSE(::IsWindow(floating));
}

TEST_F(DropTargetTest, ThreeFilesReachTheAcceptingPanelOnceTheDropHasReturned)
{
    IDropTarget* target = registeredTarget(mainWindow());
    ASSERT_NE(target, nullptr);
    ComPtr<IDataObject> data = fileData({L"b.png", L"a.wav", L"c.svp2"});
    ASSERT_NE(data, nullptr);

    // Offering all three effects shows that the target picks copy among them.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, screenPoint(*accepting_, 10, 20), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(accepting_->calls, std::vector<std::string>{"over"});
    // The shell data object yields the files in the order given, which is the order of paths_.
    EXPECT_EQ(accepting_->files, paths_);
    EXPECT_EQ(accepting_->lastX, 10);
    EXPECT_EQ(accepting_->lastY, 20);

    // Over a panel that takes no drops: the no-drop answer, and the first panel hears it left.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, screenPoint(*refusing_, 5, 5), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(refusing_->calls.empty());
    // Moving onto the refusing panel sends leave to the accepting one, while the refusing panel's
    // handlers never run.
    EXPECT_EQ(accepting_->calls, (std::vector<std::string>{"over", "leave"}));

    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, screenPoint(*accepting_, 30, 40), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    // A move offered by the source is answered as the copy it is, so the source keeps its files.
    // The panel gets the files only after Drop returned: another program's drag loop waits on
    // the call, and what the drop shows (a question, a box) must not run inside it.
    effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(data.Get(), MK_LBUTTON, screenPoint(*accepting_, 30, 40), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    // Drop itself only gives the panel a leave; the file list is cleared so it can only be
    // refilled by the delayed drop.
    EXPECT_EQ(accepting_->calls, (std::vector<std::string>{"over", "leave", "over", "leave"}));
    accepting_->files.clear();
    // Pumping the pending messages delivers the drop that Drop queued.
    RealInput::pump(0);
    EXPECT_EQ(accepting_->calls, (std::vector<std::string>{"over", "leave", "over", "leave", "drop"}));
    EXPECT_EQ(accepting_->files, paths_);
    EXPECT_TRUE(refusing_->calls.empty());
}

TEST_F(DropTargetTest, ADropOnAPanelThatTakesNoDropsIsRefusedAndReachesNobody)
{
    IDropTarget* target = registeredTarget(mainWindow());
    ASSERT_NE(target, nullptr);
    ComPtr<IDataObject> data = fileData({L"a.png"});
    ASSERT_NE(data, nullptr);

    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, screenPoint(*accepting_, 10, 20), &effect), S_OK);
    // The pointer left the accepting panel between the last drag over and the drop.
    effect = DROPEFFECT_COPY;
    // The refusing panel is under the point at drop time, so the answer is none.
    EXPECT_EQ(target->Drop(data.Get(), MK_LBUTTON, screenPoint(*refusing_, 5, 5), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    RealInput::pump(0);
    // After the pump, the accepting panel has still heard only over and leave, with no drop.
    EXPECT_EQ(accepting_->calls, (std::vector<std::string>{"over", "leave"}));
    EXPECT_TRUE(refusing_->calls.empty());
}

// While a modal box is up (Wine's drag loop still reaches the windows it disabled) a drag is
// refused and reaches nobody; a hover begun before the box came up is ended by the drop.
TEST_F(DropTargetTest, AWindowDisabledByAModalSectionRefusesTheDragUntilTheSectionEnds)
{
    IDropTarget* target = registeredTarget(mainWindow());
    ASSERT_NE(target, nullptr);
    ComPtr<IDataObject> data = fileData({L"a.png"});
    ASSERT_NE(data, nullptr);
    const auto drop = [&](const char* step) {
        SCOPED_TRACE(step);
        DWORD effect = DROPEFFECT_COPY;
        EXPECT_EQ(target->DragOver(MK_LBUTTON, screenPoint(*accepting_, 30, 40), &effect), S_OK);
        // The drop has to answer the same effect as the drag-over just before it.
        const DWORD overEffect = effect;
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(target->Drop(data.Get(), MK_LBUTTON, screenPoint(*accepting_, 30, 40), &effect), S_OK);
        EXPECT_EQ(effect, overEffect);
        RealInput::pump(0);
        return effect;
    };

    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, screenPoint(*accepting_, 10, 20), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    {
        const Window::ModalWindowSection modal;
        // The hover that began before the section is refused now, and the panel hears leave.
        EXPECT_EQ(drop("the hover begun before the box"), static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_EQ(accepting_->calls, (std::vector<std::string>{"over", "leave"}));

        effect = DROPEFFECT_COPY;
        EXPECT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, screenPoint(*accepting_, 10, 20), &effect), S_OK);
        // A drag that starts while the section is active is refused at its enter.
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_EQ(drop("a drag begun behind the box"), static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_EQ(accepting_->calls, (std::vector<std::string>{"over", "leave"}));
    }

    // The log is cleared so it holds only the drag after the section ends.
    accepting_->calls.clear();
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, screenPoint(*accepting_, 10, 20), &effect), S_OK);
    EXPECT_EQ(drop("the box answered"), static_cast<DWORD>(DROPEFFECT_COPY));
    // The enter and the drag-over inside drop() each give over, Drop gives leave, and the pump
    // delivers the drop.
    EXPECT_EQ(accepting_->calls, (std::vector<std::string>{"over", "over", "leave", "drop"}));
    EXPECT_EQ(accepting_->files, paths_);
}

TEST_F(DropTargetTest, ATextDragIsRefusedAtItsStartAndReachesNobody)
{
    IDropTarget* target = registeredTarget(mainWindow());
    ASSERT_NE(target, nullptr);
    ComPtr<IDataObject> text;
    // Attach adopts the new object without adding a reference.
    text.Attach(new TextData);

    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(text.Get(), MK_LBUTTON, screenPoint(*accepting_, 10, 10), &effect), S_OK);
    // With no file list on offer, the drag is refused at enter and stays refused through
    // drag-over.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, screenPoint(*accepting_, 12, 10), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    // Leaving after a refused drag reaches no panel either.
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_TRUE(accepting_->calls.empty());
}

} // namespace
} // namespace WindowTest
