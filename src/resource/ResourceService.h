#pragma once

#include "resource/NoiseTexture.h"
#include "resource/ShaderList.h"
#include "resource/StrokeStyleList.h"
#include "shader/StateLists.h"

namespace Media {
class Direct3DService;
}

namespace Resource {

// The process-wide holder of the shared drawing resources: line styles, the three state lists and
// the noise textures (made on first use) and the shared shader list (made here). Created on the UI thread after the
// Direct3D service and destroyed before it; the render threads use the members.
class ResourceService {
public:
    // Built at start-up on the Direct3D service.
    ResourceService();
    explicit ResourceService(Media::Direct3DService& service);
    ~ResourceService();
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;

    static ResourceService& Get();

    StrokeStyleList strokeStyles;
    Shader::SamplerStateList samplerStates;
    Shader::BlendStateList blendStates;
    Shader::RasterizerStateList rasterizerStates;
    ShaderList shaders;
    // Random-order lines of the scene change; the noise and raster filters.
    NoiseTexture permutationTexture{&NoiseTexture::makePermutationValues};
    NoiseTexture smoothNoiseTexture{&NoiseTexture::makeSmoothNoiseValues};
};

// Mix-in of the classes that draw with the shared shaders.
struct ShaderResource {
    ShaderList* shaderList = &ResourceService::Get().shaders;
};

// Mix-in of the controls that draw with the shared line styles.
struct StrokeStyleResource {
    StrokeStyleList* strokeStyleList = &ResourceService::Get().strokeStyles;
};

// Mix-in of the classes that bind the shared states.
struct ShaderStateResource {
    Shader::SamplerStateList* samplerStateList = &ResourceService::Get().samplerStates;
    Shader::BlendStateList* blendStateList = &ResourceService::Get().blendStates;
    Shader::RasterizerStateList* rasterizerStateList = &ResourceService::Get().rasterizerStates;
};

} // namespace Resource
