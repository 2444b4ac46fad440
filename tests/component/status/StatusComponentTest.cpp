/*
 * Tests the status component's footer templates against an edit service holding one 300-frame
 * object. It also checks the single warning logged for an unknown variable and the window caption
 * derived from a project file path.
 */
#include "../../edit/EditTestSupport.h"
#include "../../support/LogCapture.h"

#include "component/status/StatusComponent.h"
#include "edit/EditService.h"
#include "edit/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class StatusComponentTest : public testing::Test {
protected:
    StatusComponentTest()
    {
        // The update section, marked as a layer change, creates an object on layer 0 covering
        // frames 0 to 299, which gives the scene 300 frames.
        auto section = edit.createUpdateSection();
        section.layersChanged = true;
        section.getScene().createObject(EditTest::blurName, 0, 0, 299);
    }

    std::wstring expand(const std::wstring& text)
    {
        // A new component is built for each call, so no state carries over between cases. The
        // first element of expandFooter's pair is the expanded text.
        Component::StatusComponent status(edit, events, nullptr, text, L"");
        status.getSceneInfoText();
        status.getTimeText();
        return status.expandFooter().first;
    }

    EditTest::TestLookup lookup;
    Event::EventService events;
    // Declared after events, so events is fully constructed before it is passed to the edit
    // service.
    Edit::EditService edit{events};
};

TEST_F(StatusComponentTest, TemplatesExpandTheirVariables)
{
    Edit::Scene& scene = *edit.getCurrentScene();
    scene.videoRate = 30;
    scene.videoScale = 1;
    scene.audioRate = 44100;
    scene.videoWidth = 640;
    scene.videoHeight = 480;
    scene.name = L"Main";
    edit.getProject().path = L"C:\\work\\clip.svp2";
    struct Case {
        int cursor;
        const wchar_t* text;
        const wchar_t* expanded;
    };
    // Frames are shown from 1: cursor 0 gives 1 of 300. Cursor 45 at 30 fps gives 1.50 s, and the
    // last frame, 299, gives 9.96, cut and not rounded. 44100 becomes 44.1khz. Empty braces and an
    // unclosed brace stay as written. Variable names are case-sensitive, so {currentframe} is
    // removed like an unknown one.
    const Case cases[] = {
        {0, L"{CurrentFrame}/{TotalFrame}", L"1/300"},
        {45, L"{CurrentTime}", L"00:00:01.50"},
        {45, L"{TotalTime}", L"00:00:09.96"},
        {0, L"{ProjectName} {SceneName} {Resolution}", L"clip Main 640x480"},
        {0, L"{FrameRate} {SamplingRate}", L"30fps 44.1khz"},
        {0, L"{}", L"{}"},
        {0, L"{CurrentFrame}{", L"1{"},
        {0, L"a{currentframe}b", L"ab"},
    };
    for (const Case& c : cases) {
        scene.editState.cursorFrame = c.cursor;
        EXPECT_EQ(expand(c.text), c.expanded) << System::wideToUtf8(c.text);
    }
}

TEST_F(StatusComponentTest, AnUnknownVariableIsRemovedWithOneWarning)
{
    Support::LogCapture log;
    // The unknown variable is dropped from the text, and exactly one warning names it together
    // with the expanding method.
    EXPECT_EQ(expand(L"<{Foo}>"), L"<>");
    const auto lines = log.lines();
    const auto warnings = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("invalid footer text variable. {Foo}") != std::string::npos &&
               line.find("Component::StatusComponent::expandStatusVariable") != std::string::npos;
    });
    EXPECT_EQ(warnings, 1);
}

TEST(StatusCaptionTest, TheCaptionIsTheProjectFileName)
{
    EXPECT_EQ(Component::StatusComponent::captionFor(L"C:\\work\\clip.svp2"), L"clip.svp2");
    // An empty path, or one ending in a separator, falls back to the application's default
    // caption.
    EXPECT_EQ(Component::StatusComponent::captionFor(L""), L"Sorvel Layrix2");
    EXPECT_EQ(Component::StatusComponent::captionFor(L"C:\\work\\"), L"Sorvel Layrix2");
}

} // namespace
