#pragma once

#include "dialog/DialogTemplate.h"

namespace Dialog {

// The sizes of the media caches and the number of files kept open. Confirming stores them and
// applies them at once: each cache evicts down to its new size and the open-file cache closes
// its least recently used files. UI thread only.
class CacheSizeDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    // False (showing nothing) without the cache, input and setting services.
    bool show();
};

} // namespace Dialog
