/*
 * Decodes compressed audio to 16-bit PCM through ACM codecs. A process-wide table built once maps
 * each non-PCM format tag to the drivers that convert it, keyed by priority. `open` tries those
 * drivers in ascending key order until one opens a stream and prepares the single conversion
 * header. After that, a caller fills the source buffer with `insertSourceData`, runs `decode`, and
 * drains the output with `takeConverted`. `resetSource` empties both sides, and `releaseStream`
 * and `close` undo `open`. Free functions choose the output format a source is read in, bypassing
 * the decompressor for plain PCM and float.
 */
#include "media/AudioDecompressor.h"

#include "system/Exception.h"
#include "system/Log.h"
#include "system/StructuredExceptionGuard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace Media {

namespace {

constexpr char decodePlace[] = "Media::AudioDecompressor::decode";

// Format tag -> the drivers that convert it, by ascending priority.
using CodecTable = std::unordered_map<uint16_t, std::map<DWORD, HACMDRIVERID>>;

struct EnumContext {
    // Shared by both callbacks through the `instance` argument: the table being filled, the driver
    // whose tags are being listed, and how many drivers have been seen.
    CodecTable* table;
    HACMDRIVERID driver;
    DWORD order;
};

BOOL CALLBACK addFormatTag(HACMDRIVERID driverId, LPACMFORMATTAGDETAILSW details, DWORD_PTR instance, DWORD)
{
    auto& context = *reinterpret_cast<EnumContext*>(instance);
    const DWORD tag = details->dwFormatTag;
    // Plain PCM and float need no codec, so they never enter the table.
    if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) {
        return TRUE;
    }
    // Wine answers the priority of a driver id; where a system does not, the enumeration order
    // stands in, which is the order the system ranks its drivers in.
    DWORD priority = 0;
    if (::acmMetrics(reinterpret_cast<HACMOBJ>(driverId), ACM_METRIC_DRIVER_PRIORITY, &priority) != MMSYSERR_NOERROR) {
        priority = context.order;
    }
    (*context.table)[uint16_t(tag)][priority] = context.driver;
    return TRUE;
}

BOOL CALLBACK addDriver(HACMDRIVERID driverId, DWORD_PTR instance, DWORD support)
{
    auto& context = *reinterpret_cast<EnumContext*>(instance);
    // Counted before the codec check, so the fallback priority is the driver's place among all
    // enumerated drivers.
    ++context.order;
    if ((support & ACMDRIVERDETAILS_SUPPORTF_CODEC) == 0) {
        return TRUE;
    }
    HACMDRIVER driver = nullptr;
    if (::acmDriverOpen(&driver, driverId, 0) != MMSYSERR_NOERROR) {
        return TRUE;
    }
    // Stored before the tag enumeration, because the tag callback files each tag under this
    // driver.
    context.driver = driverId;
    ACMFORMATTAGDETAILSW details{};
    details.cbStruct = sizeof(details);
    ::acmFormatTagEnumW(driver, &details, addFormatTag, instance, 0);
    ::acmDriverClose(driver, 0);
    return TRUE;
}

const CodecTable& getCodecTable()
{
    static CodecTable table;
    static std::once_flag filled;
    // `call_once` lets concurrent first opens share one enumeration; the logging lists the result
    // once.
    std::call_once(filled, [] {
        EnumContext context{&table, nullptr, 0};
        ::acmDriverEnum(addDriver, reinterpret_cast<DWORD_PTR>(&context), 0);
        for (const auto& [tag, drivers] : table) {
            for (const auto& [priority, driver] : drivers) {
                System::Log::info("Media::AudioDecompressor::open", "audio codec for format %u: priority %u",
                                  unsigned(tag), unsigned(priority));
            }
        }
    });
    return table;
}

} // namespace

AudioDecompressor::~AudioDecompressor()
{
    close();
}

bool AudioDecompressor::open(const std::vector<uint8_t>& format)
{
    // Reopening first releases any earlier stream, driver and buffers.
    close();
    if (format.size() < sizeof(WAVEFORMATEX)) {
        return false;
    }
    // The format is copied and kept, because the stream is opened with a pointer into this copy.
    input_ = format;
    const auto& in = *reinterpret_cast<const WAVEFORMATEX*>(input_.data());
    const CodecTable& table = getCodecTable();

    // The output is always 16-bit PCM with the input's channel count and rate.
    output_.wFormatTag = WAVE_FORMAT_PCM;
    output_.nChannels = in.nChannels;
    output_.nSamplesPerSec = in.nSamplesPerSec;
    output_.wBitsPerSample = 16;
    output_.nBlockAlign = WORD(in.nChannels * 2);
    output_.nAvgBytesPerSec = output_.nBlockAlign * in.nSamplesPerSec;
    output_.cbSize = 0;

    const auto drivers = table.find(in.wFormatTag);
    if (drivers == table.end()) {
        return false;
    }
    // Both buffers hold two seconds of output: for 44100 Hz stereo, 4-byte blocks give 176400
    // bytes per second and 352800-byte buffers.
    source_.assign(size_t(output_.nAvgBytesPerSec) * 2, 0);
    destination_.assign(size_t(output_.nAvgBytesPerSec) * 2, 0);
    // Drivers are tried by ascending key; the first one whose stream opens and whose header
    // prepares is kept.
    for (const auto& [priority, driverId] : drivers->second) {
        if (::acmDriverOpen(&driver_, driverId, 0) != MMSYSERR_NOERROR) {
            driver_ = nullptr;
            continue;
        }
        auto* source = reinterpret_cast<WAVEFORMATEX*>(input_.data());
        if (::acmStreamOpen(&stream_, driver_, source, &output_, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) ==
            MMSYSERR_NOERROR) {
            header_ = {};
            header_.cbStruct = sizeof(header_);
            header_.pbSrc = source_.data();
            header_.cbSrcLength = DWORD(source_.size());
            header_.pbDst = destination_.data();
            header_.cbDstLength = DWORD(destination_.size());
            if (::acmStreamPrepareHeader(stream_, &header_, 0) == MMSYSERR_NOERROR) {
                prepared_ = true;
                sourceFill_ = 0;
                available_ = 0;
                return true;
            }
        } else {
            // Only the driver is left to close when the stream did not open.
            stream_ = nullptr;
        }
        releaseStream();
    }
    return false;
}

void AudioDecompressor::close()
{
    releaseStream();
    source_.clear();
    destination_.clear();
    input_.clear();
    sourceFill_ = 0;
    available_ = 0;
}

void AudioDecompressor::releaseStream()
{
    if (stream_ != nullptr) {
        if (prepared_) {
            // The header is restored to the source length it was prepared with before unpreparing,
            // because `decode` shrinks it.
            header_.cbSrcLength = DWORD(source_.size());
            ::acmStreamUnprepareHeader(stream_, &header_, 0);
        }
        ::acmStreamClose(stream_, 0);
        stream_ = nullptr;
    }
    prepared_ = false;
    if (driver_ != nullptr) {
        ::acmDriverClose(driver_, 0);
        driver_ = nullptr;
    }
}

uint8_t* AudioDecompressor::insertSourceData(uint32_t n)
{
    // The sum is taken in 64 bits so that a large `n` cannot wrap past the check.
    if (uint64_t(sourceFill_) + n > source_.size()) {
        throw System::Exception::fromMessage("Media::AudioDecompressor::insertSourceData", "not enough source buffer.");
    }
    uint8_t* at = source_.data() + sourceFill_;
    sourceFill_ += n;
    return at;
}

void AudioDecompressor::resetSource()
{
    sourceFill_ = 0;
    available_ = 0;
}

void AudioDecompressor::decode()
{
    if (!prepared_) {
        return;
    }
    // Only the filled part of the source is offered to the codec.
    header_.cbSrcLength = sourceFill_;
    header_.cbSrcLengthUsed = 0;
    header_.cbDstLengthUsed = 0;
    // Cleared before the call so that a failed conversion leaves nothing to take.
    available_ = 0;
    const MMRESULT result = System::guardedCall("acmStreamConvert", decodePlace, [&] {
        return ::acmStreamConvert(stream_, &header_, ACM_STREAMCONVERTF_BLOCKALIGN);
    });
    if (result != MMSYSERR_NOERROR) {
        throw System::Exception::fromMessageFormat(decodePlace, "acmStreamConvert failed.", L"MMRESULT = %d",
                                                   int(result));
    }
    // A codec that claims more than the buffers hold is not believed.
    const uint32_t used = std::min<uint32_t>(header_.cbSrcLengthUsed, sourceFill_);
    available_ = std::min<uint32_t>(header_.cbDstLengthUsed, uint32_t(destination_.size()));
    // Unconsumed bytes move to the front for the next call: with 1000 bytes filled and 768 used,
    // 232 remain at offset 0.
    std::memmove(source_.data(), source_.data() + used, sourceFill_ - used);
    sourceFill_ -= used;
}

uint32_t AudioDecompressor::takeConverted(uint8_t* out, uint32_t n)
{
    const uint32_t count = std::min(n, available_);
    const uint32_t used = std::min<uint32_t>(header_.cbDstLengthUsed, uint32_t(destination_.size()));
    // Reading resumes where the last take stopped: with 4096 bytes produced, a first take of 1000
    // starts at 0 and the next at 1000.
    std::memcpy(out, destination_.data() + (used - available_), count);
    available_ -= count;
    return count;
}

WAVEFORMATEX makePlainOutputFormat(int tag, int channels, int sampleRate, int bits)
{
    WAVEFORMATEX output{};
    output.wFormatTag = WORD(tag);
    output.nChannels = WORD(channels);
    output.nSamplesPerSec = DWORD(sampleRate);
    output.wBitsPerSample = WORD(bits);
    // Packed frames: 2 channels of 24 bits give 6-byte blocks, so 48000 Hz means 288000 bytes per
    // second.
    output.nBlockAlign = WORD(channels * bits / 8);
    output.nAvgBytesPerSec = output.nBlockAlign * output.nSamplesPerSec;
    return output;
}

std::optional<WAVEFORMATEX> openOutputFormat(int tag, int channels, int sampleRate, int bits,
                                             const std::vector<uint8_t>& format,
                                             std::unique_ptr<AudioDecompressor>& decompressor)
{
    // Plain formats need no codec, and `decompressor` is left as it was.
    if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) {
        return makePlainOutputFormat(tag, channels, sampleRate, bits);
    }
    decompressor = std::make_unique<AudioDecompressor>();
    if (!decompressor->open(format)) {
        // A decompressor that no codec opened is not kept.
        decompressor.reset();
        return std::nullopt;
    }
    return decompressor->getOutputFormat();
}

bool isDeliverableOutputFormat(const WAVEFORMATEX& output)
{
    if (output.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        return output.wBitsPerSample == 32;
    }
    // These are exactly the formats the block readers convert, apart from 8- and 32-bit PCM.
    return output.wFormatTag == WAVE_FORMAT_PCM && (output.wBitsPerSample == 16 || output.wBitsPerSample == 24);
}

} // namespace Media
