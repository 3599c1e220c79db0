#pragma once
// What the X display itself shows of a rectangle of the screen, as a user sees it: ImageMagick's
// capture of the root window, run by the X session's shell from the test's folder. The program's
// own reads of the screen can show another picture there (under Wine, at the place of a native
// child window).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

class DisplayCapture {
public:
    // Captures `area` (screen coordinates); failed() when no picture came within 10 s.
    explicit DisplayCapture(const RECT& area) : w_(area.right - area.left), h_(area.bottom - area.top) {
        if (w_ <= 0 || h_ <= 0) return;
        static int count = 0;
        const std::string name = "display-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
        const std::string geometry = std::to_string(w_) + "x" + std::to_string(h_) + "+" +
                                     std::to_string(area.left) + "+" + std::to_string(area.top);
        // The finished file appears at once under its name: the shell renames it after the capture.
        std::wstring command = L"sh -c \"import -window root -crop " + widen(geometry) + L" -depth 8 rgb:" +
                               widen(name) + L".part && mv " + widen(name) + L".part " + widen(name) + L".rgb\"";
        STARTUPINFOW startup{sizeof startup};
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return;
        if (process.hProcess) CloseHandle(process.hProcess), CloseHandle(process.hThread);
        const std::string file = name + ".rgb";
        const size_t bytes = size_t(w_) * size_t(h_) * 3;
        for (ULONGLONG end = GetTickCount64() + 10000; GetTickCount64() < end; Sleep(10))  // the file comes
            if (read(file, bytes)) break;
        DeleteFileA(file.c_str());
    }

    bool failed() const { return pixels_.empty(); }
    int width() const { return w_; }
    int height() const { return h_; }
    // 0xRRGGBB at a point of the rectangle.
    uint32_t at(int x, int y) const { return pixels_[size_t(y) * size_t(w_) + size_t(x)]; }

private:
    static std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    bool read(const std::string& file, size_t bytes) {
        FILE* f = fopen(file.c_str(), "rb");
        if (!f) return false;
        std::vector<uint8_t> data(bytes);
        const bool whole = fread(data.data(), 1, bytes, f) == bytes;
        fclose(f);
        if (!whole) return false;
        pixels_.resize(size_t(w_) * size_t(h_));
        for (size_t i = 0; i < pixels_.size(); ++i)
            pixels_[i] = (uint32_t(data[3 * i]) << 16) | (uint32_t(data[3 * i + 1]) << 8) | data[3 * i + 2];
        return true;
    }

    int w_, h_;
    std::vector<uint32_t> pixels_;
};

}  // namespace TestSupport
