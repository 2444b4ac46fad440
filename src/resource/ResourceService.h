#pragma once

#include "resource/ShaderList.h"
#include "shader/StateLists.h"

namespace Media {
class Direct3DService;
}

namespace Resource {

// The process-wide holder of the shared drawing resources: the three state lists (made lazily)
// and the shared shader list (made here). Created on the UI thread after the Direct3D service
// and destroyed before it; the render threads use the members.
class ResourceService {
public:
    // Built at start-up on the Direct3D service.
    ResourceService();
    explicit ResourceService(Media::Direct3DService& service);
    ~ResourceService();
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;

    static ResourceService& Get();

    Shader::SamplerStateList samplerStates;
    Shader::BlendStateList blendStates;
    Shader::RasterizerStateList rasterizerStates;
    ShaderList shaders;
};

// Mix-in of the classes that draw with the shared shaders.
struct ShaderResource {
    ShaderList* shaderList = &ResourceService::Get().shaders;
};

// Mix-in of the classes that bind the shared states.
struct ShaderStateResource {
    Shader::SamplerStateList* samplerStateList = &ResourceService::Get().samplerStates;
    Shader::BlendStateList* blendStateList = &ResourceService::Get().blendStates;
    Shader::RasterizerStateList* rasterizerStateList = &ResourceService::Get().rasterizerStates;
};

} // namespace Resource
