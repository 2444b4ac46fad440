/*
 * Reads a Wavefront OBJ model and its MTL material libraries into a ModelBuffer. loadModel checks
 * the extension and builds a loader. loadFromFile resets the state and feeds every line through
 * readLines to parseObjLine, which collects positions, normals, texture coordinates and
 * triangulated faces into groups and reads each mtllib file into materials_ where it is met.
 * buildModel then turns every group into a mesh: it resolves indices, materials and textures,
 * fills missing normals from each triangle and, with adjust, mirrors the model. Failures throw,
 * and loadModel turns them into an empty result.
 */
#include "media/ModelLoaderObj.h"

#include "media/ModelBuffer.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberParse.h"
#include "system/Text.h"

#include <windows.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace Media {

namespace {

constexpr char loadPlace[] = "Media::ModelLoaderObj::loadFromFile";

// Any byte above space counts, including UTF-8 bytes; space, tab and control bytes end a word.
bool isKeywordChar(char c)
{
    return static_cast<unsigned char>(c) > ' ';
}

// Calls handle(keyword, rest) for every non-empty line; a CR before the line end is dropped.
template <class Handler> void readLines(std::istream& stream, Handler&& handle)
{
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string_view text(line);
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            continue;
        }
        size_t end = start;
        while (end < text.size() && isKeywordChar(text[end])) {
            ++end;
        }
        std::string_view rest = text.substr(end);
        // Only one space is dropped; mtllib and map_Kd take the rest as a path, so further spaces,
        // trailing ones included, stay in it.
        if (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
        // Comment lines and unknown keywords reach the handler too and are ignored there.
        handle(text.substr(start, end - start), rest);
    }
}

// Values at spaces; the list ends at a tab or other control character.
std::vector<std::string_view> splitValues(std::string_view rest)
{
    // "1 2\t# x" gives {"1", "2"}.
    std::vector<std::string_view> values;
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ') {
            ++i;
            continue;
        }
        if (!isKeywordChar(rest[i])) {
            break;
        }
        const size_t start = i;
        while (i < rest.size() && isKeywordChar(rest[i])) {
            ++i;
        }
        values.push_back(rest.substr(start, i - start));
    }
    return values;
}

// A number the model needs: a file where it does not read fails with the conversion's text.
template <typename T> T required(const System::NumberResult<T>& parsed, const char* name, std::string_view text)
{
    if (parsed.error == System::NumberError::noNumber) {
        throw System::Exception::fromMessage(loadPlace, (std::string("invalid ") + name + " argument").c_str(),
                                             std::string(text));
    }
    if (parsed.error == System::NumberError::outOfRange) {
        throw System::Exception::fromMessage(loadPlace, (std::string(name) + " argument out of range").c_str(),
                                             std::string(text));
    }
    return parsed.value;
}

float toFloat(std::string_view text)
{
    return required(System::parseLeadingFloat(text), "stof", text);
}

// Indices are 1-based in the file; the range check comes later, so nothing overflows here.
int64_t toIndex(std::string_view text)
{
    const long long index = required(System::parseLeadingInt64(text), "stoll", text);
    // The least index stays as it is: it is refused as negative all the same.
    return index == LLONG_MIN ? index : index - 1;
}

std::wstring toWidePath(std::string_view text)
{
    // Bytes that are not valid UTF-8 are read in the ANSI code page instead.
    const bool validUtf8 = text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                               static_cast<int>(text.size()), nullptr, 0) > 0;
    return validUtf8 ? System::utf8ToWide(text) : System::ansiToWide(text);
}

std::ifstream openStream(std::wstring path)
{
    System::FileName::expandVariable(path);
    // Binary mode keeps the CR, which readLines strips.
    return std::ifstream(std::filesystem::path(path), std::ios::binary);
}

} // namespace

bool ModelLoaderObj::canLoadFile(const std::wstring& path)
{
    return System::FileName::getExtension(path) == L"obj";
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::loadModel(const std::wstring& path, bool adjust,
                                                       const TextureCheck& textureCheck)
{
    // Other extensions and every failure return an empty pointer. An unknown material name throws
    // std::out_of_range in buildModel and reaches the second handler, which logs the path.
    if (!canLoadFile(path)) {
        return {};
    }
    try {
        return ModelLoaderObj(adjust, textureCheck).loadFromFile(path);
    } catch (const System::Exception&) {
        // Logged when it was made.
    } catch (const std::exception& e) {
        System::Log::errorW(loadPlace, L"obj file read failed : %s (%hs)", path.c_str(), e.what());
    }
    return {};
}

ModelLoaderObj::ModelLoaderObj(bool adjust, TextureCheck textureCheck)
    : adjust_(adjust), textureCheck_(std::move(textureCheck))
{
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::loadFromFile(const std::wstring& path)
{
    std::ifstream stream = openStream(path);
    if (!stream) {
        throw System::Exception::fromMessage(loadPlace, "obj file read failed");
    }
    // Relative mtllib and texture paths are resolved against baseFolder_; the clears let one
    // loader read another file.
    baseFolder_ = System::FileName::getDirectory(path) + L"\\";
    positions_.clear();
    textureCoordinates_.clear();
    normals_.clear();
    groups_.clear();
    materials_.clear();
    currentMaterial_ = nullptr;
    // Materials are looked up only in buildModel, so an mtllib line may come after the usemtl
    // lines that use it.
    readLines(stream, [this](std::string_view keyword, std::string_view rest) { parseObjLine(keyword, rest); });
    return buildModel();
}

ModelLoaderObj::Group& ModelLoaderObj::startGroup()
{
    // The reference is used at once, as a later emplace_back may move the groups.
    return groups_.emplace_back();
}

void ModelLoaderObj::parseObjLine(std::string_view keyword, std::string_view rest)
{
    if (keyword == "v" || keyword == "vn") {
        const auto values = splitValues(rest);
        if (values.size() >= 3) {
            // y is negated for positions and normals alike; lines with fewer than three values are
            // skipped and take no index.
            const Float3 value{toFloat(values[0]), -toFloat(values[1]), toFloat(values[2])};
            (keyword == "v" ? positions_ : normals_).push_back(value);
        }
    } else if (keyword == "vt") {
        const auto values = splitValues(rest);
        if (values.size() >= 2) {
            // Only u and v are kept.
            textureCoordinates_.push_back({toFloat(values[0]), toFloat(values[1])});
        }
    } else if (keyword == "f") {
        // Faces before any g or usemtl open a group with no material.
        Group& group = groups_.empty() ? startGroup() : groups_.back();
        const auto values = splitValues(rest);
        // A fan from the first corner.
        for (size_t i = 1; i + 1 < values.size(); ++i) {
            // "f 1 2 3 4" gives triangles 1 2 3 and 1 3 4; fewer than three values add nothing.
            group.corners.push_back(parseCorner(values[0]));
            group.corners.push_back(parseCorner(values[i]));
            group.corners.push_back(parseCorner(values[i + 1]));
        }
    } else if (keyword == "g") {
        // A named g opens a group only when the current one has faces, so consecutive g lines
        // share a group.
        if (!splitValues(rest).empty() && (groups_.empty() || !groups_.back().corners.empty())) {
            startGroup();
        }
    } else if (keyword == "usemtl") {
        const auto values = splitValues(rest);
        if (!values.empty()) {
            // An empty current group is reused, otherwise a new one opens. A group later opened by
            // g has no material, so its faces take the default colour.
            Group& group = groups_.empty() || !groups_.back().corners.empty() ? startGroup() : groups_.back();
            group.material = values[0];
        }
    } else if (keyword.starts_with("m")) {
        // Any keyword starting with m lands here; parseMaterial acts only on mtllib.
        parseMaterial(keyword, rest);
    }
}

ModelLoaderObj::Corner ModelLoaderObj::parseCorner(std::string_view text)
{
    // Fields end at "/" or a control character.
    auto takeField = [&text]() {
        size_t end = 0;
        while (end < text.size() && text[end] != '/' && isKeywordChar(text[end])) {
            ++end;
        }
        const std::string_view field = text.substr(0, end);
        text.remove_prefix(end);
        if (!text.empty() && text.front() == '/') {
            text.remove_prefix(1);
        }
        return field;
    };
    Corner corner;
    // "5/2/7" gives vertex 4, texture 1 and normal 6; in "5//7" the empty middle field leaves the
    // texture as it was; fields past the third are not read.
    corner.vertex = toIndex(takeField());
    const std::string_view textureField = takeField();
    if (!textureField.empty()) {
        corner.texture = toIndex(textureField);
    }
    // Corners without a normal get the face's own normal when the model is built.
    const std::string_view normalField = takeField();
    if (!normalField.empty()) {
        corner.normal = toIndex(normalField);
    }
    return corner;
}

void ModelLoaderObj::parseMaterial(std::string_view keyword, std::string_view rest)
{
    if (keyword != "mtllib") {
        return;
    }
    // The whole rest, spaces included, is the file name; a library that cannot be opened fails the
    // load.
    std::ifstream stream = openStream(baseFolder_ + toWidePath(rest));
    if (!stream) {
        throw System::Exception::fromMessage("Media::ModelLoaderObj::parseMaterial", "mtllib file read failed");
    }
    // Attributes before this library's first newmtl then throw instead of changing a material from
    // an earlier file.
    currentMaterial_ = nullptr;
    readLines(stream, [this](std::string_view key, std::string_view text) { parseMaterialLine(key, text); });
}

ModelLoaderObj::Material& ModelLoaderObj::getCurrentMaterial()
{
    if (!currentMaterial_) {
        throw System::Exception::fromMessage("Media::ModelLoaderObj::getCurrentMaterial", "invalid material");
    }
    return *currentMaterial_;
}

void ModelLoaderObj::parseMaterialLine(std::string_view keyword, std::string_view rest)
{
    if (keyword == "newmtl") {
        const auto values = splitValues(rest);
        if (values.empty()) {
            throw System::Exception::fromMessage("Media::ModelLoaderObj::parseMaterialNew", "invalid newmtl params");
        }
        // A repeated name returns the existing entry, so its later lines overwrite earlier values.
        currentMaterial_ = &materials_[std::string(values[0])];
    } else if (keyword == "Kd") {
        Material& material = getCurrentMaterial();
        const auto values = splitValues(rest);
        if (values.size() < 3) {
            throw System::Exception::fromMessage("Media::ModelLoaderObj::parseMaterialK", "invalid Kd params");
        }
        for (int i = 0; i < 3; ++i) {
            material.color[i] = toFloat(values[i]);
        }
    } else if (keyword == "d" || keyword == "Tr") {
        Material& material = getCurrentMaterial();
        // The whole rest is read as one number; Tr 0.25 sets alpha to 0.75.
        const float value = toFloat(rest);
        material.color[3] = keyword == "d" ? value : 1.0f - value;
    } else if (keyword == "map_Kd") {
        Material& material = getCurrentMaterial();
        // Options are consumed one at a time; what remains, spaces included, becomes the texture
        // file name.
        while (!rest.empty() && rest.front() == '-') {
            rest = parseMaterialMapOption(rest);
        }
        material.texture = rest;
    }
}

std::string_view ModelLoaderObj::parseMaterialMapOption(std::string_view text)
{
    auto skipSpaces = [&text] {
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
    };
    // Drops the dash; spaces may follow it, and names other than o, s and t fail the load.
    text.remove_prefix(1);
    skipSpaces();
    size_t end = 0;
    while (end < text.size() && isKeywordChar(text[end])) {
        ++end;
    }
    const std::string_view name = text.substr(0, end);
    if (name != "o" && name != "s" && name != "t") {
        throw System::Exception::fromMessage("Media::ModelLoaderObj::parseMaterialMapOption", "invalid map option");
    }
    text.remove_prefix(end);
    // Offset, scale and turbulence are read past and not used.
    for (int i = 0; i < 3; ++i) {
        skipSpaces();
        size_t length = 0;
        while (length < text.size() && isKeywordChar(text[length])) {
            ++length;
        }
        // At most three numbers are consumed, so "-s 2 2 2 map.png" leaves "map.png"; the first
        // token that does not read as a number stops early and is left for the caller.
        if (!System::parseLeadingFloat(text.substr(0, length)).ok()) {
            break;
        }
        text.remove_prefix(length);
        if (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
    }
    return text;
}

std::wstring ModelLoaderObj::findTexture(const Material& material) const
{
    if (material.texture.empty()) {
        return {};
    }
    const std::wstring path = baseFolder_ + toWidePath(material.texture);
    // Without textureCheck_ every extension passes; a rejected extension or a missing file logs a
    // warning and leaves the texture empty.
    const bool readable = !textureCheck_ || textureCheck_(System::FileName::getExtension(path));
    if (readable && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return path;
    }
    System::Log::warnW(loadPlace, L"map file not available : %s", path.c_str());
    return {};
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::buildModel() const
{
    std::vector<ModelMesh> meshes;
    // Each group becomes a mesh in file order, even one without faces, which has no vertices; only
    // a file with no groups at all fails.
    meshes.reserve(groups_.size());
    for (const Group& group : groups_) {
        ModelMesh& mesh = meshes.emplace_back();
        if (!group.material.empty()) {
            // An unknown material fails the whole load.
            const Material& material = materials_.at(group.material);
            std::copy(std::begin(material.color), std::end(material.color), mesh.color.begin());
            mesh.texture = findTexture(material);
        }
        mesh.vertices.resize(group.corners.size());
        for (size_t i = 0; i < group.corners.size(); ++i) {
            const Corner& corner = group.corners[i];
            // File indices of 0 or below become negative here and are refused.
            if (corner.vertex < 0 || corner.vertex >= static_cast<int64_t>(positions_.size())) {
                throw System::Exception::fromMessageFormat(loadPlace, "invalid vertex index", L"%lld",
                                                           static_cast<long long>(corner.vertex));
            }
            ModelVertex& vertex = mesh.vertices[i];
            const Float3& position = positions_[corner.vertex];
            vertex.x = position.x;
            vertex.y = position.y;
            vertex.z = position.z;
            vertex.u = 0.0f;
            vertex.v = 0.0f;
            // Texture indices are checked only from above; a negative one leaves u and v at 0.
            if (corner.texture >= static_cast<int64_t>(textureCoordinates_.size())) {
                throw System::Exception::fromMessageFormat(loadPlace, "invalid texture index", L"%lld",
                                                           static_cast<long long>(corner.texture));
            }
            if (corner.texture >= 0) {
                vertex.u = textureCoordinates_[corner.texture].u;
                vertex.v = textureCoordinates_[corner.texture].v;
            }
            // Missing normals are filled from the triangle below.
            if (corner.normal != missingIndex) {
                if (corner.normal < 0 || corner.normal >= static_cast<int64_t>(normals_.size())) {
                    throw System::Exception::fromMessageFormat(loadPlace, "invalid normal index", L"%lld",
                                                               static_cast<long long>(corner.normal));
                }
                const Float3& normal = normals_[corner.normal];
                vertex.nx = normal.x;
                vertex.ny = normal.y;
                vertex.nz = normal.z;
            }
        }
        // Corners come in threes; a triangle corner without a normal takes the face's.
        for (size_t i = 0; i + 2 < group.corners.size(); i += 3) {
            ModelVertex* corners = &mesh.vertices[i];
            // Positions are stored with y negated, which turns the winding: b - a and c - a
            // cross the other way round.
            const float ax = corners[1].x - corners[0].x, ay = corners[1].y - corners[0].y,
                        az = corners[1].z - corners[0].z;
            const float bx = corners[2].x - corners[0].x, by = corners[2].y - corners[0].y,
                        bz = corners[2].z - corners[0].z;
            // Corners (0,0,0), (1,0,0) and (0,1,0) give a = (1,0,0), b = (0,1,0) and n = (0,0,-1).
            float nx = by * az - bz * ay, ny = bz * ax - bx * az, nz = bx * ay - by * ax;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (length > 0.0f && std::isfinite(length)) {
                nx /= length;
                ny /= length;
                nz /= length;
            } else {
                nx = 0.0f;
                ny = 0.0f;
                nz = -1.0f;
            }
            for (int k = 0; k < 3; ++k) {
                if (group.corners[i + k].normal == missingIndex) {
                    corners[k].nx = nx;
                    corners[k].ny = ny;
                    corners[k].nz = nz;
                }
            }
        }
        // Mirrors z and flips v. Reversing the whole list reverses both the triangle order and the
        // corners of each triangle, which restores the winding that the mirror turns: corners a b
        // c d e f become triangles f e d and c b a.
        if (adjust_) {
            std::reverse(mesh.vertices.begin(), mesh.vertices.end());
            for (ModelVertex& vertex : mesh.vertices) {
                vertex.z = -vertex.z;
                vertex.nz = -vertex.nz;
                vertex.v = 1.0f - vertex.v;
            }
        }
    }
    if (meshes.empty()) {
        throw System::Exception::fromMessage(loadPlace, "no model object");
    }
    return std::make_shared<ModelBuffer>(std::move(meshes));
}

} // namespace Media
