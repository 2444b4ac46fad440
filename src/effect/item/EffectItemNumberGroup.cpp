/*
 * Ties several number items into one group item whose only stored state is the linked switch. The
 * constructor points each member's group back at the group, and getLinkedItem on a member reads
 * that pointer. Copying, comparing and the project text concern linked alone.
 * isCurrentPointEditable answers for all members at once.
 */
#include "effect/item/EffectItemNumberGroup.h"

#include "effect/item/EffectItemNumber.h"
#include "effect/item/NumberText.h"

#include <algorithm>

namespace Effect {

EffectItemNumberGroup::EffectItemNumberGroup(ItemList& owner, std::wstring name, std::vector<EffectItemNumber*> members,
                                             bool linked)
    : EffectItem(&owner, TypeNumberGroup, std::move(name)), members(std::move(members)), linked(linked)
{
    for (EffectItemNumber* member : this->members) {
        member->group = this;
    }
}

// The clone shares the member pointers, and those members' group still names the original.
EffectItemNumberGroup::EffectItemNumberGroup(const EffectItemNumberGroup* source)
    : EffectItem(source), members(source->members), linked(source->linked)
{
}

void EffectItemNumberGroup::copyFrom(const EffectItem& other)
{
    linked = other.to<EffectItemNumberGroup>().linked;
}

bool EffectItemNumberGroup::equals(const EffectItem& other) const
{
    return linked == other.to<EffectItemNumberGroup>().linked;
}

std::unique_ptr<EffectItem> EffectItemNumberGroup::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemNumberGroup(this));
}

std::string EffectItemNumberGroup::toString() const
{
    return linked ? "1" : "0";
}

void EffectItemNumberGroup::fromString(const std::string& text)
{
    // Any nonzero integer turns linking on.
    linked = parseInt(text) != 0;
}

std::wstring EffectItemNumberGroup::getLabelText() const
{
    // Member names are shown untranslated until the translation service exists.
    std::wstring label = L"[";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            label += L',';
        }
        label += members[i]->name;
    }
    return label + L"]";
}

bool EffectItemNumberGroup::isCurrentPointEditable(const Render::RenderContext& context) const
{
    if (members.empty()) {
        return true;
    }
    // Feeds the largest value count among the members into the first member's point test.
    int count = 0;
    for (const EffectItemNumber* member : members) {
        count = std::max(count, member->getValueCount());
    }
    return members.front()->isCurrentPointEditable(context, count);
}

} // namespace Effect
