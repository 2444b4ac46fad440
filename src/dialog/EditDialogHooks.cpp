#include "dialog/EditDialogHooks.h"

#include "dialog/DialogHost.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/FileDialog.h"
#include "dialog/FrameLengthDialog.h"
#include "dialog/InputDialogs.h"
#include "dialog/SceneDialog.h"
#include "edit/EditService.h"
#include "edit/Scene.h"

#include <commdlg.h>

#include <optional>

namespace Dialog {

namespace {

constexpr int maxDialogFrames = 2000000000;
constexpr wchar_t projectFilter[] = L"ProjectFile (*.svp2)\0*.svp2\0AllFile (*.*)\0*.*\0\0";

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
    // Save as: a typed name gets ".svp2", and an existing file is only replaced once confirmed.
    hooks.showSaveFileDialog = [](const std::wstring& path) -> std::optional<std::wstring> {
        std::wstring chosen = path;
        if (!showSaveFileDialog(chosen, std::wstring(projectFilter, std::size(projectFilter) - 1), nullptr, nullptr,
                                true, OFN_OVERWRITEPROMPT)) {
            return std::nullopt;
        }
        return chosen;
    };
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
