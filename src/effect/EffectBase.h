#pragma once

#include "effect/OutputView.h"
#include "effect/item/EffectItem.h"
#include "system/IniFile.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Anchor {
struct AnchorEvent;
}
namespace Edit {
class Object;
class UpdateSection;
} // namespace Edit
namespace Media {
class AudioBuffer;
class RenderBuffer;
class ResourceBuffer;
class WaveformBuffer;
} // namespace Media
namespace Render {
struct AudioRenderContext;
struct ObjectSection;
struct RenderContext;
} // namespace Render

namespace Effect {

class SharedGpuResourceBase;

class EffectBase;
class EffectDefine;
class SettingPanel;

// What happened to an effect's object or items (procItemEvent).
struct ItemEvent {
    enum Type : int {
        ItemChanged = 1,
        FileGiven = 2,
        ObjectSplit = 3,
        TimelineDragA = 4,
        TimelineDragB = 5,
        AudioSeparated = 6,
        ShowFileInformation = 100,
    };

    int type;
    // The open edit scope, or none.
    Edit::UpdateSection* scope;
    // The object that carries the effect.
    Edit::Object* object;
    std::shared_ptr<EffectBase> effect;
    // By type: the changed item; the file path; the object that was split (the record's object
    // is the new piece); the value the timeline recorded; the audio track index.
    std::variant<std::monostate, EffectItem*, std::wstring, Edit::Object*, int> argument;
};

// The base of every effect: its header, its items and the text form of effect sections.
// Edited on the UI thread inside edit scopes, read by render workers under the shared edit lock.
class EffectBase {
public:
    enum Kind : uint8_t { KindInput = 1, KindOutput = 2, KindFilter = 3, KindControl = 4 };
    enum Media : uint8_t { MediaVideo = 1, MediaAudio = 2, MediaVideoAudio = 3, MediaCamera = 4 };
    // The filters an object whose first effect has this target accepts; 5 accepts no built-in filter.
    enum Target : uint8_t {
        TargetVideo = 1,
        TargetAudio = 2,
        TargetVideoAudio = 3,
        TargetCamera = 4,
        TargetNone = 5,
    };

    // Images pass from effect to effect by move; an empty one ends the chain.
    using ImagePtr = std::unique_ptr<::Media::ResourceBuffer>;
    using AudioPtr = std::unique_ptr<::Media::AudioBuffer>;

    virtual ~EffectBase() = default;
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;

    // The render operations, each run with the render context of the object being drawn. Those
    // that produce something throw "not implement." unless the class overrides them; the others
    // do nothing.
    virtual ImagePtr inputVideo(Render::RenderContext& context);
    // Asks ahead for what inputVideo will read.
    virtual void preInputVideo(Render::RenderContext&) {}
    virtual void outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* target, ImagePtr image);
    // Adds the effect's preview anchors (the context carries the anchor pass).
    virtual void procAnchor(Render::RenderContext&, float /*width*/, float /*height*/) {}
    // The object's placement as its output or control effect gives it.
    virtual OutputView getOutputView(const Render::RenderContext& context) const;
    // Of an output effect: the part of an image of this size that its outputVideo would show in
    // the target, when only that part need be made. None: all of it (the default, for outputs
    // that draw the image elsewhere or several times).
    virtual std::optional<ImagePart> shownPart(const Render::RenderContext&, uint32_t /*width*/,
                                               uint32_t /*height*/) const
    {
        return std::nullopt;
    }
    virtual ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image);
    virtual void controlVideo(Render::RenderContext&) {}
    // The audio twins, with the audio render context.
    virtual AudioPtr inputAudio(Render::AudioRenderContext& context);
    virtual void preInputAudio(Render::AudioRenderContext&) {}
    // Mixes the buffer into the frame's target.
    virtual void outputAudio(Render::AudioRenderContext& context, ::Media::AudioBuffer* target, AudioPtr buffer);
    virtual AudioPtr filterAudio(Render::AudioRenderContext& context, AudioPtr buffer);
    virtual void controlAudio(Render::AudioRenderContext&) {}
    // The registry entry of the input effect an output effect brings along (particles), or none.
    virtual EffectDefine* getInputEffect() const { return nullptr; }
    // The name shown in menus and windows.
    virtual std::wstring getDisplayName() const;
    // Selector 0: whether a video object carries audio; 1: the number of audio tracks.
    virtual int getTrackNum(int selector) const;
    // The waveform of the effect's media (128 points a second), none while it is not loaded.
    virtual std::shared_ptr<::Media::WaveformBuffer> getWaveform() const { return nullptr; }
    // Where the context's frame lies in the waveform, in points (128 a second); effects without a
    // waveform throw.
    virtual float getWaveformPosition(const Render::RenderContext& context) const;
    virtual bool procItemEvent(const ItemEvent& event);
    virtual bool isDropFileSupported(const std::wstring& path) const;
    // A press or drag step on one of the effect's anchors, on the UI thread inside an edit scope;
    // the effect moves event.currentPoint along. True when handled.
    virtual bool anchorEvent(Anchor::AnchorEvent& event);
    // Called once on the registry's prototype right after registration.
    virtual void onRegistered() {}
    // Enables or disables items after one changed.
    virtual void updateItemState() {}
    // Adjusts the effect's item controls while the setting window builds its panel; true when it
    // installed something.
    virtual bool openFileItemControl(SettingPanel&) { return false; }
    virtual std::shared_ptr<EffectBase> createInstance() const = 0;
    // Builds the class's shared resources once, on the prototype: by default each of
    // gpuResources.
    virtual void createCommonResource();
    // Takes over the prototype's shared resources: by default each of gpuResources; throws
    // std::bad_cast when the prototype's are of other types.
    virtual void shareResource(const EffectBase& prototype);

    // Whether a filter of this media fits an object whose first effect has the target.
    static bool fitsTarget(uint8_t filterMedia, uint8_t target);

    // Copies every item from another effect of the same class; throws "different number of
    // items." before changing anything when the item lists differ in length.
    void setItemData(const EffectBase& source);

    // The keys and UTF-8 values of one section, in order.
    using SectionValues = std::vector<std::pair<std::string, std::string>>;

    // The key of each item in an effect section, in item order: its label in UTF-8, unless the
    // label is a reserved key ("effect.name", "effect.disable", "display.hide", "display.lock"),
    // repeats an earlier label, or cannot be an ini key ("=", a control character, a leading ";"
    // or "["). Those items get "item.<position>" (with ".<n>" added while that is taken), so that
    // no two values share a key and no label switches a flag.
    std::vector<std::string> getItemKeys() const;
    // Logs one warning per item that does not keep its label as its key; for registration.
    void reportItemKeyCollisions() const;

    // The effect section body (the caller writes the header): "effect.name", the flags that are
    // set, then every item in declaration order.
    SectionValues makeIniSectionValues() const;
    void saveIniSectionParameter(System::IniFile::Save& save) const;
    // Flags and items from an effect section. A key that names no item is ignored; a bad item
    // value is logged and the item keeps its value; a flag that is not an integer throws.
    void loadIniSectionParameter(const System::IniFile::SectionRef& section);
    // A legacy effect section: "_disable", then every key in file order, matched to an item by
    // name or through the effect's legacy parameter names.
    void loadLroSectionParameter(const System::IniFile::SectionRef& section);
    // The item a legacy key stands for through the effect's "OldScript." section of effect.conf.
    EffectItem* loadOldScriptParameter(const std::wstring& key) const;

    // The registry key and "effect.name"; script effects point it at their stored name.
    const wchar_t* name;
    uint8_t kind;
    uint8_t media;
    uint8_t target = TargetVideo;
    // The menu category.
    const wchar_t* category = L"";
    // In declaration order; the effect owns its items as members.
    EffectItem::ItemList items;
    bool disabled = false;
    // "display.hide": the items are folded in the setting window.
    bool folded = false;
    bool locked = false;

protected:
    // The shared resources the effect owns as members (SharedGpuResource), in declaration order.
    std::vector<SharedGpuResourceBase*> gpuResources;

    EffectBase(const wchar_t* name, uint8_t kind, uint8_t media) : name(name), kind(kind), media(media) {}
};

} // namespace Effect
