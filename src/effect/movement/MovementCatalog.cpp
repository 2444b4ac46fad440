/*
 * Keeps the built-in movement prototypes in a catalog built on first use, and answers name lookups
 * through a seam so that another MovementSource can take over. The catalog is a function-local
 * static, filled from createBuiltinMovements and keyed by name. catalogSource reads it only when
 * asked, so the built-ins are never made while another source is installed. getDefaultMovement and
 * findMovement always ask the seam's current source, while addMovement writes straight into the
 * catalog.
 */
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
        // at throws when no built-in is named 移動無し, so a missing default fails while the catalog
        // is built instead of leaving a null pointer.
        defaultMovement = movements.at(L"移動無し").get();
    }

    void add(std::shared_ptr<MovementBase> movement)
    {
        const std::wstring name = movement->name;
        // emplace keeps the first prototype for a name, and a later one with the same name is
        // dropped.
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

// The built-ins, made when first asked for.
class CatalogSource final : public MovementSource {
public:
    const MovementBase& getDefaultMovementPrototype() const override { return *getCatalog().defaultMovement; }
    const MovementBase* findMovementPrototype(const std::wstring& name) const override
    {
        const auto& movements = getCatalog().movements;
        const auto found = movements.find(name);
        return found != movements.end() ? found->second.get() : nullptr;
    }
};

const CatalogSource catalogSource;

} // namespace

System::Seam<const MovementSource*>& movementSource()
{
    // The seam starts out pointing at the built-ins.
    static System::Seam<const MovementSource*> seam(System::SeamThread::Ui, &catalogSource);
    return seam;
}

const MovementBase& getDefaultMovement()
{
    return movementSource().get()->getDefaultMovementPrototype();
}

const MovementBase& findMovement(const std::wstring& name)
{
    if (const MovementBase* movement = movementSource().get()->findMovementPrototype(name)) {
        return *movement;
    }
    // The error names the catalog when the default source is in place and the registry otherwise,
    // which shows which source missed the name.
    const char* place = movementSource().isDefault() ? "Effect::findMovement" : "Effect::EffectService::findMovement";
    throw System::Exception::fromMessage(place, "not found movement.");
}

void addMovement(std::shared_ptr<MovementBase> movement)
{
    getCatalog().add(std::move(movement));
}

} // namespace Effect
