#pragma once

#include <array>
#include <mutex>
#include <string>

namespace Cache {
class CacheService;
}
namespace Edit {
class Object;
}
namespace Media {
class AudioBuffer;
}
namespace Render {
struct AudioRenderContext;
struct AudioSampleRange;
struct RenderContext;
} // namespace Render

namespace Effect {

// The kind of media file an effect reads; video and audio have the input service's numbers.
enum class MediaFileKind : int { video = 1, audio = 2, image = 3 };

class EffectItemCheck;
class EffectItemFile;
class EffectItemInteger;
class EffectItemNumber;
struct ItemEvent;

// The play position shared by the inputs that play a time-based source: turns the items
// "再生位置", "再生速度" and "ループ再生" into the source time of a rendered frame, and caches the
// source's media information. Render workers read the information while item events on the UI
// thread refresh it, so it is one record swapped under a lock.
class InputMovieEffect {
public:
    // What the source's file told about it.
    struct MediaInfo {
        // Seconds; 0 until read or when the file cannot be opened.
        double duration = 0.0;
        // Of a video source; 0 for audio.
        double frameRate = 0.0;
        // When the file has several tracks, else 0.
        int trackCount = 0;
        // The global media-change count the record was read at; 0 forces a re-read.
        int changeCount = 0;
        bool hasVideo = false;
        bool hasAudio = false;
        bool isYUY2 = false;
        bool isYC48 = false;
    };

    // Starts at 1; raised when input settings change or the caches are cleared, so every media
    // input re-reads its file information. Any thread.
    static int getMediaChangeCount();
    static void incrementMediaChangeCount();

    // Whether the wanted media of the file is available; re-reads the file when the global count
    // moved since the last read. Any thread.
    bool updateMediaInfo();
    MediaInfo getMediaInfo() const;
    // Makes the next updateMediaInfo read the file again.
    void forgetMediaInfo();

    // Seconds: [0, duration], or the "再生範囲" values limited to the source.
    std::array<double, 2> getPlayRange() const;
    // Seconds at a fractional object frame x, with the scene's frame rate and the speed per
    // section.
    double calcPlayTime(int rate, int scale, const Edit::Object& object, double x) const;
    double applyLoop(double time, const std::array<double, 2>& range) const;
    // The source time of the context's frame; frames beyond the object by the context's frame
    // extension run on into the source.
    double getVideoPlayTime(const Render::RenderContext& context) const;
    // As video, but a time outside the play range gives duration + 1 (silence).
    double getAudioPlayTime(const Render::RenderContext& context) const;
    // The signed speed of the context's section, negative where the position runs backwards.
    double getPlayRate(const Render::RenderContext& context) const;
    // |speed of the section| x seconds since the object's start.
    double getScaledElapsed(const Render::RenderContext& context) const;

    // Under "移動無し" or "再生範囲".
    bool isDefaultPosition() const;
    // "再生速度" under "移動無し".
    bool isConstantSpeed() const;

    // The cache name of the source: the file's path, or "*" and the scene number (empty for none).
    std::wstring getSourceName() const;

    // Item-event handlers; each returns whether it changed something (InputMovieEvents.cpp).
    bool setFile(const ItemEvent& event, const std::wstring& path);
    bool reloadFile(const ItemEvent& event);
    bool fitLengthToSpeed(const ItemEvent& event);
    bool adjustPlayRange(const ItemEvent& event);
    bool fitObjectLength(const ItemEvent& event, bool newFile);
    // The events every time-based input answers alike: cuts and trims of the object (3 to 5)
    // and the information tooltip (100); false for any other.
    bool procCommonEvent(const ItemEvent& event);
    // The context's sound of the source's track through the audio cache: none where the object is
    // silent (no source, outside the play range). The request loads ahead what the read will use.
    std::unique_ptr<::Media::AudioBuffer> readSourceAudio(Cache::CacheService* caches,
                                                          const Render::AudioRenderContext& context, int track);
    void requestSourceAudio(Cache::CacheService* caches, const Render::AudioRenderContext& context, int track);
    // The same for the samples of a video frame (the waveform display draws them).
    std::unique_ptr<::Media::AudioBuffer> readSourceAudio(Cache::CacheService* caches,
                                                          const Render::RenderContext& context,
                                                          const Render::AudioSampleRange& range, int track);
    void requestSourceAudio(Cache::CacheService* caches, const Render::RenderContext& context,
                            const Render::AudioSampleRange& range, int track);

    // The source's information for its tooltip; empty when there is nothing to show.
    std::wstring getMediaInfoText() const;
    // Shows getMediaInfoText below the cursor; false when it is empty.
    bool showMediaInfo() const;

protected:
    // Video or audio: what is opened and reported. The items belong to the effect.
    InputMovieEffect(MediaFileKind wantedMedia, EffectItemNumber* position, EffectItemNumber* speed,
                     EffectItemFile* file, EffectItemCheck* loop);
    // A scene source: the scene item holds the scene number, 0 for none.
    InputMovieEffect(EffectItemNumber* position, EffectItemNumber* speed, EffectItemInteger* scene,
                     EffectItemCheck* loop);
    ~InputMovieEffect() = default;
    InputMovieEffect(const InputMovieEffect&) = delete;
    InputMovieEffect& operator=(const InputMovieEffect&) = delete;

    // Puts the position item under "再生範囲"; called by the constructors once the items exist.
    void initPlayPositionItem();

    EffectItemNumber* positionItem;
    EffectItemNumber* speedItem;
    EffectItemFile* fileItem;
    EffectItemCheck* loopItem;
    EffectItemInteger* sceneItem = nullptr;
    MediaFileKind wantedMedia;

private:
    bool updateSceneInfo();
    // Where the context's audio starts in the source, and its signed speed; false where silent.
    bool getAudioRead(const Render::RenderContext& context, double& start, double& rate);
    // The length to give the object for the range at the first speed, or none under the
    // preconditions' failure (moving position or speed, loop, points, no source, speed near 0).
    bool canFitLength(const Edit::Object& object);
    void setObjectLength(const ItemEvent& event, int frames, bool pushUndo);

    bool isPlayRange() const;
    bool reversesAtStart() const;
    double speedAt(int section) const;
    // The position before the loop and the bounds.
    double getRawTime(const Render::RenderContext& context, double x) const;

    mutable std::mutex infoMutex;
    MediaInfo info;
};

// Shows the text one cursor height below the pointer until the mouse moves; false for no text.
bool showInformationTip(const std::wstring& text);

} // namespace Effect
