/*
 * Holds the shared behaviour of readers and their opened files. InputFile's bases throw for
 * unsupported reads, size one second of audio for a read buffer, and map time to a frame from
 * rate, scale and frameNum. InputPlugin keeps the name, filter and flags and works out the
 * extension list. loadSetting binds the priority and ext fields to a settings section named after
 * the reader.
 */
#include "plugin/input/InputPlugin.h"

#include "media/AudioBuffer.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Product.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Plugin {

std::shared_ptr<Media::ImageBuffer> InputFile::readVideo(int)
{
    throw System::Exception::fromMessage("Plugin::InputFile::readVideo", "not implement.");
}

std::shared_ptr<Media::AudioBlockBuffer> InputFile::readAudio(int)
{
    throw System::Exception::fromMessage("Plugin::InputFile::readAudio", "not implement.");
}

std::wstring InputPlugin::expandPath(const std::wstring& path)
{
    return System::FileName::makeExpandedPath(path);
}

uint32_t InputFile::prepareAudioBlock(Media::InputAudioData& audio) const
{
    audio.formatTag = formatTag;
    audio.bitsPerSample = bitsPerSample;
    audio.channels = channels;
    audio.sampleCount = uint32_t(sampleRate);
    // Bytes in one second. For example, 48000 Hz, 2 channels and 16 bits give 48000 × 2 × 2 =
    // 192000.
    const uint32_t second = uint32_t(sampleRate) * uint32_t(channels) * uint32_t(bitsPerSample / 8);
    audio.data.allocMemory(second);
    // Zeroes the whole capacity, which may exceed the second, so unread samples are silence.
    std::memset(audio.data.data(), 0, audio.data.capacity());
    return second;
}

int InputFile::timeToFrame(double time)
{
    // Clamping in double first keeps the rounding defined for infinities, NaN and a zero scale.
    double frame = double(rate) * time / double(scale);
    if (std::isnan(frame)) {
        frame = 0.0;
    }
    // Clamped into int's range before lround, so the conversion is defined.
    frame = std::clamp(frame, double(INT32_MIN), double(INT32_MAX));
    const int rounded = int(std::lround(frame));
    // With rate 30, scale 1 and time 2.5, frame 75 is clamped to frameNum - 1. A file without
    // frames gives -1.
    return std::min(std::max(rounded, 0), frameNum - 1);
}

InputPlugin::InputPlugin(std::wstring name, std::wstring filter, Flags flags)
    : name(std::move(name)), filter(std::move(filter)), flags(flags)
{
    // The built-in readers are listed with the program's version; a plug-in's comes from its table.
    if (!this->name.empty()) {
        information = this->name + L" " + System::productVersion;
    }
}

InputPlugin::~InputPlugin() = default;

void InputPlugin::showSetting(HWND)
{
    throw System::Exception::fromMessage("Plugin::InputPlugin::showSetting", "not implement.");
}

std::vector<std::wstring> InputPlugin::getExtList() const
{
    if (!ext.empty()) {
        return System::splitWideString(ext, L',');
    }
    // The default list comes from the filter's patterns.
    return System::FileName::getFilterExtensionList(filter.c_str());
}

std::wstring InputPlugin::getDefaultExtText() const
{
    std::wstring text;
    // Joins the filter's extensions with commas, the form setExtList compares against.
    for (const std::wstring& extension : System::FileName::getFilterExtensionList(filter.c_str())) {
        if (!text.empty()) {
            text += L',';
        }
        text += extension;
    }
    return text;
}

void InputPlugin::setExtList(const std::wstring& text)
{
    // Storing empty for the default text keeps the setting following the filter.
    ext = text == getDefaultExtText() ? std::wstring() : text;
}

void InputPlugin::loadSetting(int defaultPriority)
{
    // Dropped before the section it binds is replaced.
    binding_.reset();
    section_ = std::make_unique<System::Config::Section>("Input." + System::wideToUtf8(name));
    // Defaults are set before binding, so stored values override them and missing ones leave the
    // defaults.
    priority = defaultPriority;
    ext.clear();
    // The parameters point at the priority and ext fields, so loaded values land there directly.
    priorityParameter_ = std::make_unique<System::Config::Int>(*section_, "priority", &priority);
    extParameter_ = std::make_unique<System::Config::String>(*section_, "ext", &ext);
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(*section_, setting->getMainStore());
    }
}

} // namespace Plugin
