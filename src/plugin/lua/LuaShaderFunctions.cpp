/*
 * Implements obj.pixelshader and obj.computeshader, which run a shader of the script's effect over
 * named buffers. Both read their arguments through readShaderCall: the shader by name, targets
 * from argument 2, resources from argument 3 (resolved through LuaScriptBuffers) and constants
 * from argument 4. pixelShader then reads an optional blend name, computeShader up to three group
 * counts. The GPU lock is taken only after every argument has been read. A StageBinding then binds
 * the constants and resources, and when it leaves scope it clears them along with the targets.
 */
#include "plugin/lua/LuaShaderFunctions.h"

#include "effect/script/ScriptEffect.h"
#include "media/ComputeShader.h"
#include "media/GpuBuffers.h"
#include "media/PixelShader.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace Plugin {

namespace {

// A Direct3D 11 constant buffer holds at most 4096 rows of four floats.
constexpr size_t maxConstants = 4096 * 4;
// The linear clamping sampler, which a Direct3D 11 stage samples with when nothing is bound.
constexpr size_t shaderClampSampler = 1;

// Builds a Lua-style message, e.g. index 2 gives "bad argument #2 (string expected)", and returns
// false so callers can return the result directly.
bool setArgumentError(HostError& error, int index, const char* expected)
{
    const std::string text = "bad argument #" + std::to_string(index) + " (" + expected + ")";
    error.set(text.c_str());
    return false;
}

// Appends the named buffer; a name that does not resolve, or names a missing buffer, is logged
// and left out.
void appendBuffer(LuaInstance& instance, const std::string& name, std::vector<ShaderBufferPtr>& list)
{
    if (ShaderBufferPtr buffer = createShaderBuffer(instance, name.c_str())) {
        list.push_back(std::move(buffer));
    }
}

// One name, a table of names, or nil for none.
bool readBufferList(lua_State* state, const LuaFunctions& lua, LuaInstance& instance, int index,
                    std::vector<ShaderBufferPtr>& list, HostError& error)
{
    std::string name;
    // The entries are visited in lua_next's traversal order, so the buffer order follows that
    // order rather than the keys.
    if (lua.lua_type(state, index) == luaTypeTable) {
        lua.lua_pushnil(state);
        while (lua.lua_next(state, index) != 0) {
            // A number counts as a name: lua_tolstring turns it into its text, e.g. 1 becomes "1".
            const bool named = lua.lua_type(state, -1) == luaTypeString || lua.lua_type(state, -1) == luaTypeNumber;
            if (named) {
                size_t length = 0;
                const char* text = lua.lua_tolstring(state, -1, &length);
                name.assign(text, length);
            }
            // Pops the value and keeps the key, which lua_next needs for its next step.
            lua.lua_settop(state, -2);
            if (!named) {
                // A bad entry also pops the key, so the stack is as it was before the loop.
                lua.lua_settop(state, -2);
                return setArgumentError(error, index, "string expected");
            }
            appendBuffer(instance, name, list);
        }
        return true;
    }
    // nil gives an empty list; for targets, readShaderCall then rejects the call.
    if (lua.lua_type(state, index) == luaTypeNil) {
        return true;
    }
    if (!readString(state, lua, index, name, error)) {
        return false;
    }
    appendBuffer(instance, name, list);
    return true;
}

// Argument 4, when given: nil or a table of numbers, in traversal order.
bool readConstants(lua_State* state, const LuaFunctions& lua, std::vector<float>& values, HostError& error)
{
    constexpr int index = 4;
    if (lua.lua_gettop(state) < index || lua.lua_type(state, index) == luaTypeNil) {
        return true;
    }
    // At most maxConstants floats (4096 rows of four) are accepted; more fail with "too many
    // constants".
    return readNumberTable(state, lua, index, values, error, maxConstants, "too many constants");
}

std::unique_ptr<Gpu::Buffer> makeConstantBuffer(const std::vector<float>& values)
{
    std::unique_ptr<Gpu::Buffer> buffer;
    // No constants means no buffer, and StageBinding then leaves constant slot 0 alone.
    if (!values.empty()) {
        // The buffer holds rows of four floats, so 5 values are padded to 8 with three zeros.
        const std::vector<float> padded = padShaderConstants(values);
        Media::ConstantBufferCommon::create(buffer, padded.data(),
                                            static_cast<uint32_t>(padded.size() * sizeof(float)));
    }
    return buffer;
}

// The view each resource is bound with: a copy's when it wraps one of the targets, so that the
// shader reads the pixels from before the call.
std::vector<const Gpu::Texture*> resourceViews(std::vector<ShaderBufferPtr>& resources,
                                               const std::vector<ShaderBufferPtr>& targets)
{
    std::vector<const Gpu::Texture*> views;
    for (ShaderBufferPtr& resource : resources) {
        bool aliased = false;
        for (const ShaderBufferPtr& target : targets) {
            // Wrappers are compared by the buffer they wrap, so two separate wrappers of the same
            // image count as aliased.
            aliased = aliased || target->getBuffer() == resource->getBuffer();
        }
        views.push_back(aliased ? &resource->getCopyShaderResourceView() : &resource->getShaderResourceView());
    }
    return views;
}

const Gpu::SamplerState* scriptSampler(LuaInstance& instance)
{
    // The render view's sampler when it has one; otherwise the shared clamp sampler.
    const Gpu::SamplerState* sampler = instance.getRenderVideoTarget().view.sampler;
    return sampler != nullptr
               ? sampler
               : System::Singleton<Resource::ResourceService>::get().samplerStates.get(shaderClampSampler);
}

void dropPixelCacheFor(LuaInstance& instance, const std::vector<ShaderBufferPtr>& targets)
{
    for (const ShaderBufferPtr& target : targets) {
        // When a target is the pixel functions' cached copy source, the cache is cleared, because
        // the shader is about to rewrite those pixels.
        if (instance.pixelCopySource == target->getBuffer()) {
            instance.clearPixelCache();
        }
    }
}

const Gpu::BlendState* findBlend(const std::string& name)
{
    struct Row {
        const char* name;
        size_t state;
    };
    // Any other name, the empty one included, gives null, which pixelShader reports as an invalid
    // blend mode.
    static constexpr Row rows[] = {{"draw", 0}, {"copy", 4}, {"mask", 8}, {"add", 12}};
    for (const Row& row : rows) {
        if (name == row.name) {
            return System::Singleton<Resource::ResourceService>::get().blendStates.get(row.state);
        }
    }
    return nullptr;
}

// What both shader functions read before they bind: the shader, the targets (exactly one for a
// pixel shader, at least one for a compute shader), the resources and the constants.
struct ShaderCall {
    // The caller casts this back to the pixel or compute type, according to the compute flag it
    // passed.
    Media::ShaderBase* shader = nullptr;
    // Keeps the shader alive for the call.
    std::shared_ptr<Effect::ScriptEffect::CommonResource::ShaderMap> shaders;
    std::vector<ShaderBufferPtr> targets;
    // Each keeps the copy it binds when it is also a target until the call ends.
    std::vector<ShaderBufferPtr> resources;
    std::vector<float> constants;
};

bool readShaderCall(lua_State* state, const LuaFunctions& lua, LuaInstance& instance, bool compute, ShaderCall& call,
                    HostError& error)
{
    std::string name;
    if (!readString(state, lua, 1, name, error)) {
        return false;
    }
    Effect::ScriptEffect::CommonResource& resource = *instance.getEffect().getCommonResource();
    call.shader = compute ? static_cast<Media::ShaderBase*>(resource.findComputeShader(name.c_str()))
                          : resource.findPixelShader(name.c_str());
    call.shaders = resource.shaders;
    if (call.shader == nullptr) {
        error.set("invalid shader name");
        return false;
    }
    if (!readBufferList(state, lua, instance, 2, call.targets, error)) {
        return false;
    }
    // Names that fail to resolve were dropped from the list, so a compute call with {"object",
    // "bogus"} still has one target, while a lone bad name fails here.
    if (compute ? call.targets.empty() : call.targets.size() != 1) {
        error.set("invalid shader output parameter");
        return false;
    }
    // The cache is dropped before argument 3 is read, so it is cleared even if reading the
    // resources then fails.
    dropPixelCacheFor(instance, call.targets);
    return readBufferList(state, lua, instance, 3, call.resources, error) &&
           readConstants(state, lua, call.constants, error);
}

// Binds the constants and resources of a call to the stage and unbinds them (and the targets)
// when it ends, also by an exception.
class StageBinding {
public:
    // Constants go to slot 0 and resources to slots 0, 1 and so on, in list order, so the shader
    // sees argument 3's buffers in that order.
    StageBinding(Gpu::Context& context, Gpu::ShaderStage stage, ShaderCall& call)
        : context_(context), stage_(stage), targetCount_(call.targets.size())
    {
        constants_ = makeConstantBuffer(call.constants);
        views_ = resourceViews(call.resources, call.targets);
        if (constants_) {
            context_.setConstantBuffer(stage_, 0, constants_.get());
        }
        for (size_t i = 0; i < views_.size(); ++i) {
            context_.setShaderResource(stage_, static_cast<uint32_t>(i), views_[i]);
        }
    }
    // Clears every resource slot it set, then the targets: compute UAV slots 0 to targetCount-1,
    // or the pixel stage's render target.
    ~StageBinding()
    {
        for (size_t i = 0; i < views_.size(); ++i) {
            context_.setShaderResource(stage_, static_cast<uint32_t>(i), nullptr);
        }
        if (stage_ == Gpu::ShaderStage::Compute) {
            for (size_t j = 0; j < targetCount_; ++j) {
                context_.setComputeUnorderedAccessView(static_cast<uint32_t>(j), nullptr);
            }
        } else {
            context_.setRenderTarget(nullptr);
        }
        if (constants_) {
            context_.setConstantBuffer(stage_, 0, nullptr);
        }
    }
    // A copy would clear the same slots a second time.
    StageBinding(const StageBinding&) = delete;
    StageBinding& operator=(const StageBinding&) = delete;

private:
    Gpu::Context& context_;
    Gpu::ShaderStage stage_;
    size_t targetCount_;
    std::unique_ptr<Gpu::Buffer> constants_;
    std::vector<const Gpu::Texture*> views_;
};

int pixelShader(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    ShaderCall call;
    if (!readShaderCall(state, lua, instance, false, call, error)) {
        return -1;
    }
    const Gpu::BlendState* blend = nullptr;
    // Without argument 5, blend stays null and drawBound receives null.
    if (lua.lua_gettop(state) >= 5) {
        std::string blendName;
        if (!readString(state, lua, 5, blendName, error)) {
            return -1;
        }
        blend = findBlend(blendName);
        if (blend == nullptr) {
            error.set("invalid shader blend mode");
            return -1;
        }
    }
    // The lock comes after all argument checks, so an argument error never touches the GPU;
    // binding is declared after gpu and is destroyed first, so the unbinding still happens under
    // the lock.
    const GpuAccess gpu;
    const StageBinding binding(*gpu.service.context, Gpu::ShaderStage::Pixel, call);
    // The sampler and render target are set after binding; its destructor clears the render target
    // but not sampler 0.
    gpu.service.bindSampler0(scriptSampler(instance));
    call.targets.front()->setRenderTarget();
    static_cast<Media::PixelShader*>(call.shader)->drawBound(blend);
    return 0;
}

// Arguments 5 to 7 when given: whole numbers within the device's dispatch limit.
bool readGroupCounts(lua_State* state, const LuaFunctions& lua, unsigned counts[3], HostError& error)
{
    // One limit per axis, indexed like counts.
    const uint32_t* limits =
        System::Singleton<Media::Direct3DService>::get().device->capabilities().maxComputeWorkGroupCount;
    for (int k = 0; k < 3; ++k) {
        counts[k] = 1;
        const int index = 5 + k;
        if (lua.lua_gettop(state) < index) {
            continue;
        }
        double value = 0;
        if (!readNumber(state, lua, index, value, error)) {
            return false;
        }
        // Fractions are truncated first, so 2.9 becomes 2 and 0.5 becomes 0, which is refused; the
        // negated test also refuses NaN.
        value = std::trunc(value);
        if (!(value >= 1 && value <= limits[k])) {
            error.set("invalid thread group count");
            return false;
        }
        counts[k] = static_cast<unsigned>(value);
    }
    return true;
}

int computeShader(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    ShaderCall call;
    // readGroupCounts sets each count to 1 itself, so absent arguments leave a single group on
    // that axis.
    unsigned counts[3] = {1, 1, 1};
    if (!readShaderCall(state, lua, instance, true, call, error) || !readGroupCounts(state, lua, counts, error)) {
        return -1;
    }
    const GpuAccess gpu;
    const StageBinding binding(*gpu.service.context, Gpu::ShaderStage::Compute, call);
    gpu.service.context->setSampler(Gpu::ShaderStage::Compute, 0, scriptSampler(instance));
    for (size_t j = 0; j < call.targets.size(); ++j) {
        // Targets bind to UAV slots in list order, matching the slots StageBinding clears.
        gpu.service.setComputeUnorderedAccessView(static_cast<unsigned>(j), call.targets[j]->getUnorderedAccessView());
    }
    static_cast<Media::ComputeShader*>(call.shader)->dispatch(counts[0], counts[1], counts[2]);
    return 0;
}

} // namespace

std::vector<float> padShaderConstants(std::vector<float> values)
{
    // Rounds up to a multiple of four: 5 gives (5+3)/4*4 = 8, while 0 and 4 stay as they are.
    values.resize((values.size() + 3) / 4 * 4, 0.0f);
    return values;
}

// Registered in obj; the empty entry ends the list.
const luaL_Reg shaderObjectFunctions[] = {
    {"pixelshader", &hostFunction<pixelShader>},
    {"computeshader", &hostFunction<computeShader>},
    {nullptr, nullptr},
};

} // namespace Plugin
