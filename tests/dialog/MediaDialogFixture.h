#pragma once

#include "cache/CacheService.h"
#include "dialog/EditDialogFixture.h"
#include "plugin/input/InputService.h"
#include "support/FakeMedia.h"

#include <memory>

namespace DialogTest {

// The edit dialogs' services with the input service (the built-in readers and then the fake
// media reader) and the media caches over it, as start-up builds them.
class MediaDialogFixture : public EditDialogFixture {
protected:
    MediaDialogFixture() : input_(std::make_unique<System::SingletonHolder<Plugin::InputService>>())
    {
        input().registerPlugin(std::make_shared<FakeInputReader>(media));
        input().updateExtTypeList();
        caches_ = std::make_unique<System::SingletonHolder<Cache::CacheService>>();
    }
    ~MediaDialogFixture() override
    {
        caches_.reset();
        input_.reset();
    }

    static Plugin::InputService& input() { return System::Singleton<Plugin::InputService>::get(); }
    static Cache::CacheService& caches() { return System::Singleton<Cache::CacheService>::get(); }

    FakeMedia media;

private:
    std::unique_ptr<System::SingletonHolder<Plugin::InputService>> input_;
    std::unique_ptr<System::SingletonHolder<Cache::CacheService>> caches_;
};

} // namespace DialogTest
