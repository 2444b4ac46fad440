#pragma once

#include "resource/FigureList.h"
#include "resource/GdiFontList.h"
#include "resource/NoiseTexture.h"
#include "resource/PathList.h"
#include "resource/ShaderList.h"
#include "resource/StrokeStyleList.h"
#include "resource/TextFormatList.h"
#include "shader/StateLists.h"
#include "system/Singleton.h"

namespace Media {
class Direct3DService;
}

namespace Resource {

// Where the interface fonts come from: the style settings' [Font] values and the default family.
struct FontSettings {
    TextFormatList::FontValue fontValue;
    std::wstring defaultFamily;
};

// The process-wide holder of the shared drawing resources: line styles, text formats, the three
// state lists and the noise textures (made on first use); the built-in paths, the shared shader
// list, the GDI fonts and the figure and transition lists (made here). Created on the UI thread
// after the Direct3D service and destroyed before it; the render threads use the members.
class ResourceService {
public:
    // Built at start-up on the Direct3D service and the style settings.
    ResourceService();
    // A missing or malformed [Font] "Control" throws here; the other fonts at their first use.
    ResourceService(Media::Direct3DService& service, FontSettings fonts);
    ~ResourceService();
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;

    StrokeStyleList strokeStyles;
    TextFormatList textFormats;
    PathList paths;
    Shader::SamplerStateList samplerStates;
    Shader::BlendStateList blendStates;
    Shader::RasterizerStateList rasterizerStates;
    ShaderList shaders;
    // For native child windows, from [Font] "Control".
    GdiFontList gdiFonts;
    FigureList figures{paths};
    TransitionList transitions{paths};
    // Random-order lines of the scene change; the noise and raster filters.
    NoiseTexture permutationTexture{&NoiseTexture::makePermutationValues};
    NoiseTexture smoothNoiseTexture{&NoiseTexture::makeSmoothNoiseValues};
};

// Mix-in of the classes that draw with the shared shaders.
struct ShaderResource {
    ShaderList* shaderList = &System::Singleton<Resource::ResourceService>::get().shaders;
};

// Mix-in of the controls and panels that draw text.
struct FontResource {
    TextFormatList* textFormatList = &System::Singleton<Resource::ResourceService>::get().textFormats;
};

// Mix-in of the controls that draw with the shared line styles.
struct StrokeStyleResource {
    StrokeStyleList* strokeStyleList = &System::Singleton<Resource::ResourceService>::get().strokeStyles;
};

// Mix-in of the figure and mask selections and the effects that draw figures.
struct FigureResource {
    FigureList* figureList = &System::Singleton<Resource::ResourceService>::get().figures;
};

// Mix-in of the wipes.
struct TransitionResource {
    TransitionList* transitionList = &System::Singleton<Resource::ResourceService>::get().transitions;
};

// Mix-in of the classes that bind the shared states.
struct ShaderStateResource {
    Shader::SamplerStateList* samplerStateList = &System::Singleton<Resource::ResourceService>::get().samplerStates;
    Shader::BlendStateList* blendStateList = &System::Singleton<Resource::ResourceService>::get().blendStates;
    Shader::RasterizerStateList* rasterizerStateList =
        &System::Singleton<Resource::ResourceService>::get().rasterizerStates;
};

} // namespace Resource
