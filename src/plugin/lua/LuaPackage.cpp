#include "plugin/lua/LuaPackage.h"

#include "plugin/PluginLibrary.h"
#include "plugin/filter/TrustModuleService.h"
#include "plugin/lua/LuaHostCall.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Plugin {

namespace {

// True for a module name that stays inside the script folder: "a.b" is "a\\b.lua".
bool isModuleNameSafe(const std::string& name)
{
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos) {
        return false;
    }
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20; })) {
        return false;
    }
    // Device names open the device whatever the extension.
    static constexpr const char* devices[] = {"con", "prn", "aux", "nul", "com", "lpt", "conin$", "conout$"};
    for (size_t at = 0; at <= name.size();) {
        const size_t end = std::min(name.find('.', at), name.size());
        std::string part = name.substr(at, end - at);
        std::transform(part.begin(), part.end(), part.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        while (!part.empty() && (std::isdigit(static_cast<unsigned char>(part.back())) || part.back() == ' ')) {
            part.pop_back();
        }
        if (std::find_if(std::begin(devices), std::end(devices), [&](const char* d) { return part == d; }) !=
            std::end(devices)) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

// The Lua-file searcher of `require`: reads "<script folder>\\<name>.lua" through the wide file
// API (any folder name works) and never loads precompiled chunks.
int findLuaModule(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    const ScriptPluginInstance* instance = ScriptPluginInstance::getCurrent();
    const char* raw = lua.lua_type(state, 1) == luaTypeString ? lua.lua_tolstring(state, 1, nullptr) : nullptr;
    std::string name = raw != nullptr ? raw : "";
    if (instance == nullptr || instance->scriptDirectory.empty()) {
        lua.lua_pushstring(state, "\n\tno script folder");
        return 1;
    }
    if (!isModuleNameSafe(name)) {
        lua.lua_pushstring(state, "\n\tmodule name leaves the script folder");
        return 1;
    }
    std::replace(name.begin(), name.end(), '.', '\\');
    const std::wstring path = instance->scriptDirectory + L"\\" + System::utf8ToWide(name) + L".lua";
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file) {
        const std::string text = "\n\tno file '" + System::wideToUtf8(path) + "'";
        lua.lua_pushstring(state, text.c_str());
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!source.empty() && source.front() == '\x1b') {
        error.set("precompiled modules are not loaded");
        return -1;
    }
    // Loading is protected inside the library: it reports failures by its result, never by a jump.
    if (lua.luaL_loadstring(state, source.c_str()) != 0) {
        const char* message = lua.lua_tolstring(state, -1, nullptr);
        error.set(message != nullptr ? message : "module does not load");
        return -1;
    }
    return 1;
}

// package.loadlib would load any file: native modules come through `require` only.
int refuseLoadLibrary(lua_State*, const LuaFunctions&, HostError& error)
{
    error.set("package.loadlib is not available to scripts; require a trusted module");
    return -1;
}

// The sub-folder of the script folder the directory is, "" for the folder itself; false when
// it lies elsewhere.
bool scriptSubFolder(const std::wstring& directory, std::wstring& subFolder)
{
    const std::wstring root = System::FileName::makeExpandedPath(L"%Script%");
    const auto lower = [](std::wstring text) {
        std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
        return text;
    };
    const std::wstring folder = lower(directory);
    const std::wstring base = lower(root);
    if (folder == base) {
        subFolder.clear();
        return true;
    }
    if (folder.size() > base.size() + 1 && folder.compare(0, base.size(), base) == 0 && folder[base.size()] == L'\\' &&
        directory.find(L'\\', base.size() + 1) == std::wstring::npos) {
        subFolder = directory.substr(base.size() + 1);
        return true;
    }
    return false;
}

// Native modules stay loaded until the program ends: their functions live in the states.
std::vector<ModuleHandle>& loadedModules()
{
    static std::vector<ModuleHandle> modules;
    return modules;
}

// The C searcher of `require`: "<script folder>\\<name>.dll", a folder of the script folder,
// accepted by the trust store at start-up; its "luaopen_<name>" opens it.
int findNativeModule(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    const ScriptPluginInstance* instance = ScriptPluginInstance::getCurrent();
    const char* raw = lua.lua_type(state, 1) == luaTypeString ? lua.lua_tolstring(state, 1, nullptr) : nullptr;
    const std::string name = raw != nullptr ? raw : "";
    std::wstring subFolder;
    if (instance == nullptr || instance->scriptDirectory.empty() ||
        !scriptSubFolder(instance->scriptDirectory, subFolder)) {
        lua.lua_pushstring(state, "\n\tno native modules outside the script folder");
        return 1;
    }
    if (!isModuleNameSafe(name) || name.find('.') != std::string::npos) {
        lua.lua_pushstring(state, "\n\tno native module of that name");
        return 1;
    }
    const std::wstring path = instance->scriptDirectory + L"\\" + System::utf8ToWide(name) + L".dll";
    std::error_code missing;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), missing)) {
        const std::string text = "\n\tno file '" + System::wideToUtf8(path) + "'";
        lua.lua_pushstring(state, text.c_str());
        return 1;
    }
    const auto* trust = System::Singleton<TrustModuleService>::find();
    if (trust == nullptr || !trust->isTrusted(path, subFolder)) {
        error.set(("native module not accepted by the trust store: " + System::wideToUtf8(path)).c_str());
        return -1;
    }
    ModuleHandle module = loadLibrary(path, "Plugin::findNativeModule");
    const std::string entry = "luaopen_" + name;
    const auto open = reinterpret_cast<lua_CFunction>(::GetProcAddress(module.get(), entry.c_str()));
    if (open == nullptr) {
        error.set(("no " + entry + " in " + System::wideToUtf8(path)).c_str());
        return -1;
    }
    loadedModules().push_back(std::move(module));
    lua.lua_pushcclosure(state, open, 0);
    return 1;
}

} // namespace

void setUpPackage(const LuaFunctions& lua, lua_State* state)
{
    lua.lua_getfield(state, luaGlobalsIndex, "package");
    if (lua.lua_type(state, -1) != luaTypeTable) {
        return;
    }
    lua.lua_pushstring(state, "");
    lua.lua_setfield(state, -2, "path");
    lua.lua_pushstring(state, "");
    lua.lua_setfield(state, -2, "cpath");
    lua.lua_pushcclosure(state, &hostFunction<refuseLoadLibrary>, 0);
    lua.lua_setfield(state, -2, "loadlib");
    lua.lua_getfield(state, -1, "loaders");
    if (lua.lua_type(state, -1) == luaTypeTable) {
        lua.lua_pushcclosure(state, &hostFunction<findLuaModule>, 0);
        lua.lua_rawseti(state, -2, 2);
        lua.lua_pushcclosure(state, &hostFunction<findNativeModule>, 0);
        lua.lua_rawseti(state, -2, 3);
        // The library's all-in-one searcher goes: the list ends after ours.
        lua.lua_pushnil(state);
        lua.lua_rawseti(state, -2, 4);
    }
}

} // namespace Plugin
