/*
 * Swaps the context's current object and section for a chain member for one scope, and restores
 * both when the scope ends, by return or exception.
 */
#pragma once

#include "edit/Object.h"
#include "render/context/RenderContext.h"

namespace Render {

// Makes another chain member the current object for one call and switches back on every path.
class ObjectSwitch {
public:
    ObjectSwitch(RenderContext& context, const RenderContext::ObjectPtr& member)
        : context_(context), saved_(context.object), savedSection_(context.section)
    {
        // A null member or the current one changes nothing, and the destructor then leaves the
        // context alone; otherwise the section is rebuilt for the member at the context's frame
        // and time.
        if (member && member != saved_) {
            switched_ = true;
            context.object = member;
            ObjectSection::set(context.section, *member, context.frame, context.time);
        }
    }
    ~ObjectSwitch()
    {
        if (switched_) {
            context_.object = std::move(saved_);
            context_.section = savedSection_;
        }
    }
    ObjectSwitch(const ObjectSwitch&) = delete;
    ObjectSwitch& operator=(const ObjectSwitch&) = delete;

private:
    RenderContext& context_;
    RenderContext::ObjectPtr saved_;
    ObjectSection savedSection_;
    bool switched_ = false;
};

} // namespace Render
