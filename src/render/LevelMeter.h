#pragma once

#include <array>
#include <deque>
#include <mutex>
#include <vector>

namespace Media {
class AudioBuffer;
}

namespace Render {

// The levels of one played audio frame, in dB from -60 to 60: left then right, each peak, RMS,
// hold and a spare that stays -60.
struct LevelRecord {
    int frame = 0;
    std::array<float, 8> values{};
};

// The peak (largest magnitude) and RMS of each of the two channels of a block; a mono block
// answers both, an empty one gives zeros. Shared by the player and the preview.
struct ChannelLevels {
    float peak = 0.0f;
    float rms = 0.0f;
};
std::array<ChannelLevels, 2> measureLevels(const Media::AudioBuffer& audio);
// 20 log10 of the amplitude clamped to [-60, 60]; -60 for zero, negatives and NaN.
float toDecibels(double amplitude);

// Peak, hold and RMS levels of the audio the player plays. The audio completions of the render
// worker update it; the preview takes the records of the frames it shows. Guarded by its mutex.
class LevelMeter {
public:
    static constexpr float silence = -60.0f;

    LevelMeter();

    // At play: decay, hold length and RMS window follow the frame rate.
    void start(double fps);
    // At stop and after an audio underrun: no history, every level at the floor.
    void resetValues();
    // Records the levels of one played frame; negative excursions count towards the peak.
    void update(int frame, const Media::AudioBuffer& audio);
    // Drops the records up to the frame and makes the last of them the current levels.
    std::array<float, 8> takeUpTo(int frame);
    std::array<float, 8> getCurrent() const;
    std::vector<LevelRecord> getHistory() const;

private:
    struct Channel {
        float peak = silence;
        float hold = silence;
        float decay = 0.0f;
        int holdFrame = 0;
        int holdLength = 1;
        size_t writeIndex = 0;
        std::vector<float> ring{0.0f};
    };

    void resetChannelValues(Channel& channel);

    mutable std::mutex mutex;
    std::array<Channel, 2> channels;
    std::deque<LevelRecord> history;
    std::array<float, 8> current;
};

} // namespace Render
