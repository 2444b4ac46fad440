// The window framework's seam to the document: what the default answers without one, and that the
// framework asks the object that is installed.
#include "window/WindowDocument.h"
#include "window/ModalWindowSection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingDocument : public Window::WindowDocument {
public:
    explicit RecordingDocument(std::vector<std::string>& calls) : calls_(calls) {}
    void stopPlayback() override { calls_.push_back("stop"); }
    bool altClickIsRightClick() override { return true; }
    bool isEditInProgress() override { return true; }

private:
    std::vector<std::string>& calls_;
};

// Puts back what the test program installed.
class WindowDocumentTest : public ::testing::Test {
protected:
    const System::SeamInstall<std::unique_ptr<Window::WindowDocument>> default_{Window::WindowDocument::seam(),
                                                                                nullptr};
};

} // namespace

TEST_F(WindowDocumentTest, TheDefaultHasNothingPlayingNoAltClickAndNoEdit)
{
    Window::WindowDocument& document = Window::WindowDocument::get();
    document.stopPlayback();
    EXPECT_FALSE(document.altClickIsRightClick());
    EXPECT_FALSE(document.isEditInProgress());
    // A modal box opens without a document to stop.
    const Window::ModalWindowSection modal;
}

TEST_F(WindowDocumentTest, AModalBoxStopsThePlaybackOfTheInstalledDocumentUntilNullRestoresTheDefault)
{
    std::vector<std::string> calls;
    {
        const System::SeamInstall<std::unique_ptr<Window::WindowDocument>> document(
            Window::WindowDocument::seam(), std::make_unique<RecordingDocument>(calls));
        EXPECT_TRUE(Window::WindowDocument::get().altClickIsRightClick());
        EXPECT_TRUE(Window::WindowDocument::get().isEditInProgress());
        {
            const Window::ModalWindowSection modal;
            EXPECT_EQ(calls, (std::vector<std::string>{"stop"}));
        }
    }
    EXPECT_FALSE(Window::WindowDocument::get().altClickIsRightClick());
    EXPECT_FALSE(Window::WindowDocument::get().isEditInProgress());
    {
        const Window::ModalWindowSection modal;
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"stop"}));
}
