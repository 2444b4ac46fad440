/*
 * Turns played audio into meter levels. measureLevels takes the peak and RMS of each channel of a
 * block, and LevelMeter::update turns them into decibels: a peak that decays between blocks, a
 * peak hold, and an RMS averaged over a ring of recent blocks. start sizes the decay, hold and
 * ring from the frame rate; without it the ring holds one block and the peak never decays. Each
 * update appends a record that takeUpTo drains as frames are shown, the last one drained becoming
 * the current levels. One mutex guards all of this state.
 */
#include "render/LevelMeter.h"

#include "media/AudioBuffer.h"

#include <algorithm>
#include <cmath>

namespace Render {

float toDecibels(double amplitude)
{
    // A negated comparison, so that NaN, which fails every comparison, also lands on the floor.
    if (!(amplitude > 0.0)) {
        return LevelMeter::silence;
    }
    // For example, 0.5 gives about -6 dB, while 0.0005 gives about -66 dB and is clamped to -60.
    return static_cast<float>(std::clamp(20.0 * std::log10(amplitude), -60.0, 60.0));
}

std::array<ChannelLevels, 2> measureLevels(const Media::AudioBuffer& audio)
{
    std::array<ChannelLevels, 2> levels{};
    for (int k = 0; k < 2; ++k) {
        // An empty block is never asked for its channels, so both of its levels stay zero.
        const float* samples = audio.sampleCount > 0 ? audio.channel(k) : nullptr;
        double sum = 0.0;
        float peak = 0.0f;
        for (uint32_t i = 0; samples && i < audio.sampleCount; ++i) {
            peak = std::max(peak, std::abs(samples[i]));
            sum += static_cast<double>(samples[i]) * samples[i];
        }
        levels[k].peak = peak;
        levels[k].rms =
            sum > 0.0 ? static_cast<float>(std::sqrt(sum / std::max<uint32_t>(audio.sampleCount, 1))) : 0.0f;
    }
    return levels;
}

LevelMeter::LevelMeter()
{
    current.fill(silence);
}

void LevelMeter::start(double fps)
{
    const std::lock_guard lock(mutex);
    for (Channel& channel : channels) {
        channel.peak = channel.hold = silence;
        channel.holdFrame = 0;
        // The peak falls 60 dB a second: at 30 fps, 2 dB a frame, reaching the floor from 0 dB in
        // 30 frames.
        channel.decay = 60.0f / static_cast<float>(std::max(std::lround(fps), 1L));
        // Three seconds of frames, at least one: at 30 fps the hold lasts 90 frames.
        channel.holdLength = std::max(static_cast<int>(std::lround(fps * 3.0)), 1);
        channel.writeIndex = 0;
        // A 0.4 s RMS window: 12 blocks at 30 fps, and at least one block even when the product
        // rounds to zero.
        channel.ring.assign(std::max<size_t>(std::lround(fps * 0.4), 1), 0.0f);
    }
}

// Keeps the decay, hold length and ring size that start set.
void LevelMeter::resetChannelValues(Channel& channel)
{
    channel.peak = channel.hold = silence;
    channel.holdFrame = 0;
    channel.writeIndex = 0;
}

void LevelMeter::resetValues()
{
    const std::lock_guard lock(mutex);
    history.clear();
    current.fill(silence);
    for (Channel& channel : channels) {
        resetChannelValues(channel);
    }
}

void LevelMeter::update(int frame, const Media::AudioBuffer& audio)
{
    const std::array<ChannelLevels, 2> measured = measureLevels(audio);
    std::array<double, 2> peaks{};
    std::array<double, 2> squares{};
    for (int k = 0; k < 2; ++k) {
        peaks[k] = measured[k].peak;
        squares[k] = static_cast<double>(measured[k].rms) * measured[k].rms;
    }

    LevelRecord record;
    record.frame = frame;
    const std::lock_guard lock(mutex);
    for (int k = 0; k < 2; ++k) {
        Channel& channel = channels[k];
        // The new peak replaces the old one only if it is louder than the old one after that one's
        // decay.
        channel.peak = std::max(toDecibels(peaks[k]), channel.peak - channel.decay);
        // The hold is renewed when it is exceeded or has gone stale: with holdLength 90 and
        // holdFrame 10, frame 101 gives 10 < 11, and the hold drops to the current peak.
        if (channel.holdFrame < frame - channel.holdLength || channel.peak > channel.hold) {
            channel.hold = channel.peak;
            channel.holdFrame = frame;
        }
        // The ring keeps mean squares, so averaging them and taking the root gives the RMS of the
        // whole window.
        channel.ring[channel.writeIndex] = static_cast<float>(squares[k]);
        channel.writeIndex = (channel.writeIndex + 1) % channel.ring.size();
        double sum = 0.0;
        for (float value : channel.ring) {
            sum += value;
        }
        const float rms = sum > 0.0 ? toDecibels(std::sqrt(sum / channel.ring.size())) : silence;
        record.values[k * 4 + 0] = channel.peak;
        record.values[k * 4 + 1] = rms;
        record.values[k * 4 + 2] = channel.hold;
        record.values[k * 4 + 3] = silence;
    }
    history.push_back(record);
}

std::array<float, 8> LevelMeter::takeUpTo(int frame)
{
    const std::lock_guard lock(mutex);
    // Records are in frame order; if none is due yet, the current levels stay as they were.
    while (!history.empty() && history.front().frame <= frame) {
        current = history.front().values;
        history.pop_front();
    }
    return current;
}

std::array<float, 8> LevelMeter::getCurrent() const
{
    const std::lock_guard lock(mutex);
    return current;
}

std::vector<LevelRecord> LevelMeter::getHistory() const
{
    const std::lock_guard lock(mutex);
    return {history.begin(), history.end()};
}

} // namespace Render
