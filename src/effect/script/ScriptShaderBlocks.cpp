/*
 * Finds shader blocks in a script's text and compiles them into the effect's shared shader map on
 * the first lookup. scanShaderBlocks walks the lines. A line that starts with "--[[pixelshader" or
 * "--[[computeshader" opens a block: its name runs to ':' and its body to the next "]]".
 * createShaderList compiles each body under a source name built from the script's folder and name.
 * findShader builds the map once, then returns the named shader cast to the type asked for.
 */
#include "effect/script/ScriptShaderBlocks.h"

#include "effect/script/ScriptEffect.h"
#include "media/ComputeShader.h"
#include "media/PixelShader.h"
#include "system/Log.h"
#include "system/Text.h"

#include <exception>

namespace Effect {

namespace {

constexpr std::string_view pixelOpening = "--[[pixelshader";
constexpr std::string_view computeOpening = "--[[computeshader";

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isControlChar(char c)
{
    return static_cast<unsigned char>(c) < 0x20;
}

// The start of the line after the one that holds position.
size_t nextLine(std::string_view text, size_t position)
{
    while (position < text.size() && !isLineEnd(text[position])) {
        ++position;
    }
    // "\r\n", a lone "\r" and a lone "\n" each end one line.
    if (position < text.size() && text[position] == '\r') {
        ++position;
    }
    if (position < text.size() && text[position] == '\n') {
        ++position;
    }
    return position;
}

// Reads the name from position (after '@', or the opening word itself) up to ':' or a control
// character. Returns where the body starts: after the ':', else where the name ended.
size_t readName(std::string_view text, size_t position, std::string& name)
{
    size_t end = position;
    while (end < text.size() && text[end] != ':' && !isControlChar(text[end])) {
        ++end;
    }
    size_t last = end;
    // Trailing spaces are dropped. Leading spaces are kept.
    while (last > position && text[last - 1] == ' ') {
        --last;
    }
    name.assign(text.substr(position, last - position));
    // With no ':' the body starts right after the name, on the same line.
    return end < text.size() && text[end] == ':' ? end + 1 : end;
}

std::string withoutSeparators(std::string name)
{
    for (char& c : name) {
        // "a/b\\c" gives "a_b_c".
        c = c == '\\' || c == '/' ? '_' : c;
    }
    return name;
}

} // namespace

std::vector<ScriptShaderBlock> scanShaderBlocks(std::string_view text)
{
    std::vector<ScriptShaderBlock> blocks;
    size_t line = 0;
    // Only the start of each line is checked, so an opener must stand at the start of its line.
    while (line < text.size()) {
        const std::string_view rest = text.substr(line);
        const bool pixel = rest.starts_with(pixelOpening);
        const bool compute = rest.starts_with(computeOpening);
        if (!pixel && !compute) {
            line = nextLine(text, line);
            continue;
        }
        ScriptShaderBlock block;
        block.compute = compute;
        // Just after "--[[". Without an '@' the name is the opening word itself:
        // "--[[pixelshader:" is named "pixelshader", and "--[[pixelshader@blur:" is named "blur".
        const size_t word = line + 4;
        size_t nameStart = line + (compute ? computeOpening : pixelOpening).size();
        if (nameStart < text.size() && text[nameStart] == '@') {
            ++nameStart;
            while (nameStart < text.size() && text[nameStart] == ' ') {
                ++nameStart;
            }
        } else {
            nameStart = word;
        }
        const size_t body = readName(text, nameStart, block.name);
        const size_t close = text.find("]]", body);
        // A missing "]]", or an empty body, ends the whole scan, and later blocks are not found.
        if (close == std::string_view::npos || close == body) {
            break;
        }
        block.body.assign(text.substr(body, close - body));
        blocks.push_back(std::move(block));
        // Scanning resumes at the line after the one holding the "]]".
        line = nextLine(text, close);
    }
    return blocks;
}

void ScriptEffect::CommonResource::createShaderList()
{
    // Includes resolve beside the source name, so the names in it must not move it to another
    // folder; a script without a folder gets no includes.
    const std::string entry = withoutSeparators(System::wideToUtf8(name));
    // Folder "dir" and script name "a/b" give "dir\a_b". A block "blur" then compiles as
    // "dir\a_b.blur".
    const std::string prefix = directory.empty() ? entry : System::wideToUtf8(directory) + "\\" + entry;
    // The map is set before compiling, so after a failure findShader keeps the partial map and
    // does not build it again.
    shaders = std::make_shared<ShaderMap>();
    ShaderMap& map = *shaders;
    try {
        for (const ScriptShaderBlock& block : scanShaderBlocks(text)) {
            const std::string sourceName = prefix + "." + withoutSeparators(block.name);
            std::unique_ptr<::Media::ShaderBase> shader;
            if (block.compute) {
                auto compiled = std::make_unique<::Media::ComputeShader>();
                compiled->compileFromMemory(sourceName.c_str(), block.body.c_str(), block.name.c_str());
                shader = std::move(compiled);
            } else {
                auto compiled = std::make_unique<::Media::PixelShader>();
                compiled->compileFromMemory(sourceName.c_str(), block.body.c_str(), block.name.c_str());
                shader = std::move(compiled);
            }
            // When block names repeat, the first one compiled keeps the name, and later ones are
            // dropped.
            map.try_emplace(block.name, std::move(shader));
        }
    } catch (const std::exception& e) {
        System::Log::warnW("Effect::ScriptEffect::CommonResource::createShaderList",
                           L"script shader load faild [%s]\n%s", name.c_str(), System::ansiToWide(e.what()).c_str());
    }
}

template <class Shader> Shader* ScriptEffect::CommonResource::findShader(const char* shaderName)
{
    if (!shaders) {
        createShaderList();
    }
    const auto found = shaders->find(shaderName);
    // A missing name gives null, as does a block of the other kind, since the dynamic_cast fails.
    return found == shaders->end() ? nullptr : dynamic_cast<Shader*>(found->second.get());
}

Media::PixelShader* ScriptEffect::CommonResource::findPixelShader(const char* shaderName)
{
    return findShader<::Media::PixelShader>(shaderName);
}

Media::ComputeShader* ScriptEffect::CommonResource::findComputeShader(const char* shaderName)
{
    return findShader<::Media::ComputeShader>(shaderName);
}

} // namespace Effect
