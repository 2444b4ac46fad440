/*
 * Runs one export at a time: outputFile asks the chosen plug-in for an OutputFile, queues its save
 * on the worker thread, then locks the windows with an Esc/close filter, holds image-cache
 * streaming and starts a progress timer. The worker task records any failure on the file and posts
 * the finish through the OutputUi object. outputFileEnd, run later on the UI thread, waits for the
 * worker and the renderer, empties the export caches, unlocks the windows and reports failure,
 * cancel or completion. current_ is the shared "export running" state; saving_ mirrors it for
 * other threads; context_ hands the renderer and both caches to the writers.
 */
#include "plugin/output/OutputService.h"

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "plugin/filter/TrustModuleService.h"
#include "plugin/output/AviFileSave.h"
#include "plugin/output/ExternalOutputPlugin.h"
#include "plugin/output/ImageFileSave.h"
#include "plugin/output/RenderExportRenderer.h"
#include "sync/Timer.h"
#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "translate/TranslateService.h"

#include <mmsystem.h>

namespace Plugin {

namespace {

constexpr const char* startPlace = "Plugin::OutputService::outputFile";
constexpr const char* endPlace = "Plugin::OutputService::outputFileEnd";
constexpr int exportLoadBound = 16;
constexpr uint32_t progressInterval = 500;

// A missing edit service or current scene yields a default-built ExportScene rather than an error.
ExportScene readCurrentScene()
{
    ExportScene values;
    auto* edit = System::Singleton<Edit::EditService>::find();
    if (edit == nullptr || !edit->getCurrentScene()) {
        return values;
    }
    const Edit::Scene& scene = *edit->getCurrentScene();
    values.lastFrame = scene.getLastFrame();
    values.rangeStart = scene.editState.rangeStart;
    values.rangeEnd = scene.editState.rangeEnd;
    values.rate = scene.videoRate;
    values.scale = scene.videoScale;
    values.width = scene.videoWidth;
    values.height = scene.videoHeight;
    values.audioRate = scene.audioRate;
    values.cursorFrame = scene.editState.cursorFrame;
    return values;
}

// Falls back to the untranslated text when the translate service is absent or inactive.
std::wstring translateMessage(const wchar_t* text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    if (translate != nullptr && Translate::TranslateService::isActive()) {
        return Translate::TranslateService::findText(translate->message, text);
    }
    return text;
}

// The export reads each movie frame once; the image cache keeps few of them meanwhile.
std::unique_ptr<Cache::ImageCache::StreamingHold> holdImageStreaming()
{
    // Null without a cache service; streaming_ then holds nothing, and the later reset or release
    // has nothing to do.
    if (auto* caches = System::Singleton<Cache::CacheService>::find()) {
        return std::make_unique<Cache::ImageCache::StreamingHold>(caches->getImageCache());
    }
    return nullptr;
}

void playCompletionSound()
{
    auto* edit = System::Singleton<Edit::EditService>::find();
    if (edit == nullptr || edit->settings.outputCompleteSoundFile.empty()) {
        return;
    }
    try {
        const std::wstring path = System::FileName::makeExpandedPath(edit->settings.outputCompleteSoundFile);
        // SND_ASYNC returns without waiting for the sound to end; SND_NODEFAULT keeps a missing
        // file silent instead of playing the system default sound.
        if (!::PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT)) {
            throw System::Exception::fromLastError("PlaySound", endPlace);
        }
    } catch (const std::exception&) {
        // Logged by the exception; the end of the export goes on.
    }
}

} // namespace

OutputService::OutputService() : OutputService(readCurrentScene, std::make_unique<RenderExportRenderer>()) {}

// context_ keeps raw pointers to renderer_ and both caches, which live exactly as long as this
// service. Registration order fixes the indexes used by outputFile: 0 AVI, 1 PNG, 2 JPG, 3
// sequential, then folder plug-ins.
OutputService::OutputService(std::function<ExportScene()> readScene, std::unique_ptr<ExportRenderer> renderer)
    : videoCache_(exportLoadBound, 0), audioCache_(exportLoadBound, 0), renderer_(std::move(renderer))
{
    context_.readScene = std::move(readScene);
    context_.renderer = renderer_.get();
    context_.videoCache = &videoCache_;
    context_.audioCache = &audioCache_;
    registerPlugin(std::make_shared<AviFileSave>());
    registerPlugin(std::make_shared<PngFileSave>());
    registerPlugin(std::make_shared<JpgFileSave>());
    registerPlugin(std::make_shared<SequentialFileSave>());
}

// The worker stops first so no save task still uses the caches or renderer when they stop; an
// export left running also leaves the windows locked, hence the unlock at the end.
OutputService::~OutputService()
{
    worker_.stop();
    videoCache_.stop();
    audioCache_.stop();
    // The cache service, made after this service, is gone first when the program ends with an
    // export running: its hold has nothing left to release.
    if (System::Singleton<Cache::CacheService>::find() == nullptr) {
        (void)streaming_.release();
    }
    if (!userInterfaceEnabled_) {
        enableUserInterface(true, {});
    }
}

// Without a trust service no file is registered; a file whose registration fails does not stop the
// rest.
void OutputService::loadPluginFolder()
{
    auto* trust = System::Singleton<TrustModuleService>::find();
    for (const System::File::FileInfo& file : System::File::getFilePathList(L"%Plugin%\\*.svo2")) {
        if (trust && trust->checkTrust(file.name)) {
            registerPlugin(file.name);
        }
    }
}

void OutputService::registerPlugin(std::shared_ptr<OutputPlugin> plugin)
{
    System::Log::infoW("Plugin::OutputService::registerPlugin", L"register output plugin [%s]",
                       plugin->getName().c_str());
    // The index is taken before the push, so bindSettings sees the position the plug-in will have
    // in getPlugins() and outputFile.
    const int index = int(plugins_.size());
    plugin->bindSettings(*this, index);
    plugins_.push_back(std::move(plugin));
}

// The push comes last, so a throw from construction, getName or bindSettings leaves the list
// unchanged.
void OutputService::registerPlugin(const std::wstring& path)
{
    try {
        registerPlugin(std::make_shared<ExternalOutputPlugin>(path));
    } catch (const std::exception& error) {
        System::ErrorReport::showError("failed to register output plugin. [%s]\n\n%s",
                                       "class Plugin::ExternalOutputPlugin", error.what());
    }
}

void OutputService::outputFile(int index)
{
    if (index < 0 || size_t(index) >= plugins_.size()) {
        throw System::Exception::fromMessage(startPlace, "not found output plugin.");
    }
    // A second request while current_ is set is dropped without a message.
    if (current_) {
        return;
    }
    std::shared_ptr<OutputFile> file = plugins_[size_t(index)]->createOutputFile(*this);
    // A null file from the plug-in starts nothing and changes no state.
    if (!file) {
        return;
    }
    System::Log::infoW(startPlace, L"export file start : %s", file->getFileName().c_str());
    // The task holds its own reference to the file, so it outlives the move out of current_ in
    // outputFileEnd. The finish is only posted, so outputFileEnd runs after this function has set
    // current_.
    worker_.addTask(0, [this, file] {
        try {
            // A false return with no message still becomes a failure, and an exception's text is
            // widened into one, so outputFileEnd sees every failed save through getFailure.
            if (!file->save() && file->getFailure().empty()) {
                file->setFailure(L"the writer could not complete the file.");
            }
        } catch (const std::exception& error) {
            file->setFailure(System::ansiToWide(error.what()));
        }
        // Posted on every path, success, failure or abort.
        ui_->postFinished();
    });
    current_ = file;
    // Static, so scripts on the render threads can read it without reaching this service.
    saving_ = true;
    streaming_ = holdImageStreaming();
    // Elapsed time in the progress text is counted from here.
    file->progress.startTime = int64_t(::GetTickCount64());
    enableUserInterface(false, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return filterLockedInput(window, message, wParam, lParam);
    });
    // Shows 0% at once instead of waiting for the first timer tick.
    showProgress();
    // Without a loop there is no timer, and the progress stays at this first display.
    if (Sync::WaitHandleRegistry* loop = ui_->getLoop()) {
        progressTimer_ = std::make_unique<Sync::Timer>(*loop, [this] { showProgress(); });
        progressTimer_->setInterval(progressInterval);
    }
}

void OutputService::outputFileEnd()
{
    // A repeated call, or one with no export, does nothing.
    if (!current_) {
        return;
    }
    // The worker goes first so save() has returned, then the renderer so frames started ahead are
    // finished and dropped; only then are the caches emptied and limited to 0, holding nothing
    // between exports.
    worker_.waitIdle();
    renderer_->waitIdle();
    videoCache_.clear();
    audioCache_.clear();
    videoCache_.setLimit(0);
    audioCache_.setLimit(0);
    streaming_.reset();
    progressTimer_.reset();
    ui_->setProgressText(L"", L"", 0.0f);
    enableUserInterface(true, {});
    // Moving current_ out makes isOutputting false before any box appears, while the local keeps
    // the file for the messages.
    const std::shared_ptr<OutputFile> file = std::move(current_);
    saving_ = false;
    // Failure is checked before abort, so an aborted export that also set a failure is reported as
    // failed.
    if (!file->getFailure().empty()) {
        // A failed export never ends like a finished one.
        System::Log::errorW(endPlace, L"export file failed : %s", file->getFailure().c_str());
        ui_->showError(System::formatWideString(L"%s\n\n%s\n%s",
                                                translateMessage(L"ファイル出力に失敗しました").c_str(),
                                                file->getFileName().c_str(), file->getFailure().c_str()));
    } else if (file->isAborted()) {
        System::Log::info(endPlace, "export file cancel");
    } else {
        // Only a completed, unfailed export can show the balloon and play the sound, and only when
        // the file asks for it.
        if (file->notifies()) {
            ui_->showBalloon();
            playCompletionSound();
        }
        System::Log::info(endPlace, "export file complete");
    }
}

std::unique_ptr<OutputUi> OutputService::setUi(std::unique_ptr<OutputUi> ui)
{
    std::unique_ptr<OutputUi> previous = std::move(ui_);
    // ui_ is never left null, so callers need no check and the returned object is never null.
    ui_ = ui ? std::move(ui) : std::make_unique<OutputUi>();
    return previous;
}

void OutputService::enableUserInterface(bool enable, OutputUi::InputFilter filter)
{
    // A call with the current state is dropped, filter included, so the UI object sees lock and
    // unlock strictly alternating.
    if (enable == userInterfaceEnabled_) {
        return;
    }
    userInterfaceEnabled_ = enable;
    ui_->setInputLock(enable, std::move(filter));
}

bool OutputService::filterLockedInput(HWND, UINT message, WPARAM wParam, LPARAM)
{
    // Only WM_CLOSE or an Esc key-down, during an export not yet aborted, lead to the question.
    const bool asksAbort = message == WM_CLOSE || (message == WM_KEYDOWN && wParam == VK_ESCAPE);
    if (!asksAbort || !current_ || current_->isAborted()) {
        return false;
    }
    // The flag may be set meanwhile by a plug-in; asking once is enough.
    const std::shared_ptr<OutputFile> file = current_;
    // The local copy keeps the same export targeted if current_ changes while the box is open. The
    // default OutputUi answers IDCANCEL, so it never aborts.
    if (ui_->showMessageBox(L"ファイル出力を中断しますか？", MB_ICONWARNING | MB_OKCANCEL) == IDOK) {
        file->abort = true;
    }
    return false;
}

void OutputService::showProgress()
{
    if (!current_) {
        return;
    }
    // Both counters are atomics written by the writer on the worker thread.
    const uint32_t done = current_->progress.done.load();
    const uint32_t total = current_->progress.total.load();
    const uint64_t elapsed = ::GetTickCount64() - uint64_t(current_->progress.startTime.load());
    // A total of 0 gives a ratio of 0 instead of dividing by zero.
    ui_->setProgressText(L"ファイル出力中", formatProgressText(done, total, elapsed),
                         total == 0 ? 0.0f : float(double(done) / double(total)));
}

std::wstring OutputService::formatProgressText(uint32_t done, uint32_t total, uint64_t elapsedMilliseconds)
{
    const double ratio = total == 0 ? 0.0 : double(done) / double(total);
    // Both thresholds must be met. Example: done 30, total 120, 20000 ms gives 25.00% (30/120),
    // remaining 90 × 20000 / 30000 = 60 s and 30 × 1000 / 20000 = 1.50 fps.
    if (elapsedMilliseconds >= 15000 && done >= 15) {
        const double remaining =
            double(total >= done ? total - done : 0) * double(elapsedMilliseconds) / (double(done) * 1000.0);
        const double rate = double(done) * 1000.0 / double(elapsedMilliseconds);
        return System::formatWideString(L"%3.2f%% (%d/%d) | RemainingTime %s (%1.2ffps)", ratio * 100.0, int(done),
                                        int(total), System::formatTimeSecond(remaining).c_str(), rate);
    }
    return System::formatWideString(L"%3.2f%% (%d/%d)", ratio * 100.0, int(done), int(total));
}

} // namespace Plugin
