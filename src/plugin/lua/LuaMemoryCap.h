#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin::LuaMemoryCap {

// The largest block one request may take: a script building a string or table near the whole
// limit is refused at its first large request, instead of after minutes of filling it.
inline constexpr size_t maxAllocation = size_t(256) << 20;

// Routes a new state's allocations through a counter; a library without the allocator
// functions runs without a cap.
void attach(const LuaModule& module, lua_State* state, long long limit);
// Closes the state with the library's own allocator back in place, then frees its counter.
void close(const LuaModule& module, lua_State* state);
// Whether a request of the state was refused since it was made.
bool wasHit(const LuaModule& module, lua_State* state);

// The host's next request for a block of this size (the pixel data of the largest image a script
// may ask for) may pass maxAllocation; the state's limit still holds. Engine lock held.
void allowBlock(size_t size);

// While one exists, requests beyond a state's limit or maxAllocation are refused, and so is every
// request once the running script is out of time: a library call that runs long inside the
// engine (Lua 5.1 builds string.rep's result byte by byte) allocates, but never meets the count
// hook. Only the script's protected calls enforce it: a refusal outside one would end the
// program. Engine lock held.
class Enforcement {
public:
    Enforcement();
    ~Enforcement();
    Enforcement(const Enforcement&) = delete;
    Enforcement& operator=(const Enforcement&) = delete;

private:
    lua_State* outerWork_;
};

// While one exists the host's own work runs for the Lua thread (LuaHostCall.h), holding locks and
// C++ objects that a Lua error would jump over: its requests are served, and a refusal (the limit,
// or a run out of time) waits for the thread's next instruction, where LuaInstance::guardHook
// raises it. A protected call inside the work enforces at once again. Engine lock held.
class HostWorkScope {
public:
    explicit HostWorkScope(lua_State* thread);
    ~HostWorkScope();
    HostWorkScope(const HostWorkScope&) = delete;
    HostWorkScope& operator=(const HostWorkScope&) = delete;

private:
    lua_State* outer_;
};

// Whether a refusal of the host's work waits to be raised; asking clears it.
bool takeDeferredRefusal();

// What a pooled state may grow past what it held after its last full collection before a run's
// end collects it: the incremental collector leaves a heavy run's garbage to later runs, which
// keep it for as long as they take small steps.
inline constexpr long long collectionGrowth = 16ll << 20;
// Between runs: a full collection, in protected mode, when the state grew by collectionGrowth.
// False when the collection failed (the state is then closed).
bool collectAfterGrowth(const LuaModule& module, lua_State* state);

} // namespace Plugin::LuaMemoryCap
