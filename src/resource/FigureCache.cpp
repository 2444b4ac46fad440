/*
 * Keeps copies of drawn figure images in a map by key, with a list of keys in use order beside it;
 * each entry holds the iterator to its own key in that list. Every lookup and insert takes the
 * mutex. A lookup checks the stamped files and moves the key to the front, and an insert evicts
 * from the back of the list until the new image fits.
 */
#include "resource/FigureCache.h"

#include "media/ResourceBuffer.h"

namespace Resource {

namespace {

// The widest pixel format, four half floats.
constexpr size_t bytesPerPixel = 8;

} // namespace

FigureCache::FigureCache(size_t byteLimit) : byteLimit_(byteLimit) {}

FigureCache::~FigureCache() = default;

std::unique_ptr<Media::ResourceBuffer> FigureCache::find(const Key& key)
{
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return nullptr;
    }
    if (!System::areCurrent(found->second.filesRead)) {
        erase(found);
        return nullptr;
    }
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return found->second.image->clone();
}

void FigureCache::keep(const Key& key, const Media::ResourceBuffer& image, System::StampedFiles filesRead)
{
    // Every image is charged at the widest format whatever its real one: a 64x64 figure costs
    // 32768 bytes.
    const size_t bytes = size_t{image.width} * image.height * bytesPerPixel;
    if (bytes > byteLimit_) {
        return;
    }
    const std::lock_guard lock(mutex_);
    // An existing entry stays as it is, and the new copy is not taken.
    if (entries_.contains(key)) {
        return;
    }
    while (bytes_ + bytes > byteLimit_ && !uses_.empty()) {
        // The list's back is the least recently used key, found again in the map to erase.
        erase(entries_.find(uses_.back()));
    }
    uses_.push_front(key);
    entries_.emplace(key, Entry{image.clone(), bytes, uses_.begin(), std::move(filesRead)});
    bytes_ += bytes;
}

void FigureCache::erase(std::map<Key, Entry>::iterator entry)
{
    bytes_ -= entry->second.bytes;
    // The list node is erased through the entry's iterator before the entry itself goes.
    uses_.erase(entry->second.use);
    entries_.erase(entry);
}

} // namespace Resource
