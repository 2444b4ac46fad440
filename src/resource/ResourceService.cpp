#include "resource/ResourceService.h"

#include "media/Direct3DService.h"

#include <cassert>

namespace Resource {

namespace {

ResourceService* instance = nullptr;

} // namespace

ResourceService::ResourceService() : ResourceService(Media::Direct3DService::Get()) {}

ResourceService::ResourceService(Media::Direct3DService& service) : samplerStates(*service.device), shaders(service)
{
    instance = this;
}

ResourceService::~ResourceService()
{
    if (instance == this) {
        instance = nullptr;
    }
}

ResourceService* ResourceService::find()
{
    return instance;
}

ResourceService& ResourceService::Get()
{
    assert(instance != nullptr);
    return *instance;
}

} // namespace Resource
