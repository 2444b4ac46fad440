#pragma once

#include <cstdint>
#include <string_view>

// The engines' string matchers backtrack inside C, where no hook can stop them, and Lua 5.1's
// recurses without a depth limit. Before a pattern function runs, its matching is walked here the
// way the engines walk it, counting the work: a call that would recurse too deep or outlast the
// script's time is refused before it starts. The walk stops where the engine would raise an error
// (a malformed pattern), since the engine stops there too.
namespace Plugin::LuaPatternWalk {

enum class Call { find, match, gmatch, gsub };

enum class Verdict {
    fine,
    // Past the engines' matcher depth: "pattern too complex".
    tooDeep,
    // The clock asked during the walk said the script's time is up.
    expired,
};

struct Request {
    Call call = Call::find;
    std::string_view text;
    // Read up to its first NUL, as the engines read it.
    std::string_view pattern;
    // find and match: the 1-based start, negative from the end.
    long long init = 1;
    // find: a plain search.
    bool plain = false;
    // gsub: the most replacements.
    long long maxReplacements = INT64_MAX;
};

// LuaJIT's limit, applied to both engines.
inline constexpr int maxDepth = 200;

// `expired` is asked every few thousand steps.
Verdict walk(const Request& request, bool (*expired)());

} // namespace Plugin::LuaPatternWalk
