/*
 * Checks the model cache's key scheme and its handling of a loader that returns nothing or is
 * absent. The option flag puts "*" before the path with index 0. Neither case leaves anything
 * stored or pending.
 */
#include "cache/ModelCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ModelCache, TheOptionFlagKeepsBothVariantsOfAFileApart)
{
    EXPECT_EQ(Cache::ModelCache::makeKey(L"C:\\a.obj", false), (Cache::ModelCacheKey{L"C:\\a.obj", 0}));
    EXPECT_EQ(Cache::ModelCache::makeKey(L"C:\\a.obj", true), (Cache::ModelCacheKey{L"*C:\\a.obj", 0}));

    Cache::ModelCache cache;
    struct Call {
        std::wstring path;
        bool flag;
    };
    std::vector<Call> calls;
    // Records each call to show that the loader gets the plain path and the flag, not the key.
    cache.setModelLoader([&](const std::wstring& path, bool flag) {
        calls.push_back({path, flag});
        // An empty Loaded counts as a refusal.
        return Cache::ModelCache::Loaded{};
    });
    // The reader refuses both: nothing is cached and nothing stays pending.
    EXPECT_EQ(cache.getModel(L"C:\\a.obj", true), nullptr);
    EXPECT_EQ(cache.getModel(L"C:\\a.obj", false), nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, L"C:\\a.obj");
    EXPECT_TRUE(calls[0].flag);
    EXPECT_EQ(calls[1].path, L"C:\\a.obj");
    EXPECT_FALSE(calls[1].flag);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);

    // Without a reader the model is simply absent.
    cache.setModelLoader({});
    cache.requestModel(L"C:\\b.obj", false);
    EXPECT_EQ(cache.getModel(L"C:\\b.obj", false), nullptr);
    EXPECT_EQ(cache.preload().getPendingCount(), 0u);
}
