/*
 * Returns the single process-wide hooks table, created empty on first use.
 */
#include "effect/input/MediaEditHooks.h"

namespace Effect {

MediaEditHooks& getMediaEditHooks()
{
    static MediaEditHooks hooks;
    return hooks;
}

} // namespace Effect
