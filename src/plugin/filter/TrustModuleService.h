#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace Plugin {

// The user's decisions about the files that bring foreign code into the process (plug-in DLLs,
// script modules, script files), kept in "%AppData%\module.ini". A decision holds only for the
// file it was made about: the stored path, size, last write time and SHA-256 of the content must
// all still match, so a replaced or planted file under a trusted name is asked about again, also
// one of the same size with its old time put back. UI thread only.
class TrustModuleService {
public:
    struct Fingerprint {
        std::wstring path;
        uint64_t size = 0;
        uint64_t lastWriteTime = 0; // FILETIME as one number
        std::string hash;           // SHA-256 of the content, lower-case hex

        // The path compares without regard to letter case, as the file system does.
        bool matches(const Fingerprint& other) const;
    };

    struct TrustEntry {
        int trust = 0; // non-zero: trusted; 0: asked about at every check
        Fingerprint fingerprint;
        bool seen = false;    // a check met the file during this run
        bool changed = false; // the user answered about it during this run
    };

    // Asks the user whether the file named by the key may be used; true when it may.
    using Question = std::function<bool(const std::wstring& key)>;

    // Loads the store at once; decides for the effect registry's scripts while it lives.
    TrustModuleService();
    ~TrustModuleService();
    TrustModuleService(const TrustModuleService&) = delete;
    TrustModuleService& operator=(const TrustModuleService&) = delete;

    // Without a question (a headless run) files that are not trusted yet are refused.
    void setQuestion(Question question) { question_ = std::move(question); }

    // Refills the store from "%AppData%\module.ini". An entry that cannot be read ends the
    // loading there (the error is logged); what was read before it stays.
    void loadFile();
    // For a file of a scanned folder itself: the key is the file name.
    bool checkTrust(const std::wstring& path);
    // For a file of a sub-folder of the script folder: the key is "<sub-folder>\<file name>".
    bool checkTrustInFolder(const std::wstring& path, const std::wstring& subFolder);
    // The decision for the file at `path` under its key; subFolder may be empty. A trusted file
    // that matches its entry is used at once; any other is asked about. A yes is remembered for
    // this run and saved by saveFile; a no records nothing, so a stored 0 stays 0 and is asked
    // about again at every start.
    bool confirmTrust(const std::wstring& path, const std::wstring& subFolder);
    // The decision already made for the file (this run or stored), without asking; any thread.
    bool isTrusted(const std::wstring& path, const std::wstring& subFolder) const;
    // Writes the store when an answer was given or an entry's file was not met during this run;
    // otherwise the file stays untouched. Only entries met during this run are written. Failures
    // are logged; the store in memory stays.
    void saveFile();

    const std::map<std::wstring, TrustEntry>& getEntries() const { return entries_; }
    static std::wstring getFilePath();
    // False when the file's attributes or content cannot be read. Reads the whole file once.
    static bool readFingerprint(const std::wstring& path, Fingerprint& fingerprint);

private:
    // Guards the entries against the script threads' isTrusted.
    mutable std::mutex entriesLock_;
    std::map<std::wstring, TrustEntry> entries_;
    Question question_;
};

} // namespace Plugin
