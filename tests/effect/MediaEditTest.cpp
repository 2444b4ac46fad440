// The media inputs' seam to the edit service: what the default does without one, and that the
// inputs reach the object that is installed.
#include "effect/input/MediaEdit.h"
#include "cache/CacheService.h"
#include "edit/Object.h"
#include "effect/input/MovieLoad.h"
#include "effect/input/SceneInputs.h"
#include "effect/item/EffectItemInteger.h"
#include "event/EventService.h"
#include "plugin/input/InputService.h"
#include "support/LogCapture.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Counts the captured lines that contain the text anywhere, one per line however often it occurs
// there, so warnings of one kind are counted apart from the others.
size_t countLines(const std::vector<std::string>& lines, const std::string& part)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Records what the inputs ask and agrees to every change of the focused effect.
class RecordingEdit : public Effect::MediaEdit {
public:
    void postError(const std::wstring& text) override { errors.push_back(text); }
    std::wstring getSceneName(int scene) override { return L"scene " + std::to_wstring(scene); }
    // Records the effect before running the change and then reports success, so the effect really
    // takes its new value and the test can check by address which effect asked.
    bool updateFocusedEffect(const Effect::EffectBase& effect, const std::function<void()>& change) override
    {
        updated.push_back(&effect);
        change();
        return true;
    }

    std::vector<std::wstring> errors;
    std::vector<const Effect::EffectBase*> updated;
};

// Puts back what was installed before.
class MediaEditTest : public ::testing::Test {
protected:
    // Installing null leaves MediaEdit::get() on its default behaviour in each test, whatever was
    // installed beforehand.
    const System::SeamInstall<std::unique_ptr<Effect::MediaEdit>> default_{Effect::MediaEdit::seam(), nullptr};

    // The event, input and cache services stay in place for the whole test, so the media inputs
    // made inside it can reach them.
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Plugin::InputService> input;
    System::SingletonHolder<Cache::CacheService> caches;
};

} // namespace

TEST_F(MediaEditTest, TheDefaultLogsErrorsAndARefusedChangeOnceAndRecordsNothing)
{
    Support::LogCapture log;
    Effect::MediaEdit edit;
    bool changed = false;
    const auto object = std::make_shared<Edit::Object>();

    // Two rounds tell the once-only warning apart from the every-time one: errors end at two
    // warnings and the refused change at one.
    for (int round = 0; round < 2; ++round) {
        edit.postError(L"このファイルには対応していません");
        EXPECT_FALSE(edit.updateFocusedEffect(Effect::MovieLoad(), [&changed] { changed = true; }));
        edit.pushObjectUpdate(object);
        // Neither update adds a warning, not even one with a null effect: the total of three
        // leaves no room for one.
        edit.pushEffectUpdate(nullptr);
    }
    EXPECT_FALSE(changed);
    EXPECT_EQ(edit.getSceneName(1), L"");
    EXPECT_FALSE(edit.isMovieTimeRangeFixed());
    const auto warnings = log.of("WARN");
    // Every error is logged, with its text; the refused change once.
    const std::string shown =
        "no edit service installed to show: " + System::wideToAnsi(L"このファイルには対応していません");
    // Log lines are narrow strings, so the wide error text is converted the same way before
    // searching for it.
    EXPECT_EQ(countLines(warnings, shown), 2u);
    EXPECT_EQ(countLines(warnings, "the effect's change is not made"), 1u);
    EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(MediaEditTest, TheInputsReachTheInstalledObjectUntilNullRestoresTheDefault)
{
    auto installed = std::make_unique<RecordingEdit>();
    RecordingEdit& recorded = *installed;
    // Held in an optional so the install can end mid-test with reset, well before the fixture's
    // own install is undone.
    std::optional<System::SeamInstall<std::unique_ptr<Effect::MediaEdit>>> mediaEdit;
    mediaEdit.emplace(Effect::MediaEdit::seam(), std::move(installed));
    EXPECT_EQ(&Effect::MediaEdit::get(), &recorded);

    Effect::MovieLoad movie;
    // setYuvRange goes through updateFocusedEffect; the recorder agrees and runs the change, so
    // the range becomes 1 and the movie is recorded exactly once.
    EXPECT_TRUE(movie.setYuvRange(1));
    EXPECT_EQ(movie.getYuvItem().range, 1);
    EXPECT_EQ(recorded.updated, (std::vector<const Effect::EffectBase*>{&movie}));
    Effect::SceneLoad scene;
    // Item 2 of SceneLoad holds the scene number; with 3 there, the display name is the recorder's
    // "scene 3".
    scene.items[2]->to<Effect::EffectItemInteger>().value = 3;
    EXPECT_EQ(scene.getDisplayName(), L"scene 3");

    // Capture starts only here, so only the warnings from the default that follows are counted.
    Support::LogCapture log;
    mediaEdit.reset();
    // The default refuses the change without running it, so the range stays at the 1 set earlier.
    EXPECT_FALSE(movie.setYuvRange(0));
    EXPECT_EQ(movie.getYuvItem().range, 1);
    // Without a name the scene input keeps its own.
    EXPECT_EQ(scene.getDisplayName(), L"シーン");
    EXPECT_EQ(countLines(log.of("WARN"), "the effect's change is not made"), 1u);
}
