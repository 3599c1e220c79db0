#pragma once
// Vertex records, the small vertex-buffer object and the lists of quads and triangles that
// objects are drawn from.
#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "media/Direct3DService.h"

namespace Media {

struct XYZ_UV {
    float x, y, z, u, v, alpha;
    int32_t tag;
};
struct XYZ_UV_NORM {
    float x, y, z, nx, ny, nz, u, v, alpha;
    int32_t tag;
};
struct XYZ_COL_NORM {
    float x, y, z, nx, ny, nz, r, g, b, a;
};
static_assert(sizeof(XYZ_UV) == 28 && sizeof(XYZ_COL) == 28 && sizeof(XYZ_UV_NORM) == 40 && sizeof(XYZ_COL_NORM) == 40);

class VertexBufferCommon {
public:
    VertexBufferCommon(uint32_t count, D3D11_PRIMITIVE_TOPOLOGY topology, uint32_t recordSize = 28);
    void create(const void* data, uint32_t count, uint32_t stride);
    // Uploads the CPU array, creating the buffer on first use.
    void update();

    Microsoft::WRL::ComPtr<ID3D11Buffer> buffer;
    uint32_t count = 0;
    uint32_t stride = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology;
    std::unique_ptr<uint8_t[]> vertices;
    uint32_t recordSize;
};

class VertexList {
public:
    virtual ~VertexList() = default;
    virtual void draw() = 0;
    virtual void drawWithNormals() = 0;
    virtual void setShader() = 0;
    virtual void setShaderDepth() = 0;
    virtual void setShaderNormal() = 0;
    virtual void setShaderShadow() = 0;
    virtual std::shared_ptr<VertexList> createEmpty() const = 0;
    virtual bool isEmpty() const = 0;
    // Appends the other list's vertices as (x, y, z, 1) . matrix / w, alpha times k; lists of
    // another record type are ignored.
    virtual void append(const VertexList& other, const float* matrix, float k) = 0;

    // Makes a list that no longer changes keep the vertex buffers it draws from, so each later
    // draw costs no copy and no upload (a model's meshes).
    void keepGpuCopy() { kept_ = std::make_shared<KeptBuffers>(); }

protected:
    // Draws a triangle list of stride-byte records: the kept buffer when there is one, else the
    // records that make() lays out (kept for the next draw when the list keeps its buffers).
    template <class Make>
    void drawRecords(uint32_t stride, Make&& make);

private:
    struct KeptBuffers {
        std::mutex mutex;
        std::unique_ptr<VertexBufferCommon> buffers[2];  // 28-byte and 40-byte records
        void* device = nullptr;                          // the device they were made on
    };
    std::shared_ptr<KeptBuffers> kept_;
};

template <class T>
class VertexListTemplate : public VertexList {
public:
    static constexpr bool kNormals = sizeof(T) == 40;
    static constexpr bool kTextured = std::is_same_v<T, XYZ_UV> || std::is_same_v<T, XYZ_UV_NORM>;
    bool isEmpty() const override { return vertices.empty(); }
    void append(const VertexList& other, const float* matrix, float k) override;
    void setShader() override;
    void setShaderDepth() override;
    void setShaderNormal() override;
    void setShaderShadow() override;

    std::vector<T> vertices;
};

template <class T>
class VertexListQuadTemplate : public VertexListTemplate<T> {
public:
    void draw() override;
    void drawWithNormals() override;
};

template <class T>
class VertexListTriangleTemplate : public VertexListTemplate<T> {
public:
    void draw() override;
    void drawWithNormals() override;
};

#define KELVRA2_VERTEX_LIST(Name, Base, Record)                                                          \
    class Name : public Base<Record> {                                                                    \
    public:                                                                                               \
        std::shared_ptr<VertexList> createEmpty() const override { return std::make_shared<Name>(); }     \
    };

KELVRA2_VERTEX_LIST(VertexListQuadPosColor, VertexListQuadTemplate, XYZ_COL)
KELVRA2_VERTEX_LIST(VertexListQuadPosUvNorm, VertexListQuadTemplate, XYZ_UV_NORM)
KELVRA2_VERTEX_LIST(VertexListQuadPosColorNorm, VertexListQuadTemplate, XYZ_COL_NORM)
KELVRA2_VERTEX_LIST(VertexListTrianglePosUv, VertexListTriangleTemplate, XYZ_UV)
KELVRA2_VERTEX_LIST(VertexListTrianglePosColor, VertexListTriangleTemplate, XYZ_COL)
KELVRA2_VERTEX_LIST(VertexListTrianglePosUvNorm, VertexListTriangleTemplate, XYZ_UV_NORM)
KELVRA2_VERTEX_LIST(VertexListTrianglePosColorNorm, VertexListTriangleTemplate, XYZ_COL_NORM)
#undef KELVRA2_VERTEX_LIST

class VertexListQuadPosUv : public VertexListQuadTemplate<XYZ_UV> {
public:
    std::shared_ptr<VertexList> createEmpty() const override { return std::make_shared<VertexListQuadPosUv>(); }
    // Rewrites the shared centred quad to a w x h rectangle around the origin.
    static std::shared_ptr<VertexList> getCenteredQuad(uint32_t width, uint32_t height);
};

class VertexListQuadPosUvCommon : public VertexListQuadPosUv {
public:
    std::shared_ptr<VertexList> createEmpty() const override { return std::make_shared<VertexListQuadPosUvCommon>(); }
};

// Normal of a quad A, B, C, D (zero when degenerate) and whether it folds (split on B-D instead).
void quadNormal(const float* a, const float* b, const float* c, const float* d, float normal[3], bool& folds);
void triangleNormal(const float* a, const float* b, const float* c, float normal[3]);

}  // namespace Media
