/*
 * Keeps opened input files by name in a list ordered from most to least recently used, with a hash
 * map from name to list position. get and its loader run under one mutex. A loader registers what
 * it opened through insertLocked, which puts it at the front and trims the back while the total
 * exceeds the limit. Each entry weighs 1, so the limit is a count of files.
 */
#include "plugin/input/FileHandleCache.h"

#include "plugin/input/InputPlugin.h"

namespace Plugin {

size_t FileHandleCache::KeyHash::operator()(const std::wstring& key) const
{
    // Folds each byte of the wide characters into the hash with xor, then multiply.
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
    for (size_t i = 0; i < key.size() * sizeof(wchar_t); ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return size_t(hash);
}

std::shared_ptr<InputFile> FileHandleCache::get(const std::wstring& key, const Loader& loader)
{
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) {
        // splice moves the node without invalidating its iterator, so index_ stays correct.
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->file;
    }
    // The loader runs with the mutex still held.
    return loader ? loader(*this) : nullptr;
}

void FileHandleCache::insertLocked(const std::wstring& key, std::shared_ptr<InputFile> file)
{
    // Re-inserting a name replaces its entry and subtracts the old weight first.
    if (auto found = index_.find(key); found != index_.end()) {
        total_ -= found->second->weight;
        entries_.erase(found->second);
        index_.erase(found);
    }
    entries_.push_front({1, std::move(file), key});
    index_.emplace(key, entries_.begin());
    // Matches the weight of 1 pushed just above.
    total_ += 1;
    trimLocked();
}

void FileHandleCache::setLimit(int64_t limit)
{
    std::lock_guard lock(mutex_);
    limit_ = limit;
    // A lower limit takes effect at once. A limit of 0 or less empties the cache.
    trimLocked();
}

void FileHandleCache::clear()
{
    std::lock_guard lock(mutex_);
    index_.clear();
    entries_.clear();
    total_ = 0;
}

size_t FileHandleCache::getCount()
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void FileHandleCache::trimLocked()
{
    // Drops from the back, the least recently used. index_ is erased first because the key lives
    // in the entry being popped. An evicted file lives on for whoever still holds it.
    while (total_ > limit_ && !entries_.empty()) {
        total_ -= entries_.back().weight;
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

} // namespace Plugin
