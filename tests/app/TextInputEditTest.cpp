// The text object's item events with the hooks start-up installs: the automatic length through the
// real edit and undo services, and a dropped text file.

#include "app/MediaInputHooks.h"
#include "effect/input/TextInput.h"
#include "media/Direct2DService.h"
#include "support/EditHookScript.h"
#include "system/Singleton.h"
#include "undo/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using Effect::ItemEvent;

namespace {

class TextInputEditTest : public UndoTest::UndoFixture {
protected:
    // One Direct2D service, created with the given font name, lives across the whole suite and is
    // released after the last test.
    static void SetUpTestSuite() { direct2D.emplace(nullptr, L"DejaVu Sans"); }
    static void TearDownTestSuite() { direct2D.reset(); }
    static inline std::optional<System::SingletonHolder<Media::Direct2DService>> direct2D;

    TextInputEditTest()
    {
        // Installs the media input hooks start-up uses; the destructor removes them so no test
        // leaves them in place.
        App::installMediaInputHooks(edit());
        // Errors posted through the hook are collected instead of shown.
        Support::scriptHooks(edit()).postError = [this](const std::wstring& text) { errors.push_back(text); };
        text = std::make_shared<Effect::TextInput>();
        text->text.text = L"HHHH";
        // Two units of the speed's scale: two characters a second, which the first test's timings
        // rely on.
        text->displaySpeed.values = {2 * text->displaySpeed.scale};
        text->autoLength.value = true;
        // Per the checks below, the object starts at frame 10 and ends at 200.
        object = scene().addObject(6, 10, 200);
        object->effects.push_back(text);
        scene().updateLayerObjects();
    }
    ~TextInputEditTest() override { App::removeMediaInputHooks(); }

    // Each event runs in its own update section with an undo step begun, so one undo() reverts
    // what the event changed.
    bool send(int type, decltype(ItemEvent::argument) argument)
    {
        auto scope = edit().createUpdateSection();
        scope.beginUndo();
        return text->procItemEvent({type, &scope, object.get(), text, std::move(argument)});
    }

    // Counts both ends: start 10 and end 200 give 191.
    int length() const { return object->end - object->start + 1; }

    std::shared_ptr<Effect::TextInput> text;
    std::shared_ptr<Edit::Object> object;
    std::vector<std::wstring> errors;
};

} // namespace

TEST_F(TextInputEditTest, TheObjectLastsUntilItsLastCharacterAppears)
{
    // Two characters a second: the fourth appears after 1.5 s, 45 frames at 30 fps.
    EXPECT_TRUE(send(ItemEvent::ItemChanged, &text->text));
    EXPECT_EQ(object->start, 10);
    EXPECT_EQ(length(), 45);
    undo().undo();
    // Undo restores the original span, 200 - 10 + 1 = 191.
    EXPECT_EQ(length(), 191);

    // A drag of the start keeps the end.
    text->text.text = L"HHH";
    // Three characters: the last appears after 1 s, 30 frames; the end stays at 200, so the start
    // moves to 171.
    EXPECT_TRUE(send(ItemEvent::TimelineDragA, 0));
    EXPECT_EQ(object->end, 200);
    EXPECT_EQ(length(), 30);

    // Off, at reveal speed 0, or over several sections: the length stays.
    struct Case {
        const char* what;
        bool on;
        int speed;
        std::vector<int> points;
    };
    const Case cases[] = {{"off", false, 200, {}}, {"speed 0", true, 0, {}}, {"two sections", true, 200, {5}}};
    for (const Case& c : cases) {
        text->autoLength.value = c.on;
        text->displaySpeed.values = {c.speed};
        object->points = c.points;
        // Pads the speed list to one value per section, points.size() + 1.
        text->displaySpeed.values.resize(c.points.size() + 1, c.speed);
        text->text.text = L"HHHHHHHHHH";
        // A false return means the length was left as the drag set it.
        EXPECT_FALSE(send(ItemEvent::ItemChanged, &text->text)) << c.what;
        EXPECT_EQ(length(), 30) << c.what;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(TextInputEditTest, AnUnreadableDropPostsTheMessage)
{
    EXPECT_FALSE(send(ItemEvent::FileGiven, std::wstring(L"C:\\no\\such\\file.txt")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"ファイルの読み込みに失敗しました");
    EXPECT_EQ(text->text.text, L"HHHH");
}
