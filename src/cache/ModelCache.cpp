/*
 * Caches models under keys made by makeKey, where a "*" prefix marks the flagged variant;
 * loadModel strips the prefix to recover path and flag, calls the installed loader and stores what
 * it returns.
 */
#include "cache/ModelCache.h"

namespace Cache {

ModelCache::ModelCache() : cache_(loadBound, setting_.bytes()) {}

void ModelCache::setModelLoader(ModelLoader loader)
{
    const std::lock_guard lock(loaderMutex_);
    loader_ = std::move(loader);
}

ModelCacheKey ModelCache::makeKey(const std::wstring& path, bool flag)
{
    // Example: "a.obj" with the flag set becomes "*a.obj", so both variants get separate entries.
    return ModelCacheKey{flag ? L"*" + path : path, 0};
}

std::shared_ptr<Media::ModelBuffer> ModelCache::getModel(const std::wstring& path, bool flag)
{
    const ModelCacheKey key = makeKey(path, flag);
    return cache_.get(key, [this, key] { loadModel(key); });
}

void ModelCache::requestModel(const std::wstring& path, bool flag)
{
    const ModelCacheKey key = makeKey(path, flag);
    cache_.request(key, [this, key] { loadModel(key); });
}

void ModelCache::loadModel(const ModelCacheKey& key)
{
    ModelLoader loader;
    {
        const std::lock_guard lock(loaderMutex_);
        // Copied under the lock so the load runs without holding loaderMutex_.
        loader = loader_;
    }
    if (!loader) {
        return;
    }
    const bool flag = !key.name.empty() && key.name.front() == L'*';
    Loaded loaded = loader(flag ? key.name.substr(1) : key.name, flag);
    // A failed load stores nothing, so the next get or request tries again.
    if (loaded.model) {
        cache_.store(key, std::move(loaded.model), loaded.size);
    }
}

void ModelCache::setCacheSize(int megabytes)
{
    setting_.megabytes = megabytes;
    cache_.setLimit(CacheSizeSetting::toBytes(megabytes));
}

} // namespace Cache
