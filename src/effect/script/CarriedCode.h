#pragma once

namespace Effect {

// Code a project carries: values of script items written as Lua (expressions and tables) that
// differ from the script's own defaults. Until the user accepts the open project, scripts
// holding such values run with スクリプト制御's libraries only. A new project is made here and
// counts as accepted. Set on the UI thread, read by the render workers.
class CarriedCode {
public:
    static bool isAccepted();
    static void setAccepted(bool accepted);
};

} // namespace Effect
