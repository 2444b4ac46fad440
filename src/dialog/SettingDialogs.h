#pragma once

#include "dialog/DialogTemplate.h"

// The settings that have no window of their own. Each show fills its items from the owning
// service's setting variables, runs the dialog and, when confirmed, writes them back (the main
// settings file is written at exit) and applies what must take effect at once. The caller gives
// the title; a dialog whose owning service does not exist shows nothing and returns false.
// UI thread only.
namespace Dialog {

// The logger's thresholds and limits ("Logger"); they apply from the next line.
class LogSettingDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool show();
};

// Range selection on frame moves, Enter in dialogs, Alt+left drag and the custom move amounts.
class GeneralSettingDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool show();
};

// The sound played when a file output ends and the YUV colour space and range of outputs.
class OutputFileSettingDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool show();
};

// The interface language; confirming reloads the texts of the whole interface.
class LanguageDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool show();
};

// The edit resume, the automatic backups and the two history lengths ("Edit"); confirming cuts
// both histories to their new lengths (deleting the backup files cut) and restarts the backup
// timer.
class BackupDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool show();
};

// The high-DPI mode ("Direct3D"), taken at the next start.
class DislpaySettingDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    bool show();
};

} // namespace Dialog
