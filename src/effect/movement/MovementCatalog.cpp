#include "effect/movement/MovementCatalog.h"

#include "effect/NameHash.h"
#include "effect/movement/BuiltinMovements.h"
#include "system/Exception.h"

#include <unordered_map>

namespace Effect {

namespace {

struct Catalog {
    Catalog()
    {
        for (auto& movement : createBuiltinMovements()) {
            add(std::move(movement));
        }
        defaultMovement = movements.at(L"移動無し").get();
    }

    void add(std::shared_ptr<MovementBase> movement)
    {
        const std::wstring name = movement->name;
        movements.emplace(name, std::move(movement));
    }

    std::unordered_map<std::wstring, std::shared_ptr<MovementBase>, NameHash> movements;
    const MovementBase* defaultMovement = nullptr;
};

Catalog& getCatalog()
{
    static Catalog catalog;
    return catalog;
}

const MovementSource* source = nullptr;

} // namespace

const MovementBase& getDefaultMovement()
{
    if (source) {
        return source->getDefaultMovementPrototype();
    }
    return *getCatalog().defaultMovement;
}

const MovementBase& findMovement(const std::wstring& name)
{
    if (source) {
        if (const MovementBase* movement = source->findMovementPrototype(name)) {
            return *movement;
        }
        throw System::Exception::fromMessage("Effect::EffectService::findMovement", "not found movement.");
    }
    const auto& movements = getCatalog().movements;
    const auto found = movements.find(name);
    if (found == movements.end()) {
        throw System::Exception::fromMessage("Effect::findMovement", "not found movement.");
    }
    return *found->second;
}

void setMovementSource(const MovementSource* movementSource)
{
    source = movementSource;
}

void addMovement(std::shared_ptr<MovementBase> movement)
{
    getCatalog().add(std::move(movement));
}

} // namespace Effect
