/*
 * Decodes uncompressed BMP and TGA stills into image buffers. createFile picks a reader by
 * extension and hands it out after its checkHeader has accepted the file; checkHeader also stores
 * the offset, row order and size that readVideo relies on, so it has to run first. readVideo opens
 * the file again on each call, reads the pixels into the shared read buffer under its mutex and
 * copies or converts them into a new image. Both formats end up as format 87 for 32-bit and 88 for
 * 24-bit pixels.
 */
#include "plugin/ImageFileReader.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/InputReadBuffer.h"

namespace Plugin {
namespace {

constexpr uint32_t kFormatBGRA = 87;
constexpr uint32_t kFormatBGRX = 88;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The 64-bit parameters take the magnitude of a signed 32-bit size unharmed, even 2147483648 for
// the lowest one.
bool sizeAccepted(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= Media::kMaxBufferSize && height <= Media::kMaxBufferSize;
}

uint64_t fileSize(const System::File& file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.handle(), &size)) throw System::makeLastErrorException("GetFileSizeEx", "System::File::size");
    return uint64_t(size.QuadPart);
}

void seek(System::File& file, uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(file.handle(), to, nullptr, FILE_BEGIN))
        throw System::makeLastErrorException("SetFilePointerEx", "System::File::seek");
}

// Reads the first bytes of a file and its size; false when the file cannot be read.
bool readHead(const std::wstring& path, uint8_t* head, size_t size, uint64_t& total) {
    try {
        System::File file;
        file.open(System::FileName::expanded(path), System::File::Read);
        total = fileSize(file);
        if (total < size) return false;
        file.readBlock(head, size);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void setStillImage(InputFile& file, uint32_t format, uint32_t width, uint32_t height) {
    file.flag = kInputVideo;
    file.frameCount = 1;
    file.rate = file.scale = 1;
    file.format = int(format);
    file.width = int(width);
    file.height = int(height);
}

}  // namespace

ImageFileReader::ImageFileReader()
    : InputPlugin(L"Uncompressed Image File Reader",
                  makeFileFilter({{L"BmpFile (*.bmp)", L"*.bmp"}, {L"TgaFile (*.tga)", L"*.tga"}}),
                  kInputVideo | kInputStill) {}

std::shared_ptr<InputFile> ImageFileReader::createFile(const std::wstring& path, int) {
    std::wstring ext = System::FileName::getExtension(path);
    if (ext == L"bmp") {
        auto file = std::make_shared<InputBmpImageFile>(path);
        if (file->checkHeader()) return file;
    } else if (ext == L"tga") {
        auto file = std::make_shared<InputTgaImageFile>(path);
        if (file->checkHeader()) return file;
    }
    return {};
}

// The 54 bytes are the 14-byte file header and the 40-byte info header. 0x4D42 is "BM" read low
// byte first, and a zero at info + 16 means no compression.
bool ImageFileReader::InputBmpImageFile::checkHeader() {
    uint8_t head[54];
    uint64_t total = 0;
    if (!readHead(path_, head, sizeof head, total)) return false;
    const uint8_t* info = head + 14;
    uint16_t bits = u16(info + 14);
    if (u16(head) != 0x4D42 || u32(info) != 40 || u32(info + 16) != 0 || (bits != 24 && bits != 32)) return false;
    // A negative height marks rows stored top first. Widening to 64 bits comes before the sign
    // change because the lowest 32-bit value has no positive counterpart.
    int64_t width = int32_t(u32(info + 4)), height = int32_t(u32(info + 8));
    uint64_t w = width < 0 ? uint64_t(-width) : uint64_t(width);
    uint64_t h = height < 0 ? uint64_t(-height) : uint64_t(height);
    if (!sizeAccepted(w, h)) return false;
    // Rows are padded to 4 bytes; the pixels must lie inside the file.
    uint64_t bytes = (w * bits + 31) / 32 * 4 * h;
    dataOffset_ = u32(head + 10);
    // A 24-bit image of 3 x 2 pixels has rows of (72 + 31) / 32 * 4 = 12 bytes, 24 in total, so
    // with an offset of 54 the file must hold at least 78 bytes.
    if (dataOffset_ < sizeof head || dataOffset_ + bytes > total) return false;
    topDown_ = height < 0;
    setStillImage(*this, bits == 32 ? kFormatBGRA : kFormatBGRX, uint32_t(w), uint32_t(h));
    return true;
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputBmpImageFile::readVideo(int) {
    auto& shared = InputReadBuffer::instance();
    // Held to the end, since both the header and the pixels stay in the shared buffer until
    // convertFrom has run.
    std::lock_guard lock(shared.mutex);
    System::File file;
    file.open(System::FileName::expanded(path_), System::File::Read);
    seek(file, dataOffset_);
    BITMAPINFOHEADER& header = shared.header;
    Media::ImageBuffer::getBitmapInfoHeader(header, uint32_t(format), uint32_t(width), uint32_t(height));
    shared.data.allocMemory(header.biSizeImage);
    file.readBlock(shared.data.pointer, header.biSizeImage);
    if (topDown_) {
        // The conversion takes bottom-up rows: turn a top-down file's rows over first.
        uint32_t rowBytes = header.biSizeImage / uint32_t(height);
        std::vector<uint8_t> swap(rowBytes);
        // Rows swap in pairs from the outside in: with 3 rows, 0 and 2 change places and 1 stays;
        // a single row needs no swap.
        for (uint32_t a = 0, b = uint32_t(height) - 1; a < b; ++a, --b) {
            uint8_t* ra = shared.data.pointer + size_t(a) * rowBytes;
            uint8_t* rb = shared.data.pointer + size_t(b) * rowBytes;
            std::memcpy(swap.data(), ra, rowBytes);
            std::memcpy(ra, rb, rowBytes);
            std::memcpy(rb, swap.data(), rowBytes);
        }
    }
    auto image = Media::ImageBuffer::create(uint32_t(format), uint32_t(width), uint32_t(height));
    image->convertFrom(header, shared.data.pointer);
    return image;
}

bool ImageFileReader::InputTgaImageFile::checkHeader() {
    uint8_t head[18];
    uint64_t total = 0;
    if (!readHead(path_, head, sizeof head, total)) return false;
    uint8_t depth = head[16], descriptor = head[17];
    // Type 2 is uncompressed true colour; descriptor bit 0x10 would mean rows stored right to
    // left.
    if (head[2] != 2 || (depth != 24 && depth != 32) || (descriptor & 0x10)) return false;
    uint32_t w = u16(head + 12), h = u16(head + 14);
    if (!sizeAccepted(w, h)) return false;
    // A colour map may precede the pixels of a true-colour file: it is skipped, never read as pixels.
    uint64_t colorMap = head[1] ? uint64_t(u16(head + 5)) * ((head[7] + 7u) / 8u) : 0;
    // Pixels follow the 18-byte header, the ID field and the map: with no ID and 256 map entries
    // of 24 bits, 18 + 0 + 256 * 3 = 786.
    uint64_t offset = 18 + head[0] + colorMap;
    // TGA rows have no padding: 3 pixels of 24 bits take 9 bytes, where a BMP row takes 12.
    rowSize_ = w * depth / 8;
    uint64_t bytes = uint64_t(rowSize_) * h;
    if (offset + bytes > total) return false;
    dataOffset_ = uint32_t(offset);
    imageSize_ = uint32_t(bytes);
    direction_ = (descriptor & 0x20) ? 1 : -1;
    setStillImage(*this, depth == 32 ? kFormatBGRA : kFormatBGRX, w, h);
    return true;
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputTgaImageFile::readVideo(int) {
    auto& shared = InputReadBuffer::instance();
    std::lock_guard lock(shared.mutex);
    System::File file;
    file.open(System::FileName::expanded(path_), System::File::Read);
    seek(file, dataOffset_);
    shared.data.allocMemory(imageSize_);
    file.readBlock(shared.data.pointer, imageSize_);
    auto image = Media::ImageBuffer::create(uint32_t(format), uint32_t(width), uint32_t(height));
    for (int y = 0; y < height; ++y) {
        // The image is filled from the top down, so a bottom-up file is read from its last row:
        // with 4 rows, y = 0 takes file row 3.
        int source = direction_ > 0 ? y : height - 1 - y;
        const uint8_t* s = shared.data.pointer + size_t(source) * rowSize_;
        uint8_t* d = image->row(uint32_t(y));
        if (format == int(kFormatBGRA)) {
            std::memcpy(d, s, rowSize_);
        } else {
            for (int x = 0; x < width; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 0;
            }
        }
    }
    return image;
}

}  // namespace Plugin
