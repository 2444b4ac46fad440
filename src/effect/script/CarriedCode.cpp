/*
 * One atomic flag, starting out accepted, lets workers read what the UI thread sets.
 */
#include "effect/script/CarriedCode.h"

#include <atomic>

namespace Effect {

namespace {

std::atomic<bool> accepted{true};

} // namespace

bool CarriedCode::isAccepted()
{
    return accepted.load();
}

void CarriedCode::setAccepted(bool value)
{
    accepted.store(value);
}

} // namespace Effect
