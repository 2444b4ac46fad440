/*
 * Tests how an Object's effect chain takes shape: an input brings its matching output, filters
 * must fit the object's media, a damaged chain can be repaired, removals and moves keep the
 * layout, control effects are swapped only in one case, and copies are deep. Chains are built by
 * name through EffectLookup::find, which resolves only while the fixture's TestLookup is alive.
 * chainNames flattens a chain into its names for whole-list comparisons.
 */
#include "edit/EditTestSupport.h"
#include "edit/Object.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace EditTest;
using Edit::EffectLookup;
using Edit::Object;

namespace {

std::vector<std::wstring> chainNames(const Object& object)
{
    std::vector<std::wstring> names;
    for (const auto& effect : object.effects) {
        names.emplace_back(effect->name);
    }
    return names;
}

// Gives the object a nonzero end, then adds each effect by its definition in order, so automatic
// insertions such as the output show up in the result.
std::shared_ptr<Object> makeChain(std::initializer_list<const wchar_t*> names)
{
    auto object = std::make_shared<Object>();
    object->end = 99;
    for (const wchar_t* name : names) {
        object->setEffectByDefine(EffectLookup::find(name));
    }
    return object;
}

class EffectManagerTest : public testing::Test {
protected:
    TestLookup lookup;
};

// The output is placed directly after the input, ahead of the filters given after it.
TEST_F(EffectManagerTest, InputBringsItsOutputAndFiltersMustFitTheTarget)
{
    auto video = makeChain({videoInputName, blurName, fadeName});
    EXPECT_EQ(chainNames(*video), (std::vector<std::wstring>{videoInputName, videoOutputName, blurName, fadeName}));
    EXPECT_EQ(video->getObjectType(), 1);

    auto audio = makeChain({audioInputName});
    EXPECT_EQ(audio->getObjectType(), 2);
    // An audio chain rejects a video-only filter with an exception, and the chain stays as input
    // plus output.
    try {
        audio->setEffectByDefine(EffectLookup::find(blurName));
        FAIL() << "a video filter on an audio object";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("different effect type."), std::string::npos);
    }
    EXPECT_EQ(audio->effects.size(), 2u);

    EXPECT_EQ(makeChain({movieInputName})->getObjectType(), 3);
    EXPECT_EQ(makeChain({blurName})->getObjectType(), 4);
    EXPECT_EQ(makeChain({volumeName})->getObjectType(), 5);
    EXPECT_EQ(makeChain({fadeName})->getObjectType(), 6);
    EXPECT_EQ(makeChain({groupName})->getObjectType(), 7);
    EXPECT_TRUE(makeChain({groupName})->hasLayerRange);
    // An object with no effects has no type and throws.
    EXPECT_THROW(Object().getObjectType(), std::exception);
}

TEST_F(EffectManagerTest, FixingAChainKeepsTheUsersFilters)
{
    // The output was removed by hand: the output comes back in front of the filter, which stays.
    auto object = makeChain({videoInputName, blurName, fadeName});
    // Index 1 is the output the input brought with it.
    object->effects.erase(object->effects.begin() + 1);
    object->fixEffectList();
    EXPECT_EQ(chainNames(*object), (std::vector<std::wstring>{videoInputName, videoOutputName, blurName, fadeName}));

    // An audio output on a movie drops the video-only filters and keeps those of both media.
    auto movie = makeChain({movieInputName, blurName, fadeName});
    movie->setOutputEffect(EffectLookup::find(audioOutputName));
    movie->fixEffectList();
    EXPECT_EQ(chainNames(*movie), (std::vector<std::wstring>{movieInputName, audioOutputName, fadeName}));
}

TEST_F(EffectManagerTest, RemovingAndReorderingKeepTheChainShape)
{
    // A filter-only object refuses to remove its last effect, but with two filters the first can
    // be removed.
    auto filters = makeChain({blurName});
    filters->removeEffect(filters->effects[0].get());
    EXPECT_EQ(filters->effects.size(), 1u);

    filters = makeChain({blurName, fadeName});
    filters->removeEffect(filters->effects[0].get());
    EXPECT_EQ(chainNames(*filters), (std::vector<std::wstring>{fadeName}));

    auto media = makeChain({videoInputName, blurName, fadeName});
    media->addEffectByName(blurName, media->effects[0].get());
    EXPECT_EQ(chainNames(*media),
              (std::vector<std::wstring>{videoInputName, videoOutputName, blurName, blurName, fadeName}));
    // Index 2 is the first filter, so it cannot move up past the output, which stays at index 1.
    media->moveFilterEffectUp(media->effects[2].get());
    EXPECT_EQ(media->effects[1]->name, std::wstring(videoOutputName));
}

TEST_F(EffectManagerTest, ControlEffectsAreReplacedOnlyOnSceneChanges)
{
    auto group = makeChain({groupName});
    // A group control cannot be replaced, while a scene change is replaced by a new instance;
    // adding a filter to a scene change throws.
    EXPECT_THROW(group->setControlEffect(EffectLookup::find(sceneChangeName)), std::exception);
    auto change = makeChain({sceneChangeName});
    const auto old = change->effects[0];
    change->setControlEffect(EffectLookup::find(sceneChangeName));
    ASSERT_EQ(change->effects.size(), 1u);
    EXPECT_NE(change->effects[0], old);
    EXPECT_THROW(change->setFilterEffect(EffectLookup::find(blurName)), std::exception);
}

TEST_F(EffectManagerTest, CopiesAreIndependent)
{
    auto source = makeChain({videoInputName, blurName});
    // The cast is valid because index 2 holds the Blur, after the input and the output.
    auto& blur = static_cast<Blur&>(*source->effects[2]);
    blur.value.setValue(12.5, 0);
    blur.locked = true;
    Object copy;
    // The copy gets new instances carrying the same key values and locked flag; changing the copy
    // afterwards leaves the source at 12.5.
    source->copyEffectList(copy);
    ASSERT_EQ(copy.effects.size(), 3u);
    auto& copied = static_cast<Blur&>(*copy.effects[2]);
    EXPECT_NE(&copied, &blur);
    EXPECT_EQ(copied.value.getKeyValue(0), 12.5);
    EXPECT_TRUE(copied.locked);
    copied.value.setValue(1, 0);
    EXPECT_EQ(blur.value.getKeyValue(0), 12.5);
}

} // namespace
