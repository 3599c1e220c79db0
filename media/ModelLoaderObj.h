#pragma once
// The reader of Wavefront OBJ files and their MTL material libraries, alive for one load.
// Faces without normal indices get face normals; negative indices count back from the last
// element defined before the face, as OBJ defines them. An index that names no element fails
// the load with the index and its line. A material that no library defines draws in the default
// grey; text in UTF-16 fails the load with a message naming the encoding. A face of fewer than
// three vertices draws nothing and is skipped with one warning for the file. Models larger than
// the limits below are refused, naming the limit.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "media/ModelBuffer.h"

namespace Media {

class ModelLoaderObj {
public:
    struct FaceVertex {
        int32_t vertex = -1, texture = -1, normal = -1;  // 0-based; normal -1: a face normal
    };
    struct FaceGroup {
        std::string material;
        std::vector<FaceVertex> vertices;  // three per triangle
        std::vector<uint32_t> lines;       // the file line of each triangle's face
    };
    struct Material {
        std::string map;
        float red = 0.5f, green = 0.5f, blue = 0.5f, alpha = 1.0f;
    };

    // A model's triangles, and its elements of each kind (v, vt, vn): the vertex buffers of
    // 4,000,000 triangles take about 1 GB, CPU and GPU copies together.
    static constexpr uint32_t kMaxTriangles = 4'000'000;
    static constexpr uint32_t kMaxElements = 12'000'000;

    // The model, or throws with the reader's message.
    std::shared_ptr<ModelBuffer> loadFromFile(const std::wstring& path, bool adjustCoordinates,
                                              const ModelBuffer::TextureCheck& textureCheck);

    // The files a load of the model reads besides it: its material libraries and their texture
    // images, as far as they can be named without loading it (absolute names included).
    static std::vector<std::wstring> listReadFiles(const std::wstring& path);

    // Tokens of an argument text: runs of bytes above 0x20 split at spaces, ending at the first
    // empty token (so a tab ends the list). Fills the caller's list, reused from line to line.
    static const std::vector<std::string_view>& splitTokens(std::string_view arguments,
                                                            std::vector<std::string_view>& tokens);
    // Consumes one texture option at a '-' and answers the rest of the text.
    static std::string_view parseMaterialMapOption(std::string_view text);

private:
    void parseLine(std::string_view keyword, std::string_view arguments);
    FaceVertex parseFaceVertex(std::string_view token) const;
    void parseMaterial(std::string_view arguments);
    void parseMaterialLine(std::string_view keyword, std::string_view arguments);
    Material& getCurrentMaterial();
    // Throws, naming the index and its line, when a corner of the triangle names no element.
    void checkTriangle(const FaceGroup& group, size_t first) const;
    std::shared_ptr<ModelBuffer> buildModel(const ModelBuffer::TextureCheck& textureCheck) const;

    std::wstring folder_;
    std::vector<std::array<float, 3>> positions_;
    std::vector<std::array<float, 2>> textureCoordinates_;
    std::vector<std::array<float, 3>> normals_;
    std::vector<FaceGroup> groups_;
    std::unordered_map<std::string, Material> materials_;
    FaceGroup* currentGroup_ = nullptr;
    Material* currentMaterial_ = nullptr;
    bool adjustCoordinates_ = false;
    uint32_t line_ = 0;                     // of the OBJ file, counted from 1
    uint32_t triangles_ = 0;
    uint32_t shortFaces_ = 0, firstShortFace_ = 0;  // faces of fewer than three vertices, skipped
    std::vector<std::string_view> tokens_;  // of the line being read
    std::vector<FaceVertex> face_;          // the corners of the face being read
};

}  // namespace Media
