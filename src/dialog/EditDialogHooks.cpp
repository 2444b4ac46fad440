#include "dialog/EditDialogHooks.h"

#include "dialog/DialogHost.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/FrameLengthDialog.h"
#include "dialog/InputDialogs.h"
#include "dialog/SceneDialog.h"
#include "edit/EditService.h"
#include "edit/Scene.h"

namespace Dialog {

namespace {

constexpr int maxDialogFrames = 2000000000;

bool showSceneDialog(const std::wstring& title, Edit::SceneSettings& settings, bool withName)
{
    SceneDialog dialog(title.c_str());
    std::pair<int, int> rate{settings.rate, settings.scale};
    if (!dialog.show(withName ? &settings.name : nullptr, &settings.width, &settings.height, &rate,
                     &settings.audioRate)) {
        return false;
    }
    settings.rate = rate.first;
    settings.scale = rate.second;
    return true;
}

} // namespace

void installEditDialogs(Edit::EditService& edit)
{
    Edit::EditHooks& hooks = edit.getHooks();
    hooks.showSceneDialog = showSceneDialog;
    hooks.showInputStringDialog = [](const std::wstring& title, std::wstring& text) {
        return InputStringDialog(title.c_str()).show(text);
    };
    hooks.showFrameLengthDialog = [&edit](const std::wstring& title, int& frames) {
        const Edit::Scene& scene = *edit.getCurrentScene();
        FrameLengthDialog dialog(title.c_str(), scene.videoRate, scene.videoScale);
        dialog.addLengthItems(frames, maxDialogFrames);
        if (!dialog.create(0, nullptr)) {
            return false;
        }
        frames = dialog.framesItem->value;
        return true;
    };
    hooks.showInputNumberDialog = [](const std::wstring& title, const std::wstring& caption, double& value,
                                     double minimum, double maximum) {
        return InputNumberDialog(title.c_str()).show(caption.c_str(), value, minimum, maximum);
    };
    hooks.showAliasDialog = [](const std::wstring& word, std::wstring& name, std::wstring& label,
                               const std::vector<std::wstring>& labels) {
        return AliasDialog(translateDialogText(word.c_str())).show(L"エイリアス名", name, label, labels);
    };
}

} // namespace Dialog
