/*
 * Summarises a sound track block by block, one block per started second, and keeps the results
 * under a byte budget. A lookup hands back a stored summary, or queues a build and returns empty;
 * the finished build stores its summary and posts a command. Between blocks a build checks whether
 * to give up, which an abort, a stop, an export or playback can cause.
 */
#include "render/WaveformCache.h"

#include <cmath>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "media/AudioBuffer.h"
#include "media/WaveformBuffer.h"
#include "plugin/InputService.h"
#include "plugin/OutputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/AudioCache.h"

namespace Cache {
namespace {

constexpr uint64_t kMegabyte = 1048576;
constexpr uint64_t kBytesPerBlock = 256;

// Read without locks: a late view only delays the stop to the next block.
bool exportOrPlaybackRuns() {
    auto* output = System::Singleton<Plugin::OutputService>::instance();
    if (output && output->isExporting()) return true;
    auto* edit = System::Singleton<Edit::EditService>::instance();
    const Edit::Scene* scene = edit ? edit->currentScene.get() : nullptr;
    return scene && scene->playing;
}

}  // namespace

// loadSettings() uses config_ and cacheSize_ while cache_ is being constructed, so both must be
// declared ahead of cache_.
WaveformCache::WaveformCache(Plugin::InputService& input, AudioCache& audio)
    : input_(input), audio_(audio), busy_(exportOrPlaybackRuns), cache_(loadSettings(), kQueueBound) {}

WaveformCache::~WaveformCache() { stop(); }

uint64_t WaveformCache::loadSettings() {
    config_.add("WaveformCacheSize", &cacheSize_, 64);
    config_.loadUser();
    return uint64_t(std::max<int64_t>(cacheSize_, 0)) * kMegabyte;
}

void WaveformCache::setCacheSize(int megabytes) {
    cacheSize_ = megabytes;
    cache_.setLimit(uint64_t(std::max(megabytes, 0)) * kMegabyte);
}

std::shared_ptr<Media::WaveformBuffer> WaveformCache::getWaveform(const std::wstring& path, int track) {
    const WaveformCacheKey key{Plugin::InputService::MakeMultiTrackFileName(path, track), 0};
    if (auto stored = cache_.find(key)) return stored;
    // Only a free slot is used: queueing on a full loader would block the caller.
    if (cache_.waitingLoads() < size_t(kQueueBound)) cache_.preLoad(key, [this, key] { buildWaveform(key); });
    // A request that found the queue full is not remembered, so the caller has to ask again.
    return {};
}

void WaveformCache::abortBuilds() {
    // The flag stays up until the wait ends, so builds still queued also return at their first
    // check.
    abort_ = true;
    cache_.waitAll();
    abort_ = false;
}

void WaveformCache::clear() {
    abort_ = true;
    cache_.clear();  // waits for the loader first
    abort_ = false;
}

void WaveformCache::stop() {
    // Unlike in clear(), the flag is never lowered again.
    abort_ = true;
    cache_.stop();
}

bool WaveformCache::mayContinue() const { return cache_.isRunning() && !abort_ && !(busy_ && busy_()); }

void WaveformCache::buildWaveform(const WaveformCacheKey& key) {
    if (!mayContinue()) return;
    auto file = input_.getInputFile(key.name, 2);
    // A source without a sample rate has no seconds to summarise.
    if (!file || file->sampleRate <= 0 || !mayContinue()) return;
    const double seconds = double(file->audioSampleCount) / file->sampleRate;
    // Rounding up keeps the last partial second: 2.5 seconds give 3 blocks, stored below as 768
    // bytes.
    const int32_t blocks = int32_t(std::ceil(seconds));
    auto summary = std::make_shared<Media::WaveformBuffer>(std::max(blocks, 0));
    for (int32_t b = 0; b < blocks; ++b) {
        const auto block = audio_.getBlock(key.name, b);
        summary->setBlock(block.get(), b);  // a block that cannot be decoded leaves zeros
        // Leaving here drops the partial summary, so the cache only receives ones whose blocks
        // were all visited.
        if (!mayContinue()) return;
    }
    cache_.put(key, summary, uint64_t(std::max(blocks, 0)) * kBytesPerBlock);
    Event::EventService::postCommand(Event::EventService::kCommandWaveform, 0);
}

}  // namespace Cache
