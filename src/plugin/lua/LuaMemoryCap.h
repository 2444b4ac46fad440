#pragma once

#include "plugin/lua/LuaModule.h"

namespace Plugin::LuaMemoryCap {

// Routes a new state's allocations through a counter; a library without the allocator
// functions runs without a cap.
void attach(const LuaModule& module, lua_State* state, long long limit);
// Closes the state with the library's own allocator back in place, then frees its counter.
void close(const LuaModule& module, lua_State* state);
// Whether a request of the state was refused since it was made.
bool wasHit(const LuaModule& module, lua_State* state);

// While one exists, requests beyond a state's limit are refused. Only the script's protected
// calls enforce it: a refusal outside one would end the program. Engine lock held.
class Enforcement {
public:
    Enforcement();
    ~Enforcement();
    Enforcement(const Enforcement&) = delete;
    Enforcement& operator=(const Enforcement&) = delete;
};

} // namespace Plugin::LuaMemoryCap
