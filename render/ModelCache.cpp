/*
 * Loads models through a preloading cache and draws their meshes. Both get and preLoad build the
 * same kind of key and hand the cache a callback to loadModel, which decodes the flag from the
 * key, reads the file and puts the result back under that key. Problems are reported at most once
 * in a row for the same file stamp, using two maps guarded by failedMutex_. Drawing builds a
 * vertex list per mesh on first use, keeps it for later frames and sends each mesh to the
 * context's output.
 */
#include "render/ModelCache.h"

#include <algorithm>
#include <unordered_map>

#include "core/Dialog.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "media/ModelBuffer.h"
#include "media/ModelLoaderObj.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"

namespace Cache {
namespace {
constexpr uint64_t kMegabyte = 1048576;
}

// cache_ is declared after cacheSize_ and config_, so both are already constructed when
// loadSettings runs here. Moving it above them would make loadSettings use members that do not
// exist yet.
ModelCache::ModelCache(Plugin::InputService* input) : input_(input), cache_(loadSettings(), kQueueBound) {}

// The load callbacks use this object's members, so the cache is stopped before any of them is
// destroyed.
ModelCache::~ModelCache() { cache_.stop(); }

uint64_t ModelCache::loadSettings() {
    config_.add("ModelCacheSize", &cacheSize_, 64);
    config_.loadUser();
    // A negative setting counts as 0. The value is widened before the multiplication because 4096
    // MB is already 4294967296 bytes, too large for 32 bits.
    return uint64_t(std::max<int64_t>(cacheSize_, 0)) * kMegabyte;
}

void ModelCache::setCacheSize(int megabytes) {
    cacheSize_ = megabytes;
    cache_.setLimit(uint64_t(std::max(megabytes, 0)) * kMegabyte);
}

// True for a key not yet recorded or recorded with another stamp; the new stamp is stored either
// way. Stamps 5, 5, 9 for one key give true, false, true. The map is changed without a lock here,
// so the caller holds failedMutex_.
bool ModelCache::firstReport(std::map<std::wstring, uint64_t>& reported, const std::wstring& key, const std::wstring& path) {
    const uint64_t stamp = System::File::writeStamp(System::FileName::expanded(path));
    auto [entry, added] = reported.try_emplace(key, stamp);
    const bool first = added || entry->second != stamp;
    entry->second = stamp;
    return first;
}

ModelCacheKey ModelCache::makeKey(const std::wstring& path, bool adjustCoordinates) {
    // Windows allows no '*' in a file name, so the prefix cannot be mistaken for part of a real
    // path. loadModel strips it again.
    return {adjustCoordinates ? L"*" + path : path, 0};
}

std::shared_ptr<Media::ModelBuffer> ModelCache::get(const std::wstring& path, bool adjustCoordinates) {
    const auto key = makeKey(path, adjustCoordinates);
    return cache_.get(key, [this, key] { loadModel(key); });
}

void ModelCache::preLoad(const std::wstring& path, bool adjustCoordinates) {
    const auto key = makeKey(path, adjustCoordinates);
    // The callback holds its own copy of the key and so does not depend on this call's local
    // variable.
    cache_.preLoad(key, [this, key] { loadModel(key); });
}

void ModelCache::loadModel(const ModelCacheKey& key) {
    const bool adjust = !key.name.empty() && key.name.front() == L'*';
    Media::ModelBuffer::TextureCheck textureCheck;
    if (input_)
        textureCheck = [input = input_](const std::wstring& path) {
            return input->videoMap().count(System::FileName::getExtension(path)) != 0;
        };
    const std::wstring path = adjust ? key.name.substr(1) : key.name;
    std::shared_ptr<Media::ModelBuffer> model;
    // Stands when the file is not taken for a model at all; an exception replaces it with its own
    // text.
    std::string reason = "not an obj file";
    try {
        if (Media::ModelBuffer::isModelFile(path)) model = Media::ModelLoaderObj().loadFromFile(path, adjust, textureCheck);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    const bool partial = model && !model->leftOut.empty();
    bool logged = false;
    {
        std::lock_guard lock(failedMutex_);
        // A complete load clears both records, so a later problem is reported even if the stamp is
        // unchanged. A partial load clears only the failure record, and a failure only the partial
        // one.
        if (model) failed_.erase(key.name);
        if (!partial) partial_.erase(key.name);
        if (!model || partial) logged = !firstReport(model ? partial_ : failed_, key.name, path);
    }
    if (model) {
        // A model drawn without a part it names (a texture file) says so once for each version of
        // the file: one past the cache's size is loaded again on every frame.
        if (partial && !logged) {
            std::wstring notes;
            for (const auto& note : model->leftOut) notes += (notes.empty() ? L"" : L"\n") + note;
            System::Log::errorW("Cache::ModelCache::loadModel", L"model drawn in part : %s\n%s", path.c_str(), notes.c_str());
            Dialog::postError(L"%s: drawn in part\n\n%s", System::FileName::shownPath(path).c_str(), notes.c_str());
        }
        // The size is rounded down to a multiple of 32, so 100 counts as 96 against the limit.
        cache_.put(key, model, model->getDataSize() / 32 * 32);
    } else if (!logged) {
        System::Log::error("Cache::ModelCache::loadModel", "model file load failed : %s\n%s", System::toUtf8(path).c_str(),
                           reason.c_str());
        Dialog::postError(L"ファイルの読み込みに失敗しました\n%s\n\n%s", System::FileName::shownPath(path).c_str(),
                          System::fromAnsi(reason).c_str());
    }
}

}  // namespace Cache

namespace Media {

// Returns the mesh's vertex list for the wanted kind, building it on the first request. The lock
// covers the build, so two callers cannot make the same list twice. The index must be below
// meshes.size(), and a list that exists is returned as it is, even if the mesh has changed since.
std::shared_ptr<VertexList> ModelBuffer::drawList(size_t index, bool textured) const {
    std::lock_guard lock(drawMutex_);
    if (drawLists_.size() != meshes.size()) drawLists_.resize(meshes.size());
    auto& list = textured ? drawLists_[index].textured : drawLists_[index].colored;
    if (list) return list;
    const Mesh& mesh = meshes[index];
    if (textured) {
        auto made = std::make_shared<VertexListTrianglePosUvNorm>();
        made->vertices.reserve(mesh.vertices.size());
        for (const auto& v : mesh.vertices) made->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, 1, 0});
        list = made;
    } else {
        auto made = std::make_shared<VertexListTrianglePosColorNorm>();
        made->vertices.reserve(mesh.vertices.size());
        const auto& c = mesh.color;
        for (const auto& v : mesh.vertices) made->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, c[0], c[1], c[2], c[3]});
        list = made;
    }
    list->keepGpuCopy();
    return list;
}

void ModelBuffer::draw(Render::RenderObject context) const {
    auto& view = context.baseView;
    // The starting scale and alpha are kept because each mesh multiplies them afresh: with sx 2,
    // meshes scaled 3 and 0.5 are drawn at 6 and 1, not 6 and 3.
    const float sx = view.sx, sy = view.sy, sz = view.sz, alpha = view.alpha;
    // Meshes in their own colour still go through the output, which draws only with a picture:
    // they take a white pixel their colour shaders leave as it is.
    Render::Buffer white;
    // Meshes that share a texture take one buffer: in a frame that bypasses the VRAM cache's
    // store the texture is uploaded once, not once for each mesh.
    std::unordered_map<std::wstring, Render::Buffer> textures;
    for (const auto& mesh : meshes) {
        Render::Buffer texture;
        if (!mesh.texturePath.empty()) {
            auto [entry, added] = textures.try_emplace(mesh.texturePath);
            // An empty result stays in the map too, so a picture that cannot be had is asked for
            // once per draw.
            if (added) entry->second = Cache::CacheInstance::caches().vramCache().getResource(mesh.texturePath);
            texture = entry->second;
        }
        // The kind of list follows the picture actually obtained, not the path, so a mesh whose
        // texture is missing falls back to its own colour.
        context.vertexList = drawList(size_t(&mesh - meshes.data()), texture != nullptr);
        if (context.vertexList->isEmpty()) continue;
        view.sampler = mesh.samplerState;
        view.sx = sx * mesh.scale[0], view.sy = sy * mesh.scale[1], view.sz = sz * mesh.scale[2];
        view.alpha = alpha * mesh.color[3];
        if (!texture) {
            if (!white) {
                white = std::make_shared<ResourceBuffer>(1, 1);
                white->createTexture2D();
                white->clear(1, 1, 1, 1);
            }
            texture = white;
        }
        context.outputVideo(texture);
    }
    context.vertexList.reset();
    view.sampler = nullptr;
    view.sx = sx, view.sy = sy, view.sz = sz, view.alpha = alpha;
}

}  // namespace Media
