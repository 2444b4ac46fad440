#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Media {

class ModelBuffer;

// Reads a Wavefront OBJ file with its MTL materials into a model: geometry, texture coordinates,
// normals, diffuse colour, opacity and diffuse texture; other statements are skipped. One loader
// serves one load, on the model cache's worker.
class ModelLoaderObj {
public:
    // Whether a texture with this lower-case extension can be read (the input readers' table).
    // Without one every existing file is taken.
    using TextureCheck = std::function<bool(const std::wstring& extension)>;

    static bool canLoadFile(const std::wstring& path);
    // Adjusting the coordinates turns the model from right- to left-handed: corners in reverse
    // order, z negated, v flipped. Empty on any failure, which is logged.
    static std::shared_ptr<ModelBuffer> loadModel(const std::wstring& path, bool adjust,
                                                  const TextureCheck& textureCheck = {});

    ModelLoaderObj(bool adjust, TextureCheck textureCheck);
    // Throws on any failure: unreadable files, bad numbers or indices, unknown materials, bad
    // map options, no mesh at all.
    std::shared_ptr<ModelBuffer> loadFromFile(const std::wstring& path);

    // The map option at text (its "-"), skipped with up to three numbers; the text after them.
    static std::string_view parseMaterialMapOption(std::string_view text);

private:
    // Face corner: 0-based indices; missing ones are missingIndex. 64 bits so that any number
    // a file holds stays checkable.
    static constexpr int64_t missingIndex = INT64_MIN;
    struct Corner {
        int64_t vertex = 0;
        int64_t texture = missingIndex;
        int64_t normal = missingIndex;
    };
    struct Group {
        std::string material;
        std::vector<Corner> corners;
    };
    struct Material {
        std::string texture;
        float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    };
    struct Float3 {
        float x, y, z;
    };
    struct Float2 {
        float u, v;
    };

    void parseObjLine(std::string_view keyword, std::string_view rest);
    void parseMaterial(std::string_view keyword, std::string_view rest);
    void parseMaterialLine(std::string_view keyword, std::string_view rest);
    Material& getCurrentMaterial();
    Group& startGroup();
    static Corner parseCorner(std::string_view text);
    std::shared_ptr<ModelBuffer> buildModel() const;
    std::wstring findTexture(const Material& material) const;

    bool adjust_;
    TextureCheck textureCheck_;
    std::wstring baseFolder_;
    std::vector<Float3> positions_;
    std::vector<Float2> textureCoordinates_;
    std::vector<Float3> normals_;
    // The current group, which receives faces, is always the last one.
    std::vector<Group> groups_;
    std::unordered_map<std::string, Material> materials_;
    Material* currentMaterial_ = nullptr;
};

} // namespace Media
