#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Plugin {

class InputFile;

// The input service's open-file cache: opened files by name, most recently used first, bounded
// by a count. The mutex is held for a whole get, including the loader's opening of a file, so one
// name is never opened twice at once. Any thread.
class FileHandleCache {
public:
    // Runs under the cache's mutex; returns the file for the caller and may call insertLocked.
    using Loader = std::function<std::shared_ptr<InputFile>(FileHandleCache& cache)>;

    // The cached file, moved to the front; else the loader's result (empty without loader).
    std::shared_ptr<InputFile> get(const std::wstring& key, const Loader& loader);
    // Only from inside a loader, which holds the mutex.
    void insertLocked(const std::wstring& key, std::shared_ptr<InputFile> file);
    void setLimit(int64_t limit);
    void clear();

    size_t getCount();

    // 64-bit FNV-1a over the UTF-16 bytes.
    struct KeyHash {
        size_t operator()(const std::wstring& key) const;
    };

private:
    struct Entry {
        int64_t weight;
        std::shared_ptr<InputFile> file;
        std::wstring key;
    };

    void trimLocked();

    std::mutex mutex_;
    std::list<Entry> entries_;
    std::unordered_map<std::wstring, std::list<Entry>::iterator, KeyHash> index_;
    int64_t limit_ = 20;
    int64_t total_ = 0;
};

} // namespace Plugin
