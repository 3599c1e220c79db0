#pragma once
// The shared media caches reached by effects through Cache::CacheInstance.
// First form: the set exists without caches.

namespace Cache {

class CacheSet {
public:
    CacheSet() = default;
    CacheSet(const CacheSet&) = delete;
    CacheSet& operator=(const CacheSet&) = delete;

    // Sets the waveform cache's stop flag and stops its pre-load loader.
    void stopWaveformCache() {}
};

}  // namespace Cache
