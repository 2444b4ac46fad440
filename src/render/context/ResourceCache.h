#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace Media {
class ImageBuffer;
class ResourceBuffer;
} // namespace Media

namespace Render {

// The named temporary images of one render (script cache buffers, the work image, "*name" masks),
// bounded by their total pixel count: the least recently used go first. Images are shared, so a
// caller keeps its image after the cache dropped it. Used by one render's tasks, one at a time.
class ResourceCache {
public:
    using ImagePtr = std::shared_ptr<Media::ResourceBuffer>;

    explicit ResourceCache(int limit);
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // Empty when there is no such name; a hit becomes the most recently used.
    ImagePtr findBuffer(const std::string& name);
    // The named image, made anew in the pixel format when absent or of another size (sizes past
    // the largest texture are clamped); a found image keeps its pixels. It becomes the most
    // recently used, and is returned even when it is too large to be kept.
    ImagePtr createBuffer(const std::string& name, uint32_t width, uint32_t height);
    // Replaces any entry of the name; size counts pixels.
    void putBuffer(const std::string& name, ImagePtr image, int64_t size);
    // The picture uploaded in the pixel format (converted with the default YUV setting), entered
    // by its pixel count and returned.
    ImagePtr putImage(const std::string& name, const Media::ImageBuffer& image);
    // A mask item's "*name": the wide name after the star, looked up as UTF-8.
    ImagePtr findMaskBuffer(const std::wstring& starName);

    int64_t getTotal() const { return total_; }
    size_t getCount() const { return entries_.size(); }

private:
    struct Entry {
        int64_t size;
        ImagePtr image;
        std::string name;
    };
    // 64-bit FNV-1a over the name's bytes.
    struct NameHash {
        size_t operator()(const std::string& name) const;
    };

    // Drops the least recently used entries until the total is within the limit.
    void shrink();
    void remove(std::list<Entry>::iterator entry);

    // Most recently used first.
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::list<Entry>::iterator, NameHash> index_;
    int limit_;
    int64_t total_ = 0;
};

} // namespace Render
