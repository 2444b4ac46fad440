/*
 * Implements the model-file input. preInputVideo asks the model cache to start loading the file.
 * inputVideo then fetches the loaded model and hands each mesh to the output through
 * createVertexList instead of returning a picture. When any enabled filter is in the render chain,
 * a 1×1 buffer passes through the filters first. Item events set the path from a given file, and
 * the display name is the path's last component.
 */
#include "effect/input/ModelLoad.h"

#include "cache/CacheService.h"
#include "cache/ModelCache.h"
#include "cache/VramCache.h"
#include "edit/Object.h"
#include "effect/input/InputMovieEffect.h"
#include "effect/input/MovieLoad.h"
#include "media/ModelBuffer.h"
#include "media/ModelLoaderObj.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "system/FileName.h"
#include "system/Singleton.h"

#include <algorithm>

namespace Effect {

namespace {

// Linear filtering with wrapped addressing: model texture coordinates run past 0..1.
constexpr size_t wrapSampler = 2;

Cache::CacheService* caches()
{
    return System::Singleton<Cache::CacheService>::find();
}

// True when any object in the context's chain has an effect that is non-null, enabled and of
// filter kind; with no chain the answer is false.
bool hasEnabledFilter(const Render::RenderContext& context)
{
    if (!context.chain) {
        return false;
    }
    return std::any_of(context.chain->begin(), context.chain->end(), [](const auto& object) {
        return object && std::any_of(object->effects.begin(), object->effects.end(), [](const auto& effect) {
                   return effect && !effect->disabled && effect->kind == EffectBase::KindFilter;
               });
    });
}

} // namespace

ModelLoad::ModelLoad() : EffectBase(effectName, KindInput, MediaVideo) {}

void ModelLoad::preInputVideo(Render::RenderContext&)
{
    // Requests the model under the same path and adjust flag that inputVideo later reads, so the
    // load can start ahead of the frame.
    if (!file.path.empty() && caches()) {
        caches()->getModelCache().requestModel(file.path, adjust.value);
    }
}

EffectBase::ImagePtr ModelLoad::inputVideo(Render::RenderContext& context)
{
    if (file.path.empty() || !caches()) {
        return nullptr;
    }
    const std::shared_ptr<::Media::ModelBuffer> model = caches()->getModelCache().getModel(file.path, adjust.value);
    // A model that is not yet loaded, or failed to load, gives nothing this frame.
    if (!model) {
        return nullptr;
    }
    // Filters that set the context's state (materials, camera options) see a stand-in picture.
    if (hasEnabledFilter(context)) {
        context.applyFilterVideo(::Media::ResourceBuffer::create(1, 1, 0), this, nullptr);
    }
    createVertexList(*model, context);
    context.fixedFocus = true;
    context.procAnchor(0.0f, 0.0f);
    return nullptr;
}

// context is taken by value, so the per-mesh geometry and view changes never reach the caller's
// context.
void ModelLoad::createVertexList(const ::Media::ModelBuffer& model, Render::RenderContext context)
{
    // Each mesh's zoom and alpha come from this saved view, not from the previous mesh's values.
    // For example, a saved zoomX of 2 and a mesh scale of 0.5 give 1 for that mesh, whatever came
    // before it.
    const Effect::OutputView saved = context.view;
    const Gpu::SamplerState* sampler =
        System::Singleton<Resource::ResourceService>::get().samplerStates.get(wrapSampler);
    for (const ::Media::ModelMesh& mesh : model.getMeshes()) {
        if (mesh.vertices.empty()) {
            continue;
        }
        std::unique_ptr<::Media::ResourceBuffer> texture;
        // A texture is copied from the VRAM cache only when the mesh names one and the cache
        // service exists. When the copy is null, the vertex list is built untextured.
        if (!mesh.texture.empty() && caches()) {
            texture = caches()->getVramCache().copyResource(mesh.texture);
        }
        context.geometry = ::Media::ModelBuffer::createMeshVertexList(mesh, texture != nullptr);
        context.view.sampler = sampler;
        context.view.zoomX = saved.zoomX * mesh.scale[0];
        context.view.zoomY = saved.zoomY * mesh.scale[1];
        context.view.zoomZ = saved.zoomZ * mesh.scale[2];
        // The colour's fourth component scales opacity: a view alpha of 0.8 and a colour alpha of
        // 0.5 give 0.4.
        context.view.alpha = saved.alpha * mesh.color[3];
        context.outputVideo(std::move(texture));
    }
}

bool ModelLoad::isDropFileSupported(const std::wstring& path) const
{
    return ::Media::ModelLoaderObj::canLoadFile(path);
}

bool ModelLoad::procItemEvent(const ItemEvent& event)
{
    // ShowFileInformation shows the current path. Every event other than it and FileGiven is
    // reported unhandled.
    if (event.type == ItemEvent::ShowFileInformation) {
        return showInformationTip(file.path);
    }
    if (event.type != ItemEvent::FileGiven) {
        return false;
    }
    // A FileGiven event whose argument is not a string still reports handled, but leaves the path
    // unchanged.
    if (const auto* path = std::get_if<std::wstring>(&event.argument)) {
        file.path = System::FileName::makeExpandedPath(*path);
    }
    return true;
}

bool ModelLoad::openFileItemControl(SettingPanel& panel)
{
    return installInformationHook(panel, file);
}

std::wstring ModelLoad::getDisplayName() const
{
    if (file.path.empty()) {
        return EffectBase::getDisplayName();
    }
    // Takes everything after the last backslash, so C:\m\a.obj gives a.obj. With no backslash,
    // find_last_of returns npos and npos + 1 wraps to 0, so the whole path is used.
    return file.path.substr(file.path.find_last_of(L'\\') + 1);
}

} // namespace Effect
