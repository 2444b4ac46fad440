#pragma once

#include "plugin/lua/ScriptService.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Effect {
struct OutputView;
}
namespace Media {
class ResourceBuffer;
class VertexList;
} // namespace Media

namespace Plugin {

// How a script's getpixel/putpixel colours are written: "col" (packed RGB and alpha), "rgb", "yc".
enum class PixelColorType { Col, Rgb, Yc };
// Where a script's pixel calls read or write: the object's image or the frame.
enum class PixelBufferKind { Object, Frame };

// One run of a script. While it exists it is the process-wide current instance, through which
// the host's Lua functions find what the script works on.
class ScriptPluginInstance {
public:
    using ImagePtr = std::unique_ptr<Media::ResourceBuffer>;

    ScriptPluginInstance(const Render::RenderContext& context, const std::wstring& scriptName);
    virtual ~ScriptPluginInstance();
    ScriptPluginInstance(const ScriptPluginInstance&) = delete;
    ScriptPluginInstance& operator=(const ScriptPluginInstance&) = delete;

    // Runs an effect script over the object image; a script error throws.
    virtual void executeEffect(const std::string& text);
    // The script's first result as a number (0 when it is none); a script error throws.
    virtual double executeMovement(const std::string& text);

    static ScriptPluginInstance* getCurrent();

    // Throw "not movement script." without the field.
    const Effect::ScriptMovement& getMovement() const;
    const Effect::EffectItemNumber& getEffectItem() const;
    const Render::ObjectSection& getTargetSection() const;
    // Throw "not effect script." without the field.
    Render::RenderContext& getRenderVideoTarget() const;
    Effect::ScriptEffect& getEffect() const;

    // The effect's number item a script names: "track" + a name that starts with a digit, else
    // "@local " + the name; none for another item or no item. Throws "not effect script.".
    const Effect::EffectItemNumber* findNumberItem(const std::string& target) const;
    // Replaces (and frees) the object image.
    void setObjectBuffer(ImagePtr image);
    ImagePtr takeObjectBuffer();
    Media::ResourceBuffer* getObjectBuffer() const { return objectImage_.get(); }
    // Draws the image with an explicit placement into the target, whose size is the screen,
    // through the drawing output of the run's object (none: nothing is drawn). Throws "not effect
    // script.".
    void drawImage(Media::ResourceBuffer& target, const Effect::OutputView& view, Media::ResourceBuffer* image,
                   const Media::VertexList* geometry) const;
    // Draws the image (or the copy's geometry) into the frame where the object's output puts it,
    // with the copy's placement.
    void drawObject(Render::RenderContext& copy, Media::ResourceBuffer* image) const;

    const Render::RenderContext& context;
    // The place of the script's log lines.
    const std::wstring& scriptName;
    // The folder `require` finds Lua modules in, without a trailing "\"; empty: none.
    std::wstring scriptDirectory;
    const Effect::ScriptMovement* movement = nullptr;
    const Effect::EffectItemNumber* movementItem = nullptr;
    const Render::ObjectSection* targetSection = nullptr;
    // Effect scripts: the context the run may change, and the effect it runs for.
    Render::RenderContext* renderTarget = nullptr;
    Effect::ScriptEffect* effect = nullptr;
    // Where obj.draw draws instead of the frame: a share of the cache entry "tempbuffer".
    std::shared_ptr<Media::ResourceBuffer> drawTarget;
    // What `mes` appended.
    std::wstring messageText;
    // How far a scene change has got, 0 to 1; written by the scene-change effect before its run.
    float sceneChangeProgress = 0.0f;
    // The object was drawn by the script: the output effect draws nothing more.
    bool drawn = false;
    // Performance counter at the start of the protected call.
    long long startTime = 0;
    // Pixel access: colour type, get source, put target, blend (-1 replaces).
    PixelColorType pixelType = PixelColorType::Col;
    PixelBufferKind getSource = PixelBufferKind::Object;
    PixelBufferKind putTarget = PixelBufferKind::Object;
    int pixelBlend = -1;
    // The straight-alpha R, G, B, A copy getpixel reads, and the buffer it was read from (only
    // compared).
    std::vector<uint8_t> pixelCopy;
    uint32_t pixelCopyWidth = 0;
    uint32_t pixelCopyHeight = 0;
    const void* pixelCopySource = nullptr;
    void clearPixelCache() { pixelCopySource = nullptr; }

protected:
    static ScriptPluginInstance* current;

private:
    ImagePtr objectImage_;
};

class LuaInstance : public ScriptPluginInstance {
public:
    // A script running longer than this many Lua instructions, or milliseconds of its thread's
    // processor time, is stopped with a Lua error; so is one nested in it, within what is left of
    // the outer run's time.
    static constexpr long long instructionLimit = 200'000'000;
    static inline unsigned long long timeLimit = 4000;
    static constexpr const char* timeStopMessage = "script stopped: it ran too long";
    static constexpr const char* memoryStopMessage = "script stopped: it asked for too much memory";

    // Takes the engine lock and a state of the kind (a state of its own when restricted); throws,
    // holding nothing, when no state can be had.
    LuaInstance(LuaBase& engine, const Render::RenderContext& context, const std::wstring& scriptName,
                LuaStateKind kind = LuaStateKind::files);
    ~LuaInstance() override;

    void executeEffect(const std::string& text) override;
    double executeMovement(const std::string& text) override;
    lua_State* getState() const { return state_; }
    bool isRestricted() const { return ownState_; }

    // Logs the message with the chunk lines around the line it names.
    void reportScriptError(const std::string& message, const std::string& chunk) const;

    // The obj fields from the render target, and back; also used by the API functions around
    // their own work. A script error inside throws.
    void setObjectVariables();
    void getObjectVariables();
    // The effect's item values: the prelude put in front of the script, and the obj fields.
    std::string setScriptVariables();

    // Set on every state, on instruction counts and calls: stops a run-away script, also one
    // that loops inside pcall, turns recursion that would exhaust the native stack into a Lua
    // error, and raises a memory refusal the host's work deferred.
    static void guardHook(lua_State* state, lua_Debug* debug);
    static constexpr int hookMask = luaMaskCall | luaMaskCount;
    static constexpr int hookStep = 1000;
    // Whether the running script is out of time; asked by the host's own long loops.
    static bool runExpired();
    // From now on every instruction of the run fails, so that no pcall, error handler or
    // coroutine of the script goes on; its state is closed after the run.
    static void stopRun(lua_State* state);
    static bool isStopped();

    // The functions of the running instance's engine.
    static const LuaFunctions& currentLibrary();

private:
    // A clear stack, a fresh instruction count and, in a pooled state, the host's globals and
    // metatables as the state was made.
    void startRun(const char* place);
    // Runs the function on the state's stack top in protected mode, guarded against faults; a
    // stop or refusal of host work inside it that no instruction met fails it.
    int protectedCall(int arguments, int results, const char* place);
    // Runs the C function with the data in protected mode; a Lua error it raises throws.
    void protectedHostCall(lua_CFunction function, void* data, const char* place);
    // Reports the error on top of the stack and throws it.
    [[noreturn]] void throwScriptError(const std::string& chunk, const char* place);
    // Runs the finalisers the collector left during the run.
    void runFinalisers(const std::string& chunk, const char* place);

    LuaBase& engine_;
    std::unique_lock<std::recursive_mutex> lock_;
    lua_State* state_ = nullptr;
    LuaStateKind kind_;
    const LuaFunctions* savedLibrary_ = nullptr;
    ScriptPluginInstance* savedInstance_ = nullptr;
    long long savedInstructions_ = 0;
    unsigned long long savedDeadline_ = 0;
    unsigned long long savedTimeCheck_ = 0;
    bool savedStopped_ = false;
    bool ownState_ = false;
    bool broken_ = false;
    // The host could not reach obj: the next run gets a new state.
    bool spoiled_ = false;
};

// Text of the error report: the message text followed by the chunk lines L-1..L+1 of the line
// L the message names, or the whole message when it names none.
std::wstring formatScriptError(const std::string& message, const std::string& chunk);

} // namespace Plugin
