/*
 * Moves Unicode text and images between the program and the Windows clipboard. Both setters
 * prepare their bytes first and give them to putOnClipboard, which copies them into a global
 * block, opens and empties the clipboard and hands the block over. setImage gets its bytes from
 * makeDib, which checks the image and turns its rows round. Errors travel as exceptions inside and
 * become a bool at the text and image calls, so callers test the result.
 */
#include "core/Clipboard.h"

#include <cstring>
#include <exception>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/Dialog.h"

namespace System {
namespace {

// Movable global memory that the clipboard takes over once SetClipboardData succeeds.
class GlobalBlock {
public:
    GlobalBlock(size_t size, const char* place) : handle_(GlobalAlloc(GMEM_MOVEABLE, size)) {
        if (!handle_) throw makeLastErrorException("GlobalAlloc", place);
    }
    ~GlobalBlock() {
        // Still set only when handOver did not succeed. After a success the system owns the
        // memory, and freeing it here would pull it from under the clipboard.
        if (handle_) GlobalFree(handle_);
    }
    void fill(const void* data, size_t size, const char* place) {
        void* p = GlobalLock(handle_);
        if (!p) throw makeLastErrorException("GlobalLock", place);
        memcpy(p, data, size);
        GlobalUnlock(handle_);
    }
    void handOver(UINT format, const char* place) {
        if (!SetClipboardData(format, handle_)) throw makeLastErrorException("SetClipboardData", place);
        handle_ = nullptr;
    }

private:
    HGLOBAL handle_;
};

bool putOnClipboard(UINT format, const void* data, size_t size, const char* place) {
    try {
        GlobalBlock block(size, place);
        block.fill(data, size, place);
        Clipboard::Open open;  // opened after the copy so the clipboard is held briefly
        // Makes the window that opened the clipboard its owner, so it has to come between opening
        // and SetClipboardData.
        if (!EmptyClipboard()) throw makeLastErrorException("EmptyClipboard", place);
        block.handOver(format, place);
        return true;
    } catch (const std::exception& e) {
        // Unwinding has already closed the clipboard and freed the block, so neither is held while
        // the box waits.
        Dialog::showFailure(e);
        return false;
    }
}

}  // namespace

Clipboard::Open::Open() {
    if (!OpenClipboard(Event::EventService::commandWindow()))
        throw makeLastErrorException("OpenClipboard", "System::Clipboard::Clipboard");
}

Clipboard::Open::~Open() { CloseClipboard(); }

bool Clipboard::getText(std::wstring& text) {
    // Needs no open clipboard, so the common case of no text ends without building an exception.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return false;
    try {
        Open open;
        // The handle stays the clipboard's: it is locked and unlocked here but must not be freed.
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (!data) throw makeLastErrorException("GetClipboardData", "System::Clipboard::getText");
        auto* p = static_cast<const wchar_t*>(GlobalLock(data));
        if (!p) throw makeLastErrorException("GlobalLock", "System::Clipboard::getText");
        text.assign(p, wcsnlen(p, GlobalSize(data) / sizeof(wchar_t)));  // never past the block
        GlobalUnlock(data);
        return true;
    } catch (const std::exception&) {
        return false;  // logged when the error was built
    }
}

bool Clipboard::setText(const std::wstring& text) {
    // The size includes the ending NUL that CF_UNICODETEXT requires: "abc" gives (3 + 1) * 2 = 8
    // bytes.
    return putOnClipboard(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t), "System::Clipboard::setText");
}

bool Clipboard::setImage(const ClipboardImage& image) {
    std::vector<uint8_t> dib;
    try {
        dib = makeDib(image);
    } catch (const std::exception& e) {
        Dialog::showFailure(e);
        return false;
    }
    return putOnClipboard(CF_DIB, dib.data(), dib.size(), "System::Clipboard::setImage");
}

std::vector<uint8_t> Clipboard::makeDib(const ClipboardImage& image) {
    const bool alpha = image.format == kFormatBgra;
    const int bytesPerPixel = alpha ? 4 : 3;
    // Sizes in 64 bits: a DIB larger than its 32-bit size field can say is refused.
    if (image.width <= 0 || image.height <= 0 || !image.pixels || int64_t(image.stride) < int64_t(image.width) * 4)
        throw makeException("System::Clipboard::setImage", "invalid image size.");
    // Rounds a row up to a multiple of 4: width 5 at 3 bytes is 15, and (15 + 3) & ~3 is 16.
    const uint64_t rowBytes = (uint64_t(image.width) * bytesPerPixel + 3) & ~uint64_t(3);
    if (rowBytes * uint64_t(image.height) > UINT32_MAX - sizeof(BITMAPINFOHEADER))
        throw makeException("System::Clipboard::setImage", "invalid image size.");

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = image.width;
    header.biHeight = image.height;  // positive: rows bottom-up
    header.biPlanes = 1;
    header.biBitCount = WORD(bytesPerPixel * 8);
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(rowBytes * image.height);

    std::vector<uint8_t> dib(sizeof header + header.biSizeImage, 0);
    memcpy(dib.data(), &header, sizeof header);
    uint8_t* out = dib.data() + sizeof header;
    // Reads from the last source row while out moves forward; bytes not written keep the vector's
    // zeros as padding.
    for (int y = image.height - 1; y >= 0; --y, out += rowBytes) {
        const uint8_t* in = image.pixels + size_t(y) * image.stride;
        if (alpha) {
            memcpy(out, in, size_t(image.width) * 4);
            continue;
        }
        // Drops the fourth byte of each source pixel.
        for (int x = 0; x < image.width; ++x) memcpy(out + x * 3, in + x * 4, 3);
    }
    return dib;
}

}  // namespace System
