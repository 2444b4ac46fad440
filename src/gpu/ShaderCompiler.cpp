#include "gpu/ShaderCompiler.h"

#include "system/Exception.h"
#include "system/File.h"
#include "system/Text.h"

// glslang's headers declare the HLSL front end's options only with this set, as it was built. It is
// set here, not for the whole library, so that the program's precompiled header serves the
// benchmarks too: a definition the header was made with and a unit lacks makes GCC refuse it.
#define ENABLE_HLSL
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <windows.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace Gpu {

namespace {

constexpr size_t maxIncludeDepth = 16;
constexpr uint64_t maxIncludeSize = 16u << 20;

bool isConfinedName(const std::string& name)
{
    if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        end = end == std::string::npos ? name.size() : end;
        if (name.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Null when the path is no readable disk file of at most maxIncludeSize bytes.
std::unique_ptr<std::string> readDiskFile(const std::string& path)
{
    try {
        System::File file;
        if (!file.openIfExists(System::utf8ToWide(path), System::File::Mode::read) ||
            ::GetFileType(file.getHandle()) != FILE_TYPE_DISK || file.getSize() > maxIncludeSize) {
            return nullptr;
        }
        return std::make_unique<std::string>(file.readAll());
    } catch (const std::exception&) {
        return nullptr;
    }
}

// "#include" resolves relative to the including file and never leaves its folder: sources come
// with scripts from anywhere, so a name must be relative and hold no ".." step, and only plain
// disk files are read (no devices, pipes or huge files).
class FileIncluder : public glslang::TShader::Includer {
public:
    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t depth) override
    {
        const std::string header = headerName != nullptr ? headerName : "";
        std::string directory = includerName != nullptr ? includerName : "";
        const size_t slash = directory.find_last_of("\\/");
        if (depth > maxIncludeDepth || slash == std::string::npos || !isConfinedName(header)) {
            return nullptr;
        }
        const std::string path = directory.substr(0, slash + 1) + header;
        std::unique_ptr<std::string> text = readDiskFile(path);
        if (!text) {
            return nullptr;
        }
        auto result = std::make_unique<IncludeResult>(path, text->data(), text->size(), text.get());
        text.release();
        return result.release();
    }

    IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t depth) override
    {
        return includeLocal(headerName, includerName, depth);
    }

    void releaseInclude(IncludeResult* result) override
    {
        if (result != nullptr) {
            delete static_cast<std::string*>(result->userData);
            delete result;
        }
    }
};

std::mutex compilerLock;

void initializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

[[noreturn]] void fail(const char* place, const std::string& log)
{
    throw System::Exception::fromMessage(place, "D3DCompile() failed", log);
}

} // namespace

std::vector<uint32_t> compileHlsl(ShaderStage stage, const char* sourceName, const char* text, const char* entryPoint,
                                  const char* place)
{
    initializeOnce();
    std::lock_guard lock(compilerLock);
    const EShLanguage language = stage == ShaderStage::Vertex  ? EShLangVertex
                                 : stage == ShaderStage::Pixel ? EShLangFragment
                                                               : EShLangCompute;
    glslang::TShader shader(language);
    const char* names[] = {sourceName != nullptr ? sourceName : ""};
    shader.setStringsWithLengthsAndNames(&text, nullptr, names, 1);
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_3);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    const bool vertex = stage == ShaderStage::Vertex;
    shader.setShiftBinding(glslang::EResTexture, vertex ? Binding::vertexTexture : Binding::texture);
    shader.setShiftBinding(glslang::EResSampler, vertex ? Binding::vertexSampler : Binding::sampler);
    shader.setShiftBinding(glslang::EResUbo, vertex ? Binding::vertexConstantBuffer : Binding::constantBuffer);
    shader.setShiftBinding(glslang::EResImage, Binding::unorderedAccess);
    shader.setShiftBinding(glslang::EResUav, Binding::unorderedAccess);
    const EShMessages messages =
        static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);
    FileIncluder includer;
    if (!shader.parse(GetDefaultResources(), 100, false, messages, includer)) {
        fail(place, shader.getInfoLog());
    }
    // Scripts are compiled with warnings as errors.
    const std::string parseLog = shader.getInfoLog();
    if (parseLog.find("WARNING") != std::string::npos) {
        fail(place, parseLog);
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages) || !program.mapIO()) {
        fail(place, program.getInfoLog());
    }
    std::vector<uint32_t> spirv;
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &logger, &options);
    const std::string spvLog = logger.getAllMessages();
    if (spirv.empty()) {
        fail(place, spvLog);
    }
    return spirv;
}

} // namespace Gpu
