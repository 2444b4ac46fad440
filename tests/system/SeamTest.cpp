/*
 * Tests for System::Seam, which holds a replaceable value on top of a fixed default. Each install
 * hands back what it replaced; when the default was running it hands back an empty value, and
 * installing an empty value brings the default back. SeamInstall does this for one scope and puts
 * its predecessor back at the end, so scopes nest. FirstInstall lets only the first of several
 * live members install itself. A change from a thread that does not own the seam is logged once
 * and still applied.
 */
#include "system/Seam.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The base text "default" marks the seam's fallback, and NamedGreeting returns its own name, so
// each expectation can tell which object get returned.
class Greeting {
public:
    virtual ~Greeting() = default;
    virtual std::string text() const { return "default"; }
};

class NamedGreeting : public Greeting {
public:
    explicit NamedGreeting(std::string name) : name_(std::move(name)) {}
    std::string text() const override { return name_; }

private:
    std::string name_;
};

} // namespace

// A walk through one seam: what runs after each install, and what each install hands back.
TEST(Seam, InstallHandsBackWhatItReplacedAndEmptyRestoresTheDefault)
{
    System::Seam<std::unique_ptr<Greeting>> seam(System::SeamThread::Ui, std::make_unique<Greeting>());
    EXPECT_EQ(seam.get()->text(), "default");
    EXPECT_TRUE(seam.isDefault());

    // The first install over the default hands back null, because nothing installed was running
    // before it.
    std::unique_ptr<Greeting> previous = seam.install(std::make_unique<NamedGreeting>("first"));
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(seam.get()->text(), "first");

    previous = seam.install(std::make_unique<NamedGreeting>("second"));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->text(), "first");
    EXPECT_EQ(seam.get()->text(), "second");

    // Putting back what an install returned restores exactly what ran before it.
    std::unique_ptr<Greeting> second = seam.install(std::move(previous));
    EXPECT_EQ(second->text(), "second");
    EXPECT_EQ(seam.get()->text(), "first");

    // The empty install hands back the override it removed, "first", and get falls back to the
    // default; a second empty install has nothing to hand back.
    EXPECT_EQ(seam.install(nullptr)->text(), "first");
    EXPECT_TRUE(seam.isDefault());
    EXPECT_EQ(seam.get()->text(), "default");
    EXPECT_EQ(seam.install(nullptr), nullptr);
}

TEST(Seam, ScopedInstallsNestAndPutBackTheirPredecessors)
{
    const NamedGreeting outer("outer");
    const NamedGreeting inner("inner");
    const Greeting fallback;
    // The seam stores raw pointers, so the greetings are declared before it and outlive it.
    System::Seam<const Greeting*> seam(System::SeamThread::Workers, &fallback);
    {
        const System::SeamInstall<const Greeting*> first(seam, &outer);
        {
            const System::SeamInstall<const Greeting*> second(seam, &inner);
            EXPECT_EQ(seam.get()->text(), "inner");
        }
        EXPECT_EQ(seam.get()->text(), "outer");
        {
            // A scope that installs nothing runs the default until it ends.
            const System::SeamInstall<const Greeting*> none(seam, nullptr);
            EXPECT_EQ(seam.get(), &fallback);
        }
        EXPECT_EQ(seam.get()->text(), "outer");
    }
    EXPECT_TRUE(seam.isDefault());
}

TEST(Seam, AFunctionSeamRunsItsDefaultWhenEmptyIsInstalled)
{
    using Lookup = std::function<int(int)>;
    System::Seam<Lookup> seam(System::SeamThread::Ui, [](int) { return -1; });
    EXPECT_EQ(seam.get()(7), -1);
    // For a function seam, the empty std::function plays the part of null, so the first install
    // hands back an empty function that converts to false.
    EXPECT_FALSE(seam.install([](int value) { return value * 2; }));
    EXPECT_EQ(seam.get()(7), 14);
    // Installing the empty Lookup() restores the default and hands back the doubling lambda, which
    // still works after it is removed.
    const Lookup doubled = seam.install(Lookup());
    EXPECT_EQ(doubled(3), 6);
    EXPECT_EQ(seam.get()(7), -1);
}

TEST(Seam, AChangeFromAnotherThreadThanTheInstallersIsLoggedOnceAndStillTakesEffect)
{
    Support::LogCapture log;
    const Greeting fallback;
    const NamedGreeting other("other");
    const NamedGreeting mine("mine");
    System::Seam<const Greeting*> seam(System::SeamThread::Ui, &fallback);
    // A thread that replaces the default owns the seam until the default is back.
    std::thread([&] { seam.install(&other); }).join();
    // This empty install from the test thread, after the other thread's install, is expected to
    // log nothing.
    seam.install(nullptr);
    seam.install(&mine);
    EXPECT_TRUE(log.of("WARN").empty());
    // Three changes from a thread that does not own the seam give exactly one warning, and the
    // last change, &other, is still what get returns.
    std::thread([&] {
        seam.install(&other);
        seam.install(&mine);
        seam.install(&other);
    }).join();
    EXPECT_EQ(seam.get(), &other);
    seam.install(nullptr);
    const std::vector<std::string> warnings = log.of("WARN");
    ASSERT_EQ(warnings.size(), 1U);
    // rfind at position 0 checks that the warning starts with this text.
    EXPECT_EQ(warnings[0].rfind("System::Seam::install|installed from thread ", 0), 0U) << warnings[0];
}

TEST(Seam, TheFirstMemberBuiltIsInstalledUntilItGoesAndLaterOnesStayPrivate)
{
    struct Buffer {};
    Buffer buffers[3];
    // std::optional lets the steps build and destroy each FirstInstall in any order.
    std::optional<System::FirstInstall<Buffer>> members[3];
    System::Seam<Buffer*> seam(System::SeamThread::Workers, nullptr);
    // Each step: which member is built or goes, then what the seam gives.
    const struct {
        int member;
        bool built;
        // Index into buffers of what get must return after the step.
        int installed; // -1: none
    } steps[] = {
        {0, true, 0}, {1, true, 0}, {1, false, 0}, {0, false, -1}, {2, true, 2},
        {0, true, 2}, {1, true, 2}, {0, false, 2}, {2, false, -1}, {1, false, -1},
    };
    // Trace: member 0 installs buffer 0, and member 1, built while 0 lives, stays private. When 0
    // goes the seam is empty, although 1 still lives. Member 2 is then the first and installs
    // buffer 2.
    for (const auto& step : steps) {
        if (step.built) {
            members[step.member].emplace(seam, &buffers[step.member]);
        } else {
            members[step.member].reset();
        }
        // Streaming the step's index names the table row that failed.
        EXPECT_EQ(seam.get(), step.installed < 0 ? nullptr : &buffers[step.installed]) << (&step - steps);
    }
}
