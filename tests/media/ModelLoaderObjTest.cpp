/*
 * Tests the OBJ loader by writing OBJ and MTL text into a temporary install, loading it with
 * ModelLoaderObj::loadModel and checking mesh vertices, normals, colours and texture paths. Valid
 * input must give meshes, while broken, hostile or cut input must give no model and exactly one
 * ERROR log line, counted through a log capture. The fixture's write always writes the material
 * file, even when empty, before model.obj, so each load sees a fresh pair of files under the same
 * names.
 */
#include "media/ModelLoaderObj.h"

#include "media/ModelBuffer.h"
#include "support/LogCapture.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Media::ModelBuffer;
using Media::ModelLoaderObj;
using Media::ModelMesh;
using Media::ModelVertex;

// Four corners of a unit square, one texture coordinate for each, and a single normal along +z;
// faces index them from 1.
const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "vn 0 0 1\n";

class ModelLoaderObjTest : public ::testing::Test {
protected:
    // The material file is written even when empty, so an "mtllib m.mtl" line always finds it.
    std::wstring write(const std::string& obj, const std::string& mtl = {}, const wchar_t* mtlName = L"m.mtl")
    {
        TempInstall::write(install.install() / mtlName, mtl);
        const auto path = install.install() / L"model.obj";
        TempInstall::write(path, obj);
        return path.wstring();
    }
    std::shared_ptr<ModelBuffer> load(const std::string& obj, const std::string& mtl = {}, bool adjust = false)
    {
        return ModelLoaderObj::loadModel(write(obj, mtl), adjust);
    }

    TempInstall install;
};

// Positions of a mesh's corners, y as read (the reader negates it).
std::vector<std::array<float, 3>> positions(const ModelMesh& mesh)
{
    std::vector<std::array<float, 3>> result;
    for (const ModelVertex& v : mesh.vertices) {
        // Lets expected positions be written as they appear in the OBJ text.
        result.push_back({v.x, -v.y, v.z});
    }
    return result;
}

TEST_F(ModelLoaderObjTest, FacesFanFromTheirFirstCorner)
{
    // A four-corner face fans into triangles (1, 2, 3) and (1, 3, 4), six vertices in all.
    const auto model = load(square + "f 1/1/1 2/2/1 3/3/1 4/4/1\n");
    ASSERT_TRUE(model);
    ASSERT_EQ(model->getMeshes().size(), 1u);
    const ModelMesh& mesh = model->getMeshes()[0];
    const std::vector<std::array<float, 3>> expected = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},
                                                        {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_EQ(positions(mesh), expected);
    EXPECT_FLOAT_EQ(mesh.vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[2].v, 1.0f);
    // Normals are negated in y as well, so a y of 0 reads back as -0.
    EXPECT_FLOAT_EQ(mesh.vertices[0].ny, -0.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].nz, 1.0f);
    // With no material the mesh takes mid grey, opaque.
    EXPECT_EQ(mesh.color, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(mesh.scale, (std::array<float, 3>{100.0f, 100.0f, 100.0f}));
    // Six vertices at 32 bytes each.
    EXPECT_EQ(model->getCacheSize(), 6 * 32);
}

// Common files leave normals out; those corners take the face's normal, which points as a file's
// own normal for a counter-clockwise face would (the y flip applied).
TEST_F(ModelLoaderObjTest, CornersWithoutNormalsTakeTheFaceNormal)
{
    // Corners without a normal index: none at all, position and texture only, and a mix where just
    // the first corner names normal 1, which is +z itself.
    for (const char* face : {"f 1 2 3\n", "f 1/1 2/2 3/3\n", "f 1//1 2 3\n"}) {
        const auto model = load(square + face);
        ASSERT_TRUE(model) << face;
        const ModelMesh& mesh = model->getMeshes()[0];
        ASSERT_EQ(mesh.vertices.size(), 3u);
        for (const ModelVertex& v : mesh.vertices) {
            EXPECT_FLOAT_EQ(v.nx, 0.0f) << face;
            // The y flip can give -0, hence the absolute value.
            EXPECT_FLOAT_EQ(std::abs(v.ny), 0.0f) << face;
            EXPECT_FLOAT_EQ(v.nz, 1.0f) << face;
        }
    }
}

TEST_F(ModelLoaderObjTest, AdjustReversesCornersNegatesZAndFlipsV)
{
    // With adjust, vt 0.25 becomes v 0.75 (1 - 0.25), and the normal (0, 1, 1) has y negated by
    // the reader and z by adjust, giving -1 and -1.
    const auto model = load("v 0 0 1\nv 1 0 2\nv 0 1 3\nvt 0 0.25\nvn 0 1 1\nf 1/1/1 2/1/1 3/1/1\n", {}, true);
    ASSERT_TRUE(model);
    const ModelMesh& mesh = model->getMeshes()[0];
    // Corner order reversed and z negated: the third corner (0, 1, 3) comes first as (0, 1, -3).
    const std::vector<std::array<float, 3>> expected = {{0, 1, -3}, {1, 0, -2}, {0, 0, -1}};
    EXPECT_EQ(positions(mesh), expected);
    for (const ModelVertex& v : mesh.vertices) {
        EXPECT_FLOAT_EQ(v.v, 0.75f);
        EXPECT_FLOAT_EQ(v.ny, -1.0f);
        EXPECT_FLOAT_EQ(v.nz, -1.0f);
    }
}

struct MaterialCase {
    const char* name;
    std::string obj;
    std::string mtl;
    // Meshes' colours in order; empty: the load fails.
    std::vector<std::array<float, 4>> colors;
};

TEST_F(ModelLoaderObjTest, GroupsAndMaterials)
{
    const std::string red = "newmtl red\nKd 1 0 0\n";
    const std::string blue = "newmtl blue\nKd 0 0 1\nd 0.5\n";
    const std::string face = "f 1/1/1 2/2/1 3/3/1\n";
    // A later usemtl before any face replaces the earlier one, so one blue mesh with alpha 0.5
    // from d; Tr 0.75 gives alpha 0.25, as 1 - Tr.
    const MaterialCase cases[] = {
        {"usemtl twice before faces", "mtllib m.mtl\nusemtl red\nusemtl blue\n" + face, red + blue, {{0, 0, 1, 0.5f}}},
        {"usemtl after faces starts a mesh",
         "mtllib m.mtl\nusemtl red\n" + face + "usemtl blue\n" + face,
         red + blue,
         {{1, 0, 0, 1}, {0, 0, 1, 0.5f}}},
        {"g keeps an empty group", "g a\ng b\n" + face + "g c\n" + face, "", {{.5f, .5f, .5f, 1}, {.5f, .5f, .5f, 1}}},
        {"unknown material", "mtllib m.mtl\nusemtl green\n" + face, red, {}},
        {"d", "mtllib m.mtl\nusemtl a\n" + face, "newmtl a\nd 0.25\n", {{.5f, .5f, .5f, 0.25f}}},
        {"Tr", "mtllib m.mtl\nusemtl a\n" + face, "newmtl a\nTr 0.75\n", {{.5f, .5f, .5f, 0.25f}}},
        {"CR LF lines", "mtllib m.mtl\r\nusemtl red\r\n" + face, "newmtl red\r\nKd 1 0 0\r\n", {{1, 0, 0, 1}}},
        {"Kd without a material", "mtllib m.mtl\n" + face, "Kd 1 0 0\n", {}},
        {"Kd short", "mtllib m.mtl\n" + face, "newmtl a\nKd 1 0\n", {}},
        {"newmtl without a name", "mtllib m.mtl\n" + face, "newmtl\n", {}},
        {"missing mtllib", "mtllib none.mtl\n" + face, "", {}},
        {"map_Kd -clamp", "mtllib m.mtl\n" + face, "newmtl a\nmap_Kd -clamp on t.png\n", {}},
    };
    for (const MaterialCase& row : cases) {
        const auto model = load(square + row.obj, row.mtl);
        // Rows with no colours expect the load to fail.
        if (row.colors.empty()) {
            EXPECT_FALSE(model) << row.name;
            continue;
        }
        ASSERT_TRUE(model) << row.name;
        // One mesh for each expected colour, in file order.
        ASSERT_EQ(model->getMeshes().size(), row.colors.size()) << row.name;
        for (size_t i = 0; i < row.colors.size(); ++i) {
            EXPECT_EQ(model->getMeshes()[i].color, row.colors[i]) << row.name << " mesh " << i;
        }
    }
}

TEST_F(ModelLoaderObjTest, TextureNamesKeepSpacesAndSkipMapOptions)
{
    // The texture file must exist for its path to be kept.
    TempInstall::write(install.install() / L"my tex.png", "x");
    const std::string obj = square + "mtllib m.mtl\nusemtl a\nf 1/1/1 2/2/1 3/3/1\n";
    for (const char* line :
         {"map_Kd my tex.png\n", "map_Kd -s 2 2 1 my tex.png\n", "map_Kd -o 1 -s 2 2 my tex.png\r\n"}) {
        const auto model = load(obj, std::string("newmtl a\n") + line);
        ASSERT_TRUE(model) << line;
        // The name is resolved to a full path in the install folder.
        EXPECT_EQ(model->getMeshes()[0].texture, (install.install() / L"my tex.png").wstring()) << line;
    }
    EXPECT_EQ(ModelLoaderObj::parseMaterialMapOption("-s 2 2 1 a b.png"), "a b.png");
    EXPECT_EQ(ModelLoaderObj::parseMaterialMapOption("-t 0.5 x.png"), "x.png");
}

TEST_F(ModelLoaderObjTest, AMissingOrUnreadableTextureWarnsAndKeepsTheColour)
{
    // The file exists, but its extension is refused by the loader's predicate.
    TempInstall::write(install.install() / L"t.xyz", "x");
    const std::string obj = square + "mtllib m.mtl\nusemtl a\nf 1/1/1 2/2/1 3/3/1\n";
    for (const char* name : {"absent.png", "t.xyz"}) {
        Support::LogCapture log;
        const auto model =
            ModelLoaderObj::loadModel(write(obj, std::string("newmtl a\nKd 0 1 0\nmap_Kd ") + name + "\n"), false,
                                      [](const std::wstring& extension) { return extension == L"png"; });
        ASSERT_TRUE(model) << name;
        EXPECT_TRUE(model->getMeshes()[0].texture.empty()) << name;
        // Losing the texture keeps the material's Kd colour.
        EXPECT_EQ(model->getMeshes()[0].color, (std::array<float, 4>{0, 1, 0, 1})) << name;
        // Each missing or unusable texture gives exactly one warning.
        ASSERT_EQ(log.of("WARN").size(), 1u) << name;
        EXPECT_NE(log.of("WARN")[0].find("map file not available"), std::string::npos);
    }
}

// Hostile files: each gives no model and exactly one error line, never a crash.
TEST_F(ModelLoaderObjTest, BrokenFilesGiveNoModelAndOneError)
{
    // Negative indices, which OBJ allows as relative ones, are refused here, as are zero,
    // out-of-range and overflowing indices; 1e39 fits a double but not a float.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"no faces", "v 0 0 0\n"},
        {"vertex index 0", "v 0 0 0\nf 0 1 1\n"},
        {"vertex index past the end", square + "f 1 2 5\n"},
        {"relative index", square + "f -1 -2 -3\n"},
        {"index beyond 64 bits", square + "f 1 2 99999999999999999999999\n"},
        {"index INT_MIN", square + "f -2147483648 1 2\n"},
        {"index 2^31", square + "f 2147483648 1 2\n"},
        {"texture index past the end", square + "f 1/9/1 2/2/1 3/3/1\n"},
        {"normal index past the end", square + "f 1/1/2 2/2/1 3/3/1\n"},
        {"normal index negative", square + "f 1/1/-5 2/2/1 3/3/1\n"},
        {"not a number", "v a b c\nf 1 1 1\n"},
        {"float overflow", "v 1e999 0 0\nf 1 1 1\n"},
        {"beyond a float, not a double", "v 1e39 0 0\nf 1 1 1\n"},
        {"a lone sign", "v - 0 0\nf 1 1 1\n"},
        {"index LLONG_MIN", square + "f -9223372036854775808 1 2\n"},
        {"index a bracket", square + "f ] 1 2\n"},
        {"index a semicolon", square + "f ;1 2 3\n"},
        {"empty corner field", square + "f /1/1 2 3\n"},
        {"huge fan of unknown corners", square + "f 1 2 3" + std::string(20000, ' ') + std::string(4000, '9') + "\n"},
    };
    for (const auto& [name, obj] : cases) {
        Support::LogCapture log;
        EXPECT_FALSE(load(obj)) << name;
        // Exactly one ERROR line, so the loader stops at the first fault.
        EXPECT_EQ(log.of("ERROR").size(), 1u) << name;
    }
}

TEST_F(ModelLoaderObjTest, FilesCutAtEveryLengthNeverCrash)
{
    // The cut goes through each kind of line: group, material, and a four-corner face.
    const std::string whole = square + "mtllib m.mtl\ng a\nusemtl a\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";
    const std::string mtl = "newmtl a\nKd 0.1 0.2 0.3\nd 0.5\nmap_Kd -s 1 1 1 t.png\n";
    for (size_t length = 0; length <= whole.size(); ++length) {
        Support::LogCapture log;
        const auto model = load(whole.substr(0, length), mtl);
        // Some prefixes still form a valid model; the rule is either a model and no error or no
        // model and exactly one error.
        EXPECT_EQ(log.of("ERROR").size(), model ? 0u : 1u) << length;
    }
    for (size_t length = 0; length <= mtl.size(); ++length) {
        Support::LogCapture log;
        const auto model = load(whole, mtl.substr(0, length));
        EXPECT_EQ(log.of("ERROR").size(), model ? 0u : 1u) << length;
    }
}

TEST_F(ModelLoaderObjTest, OnlyObjFilesAreTaken)
{
    // The extension is matched without regard to case and only on the last path component.
    EXPECT_TRUE(ModelLoaderObj::canLoadFile(L"C:\\a\\b.OBJ"));
    EXPECT_FALSE(ModelLoaderObj::canLoadFile(L"C:\\a.obj\\b"));
    EXPECT_FALSE(ModelLoaderObj::canLoadFile(L"b.objx"));
    Support::LogCapture log;
    // A missing file is one error and no model.
    EXPECT_FALSE(ModelLoaderObj::loadModel((install.install() / L"absent.obj").wstring(), false));
    EXPECT_EQ(log.of("ERROR").size(), 1u);
}

} // namespace
