/*
 * Exercises the timer, clipboard and buffer wrappers against the real Windows message queue and
 * system clipboard. Timer callbacks need this thread to dispatch messages, so the timer tests wait
 * in a message loop helper instead of sleeping. The clipboard tests put one small image on the
 * clipboard and read the raw bytes back to check header, row order and padding; whatever the
 * clipboard held before is replaced. The buffer test stands apart and needs neither.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/Clipboard.h"
#include "core/DataBuffer.h"
#include "core/Text.h"
#include "core/Timer.h"
#include "common/ClipboardDib.h"

using System::Clipboard;
using System::ClipboardImage;
using TestSupport::readClipboardDib;
using TestSupport::writeBmp;

namespace {

// Runs this thread's message loop until done() holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000) {
    DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        // Waits on no handles, so it wakes for a message or after 10 ms; done() is thus checked
        // again even when the queue stays empty.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return true;
}

// A 3 x 2 image, top row first: red, green, blue / white, black, (30, 20, 10). Alpha 0x80.
std::vector<uint8_t> testPixels() {
    const uint8_t rgb[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {30, 20, 10}};
    std::vector<uint8_t> bgra;
    for (const auto& p : rgb) bgra.insert(bgra.end(), {p[2], p[1], p[0], 0x80});
    return bgra;
}

}  // namespace

TEST(Timer, RearmKeepsIdReplacesCallbackAndClearIsHarmlessTwice) {
    System::Timer timer;
    int first = 0, second = 0;
    timer.set(10, [&] { ++first; });
    UINT_PTR id = timer.id();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(pumpUntil([&] { return first >= 2; }));
    timer.set(20, [&] { ++second; });
    EXPECT_EQ(timer.id(), id);
    // Nothing is dispatched between the second set and this copy, so a later rise of first could
    // come only from the replaced callback.
    int firstBefore = first;
    ASSERT_TRUE(pumpUntil([&] { return second >= 2; }));
    EXPECT_EQ(first, firstBefore);
    timer.clear();
    timer.clear();
    EXPECT_EQ(timer.id(), 0u);
    // A WM_TIMER already queued can still arrive after its timer is killed, so the handler must
    // cope with a stale id.
    System::Timer::onTimer(nullptr, WM_TIMER, id, 0);  // a removed id does nothing
    EXPECT_EQ(second, 2);
}

TEST(Timer, CallbackMayClearAndResetItsOwnTimer) {
    System::Timer timer;
    int calls = 0;
    std::function<void()> again = [&] {
        ++calls;
        if (calls == 1) timer.set(10, again);  // replaces the running callable
        else timer.clear();
    };
    timer.set(10, again);
    ASSERT_TRUE(pumpUntil([&] { return calls >= 2; }));
    EXPECT_EQ(timer.id(), 0u);
    // The condition never holds, so this just pumps for 60 ms, several 10 ms periods, in which a
    // timer still alive would raise calls above 2.
    pumpUntil([] { return false; }, 60);
    EXPECT_EQ(calls, 2);
}

TEST(Clipboard, UnicodeTextRoundTripsAndBitmapOnlyGivesNoText) {
    const std::wstring text = L"テキスト\r\nline 2 ✓";
    ASSERT_TRUE(Clipboard::setText(text));
    std::wstring read;
    ASSERT_TRUE(Clipboard::getText(read));
    EXPECT_EQ(System::toUtf8(read), System::toUtf8(text));

    std::vector<uint8_t> pixels = testPixels();
    // 12 is the row length in bytes: 3 pixels of 4 bytes. Setting the image must also drop the
    // text set above.
    ASSERT_TRUE(Clipboard::setImage({3, 2, 12, Clipboard::kFormatBgrx, pixels.data()}));
    std::wstring untouched = L"keep";
    EXPECT_FALSE(Clipboard::getText(untouched));
    EXPECT_EQ(System::toUtf8(untouched), "keep");
}

TEST(Clipboard, ImageGoesAsBottomUpDibPaddedRows) {
    std::vector<uint8_t> pixels = testPixels();
    const struct {
        uint32_t format;
        int bits;
        // DIB rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes at 24 bits, padded
        // to 12, and exactly 12 at 32 bits.
        size_t rowBytes;
        const char* bmp;
    } cases[] = {{Clipboard::kFormatBgrx, 24, 12, "clipboard-24.bmp"}, {Clipboard::kFormatBgra, 32, 12, "clipboard-32.bmp"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Clipboard::setImage({3, 2, 12, c.format, pixels.data()}));
        std::vector<uint8_t> dib = readClipboardDib();
        // An assertion that ends the test, because the reads below need 40 + 12 * 2 = 64 bytes. A
        // longer block is accepted, and its tail is cut off before the BMP is written.
        ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER) + c.rowBytes * 2) << c.bits;
        BITMAPINFOHEADER h;
        memcpy(&h, dib.data(), sizeof h);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 3);
        // A positive height marks the rows as stored bottom-up.
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
        EXPECT_EQ(h.biSizeImage, c.rowBytes * 2);
        // First stored row is the bottom one: white, black, (30, 20, 10) as BGR(A).
        const uint8_t* row = dib.data() + 40;
        int step = c.bits / 8;
        EXPECT_EQ(row[0], 255);
        EXPECT_EQ(row[step + 1], 0);
        EXPECT_EQ(row[2 * step + 0], 10);
        EXPECT_EQ(row[2 * step + 2], 30);
        if (c.bits == 24) {
            EXPECT_EQ(row[9], 0);  // padding of a 9-byte row
        } else {
            EXPECT_EQ(row[3], 0x80);
        }
        writeBmp(c.bmp, std::vector<uint8_t>(dib.begin(), dib.begin() + long(40 + c.rowBytes * 2)));
    }
}

TEST(DataBuffer, GrowsOnlyWhenAskedForMore) {
    System::DataBuffer buffer;
    buffer.allocMemory(100);
    uint8_t* block = buffer.data();
    // Both requests fit in the 100 bytes held, so the block stays put while size follows the
    // latest request, down to 50 and up to 80.
    buffer.allocMemory(50);
    buffer.allocMemory(80);
    EXPECT_EQ(buffer.data(), block);
    EXPECT_EQ(buffer.capacity(), 100u);
    EXPECT_EQ(buffer.size(), 80u);
    buffer.allocMemory(200);
    EXPECT_EQ(buffer.capacity(), 200u);
    EXPECT_EQ(buffer.size(), 200u);
}
