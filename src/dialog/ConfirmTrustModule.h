#pragma once

#include "dialog/DialogTemplate.h"

#include <string>

namespace Dialog {

// The question asked before a plug-in, script module or script file that the user has not
// trusted yet is loaded. Only its two buttons (and Escape or the close box, which refuse) end
// it; Enter does nothing, so that a key held down cannot accept it.
class ConfirmTrustModule : public DialogTemplate {
public:
    ConfirmTrustModule();

    // True when the user trusts the file named by the text.
    bool show(const std::wstring& text);

    // Shows the question over the main window; the trust store's question.
    static bool ask(const std::wstring& text);
};

} // namespace Dialog
