// OBJ and MTL files written to a temporary folder, read through the model loader and the model
// cache: fans, groups, materials, map options, adjusted coordinates, and every error giving no model.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "core/LogCapture.h"
#include "core/Text.h"
#include "media/ModelBuffer.h"
#include "media/ModelLoaderObj.h"
#include "render/ModelCache.h"

namespace {

using Media::ModelBuffer;

class ModelFiles {
public:
    ModelFiles() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"kelvra2-model-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    std::wstring write(const std::wstring& name, const std::string& text) const {
        std::ofstream((folder + name).c_str(), std::ios::binary) << text;
        return folder + name;
    }
    std::wstring folder;
};

const char* const kQuad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n";

}  // namespace

TEST(ModelLoader, FansGroupsAndMaterials) {
    ModelFiles files;
    files.write(L"tex.png", "not read here");
    files.write(L"m.mtl",
                "newmtl red\nKd 1 0 0\nd 0.5\n"
                "newmtl blue\nKd 0 0 1\nTr 0.25\ndisp bump.png\n"
                "newmtl textured\nmap_Kd -s 1 2 3 -o 0.5 tex.png\n"
                "newmtl lost\nKd 0 1 0\nmap_Kd missing.png\n");
    files.write(L"other.mtl", "newmtl cyan\nKd 0 1 1\n");
    struct Case {
        const char* what;
        std::string obj;
        std::vector<size_t> meshVertices;  // per mesh
        std::vector<std::array<float, 4>> colors;
    } cases[] = {
        {"a four-vertex face is a fan of two", std::string(kQuad) + "f 1//1 2//1 3//1 4//1\n", {6}, {{0.5f, 0.5f, 0.5f, 1}}},
        {"five vertices give three triangles", std::string(kQuad) + "v 0 2 0\nf 1//1 2//1 3//1 4//1 5//1\n", {9}, {{0.5f, 0.5f, 0.5f, 1}}},
        {"two g lines leave one group; usemtl after faces starts another; materials before mtllib",
         std::string(kQuad) + "g a\ng b\nusemtl red\nf 1//1 2//1 3//1\nusemtl blue\nf 1//1 3//1 4//1\nmtllib m.mtl\n",
         {3, 3}, {{1, 0, 0, 0.5f}, {0, 0, 1, 0.75f}}},
        {"a g line after faces drops the material", "mtllib m.mtl\n" + std::string(kQuad) +
             "usemtl red\nf 1//1 2//1 3//1\ng next\nf 1//1 3//1 4//1\n",
         {3, 3}, {{1, 0, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 1}}},
        {"a missing texture keeps the colour", "mtllib m.mtl\n" + std::string(kQuad) + "usemtl lost\nf 1//1 2//1 3//1\n",
         {3}, {{0, 1, 0, 1}}},
        {"a material no library defines draws in the default grey",
         std::string(kQuad) + "usemtl nowhere\nf 1//1 2//1 3//1\n", {3}, {{0.5f, 0.5f, 0.5f, 1}}},
        {"one line naming two libraries", "mtllib m.mtl other.mtl\n" + std::string(kQuad) + "usemtl cyan\nf 1//1 2//1 3//1\n",
         {3}, {{0, 1, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = ModelBuffer::loadFromFile(files.write(L"a.obj", c.obj), false);
        ASSERT_TRUE(model);
        ASSERT_EQ(model->meshes.size(), c.meshVertices.size());
        for (size_t i = 0; i < c.meshVertices.size(); ++i) {
            EXPECT_EQ(model->meshes[i].vertices.size(), c.meshVertices[i]);
            EXPECT_EQ(model->meshes[i].color, c.colors[i]);
            EXPECT_EQ(model->meshes[i].scale, (std::array<float, 3>{100, 100, 100}));
            EXPECT_TRUE(model->meshes[i].texturePath.empty());
        }
    }
    // The fan around the first vertex, y turned down: (1, 2, 3) then (1, 3, 4).
    auto fan = ModelBuffer::loadFromFile(files.write(L"b.obj", std::string(kQuad) + "f 1//1 2//1 3//1 4//1\n"), false);
    ASSERT_TRUE(fan);
    const float expected[6][2] = {{0, 0}, {1, 0}, {1, -1}, {0, 0}, {1, -1}, {0, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fan->meshes[0].vertices[i].x, expected[i][0]);
        EXPECT_EQ(fan->meshes[0].vertices[i].y, expected[i][1]);
    }
    // A map with options names the file after them.
    auto textured = ModelBuffer::loadFromFile(
        files.write(L"c.obj", "mtllib m.mtl\n" + std::string(kQuad) + "usemtl textured\nf 1//1 2//1 3//1\n"), false);
    ASSERT_TRUE(textured);
    EXPECT_EQ(textured->meshes[0].texturePath, files.folder + L"tex.png");
    EXPECT_EQ(ModelBuffer::loadFromFile(files.folder + L"c.obj", false, [](const std::wstring&) { return false; })
                  ->meshes[0].texturePath, L"");
}

TEST(ModelLoader, AdjustedCoordinatesRelativeIndicesAndFaceNormals) {
    ModelFiles files;
    const std::string obj = "v 1 2 3\nv 4 5 6\nv 7 8 9\nvt 0.25 0.125\nvn 0 0 1\nf 1/1/1 2//1 3/1/1\n";
    auto plain = ModelBuffer::loadFromFile(files.write(L"t.obj", obj), false);
    auto adjusted = ModelBuffer::loadFromFile(files.folder + L"t.obj", true);
    ASSERT_TRUE(plain && adjusted);
    const auto& p = plain->meshes[0].vertices;
    const auto& a = adjusted->meshes[0].vertices;
    ASSERT_EQ(a.size(), 3u);
    for (int i = 0; i < 3; ++i) {  // (A, B, C) stored as (C, B, A) with z and v mirrored
        EXPECT_EQ(a[i].x, p[2 - i].x);
        EXPECT_EQ(a[i].y, p[2 - i].y);
        EXPECT_EQ(a[i].z, -p[2 - i].z);
        EXPECT_EQ(a[i].v, 1 - p[2 - i].v);
        EXPECT_EQ(a[i].nz, -p[2 - i].nz);
    }
    EXPECT_EQ(p[0].y, -2);
    EXPECT_EQ(p[1].u, 0);  // vertex//normal takes (0, 0)
    EXPECT_EQ(p[0].v, 0.125f);

    // Relative indices count back from the last element before the face.
    auto relative = ModelBuffer::loadFromFile(files.write(L"r.obj", "v 9 9 9\n" + std::string(kQuad) + "f -4//-1 -3//-1 -2//-1\n"), false);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->meshes[0].vertices[0].x, 0);
    EXPECT_EQ(relative->meshes[0].vertices[2].y, -1);

    // Faces without normal indices get their face normal: (0,0,0), (1,0,0), (0,1,0) turned y-down faces -z.
    auto faceNormal = ModelBuffer::loadFromFile(files.write(L"n.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1 2 3\nf 1/1 2/1 3/1\n"), false);
    ASSERT_TRUE(faceNormal);
    for (const auto& v : faceNormal->meshes[0].vertices) {
        EXPECT_EQ(v.nx, 0);
        EXPECT_EQ(v.ny, 0);
        EXPECT_EQ(v.nz, -1);
    }
}

// Numbers in every form the reader takes: signs, exponents, no leading digit, text after the
// number, hexadecimal; lines ending in CR LF, indented by tabs, the last one without a newline.
TEST(ModelLoader, NumbersAndLinesInEveryWrittenForm) {
    ModelFiles files;
    const struct {
        const char* what;
        const char* vertex;  // the first vertex line
        float x, y, z;       // its position as loaded (y turned down)
    } cases[] = {
        {"plain", "v 1 2 3", 1, -2, 3},
        {"signs and exponents", "v +1.5 -2.5e1 1E-1", 1.5f, 25, 0.1f},
        {"no leading digit", "v .5 -.25 +.125", 0.5f, 0.25f, 0.125f},
        {"text after the number", "v 1.5abc 2 3", 1.5f, -2, 3},
        {"hexadecimal", "v 0x10 0 0", 16, 0, 0},
        {"tab-indented", "\t v 4 5 6", 4, -5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string obj = std::string(c.vertex) + "\r\nv 1 0 0\r\nv 0 1 0\r\nf +1 2 -1";
        auto model = ModelBuffer::loadFromFile(files.write(L"numbers.obj", obj), false);
        ASSERT_TRUE(model);
        ASSERT_EQ(model->meshes[0].vertices.size(), 3u);
        const auto& v = model->meshes[0].vertices[0];
        EXPECT_FLOAT_EQ(v.x, c.x);
        EXPECT_FLOAT_EQ(v.y, c.y);
        EXPECT_FLOAT_EQ(v.z, c.z);
        EXPECT_EQ(model->meshes[0].vertices[2].y, -1);  // "-1": the last vertex
    }
    for (const char* bad : {"v 1e999 0 0", "v +-1 0 0", "v - 0 0", "v 1 0 0\nf 1 2 99999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ModelBuffer::loadFromFile(files.write(L"numbers.obj", std::string(bad) + "\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), false));
    }
}

TEST(ModelLoader, BadFilesGiveNoModel) {
    ModelFiles files;
    files.write(L"bad.mtl", "newmtl x\nmap_Kd -bm 2 t.png\n");
    files.write(L"noname.mtl", "newmtl\n");
    files.write(L"kd.mtl", "newmtl x\nKd 1 0\n");
    files.write(L"nomat.mtl", "Kd 1 0 0\n");
    files.write(L"d.mtl", "newmtl x\nd half\n");
    const std::string quad = kQuad;
    const struct {
        const char* what;
        std::string obj;
    } cases[] = {
        {"vertex lines only", quad},
        {"vertex index 0", quad + "f 0//1 1//1 2//1\n"},
        {"vertex index past the end", quad + "f 1//1 2//1 9//1\n"},
        {"normal index 0", quad + "f 1//0 2//1 3//1\n"},
        {"normal index past the end", quad + "f 1//1 2//2 3//1\n"},
        {"texture index past the end", quad + "f 1/4/1 2//1 3//1\n"},
        {"relative index before the first", quad + "f -9//1 2//1 3//1\n"},
        {"a face vertex that is no number", quad + "f a//1 2//1 3//1\n"},
        {"a missing library", "mtllib none.mtl\n" + quad + "f 1//1 2//1 3//1\n"},
        {"an unknown map option", "mtllib bad.mtl\n" + quad + "f 1//1 2//1 3//1\n"},
        {"newmtl without a name", "mtllib noname.mtl\n" + quad + "f 1//1 2//1 3//1\n"},
        {"Kd with two values", "mtllib kd.mtl\n" + quad + "f 1//1 2//1 3//1\n"},
        {"Kd before any newmtl", "mtllib nomat.mtl\n" + quad + "f 1//1 2//1 3//1\n"},
        {"d without a number", "mtllib d.mtl\n" + quad + "f 1//1 2//1 3//1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ModelBuffer::loadFromFile(files.write(L"bad.obj", c.obj), false));
    }
    // Text in UTF-16 is refused by name; a UTF-8 byte-order mark is no keyword.
    std::string wide = "\xff\xfe";
    for (char c : quad + "f 1//1 2//1 3//1\n") wide += std::string{c, '\0'};
    std::string message;
    try {
        Media::ModelLoaderObj().loadFromFile(files.write(L"wide.obj", wide), false, {});
    } catch (const std::exception& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("unsupported text encoding"), std::string::npos) << message;
    auto bom = ModelBuffer::loadFromFile(files.write(L"bom.obj", "\xef\xbb\xbf" + quad + "f 1//1 2//1 3//1\n"), false);
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom->meshes[0].vertices.size(), 3u);
    EXPECT_FALSE(ModelBuffer::loadFromFile(files.folder + L"missing.obj", false));
    EXPECT_FALSE(ModelBuffer::loadFromFile(files.write(L"good.txt", quad + "f 1//1 2//1 3//1\n"), false));
    EXPECT_TRUE(ModelBuffer::isModelFile(L"C:\\a\\B.OBJ"));
    EXPECT_FALSE(ModelBuffer::isModelFile(L"C:\\a\\b.objx"));
}

// Indices naming no element fail the load with the index as written and its line, before any
// corner is read (a face without normals reads all three of its corners for its normal).
TEST(ModelLoader, IndicesOutsideTheListsNameTheirLine) {
    ModelFiles files;
    const struct {
        const char* face;    // the face on line 5, after the four vertices
        const char* named;   // what the message names
        bool adjust;
    } cases[] = {
        {"f 1 2 99999", "99999 (line 5)", false},
        {"f 1 2 99999", "99999 (line 5)", true},
        {"f 99999 1 2", "99999 (line 5)", false},
        {"f 1 2 2147483647", "2147483647 (line 5)", false},
        {"f 1 2 -2147483648", "-2147483648 (line 5)", false},
        {"f 1 2 2147483648", "(line 5)", false},
        {"f 1/7 2/1 3/1", "invalid texture index", false},
        {"f 1//1 2//3 3//1", "3 (line 5)", false},
        {"f 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 99", "\n5 (line 5)",
         false},
    };
    const std::string quad = std::string(kQuad) + "vt 0 0\n";  // "vn" and "vt" after the four vertices
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const auto path = files.write(L"index.obj", quad.substr(0, quad.find("vn")) + std::string(c.face) + "\n" +
                                                        quad.substr(quad.find("vn")));
        std::string message;
        try {
            Media::ModelLoaderObj().loadFromFile(path, c.adjust, {});
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_FALSE(ModelBuffer::loadFromFile(path, c.adjust));
    }
    // A positive index may name a vertex written after its face.
    EXPECT_TRUE(ModelBuffer::loadFromFile(files.write(L"later.obj", "v 0 0 0\nf 1 2 3\nv 1 0 0\nv 0 1 0\n"), false));
}

TEST(ModelCache, OneEntryPerFileAndAdjustFlag) {
    ModelFiles files;
    const auto path = files.write(L"cached.obj", std::string(kQuad) + "f 1//1 2//1 3//1 4//1\n");
    Cache::ModelCache cache;
    EXPECT_EQ(Cache::ModelCache::makeKey(path, true).name, L"*" + path);
    EXPECT_EQ(Cache::ModelCache::makeKey(path, false).name, path);
    auto plain = cache.get(path, false);
    auto adjusted = cache.get(path, true);
    ASSERT_TRUE(plain && adjusted);
    EXPECT_NE(plain, adjusted);
    EXPECT_EQ(cache.get(path, false), plain);
    EXPECT_EQ(cache.get(path, true), adjusted);
    EXPECT_EQ(adjusted->meshes[0].vertices[0].z, -0.0f);
    EXPECT_EQ(plain->getDataSize(), 6u * 32);
    EXPECT_FALSE(cache.get(files.folder + L"none.obj", false));
}

// A model that could not be read is read again at the next get: a file held open by another
// program loads once it is let go, though its write time and size never changed. Its failure is
// reported once.
TEST(ModelCache, AFailedModelIsReadAgainAtTheNextGet) {
    ModelFiles files;
    LogCapture log;
    const auto path = files.write(L"held.obj", std::string(kQuad) + "f 1//1 2//1 3//1 4//1\n");
    Cache::ModelCache cache;
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(cache.get(path, false));
    EXPECT_FALSE(cache.get(path, false));
    CloseHandle(held);
    auto model = cache.get(path, false);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->getDataSize(), 6u * 32);
    int failures = 0;
    for (const auto& line : log.lines()) failures += line.find("model file load failed") != std::string::npos;
    EXPECT_EQ(failures, 1);
}

// A model drawn without its texture, kept by no cache and so read at every get, says so once for
// each version of its file: again once the file is written again.
TEST(ModelCache, AModelDrawnInPartIsReportedOncePerVersionOfItsFile) {
    ModelFiles files;
    LogCapture log;
    files.write(L"part.mtl", "newmtl lost\nmap_Kd missing.png\n");
    const std::string obj = "mtllib part.mtl\n" + std::string(kQuad) + "usemtl lost\nf 1//1 2//1 3//1\n";
    const auto path = files.write(L"part.obj", obj);
    Cache::ModelCache cache;
    cache.setCacheSize(0);
    auto reports = [&] {
        int n = 0;
        for (const auto& line : log.lines()) n += line.find("model drawn in part") != std::string::npos;
        return n;
    };
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache.get(path, false));
    EXPECT_EQ(reports(), 1);
    files.write(L"part.obj", obj + "\n");  // another size and write time
    ASSERT_TRUE(cache.get(path, false));
    EXPECT_EQ(reports(), 2);
    cache.setCacheSize(64);  // the setting is stored when the cache goes
}

// Faces of one or two vertices draw nothing and are skipped; text read in blocks keeps lines
// that straddle two blocks whole; models past the limits are refused, naming the limit.
TEST(ModelLoader, ShortFacesLongFilesAndLimits) {
    ModelFiles files;
    LogCapture log;
    auto skipped = ModelBuffer::loadFromFile(
        files.write(L"short.obj", std::string(kQuad) + "f 1//1\nf 1//1 2//1\nf 1//1 2//1 3//1\nf 2//1\n"), false);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->meshes[0].vertices.size(), 3u);
    int warnings = 0;
    for (const auto& line : log.lines()) warnings += line.find("faces of fewer than 3 vertices skipped") != std::string::npos;
    EXPECT_EQ(warnings, 1) << "one warning for the file";
    EXPECT_TRUE(log.containsAcrossLines("short.obj (3 faces, the first at line 6)"));

    // About 3 MB of vertex lines of uneven length, then one face per vertex triple.
    std::string big;
    const int count = 120000;
    for (int i = 0; i < count; ++i) big += "v " + std::to_string(i) + " 0." + std::string(size_t(i % 7), '5') + " 1\n";
    for (int i = 1; i + 2 <= count; i += 3)
        big += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    auto model = ModelBuffer::loadFromFile(files.write(L"big.obj", big), false);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes[0].vertices.size(), size_t(count));
    EXPECT_EQ(model->meshes[0].vertices[count - 1].x, float(count - 1));

    auto messageOf = [&](const std::wstring& name, const std::string& text) {
        try {
            Media::ModelLoaderObj().loadFromFile(files.write(name, text), false, {});
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    };
    // One triangle past the limit, as fans of three lines.
    const uint32_t perLine = Media::ModelLoaderObj::kMaxTriangles / 3 + 1;
    std::string fan = "f";
    for (uint32_t i = 0; i < perLine + 2; ++i) fan += i % 3 == 0 ? " 1" : i % 3 == 1 ? " 2" : " 3";
    fan += "\n";
    const std::string message = messageOf(L"huge.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + fan + fan + fan);
    EXPECT_NE(message.find("too many triangles"), std::string::npos) << message;
    EXPECT_NE(message.find("line 6 (largest 4000000)"), std::string::npos) << message;
    const std::string line = messageOf(L"line.obj", "# " + std::string(17 << 20, 'x'));
    EXPECT_NE(line.find("line too long"), std::string::npos) << line.substr(0, 200);
}
