#pragma once

#include "media/RawAudioBuffer.h"
#include "plugin/PluginLibrary.h"
#include "plugin/output/OutputFile.h"
#include "plugin/output/OutputPlugin.h"
#include "plugin/output/OutputPluginTable.h"
#include "system/AlignedBuffer.h"

#include <memory>
#include <string>

namespace Plugin {

// An output plug-in DLL: its table copied at load, its setting dialog and settings text, and the
// exports it writes itself through func_output. Loaded on the UI thread.
class ExternalOutputPlugin : public OutputPlugin {
public:
    explicit ExternalOutputPlugin(const std::wstring& path);

    std::shared_ptr<OutputFile> createOutputFile(OutputService& service) override;
    void showSetting(HWND owner) override;
    std::wstring getSettingText() override;

    PluginLibrary& getLibrary() { return library_; }
    const OUTPUT_PLUGIN_TABLE& getTable() const { return table_; }

private:
    PluginLibrary library_;
    OUTPUT_PLUGIN_TABLE table_{};
};

// One export through a plug-in's func_output on the export worker. The callbacks find it as the
// process's current external export; outside func_output they answer empty. Their pictures and
// samples stay valid until the next call of the same callback.
class ExternalOutputFile : public OutputFile {
public:
    ExternalOutputFile(const ExportContext& context, std::wstring fileName, ExternalOutputPlugin& plugin);
    // False when func_output returned false or faulted.
    bool save() override;

    // The callbacks of OUTPUT_INFO.
    static void* readFrame(int32_t frame, uint32_t code);
    static void* readSamples(int32_t first, int32_t count, int32_t* read, uint32_t tag);
    static bool checkAbort();
    static void showRemaining(int32_t done, int32_t total);
    static void setPreRead(int32_t video, int32_t audio);

private:
    void* readFrameBuffer(int32_t frame, uint32_t code);
    void* readSampleBuffer(int32_t first, int32_t count, int32_t* read, uint32_t tag);

    ExternalOutputPlugin& plugin_;
    System::AlignedBuffer picture_;
    Media::RawAudioBuffer samples_;
};

} // namespace Plugin
