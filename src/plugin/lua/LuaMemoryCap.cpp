#include "plugin/lua/LuaMemoryCap.h"

#include "plugin/lua/LuaInstance.h"

#include <algorithm>
#include <utility>

namespace Plugin::LuaMemoryCap {

namespace {

struct Counter {
    lua_State* state;
    lua_Alloc original;
    void* originalData;
    long long limit;
    // Bytes taken since the counter was put on; blocks made before count negative when freed.
    long long used;
    bool hit;
    // The least count seen between runs since the last full collection.
    long long retained;
};

int enforcing = 0;
size_t allowedBlock = 0;
// The Lua thread the host's work runs for, outside any protected call of it; null: none.
lua_State* hostWork = nullptr;
bool refusalDeferred = false;
// What a block of the library holds beside the size asked for.
constexpr size_t blockHeader = 256;

bool largeBlockAllowed(size_t size)
{
    const size_t allowed = std::exchange(allowedBlock, 0);
    return allowed != 0 && size >= allowed && size - allowed <= blockHeader;
}

void* allocate(void* data, void* block, size_t oldSize, size_t newSize)
{
    auto& counter = *static_cast<Counter*>(data);
    // Lua gives no old size for a new block in some versions: it is the type tag then.
    const long long before = block != nullptr ? static_cast<long long>(oldSize) : 0;
    const long long growth = static_cast<long long>(newSize) - before;
    if (growth > 0 && enforcing > 0) {
        if (LuaInstance::runExpired()) {
            // A stopped run fails at the thread's next instruction.
            LuaInstance::stopRun(hostWork != nullptr ? hostWork : counter.state);
            if (hostWork == nullptr) {
                return nullptr;
            }
        } else if (counter.used + growth > counter.limit || (newSize > maxAllocation && !largeBlockAllowed(newSize))) {
            counter.hit = true;
            if (hostWork == nullptr) {
                return nullptr;
            }
            refusalDeferred = true;
            LuaInstance::currentLibrary().lua_sethook(hostWork, &LuaInstance::guardHook, LuaInstance::hookMask, 1);
        }
    }
    void* result = counter.original(counter.originalData, block, oldSize, newSize);
    if (result != nullptr || newSize == 0) {
        counter.used += growth;
    }
    return result;
}

Counter* counterOf(const LuaModule& module, lua_State* state)
{
    const LuaOptionalFunctions& lua = module.optionalFunctions();
    if (lua.lua_getallocf == nullptr) {
        return nullptr;
    }
    void* data = nullptr;
    return lua.lua_getallocf(state, &data) == &allocate ? static_cast<Counter*>(data) : nullptr;
}

} // namespace

void attach(const LuaModule& module, lua_State* state, long long limit)
{
    const LuaOptionalFunctions& lua = module.optionalFunctions();
    if (lua.lua_getallocf == nullptr || lua.lua_setallocf == nullptr) {
        return;
    }
    void* data = nullptr;
    const lua_Alloc original = lua.lua_getallocf(state, &data);
    lua.lua_setallocf(state, &allocate, new Counter{state, original, data, limit, 0, false, 0});
}

void close(const LuaModule& module, lua_State* state)
{
    Counter* counter = counterOf(module, state);
    if (counter != nullptr) {
        // LuaJIT gives its whole arena back only when it closes with its own allocator; with
        // ours in place it would keep every page the script ever used.
        module.optionalFunctions().lua_setallocf(state, counter->original, counter->originalData);
    }
    module.functions().lua_close(state);
    delete counter;
}

bool wasHit(const LuaModule& module, lua_State* state)
{
    const Counter* counter = counterOf(module, state);
    return counter != nullptr && counter->hit;
}

void allowBlock(size_t size)
{
    allowedBlock = size;
}

Enforcement::Enforcement() : outerWork_(std::exchange(hostWork, nullptr))
{
    ++enforcing;
}

Enforcement::~Enforcement()
{
    hostWork = outerWork_;
    if (--enforcing == 0) {
        allowedBlock = 0;
    }
}

HostWorkScope::HostWorkScope(lua_State* thread) : outer_(std::exchange(hostWork, thread)) {}

HostWorkScope::~HostWorkScope()
{
    hostWork = outer_;
}

bool takeDeferredRefusal()
{
    return std::exchange(refusalDeferred, false);
}

namespace {

// No C++ object lives here: a Lua error of a finaliser leaves this frame. Each collection halves
// the engine's string buffer (Lua 5.1's for concatenation, LuaJIT's for building strings), which
// keeps the size of the longest string built: collect again while that gives much back.
int collectAll(lua_State* state)
{
    constexpr int enoughKilobytes = 1024;
    const LuaFunctions& lua = LuaInstance::currentLibrary();
    int kilobytes = lua.lua_gc(state, luaGcCount, 0);
    for (int round = 0; round < 16; ++round) {
        lua.lua_gc(state, luaGcCollect, 0);
        const int left = lua.lua_gc(state, luaGcCount, 0);
        if (kilobytes - left < enoughKilobytes) {
            break;
        }
        kilobytes = left;
    }
    return 0;
}

} // namespace

bool collectAfterGrowth(const LuaModule& module, lua_State* state)
{
    Counter* counter = counterOf(module, state);
    if (counter == nullptr) {
        return true;
    }
    if (counter->used - counter->retained <= collectionGrowth) {
        counter->retained = std::min(counter->retained, counter->used);
        return true;
    }
    const LuaFunctions& lua = module.functions();
    lua.lua_pushcclosure(state, &collectAll, 0);
    const bool collected = lua.lua_pcall(state, 0, 0, 0) == 0;
    lua.lua_settop(state, 0);
    counter->retained = counter->used;
    return collected;
}

} // namespace Plugin::LuaMemoryCap
