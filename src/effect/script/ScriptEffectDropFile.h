#pragma once

#include "effect/script/ScriptEffect.h"

namespace Effect {

// The script effects made from script files: a file given to their object goes to the first
// file item the header declared.
class ScriptEffectDropFile : public ScriptEffect {
public:
    // A file given to the object (event 2) becomes the first file item's path; event 100 shows
    // that path below the pointer.
    bool procItemEvent(const ItemEvent& event) override;
    // Whether the header declared a file item.
    bool isDropFileSupported(const std::wstring& path) const override;
    // Resting the mouse on the first file item's row asks for that path.
    bool openFileItemControl(SettingPanel& panel) override;

protected:
    using ScriptEffect::ScriptEffect;

private:
    EffectItem* findFileItem() const;
};

// An object script ("*.obj2", "*.obj").
class ScriptInput final : public ScriptEffectDropFile {
public:
    explicit ScriptInput(const wchar_t* name) : ScriptEffectDropFile(name, KindInput, MediaVideo)
    {
        target = TargetVideo;
        category = L"カスタムオブジェクト";
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ScriptInput>(name); }
    // The script's object image; none when the script fails.
    ImagePtr inputVideo(Render::RenderContext& context) override;
};

// An animation (filter) script ("*.anm2", "*.anm").
class ScriptFilter final : public ScriptEffectDropFile {
public:
    explicit ScriptFilter(const wchar_t* name) : ScriptEffectDropFile(name, KindFilter, MediaVideo)
    {
        target = TargetVideo;
        category = L"アニメーション効果";
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ScriptFilter>(name); }
    // The image as the script leaves it; none when the script fails.
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;
};

// A camera script ("*.cam2", "*.cam").
class CameraScript final : public ScriptEffectDropFile {
public:
    explicit CameraScript(const wchar_t* name) : ScriptEffectDropFile(name, KindFilter, MediaCamera)
    {
        target = TargetCamera;
        category = L"カメラ効果";
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<CameraScript>(name); }
    // Runs the script in the camera's first turn (a failure is logged and the frame goes on);
    // obj.setoption "camera_param" there sets the camera of the frame.
    void preInputVideo(Render::RenderContext& context) override;
};

} // namespace Effect
