#include "BenchmarkServices.h"
#include "ProcessCpuTime.h"
#include "edit/Object.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "effect/builtin/FilterPasses.h"
#include "effect/builtin/SceneChange.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "gpu/Context.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderVideoWorker.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"
#include "system/Text.h"

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Every built-in video filter on a 1080p picture drawn into a 1080p frame, at its defaults, at
// both ends of each number item and at each choice of its choice items, and every built-in
// transition of シーンチェンジ half-way, at its defaults and at both ends of each number item it
// shows; prints each case as it runs,
// then the ten slowest with their values and their ratio to a copy pass of the frame, in wall
// time and in the process's CPU time (the work runs in the software driver's threads; on a busy
// machine the CPU time stays nearer its quiet figure than the wall time does).
//   tools/wine-run --prefix build/wine-bench build/bin/filter_sweep_benchmark.exe [--whole] [--between]
//       [name | -name ...]
//       [item=value ...]
// With names, only those effects are swept; "-name" leaves one out. --whole times each filter's
// whole image without the draw. Each item=value adds a case to every swept effect with a number
// item of that name: values between the ends, where a filter may change its way. --between adds
// each number item at 1, 2 and 5 times the powers of ten between its ends (a cost that peaks
// just below a filter's change of way shows between the ends only).
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;
// A case slower than this is measured once; a faster one is repeated for about a second (at most
// maxRepeats times), and its fastest run counts; a first run builds the pipelines.
constexpr double measureOnceFrom = 2.0;
constexpr double warmUpUntil = 20.0;
constexpr double repeatFor = 1.0;
constexpr int maxRepeats = 5;
// What no built-in effect should take for a frame.
constexpr double budgetSeconds = 0.25;

// A translucent picture inside a transparent margin, so that outlines and shadows have an edge.
std::unique_ptr<Media::ResourceBuffer> makeSweepFrame()
{
    auto inner = std::make_unique<Media::ResourceBuffer>(width - 400, height - 400);
    const float colour[4] = {0.6f, 0.5f, 0.3f, 0.8f};
    inner->clear(colour);
    return inner->createResizedCanvas(width, height, 200, 200);
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing timingOf(const std::function<void()>& run)
{
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    run();
    System::Singleton<Media::Direct3DService>::get().context->finish();
    return {std::chrono::duration<double>(Clock::now() - start).count(), processCpuSeconds() - cpuStart};
}

// The fastest of the runs as measureOnceFrom and repeatFor allow, after a first run that builds
// the case's pipelines (counted only when it alone took warmUpUntil).
Timing measure(const std::function<void()>& prepare, const std::function<void()>& run)
{
    prepare();
    const Timing warmUp = timingOf(run);
    if (warmUp.wall >= warmUpUntil) {
        return warmUp;
    }
    prepare();
    Timing best = timingOf(run);
    double spent = best.wall;
    for (int i = 0; i < maxRepeats && best.wall < measureOnceFrom && spent < repeatFor; ++i) {
        prepare();
        const Timing t = timingOf(run);
        if (t.wall < best.wall) {
            best = t;
        }
        spent += t.wall;
    }
    return best;
}

struct SweepCase {
    std::wstring effect;
    // The items changed from the defaults, as "name=value".
    std::wstring values;
    double seconds = 0;
    double cpuSeconds = 0;
    std::string error;
};

std::wstring numberText(double value)
{
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%g", value);
    return text;
}

// A fixed value for the item (the movement 移動無し).
void setNumberItem(Effect::EffectItemNumber& item, double value)
{
    item.movement = &Effect::findMovement(L"移動無し");
    item.values.assign(1, 0);
    item.setValue(value, 0);
}

// Each case's changes applied to a fresh instance: one item at a time.
struct CaseSetting {
    std::wstring label;
    std::function<void(Effect::EffectBase&)> apply;
};

// A number item's value asked for on the command line.
struct ExtraValue {
    std::wstring item;
    double value = 0;
};

// 1, 2 and 5 times the powers of ten strictly between the ends, and their negatives.
std::vector<double> valuesBetween(double low, double high)
{
    std::vector<double> values;
    for (double power = 1; power < std::max(std::fabs(low), std::fabs(high)); power *= 10) {
        for (const double step : {1.0, 2.0, 5.0}) {
            for (const double value : {step * power, -step * power}) {
                if (value > low && value < high) {
                    values.push_back(value);
                }
            }
        }
    }
    return values;
}

std::vector<CaseSetting> settingsOf(const Effect::EffectBase& prototype, const std::vector<ExtraValue>& extras = {},
                                    bool between = false)
{
    std::vector<CaseSetting> settings{{L"(defaults)", [](Effect::EffectBase&) {}}};
    for (size_t i = 0; i < prototype.items.size(); ++i) {
        const Effect::EffectItem* item = prototype.items[i];
        if (const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(item)) {
            std::vector<double> values;
            for (const ExtraValue& extra : extras) {
                if (extra.item == item->name) {
                    values.push_back(extra.value);
                }
            }
            if (between) {
                const double defaultValue = static_cast<double>(number->defaultValue) / number->scale;
                for (const double value : valuesBetween(static_cast<double>(number->minimum) / number->scale,
                                                        static_cast<double>(number->maximum) / number->scale)) {
                    if (value != defaultValue) {
                        values.push_back(value);
                    }
                }
            }
            for (const double value : values) {
                settings.push_back({item->name + L"=" + numberText(value), [i, value](Effect::EffectBase& effect) {
                                        setNumberItem(dynamic_cast<Effect::EffectItemNumber&>(*effect.items[i]), value);
                                    }});
            }
            for (const int end : {number->minimum, number->maximum}) {
                if (end == number->defaultValue) {
                    continue;
                }
                const double value = static_cast<double>(end) / number->scale;
                settings.push_back({item->name + L"=" + numberText(value), [i, value](Effect::EffectBase& effect) {
                                        setNumberItem(dynamic_cast<Effect::EffectItemNumber&>(*effect.items[i]), value);
                                    }});
            }
        } else if (const auto* choice = dynamic_cast<const Effect::EffectItemSelect*>(item); choice && choice->list) {
            for (const auto& [value, name] : choice->list->getNames()) {
                if (value == choice->value) {
                    continue;
                }
                settings.push_back({item->name + L"=" + *name, [i, value](Effect::EffectBase& effect) {
                                        dynamic_cast<Effect::EffectItemSelect&>(*effect.items[i]).value = value;
                                    }});
            }
        }
    }
    return settings;
}

// UTF-8: the names are Japanese.
void printCase(const SweepCase& c)
{
    std::printf("%8.1f ms  %8.1f ms CPU  %s  %s%s%s\n", c.seconds * 1000, c.cpuSeconds * 1000,
                System::wideToUtf8(c.effect).c_str(), System::wideToUtf8(c.values).c_str(),
                c.error.empty() ? "" : "  failed: ", c.error.c_str());
    std::fflush(stdout);
}

Render::RenderContext contextFor(const std::shared_ptr<Edit::Object>& object, int frame)
{
    Render::RenderContext context;
    context.object = object;
    context.frame = frame;
    context.time = frame;
    Render::ObjectSection::set(context.section, *object, frame, frame);
    return context;
}

Timing copyTiming(Media::ResourceBuffer& frame)
{
    std::unique_ptr<Media::ResourceBuffer> target;
    return measure([&] { target = Effect::FilterPasses::transparentCanvas(width, height); },
                   [&] { Effect::FilterPasses::offsetCopy(*target, frame, 0, 0, Effect::FilterPasses::BlendOff); });
}

// Each case: the object's frame as a render draws it (the filter on the picture, then 標準描画
// into a 1080p frame, which lets the filter make only the part of a larger image that the frame
// shows), or with `whole` the filter's whole image alone, as a filter after it would read it.
void sweepFilter(Effect::EffectService& effects, const std::wstring& name, Media::ResourceBuffer& frame, bool whole,
                 const std::vector<ExtraValue>& extras, bool between, std::vector<SweepCase>& cases)
{
    const auto prototype = effects.createEffect(name);
    auto object = std::make_shared<Edit::Object>();
    object->start = 0;
    object->end = 10;
    Media::RenderBuffer target;
    target.createTexture2D(width, height);
    for (const CaseSetting& setting : settingsOf(*prototype, extras, between)) {
        SweepCase sweep{name, setting.label};
        try {
            auto effect = effects.createEffect(name);
            setting.apply(*effect);
            object->effects = {effects.createEffect(L"図形"), effects.createEffect(L"標準描画"), effect};
            std::unique_ptr<Media::ResourceBuffer> input;
            const Timing timing = measure([&] { input = frame.clone(); },
                                          [&] {
                                              Render::RenderContext context = contextFor(object, 5);
                                              if (whole) {
                                                  auto result = effect->filterVideo(context, std::move(input));
                                                  return;
                                              }
                                              context.view.target = &target;
                                              context.createObjectChain(Effect::EffectBase::MediaVideo);
                                              context.outputFilteredVideo(std::move(input));
                                          });
            sweep.seconds = timing.wall;
            sweep.cpuSeconds = timing.cpu;
        } catch (const std::exception& error) {
            sweep.error = error.what();
        }
        printCase(sweep);
        cases.push_back(std::move(sweep));
    }
}

// The built-in transitions (not the wipes, which come from the transition list) at frame 4 of 1
// to 8, where the blurs are strongest: each at its defaults and at both ends of each number item
// it shows.
void sweepSceneChange(Effect::EffectService& effects, bool between, std::vector<SweepCase>& cases)
{
    auto object = std::make_shared<Edit::Object>();
    object->start = 1;
    object->end = 8;
    const auto& defines = Effect::SceneChange::getDefines();
    for (size_t kind = 0; kind < defines.size(); ++kind) {
        const auto shown =
            std::dynamic_pointer_cast<Effect::SceneChange>(effects.createEffect(Effect::SceneChange::effectName));
        shown->kind.value = static_cast<int>(kind);
        shown->updateItemState();
        std::vector<CaseSetting> settings;
        for (CaseSetting& setting : settingsOf(*shown, {}, between)) {
            const std::wstring item = setting.label.substr(0, setting.label.find(L'='));
            const bool number =
                std::any_of(shown->items.begin(), shown->items.end(), [&](const Effect::EffectItem* entry) {
                    const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(entry);
                    return number && number->visible && entry->name == item;
                });
            if (setting.label == L"(defaults)" || number) {
                settings.push_back(std::move(setting));
            }
        }
        for (const CaseSetting& setting : settings) {
            SweepCase sweep{Effect::SceneChange::effectName, L"種類=" + defines[kind].name + L" " + setting.label};
            try {
                auto effect = std::dynamic_pointer_cast<Effect::SceneChange>(effects.createEffect(sweep.effect));
                effect->kind.value = static_cast<int>(kind);
                setting.apply(*effect);
                Media::RenderBuffer target;
                std::shared_ptr<Render::RenderVideoWorker::RenderingBuffer> before;
                const auto fill = [](Media::RenderBuffer& buffer, float r, float g, float b) {
                    buffer.createTexture2D(width, height);
                    const float colour[4] = {r, g, b, 1.0f};
                    System::Singleton<Media::Direct3DService>::get().context->clearRenderTarget(
                        buffer.createRenderTargetView(), colour);
                };
                const Timing timing = measure(
                    [&] {
                        before = std::make_shared<Render::RenderVideoWorker::RenderingBuffer>();
                        fill(*before, 0.8f, 0.3f, 0.1f);
                        fill(target, 0.1f, 0.4f, 0.9f);
                        System::Singleton<Media::Direct3DService>::get().context->finish();
                    },
                    [&] {
                        Render::RenderContext context = contextFor(object, 4);
                        context.view.target = &target;
                        context.preInput = before;
                        effect->controlVideo(context);
                    });
                sweep.seconds = timing.wall;
                sweep.cpuSeconds = timing.cpu;
            } catch (const std::exception& error) {
                sweep.error = error.what();
            }
            printCase(sweep);
            cases.push_back(std::move(sweep));
        }
    }
}

// Names limit the sweep to those effects; a name after "-" leaves that effect out.
bool wanted(const std::vector<std::wstring>& names, const std::wstring& name)
{
    bool any = false;
    for (const std::wstring& entry : names) {
        if (entry == L"-" + name) {
            return false;
        }
        any = any || entry.front() != L'-';
    }
    return !any || std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

int main()
{
    // The names are Japanese: read from the wide command line, not the ANSI one.
    std::vector<std::wstring> names;
    std::vector<ExtraValue> extras;
    bool whole = false;
    bool between = false;
    int argc = 0;
    if (wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i) {
            const std::wstring_view arg(argv[i]);
            if (arg == L"--whole") {
                whole = true;
            } else if (arg == L"--between") {
                between = true;
            } else if (const size_t equals = arg.find(L'='); equals != std::wstring_view::npos && equals > 0) {
                extras.push_back({std::wstring(arg.substr(0, equals)), std::wcstod(argv[i] + equals + 1, nullptr)});
            } else if (argv[i][0] != L'\0') {
                names.emplace_back(argv[i]);
            }
        }
        ::LocalFree(argv);
    }
    try {
        BenchmarkServices& services = BenchmarkServices::get();
        Effect::EffectService& effects = builtinEffects();
        const auto lock = services.direct3D->context->lock();
        auto frame = makeSweepFrame();
        const Timing copyPass = copyTiming(*frame);
        const double copy = copyPass.wall;
        std::printf("copy pass of a 1080p frame: %.2f ms, %.2f ms CPU\n", copy * 1000, copyPass.cpu * 1000);
        std::vector<SweepCase> cases;
        for (Effect::EffectMenuDefine* entry :
             effects.getEffectMenuList(Effect::EffectService::SelectorAll, 0, Effect::EffectBase::TargetVideo)) {
            const std::wstring name = entry->getName();
            const bool videoFilter = entry->getType() == Effect::EffectBase::KindFilter &&
                                     (entry->getMediaType() & Effect::EffectBase::MediaVideo) != 0;
            if (videoFilter && name != Effect::SceneChange::effectName && dynamic_cast<Effect::EffectDefine*>(entry) &&
                wanted(names, name)) {
                sweepFilter(effects, name, *frame, whole, extras, between, cases);
            }
        }
        // A control object: no filter entry of the video menu lists it.
        if (wanted(names, Effect::SceneChange::effectName)) {
            sweepSceneChange(effects, between, cases);
        }
        std::stable_sort(cases.begin(), cases.end(),
                         [](const SweepCase& a, const SweepCase& b) { return a.seconds > b.seconds; });
        std::printf("\nThe ten slowest of %zu cases (copy pass %.2f ms, %.2f ms CPU):\n", cases.size(), copy * 1000,
                    copyPass.cpu * 1000);
        for (size_t i = 0; i < std::min<size_t>(10, cases.size()); ++i) {
            const SweepCase& c = cases[i];
            std::printf("%2zu. %9.1f ms  %7.1f copies  %9.1f ms CPU  %7.1f copies' CPU  %s  %s\n", i + 1,
                        c.seconds * 1000, c.seconds / copy, c.cpuSeconds * 1000,
                        copyPass.cpu > 0 ? c.cpuSeconds / copyPass.cpu : 0.0, System::wideToUtf8(c.effect).c_str(),
                        System::wideToUtf8(c.values).c_str());
        }
        const auto over =
            std::count_if(cases.begin(), cases.end(), [](const SweepCase& c) { return c.seconds > budgetSeconds; });
        const auto failed =
            std::count_if(cases.begin(), cases.end(), [](const SweepCase& c) { return !c.error.empty(); });
        std::printf("%td cases over %.0f ms, %td failed\n", over, budgetSeconds * 1000, failed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
