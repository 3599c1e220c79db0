#include "render/AudioCache.h"

#include <algorithm>
#include <cmath>

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "media/AudioBuffer.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/ImageCache.h"
#include "render/RenderService.h"

namespace Cache {
namespace {

constexpr uint64_t kMegabyte = 1048576;
constexpr int kQueueBound = 16;

uint64_t blockSize(const Media::AudioBuffer& block) { return uint64_t(block.channels) * uint64_t(block.sampleNum) * 4; }

// Scene sources through the running program's services; the caller holds the model lock.
AudioCache::SceneSource runningScenes() {
    AudioCache::SceneSource source;
    source.sampleRate = [](int id) {
        auto* edit = System::Singleton<Edit::EditService>::instance();
        const auto scene = edit ? edit->project.findScene(id) : nullptr;
        return scene ? scene->audioRate : 0;
    };
    source.renderBlock = [](int id, int block, std::function<void(AudioCache::Block)> done) {
        auto* edit = System::Singleton<Edit::EditService>::instance();
        auto* render = System::Singleton<Render::RenderService>::instance();
        const auto scene = edit ? edit->project.findScene(id) : nullptr;
        if (!scene || !render) throw std::runtime_error("no scene to render");
        render->audioWorker.createSceneAudioBlock(*scene, block, std::move(done));
    };
    return source;
}

}  // namespace

// Walks the source forward one sample at a time from a position, fetching the next block when
// the current one ends; a missing block ends the walk.
class AudioCache::Reader {
public:
    Reader(AudioCache& cache, const std::wstring& name, const AudioSourcePosition& pos)
        : cache_(cache), name_(name), block_(pos.block), index_(pos.sampleInBlock), rate_(pos.samplesPerBlock) {
        data_ = cache_.fetch(name_, block_);
    }
    // Makes the current sample readable; false when its block is missing or empty.
    bool ready() {
        if (index_ >= rate_) {
            index_ -= rate_;
            data_ = cache_.fetch(name_, ++block_);
        }
        return data_ && data_->sampleNum > 0;
    }
    void advance() { ++index_; }
    float left() const { return at(0); }
    float right() const { return at(1); }

private:
    // Blocks shorter than the rate read as silence past their end.
    float at(int channel) const { return index_ < data_->sampleNum ? data_->getChannelData(channel)[index_] : 0.0f; }

    AudioCache& cache_;
    const std::wstring& name_;
    int32_t block_, index_, rate_;
    Block data_;
};

AudioCache::AudioCache(Plugin::InputService& input)
    : input_(input), scenes_(runningScenes()), cache_(loadSettings(), kQueueBound) {}

AudioCache::~AudioCache() { cache_.stop(); }

uint64_t AudioCache::loadSettings() {
    config_.add("AudioCacheSize", &cacheSize_, 64);
    config_.loadUser();
    return uint64_t(std::max<int64_t>(cacheSize_, 0)) * kMegabyte;
}

void AudioCache::setCacheSize(int megabytes) {
    cacheSize_ = megabytes;
    cache_.setLimit(uint64_t(std::max(megabytes, 0)) * kMegabyte);
}

void AudioCache::clearSceneCache() {
    cache_.removeIf([](const AudioCacheKey& key) { return !key.name.empty() && key.name[0] == L'*'; });
}

int AudioCache::getSampleRate(const std::wstring& keyName) {
    if (!keyName.empty() && keyName[0] == L'*')
        return scenes_.sampleRate ? scenes_.sampleRate(parseSceneSourceId(keyName)) : 0;
    auto file = openSound(keyName);
    return file ? file->sampleRate : 0;
}

std::shared_ptr<Plugin::InputFile> AudioCache::openSound(const std::wstring& name) {
    std::wstring reason;
    if (auto file = input_.getInputFile(name, 2, &reason)) return file;
    reportFailure(name, reason);
    return nullptr;
}

void AudioCache::reportFailure(const std::wstring& name, const std::wstring& reason) {
    {
        std::lock_guard lock(failedMutex_);
        if (!failed_.insert(name).second) return;
    }
    System::Log::errorW("Cache::AudioCache::openSound", L"audio file load failed : %s\n%s", name.c_str(), reason.c_str());
    Dialog::postError(L"ファイルの読み込みに失敗しました\n%s\n\n%s", System::FileName::shownPath(name).c_str(), reason.c_str());
}

std::function<void()> AudioCache::makeLoader(const AudioCacheKey& key) {
    return [this, key] {
        auto file = openSound(key.name);
        if (!file) return;
        try {
            if (auto block = file->readAudio(key.number)) cache_.put(key, block, blockSize(*block));
        } catch (const std::exception& e) {
            // A reader or codec that fails mid-file (a faulting decoder) leaves that second
            // silent; the user is told once which file failed and why.
            reportFailure(key.name, System::fromAnsi(e.what()));
        }
    };
}

AudioCache::Block AudioCache::fetch(const std::wstring& keyName, int32_t block) {
    AudioCacheKey key{keyName, block};
    // A scene block is read without waiting: its render's tasks run on the reader's object worker
    // ahead of the reading task, so one still pending is delivered behind the reader (a scene
    // that shows itself, directly or through others) and a wait would never end.
    if (!keyName.empty() && keyName[0] == L'*') return cache_.find(key);
    return cache_.get(key, makeLoader(key));
}

AudioSourcePosition AudioCache::computeSourcePosition(int64_t position, int32_t requestRate, int32_t sourceRate,
                                                      double offset, double speed) {
    AudioSourcePosition pos;
    const int64_t step = speed == 1.0 ? sourceRate : std::llround(std::fabs(double(sourceRate) * speed));
    int64_t s = position * step;
    if (offset != 0.0) {
        s += std::llround(double(uint64_t(uint32_t(requestRate)) * uint64_t(uint32_t(sourceRate))) * offset);
        if (s < 1) s = 0;
    }
    const int64_t sample = s / requestRate;
    pos.fraction = int32_t(s % requestRate);
    pos.block = int32_t(sample / sourceRate);
    pos.sampleInBlock = int32_t(sample % sourceRate);
    pos.step = int32_t(step);
    pos.requestRate = requestRate;
    pos.samplesPerBlock = sourceRate;
    pos.reverse = speed < 0.0;
    return pos;
}

std::shared_ptr<Media::AudioBuffer> AudioCache::getAudioBlock(const std::wstring& name, int track,
                                                              AudioRequest request, int32_t count, double offset,
                                                              double speed) {
    const std::wstring keyName = Plugin::InputService::MakeMultiTrackFileName(name, track);
    const int32_t rate = getSampleRate(keyName);
    if (rate <= 0 || request.rate <= 0 || count < 0) return nullptr;
    auto out = std::make_shared<Media::AudioBuffer>(count, 2);
    out->clear();
    const AudioSourcePosition pos = computeSourcePosition(request.position, request.rate, rate, offset, speed);
    if (pos.step == 0 || count == 0) return out;
    float* l = out->getChannelData(0);
    float* r = out->getChannelData(1);
    Reader reader(*this, keyName, pos);
    const int64_t q = pos.requestRate, step = pos.step;
    int32_t j = 0;  // the first output sample not produced
    if (step == q) {
        for (; j < count && reader.ready(); ++j, reader.advance()) l[j] = reader.left(), r[j] = reader.right();
    } else if (step < q) {
        // Linear interpolation between the two source samples around each output sample.
        if (reader.ready()) {
            float al = reader.left(), ar = reader.right();
            reader.advance();
            if (reader.ready()) {
                float bl = reader.left(), br = reader.right();
                int64_t w = q - pos.fraction;
                for (; j < count; ++j) {
                    const float f = float(w) / float(q);
                    l[j] = (al - bl) * f + bl;
                    r[j] = (ar - br) * f + br;
                    w -= step;
                    if (w <= 0) {
                        w += q;
                        al = bl, ar = br;
                        reader.advance();
                        if (!reader.ready()) {
                            ++j;
                            break;
                        }
                        bl = reader.left(), br = reader.right();
                    }
                }
            }
        }
    } else {
        // Each output sample is the mean of the source over its span, weighted by overlap.
        int64_t w = q - pos.fraction;
        const float fstep = float(step);
        bool missing = false;
        for (; j < count && !missing; ++j) {
            int64_t rest = step;
            float sl = 0.0f, sr = 0.0f;
            while (rest > 0) {
                if (!reader.ready()) {
                    missing = true;
                    break;
                }
                const int64_t m = std::min(rest, w);
                const float k = m == step ? 1.0f : float(m) / fstep;
                sl += reader.left() * k;
                sr += reader.right() * k;
                rest -= m;
                if (m == w) {
                    w = q;
                    reader.advance();
                } else {
                    w -= m;
                }
            }
            if (missing) break;
            l[j] = sl, r[j] = sr;
        }
    }
    out->clearFrom(j);
    if (pos.reverse) {
        const int32_t n = j < count ? j : count;
        std::reverse(l, l + n);
        std::reverse(r, r + n);
    }
    return out;
}

void AudioCache::preloadAudio(const std::wstring& name, int track, AudioRequest request, int32_t count,
                              double offset, double speed) {
    const std::wstring keyName = Plugin::InputService::MakeMultiTrackFileName(name, track);
    const int32_t rate = getSampleRate(keyName);
    if (rate <= 0 || request.rate <= 0) return;
    const int32_t first = computeSourcePosition(request.position, request.rate, rate, offset, speed).block;
    const int32_t last = computeSourcePosition(request.position + count, request.rate, rate, offset, speed).block;
    const bool scene = keyName[0] == L'*';
    for (int32_t b = first; b <= last; ++b) {
        AudioCacheKey key{keyName, b};
        if (!scene) {
            cache_.preLoad(key, makeLoader(key));
            continue;
        }
        // The block is claimed before its render is asked for, so no other request renders it
        // too; a render that cannot start gives the claim up.
        if (!cache_.claim(key)) continue;
        try {
            scenes_.renderBlock(parseSceneSourceId(keyName), b,
                                [this, key](Block block) {
                                    if (block) cache_.put(key, block, blockSize(*block));
                                    else cache_.abandon(key);
                                });
        } catch (const std::exception&) {
            cache_.abandon(key);
        }
    }
}

}  // namespace Cache
