/*
 * Test effect classes and a lookup that stands in for the effect registry. TestEffect builds each
 * effect from its template arguments (name, kind, media, target) and gives it a number item and a
 * check item. Derived templates add input file handling, a layer-range control and a linked X/Y
 * position. TestLookup keeps one prototype per name and answers by-name lookups, the output that
 * goes with an input, and the input that goes with a file extension. It installs itself for
 * exactly its own lifetime, so a test fixture holds one as a member.
 */
#pragma once

#include "edit/EffectLookup.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementCatalog.h"
#include "system/FileName.h"
#include "system/Text.h"

#include <map>
#include <memory>
#include <string>
#include <variant>

namespace EditTest {

using Effect::EffectBase;

// One effect class per test effect: a name, a kind, a media, a target and two items.
template <const wchar_t* Name, uint8_t EffectKind, uint8_t EffectMedia, uint8_t EffectTarget>
class TestEffect : public EffectBase {
public:
    // Name, kind and media go to the base constructor; the target is a separate field and is set
    // afterwards.
    TestEffect() : EffectBase(Name, EffectKind, EffectMedia)
    {
        target = EffectTarget;
        // One key value per section boundary.
        value.movement = &Effect::findMovement(L"直線移動");
    }
    // Each template overrides this so a copy keeps its most derived type along with that type's
    // items.
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TestEffect>(); }

    // Range -1000..1000 with step 0.1 and default 0; both items are created on the base's `items`
    // list.
    Effect::EffectItemNumber value{items, L"値", 0, -1000, 1000, 0.1};
    Effect::EffectItemCheck flag{items, L"反転", false};
};

template <const wchar_t* Name, uint8_t EffectMedia, uint8_t EffectTarget>
class TestInput : public TestEffect<Name, EffectBase::KindInput, EffectMedia, EffectTarget> {
public:
    // Without this override, copies made from the registry would lose the file item and track
    // fields.
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TestInput>(); }
    // A file handed to the object becomes its file; a separated audio copy notes its track.
    bool procItemEvent(const Effect::ItemEvent& event) override
    {
        if (event.type == Effect::ItemEvent::FileGiven) {
            file.path = std::get<std::wstring>(event.argument);
            return true;
        }
        if (event.type == Effect::ItemEvent::AudioSeparated) {
            separatedTrack = std::get<int>(event.argument);
            return true;
        }
        return false;
    }
    // Selector 0: whether the video carries audio; 1: how many audio tracks.
    int getTrackNum(int selector) const override { return selector == 0 ? (audioTracks > 0 ? 1 : 0) : audioTracks; }

    // The real file item class: the setting window makes its control by the item's type code.
    Effect::EffectItemFile file{this->items, L"file", nullptr, L""};
    // Tests set this before use; separatedTrack stays -1 until an AudioSeparated event arrives.
    int audioTracks = 0;
    int separatedTrack = -1;
};

// A control that reaches a number of layers below its own (0: all of them).
template <const wchar_t* Name>
class RangeControl : public TestEffect<Name, EffectBase::KindControl, EffectBase::MediaVideo, 1> {
public:
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<RangeControl>(); }
    // Range 0..100, default 0, typed as a layer range so it is treated as one.
    Effect::EffectItemInteger range{this->items, L"対象レイヤー数", 0, 0, 100, Effect::EffectItem::TypeLayerRange};
};

// A filter with a position whose X and Y can be linked into one track.
template <const wchar_t* Name>
class PositionFilter : public TestEffect<Name, EffectBase::KindFilter, EffectBase::MediaVideo, 1> {
public:
    // Gives both coordinates a movement, the same one `value` uses.
    PositionFilter()
    {
        x.movement = &Effect::findMovement(L"直線移動");
        y.movement = &Effect::findMovement(L"直線移動");
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<PositionFilter>(); }
    Effect::EffectItemNumber x{this->items, L"X", 0, -1000, 1000, 0.1};
    Effect::EffectItemNumber y{this->items, L"Y", 0, -1000, 1000, 0.1};
    // Declared after x and y; members are built in declaration order, so the two pointers refer to
    // items that already exist.
    Effect::EffectItemNumberGroup position{this->items, L"XY", {&x, &y}, false};
};

// These strings are the registry keys; the aliases below pair each with its kind, media and
// target.
inline constexpr wchar_t videoInputName[] = L"画像ファイル";
inline constexpr wchar_t audioInputName[] = L"音声ファイル";
inline constexpr wchar_t movieInputName[] = L"動画ファイル";
inline constexpr wchar_t videoOutputName[] = L"標準描画";
inline constexpr wchar_t audioOutputName[] = L"音声再生";
inline constexpr wchar_t movieOutputName[] = L"映像再生";
inline constexpr wchar_t blurName[] = L"ぼかし";
inline constexpr wchar_t volumeName[] = L"音量調整";
inline constexpr wchar_t fadeName[] = L"フェード";
inline constexpr wchar_t groupName[] = L"グループ制御";
inline constexpr wchar_t sceneChangeName[] = L"シーンチェンジ";
inline constexpr wchar_t cameraName[] = L"カメラ制御";
inline constexpr wchar_t positionName[] = L"座標";

using VideoInput = TestInput<videoInputName, EffectBase::MediaVideo, EffectBase::TargetVideo>;
using AudioInput = TestInput<audioInputName, EffectBase::MediaAudio, EffectBase::TargetAudio>;
using MovieInput = TestInput<movieInputName, EffectBase::MediaVideoAudio, EffectBase::TargetVideoAudio>;
using VideoOutput = TestEffect<videoOutputName, EffectBase::KindOutput, EffectBase::MediaVideo, 1>;
using AudioOutput = TestEffect<audioOutputName, EffectBase::KindOutput, EffectBase::MediaAudio, 2>;
using MovieOutput = TestEffect<movieOutputName, EffectBase::KindOutput, EffectBase::MediaVideoAudio, 3>;
using Blur = TestEffect<blurName, EffectBase::KindFilter, EffectBase::MediaVideo, 1>;
using Volume = TestEffect<volumeName, EffectBase::KindFilter, EffectBase::MediaAudio, 2>;
using Fade = TestEffect<fadeName, EffectBase::KindFilter, EffectBase::MediaVideoAudio, 3>;
using GroupControl = TestEffect<groupName, EffectBase::KindControl, EffectBase::MediaVideo, 1>;
using SceneChange = TestEffect<sceneChangeName, EffectBase::KindControl, EffectBase::MediaVideo, 5>;
using CameraControl = RangeControl<cameraName>;
using Position = PositionFilter<positionName>;

// Stands in for the effect registry while a test runs.
class TestLookup : public Edit::EffectLookup {
public:
    // Registers one prototype per alias. `add` keys by the prototype's name, so two classes
    // sharing a name would leave only the later one.
    TestLookup()
    {
        add<VideoInput>();
        add<AudioInput>();
        add<MovieInput>();
        add<VideoOutput>();
        add<AudioOutput>();
        add<MovieOutput>();
        add<Blur>();
        add<Volume>();
        add<Fade>();
        add<GroupControl>();
        add<SceneChange>();
        add<CameraControl>();
        add<Position>();
    }
    // Not copyable: installed_ registers this object's address.
    TestLookup(const TestLookup&) = delete;
    TestLookup& operator=(const TestLookup&) = delete;

    // Builds a key string from the view for the map lookup; an unknown name gives nullptr.
    const EffectBase* findEffect(std::wstring_view name) const override
    {
        const auto found = prototypes_.find(std::wstring(name));
        return found == prototypes_.end() ? nullptr : found->second.get();
    }
    // Audio maps to the audio output and video-plus-audio to the movie output; every other media
    // falls back to the video output.
    const EffectBase* getOutputEffect(const EffectBase& input) const override
    {
        switch (input.media) {
        case EffectBase::MediaAudio:
            return findEffect(audioOutputName);
        case EffectBase::MediaVideoAudio:
            return findEffect(movieOutputName);
        default:
            return findEffect(videoOutputName);
        }
    }

    // The extension is compared exactly as getExtension returns it; for example "clip.avi" gives
    // the movie input, and any other extension gives an empty name.
    std::wstring getInputEffectName(const std::wstring& path) const override
    {
        const std::wstring extension = System::FileName::getExtension(path);
        if (extension == L"avi") {
            return movieInputName;
        }
        if (extension == L"wav") {
            return audioInputName;
        }
        if (extension == L"png" || extension == L"svg") {
            return videoInputName;
        }
        return {};
    }

private:
    template <typename T> void add()
    {
        auto prototype = std::make_shared<T>();
        prototypes_[prototype->name] = prototype;
    }

    std::map<std::wstring, std::shared_ptr<EffectBase>> prototypes_;
    // Built before the constructor body fills prototypes_, and destroyed first because it is
    // declared last, so the lookup is uninstalled before the prototypes are freed.
    const System::SeamInstall<const Edit::EffectLookup*> installed_{seam(), this};
};

} // namespace EditTest
