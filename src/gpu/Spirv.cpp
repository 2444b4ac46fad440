/*
 * Reads and rewrites SPIR-V modules held as plain word vectors. instructions splits a module into
 * records of offset, opcode and word count after checking the header and every length, and
 * reflectSpirv and both rewriters work from that list. reflectSpirv gathers decorations, types and
 * variables in one pass, then resolves the entry point's stage inputs and each bound resource
 * through their pointer types. moveSecondTargetToIndex1 and retypeStorageImages return edited
 * copies. retypeStorageImages splits the module again for each requested binding, because its
 * earlier edits shift offsets.
 */
#include "gpu/Spirv.h"

#include "system/Exception.h"

#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>
#include <map>

namespace Gpu {

namespace {

// offset indexes the instruction's first word; count is its length in words, that word included.
struct Instruction {
    size_t offset;
    uint32_t opcode;
    uint32_t count;
};

// Instructions start after the five-word header, and each first word holds the word count in its
// high 16 bits and the opcode in its low 16. Example: a count of 4 at offset 5 puts the next
// instruction at offset 9. No instruction can sit at offset 0, so callers use 0 for "not found".
std::vector<Instruction> instructions(const std::vector<uint32_t>& words)
{
    if (words.size() < 5 || words[0] != spv::MagicNumber) {
        throw System::Exception::fromMessage("Gpu::reflectSpirv", "invalid SPIR-V module.");
    }
    std::vector<Instruction> result;
    size_t offset = 5;
    while (offset < words.size()) {
        const uint32_t count = words[offset] >> 16;
        // A zero count would never advance the loop, and a count running past the end would read
        // outside the vector.
        if (count == 0 || offset + count > words.size()) {
            throw System::Exception::fromMessage("Gpu::reflectSpirv", "invalid SPIR-V module.");
        }
        result.push_back({offset, words[offset] & 0xffff, count});
        offset += count;
    }
    return result;
}

// SPIR-V literal strings pack UTF-8 four bytes per word, lowest byte first, and end with a nul.
// used receives the words taken, counting the word with the nul, so the caller can find the
// operands that follow: "main" plus its nul takes 2 words. Without a nul, used equals count.
std::string literalString(const uint32_t* words, uint32_t count, uint32_t* used = nullptr)
{
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b) {
            const char c = static_cast<char>((words[i] >> (8 * b)) & 0xff);
            if (c == 0) {
                if (used != nullptr) {
                    *used = i + 1;
                }
                return text;
            }
            text += c;
        }
    }
    if (used != nullptr) {
        *used = count;
    }
    return text;
}

// False for the base formats that storage images may use with only the Shader capability. Any
// other format, including Unknown, needs StorageImageExtendedFormats, which retypeStorageImages
// adds when this returns true.
bool isExtendedStorageFormat(uint32_t format)
{
    switch (format) {
    case spv::ImageFormatRgba32f:
    case spv::ImageFormatRgba16f:
    case spv::ImageFormatR32f:
    case spv::ImageFormatRgba8:
    case spv::ImageFormatRgba8Snorm:
    case spv::ImageFormatRgba32i:
    case spv::ImageFormatRgba16i:
    case spv::ImageFormatRgba8i:
    case spv::ImageFormatR32i:
    case spv::ImageFormatRgba32ui:
    case spv::ImageFormatRgba16ui:
    case spv::ImageFormatRgba8ui:
    case spv::ImageFormatR32ui:
        return false;
    default:
        return true;
    }
}

} // namespace

SpirvReflection reflectSpirv(const std::vector<uint32_t>& words)
{
    const std::vector<Instruction> list = instructions(words);
    std::map<uint32_t, size_t> typeAt; // result id -> offset of its type instruction
    std::map<uint32_t, uint32_t> binding, location, builtIn;
    std::map<uint32_t, std::string> semantic;
    std::vector<uint32_t> interfaceIds;
    std::vector<uint32_t> blockStructs;
    struct Variable {
        uint32_t pointerType;
        uint32_t storage;
    };
    std::map<uint32_t, Variable> variables;
    SpirvReflection reflection;
    int entryPoints = 0;
    for (const Instruction& in : list) {
        const uint32_t* w = &words[in.offset];
        switch (in.opcode) {
        // OpEntryPoint holds the execution model, the function id, the name and then the interface
        // ids, so the name's length in words shows where the ids begin.
        case spv::OpEntryPoint: {
            ++entryPoints;
            uint32_t used = 0;
            reflection.entryPoint = literalString(w + 3, in.count - 3, &used);
            interfaceIds.assign(w + 3 + used, w + in.count);
            break;
        }
        case spv::OpExecutionMode:
            // The count check keeps a short instruction from being read past its end.
            if (w[2] == spv::ExecutionModeLocalSize && in.count >= 6) {
                reflection.localSize[0] = w[3];
                reflection.localSize[1] = w[4];
                reflection.localSize[2] = w[5];
            }
            break;
        case spv::OpDecorate:
            if (w[2] == spv::DecorationBinding) {
                binding[w[1]] = w[3];
            } else if (w[2] == spv::DecorationLocation) {
                location[w[1]] = w[3];
            } else if (w[2] == spv::DecorationBuiltIn) {
                builtIn[w[1]] = w[3];
            } else if (w[2] == spv::DecorationBlock) {
                blockStructs.push_back(w[1]);
            }
            break;
        case spv::OpDecorateString:
            if (w[2] == spv::DecorationUserSemantic) {
                semantic[w[1]] = literalString(w + 3, in.count - 3);
            }
            break;
        case spv::OpTypeInt:
        case spv::OpTypeFloat:
        case spv::OpTypeVector:
        case spv::OpTypeImage:
        case spv::OpTypeSampler:
        case spv::OpTypeStruct:
        case spv::OpTypePointer:
        case spv::OpTypeArray:
            // Only these types are indexed. A pointer to any other type (bool, matrix, runtime
            // array) makes pointee return null, which drops that input and skips that binding.
            typeAt[w[1]] = in.offset;
            break;
        case spv::OpVariable:
            variables[w[2]] = {w[1], w[3]};
            break;
        default:
            break;
        }
    }
    // With none or several entry points, entryPoint and interfaceIds would not describe one
    // function.
    if (entryPoints != 1) {
        throw System::Exception::fromMessage("Gpu::reflectSpirv", "SPIR-V module must have one entry point.");
    }
    // OpTypePointer keeps its pointee type in word 3. Returns null when either id was not indexed.
    const auto pointee = [&](uint32_t pointerType) -> const uint32_t* {
        const auto found = typeAt.find(pointerType);
        if (found == typeAt.end()) {
            return nullptr;
        }
        const auto target = typeAt.find(words[found->second + 3]);
        return target == typeAt.end() ? nullptr : &words[target->second];
    };

    for (uint32_t id : interfaceIds) {
        const auto variable = variables.find(id);
        if (variable == variables.end()) {
            continue;
        }
        const uint32_t* type = pointee(variable->second.pointerType);
        // Output variables only add their Location, in interface order; outputs without one, such
        // as builtins, add nothing.
        if (variable->second.storage == spv::StorageClassOutput && location.count(id)) {
            reflection.outputLocations.push_back(location[id]);
        }
        if (variable->second.storage != spv::StorageClassInput || type == nullptr) {
            continue;
        }
        SpirvInput input;
        input.builtIn = builtIn.count(id) != 0;
        // An input without a Location decoration, such as a builtin, reads as location 0.
        input.location = location.count(id) ? location[id] : 0;
        std::string name = semantic.count(id) ? semantic[id] : std::string();
        // Splits trailing digits off the semantic: "TEXCOORD12" gives name "TEXCOORD" and index
        // 12, and "POSITION" gives index 0. An input with no semantic gets an empty name and index
        // 0.
        size_t digits = name.size();
        while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') {
            --digits;
        }
        input.semanticIndex = digits < name.size() ? static_cast<uint32_t>(std::stoul(name.substr(digits))) : 0;
        input.semanticName = name.substr(0, digits);
        const uint32_t* scalar = type;
        input.components = 1;
        // A vector gives its component count from word 3 and its component type from word 2.
        // Arrays and structs keep one component, kind Other and 0 bits.
        if ((type[0] & 0xffff) == spv::OpTypeVector) {
            input.components = type[3];
            scalar = &words[typeAt[type[2]]];
        }
        if ((scalar[0] & 0xffff) == spv::OpTypeFloat) {
            input.scalar = ScalarKind::Float;
            input.scalarBits = scalar[2];
        } else if ((scalar[0] & 0xffff) == spv::OpTypeInt) {
            // OpTypeInt keeps its width in word 2 and its signedness in word 3.
            input.scalar = scalar[3] ? ScalarKind::Int : ScalarKind::Uint;
            input.scalarBits = scalar[2];
        }
        reflection.inputs.push_back(input);
    }

    // The map is walked in id order, and the sort after the loop makes the returned order depend
    // only on binding numbers.
    for (const auto& [id, variable] : variables) {
        if (!binding.count(id)) {
            continue;
        }
        const uint32_t* type = pointee(variable.pointerType);
        if (type == nullptr) {
            continue;
        }
        SpirvBinding entry;
        entry.binding = binding[id];
        const uint32_t op = type[0] & 0xffff;
        // OpTypeImage keeps Dim in word 3, Sampled in word 7 (1 when used with a sampler, 2 for
        // read/write storage) and the format in word 8. A 3D, cube or buffer image with a binding
        // throws below.
        if (op == spv::OpTypeImage && type[3] == spv::Dim2D && type[7] == 2) {
            entry.kind = DescriptorKind::StorageImage;
            entry.imageFormat = type[8];
        } else if (op == spv::OpTypeImage && type[3] == spv::Dim2D && type[7] == 1) {
            entry.kind = DescriptorKind::SampledImage;
        } else if (op == spv::OpTypeSampler) {
            entry.kind = DescriptorKind::Sampler;
        } else if (op == spv::OpTypeStruct &&
                   std::find(blockStructs.begin(), blockStructs.end(), type[1]) != blockStructs.end() &&
                   variable.storage == spv::StorageClassUniform) {
            entry.kind = DescriptorKind::UniformBuffer;
        } else {
            throw System::Exception::fromMessageFormat("Gpu::reflectSpirv", "unsupported shader resource type.",
                                                       L"binding = %u", entry.binding);
        }
        reflection.bindings.push_back(entry);
    }
    std::sort(reflection.bindings.begin(), reflection.bindings.end(),
              [](const SpirvBinding& a, const SpirvBinding& b) { return a.binding < b.binding; });
    return reflection;
}

// Needs Output variables decorated Location 0 and Location 1. The second decoration becomes
// Location 0, and "OpDecorate id Index 1" is inserted right after it.
std::vector<uint32_t> moveSecondTargetToIndex1(std::vector<uint32_t> words)
{
    const std::vector<Instruction> list = instructions(words);
    std::map<uint32_t, uint32_t> storage;
    for (const Instruction& in : list) {
        if (in.opcode == spv::OpVariable) {
            storage[words[in.offset + 2]] = words[in.offset + 3];
        }
    }
    // 0 means no Location 1 output was seen, since no instruction starts inside the header.
    size_t second = 0;
    bool hasFirst = false;
    for (const Instruction& in : list) {
        const uint32_t* w = &words[in.offset];
        if (in.opcode == spv::OpDecorate && w[2] == spv::DecorationLocation &&
            storage[w[1]] == spv::StorageClassOutput) {
            if (w[3] == 0) {
                hasFirst = true;
            } else if (w[3] == 1) {
                second = in.offset;
            }
        }
    }
    if (!hasFirst || second == 0) {
        return words;
    }
    const uint32_t target = words[second + 1];
    // Word 3 is the Location literal. The decoration stays 4 words long, so second + 4 is just
    // past it.
    words[second + 3] = 0;
    const uint32_t index[] = {4u << 16 | spv::OpDecorate, target, spv::DecorationIndex, 1};
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(second + 4), std::begin(index), std::end(index));
    return words;
}

// For each pair in order, finds the variable decorated with that binding and follows its pointer
// type to its image type. If the format differs, the variable gets a new UniformConstant pointer
// to an image type carrying the wanted format. A pair whose variable, pointer or image type is not
// found, or whose format already matches, changes nothing.
std::vector<uint32_t> retypeStorageImages(const std::vector<uint32_t>& source,
                                          const std::vector<std::pair<uint32_t, uint32_t>>& formats)
{
    std::vector<uint32_t> words = source;
    for (const auto& [wantedBinding, wantedFormat] : formats) {
        const std::vector<Instruction> list = instructions(words);
        // When several decorations use the binding, the last one wins. 0 is never a valid id, so
        // it marks "not found".
        uint32_t variable = 0;
        for (const Instruction& in : list) {
            const uint32_t* w = &words[in.offset];
            if (in.opcode == spv::OpDecorate && w[2] == spv::DecorationBinding && w[3] == wantedBinding) {
                variable = w[1];
            }
        }
        size_t variableAt = 0, firstFunction = 0;
        std::map<uint32_t, size_t> typeAt;
        bool hasExtended = false;
        // The capability is inserted before this offset when the new format needs it and the
        // module lacks it.
        size_t firstCapability = 0;
        for (const Instruction& in : list) {
            const uint32_t* w = &words[in.offset];
            if (in.opcode == spv::OpCapability) {
                firstCapability = firstCapability ? firstCapability : in.offset;
                hasExtended = hasExtended || w[1] == spv::CapabilityStorageImageExtendedFormats;
            } else if (in.opcode == spv::OpTypeImage || in.opcode == spv::OpTypePointer) {
                typeAt[w[1]] = in.offset;
            } else if (in.opcode == spv::OpVariable && w[2] == variable) {
                variableAt = in.offset;
            } else if (in.opcode == spv::OpFunction && firstFunction == 0) {
                firstFunction = in.offset;
            }
        }
        // The moved declarations go just before the first OpFunction, so a module without a
        // function is left alone.
        if (variable == 0 || variableAt == 0 || firstFunction == 0) {
            continue;
        }
        // typeAt yields 0 for an id it did not index. The next check therefore also skips a
        // variable whose type is not a pointer to an image.
        const size_t pointerAt = typeAt[words[variableAt + 1]];
        const size_t imageAt = typeAt[words[pointerAt + 3]];
        if (pointerAt == 0 || imageAt == 0 || words[imageAt + 8] == wantedFormat) {
            continue;
        }
        // A new image type and pointer (type ids may not repeat, so each patched binding gets its
        // own), then the variable moved after them, just before the first function.
        uint32_t& bound = words[3];
        // Word 3 of the header is the id bound, one above the largest id. Raising it here changes
        // words itself, so the header copied back at the end already carries the new bound.
        const uint32_t imageId = bound++;
        const uint32_t pointerId = bound++;
        std::vector<uint32_t> image(words.begin() + static_cast<std::ptrdiff_t>(imageAt),
                                    words.begin() + static_cast<std::ptrdiff_t>(imageAt + (words[imageAt] >> 16)));
        image[1] = imageId;
        image[8] = wantedFormat;
        // An identical image type may already exist; reuse it then, as duplicates are invalid.
        for (const auto& [id, at] : typeAt) {
            const uint32_t count = words[at] >> 16;
            if ((words[at] & 0xffff) == spv::OpTypeImage && count == image.size() &&
                std::equal(image.begin() + 2, image.end(), words.begin() + static_cast<std::ptrdiff_t>(at + 2))) {
                image.clear();
                image.push_back(id);
                break;
            }
        }
        const uint32_t usedImage = image.size() == 1 ? image[0] : imageId;
        // tail holds, in order, the new image type when one is needed, the new pointer and the
        // variable retyped to that pointer. Each id is declared before its use.
        std::vector<uint32_t> tail;
        if (image.size() > 1) {
            tail = image;
        }
        const uint32_t pointer[] = {4u << 16 | spv::OpTypePointer, pointerId, spv::StorageClassUniformConstant,
                                    usedImage};
        tail.insert(tail.end(), std::begin(pointer), std::end(pointer));
        const uint32_t variableCount = words[variableAt] >> 16;
        std::vector<uint32_t> movedVariable(words.begin() + static_cast<std::ptrdiff_t>(variableAt),
                                            words.begin() + static_cast<std::ptrdiff_t>(variableAt + variableCount));
        movedVariable[1] = pointerId;
        tail.insert(tail.end(), movedVariable.begin(), movedVariable.end());

        std::vector<uint32_t> result;
        // The two extra words leave room for the capability instruction.
        result.reserve(words.size() + tail.size() + 2);
        for (const Instruction& in : list) {
            if (in.offset == variableAt) {
                continue;
            }
            if (in.offset == firstFunction) {
                result.insert(result.end(), tail.begin(), tail.end());
            }
            if (in.offset == firstCapability && !hasExtended && isExtendedStorageFormat(wantedFormat)) {
                result.push_back(2u << 16 | spv::OpCapability);
                result.push_back(spv::CapabilityStorageImageExtendedFormats);
            }
            const size_t start = result.size();
            result.insert(result.end(), words.begin() + static_cast<std::ptrdiff_t>(in.offset),
                          words.begin() + static_cast<std::ptrdiff_t>(in.offset + in.count));
            // OpLoad holds its result type, result id and pointer. Retyping the loads from the
            // variable keeps their result type matching the image type they load through.
            if (in.opcode == spv::OpLoad && result[start + 3] == variable) {
                result[start + 1] = usedImage;
            }
        }
        // The instruction list skipped the header, so the five header words go back in front, with
        // the raised bound.
        result.insert(result.begin(), words.begin(), words.begin() + 5);
        words = std::move(result);
    }
    return words;
}

} // namespace Gpu
