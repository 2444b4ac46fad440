#pragma once

#include "dialog/DialogTemplate.h"
#include "dialog/DialogTestSupport.h"
#include "dialog/EditDialogHooks.h"
#include "dialog/MessageBoxHook.h"
#include "dialog/RealKeys.h"
#include "setting/SettingService.h"
#include "support/DialogDriver.h"
#include "system/Seam.h"
#include "system/Text.h"
#include "translate/TranslateService.h"
#include "undo/UndoTestSupport.h"
#include "window/RealInput.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DialogTest {

// The edit, undo and setting services of start-up with the shipped conf files, a loaded sample
// project and the edit dialogs installed as start-up installs them; the dialogs open over a test
// owner standing for the main window, and their tooltips are recorded.
class EditDialogFixture : public UndoTest::UndoFixture {
protected:
    EditDialogFixture()
    {
        wchar_t path[MAX_PATH];
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
            std::filesystem::copy_file(std::filesystem::path(path).parent_path() / name, install.install() / name);
        }
        settings_ = std::make_unique<System::SingletonHolder<Setting::SettingService>>();
        Dialog::installEditDialogs(edit());
        boxRunner_.emplace(Dialog::modalBoxRunner(),
                           [this](const std::function<int(HWND)>& show) { return show(owner.window); });
    }
    ~EditDialogFixture() override
    {
        if (translate_) {
            // The active flag is process-wide.
            translator().language.clear();
            translator().loadLanguageFile();
        }
        boxRunner_.reset();
    }

    // Writes "%Language%\<name>.svl2" (UTF-8 ini text) and starts the translate service with it.
    void loadLanguage(const wchar_t* name, const std::string& text)
    {
        TempInstall::write(install.data() / L"Language" / (std::wstring(name) + L".svl2"), text);
        settings().getMainStore().getValue("Translate", "Language").text = System::wideToUtf8(name);
        translate_ = std::make_unique<System::SingletonHolder<Translate::TranslateService>>();
    }
    static Translate::TranslateService& translator() { return System::Singleton<Translate::TranslateService>::get(); }

    static Setting::SettingService& settings() { return System::Singleton<Setting::SettingService>::get(); }

    // The dialog as a person sees it, kept in %TEMP%\sorvel-window-shots.
    static void saveShot(HWND dialog, const wchar_t* name)
    {
        ::SetForegroundWindow(dialog);
        ::RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT rect{};
        ::GetWindowRect(dialog, &rect);
        WindowTest::ScreenPicture(rect).save(name);
    }

    static void clickOk(HWND dialog)
    {
        clickWindow(Support::DialogDriver::findChild(dialog, Dialog::DialogTemplate::okId));
    }

    // The texts of the caption column, top to bottom.
    static std::vector<std::wstring> captions(HWND dialog)
    {
        std::vector<std::wstring> texts;
        for (HWND label : Support::DialogDriver::findChildren(dialog, L"Static")) {
            texts.push_back(windowText(label));
        }
        return texts;
    }

    OwnerWindow owner;
    ToolTipRecorder tooltips;

private:
    std::unique_ptr<System::SingletonHolder<Setting::SettingService>> settings_;
    std::unique_ptr<System::SingletonHolder<Translate::TranslateService>> translate_;
    std::optional<System::SeamInstall<Dialog::ModalBoxRunner>> boxRunner_;
};

} // namespace DialogTest
