#pragma once
// A 3-D model read from an OBJ file: a list of meshes, each a plain triangle list with a colour or
// a texture file. Immutable once loaded; shared by the model cache and the drawing code.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ID3D11SamplerState;
namespace Media {
class VertexList;
}
namespace Render {
class RenderObject;
}

namespace Media {

class ModelBuffer {
public:
    struct Vertex {
        float x, y, z;
        float u, v;
        float nx, ny, nz;
    };
    static_assert(sizeof(Vertex) == 32);

    struct Mesh {
        std::vector<Vertex> vertices;  // three per triangle, in drawing order
        std::wstring texturePath;      // empty without a usable texture file
        std::array<float, 4> color{0.5f, 0.5f, 0.5f, 1.0f};
        std::array<float, 3> scale{100, 100, 100};
        ID3D11SamplerState* samplerState = nullptr;  // linear, wrapped
    };

    // Whether a texture file may be used: by default any file that exists; the model cache asks
    // the input service's video-file extensions too.
    using TextureCheck = std::function<bool(const std::wstring& path)>;

    // The model of an OBJ file, or empty when the extension is not "obj" or the file is bad.
    // adjustCoordinates mirrors z, flips v and reverses the winding of every triangle.
    static std::shared_ptr<ModelBuffer> loadFromFile(const std::wstring& path, bool adjustCoordinates,
                                                     const TextureCheck& textureCheck = {});
    // The lower-cased extension is exactly "obj".
    static bool isModelFile(const std::wstring& path);
    // Bytes of the vertex arrays, as the model cache counts them.
    uint64_t getDataSize() const;
    // Draws the meshes one by one through the object's output: textured where the texture file
    // can be had from the VRAM cache, else in the mesh colour. Defined beside the model cache.
    void draw(Render::RenderObject context) const;

    std::vector<Mesh> meshes;
    // What the model draws without: each texture file a material names that cannot be used
    // ("map file not available : <path>"); the model cache names them to the user.
    std::vector<std::wstring> leftOut;

private:
    // The vertex lists a mesh is drawn from, in its colour and with its texture, built on the
    // first draw that needs them and kept with their GPU buffers for the model's life.
    struct DrawLists {
        std::shared_ptr<VertexList> colored, textured;
    };
    std::shared_ptr<VertexList> drawList(size_t mesh, bool textured) const;

    mutable std::mutex drawMutex_;
    mutable std::vector<DrawLists> drawLists_;
};

}  // namespace Media
