/*
 * Tests for System::Singleton and SingletonHolder. The holders share one instance through a count:
 * the first holder builds it with its own arguments, later holders only add to the count, and the
 * last one to go destroys it. FakeService writes each build and destruction into the shared events
 * list, so a test can check the exact order, including how a throwing constructor unwinds earlier
 * holders. The tests also cover recreateInstance, the exception thrown when no instance exists,
 * and Scoped, which swaps the instance for one scope.
 */
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds and destructions of every FakeService type in the order they happen; startRecording
// empties it.
std::vector<std::string> events;

// A service that records its life; Id 3 refuses to be built.
template <int Id> class FakeService {
public:
    FakeService()
    {
        if (Id == 3) {
            events.push_back("fail " + std::to_string(Id));
            throw std::runtime_error("service 3 failed");
        }
        // The generation suffix counts builds per Id, so "build 4.2" is the second build of
        // Component.
        events.push_back("build " + std::to_string(Id) + "." + std::to_string(++generation));
    }
    ~FakeService() { events.push_back("destroy " + std::to_string(Id)); }

    // Each template instantiation has its own counter, so the count is kept per Id.
    static inline int generation = 0;
};

// A service built from a name.
class NamedService {
public:
    explicit NamedService(std::string text) : name(std::move(text)) {}
    std::string name;
};

using First = FakeService<1>;
using Second = FakeService<2>;
using Failing = FakeService<3>;
using Component = FakeService<4>;

// Each test counts its services' builds from 1, whatever ran before it in the process.
void startRecording()
{
    // Failing's counter needs no reset, because its constructor throws before it counts.
    events.clear();
    First::generation = 0;
    Second::generation = 0;
    Component::generation = 0;
}

} // namespace

TEST(Singleton, FailedStartReleasesExactlyWhatWasBuiltInReverse)
{
    startRecording();
    // The third holder's build throws inside the block, so the two holders already built are
    // destroyed while it unwinds.
    EXPECT_THROW(
        {
            System::SingletonHolder<First> first;
            System::SingletonHolder<Second> second;
            System::SingletonHolder<Failing> failing;
        },
        std::runtime_error);

    // "destroy 2" comes before "destroy 1" because destruction runs in reverse order of
    // construction; Failing has no destroy, since its constructor never finished.
    EXPECT_EQ(events, (std::vector<std::string>{"build 1.1", "build 2.1", "fail 3", "destroy 2", "destroy 1"}));
    EXPECT_EQ(System::Singleton<First>::find(), nullptr);
    EXPECT_EQ(System::Singleton<Second>::find(), nullptr);
    EXPECT_EQ(System::Singleton<Failing>::find(), nullptr);
    EXPECT_EQ(System::Singleton<First>::count, 0);
    // The holder whose build failed leaves no count behind.
    EXPECT_EQ(System::Singleton<Failing>::count, 0);
}

TEST(Singleton, SecondHolderOnlyCountsAndTheLastOneDestroys)
{
    startRecording();
    {
        System::SingletonHolder<First> owner;
        First* service = System::Singleton<First>::find();
        ASSERT_NE(service, nullptr);
        {
            System::SingletonHolder<First> second;
            EXPECT_EQ(System::Singleton<First>::find(), service);
            EXPECT_EQ(System::Singleton<First>::count, 2);
        }
        EXPECT_EQ(System::Singleton<First>::find(), service);
        EXPECT_EQ(System::Singleton<First>::count, 1);
        // The only event is "build 1.1": the nested holder neither built nor destroyed anything.
        EXPECT_EQ(events.size(), 1u);
    }
    EXPECT_EQ(System::Singleton<First>::find(), nullptr);
    EXPECT_EQ(events.back(), "destroy 1");
}

TEST(Singleton, OnlyTheHolderThatBuildsPassesItsArguments)
{
    {
        System::SingletonHolder<NamedService> first("first");
        {
            System::SingletonHolder<NamedService> second("second");
            // The second holder's "second" argument is not used, because the instance already
            // exists.
            EXPECT_EQ(System::Singleton<NamedService>::get().name, "first");
            EXPECT_EQ(System::Singleton<NamedService>::count, 2);
        }
        EXPECT_EQ(System::Singleton<NamedService>::get().name, "first");
    }
    EXPECT_EQ(System::Singleton<NamedService>::find(), nullptr);
    // Once the last holder has gone, a new holder builds a fresh instance from its own argument.
    System::SingletonHolder<NamedService> third("third");
    EXPECT_EQ(System::Singleton<NamedService>::get().name, "third");
}

TEST(Singleton, RecreateReplacesTheObjectAndKeepsTheCount)
{
    startRecording();
    System::SingletonHolder<Component> holder;
    // recreateInstance destroys the current object before it builds the replacement, as the event
    // order shows, and the holder count stays at 1.
    Component& replaced = System::Singleton<Component>::recreateInstance();

    EXPECT_EQ(events, (std::vector<std::string>{"build 4.1", "destroy 4", "build 4.2"}));
    EXPECT_EQ(System::Singleton<Component>::count, 1);
    EXPECT_EQ(System::Singleton<Component>::find(), &replaced);
}

TEST(Singleton, RecreateWithoutInstanceThrowsWithItsPlace)
{
    // Depends on the previous test's holder being destroyed when that test ended.
    ASSERT_EQ(System::Singleton<Component>::find(), nullptr);
    try {
        System::Singleton<Component>::recreateInstance();
        FAIL() << "no exception";
    } catch (const System::Exception& error) {
        // The message has a [Place] section naming the Singleton member that threw.
        EXPECT_STREQ(error.what(), "singleton instance not created.\n\n[Place]\n"
                                   "System::Singleton<class {anonymous}::FakeService<4>>::recreateInstance()");
    }
}

TEST(Singleton, GetWithoutInstanceThrowsNamingTheType)
{
    using Missing = FakeService<6>;
    // FakeService<6> is never held anywhere, so find is null without any setup.
    ASSERT_EQ(System::Singleton<Missing>::find(), nullptr);
    try {
        System::Singleton<Missing>::get();
        FAIL() << "no exception";
    } catch (const System::Exception& error) {
        EXPECT_STREQ(error.what(), "singleton instance not created.\n\n[Place]\n"
                                   "System::Singleton<class {anonymous}::FakeService<6>>::get()");
    }
}

TEST(Singleton, ScopedInstallsForItsScopeAndPutsThePreviousBack)
{
    System::SingletonHolder<NamedService> held("held");
    NamedService outer("outer");
    NamedService inner("inner");
    {
        // While first lives, get returns outer in place of the held instance.
        const System::Singleton<NamedService>::Scoped first(outer);
        EXPECT_EQ(&System::Singleton<NamedService>::get(), &outer);
        {
            const System::Singleton<NamedService>::Scoped second(inner);
            EXPECT_EQ(System::Singleton<NamedService>::get().name, "inner");
        }
        EXPECT_EQ(System::Singleton<NamedService>::find(), &outer);
    }
    EXPECT_EQ(System::Singleton<NamedService>::get().name, "held");
    // Both scopes have ended, the held instance is back, and the count is still 1, so Scoped never
    // acted as a holder.
    EXPECT_EQ(System::Singleton<NamedService>::count, 1);
}
