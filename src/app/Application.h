#pragma once

#include "system/Singleton.h"

#include <exception>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

// The life of the process on the UI thread: COM and OLE, the services in dependency order, the
// message loop, and the release of the services in exact reverse.
namespace App {

// The services of the process in creation order; released in reverse when the list goes,
// also when a service's constructor throws part way through start-up. UI thread only.
class ServiceList {
public:
    ServiceList() = default;
    ~ServiceList();

    ServiceList(const ServiceList&) = delete;
    ServiceList& operator=(const ServiceList&) = delete;

    // Creates the singleton T (or counts another holder of it), then notes the step by the type's
    // (mangled) name.
    template <typename T> void hold()
    {
        holders_.push_back(std::make_unique<Holder<T>>());
        noteStep(typeid(T).name());
    }

    // Told of each step of start-up as it ends: what it holds can be measured step by step.
    using StepObserver = std::function<void(const char* step)>;
    void setStepObserver(StepObserver observer) { observer_ = std::move(observer); }
    void noteStep(const char* step) const
    {
        if (observer_) {
            observer_(step);
        }
    }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <typename T> struct Holder : HolderBase {
        System::SingletonHolder<T> holder;
    };

    std::vector<std::unique_ptr<HolderBase>> holders_;
    StepObserver observer_;
};

struct Lifecycle {
    // Creates the services in their order.
    std::function<void(ServiceList& services)> start;
    // The message loop; none means start-up is followed at once by shutdown.
    std::function<void()> run;
    // Shutdown while every service still lives: the exiting listeners, then the background work
    // stopped. Runs after a normal end of the loop and after a failure in it alike.
    std::function<void()> stop;
    // Takes an exception that left the loop (shows it, saves the exception backup); shutdown then
    // proceeds as after a normal end. None treats it like a start-up failure.
    std::function<void(const std::exception& error)> applicationException;
};

// COM (apartment-threaded), OLE and per-monitor DPI awareness, then start, run and stop. A
// failure in start or stop releases the services built so far, in reverse, and is shown with
// Dialog::showException; OLE and COM are uninitialised only when their initialisation
// succeeded. Always returns 0.
int runApplication(const Lifecycle& lifecycle);

// What the layers below the UI reach through installed functions: the error and confirmation
// boxes, and the window framework's questions to the document. Part of start-up.
void installLayerHooks();

// The main window's footer text from the window service's creation to the first layout.
inline constexpr wchar_t startUpProgressText[] = L"Initializing...";

// The program's own services, in dependency order, up to the start-up listeners.
void startServices(ServiceList& services);
// The window service's message loop.
void runMessageLoop();
void stopServices();
void handleApplicationException(const std::exception& error);

// The program's whole life: the four above.
Lifecycle programLifecycle();

} // namespace App
