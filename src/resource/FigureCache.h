#pragma once

#include "system/FileStamp.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace Media {
class ResourceBuffer;
}

namespace Resource {

// Figures already drawn, by everything that decides their pixels: Direct2D draws a figure at a
// cost far above copying its texture, so a project of many alike figures draws each look once,
// and a figure of an SVG file once while the file, and every image file its drawing read, keeps
// its write time and size. The least recently used go once the kept pixels pass the bound.
// Render threads, under the GPU lock.
class FigureCache {
public:
    // Floats by their bits: a NaN is a look of its own, never a broken order.
    struct Key {
        // The built-in shape; fileFigure for an SVG file.
        int index = 0;
        // The SVG file as it was when drawn: a file changed on disk is a look of its own.
        std::wstring file;
        System::FileStamp fileStamp;
        uint32_t width = 0;
        uint32_t height = 0;
        // The part drawn: x, y, width, height (FigureWindow).
        std::tuple<int, int, uint32_t, uint32_t> window{};
        std::array<uint32_t, 4> color{};
        uint32_t lineWidth = 0;
        bool roundCorners = false;
        int format = 0;
        auto operator<=>(const Key&) const = default;
    };
    static constexpr int fileFigure = -1;

    explicit FigureCache(size_t byteLimit);
    ~FigureCache();
    FigureCache(const FigureCache&) = delete;
    FigureCache& operator=(const FigureCache&) = delete;

    // A copy of the figure kept under the key; null when none is, or when a file its drawing read
    // changed since (that figure goes).
    std::unique_ptr<Media::ResourceBuffer> find(const Key& key);
    // Keeps a copy of the image under the key, with the files its drawing read other than the
    // key's own; an image past the bound is not kept.
    void keep(const Key& key, const Media::ResourceBuffer& image, System::StampedFiles filesRead = {});

private:
    struct Entry {
        std::unique_ptr<Media::ResourceBuffer> image;
        size_t bytes = 0;
        std::list<Key>::iterator use;
        System::StampedFiles filesRead;
    };

    void erase(std::map<Key, Entry>::iterator entry);

    std::mutex mutex_;
    std::map<Key, Entry> entries_;
    // The most recently used first.
    std::list<Key> uses_;
    size_t bytes_ = 0;
    const size_t byteLimit_;
};

} // namespace Resource
