/*
 * Keeps the user's trust decisions for files that bring in foreign code, loaded from and saved to
 * an INI store with one section per key. The constructor loads the store and installs a callback
 * in the effect registry's script trust hook; the callback routes to checkTrust or
 * checkTrustInFolder, and both end in confirmTrust. confirmTrust fingerprints the file, answers
 * from a matching trusted entry and otherwise asks through question_, recording a yes with seen
 * and changed set. saveFile writes only entries met during this run, so entries whose files were
 * not checked drop out of the store.
 */
#include "plugin/filter/TrustModuleService.h"

#include "effect/EffectService.h"
#include "system/Exception.h"
#include "system/FileHash.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Text.h"

#include <windows.h>

#include <charconv>
#include <string_view>

namespace Plugin {

namespace {

constexpr const char* confirmPlace = "Plugin::TrustModuleService::confirmTrust";

std::wstring getFileName(const std::wstring& path)
{
    // Only backslashes count as separators; a path without one is returned whole as its own file
    // name.
    const size_t separator = path.rfind(L'\\');
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// A missing or malformed number gives false: such an entry matches no file.
bool parseNumber(const std::string& text, uint64_t& value)
{
    const char* end = text.data() + text.size();
    // The whole text must be consumed: "12x" stops at 'x', so stop differs from end and the result
    // is false; the empty check refuses "".
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

} // namespace

bool TrustModuleService::Fingerprint::matches(const Fingerprint& other) const
{
    // Every field must agree and this path and hash must be non-empty, so an entry whose path
    // loadFile cleared never matches. CompareStringOrdinal with TRUE ignores letter case.
    return !path.empty() && size == other.size && lastWriteTime == other.lastWriteTime && !hash.empty() &&
           hash == other.hash &&
           ::CompareStringOrdinal(path.c_str(), static_cast<int>(path.size()), other.path.c_str(),
                                  static_cast<int>(other.path.size()), TRUE) == CSTR_EQUAL;
}

TrustModuleService::TrustModuleService()
{
    loadFile();
    // The lambda captures this, so the hook has to be replaced in the destructor before the object
    // is gone.
    Effect::EffectService::scriptTrust().install([this](const std::wstring& path, const std::wstring& subFolder) {
        return subFolder.empty() ? checkTrust(path) : checkTrustInFolder(path, subFolder);
    });
}

TrustModuleService::~TrustModuleService()
{
    // An empty function replaces the lambda that captures this.
    Effect::EffectService::scriptTrust().install({});
}

std::wstring TrustModuleService::getFilePath()
{
    return System::FileName::makeExpandedPath(L"%AppData%\\module.ini");
}

bool TrustModuleService::readFingerprint(const std::wstring& path, Fingerprint& fingerprint)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    fingerprint.path = path;
    // Each value is joined from two 32-bit halves as high << 32 | low; high 1 and low 5 give
    // 4294967301.
    fingerprint.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    fingerprint.lastWriteTime =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    try {
        // Reads the whole file, so every check and every isTrusted call costs a full read and
        // hash.
        fingerprint.hash = System::hashFileSha256(path);
    } catch (const System::Exception&) {
        // Logged when it was made.
        return false;
    }
    return true;
}

void TrustModuleService::loadFile()
{
    // Cleared first, so a reload replaces the map instead of merging; an exception partway keeps
    // only the sections read before it.
    entries_.clear();
    try {
        System::IniFile file;
        file.loadFile(getFilePath());
        for (const System::IniFile::Section& section : file.getSections()) {
            const System::IniFile::SectionRef values = file.getSection(section.name);
            TrustEntry entry;
            entry.trust = values.getValue("trust").toInt(0);
            entry.fingerprint.path = System::utf8ToWide(values.findValue("path").text);
            entry.fingerprint.hash = values.findValue("hash").text;
            // A hash of other than 64 characters is not a hex SHA-256; the entry keeps its trust
            // value but its empty path makes matches fail.
            if (!parseNumber(values.findValue("size").text, entry.fingerprint.size) ||
                !parseNumber(values.findValue("time").text, entry.fingerprint.lastWriteTime) ||
                entry.fingerprint.hash.size() != 64) {
                // Written before decisions were tied to the file's content: asked about again.
                entry.fingerprint.path.clear();
            }
            // Assigning by key means a later section with the same name replaces an earlier one.
            entries_[System::utf8ToWide(section.name)] = entry;
        }
    } catch (const System::Exception&) {
        // Logged when it was made; the entries read so far stay.
    }
}

bool TrustModuleService::checkTrust(const std::wstring& path)
{
    return confirmTrust(path, {});
}

bool TrustModuleService::checkTrustInFolder(const std::wstring& path, const std::wstring& subFolder)
{
    return confirmTrust(path, subFolder);
}

bool TrustModuleService::confirmTrust(const std::wstring& path, const std::wstring& subFolder)
{
    const std::wstring fileName = getFileName(path);
    // Example: path "C:\s\mods\a.lua" with subFolder "mods" gives key "mods\a.lua"; with an empty
    // subFolder the key is "a.lua".
    const std::wstring key = subFolder.empty() ? fileName : subFolder + L"\\" + fileName;

    Fingerprint current;
    // Fingerprinted before taking the lock, so the hashing does not block isTrusted on other
    // threads.
    if (!readFingerprint(path, current)) {
        System::Log::warnW(confirmPlace, L"file not readable, not loaded: %s", path.c_str());
        return false;
    }
    {
        // Held only for the lookup and released before question_ runs, so other threads are not
        // blocked while the user is asked.
        const std::lock_guard lock(entriesLock_);
        const auto found = entries_.find(key);
        if (found != entries_.end()) {
            // Set even for an untrusted or mismatched entry, so saveFile keeps it in the store.
            found->second.seen = true;
            if (found->second.trust != 0 && found->second.fingerprint.matches(current)) {
                return true;
            }
        }
    }
    if (!question_) {
        System::Log::warnW(confirmPlace, L"file not trusted yet, not loaded: %s", path.c_str());
        return false;
    }
    if (!question_(key)) {
        // A refusal is not remembered: the file is asked about again at its next check.
        System::Log::infoW(confirmPlace, L"refused: %s", path.c_str());
        return false;
    }
    System::Log::infoW(confirmPlace, L"trusted: %s", path.c_str());
    const std::lock_guard lock(entriesLock_);
    // Replaces any old entry under the key with trust 1, the fresh fingerprint, and seen and
    // changed both true.
    entries_[key] = TrustEntry{1, current, true, true};
    return true;
}

bool TrustModuleService::isTrusted(const std::wstring& path, const std::wstring& subFolder) const
{
    const std::wstring fileName = getFileName(path);
    const std::wstring key = subFolder.empty() ? fileName : subFolder + L"\\" + fileName;
    Fingerprint current;
    if (!readFingerprint(path, current)) {
        return false;
    }
    const std::lock_guard lock(entriesLock_);
    const auto found = entries_.find(key);
    // The same rule as confirmTrust, but seen is left untouched and nobody is asked.
    return found != entries_.end() && found->second.trust != 0 && found->second.fingerprint.matches(current);
}

void TrustModuleService::saveFile()
{
    bool needed = false;
    for (const auto& [key, entry] : entries_) {
        // A write is needed when an unseen entry would be dropped or an answer changed an entry;
        // otherwise the store file is not touched.
        needed = needed || !entry.seen || entry.changed;
    }
    if (!needed) {
        return;
    }
    try {
        System::IniFile::Save save(getFilePath());
        for (const auto& [key, entry] : entries_) {
            // Unseen entries are skipped: files not checked during this run are left out of the
            // written store.
            if (!entry.seen) {
                continue;
            }
            save.writeSection(System::wideToUtf8(key));
            save.writeUtf8Value("trust", std::to_string(entry.trust));
            // writeValue takes the wide path; the other values are already UTF-8 text.
            save.writeValue("path", entry.fingerprint.path);
            save.writeUtf8Value("size", std::to_string(entry.fingerprint.size));
            save.writeUtf8Value("time", std::to_string(entry.fingerprint.lastWriteTime));
            save.writeUtf8Value("hash", entry.fingerprint.hash);
        }
        save.commit();
    } catch (const System::Exception&) {
        // Logged when it was made; start-up goes on.
    }
}

} // namespace Plugin
