/*
 * Connects the edit service's dialog interface to this layer's modal dialogs. installEditDialogs
 * gives the service a ModalEditDialogs that keeps a reference back to that same service. Each
 * method builds its dialog as a local object, shows it, and reports whether it was confirmed. The
 * frame-length method reads the service's current scene each time it is called, so a scene must
 * exist whenever it runs.
 */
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

// Upper bound of the frame-length dialog's frames field. It also sets the seconds field's maximum
// through the scene's frame rate.
constexpr int maxDialogFrames = 2000000000;
// Filter entries with an explicit double terminator. The size minus one drops only the literal's
// own terminator, so the wstring keeps every inner zero and ends in two zeros.
constexpr wchar_t projectFilter[] = L"ProjectFile (*.svp2)\0*.svp2\0AllFile (*.*)\0*.*\0\0";

// The modal dialogs of the edit commands; the frame-length dialog converts through the current
// scene's frame rate.
class ModalEditDialogs : public Edit::EditDialogs {
public:
    explicit ModalEditDialogs(Edit::EditService& edit) : edit_(edit) {}

    bool showSceneDialog(const std::wstring& title, Edit::SceneSettings& settings, bool withName) override
    {
        SceneDialog dialog(title.c_str());
        // The dialog edits rate and scale as one pair, so they go out and come back through this
        // local. They reach the settings only when the dialog is confirmed.
        std::pair<int, int> rate{settings.rate, settings.scale};
        // When withName is false the name is not handed to the dialog, so the dialog cannot change
        // it.
        if (!dialog.show(withName ? &settings.name : nullptr, &settings.width, &settings.height, &rate,
                         &settings.audioRate)) {
            return false;
        }
        settings.rate = rate.first;
        settings.scale = rate.second;
        return true;
    }

    // Save as: a typed name gets ".svp2", and an existing file is only replaced once confirmed.
    std::optional<std::wstring> showSaveFileDialog(const std::wstring& path) override
    {
        std::wstring chosen = path;
        // No title and no panel. The default extension is on, so a name typed without one gets the
        // first matching entry's extension.
        if (!Dialog::showSaveFileDialog(chosen, std::wstring(projectFilter, std::size(projectFilter) - 1), nullptr,
                                        nullptr, true, OFN_OVERWRITEPROMPT)) {
            return std::nullopt;
        }
        return chosen;
    }

    bool showInputStringDialog(const std::wstring& title, std::wstring& text) override
    {
        return InputStringDialog(title.c_str()).show(text);
    }

    bool showFrameLengthDialog(const std::wstring& title, int& frames) override
    {
        // The current scene is dereferenced unchecked. Its rate and scale drive the conversion,
        // and the dialog turns a non-positive value into 1.
        const Edit::Scene& scene = *edit_.getCurrentScene();
        FrameLengthDialog dialog(title.c_str(), scene.videoRate, scene.videoScale);
        dialog.addLengthItems(frames, maxDialogFrames);
        if (!dialog.create(0, nullptr)) {
            return false;
        }
        // Only the frames field is read back; the seconds field just mirrors it through the rate.
        frames = dialog.framesItem->value;
        return true;
    }

    bool showInputNumberDialog(const std::wstring& title, const std::wstring& caption, double& value, double minimum,
                               double maximum) override
    {
        return InputNumberDialog(title.c_str()).show(caption.c_str(), value, minimum, maximum);
    }

    bool showAliasDialog(const std::wstring& word, std::wstring& name, std::wstring& label,
                         const std::vector<std::wstring>& labels) override
    {
        // The word is translated before it joins the title; the caption is a fixed text.
        return AliasDialog(translateDialogText(word.c_str())).show(L"エイリアス名", name, label, labels);
    }

private:
    Edit::EditService& edit_;
};

} // namespace

void installEditDialogs(Edit::EditService& edit)
{
    // The hooks take ownership of the new object, which refers back to edit.
    edit.getHooks().setDialogs(std::make_unique<ModalEditDialogs>(edit));
}

} // namespace Dialog
