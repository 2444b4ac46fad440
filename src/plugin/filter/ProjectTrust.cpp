/*
 * Decides whether a project file that carries script code may use the full script libraries, keyed
 * by the SHA-256 of its content from TrustModuleService::readFingerprint. Accepted hashes are kept
 * one per line in a text store. Both accept and remember go through add, which reads the whole
 * store, moves the hash to the end and rewrites the store through a temporary file, so the end of
 * the store holds the most recently added hashes.
 */
#include "plugin/filter/ProjectTrust.h"

#include "plugin/filter/TrustModuleService.h"
#include "system/ErrorReport.h"
#include "system/FileName.h"
#include "system/Log.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Plugin::ProjectTrust {

namespace {

constexpr const char* place = "Plugin::ProjectTrust";
constexpr size_t hashLength = 64;

std::filesystem::path storePath()
{
    return std::filesystem::path(System::FileName::makeExpandedPath(L"%AppData%\\project_trust.txt"));
}

// Only lines that are a hash are taken; at most the most recent ones.
std::vector<std::string> readStore()
{
    std::vector<std::string> hashes;
    std::ifstream file(storePath(), std::ios::binary);
    std::string line;
    // Reading stops once twice maxRemembered hashes are taken; a missing store gives an empty list
    // because the stream fails at the first getline.
    while (std::getline(file, line) && hashes.size() < maxRemembered * 2) {
        // writeStore ends each line with "\r\n" and getline splits at '\n' only, so the '\r' must
        // go before the length test.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Only exactly 64 lower-case hex digits are taken; upper-case hex or any other line is
        // skipped without a warning.
        if (line.size() == hashLength && std::all_of(line.begin(), line.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            })) {
            hashes.push_back(line);
        }
    }
    return hashes;
}

void writeStore(std::vector<std::string> hashes)
{
    // Keeps the tail: with 1003 hashes the first 3 are dropped and the 1000 last added stay.
    if (hashes.size() > maxRemembered) {
        hashes.erase(hashes.begin(), hashes.end() - maxRemembered);
    }
    const std::filesystem::path path = storePath();
    // Written beside the store and renamed over it, so a failed write returns before the rename
    // and leaves the previous store in place.
    const std::filesystem::path temporary = path.wstring() + L".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& hash : hashes) {
            file << hash << "\r\n";
        }
        if (!file) {
            System::Log::warn(place, "project trust store cannot be written.");
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        System::Log::warn(place, "project trust store cannot be written.");
    }
}

std::string hashOf(const std::wstring& path)
{
    TrustModuleService::Fingerprint fingerprint;
    // Empty when the file cannot be read; accept refuses such a project and remember stores
    // nothing.
    return TrustModuleService::readFingerprint(path, fingerprint) ? fingerprint.hash : std::string();
}

void add(const std::string& hash)
{
    std::vector<std::string> hashes = readStore();
    // Removing the hash first keeps each hash once and moves a re-added one to the end, where
    // writeStore's trimming spares it.
    hashes.erase(std::remove(hashes.begin(), hashes.end(), hash), hashes.end());
    hashes.push_back(hash);
    writeStore(std::move(hashes));
}

} // namespace

bool accept(const std::wstring& path, bool carriesCode)
{
    if (!carriesCode) {
        return true;
    }
    const std::string hash = hashOf(path);
    if (hash.empty()) {
        return false;
    }
    const std::vector<std::string> hashes = readStore();
    if (std::find(hashes.begin(), hashes.end(), hash) != hashes.end()) {
        return true;
    }
    const bool accepted = System::ErrorReport::showConfirm(
        L"このプロジェクトには別の環境で保存されたスクリプトのコードが含まれています。\n"
        L"スクリプトにファイルやシステムの操作を許可しますか？\n\n"
        L"許可しない場合、そのスクリプトは「スクリプト制御」と同じ機能だけで実行されます。");
    if (accepted) {
        add(hash);
    }
    return accepted;
}

void remember(const std::wstring& path)
{
    const std::string hash = hashOf(path);
    if (!hash.empty()) {
        add(hash);
    }
}

} // namespace Plugin::ProjectTrust
