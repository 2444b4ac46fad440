#pragma once

#include "system/Config.h"

#include <cstdint>
#include <memory>

namespace Cache {

// One cache's size in megabytes, a key of the "Cache" section of the main settings file: loaded
// when the cache is built, written back when it goes. Without a settings service (tests) the
// default stays. UI thread.
class CacheSizeSetting {
public:
    CacheSizeSetting(const char* key, int defaultMegabytes);
    ~CacheSizeSetting();
    CacheSizeSetting(const CacheSizeSetting&) = delete;
    CacheSizeSetting& operator=(const CacheSizeSetting&) = delete;

    // Megabytes widened to 64 bits, then times 2^20; 0 or below keeps nothing.
    static int64_t toBytes(int megabytes) { return int64_t(megabytes) * (int64_t(1) << 20); }
    int64_t bytes() const { return toBytes(megabytes); }

    int megabytes = 0;

private:
    System::Config::Section section_{"Cache"};
    System::Config::Int parameter_;
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Cache
