/*
 * Keeps named render images in a list ordered by use, most recent at the front, beside a hash map
 * from each name to its list node for direct lookup. Every hit or insertion puts the node at the
 * front. Each insertion adds its pixel count to the total and then trims entries from the back
 * until the total is within the limit. The list and the map always hold the same names, and remove
 * is the one path that takes an entry out of both and out of the total.
 */
#include "render/context/ResourceCache.h"

#include "media/ResourceBuffer.h"
#include "system/Text.h"

#include <algorithm>

namespace Render {

size_t ResourceCache::NameHash::operator()(const std::string& name) const
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return static_cast<size_t>(hash);
}

ResourceCache::ResourceCache(int limit) : index_(8), limit_(limit)
{
    // With at most one name per bucket, the map rehashes as soon as it holds more names than
    // buckets, starting from eight.
    index_.max_load_factor(1.0f);
    shrink();
}

ResourceCache::~ResourceCache() = default;

ResourceCache::ImagePtr ResourceCache::findBuffer(const std::string& name)
{
    const auto found = index_.find(name);
    if (found == index_.end()) {
        return {};
    }
    // splice relinks the node without copying it, so the iterator stored in the index stays valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->image;
}

ResourceCache::ImagePtr ResourceCache::createBuffer(const std::string& name, uint32_t width, uint32_t height)
{
    ImagePtr image = findBuffer(name);
    // A found image is reused with its pixels only at the clamped size: after a 640x480 image, a
    // 640x480 request keeps it while a 640x360 request makes a new one.
    if (!image || image->width != std::min(width, Media::ResourceBuffer::maxSize) ||
        image->height != std::min(height, Media::ResourceBuffer::maxSize)) {
        image = std::make_shared<Media::ResourceBuffer>(width, height);
    }
    putBuffer(name, image, static_cast<int64_t>(image->width) * image->height);
    return image;
}

void ResourceCache::putBuffer(const std::string& name, ImagePtr image, int64_t size)
{
    if (const auto found = index_.find(name); found != index_.end()) {
        // The old entry leaves the total before the new one is added, so a replaced name is
        // counted once.
        remove(found->second);
    }
    entries_.push_front({size, std::move(image), name});
    index_.emplace(name, entries_.begin());
    total_ += size;
    // This can evict the new entry itself: with a limit of 100, putting a size of 150 empties the
    // cache and total_ returns to 0.
    shrink();
}

ResourceCache::ImagePtr ResourceCache::putImage(const std::string& name, const Media::ImageBuffer& image)
{
    constexpr int defaultYuvSetting[2] = {0, 0};
    auto buffer = std::make_shared<Media::ResourceBuffer>(image, defaultYuvSetting);
    putBuffer(name, buffer, static_cast<int64_t>(buffer->width) * buffer->height);
    return buffer;
}

ResourceCache::ImagePtr ResourceCache::findMaskBuffer(const std::wstring& starName)
{
    if (starName.empty() || starName.front() != L'*') {
        return {};
    }
    return findBuffer(System::wideToUtf8(std::wstring_view(starName).substr(1)));
}

void ResourceCache::shrink()
{
    while (total_ > limit_ && !entries_.empty()) {
        remove(std::prev(entries_.end()));
    }
}

void ResourceCache::remove(std::list<Entry>::iterator entry)
{
    total_ -= entry->size;
    // The index is erased by the node's own name before the node goes, since that name lives in
    // the node.
    index_.erase(entry->name);
    entries_.erase(entry);
}

} // namespace Render
