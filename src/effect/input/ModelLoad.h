#pragma once

#include "effect/EffectBase.h"
#include "effect/builtin/BuiltinTables.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemFile.h"

namespace Media {
class ModelBuffer;
}

namespace Effect {

// "モデルファイル": an OBJ model from the model cache. It makes no picture: each mesh becomes a
// vertex list with normals that the object's output effect draws, textured or in its colour.
class ModelLoad : public EffectBase {
public:
    static constexpr const wchar_t* effectName = L"モデルファイル";

    ModelLoad();
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ModelLoad>(); }

    void preInputVideo(Render::RenderContext& context) override;
    // Always no picture; the meshes go out through the output effect.
    ImagePtr inputVideo(Render::RenderContext& context) override;
    bool isDropFileSupported(const std::wstring& path) const override;
    bool procItemEvent(const ItemEvent& event) override;
    // The file name, or the effect's name without a file.
    std::wstring getDisplayName() const override;
    // The path shows as a tooltip over the file item.
    bool openFileItemControl(SettingPanel& panel) override;

    // Hands every non-empty mesh to the output effect with the mesh's texture or colour, its
    // scale on the zoom and its opacity on the alpha; the context is the call's own copy.
    static void createVertexList(const ::Media::ModelBuffer& model, Render::RenderContext context);

    EffectItemFile file{items, L"ファイル", BuiltinTables::modelFileFilter, {}};
    EffectItemCheck adjust{items, L"座標系を調整", false};
};

} // namespace Effect
