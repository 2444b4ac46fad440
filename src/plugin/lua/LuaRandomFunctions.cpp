#include "plugin/lua/LuaRandomFunctions.h"

#include "effect/HashRandom.h"
#include "effect/item/EffectItemNumber.h"
#include "plugin/lua/LuaHostCall.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"

#include <algorithm>
#include <cstdint>

namespace Plugin {

namespace {

// Script integers arrive as 64-bit values; like the 32-bit arguments they stand for, only the
// low 32 bits count.
int32_t low32(long long value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The seed of the running object before the script's own seed is applied.
uint32_t objectSeed(const ScriptPluginInstance& instance)
{
    const Render::RenderContext& context = instance.context;
    uint32_t seed = static_cast<uint32_t>(context.layer) * 1913u;
    if (instance.effect != nullptr) {
        seed ^= static_cast<uint32_t>(context.index) * 757u;
    } else if (instance.movementItem != nullptr) {
        seed ^= static_cast<uint32_t>(instance.movementItem->getRandomSeed());
    }
    return seed;
}

int randomInteger(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    const ScriptPluginInstance* instance = ScriptPluginInstance::getCurrent();
    if (instance == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getCurrent", "no script runs.");
    }
    long long first = 0;
    long long second = 0;
    if (!readInteger(state, lua, 1, first, error) || !readInteger(state, lua, 2, second, error)) {
        return -1;
    }
    const int top = lua.lua_gettop(state);
    uint32_t seed = objectSeed(*instance);
    if (top >= 3) {
        long long given = 0;
        if (!readInteger(state, lua, 3, given, error)) {
            return -1;
        }
        // A negative seed stands alone: the same numbers on every object.
        const int32_t own = low32(given);
        seed = own < 0 ? 0u - static_cast<uint32_t>(own) : seed + static_cast<uint32_t>(own);
    }
    int32_t frame = instance->context.frame - instance->context.frameOffset;
    if (top >= 4) {
        long long given = 0;
        if (!readInteger(state, lua, 4, given, error)) {
            return -1;
        }
        frame = low32(given);
    }
    lua.lua_pushinteger(state, static_cast<lua_Integer>(
                                   hashRandomInteger(low32(first), low32(second), static_cast<int32_t>(seed), frame)));
    return 1;
}

} // namespace

long long hashRandomInteger(int32_t first, int32_t second, int32_t seed, int32_t frame)
{
    const long long lo = std::min(first, second);
    const long long hi = std::max(first, second);
    Effect::HashRandom random(seed, frame);
    random.step();
    // At most 2^32, never 0: the whole 32-bit range has a divisor too.
    const auto span = static_cast<uint64_t>(hi - lo + 1);
    return lo + static_cast<long long>(random.state() % span);
}

const luaL_Reg randomFunctions[] = {
    {"rand", &hostFunction<randomInteger>},
    {nullptr, nullptr},
};

} // namespace Plugin
