/*
 * Exports small synthetic scenes to AVI and checks the bytes that reach the disk. makeExport pairs
 * a SyntheticSource with an AviFileSaveFile, save() writes the file, and readLayout loads it whole
 * and parses it into a tree of Chunk offsets, which the tests compare with the expected headers,
 * indexes and data. Part limits, missing frames and the frame callback have to be set between
 * makeExport and save(). The range test does not save at all and reads the fields set by the
 * constructor, while the last test also writes the raw frames and samples that a decoder should
 * give back.
 */
#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "core/Text.h"
#include "plugin/AviFileSave.h"

using namespace ExportTest;
using Plugin::AviFileSave;
using Plugin::AviFileSaveFile;
using Plugin::OutputSceneInfo;

namespace {

// ---- a small RIFF reader of the test's own ----

struct Chunk {
    std::string code, listType;
    // Offset of the 8-byte code and size header from the start of the file. It is 64-bit so that
    // adding a 32-bit size to it cannot wrap.
    uint64_t header = 0;
    // The size field as stored: it leaves out the 8-byte header and the pad byte after an odd
    // size, but for RIFF and LIST it includes the 4-byte list type.
    uint32_t size = 0;
    std::vector<Chunk> children;
    // For RIFF and LIST this is where the list type stands, so the first child starts 4 bytes
    // further on.
    uint64_t data() const { return header + 8; }
};

// There is no bounds check: p + 4 must not pass the end of b.
std::string codeAt(const std::vector<uint8_t>& b, uint64_t p) { return std::string(b.begin() + p, b.begin() + p + 4); }
template <class T>
T valueAt(const std::vector<uint8_t>& b, uint64_t p) {
    // Copied with memcpy because a chunk may put the value at an offset that is not aligned for T.
    // T has to be a plain struct or number laid out as in the file.
    T v;
    std::memcpy(&v, b.data() + p, sizeof v);
    return v;
}

// Reads the sibling chunks in [begin, end) and calls itself for the inside of each RIFF or LIST.
// Fewer than 8 bytes left at the end cannot hold a header and are ignored.
std::vector<Chunk> parseChunks(const std::vector<uint8_t>& b, uint64_t begin, uint64_t end) {
    std::vector<Chunk> list;
    for (uint64_t p = begin; p + 8 <= end;) {
        Chunk c;
        c.header = p;
        c.code = codeAt(b, p);
        c.size = valueAt<uint32_t>(b, p + 4);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions that
        // return void. The break below then drops the oversized chunk, so the recursion never
        // reads beyond its parent.
        EXPECT_LE(c.data() + c.size, end) << c.code << " at " << p << " runs past its parent";
        if (c.data() + c.size > end) break;
        if (c.code == "RIFF" || c.code == "LIST") {
            c.listType = codeAt(b, c.data());
            c.children = parseChunks(b, c.data() + 4, c.data() + c.size);
        }
        list.push_back(c);
        // Chunks start on even offsets: one of size 5 at offset 0 ends at 13, and the next is read
        // at 14.
        p = c.data() + c.size + (c.size & 1);
    }
    return list;
}

// Flattens one level of the tree into a line such as "LIST:hdrl JUNK LIST:movi idx1", so a single
// comparison checks presence, order and count. Children are not included.
std::string codes(const std::vector<Chunk>& list) {
    std::string s;
    for (const Chunk& c : list) s += (s.empty() ? "" : " ") + (c.listType.empty() ? c.code : c.code + ":" + c.listType);
    return s;
}

// Returns the first match on this level, or null. With the default listType a LIST is never found,
// because its own type is not empty. The pointer is valid only as long as the list it came from.
const Chunk* find(const std::vector<Chunk>& list, const std::string& code, const std::string& listType = "") {
    for (const Chunk& c : list)
        if (c.code == code && c.listType == listType) return &c;
    return nullptr;
}

// Keeps file order, which lets the index tests pair entry k with chunk k. The pointers refer into
// the list passed in.
std::vector<const Chunk*> all(const std::vector<Chunk>& list, const std::string& code) {
    std::vector<const Chunk*> found;
    for (const Chunk& c : list)
        if (c.code == code) found.push_back(&c);
    return found;
}

OutputSceneInfo scene(int frames, int width, int height, int rate, int scale, bool audio, int audioRate = 44100) {
    OutputSceneInfo s;
    // lastFrame is inclusive, hence the minus one. The selection and output width keep their
    // defaults unless the test sets them.
    s.lastFrame = frames - 1;
    s.width = width;
    s.height = height;
    s.rate = rate;
    s.scale = scale;
    s.outputAudio = audio;
    s.audioRate = audioRate;
    return s;
}

// The test keeps its own reference to the source, so it can change the source's behaviour before
// save() and read what was requested afterwards.
struct Export {
    std::shared_ptr<SyntheticSource> source;
    std::shared_ptr<AviFileSaveFile> file;
};

Export makeExport(const std::string& path, const OutputSceneInfo& s, AviFileSave::Settings settings = {}) {
    Export e;
    e.source = std::make_shared<SyntheticSource>(s);
    e.file = std::make_shared<AviFileSaveFile>(widen(path), s, e.source, settings);
    return e;
}

// The chunks hold offsets, not copies of their data, so every value is looked up in bytes and the
// two have to stay together.
struct Layout {
    std::vector<uint8_t> bytes;
    std::vector<Chunk> top;
};

Layout readLayout(const std::string& path) {
    Layout l;
    l.bytes = readFile(path);
    l.top = parseChunks(l.bytes, 0, l.bytes.size());
    return l;
}

std::string testPath(const char* name) { return outputFolder() + "\\" + name; }

}  // namespace

// A file below the part limit is a plain AVI: reserves kept as JUNK, idx1 over every chunk.
TEST(AviFileSave, PlainFileLayout) {
    struct Case {
        const char* name;
        bool audio;
    };
    for (Case c : {Case{"plain_video.avi", false}, Case{"plain_audio.avi", true}}) {
        SCOPED_TRACE(c.name);
        OutputSceneInfo s = scene(3, 34, 6, 30000, 1001, c.audio, 48000);
        Export e = makeExport(testPath(c.name), s);
        ASSERT_TRUE(e.file->save());
        Layout l = readLayout(testPath(c.name));
        ASSERT_EQ(codes(l.top), "RIFF:AVI ");
        // The RIFF size leaves out its own 8-byte header; equality also shows that nothing follows
        // the only part.
        EXPECT_EQ(l.top[0].size, l.bytes.size() - 8);
        const auto& riff = l.top[0].children;
        ASSERT_EQ(codes(riff), "LIST:hdrl JUNK LIST:movi idx1");
        const auto& hdrl = riff[0].children;
        EXPECT_EQ(codes(hdrl), c.audio ? "avih LIST:strl LIST:strl JUNK" : "avih LIST:strl JUNK");
        // Room for the later odml list: 4 bytes of list type, 8 of dmlh header and 248 of dmlh
        // data make 260. Because the size matches, the list can replace the JUNK without moving
        // anything behind it.
        EXPECT_EQ(hdrl.back().size, 260u);
        EXPECT_EQ(codeAt(l.bytes, hdrl.back().data()), "odml");

        auto avih = valueAt<Plugin::Avi::MainHeader>(l.bytes, hdrl[0].data());
        EXPECT_EQ(hdrl[0].size, 56u);
        // 1000000 × 1001 / 30000 is 33366.67, cut to a whole number, not rounded.
        EXPECT_EQ(avih.microSecPerFrame, 33366u);
        EXPECT_EQ(avih.flags, 0x810u);
        EXPECT_EQ(avih.totalFrames, 3u);
        EXPECT_EQ(avih.streams, c.audio ? 2u : 1u);
        EXPECT_EQ(avih.width, 34u);
        EXPECT_EQ(avih.height, 6u);

        const auto& strl = hdrl[1].children;
        ASSERT_EQ(codes(strl), "strh strf JUNK");
        // 48 bytes of fields and a frame rectangle of four 32-bit values.
        EXPECT_EQ(strl[0].size, 64u);
        // A 24-byte index header and 100 super index entries of 16 bytes: 24 + 1600. This reserve
        // is what limits a file to 100 parts.
        EXPECT_EQ(strl[2].size, 1624u);
        auto strh = valueAt<Plugin::Avi::StreamHeader>(l.bytes, strl[0].data());
        auto bitmap = valueAt<BITMAPINFOHEADER>(l.bytes, strl[1].data());
        uint32_t frameBytes = 104 * 6;  // 34 × 3 bytes padded to 104
        EXPECT_EQ(codeAt(l.bytes, strl[0].data()), "vids");
        EXPECT_EQ(strh.handler, 0u);
        EXPECT_EQ(strh.scale, 1001u);
        EXPECT_EQ(strh.rate, 30000u);
        EXPECT_EQ(strh.length, 3u);
        EXPECT_EQ(strh.suggestedBufferSize, frameBytes);
        // The rectangle is left, top, right, bottom, so elements 2 and 3 equal the width and
        // height while the origin is 0.
        EXPECT_EQ(strh.frame[2], 34);
        EXPECT_EQ(strh.frame[3], 6);
        EXPECT_EQ(bitmap.biBitCount, 24);
        EXPECT_EQ(bitmap.biSizeImage, frameBytes);
        EXPECT_EQ(codeAt(l.bytes, strl[2].data() + 8), "00db");  // the empty super index inside the reserve

        const Chunk& movi = riff[2];
        EXPECT_EQ(movi.children[0].header % 2048, 0u);
        EXPECT_EQ(codes(movi.children), c.audio ? "00db 01wb 00db 01wb 00db 01wb" : "00db 00db 00db");
        // The first chunk holds the bottom row first, three bytes per pixel.
        const Chunk& first = movi.children[0];
        EXPECT_EQ(first.size, frameBytes);
        // Byte 1 of pixel 5 in the first stored row has to match row 5 of the picture, the last of
        // its 6 rows.
        EXPECT_EQ(l.bytes[first.data() + 3 * 5 + 1], patternByte(0, 5, 5, 1));

        const Chunk& idx1 = riff[3];
        ASSERT_EQ(idx1.size, 16 * movi.children.size());
        for (size_t k = 0; k < movi.children.size(); ++k) {
            auto entry = valueAt<Plugin::Avi::OldIndexEntry>(l.bytes, idx1.data() + 16 * k);
            EXPECT_EQ(entry.flags, 0x10u);
            // Offsets in idx1 count from the movi list type, not from the start of the file, and
            // point at the chunk's header rather than its data.
            EXPECT_EQ(movi.data() + entry.offset, movi.children[k].header);
            EXPECT_EQ(entry.size, movi.children[k].size);
        }
        // Bytes 8 to 11 of an entry are its offset. The value 4 means that the first chunk
        // directly follows the 4-byte list type.
        EXPECT_EQ(valueAt<uint32_t>(l.bytes, idx1.data() + 8), 4u);

        if (c.audio) {
            const auto& astrl = hdrl[2].children;
            auto ah = valueAt<Plugin::Avi::StreamHeader>(l.bytes, astrl[0].data());
            auto wave = valueAt<Plugin::Avi::WaveFormat>(l.bytes, astrl[1].data());
            EXPECT_EQ(astrl[1].size, 18u);
            EXPECT_EQ(ah.handler, 1u);
            // Scale is the 4 bytes of one stereo 16-bit sample and rate is bytes per second, so
            // rate / scale gives 48000 and the stream length counts samples, not bytes.
            EXPECT_EQ(ah.scale, 4u);
            EXPECT_EQ(ah.rate, 4u * 48000);
            EXPECT_EQ(ah.sampleSize, 4u);
            EXPECT_EQ(int64_t(ah.length), e.file->audioCount);
            // The exact value is 4804.8, so truncating would give 4804 and fail here.
            EXPECT_EQ(e.file->audioCount, 4805);  // llround(48000 × 3 × 1001 / 30000)
            EXPECT_EQ(wave.formatTag, 1);
            EXPECT_EQ(wave.channels, 2);
            EXPECT_EQ(wave.avgBytesPerSec, 4u * 48000);
        }
    }
}

// Past the part limit the file becomes OpenDML: indexes per part, super indexes, odml header.
TEST(AviFileSave, OpenDmlParts) {
    const int frames = 12;
    OutputSceneInfo s = scene(frames, 32, 16, 25, 1, true, 44100);
    Export e = makeExport(testPath("odml_layout.avi"), s);
    // A frame brings 96 × 16 = 1536 bytes of video and 1764 × 4 = 7056 of audio, so the 12 frames
    // need several parts. The limit has to be set before save().
    e.file->setPartSizeLimit(20000);
    ASSERT_TRUE(e.file->save());
    Layout l = readLayout(testPath("odml_layout.avi"));
    ASSERT_GE(l.top.size(), 3u);
    EXPECT_EQ(l.top[0].listType, "AVI ");
    for (size_t p = 1; p < l.top.size(); ++p) EXPECT_EQ(l.top[p].listType, "AVIX");

    const auto& hdrl = l.top[0].children[0].children;
    ASSERT_EQ(codes(hdrl), "avih LIST:strl LIST:strl LIST:odml");
    EXPECT_EQ(codeAt(l.bytes, hdrl[3].children[0].header), "dmlh");
    EXPECT_EQ(hdrl[3].children[0].size, 248u);
    // dmlh carries the frame count of the whole file, unlike avih, which is checked at the end of
    // this test.
    EXPECT_EQ(valueAt<uint32_t>(l.bytes, hdrl[3].children[0].data()), uint32_t(frames));

    uint32_t totalFrames = 0;
    uint64_t totalSamples = 0;
    for (uint32_t stream = 0; stream < 2; ++stream) {
        SCOPED_TRACE(int(stream));
        const auto& strl = hdrl[1 + stream].children;
        ASSERT_EQ(codes(strl), "strh strf indx");
        auto super = valueAt<Plugin::Avi::IndexHeader>(l.bytes, strl[2].data());
        EXPECT_EQ(super.longsPerEntry, 4);
        EXPECT_EQ(super.indexType, 0);
        // One super index entry per RIFF part, in file order, so entry p belongs to l.top[p].
        ASSERT_EQ(super.entriesInUse, l.top.size());
        const std::string chunkCode = stream == 0 ? "00db" : "01wb";
        const std::string indexCode = stream == 0 ? "ix00" : "ix01";
        uint64_t duration = 0;
        for (size_t p = 0; p < l.top.size(); ++p) {
            SCOPED_TRACE(int(p));
            const Chunk* movi = find(l.top[p].children, "LIST", "movi");
            ASSERT_TRUE(movi);
            // Only the first part also carries the old idx1 index; the AVIX parts rely on their ix
            // chunks alone.
            EXPECT_EQ(find(l.top[p].children, "idx1") != nullptr, p == 0);
            EXPECT_EQ(movi->children[0].header % 2048, 0u);
            const Chunk* ix = find(movi->children, indexCode);
            ASSERT_TRUE(ix);
            // Entries follow the 24-byte header at 16 bytes each: the one for part 2 starts at 24
            // + 32 = 56.
            auto entry = valueAt<Plugin::Avi::SuperIndexEntry>(l.bytes, strl[2].data() + 24 + 16 * p);
            EXPECT_EQ(entry.offset, ix->header);
            EXPECT_EQ(entry.size, ix->size);
            auto header = valueAt<Plugin::Avi::IndexHeader>(l.bytes, ix->data());
            // The 64-bit base stands 12 bytes into the index header. Entry offsets are 32-bit and
            // relative to it, which is how the index reaches data far into a large file.
            uint64_t base = valueAt<uint64_t>(l.bytes, ix->data() + 12);
            EXPECT_EQ(header.indexType, 1);
            EXPECT_EQ(base, movi->data() + 4);
            auto chunks = all(movi->children, chunkCode);
            ASSERT_EQ(header.entriesInUse, chunks.size());
            EXPECT_EQ(ix->size, 24 + 8 * chunks.size());
            uint64_t samples = 0;
            for (size_t k = 0; k < chunks.size(); ++k) {
                auto se = valueAt<Plugin::Avi::StandardIndexEntry>(l.bytes, ix->data() + 24 + 8 * k);
                // Unlike idx1, a standard index entry points at the chunk's data, past the 8-byte
                // header.
                EXPECT_EQ(base + se.offset, chunks[k]->data());
                EXPECT_EQ(se.size, chunks[k]->size);
                // Turns bytes into 16-bit stereo samples. The sum is used for the audio stream
                // only; video counts its chunks.
                samples += chunks[k]->size / 4;
            }
            // Durations are in the stream's own unit, frames for video and samples for audio, so
            // their sum over the parts has to equal the stream length.
            EXPECT_EQ(entry.duration, stream == 0 ? chunks.size() : samples);
            duration += entry.duration;
            if (p == 0 && stream == 0) totalFrames = uint32_t(chunks.size());
        }
        if (stream == 0) {
            EXPECT_EQ(duration, uint64_t(frames));
        } else {
            totalSamples = duration;
        }
        auto strh = valueAt<Plugin::Avi::StreamHeader>(l.bytes, strl[0].data());
        EXPECT_EQ(uint64_t(strh.length), stream == 0 ? uint64_t(frames) : totalSamples);
    }
    EXPECT_EQ(int64_t(totalSamples), e.file->audioCount);
    auto avih = valueAt<Plugin::Avi::MainHeader>(l.bytes, hdrl[0].data());
    EXPECT_EQ(avih.totalFrames, totalFrames);  // the first part only
}

// The 101st part is refused; the 100 parts before it stay complete and readable.
TEST(AviFileSave, SuperIndexLimitKeepsWrittenParts) {
    OutputSceneInfo s = scene(120, 2, 2, 30, 1, false);
    Export e = makeExport(testPath("odml_limit.avi"), s);
    // The 120 frames would need 120 parts, more than the 100 entries of the super index, so save()
    // has to throw.
    e.file->setPartSizeLimit(1);  // every frame closes its part
    try {
        e.file->save();
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("exceeded super index entry max."), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("Plugin::AviFileSaveFile::changeRiffChunk"), std::string::npos);
    }
    e.file.reset();  // closes the handle
    Layout l = readLayout(testPath("odml_limit.avi"));
    ASSERT_EQ(l.top.size(), 100u);
    const auto& hdrl = l.top[0].children[0].children;
    // With one frame in each part, the 100 finished parts give a dmlh count of 100. The headers
    // are therefore up to date even though save() ended with an exception.
    EXPECT_EQ(valueAt<uint32_t>(l.bytes, hdrl.back().children[0].data()), 100u);
    EXPECT_EQ(valueAt<Plugin::Avi::IndexHeader>(l.bytes, hdrl[1].children[2].data()).entriesInUse, 100u);
    // The last complete part reaches the end of the file, so the refused part leaves no bytes
    // behind.
    uint64_t end = l.top.back().data() + l.top.back().size;
    EXPECT_EQ(end, l.bytes.size());
}

// Cancelling stops after the current frame; a frame the renderer did not deliver is left out
// while its audio is still written.
TEST(AviFileSave, CancelAndMissingFrames) {
    OutputSceneInfo s = scene(30, 8, 4, 30, 1, true, 48000);
    Export e = makeExport(testPath("cancel_layout.avi"), s);
    e.source->missing = {3};
    // A raw pointer, because the callback is stored in the source and the file was given that
    // source: a shared_ptr captured here could form a cycle that keeps both alive.
    AviFileSaveFile* file = e.file.get();
    e.source->onFrame = [file](int frame) {
        if (frame == 9) file->cancel();
    };
    ASSERT_TRUE(e.file->save());
    EXPECT_EQ(e.file->progress.framesDone, 9);
    EXPECT_EQ(e.file->progress.frameTotal, 30);
    Layout l = readLayout(testPath("cancel_layout.avi"));
    const auto& riff = l.top[0].children;
    const Chunk* movi = find(riff, "LIST", "movi");
    // Frames 0 to 9 are processed, as the frame during which cancel() is called is still finished.
    // Without frame 3 that leaves 9 video chunks beside 10 audio chunks.
    EXPECT_EQ(all(movi->children, "00db").size(), 9u);
    EXPECT_EQ(all(movi->children, "01wb").size(), 10u);
    auto avih = valueAt<Plugin::Avi::MainHeader>(l.bytes, riff[0].children[0].data());
    EXPECT_EQ(avih.totalFrames, 9u);
    // 9 video and 10 audio chunks give 19 entries of 16 bytes.
    EXPECT_EQ(find(riff, "idx1")->size, 16u * 19);
}

// The export range, size and audio range come from the scene when the file is created.
TEST(OutputFile, RangeFromScene) {
    struct Case {
        int selectionStart, selectionEnd, outputWidth;
        bool audio;
        int first, count;
        int64_t audioStart, audioCount;
        int width;
    };
    // At 30 frames and 44100 samples a second, one frame is 1470 samples. Selection 10 to 19 is
    // inclusive: 10 frames, starting at sample 14700. The end 150 is clamped to frame 99, and 20
    // to 10 gives 10 - 20 + 1 = -9 frames and -13230 samples.
    const Case cases[] = {
        {-1, -1, 0, true, 0, 100, 0, 147000, 64},         // whole scene
        {10, 19, 0, true, 10, 10, 14700, 14700, 64},      // selection
        {90, 150, 32, true, 90, 10, 132300, 14700, 32},   // end clamped, output width
        {20, 10, 0, true, 20, -9, 29400, -13230, 64},     // reversed: nothing is written
        {10, 19, 0, false, 10, 10, 14700, 0, 64},         // audio off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectionStart);
        OutputSceneInfo s = scene(100, 64, 36, 30, 1, c.audio);
        s.selectionStart = c.selectionStart;
        s.selectionEnd = c.selectionEnd;
        s.outputWidth = c.outputWidth;
        // save() is not called, so a null source is enough here: the range has to be complete once
        // the constructor returns.
        Plugin::AviFileSaveFile file(L"unused.avi", s, nullptr, {});
        EXPECT_EQ(file.firstFrame, c.first);
        EXPECT_EQ(file.frameCount, c.count);
        EXPECT_EQ(file.audioStart, c.audioStart);
        EXPECT_EQ(file.audioCount, c.audioCount);
        EXPECT_EQ(file.width, c.width);
        // The output width replaces the scene's width alone; the height stays 36 in the case that
        // sets it to 32.
        EXPECT_EQ(file.height, 36);
    }
}

// "VideoType" and "AudioType" choose the formats; texts are compared exactly.
TEST(AviFileSave, SettingsChooseFormats) {
    struct Case {
        const char* videoType;
        const char* audioType;
        uint32_t format;
        const char* handler;
        int bitCount;
        int tag, bits;
    };
    // The last row differs from the second only in letter case, matches no format name and so ends
    // up with the RGB24bit and PCM16bit results.
    const Case cases[] = {
        {"RGB24bit", "PCM16bit", 88, "\0\0\0\0", 24, 1, 16},
        {"RGBA32bit", "PCM(float)32bit", 87, "\0\0\0\0", 32, 3, 32},
        {"YUY2", "PCM16bit", 107, "YUY2", 16, 1, 16},
        {"RGBA64bit(PA64)", "PCM16bit", 11, "PA64", 64, 1, 16},
        {"RGBA64bit(HF64)", "PCM16bit", 10, "HF64", 64, 1, 16},
        {"rgba32bit", "pcm(float)32bit", 88, "\0\0\0\0", 24, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoType);
        std::string path = testPath("settings.avi");
        Export e = makeExport(path, scene(1, 4, 2, 30, 1, true), {widen(c.videoType), widen(c.audioType)});
        ASSERT_TRUE(e.file->save());
        Layout l = readLayout(path);
        const auto& hdrl = l.top[0].children[0].children;
        auto strh = valueAt<Plugin::Avi::StreamHeader>(l.bytes, hdrl[1].children[0].data());
        auto bitmap = valueAt<BITMAPINFOHEADER>(l.bytes, hdrl[1].children[1].data());
        auto wave = valueAt<Plugin::Avi::WaveFormat>(l.bytes, hdrl[2].children[1].data());
        EXPECT_EQ(e.source->requested, std::vector<int>{0});
        EXPECT_EQ(e.file->pixelFormat, c.format);
        // Compared as four raw bytes, since a string comparison would stop at the first zero of an
        // all-zero handler.
        EXPECT_EQ(std::memcmp(&strh.handler, c.handler, 4), 0);
        EXPECT_EQ(bitmap.biBitCount, c.bitCount);
        EXPECT_EQ(wave.formatTag, c.tag);
        EXPECT_EQ(wave.bitsPerSample, c.bits);
    }
    // A writer that was given no settings reports the default formats.
    AviFileSave writer;
    EXPECT_EQ(System::toUtf8(writer.getSettingText()), "Video: RGB24bit / Audio: PCM16bit");
    EXPECT_EQ(writer.settingsSection, "Output.AVIファイル出力");
    EXPECT_EQ(writer.kindFlags, 7u);
}

// Files for the tool check (avi_tools.sh): each AVI with the raw frames and samples that
// ffmpeg should decode from it.
TEST(AviToolExport, WriteFiles) {
    if (!getenv("KELVRA2_EXPORT_DIR")) GTEST_SKIP() << "run by the tool check";
    struct Case {
        const char* name;
        const char* videoType;
        const char* audioType;
        int frames, width, height, rate, scale, audioRate;
        bool audio;
        uint64_t partLimit;
        int cancelAt;
    };
    // A partLimit of 0 leaves the writer's own limit in place, and a cancelAt of -1 lets the
    // export run to its end.
    const Case cases[] = {
        {"rgb24_pcm16", "RGB24bit", "PCM16bit", 12, 34, 18, 30000, 1001, 48000, true, 0, -1},
        {"rgba32_float", "RGBA32bit", "PCM(float)32bit", 10, 32, 16, 25, 1, 44100, true, 0, -1},
        {"yuy2_silent", "YUY2", "PCM16bit", 8, 34, 18, 24, 1, 44100, false, 0, -1},
        {"odml", "RGB24bit", "PCM16bit", 40, 32, 16, 25, 1, 44100, true, 20000, -1},
        {"odml_cancel", "RGB24bit", "PCM16bit", 30, 32, 16, 25, 1, 44100, true, 20000, 9},
        {"odml_every_frame", "RGB24bit", "PCM16bit", 6, 32, 16, 25, 1, 44100, true, 1, -1},  // ends on an empty part
    };
    std::string folder = outputFolder();
    for (const Case& c : cases) {
        OutputSceneInfo s = scene(c.frames, c.width, c.height, c.rate, c.scale, c.audio, c.audioRate);
        Export e = makeExport(folder + "\\" + c.name + ".avi", s, {widen(c.videoType), widen(c.audioType)});
        if (c.partLimit) e.file->setPartSizeLimit(c.partLimit);
        AviFileSaveFile* file = e.file.get();
        if (c.cancelAt >= 0)
            e.source->onFrame = [file, c](int frame) {
                if (frame == c.cancelAt) file->cancel();
            };
        ASSERT_TRUE(e.file->save());
        // The frame that cancels is still written, so cancelling at 9 gives 10 frames.
        int written = c.cancelAt >= 0 ? c.cancelAt + 1 : c.frames;
        uint32_t format = e.file->pixelFormat;
        // Format 88 is what RGB24bit selects, and the file stores 3 bytes for each of its pixels;
        // for the others the stored pixel is as large as the source's.
        int packed = format == 88 ? 3 : bytesPerPixel(format);
        // The expected video is packed: rows run from the top and have no padding, so a 34-pixel
        // RGB24 row takes 102 bytes here and 104 in the AVI. The odml_cancel case gives 10 × 32 ×
        // 16 × 3 = 15360 bytes.
        std::vector<uint8_t> video, audio;
        for (int f = 0; f < written; ++f)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    for (int b = 0; b < packed; ++b) video.push_back(SyntheticSource::pixel(f, x, y, b, format));
        int tag = AviFileSave::audioTagOf(c.audioType);
        // The audio covers the frames written, not the frames asked for, so a cancelled export is
        // compared with a shorter track. Without audio the raw file is written empty.
        int64_t samples = c.audio ? sampleOfFrame(s, written) : 0;
        // A stereo sample takes 4 bytes as 16-bit PCM, tag 1, and 8 bytes as 32-bit float.
        audio.resize(size_t(samples) * (tag == 1 ? 4 : 8));
        for (int64_t i = 0; i < samples; ++i) SyntheticSource::writeSample(audio.data() + i * (tag == 1 ? 4 : 8), i, tag);
        writeFile(folder + "\\" + c.name + ".video.raw", video);
        writeFile(folder + "\\" + c.name + ".audio.raw", audio);
    }
}
