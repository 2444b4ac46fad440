/*
 * Returns the sound at the run's frame, of an audio file or of the scene's own mix, as samples or
 * as the result of a spectrum or Fourier analysis. getAudio reads the arguments and fetches a
 * block through sceneAudio or fileAudio. It can silence one channel with keepChannel, turns the
 * block into numbers with analyze, and writes them into a Lua table. A missing block, or a size
 * below one, ends the call with no results rather than an error.
 */
#include "plugin/lua/LuaAudioFunctions.h"

#include "cache/AudioCache.h"
#include "cache/CacheService.h"
#include "edit/Scene.h"
#include "media/AudioBuffer.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/context/RenderContext.h"
#include "system/Log.h"
#include "system/Singleton.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Plugin {

namespace {

constexpr const char* place = "Plugin::getAudio";
// Used when the fourth argument is absent or nil: it caps the sample count of the plain form and
// is handed to the spectrum analysis.
constexpr long long defaultSize = 65536;

// The scene's sound at the frame, mixed wholly on this thread: the script holds the script lock,
// which the audio worker's tasks need for the movement scripts of sound items. None on that
// worker's own thread (a sound's movement script asking for the sound it is part of).
std::shared_ptr<const Media::AudioBuffer> sceneAudio(const Render::RenderContext& context)
{
    auto* render = System::Singleton<Render::RenderService>::find();
    if (render == nullptr || context.scene == nullptr) {
        return nullptr;
    }
    Render::RenderAudioWorker& worker = render->getAudioWorker();
    if (worker.getObjectWorker().isWorkerThread()) {
        return nullptr;
    }
    return worker.renderPreInputAudioHere(*context.scene, context.frame);
}

std::shared_ptr<const Media::AudioBuffer> fileAudio(const LuaInstance& instance, const std::string& file)
{
    auto* caches = System::Singleton<Cache::CacheService>::find();
    if (caches == nullptr) {
        return nullptr;
    }
    // The block's position and length both come from the run's context; a range with no rate or no
    // samples gives no block, so the script gets no values.
    const Render::AudioSampleRange range = instance.context.getAudioSampleRange();
    if (range.rate <= 0 || range.count <= 0) {
        return nullptr;
    }
    const Cache::AudioPosition position{range.offset, range.rate};
    return caches->getAudioCache().readAudioBlock(resolveScriptPath(instance, file), 0, position,
                                                  static_cast<uint32_t>(range.count), 0.0, 1.0);
}

// A stereo copy with one channel silenced: 0 keeps the left channel, 1 the right one.
std::shared_ptr<const Media::AudioBuffer> keepChannel(const Media::AudioBuffer& source, int kept)
{
    // The copy is stereo whatever the source holds, and is cleared first so the other channel is
    // silence; for kept 1 only the right channel's samples are copied.
    auto copy = std::make_shared<Media::AudioBuffer>();
    const uint32_t count = source.sampleCount;
    copy->allocate(count, 2);
    copy->clear();
    if (count > 0) {
        std::memcpy(copy->channel(kept), source.channel(kept), count * sizeof(float));
    }
    return copy;
}

std::vector<float> analyze(const Media::AudioBuffer& block, const std::string& type, long long size)
{
    if (type == "spectrum") {
        return Media::analyzeAudioSpectrum(block, static_cast<int>(std::min<long long>(size, INT_MAX)));
    }
    if (type == "fourier") {
        return Media::AudioBlockBuffer::analyzeFourier(block);
    }
    // Any type other than "spectrum" or "fourier" takes this plain form: the two channels summed
    // and scaled by 32768, at most size values. Left 0.25 and right 0.25 give 16384, and a
    // 1000-sample block with size 256 gives 256 values.
    const auto count = static_cast<uint32_t>(std::min<long long>(block.sampleCount, size));
    std::vector<float> values(count);
    const float* left = block.channel(0);
    const float* right = block.channel(1);
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = (left[i] + right[i]) * 32768.0f;
    }
    return values;
}

// Arguments: 1 an optional table to fill, 2 a file path or "audiobuffer" for the scene, 3 the
// type, 4 an optional size. Returns the number of values pushed, or -1 once the error is set.
int getAudio(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    const LuaInstance& instance = currentLuaInstance();
    std::string file;
    std::string type;
    if (!readString(state, lua, 2, file, error) || !readString(state, lua, 3, type, error)) {
        return -1;
    }
    long long size = defaultSize;
    if (lua.lua_gettop(state) >= 4 && lua.lua_type(state, 4) != luaTypeNil) {
        double requested = 0.0;
        if (!readNumber(state, lua, 4, requested, error)) {
            return -1;
        }
        // Not a number counts as too small; anything larger than a block is the whole block.
        if (!(requested >= 1.0)) {
            return 0;
        }
        // A request of 300.7 becomes 300; anything at or above INT_MAX is held there, so the later
        // int conversions cannot overflow.
        size = requested < double(INT_MAX) ? static_cast<long long>(requested) : INT_MAX;
    }
    std::shared_ptr<const Media::AudioBuffer> block =
        file == "audiobuffer" ? sceneAudio(instance.context) : fileAudio(instance, file);
    if (!block) {
        return 0;
    }
    const size_t length = type.size();
    // A ".l" or ".r" suffix picks a channel and is then cut off, so "spectrum.r" analyses only the
    // right channel as "spectrum".
    if (length >= 2 && (type.compare(length - 2, 2, ".l") == 0 || type.compare(length - 2, 2, ".r") == 0)) {
        block = keepChannel(*block, type[length - 1] == 'l' ? 0 : 1);
        type.resize(length - 2);
    }
    const std::vector<float> values = analyze(*block, type, size);
    const int count = static_cast<int>(values.size());
    lua.lua_pushinteger(state, count);
    lua.lua_pushinteger(state, instance.context.scene ? instance.context.scene->audioRate : 0);
    const bool intoTable = lua.lua_type(state, 1) == luaTypeTable;
    if (!intoTable) {
        lua.lua_createtable(state, count, 0);
    }
    // A table in argument 1 is filled in place from index 1, and only the count and the rate (0
    // without a scene) are returned. Otherwise a new table sized for the values is the third
    // result.
    const int table = intoTable ? 1 : lua.lua_gettop(state);
    for (int i = 0; i < count; ++i) {
        lua.lua_pushnumber(state, values[static_cast<size_t>(i)]);
        lua.lua_rawseti(state, table, i + 1);
    }
    return intoTable ? 2 : 3;
}

} // namespace

const luaL_Reg audioObjectFunctions[] = {
    {"getaudio", &hostFunction<getAudio>},
    {nullptr, nullptr},
};

} // namespace Plugin
