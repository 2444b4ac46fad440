/*
 * Builds the figure and transition name lists once and keeps them in function-local statics, which
 * C++ initialises only on the first call. Each list comes from the registered resource service
 * when there is one. Otherwise it comes from a figure or transition list read with an empty path
 * list.
 */
#include "effect/item/FigureNameList.h"

#include "resource/ResourceService.h"

namespace Effect {

EffectItemSelect::SharedList makeFigureNameList(const Resource::ChoiceTable& figures)
{
    EffectItemSelect::SharedList list;
    // Entries keep the table's order and its own values, so an item stores the table's value and
    // not a position.
    for (const auto& [value, name] : figures) {
        list.append(value, name);
    }
    return list;
}

const EffectItemSelect::SharedList& getFigureNameList()
{
    // The lambda runs once, so later calls return this list even if a service is registered
    // afterwards.
    static const EffectItemSelect::SharedList list = [] {
        if (const Resource::ResourceService* service = System::Singleton<Resource::ResourceService>::find()) {
            return makeFigureNameList(service->figures.getChoices());
        }
        // Without the drawing service (tools and tests without a GPU) the same list is read alone.
        const Resource::PathList paths;
        return makeFigureNameList(Resource::FigureList(paths).getChoices());
    }();
    return list;
}

const EffectItemSelect::SharedList& getTransitionNameList()
{
    static const EffectItemSelect::SharedList list = [] {
        if (const Resource::ResourceService* service = System::Singleton<Resource::ResourceService>::find()) {
            return makeFigureNameList(service->transitions.getChoices());
        }
        const Resource::PathList paths;
        return makeFigureNameList(Resource::TransitionList(paths).getChoices());
    }();
    return list;
}

} // namespace Effect
