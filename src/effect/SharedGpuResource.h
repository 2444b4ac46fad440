#pragma once

#include "media/Direct3DService.h"
#include "system/Singleton.h"

#include <memory>
#include <vector>

namespace Effect {

class SharedGpuResourceBase;
// An effect's shared resources in declaration order; the effect owns them as members.
using SharedGpuResources = std::vector<SharedGpuResourceBase*>;

// What an effect's prototype builds once (shaders, constant buffers) and every copy of the effect
// takes from it: EffectBase::createCommonResource builds each of an effect's shared resources,
// EffectBase::shareResource takes each from the prototype's.
class SharedGpuResourceBase {
public:
    SharedGpuResourceBase() = default;
    SharedGpuResourceBase(const SharedGpuResourceBase&) = delete;
    SharedGpuResourceBase& operator=(const SharedGpuResourceBase&) = delete;
    virtual ~SharedGpuResourceBase() = default;

    virtual void create() = 0;
    // Throws std::bad_cast when the prototype's resource is of another type.
    virtual void share(const SharedGpuResourceBase& prototype) = 0;
};

// Resources of type T, built on the prototype when there is a GPU (none in a run without
// Direct3D: the effect then passes its picture through), and shared with the copies.
//     SharedGpuResource<CommonResource> resource{gpuResources};
template <class T> class SharedGpuResource final : public SharedGpuResourceBase {
public:
    explicit SharedGpuResource(SharedGpuResources& owner) { owner.push_back(this); }

    void create() override
    {
        if (System::Singleton<::Media::Direct3DService>::find()) {
            resource = std::make_shared<T>();
        }
    }
    void share(const SharedGpuResourceBase& prototype) override
    {
        resource = dynamic_cast<const SharedGpuResource&>(prototype).resource;
    }

    // Null without a GPU.
    T* get() const { return resource.get(); }
    T* operator->() const { return resource.get(); }
    T& operator*() const { return *resource; }
    explicit operator bool() const { return resource != nullptr; }

private:
    std::shared_ptr<T> resource;
};

} // namespace Effect
