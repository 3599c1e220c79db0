#pragma once
// Records of the RIFF/AVI layout with its OpenDML extension, as they lie in the file
// (little-endian, packed).
#include <cstdint>

namespace Plugin::Avi {

constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

constexpr uint32_t kMainHeaderFlags = 0x810;  // has index 0x10, trust chunk type 0x800
constexpr uint32_t kIndexKeyFrame = 0x10;
constexpr uint32_t kSuperIndexEntries = 100;  // the most RIFF parts a file can have
constexpr uint32_t kSuperIndexSize = 24 + kSuperIndexEntries * 16;
constexpr uint32_t kOdmlReserveSize = 260;  // "odml", "dmlh", its size and 248 bytes
constexpr uint32_t kMoviAlignment = 2048;

#pragma pack(push, 1)
struct MainHeader {  // "avih"
    uint32_t microSecPerFrame = 0;
    uint32_t maxBytesPerSec = 0;
    uint32_t paddingGranularity = 0;
    uint32_t flags = 0;
    uint32_t totalFrames = 0;
    uint32_t initialFrames = 0;
    uint32_t streams = 0;
    uint32_t suggestedBufferSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t reserved[4] = {};
};

struct StreamHeader {  // "strh"
    uint32_t type = 0;
    uint32_t handler = 0;
    uint32_t flags = 0;
    uint16_t priority = 0;
    uint16_t language = 0;
    uint32_t initialFrames = 0;
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t suggestedBufferSize = 0;
    uint32_t quality = 0;
    uint32_t sampleSize = 0;
    int32_t frame[4] = {};  // left, top, right, bottom
};

struct WaveFormat {  // audio "strf"
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

struct IndexHeader {  // start of "indx" (super index) and "ix##" (standard index)
    uint16_t longsPerEntry = 0;
    uint8_t indexSubType = 0;
    uint8_t indexType = 0;  // 0 index of indexes, 1 index of chunks
    uint32_t entriesInUse = 0;
    uint32_t chunkId = 0;
};

struct SuperIndexEntry {
    uint64_t offset = 0;  // position of the "ix##" chunk header
    uint32_t size = 0;    // its data size
    uint32_t duration = 0;
};

struct StandardIndexEntry {
    uint32_t offset = 0;  // data position minus the base offset
    uint32_t size = 0;    // bit 31 set for a non-key frame
};

struct OldIndexEntry {  // "idx1"
    uint32_t chunkId = 0;
    uint32_t flags = 0;
    uint32_t offset = 0;  // chunk header relative to the "movi" list type code
    uint32_t size = 0;
};
#pragma pack(pop)

static_assert(sizeof(MainHeader) == 56);
static_assert(sizeof(StreamHeader) == 64);
static_assert(sizeof(WaveFormat) == 18);
static_assert(sizeof(IndexHeader) == 12);
static_assert(sizeof(SuperIndexEntry) == 16);
static_assert(sizeof(OldIndexEntry) == 16);

}  // namespace Plugin::Avi
