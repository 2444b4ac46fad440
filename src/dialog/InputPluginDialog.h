#pragma once

#include "dialog/DialogItemListView.h"
#include "dialog/DialogTemplate.h"

#include <memory>
#include <regex>
#include <string>

namespace Plugin {
class InputPlugin;
}

namespace Dialog {

// The order of the media readers (the first that claims an extension reads the file first) and
// the extensions each one claims. Confirming stores both in the readers' settings and, inside an
// edit scope that keeps the render workers out, empties the media caches and rebuilds the input
// service's extension tables. UI thread only.
class InputPluginDialog : public DialogTemplate {
public:
    // One character that may stand in an extension list: digits, letters, ',', '_' and '-'.
    static const std::wregex extensionCharacters;

    // A row: the reader's name and its extensions, comma-separated.
    class InputPluginItem : public DialogItemListViewBase::Item {
    public:
        explicit InputPluginItem(std::shared_ptr<Plugin::InputPlugin> plugin);

        const wchar_t* getText(int column) override;
        void beginEdit(int column, DialogItem* editor) override;
        // Keeps the allowed characters, lowered; an empty result restores the default list.
        void endEdit(int column, DialogItem* editor) override;
        // The extensions of the reader's filter.
        void resetExtension();

        std::wstring nameText;
        std::wstring extensionText;
        std::shared_ptr<Plugin::InputPlugin> plugin;
    };

    using DialogTemplate::DialogTemplate;

    // False (showing nothing) without the input, edit and cache services.
    bool show();

    // The text without the characters an extension list may not hold.
    static std::wstring keepExtensionCharacters(const std::wstring& text);
};

} // namespace Dialog
