#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Effect {

class MovementBase;

// Where number items find movement prototypes by name. It holds the built-in movements until
// the effect registry owns the prototypes and answers these two calls itself.
const MovementBase& getDefaultMovement();
// Throws "not found movement." for an unknown name.
const MovementBase& findMovement(const std::wstring& name);

// Makes a further movement (a movement script) findable by its name.
void addMovement(std::shared_ptr<MovementBase> movement);

} // namespace Effect
