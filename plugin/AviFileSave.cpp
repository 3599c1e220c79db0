/*
 * Writes a scene as an AVI file, and as OpenDML with several RIFF parts once a part outgrows its
 * size limit. A save writes the headers with empty totals and reserves, appends the video and
 * audio chunks frame by frame, then indexes each part and rewrites the headers in place. The raw
 * writing helpers at the end share position_, the append position, and chunks_ lists the media
 * chunks of the current part for its indexes. The headers must come first, since every later step
 * patches positions they recorded, and rewritten structures must keep their size.
 */
#include "plugin/AviFileSave.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"

namespace Plugin {
namespace {

using Avi::fourcc;

// The leading digits are the stream number. They must match the order of the stream lists in the
// header, the subscripts of superIndex_ and the stream number kept in chunks_.
constexpr uint32_t kVideoChunk = fourcc("00db");
constexpr uint32_t kAudioChunk = fourcc("01wb");
constexpr uint32_t kJunk = fourcc("JUNK");

// The text is compared with the stored setting exactly, so a changed spelling makes a saved choice
// fall back to the default in pixelFormatOf.
struct VideoType {
    const char* text;
    uint32_t format;
};
const VideoType kVideoTypes[] = {
    {"RGB24bit", 88}, {"RGBA32bit", 87}, {"YUY2", Media::kFormatYUY2}, {"RGBA64bit(PA64)", 11}, {"RGBA64bit(HF64)", 10},
};

}  // namespace

// ---- the writer ----

AviFileSave::AviFileSave()
    : OutputPlugin(L"AVIファイル出力", makeFilter({L"AVI File (*.avi)", L"*.avi"}),
                   WritesVideo | WritesAudio | HasSetting) {}

AviFileSave::~AviFileSave() = default;

std::shared_ptr<OutputFile> AviFileSave::createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                          std::shared_ptr<OutputFrameSource> source) {
    // The constructor reduces the settings to a pixel format, an audio tag and a bit depth, so a
    // later change of the settings does not reach a file already created.
    return std::make_shared<AviFileSaveFile>(path, scene, std::move(source), settings);
}

std::wstring AviFileSave::getSettingText() {
    return L"Video: " + settings.videoType + L" / Audio: " + settings.audioType;
}

void AviFileSave::showSetting() {
    if (auto& dialog = settingDialogs().avi) dialog(settingOwner(), name.c_str(), settings.videoType, settings.audioType);
}

void AviFileSave::loadWriterConfig() {
    group_.add("VideoType", &settings.videoType, L"RGB24bit").add("AudioType", &settings.audioType, L"PCM16bit");
    group_.loadUser();
}

// Unknown text gives 88, the same as "RGB24bit", so a stored setting that matches nothing still
// yields a usable format.
uint32_t AviFileSave::pixelFormatOf(const std::string& videoType) {
    for (const VideoType& type : kVideoTypes)
        if (videoType == type.text) return type.format;
    return 88;
}

// The tags are the standard WAVE ones: 3 is IEEE float, 1 is integer PCM. Any text other than the
// float one gives 1, which the constructor pairs with 16 bits.
int AviFileSave::audioTagOf(const std::string& audioType) { return audioType == "PCM(float)32bit" ? 3 : 1; }

// ---- the file ----

AviFileSaveFile::AviFileSaveFile(const std::wstring& path_, const OutputSceneInfo& scene,
                                 std::shared_ptr<OutputFrameSource> source, const AviFileSave::Settings& settings)
    : OutputFile(path_, true, scene, std::move(source)) {
    pixelFormat = AviFileSave::pixelFormatOf(System::toUtf8(settings.videoType));
    audioTag = AviFileSave::audioTagOf(System::toUtf8(settings.audioType));
    audioBits = audioTag == 3 ? 32 : 16;
    // A smaller part size lets a test reach the most parts a file can have with little data.
    if (const char* limit = getenv("KELVRA2_AVI_PART_LIMIT"); limit && *limit)
        if (const uint64_t bytes = strtoull(limit, nullptr, 10); bytes > 0) partSizeLimit_ = std::min(partSizeLimit_, bytes);
}

// At least the chunks and index entries of every frame and of the audio: the frame size is fixed.
uint64_t AviFileSaveFile::expectedBytes() const {
    BITMAPINFOHEADER bitmap{};
    Media::ImageBuffer::getBitmapInfoHeader(bitmap, pixelFormat, uint32_t(width), uint32_t(height));
    const uint64_t frames = uint64_t(std::max(0, frameCount));
    const uint64_t entry = 8 + sizeof(Avi::StandardIndexEntry);  // chunk header, index entry
    // Chunks are padded to an even length, so an image of 101 bytes counts as 102, plus its header
    // and index entry.
    uint64_t bytes = frames * ((uint64_t(bitmap.biSizeImage) + 1) / 2 * 2 + entry);
    if (hasAudio()) bytes += uint64_t(audioCount) * blockAlign() + frames * entry;
    return bytes;
}

AviFileSaveFile::~AviFileSaveFile() { file_.close(); }

// Leaving the loop after a cancel still runs finishPart and returns true, so the shortened file
// has its indexes and totals. Only an exception skips finishPart, and it is passed on once the
// file is closed.
bool AviFileSaveFile::save() {
    file_.open(writePath, System::File::Write);
    try {
        // The next frames render while this one is written.
        setVideoCacheSize(kFramesAhead * 2);
        writeHeader();
        for (int i = 0; i < frameCount; ++i) {
            // After a cancel the frames whose render had begun are still written, then it stops.
            if (isCancelled() && !isFrameStarted(firstFrame + i)) break;
            setProgress(i, frameCount);
            if (!writeVideo(firstFrame + i) && isCancelled()) break;
            if (hasAudio()) writeAudio(firstFrame + i);
            // Tested after a whole frame, so a frame's video and audio stay in the same part and a
            // part can pass the limit by one frame and its indexes. The limit must leave room for
            // that below the 32-bit chunk sizes.
            if (position_ - partStart_ > partSizeLimit_) changeRiffChunk();
        }
        finishPart();
    } catch (...) {
        file_.close();  // the export removes the unfinished file
        throw;
    }
    file_.close();
    return true;
}

void AviFileSaveFile::writeHeader() {
    riffPosition_ = beginList(fourcc("RIFF"), fourcc("AVI "));
    hdrlPosition_ = beginList(fourcc("LIST"), fourcc("hdrl"));

    // Widened to 64 bits because the product overflows 32 bits for larger scales. The division
    // truncates: scale 1001 and rate 30000 give 33366.
    mainHeader_.microSecPerFrame = uint32_t(int64_t(scale) * 1000000 / rate);
    mainHeader_.flags = Avi::kMainHeaderFlags;
    mainHeader_.streams = hasAudio() ? 2 : 1;
    mainHeader_.width = uint32_t(width);
    mainHeader_.height = uint32_t(height);
    mainHeaderPosition_ = writeChunk(fourcc("avih"), &mainHeader_, sizeof mainHeader_);

    writeVideoStreamList();
    if (hasAudio()) writeAudioStreamList();

    // Becomes LIST "odml" with "dmlh" when the file turns into OpenDML.
    uint32_t odmlHead[3] = {fourcc("odml"), fourcc("dmlh"), Avi::kOdmlReserveSize - 12};
    std::memcpy(odml_.data(), odmlHead, sizeof odmlHead);
    odmlPosition_ = writeChunk(kJunk, odml_.data(), uint32_t(odml_.size()));
    endChunk(hdrlPosition_);

    writeAlignmentJunk();
    moviPosition_ = beginList(fourcc("LIST"), fourcc("movi"));
    // Room for the chunks of the whole scene, up to what one part can hold anyway: a scene of
    // millions of frames must not claim gigabytes before its first frame.
    chunks_.reserve(std::min<size_t>(2 * (size_t(std::max(0, lastSceneFrame)) + 1), size_t(1) << 20));
}

// The frame rate is rate divided by scale, so 30000 and 1001 mean about 29.97 frames per second.
// Length and largest chunk are still unknown here and are filled in by updateHeaders.
void AviFileSaveFile::writeVideoStreamList() {
    uint64_t list = beginList(fourcc("LIST"), fourcc("strl"));
    BITMAPINFOHEADER bitmap{};
    Media::ImageBuffer::getBitmapInfoHeader(bitmap, pixelFormat, uint32_t(width), uint32_t(height));
    videoHeader_.type = fourcc("vids");
    videoHeader_.handler = bitmap.biCompression;
    videoHeader_.scale = uint32_t(scale);
    videoHeader_.rate = uint32_t(rate);
    videoHeader_.frame[2] = width;
    videoHeader_.frame[3] = height;
    videoHeaderPosition_ = writeChunk(fourcc("strh"), &videoHeader_, sizeof videoHeader_);
    writeChunk(fourcc("strf"), &bitmap, sizeof bitmap);
    writeSuperIndexReserve(0, kVideoChunk);
    endChunk(list);
}

void AviFileSaveFile::writeAudioStreamList() {
    uint64_t list = beginList(fourcc("LIST"), fourcc("strl"));
    audioHeader_.type = fourcc("auds");
    audioHeader_.handler = uint32_t(audioTag);
    audioHeader_.scale = blockAlign();
    // Rate over scale must give samples per second: with a block align of 4 at 48000 Hz this is
    // 192000 / 4. The stream length is therefore counted in sample blocks, not bytes.
    audioHeader_.rate = blockAlign() * uint32_t(audioRate);
    audioHeader_.sampleSize = blockAlign();
    audioHeaderPosition_ = writeChunk(fourcc("strh"), &audioHeader_, sizeof audioHeader_);
    Avi::WaveFormat wave;
    wave.formatTag = uint16_t(audioTag);
    wave.channels = uint16_t(audioChannels);
    wave.samplesPerSec = uint32_t(audioRate);
    wave.avgBytesPerSec = uint32_t(audioRate) * blockAlign();
    wave.blockAlign = uint16_t(blockAlign());
    wave.bitsPerSample = uint16_t(audioBits);
    writeChunk(fourcc("strf"), &wave, sizeof wave);
    writeSuperIndexReserve(1, kAudioChunk);
    endChunk(list);
}

// An empty super index in a "JUNK" reserve; its code becomes "indx" if the file turns OpenDML.
void AviFileSaveFile::writeSuperIndexReserve(uint32_t stream, uint32_t chunkId) {
    SuperIndex& index = superIndex_[stream];
    // The 4 is the entry size in 32-bit units, 16 bytes: a 64-bit position, a size and a duration.
    // The chunk id is read back by writeStandardIndex.
    index.header = {4, 0, 0, 0, chunkId};
    index.position = beginChunk(kJunk);
    write(&index.header, sizeof index.header);
    // The reserve has its full size from the start, so entries added later overwrite zeros and
    // nothing after it moves.
    writeZeros(Avi::kSuperIndexSize - sizeof index.header);
    endChunk(index.position);
}

bool AviFileSaveFile::writeVideo(int frame) {
    // RGB24 rows come packed and bottom-up from the device when the source can: written as they are.
    const bool packed = pixelFormat == 88 && packsDibRows();
    auto image = getVideo(frame, packed ? Media::kFormatBgr24Dib : pixelFormat, 1);
    if (!image) return false;  // not delivered: the frame is missing from the file
    BITMAPINFOHEADER header{};
    Media::ImageBuffer::getBitmapInfoHeader(header, image->format, image->width, image->height);
    // The direct path needs both the packed format and enough bytes for the whole image. Anything
    // else is converted below.
    if (image->format == Media::kFormatBgr24Dib && image->data.size >= header.biSizeImage) {
        writeVideoChunk(image->data.pointer, header.biSizeImage);
        return true;
    }
    OutputDibBuffer& dib = OutputDibBuffer::get();
    // The buffer is shared, so the lock is held until the converted pixels have been written, not
    // just through the conversion.
    std::lock_guard lock(dib.mutex);
    dib.header = header;
    dib.buffer.allocMemory(dib.header.biSizeImage);
    image->convertTo(dib.header, dib.buffer.pointer);
    writeVideoChunk(dib.buffer.pointer, dib.header.biSizeImage);
    return true;
}

void AviFileSaveFile::writeVideoChunk(const void* data, uint32_t size) {
    // Recorded before writing, while position_ is still the chunk's header. Both index writers
    // rely on that, and the size leaves out the padding byte.
    chunks_.push_back({position_, size, 0});
    largestVideoChunk_ = std::max(largestVideoChunk_, size);
    ++framesWritten_;
    writeChunk(kVideoChunk, data, size);
}

void AviFileSaveFile::writeAudio(int frame) {
    auto audio = getAudio(frame, audioTag);
    if (!audio) return;
    // Limited to the bytes really in the buffer: 1600 samples of 4 bytes ask for 6400, but a
    // 6000-byte buffer gives 6000. No block at all means no chunk for this frame.
    uint32_t size = std::min(audio->sampleCount * audio->bytesPerSample, audio->data.size);
    chunks_.push_back({position_, size, 1});
    largestAudioChunk_ = std::max(largestAudioChunk_, size);
    samplesWritten_ += size / blockAlign();
    writeChunk(kAudioChunk, audio->data.pointer, size);
}

void AviFileSaveFile::changeRiffChunk() {
    // Set before finishPart, so that the first part also gets its standard indexes and its
    // reserves turn into real chunks. The counters and chunks_ are reset only afterwards, because
    // finishPart still needs the old part's values.
    openDml_ = true;
    finishPart();
    ++partIndex_;
    partStart_ = position_;
    framesBeforePart_ = framesWritten_;
    samplesBeforePart_ = samplesWritten_;
    chunks_.clear();
    // Each part takes one super index entry per stream. The check comes before the next RIFF
    // begins, so the file ends on a finished part when this throws.
    if (partIndex_ >= int(Avi::kSuperIndexEntries)) {
        keepWrittenFile();  // the parts written so far are whole
        throw System::makeException("Plugin::AviFileSaveFile::changeRiffChunk", "exceeded super index entry max.");
    }
    riffPosition_ = beginList(fourcc("RIFF"), fourcc("AVIX"));
    writeAlignmentJunk();
    moviPosition_ = beginList(fourcc("LIST"), fourcc("movi"));
}

// Closes the current part, from the inside out: standard indexes lie inside "movi", the old index
// follows it inside the RIFF, and each size is patched once its contents are complete. A file that
// never outgrew its first part gets only the old index.
void AviFileSaveFile::finishPart() {
    if (openDml_) {
        if (partIndex_ == 0) {
            uint32_t code = fourcc("indx");
            // Positions point at chunk data, so the code lies 8 bytes before and the size 4 bytes
            // before. Renaming the reserve is enough, as its size stays the same.
            writeAt(superIndex_[0].position - 8, &code, 4);
            if (hasAudio()) writeAt(superIndex_[1].position - 8, &code, 4);
        }
        writeStandardIndex(0, framesWritten_ - framesBeforePart_);
        if (hasAudio()) writeStandardIndex(1, uint32_t(samplesWritten_ - samplesBeforePart_));
    }
    endChunk(moviPosition_);
    if (partIndex_ == 0) writeOldIndex();
    endChunk(riffPosition_);
    updateHeaders();
}

void AviFileSaveFile::writeStandardIndex(uint32_t stream, uint32_t duration) {
    std::vector<Avi::StandardIndexEntry> entries;
    uint64_t base = moviPosition_ + 4;  // the first chunk header of this "movi"
    for (const ChunkEntry& c : chunks_)
        if (c.stream == stream) entries.push_back({uint32_t(c.position + 8 - base), c.size});
    // The 24 bytes are the 12-byte header, the 8-byte base and the reserved 4 written below. Two
    // chunks give 24 + 16 = 40.
    uint32_t dataSize = uint32_t(24 + 8 * entries.size());

    SuperIndex& super = superIndex_[stream];
    // Must run before beginChunk moves position_, since the entry points at the header of the
    // index chunk about to be written. The duration is in frames for video and in samples for
    // audio.
    super.entries[super.header.entriesInUse++] = {position_, dataSize, duration};
    writeAt(super.position, &super.header, sizeof super.header);
    writeAt(super.position + 24, super.entries.data(), sizeof super.entries);

    Avi::IndexHeader header{2, 0, 1, uint32_t(entries.size()), super.header.chunkId};
    uint64_t data = beginChunk(stream == 0 ? fourcc("ix00") : fourcc("ix01"));
    write(&header, sizeof header);
    write(&base, 8);
    uint32_t reserved = 0;
    write(&reserved, 4);
    if (!entries.empty()) write(entries.data(), entries.size() * sizeof(Avi::StandardIndexEntry));
    endChunk(data);
}

void AviFileSaveFile::writeOldIndex() {
    std::vector<Avi::OldIndexEntry> entries;
    entries.reserve(chunks_.size());
    // Offsets count from the "movi" code to the chunk header, so the first chunk has offset 4. The
    // standard index instead points at chunk data, 8 bytes past its base for the first chunk.
    for (const ChunkEntry& c : chunks_)
        entries.push_back({c.stream == 0 ? kVideoChunk : kAudioChunk, Avi::kIndexKeyFrame,
                           uint32_t(c.position - moviPosition_), c.size});
    writeChunk(fourcc("idx1"), entries.data(), uint32_t(entries.size() * sizeof(Avi::OldIndexEntry)));
}

// Runs after every part, so the totals match what has been written even if a later part fails.
void AviFileSaveFile::updateHeaders() {
    if (partIndex_ == 0) {
        // The main header counts the frames of the first part only. The total over all parts goes
        // into "dmlh" and the video stream header.
        mainHeader_.totalFrames = framesWritten_;
        writeAt(mainHeaderPosition_, &mainHeader_, sizeof mainHeader_);
    }
    if (openDml_) {
        if (partIndex_ == 0) {
            uint32_t code = fourcc("LIST");
            writeAt(odmlPosition_ - 8, &code, 4);
        }
        // Skips the list type, the "dmlh" code and its size, 4 bytes each, to reach the frame
        // total.
        std::memcpy(odml_.data() + 12, &framesWritten_, 4);
        writeAt(odmlPosition_, odml_.data(), odml_.size());
    }
    videoHeader_.length = framesWritten_;
    videoHeader_.suggestedBufferSize = largestVideoChunk_;
    writeAt(videoHeaderPosition_, &videoHeader_, sizeof videoHeader_);
    if (hasAudio()) {
        audioHeader_.length = uint32_t(samplesWritten_);
        audioHeader_.suggestedBufferSize = largestAudioChunk_;
        writeAt(audioHeaderPosition_, &audioHeader_, sizeof audioHeader_);
    }
}

// ---- raw writing ----

void AviFileSaveFile::write(const void* data, size_t size) {
    if (size) file_.write(data, size);
    position_ += size;
}

// Patches bytes already written, then returns to the append position. position_ stays unchanged,
// and without the second seek the next write would land in the middle of the file.
void AviFileSaveFile::writeAt(uint64_t position, const void* data, size_t size) {
    file_.seek(int64_t(position));
    file_.write(data, size);
    file_.seek(int64_t(position_));
}

void AviFileSaveFile::writeZeros(size_t size) {
    static const uint8_t zeros[Avi::kMoviAlignment] = {};
    while (size) {
        size_t n = std::min(size, sizeof zeros);
        write(zeros, n);
        size -= n;
    }
}

// Writes a zero size for endChunk to fill in, and returns the data position that endChunk expects.
uint64_t AviFileSaveFile::beginChunk(uint32_t code) {
    uint32_t header[2] = {code, 0};
    write(header, sizeof header);
    return position_;
}

uint64_t AviFileSaveFile::beginList(uint32_t code, uint32_t listType) {
    uint64_t data = beginChunk(code);
    writeCode(listType);
    return data;
}

// The size is taken before padding, so the pad byte is not counted in this chunk but does count in
// the enclosing one. For a list the size includes the 4-byte list type.
void AviFileSaveFile::endChunk(uint64_t dataPosition) {
    uint32_t size = uint32_t(position_ - dataPosition);
    writeAt(dataPosition - 4, &size, 4);
    if (size & 1) writeZeros(1);
}

// For data whose size is known beforehand, which saves the seek back that endChunk needs.
uint64_t AviFileSaveFile::writeChunk(uint32_t code, const void* data, uint32_t size) {
    uint32_t header[2] = {code, size};
    write(header, sizeof header);
    uint64_t dataPosition = position_;
    write(data, size);
    if (size & 1) writeZeros(1);
    return dataPosition;
}

void AviFileSaveFile::writeAlignmentJunk() {
    uint32_t low = uint32_t(position_);
    // The 20 bytes are this chunk's 8-byte header and the 12-byte "movi" list header, so the first
    // media chunk starts on an aligned position. If that sum is 100 past a boundary, the filler is
    // the alignment less 100; exactly on one, it is a full block.
    uint32_t size = Avi::kMoviAlignment - (low + 20) % Avi::kMoviAlignment;
    beginChunk(kJunk);
    writeZeros(size);
    endChunk(position_ - size);
}

}  // namespace Plugin
