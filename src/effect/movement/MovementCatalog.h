#pragma once

#include "system/Seam.h"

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

// The effect registry while it lives: it owns the prototypes then, and the built-ins here are
// never made. Set and cleared on the UI thread while no worker runs.
class MovementSource {
public:
    virtual const MovementBase& getDefaultMovementPrototype() const = 0;
    // Null when the name is not registered.
    virtual const MovementBase* findMovementPrototype(const std::wstring& name) const = 0;

protected:
    ~MovementSource() = default;
};
// The default is the built-ins here.
System::Seam<const MovementSource*>& movementSource();

// Makes a further movement (a movement script) findable by its name.
void addMovement(std::shared_ptr<MovementBase> movement);

} // namespace Effect
