#pragma once
// The key of the media caches: a source name and a number (frame, block, or 0).
#include <cstdint>
#include <string>

#include "core/Hash.h"

namespace Cache {

struct MediaCacheKey {
    std::wstring name;
    int32_t number = 0;
    bool operator==(const MediaCacheKey&) const = default;
};

using ImageCacheKey = MediaCacheKey;
using AudioCacheKey = MediaCacheKey;
using ModelCacheKey = MediaCacheKey;
using WaveformCacheKey = MediaCacheKey;

// FNV-1a of the number as 8 little-endian bytes, exclusive-or FNV-1a of the name's UTF-16 units.
struct MediaCacheKeyHash {
    size_t operator()(const MediaCacheKey& key) const {
        int64_t number = key.number;
        return size_t(System::fnv1a(&number, sizeof number) ^
                      System::fnv1a(key.name.data(), key.name.size() * sizeof(wchar_t)));
    }
};

}  // namespace Cache
