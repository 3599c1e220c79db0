/*
 * Supplies a fake frame source whose pixels and sound are computed from frame number and position,
 * so a test can recompute the bytes it expects. A writer pulls frames through getVideo and
 * getAudio, which fill buffers from the static pixel and writeSample formulas and use the scene
 * copied at construction. Tests steer the source through its public fields and afterwards read
 * which frames were delivered. The free functions handle files, the output folder and the
 * environment.
 */
#pragma once
// Deterministic frames and audio for export tests, and where their files go.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "plugin/OutputFile.h"

namespace ExportTest {

// Rounds the exact position of the frame instead of adding up rounded lengths, so no drift builds
// up. With audioRate 44100, rate 30000 and scale 1001, frames 0, 1 and 2 start at samples 0, 1471
// and 2943.
inline int64_t sampleOfFrame(const Plugin::OutputSceneInfo& s, int frame) {
    return std::llround(double(s.audioRate) * frame * s.scale / s.rate);
}

inline int bytesPerPixel(uint32_t format) {
    switch (format) {
    case Media::kFormatYUY2: return 2;
    case 10:
    case 11: return 8;
    default: return 4;
    }
}

// Byte b of pixel (x, y) of frame f.
inline uint8_t patternByte(int f, int x, int y, int b) { return uint8_t(x * 7 + y * 13 + b * 50 + f * 17); }

class SyntheticSource : public Plugin::OutputFrameSource {
public:
    explicit SyntheticSource(const Plugin::OutputSceneInfo& scene) : scene_(scene) {}

    std::shared_ptr<Media::ImageBuffer> getVideo(int frame, uint32_t format, int) override {
        // The hook runs before the lookup in missing, so it also sees refused frames and may
        // change the set in time for this one.
        if (onFrame) onFrame(frame);
        if (missing.count(frame)) return nullptr;
        int w = scene_.outputWidth ? scene_.outputWidth : scene_.width;
        int h = scene_.outputHeight ? scene_.outputHeight : scene_.height;
        auto image = Media::ImageBuffer::create(format, uint32_t(w), uint32_t(h));
        int bpp = bytesPerPixel(format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int b = 0; b < bpp; ++b) image->row(uint32_t(y))[x * bpp + b] = pixel(frame, x, y, b, format);
        requested.push_back(frame);
        return image;
    }

    std::shared_ptr<Plugin::OutputAudioBlock> getAudio(int frame, int tag) override {
        int64_t first = sampleOfFrame(scene_, frame);
        // Taking the length as the distance to the next frame's start makes consecutive blocks
        // join without gap or overlap, even when lengths differ by one.
        uint32_t count = uint32_t(sampleOfFrame(scene_, frame + 1) - first);
        auto block = std::make_shared<Plugin::OutputAudioBlock>();
        block->formatTag = uint32_t(tag);
        block->bitsPerSample = tag == 1 ? 16 : 32;
        block->bytesPerSample = block->channels * block->bitsPerSample / 8;
        block->sampleCount = count;
        block->data.allocMemory(count * block->bytesPerSample);
        // writeSample stores two channels each time, so the block's channel count has to be 2 for
        // the stride to match.
        for (uint32_t i = 0; i < count; ++i) writeSample(block->data.pointer + i * block->bytesPerSample, first + i, tag);
        return block;
    }

    // The PNG pattern: alpha 255 or 51, colours chosen so that un-premultiplying is exact.
    static uint8_t pixel(int f, int x, int y, int b, uint32_t format) {
        if (format != 87 || !transparentPattern) return patternByte(f, x, y, b);
        bool opaque = ((x + y) & 1) != 0;
        // 51 is a fifth of 255 and the colours below stay within 0 to 51, so multiplying by 5
        // restores the straight value without overflow: 13 becomes 65.
        if (b == 3) return opaque ? 255 : 51;
        return opaque ? patternByte(f, x, y, b) : uint8_t((x * 3 + y + b * 5 + f) % 52);
    }

    static void writeSample(uint8_t* out, int64_t s, int tag) {
        if (tag == 1) {
            // The right channel is the bitwise complement, which exists for each 16-bit value,
            // while negating -32768 would not fit.
            int16_t v[2] = {int16_t(s * 97), int16_t(~(s * 97))};
            std::memcpy(out, v, 4);
        } else {
            // Dividing by 128 is exact in binary, so floats can be compared bit for bit; sample 0
            // gives -0.78125 on the left.
            float left = float(int(s % 200) - 100) / 128.0f;
            float v[2] = {left, -left};
            std::memcpy(out, v, 8);
        }
    }

    // Shared by all sources, so a test that sets it must clear it again.
    static inline bool transparentPattern = false;
    std::set<int> missing;
    std::function<void(int)> onFrame;
    std::vector<int> requested;

private:
    Plugin::OutputSceneInfo scene_;
};

// An empty result can mean a file that is absent, empty or not fully read.
inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        fseek(f, 0, SEEK_END);
        bytes.resize(size_t(ftell(f)));
        fseek(f, 0, SEEK_SET);
        if (!bytes.empty() && fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        fclose(f);
    }
    return bytes;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

// A folder of this run's output files ("plugin_out"), or the one the tool check names.
inline std::string outputFolder() {
    const char* tools = getenv("KELVRA2_EXPORT_DIR");
    std::string folder = tools && *tools ? tools : "plugin_out";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Boxes never wait for a person in these tests.
inline void ensureUnattended() {
    const char* current = getenv("KELVRA2_UNATTENDED");
    if (!current || !*current) _putenv("KELVRA2_UNATTENDED=plugin_modal.txt");
}

// Widens char by char, which is right for ASCII only.
inline std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace ExportTest
