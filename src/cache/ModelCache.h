#pragma once

#include "cache/CacheKey.h"
#include "cache/CacheSizeSetting.h"
#include "system/PreLoadCache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Media {
class ModelBuffer;
}

namespace Cache {

// Loaded 3D models, keyed by file path with "*" in front when the model effect's option flag is
// set, so that both variants of a file are cached apart. Any render thread.
class ModelCache {
public:
    using Preload = System::PreLoadCache<ModelCacheKey, Media::ModelBuffer>;
    // The model reader: the model and its cache size (the parts' vertex bytes), or none on any
    // failure. Installed by the model reader when it is built.
    struct Loaded {
        std::shared_ptr<Media::ModelBuffer> model;
        int64_t size = 0;
    };
    using ModelLoader = std::function<Loaded(const std::wstring& path, bool flag)>;

    static constexpr int32_t loadBound = 16;
    static constexpr int defaultMegabytes = 64;

    ModelCache();

    void setModelLoader(ModelLoader loader);

    static ModelCacheKey makeKey(const std::wstring& path, bool flag);
    std::shared_ptr<Media::ModelBuffer> getModel(const std::wstring& path, bool flag);
    void requestModel(const std::wstring& path, bool flag);
    void loadModel(const ModelCacheKey& key);

    // Also updates the setting; evicts at once.
    void setCacheSize(int megabytes);
    int getCacheSize() const { return setting_.megabytes; }

    Preload& preload() { return cache_; }

private:
    CacheSizeSetting setting_{"ModelCacheSize", defaultMegabytes};
    Preload cache_;
    std::mutex loaderMutex_;
    ModelLoader loader_;
};

} // namespace Cache
