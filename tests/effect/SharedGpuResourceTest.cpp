/*
 * Checks that an effect copy takes its GPU resources from a prototype instead of building its own.
 * Each SharedGpuResource member registers with the effect's gpuResources. createCommonResource
 * builds them, and shareResource copies the prototype's pointers, throwing std::bad_cast when the
 * two effects' resources differ in count or in type.
 */
#include "effect/SharedGpuResource.h"

#include "effect/EffectBase.h"
#include "support/Direct3DFixture.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// Counts the resources built, so that a copy building its own shows.
struct CountedGpuResource {
    CountedGpuResource() { ++built; }
    // Declared static inline, so one counter spans all instances and needs no definition
    // elsewhere.
    static inline int built = 0;
};

struct OtherGpuResource {};

class SharingEffect : public Effect::EffectBase {
public:
    SharingEffect() : EffectBase(L"共有", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<SharingEffect>(); }

    Effect::SharedGpuResource<CountedGpuResource> first{gpuResources};
    Effect::SharedGpuResource<OtherGpuResource> second{gpuResources};
};

// The same number of resources, of other types.
class MismatchedEffect : public Effect::EffectBase {
public:
    MismatchedEffect() : EffectBase(L"別", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<MismatchedEffect>(); }

    // Same count as SharingEffect but with the types swapped, so only a check of types, not of
    // count, refuses it.
    Effect::SharedGpuResource<OtherGpuResource> first{gpuResources};
    Effect::SharedGpuResource<CountedGpuResource> second{gpuResources};
};

class PlainEffect : public Effect::EffectBase {
public:
    PlainEffect() : EffectBase(L"素", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<PlainEffect>(); }
};

class SharedGpuResourceTest : public Direct3DTest {};

TEST_F(SharedGpuResourceTest, CopiesTakeThePrototypesResourcesAndBuildNone)
{
    const int before = CountedGpuResource::built;
    SharingEffect prototype;
    prototype.createCommonResource();
    ASSERT_NE(prototype.first.get(), nullptr);
    ASSERT_NE(prototype.second.get(), nullptr);
    SharingEffect copy;
    // Before sharing, the copy's resource is empty.
    EXPECT_FALSE(copy.first);
    copy.shareResource(prototype);
    EXPECT_EQ(copy.first.get(), prototype.first.get());
    EXPECT_EQ(copy.second.get(), prototype.second.get());
    // Only the prototype's construction is counted: one build for two effects.
    EXPECT_EQ(CountedGpuResource::built, before + 1);
}

TEST_F(SharedGpuResourceTest, APrototypeOfAnotherShapeIsRefused)
{
    SharingEffect prototype;
    prototype.createCommonResource();
    MismatchedEffect mismatched;
    EXPECT_THROW(mismatched.shareResource(prototype), std::bad_cast);
    PlainEffect plain;
    // The refusal goes both ways: a prototype with resources for an effect without any, and the
    // reverse.
    EXPECT_THROW(plain.shareResource(prototype), std::bad_cast);
    SharingEffect copy;
    EXPECT_THROW(copy.shareResource(plain), std::bad_cast);
    // An effect without shared resources takes nothing from one without either.
    PlainEffect other;
    EXPECT_NO_THROW(other.shareResource(plain));
}

} // namespace
