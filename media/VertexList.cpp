/*
 * Lays out lists of quads and triangles as vertex records and draws them through Direct3D. Each
 * draw writes 28 bytes (position, attributes) or 40 bytes (position, normal, attributes) per
 * vertex, whatever the list's own record type, so any list can be drawn either way. A lone quad
 * goes through a shared buffer of the shader set, longer quad lists through a buffer made for one
 * draw, and triangle lists may keep theirs. The draw methods here bind no shaders, so a setShader
 * method has to come first.
 */
#include "media/VertexList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Exception.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"

namespace Media {
namespace {

// Every record is the position, for 40-byte records the normal, then a 16-byte attribute block.
template <class T>
const uint8_t* attributes(const T& v) {
    // The last 16 bytes are u, v, alpha, tag or r, g, b, a, so textured and coloured records share
    // one copying path. A new record type must end in such a block.
    return reinterpret_cast<const uint8_t*>(&v) + sizeof(T) - 16;
}

template <class T>
void write28(const T& v, uint8_t* out) {
    std::memcpy(out, &v, 12);
    std::memcpy(out + 12, attributes(v), 16);
}

template <class T>
void write40(const T& v, const float* normal, uint8_t* out) {
    std::memcpy(out, &v, 12);
    // A null normal means that the record has its own at bytes 12 to 23. In a 28-byte record those
    // bytes are attributes, so a computed normal must be passed for it.
    if (normal)
        std::memcpy(out + 12, normal, 12);
    else
        std::memcpy(out + 12, reinterpret_cast<const uint8_t*>(&v) + 12, 12);
    std::memcpy(out + 24, attributes(v), 16);
}

void cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void sub(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void normalizeOrZero(float* v) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero length, as from a shape without area, gives a zero vector where the division would
    // give NaN.
    for (int i = 0; i < 3; ++i) v[i] = length == 0 ? 0 : v[i] / length;
}

Resource::ShaderSet& shaderSet() { return *Resource::ResourceService::Get().shaderSet; }

// A triangle-list buffer of records already laid out; it holds no CPU copy of its own.
std::unique_ptr<VertexBufferCommon> makeTriangleBuffer(const std::vector<uint8_t>& data, uint32_t stride) {
    const uint32_t count = uint32_t(data.size() / stride);
    auto buffer = std::make_unique<VertexBufferCommon>(0, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, stride);
    buffer->create(count ? data.data() : nullptr, count, stride);
    return buffer;
}

// A one-shot triangle list of records already laid out.
void drawTemporary(const std::vector<uint8_t>& data, uint32_t stride) {
    Direct3DService::Get().drawVertexBuffer(*makeTriangleBuffer(data, stride));
}

// strip must hold four records of the quad's record size. The next such draw overwrites them, so
// upload and draw stay together.
void drawShared(VertexBufferCommon& quad, const uint8_t* strip) {
    std::memcpy(quad.vertices.get(), strip, 4 * quad.recordSize);
    quad.update();
    Direct3DService::Get().drawVertexBuffer(quad);
}

// Quad corner orders: strip A, B, D, C; list (A, B, D), (D, B, C).
constexpr int kStrip[4] = {0, 1, 3, 2};
// Both orders split the quad along B-D: the strip's triangles are A, B, D and B, D, C.
constexpr int kList[6] = {0, 1, 3, 3, 1, 2};

}  // namespace

VertexBufferCommon::VertexBufferCommon(uint32_t count, D3D11_PRIMITIVE_TOPOLOGY topology, uint32_t recordSize)
    : count(count), topology(topology), vertices(new uint8_t[size_t(count) * recordSize]()), recordSize(recordSize) {}

void VertexBufferCommon::create(const void* data, uint32_t newCount, uint32_t newStride) {
    count = newCount;
    stride = newStride;
    buffer.Reset();
    D3D11_BUFFER_DESC desc{count * stride, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    HRESULT hr = Direct3DService::Get().device->CreateBuffer(&desc, data ? &initial : nullptr, &buffer);
    if (FAILED(hr))
        throw System::makeHResultException("Direct3DService::Get().device->CreateBuffer", "Media::VertexBufferCommon::create",
                                           hr);
}

void VertexBufferCommon::update() {
    // Later calls overwrite the whole buffer, so it must still have the size that the first call
    // gave it.
    if (!buffer)
        create(vertices.get(), count, recordSize);
    else
        Direct3DService::Get().context->UpdateSubresource(buffer.Get(), 0, nullptr, vertices.get(), 0, 0);
}

template <class Make>
void VertexList::drawRecords(uint32_t stride, Make&& make) {
    if (!kept_) {
        drawTemporary(make(), stride);
        return;
    }
    auto& d3d = Direct3DService::Get();
    // Copies of a list share kept_. The lock is held through the draw, so that no other thread
    // drops the buffer while it is in use.
    std::lock_guard lock(kept_->mutex);
    // Buffers belong to the device that made them: after a device change both are dropped, and
    // each is laid out anew when next needed.
    if (kept_->device != d3d.device.Get()) {
        for (auto& buffer : kept_->buffers) buffer.reset();
        kept_->device = d3d.device.Get();
    }
    auto& buffer = kept_->buffers[stride == 40];
    // make() runs only while no buffer of this stride is kept, so vertices changed after that do
    // not show.
    if (!buffer) buffer = makeTriangleBuffer(make(), stride);
    d3d.drawVertexBuffer(*buffer);
}

void quadNormal(const float* a, const float* b, const float* c, const float* d, float n[3], bool& folds) {
    float da[3], ba[3], cd[3], bd[3], c1[3], c2[3];
    sub(d, a, da);
    sub(b, a, ba);
    sub(c, d, cd);
    sub(b, d, bd);
    // Each cross product is twice its triangle's area long, so the larger triangle weighs more in
    // the sum. For A (0,0,0), B (1,0,0), C (1,1,0), D (0,1,0) both are (0,0,-1), and so is the
    // normal.
    cross(da, ba, c1);
    cross(cd, bd, c2);
    for (int i = 0; i < 3; ++i) n[i] = c1[i] + c2[i];
    normalizeOrZero(n);
    // Opposite directions mean that the triangles overlap across B-D. With C moved to (0.2,0.2,0)
    // the products' z values are -1 and 0.6, their dot product is -0.6 and the quad folds.
    folds = c1[0] * c2[0] + c1[1] * c2[1] + c1[2] * c2[2] < 0;
}

void triangleNormal(const float* a, const float* b, const float* c, float n[3]) {
    float ca[3], ba[3];
    sub(c, a, ca);
    sub(b, a, ba);
    cross(ca, ba, n);
    normalizeOrZero(n);
}

template <class T>
void VertexListTemplate<T>::append(const VertexList& other, const float* m, float k) {
    // The cast checks the record type, not the shape: quads appended to a triangle list would be
    // read in threes.
    auto* same = dynamic_cast<const VertexListTemplate<T>*>(&other);
    if (!same) return;
    // Geometric growth: lists built by many appends (particles, script drawing) stay linear.
    const size_t needed = vertices.size() + same->vertices.size();
    if (vertices.capacity() < needed) vertices.reserve(std::max(needed, vertices.capacity() * 2));
    auto transform = [m](float x, float y, float z, float* out) {
        float p[4];
        for (int c = 0; c < 4; ++c) p[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
        for (int c = 0; c < 3; ++c) out[c] = p[c] / p[3];
    };
    for (T v : same->vertices) {
        float p[3];
        transform(v.x, v.y, v.z, p);
        // The normal becomes the moved tip minus the moved foot, so translation cancels out. It is
        // not normalised again: a scale by 2 turns (0,0,1) into (0,0,2). The tip needs the old
        // position, so v.x, v.y and v.z are overwritten only afterwards.
        if constexpr (kNormals) {
            float tip[3];
            transform(v.x + v.nx, v.y + v.ny, v.z + v.nz, tip);
            v.nx = tip[0] - p[0];
            v.ny = tip[1] - p[1];
            v.nz = tip[2] - p[2];
        }
        v.x = p[0];
        v.y = p[1];
        v.z = p[2];
        if constexpr (kTextured)
            v.alpha *= k;
        else
            v.a *= k;
        vertices.push_back(v);
    }
}

// The object-drawing shader pairs of the set, through the bound-state cache.
template <class T>
void VertexListTemplate<T>::setShader() {
    auto& s = shaderSet().objects;
    auto& d3d = Direct3DService::Get();
    d3d.bindVertexShader(kTextured ? s.objectTextureVertex : s.objectColorVertex);
    d3d.bindPixelShader(kTextured ? s.objectTexture : s.objectColor);
}
template <class T>
void VertexListTemplate<T>::setShaderDepth() {
    auto& s = shaderSet().objects;
    auto& d3d = Direct3DService::Get();
    d3d.bindVertexShader(kTextured ? s.objectTextureDepthVertex : s.objectColorDepthVertex);
    d3d.bindPixelShader(kTextured ? s.objectTextureDepth : s.objectColorDepth);
}
template <class T>
void VertexListTemplate<T>::setShaderNormal() {
    auto& s = shaderSet().objects;
    auto& d3d = Direct3DService::Get();
    d3d.bindVertexShader(kTextured ? s.objectTextureNormalVertex : s.objectColorNormalVertex);
    d3d.bindPixelShader(kTextured ? s.objectTextureNormal : s.objectColorNormal);
}
template <class T>
void VertexListTemplate<T>::setShaderShadow() {
    auto& s = shaderSet().objects;
    auto& d3d = Direct3DService::Get();
    d3d.bindVertexShader(kTextured ? s.shadowTextureVertex : s.shadowColorVertex);
    d3d.bindPixelShader(kTextured ? s.shadowTexture : s.shadowColor);
}

template <class T>
void VertexListQuadTemplate<T>::draw() {
    const auto& v = this->vertices;
    // One quad needs no new buffer; textured and coloured records both fit the shared one, as both
    // come out as 28 bytes.
    if (v.size() == 4) {
        uint8_t strip[4 * 28];
        for (int i = 0; i < 4; ++i) write28(v[kStrip[i]], strip + i * 28);
        drawShared(shaderSet().objects.sharedQuadUv, strip);
        return;
    }
    // Vertices beyond the last whole quad are left out: 9 vertices give 2 quads, 12 records and
    // 336 bytes.
    size_t quads = v.size() / 4;
    std::vector<uint8_t> data(quads * 6 * 28);
    for (size_t q = 0; q < quads; ++q)
        for (int i = 0; i < 6; ++i) write28(v[q * 4 + kList[i]], &data[(q * 6 + i) * 28]);
    drawTemporary(data, 28);
}

template <class T>
void VertexListQuadTemplate<T>::drawWithNormals() {
    const auto& v = this->vertices;
    size_t quads = v.size() / 4;
    std::vector<uint8_t> data(quads * 6 * 40);
    uint8_t strip[4 * 40];
    for (size_t q = 0; q < quads; ++q) {
        const T* quad = &v[q * 4];
        int ring[4] = {0, 1, 2, 3};
        float normal[3];
        const float* n = nullptr;
        // Records with normals keep their own and are not tested for folding; the others get one
        // flat normal per quad.
        if constexpr (!VertexListTemplate<T>::kNormals) {
            bool folds = false;
            quadNormal(&quad[0].x, &quad[1].x, &quad[2].x, &quad[3].x, normal, folds);
            // Rotated, the list order gives B, C, A and A, C, D, a split along A-C. The normal
            // still holds, since the summed cross products are the same for either diagonal.
            if (folds)
                for (int i = 0; i < 4; ++i) ring[i] = (i + 1) % 4;  // B, C, D, A: split on the other diagonal
            n = normal;
        }
        if (v.size() == 4) {
            for (int i = 0; i < 4; ++i) write40(quad[ring[kStrip[i]]], n, strip + i * 40);
        } else {
            for (int i = 0; i < 6; ++i) write40(quad[ring[kList[i]]], n, &data[(q * 6 + i) * 40]);
        }
    }
    if (v.size() == 4)
        drawShared(shaderSet().objects.sharedQuadUvNorm, strip);
    else
        drawTemporary(data, 40);
}

template <class T>
void VertexListTriangleTemplate<T>::draw() {
    this->drawRecords(28, [this] {
        const auto& v = this->vertices;
        // Rounded down to whole triangles: 8 vertices draw as 6.
        size_t count = v.size() / 3 * 3;
        std::vector<uint8_t> data(count * 28);
        for (size_t i = 0; i < count; ++i) write28(v[i], &data[i * 28]);
        return data;
    });
}

template <class T>
void VertexListTriangleTemplate<T>::drawWithNormals() {
    this->drawRecords(40, [this] {
        const auto& v = this->vertices;
        size_t count = v.size() / 3 * 3;
        std::vector<uint8_t> data(count * 40);
        for (size_t t = 0; t < count; t += 3) {
            float normal[3];
            const float* n = nullptr;
            if constexpr (!VertexListTemplate<T>::kNormals) {
                triangleNormal(&v[t].x, &v[t + 1].x, &v[t + 2].x, normal);
                n = normal;
            }
            for (int i = 0; i < 3; ++i) write40(v[t + i], n, &data[(t + i) * 40]);
        }
        return data;
    });
}

// The template bodies are in this file alone, so other files can link only against the record
// types instantiated here; a new one needs its own three lines.
template class VertexListTemplate<XYZ_UV>;
template class VertexListTemplate<XYZ_COL>;
template class VertexListTemplate<XYZ_UV_NORM>;
template class VertexListTemplate<XYZ_COL_NORM>;
template class VertexListQuadTemplate<XYZ_UV>;
template class VertexListQuadTemplate<XYZ_COL>;
template class VertexListQuadTemplate<XYZ_UV_NORM>;
template class VertexListQuadTemplate<XYZ_COL_NORM>;
template class VertexListTriangleTemplate<XYZ_UV>;
template class VertexListTriangleTemplate<XYZ_COL>;
template class VertexListTriangleTemplate<XYZ_UV_NORM>;
template class VertexListTriangleTemplate<XYZ_COL_NORM>;

namespace {
// The shared centred quad, made before start-up code runs.
const std::shared_ptr<VertexListQuadPosUvCommon> centeredQuad = [] {
    auto quad = std::make_shared<VertexListQuadPosUvCommon>();
    quad->vertices.resize(4);
    return quad;
}();
}  // namespace

// Every caller gets the same object, and the next call resizes it for all who still hold it, so
// draw it before asking for another size. 1920 x 1080 gives corners at -960 and 960 across, -540
// and 540 down.
std::shared_ptr<VertexList> VertexListQuadPosUv::getCenteredQuad(uint32_t width, uint32_t height) {
    float w = float(width) / 2, h = float(height) / 2;
    centeredQuad->vertices = {{-w, -h, 0, 0, 0, 1, 0}, {w, -h, 0, 1, 0, 1, 0}, {w, h, 0, 1, 1, 1, 0}, {-w, h, 0, 0, 1, 1, 0}};
    return centeredQuad;
}

}  // namespace Media
