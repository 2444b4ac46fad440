/*
 * Drives App::runApplication with fake services that log their construction and destruction. The
 * tests check that held services live through the run callable and are destroyed in reverse order,
 * and that the step observer hears of each service once it exists. They also check that a throwing
 * constructor releases only the earlier services before one error box appears, and that a failed
 * COM initialisation shows a box and skips start.
 */
#include "app/Application.h"

#include "support/MessageBoxRecorder.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

std::vector<std::string> serviceEvents;

// A service that records its life; Id 3 fails like a service whose device is missing.
template <int Id> class FakeService {
public:
    // Id 3 throws before logging, so no "build 3" or "destroy 3" entry ever appears.
    FakeService()
    {
        if (Id == 3) {
            throw System::Exception::fromMessage("Fake::Service3", "no device.");
        }
        serviceEvents.push_back("build " + std::to_string(Id));
    }
    ~FakeService() { serviceEvents.push_back("destroy " + std::to_string(Id)); }
};

} // namespace

TEST(Application, ServicesLiveThroughTheLoopAndGoInReverse)
{
    serviceEvents.clear();
    // The lifecycle is given as a start callable that holds the services, followed by a run
    // callable.
    const int result = App::runApplication({[](App::ServiceList& services) {
                                                services.hold<FakeService<1>>();
                                                services.hold<FakeService<2>>();
                                                services.hold<FakeService<4>>();
                                            },
                                            [] { serviceEvents.push_back("run"); }});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Support::MessageBoxRecorder::instance().takeBoxes().empty());
    EXPECT_EQ(serviceEvents, (std::vector<std::string>{"build 1", "build 2", "build 4", "run", "destroy 4", "destroy 2",
                                                       "destroy 1"}));
}

TEST(Application, EachStepIsToldOnceItsServiceExists)
{
    serviceEvents.clear();
    App::runApplication({[](App::ServiceList& services) {
        // Step names arrive as the typeid names of held types and are mapped here to short labels;
        // any other name, such as the one passed to noteStep, is kept as it comes.
        services.setStepObserver([](const char* step) {
            const bool first = std::string(step) == typeid(FakeService<1>).name();
            const bool second = std::string(step) == typeid(FakeService<2>).name();
            serviceEvents.push_back(first ? "step 1" : second ? "step 2" : step);
        });
        services.hold<FakeService<1>>();
        services.hold<FakeService<2>>();
        services.noteStep("plug-ins");
    }});
    EXPECT_EQ(serviceEvents, (std::vector<std::string>{"build 1", "step 1", "build 2", "step 2", "plug-ins",
                                                       "destroy 2", "destroy 1"}));
}

TEST(Application, FailedStartReleasesWhatWasBuiltThenShowsTheError)
{
    serviceEvents.clear();
    const int result = App::runApplication({[](App::ServiceList& services) {
                                                services.hold<FakeService<1>>();
                                                services.hold<FakeService<2>>();
                                                services.hold<FakeService<3>>();
                                                services.hold<FakeService<4>>();
                                            },
                                            [] { serviceEvents.push_back("run"); }});
    // FakeService<4> is never built and the run callable never runs once the third service throws.
    EXPECT_EQ(serviceEvents, (std::vector<std::string>{"build 1", "build 2", "destroy 2", "destroy 1"}));
    const std::vector<Support::RecordedBox> boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is the message, a blank line, then a [Place] section naming the throwing place
    // with "()" appended.
    EXPECT_EQ(boxes[0].text, L"no device.\n\n[Place]\nFake::Service3()");
    EXPECT_EQ(boxes[0].caption, L"Sorvel Layrix2 [2.0.16] : Application Exception");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(result, 0);
    // After the failed start, no FakeService<1> singleton is found and its count is zero.
    EXPECT_EQ(System::Singleton<FakeService<1>>::find(), nullptr);
    EXPECT_EQ(System::Singleton<FakeService<1>>::count, 0);
}

TEST(Application, FailedComInitialisationIsShownAndNothingStarts)
{
    // A thread already in the multithreaded apartment cannot enter a single-threaded one.
    serviceEvents.clear();
    int result = -1;
    // A fresh thread is used so that its COM apartment can be set to multithreaded before
    // runApplication tries its own initialisation; 0x80010106 is RPC_E_CHANGED_MODE.
    std::thread thread([&] {
        const HRESULT mta = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        result = App::runApplication({[](App::ServiceList&) { serviceEvents.push_back("start"); }, {}});
        // Only a successful CoInitializeEx is balanced with CoUninitialize.
        if (SUCCEEDED(mta)) {
            ::CoUninitialize();
        }
    });
    thread.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(serviceEvents.empty());
    const std::vector<Support::RecordedBox> boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(L"CoInitializeEx() failed.\n\n[Note]\nHRESULT: 0x80010106\n", 0), 0u)
        << std::string(boxes[0].text.begin(), boxes[0].text.end());
    EXPECT_NE(boxes[0].text.find(L"\n\n[Place]\nwWinMain()"), std::wstring::npos);
}
